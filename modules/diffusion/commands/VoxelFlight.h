#pragma once

#include "structure/grid/VG.h"

#include <cmath>

namespace tessaro {

// Where a straight flight from p with velocity v meets the first wall voxel
// (material not 0) of the periodic grid within the time limit: the axis of
// the crossed face (-1: none within the limit) and the time to it. Cell
// indices wrap; positions do not. Components below 1e-10 never cross; on
// equal crossing times the later axis is taken.
struct FlightEnd
{
    int axis = -1;
    double time = 0.0;
    // The plane reached on the axis.
    double plane = 0.0;
};

inline FlightEnd flyToWall(const VG& grid, const double p[3], const double v[3], double limit)
{
    const int n[3] = {grid.nx(), grid.ny(), grid.nz()};
    double q[3];
    long long c[3];
    for (int a = 0; a < 3; ++a) {
        const bool whole = p[a] == std::floor(p[a]);
        if (!whole) {
            q[a] = v[a] > 0.0 ? std::ceil(p[a]) : std::floor(p[a]);
            c[a] = (long long)std::floor(p[a]);
        } else if (v[a] > 0.0) {
            q[a] = p[a] + 1.0;
            c[a] = (long long)p[a];
        } else {
            q[a] = p[a] - 1.0;
            c[a] = (long long)p[a] - 1;
        }
    }
    for (;;) {
        int axis = -1;
        double tau = 0.0;
        for (int a = 0; a < 3; ++a) {
            if (std::abs(v[a]) < 1e-10)
                continue;
            const double ta = (q[a] - p[a]) / v[a];
            if (axis < 0 || ta <= tau) {
                axis = a;
                tau = ta;
            }
        }
        if (axis < 0 || tau > limit)
            return {};
        c[axis] += v[axis] > 0.0 ? 1 : -1;
        int w[3];
        for (int a = 0; a < 3; ++a) {
            const long long m = c[a] % n[a];
            w[a] = int(m < 0 ? m + n[a] : m);
        }
        if (grid.get(w[0], w[1], w[2]) != 0)
            return {axis, tau, q[axis]};
        q[axis] += v[axis] > 0.0 ? 1.0 : -1.0;
    }
}

}  // namespace tessaro
