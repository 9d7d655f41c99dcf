#pragma once

#include "tools/pdesolver/simple/EFVsimple.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tessaro::pdesolver::mpi {

// A cell of the solver's local arrays: field-local plane l (the lower overlap
// counts; the structure's second lower plane is l = -1), row j, column k, and
// its global x plane.
struct SlabCell
{
    std::int64_t l;
    std::uint64_t j, k, x;
};

// Steps between cells of a slab: periodic in y and z inside the plane, in x
// through the overlap planes (with one process around the domain); at the end
// of a Symmetric or VinPout direction the step beyond it gives the cell itself.
struct SlabStepper
{
    std::array<std::uint64_t, 3> size;
    std::array<bool, 3> closed;
    bool onePass; // one process: x wraps inside the array

    SlabCell step(const SlabCell& q, int a, int dir) const
    {
        SlabCell r = q;
        const std::uint64_t n = size[static_cast<std::size_t>(a)];
        const std::uint64_t c = coordinate(q, a);
        if (closed[static_cast<std::size_t>(a)] && ((dir > 0 && c + 1 == n) || (dir < 0 && c == 0)))
            return r;
        // A compare, not a modulo: this runs for every neighbour of every cell.
        const std::uint64_t next = dir > 0 ? (c + 1 == n ? 0 : c + 1) : (c == 0 ? n - 1 : c - 1);
        if (a == 0) {
            r.x = next;
            r.l = onePass ? static_cast<std::int64_t>(next) : q.l + dir;
        } else if (a == 1) {
            r.j = next;
        } else {
            r.k = next;
        }
        return r;
    }
    static std::uint64_t coordinate(const SlabCell& q, int a) { return a == 0 ? q.x : a == 1 ? q.j : q.k; }
};

// Convective coefficient a and flux F of a face with velocity U, sign s (+1 on
// a plus face) and cell length hf across it, the equations divided by nu:
// P = U / nu, F = P / hf; upwind a = max(-s P, 0) / hf; the power law adds
// max(0, (1 - 0.1 |P|)^5) - 1.
// A unit hf skips its divisions (exact): they cost more than the rest.
inline void faceConvection(double U, double s, double hf, double nu, bool powerLaw, double& a, double& flux)
{
    const double Pf = U / nu;
    const double upwind = std::max(-s * Pf, 0.0);
    a = powerLaw ? std::max(0.0, powerLaw5(1.0 - 0.1 * std::fabs(Pf))) - 1.0 + upwind : upwind;
    flux = Pf;
    if (hf != 1.0) {
        a /= hf;
        flux /= hf;
    }
}

} // namespace tessaro::pdesolver::mpi
