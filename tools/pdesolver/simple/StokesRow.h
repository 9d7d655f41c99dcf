#pragma once

#include <array>
#include <cstdint>

namespace tessaro::pdesolver {

// One row of Stokes faces away from every closed plane: no convective
// terms, no boundary substitutions, so the row is the diffusion stencil of
// the open faces. The row runs along the grid's contiguous axis (x in the
// serial grid, z in a slab of the MPI build). Steps are unsigned offsets in
// the row's face order (own axis +, -, first other +, -, second other +, -);
// the pair of the row's axis is set per face from its position in the row.
// Every array shares one index: codes are the face codes (1 to 63, the
// component's active bit), ncodes the neighbour couplings in face order.
struct StokesRow
{
    double* phi = nullptr;
    double* ap = nullptr;
    double* res = nullptr; // nullptr: no residual field
    const double* apBase = nullptr;
    const double* p = nullptr;
    const std::uint8_t* codes = nullptr;
    const std::uint8_t* ncodes = nullptr;
    std::uint64_t L = 0;      // index of the row's first face
    std::uint64_t length = 0; // faces along the row, periodic
    std::array<std::uint64_t, 6> step{};
    int rowFaces = 0; // first of the two entries of step along the row
    unsigned activeBit = 0;
    bool flatOwn = false;
    double force = 0.0;
    double hOwn = 1.0;
    std::array<double, 6> h2Face{};
};

// The Gauss-Seidel update r / a_P of faces iFirst ... iLast (descending when
// reversed). The neighbour just updated along the row is added last: the
// sum is that of the general row up to rounding, and the chain from one face
// to the next is one addition and the division instead of up to six
// additions, which takes about a quarter off the sweep. Unit leaves out
// divisions by unit spacings, which are exact. Writes a_P = apBase and the
// residual; returns the sum of the squared residuals in the row's order.
template <bool Unit>
double stokesRowSweep(const StokesRow& row, std::uint64_t iFirst, std::uint64_t iLast, bool reversed)
{
    double* phi = row.phi;
    double* ap = row.ap;
    double* res = row.res;
    const double* apBase = row.apBase;
    const double* p = row.p;
    const std::uint8_t* codes = row.codes;
    const std::uint8_t* ncodes = row.ncodes;
    const std::uint64_t n = row.length;
    const std::uint64_t L = row.L;
    std::array<std::uint64_t, 6> step = row.step;
    const int rf = row.rowFaces;
    const int chain = reversed ? rf : rf + 1; // the face towards the face updated before
    const unsigned activeBit = row.activeBit;
    const bool flatOwn = row.flatOwn;
    const double force = row.force;
    const double hOwn = row.hOwn;
    const std::array<double, 6> h2 = row.h2Face;
    double s = 0.0;
    const std::uint64_t count = iLast - iFirst + 1;
    for (std::uint64_t t = 0; t < count; ++t) {
        const std::uint64_t i = reversed ? iLast - t : iFirst + t;
        const std::uint64_t P = L + i;
        const std::uint8_t code = codes[P];
        if (code < 1 || code > 63 || !((code & activeBit) != 0 || flatOwn))
            continue;
        step[rf] = i + 1 < n ? 1 : 1 - n;
        step[rf + 1] = i > 0 ? 0 - std::uint64_t{1} : n - 1;
        const std::uint8_t nc = ncodes[P];
        const double aP = apBase[P];
        ap[P] = aP;
        const double dp = p[P + step[1]] - p[P];
        double q = Unit ? dp : dp / hOwn;
#pragma GCC unroll 6
        for (int f = 0; f < 6; ++f)
            if (f != chain && (nc & (1U << f)))
                q += Unit ? phi[P + step[f]] : phi[P + step[f]] / h2[f];
        q = q + force - aP * phi[P];
        const double last = Unit ? phi[P + step[chain]] : phi[P + step[chain]] / h2[chain];
        const double r = (nc & (1U << chain)) ? q + last : q;
        phi[P] += r / aP;
        s += r * r;
        if (res)
            res[P] = r;
    }
    return s;
}

} // namespace tessaro::pdesolver
