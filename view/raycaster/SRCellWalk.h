#pragma once

#include "view/raycaster/SRMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

// Walks the cells of a uniform grid (cell size s per axis, cells lo..hi-1)
// that origin + t * direction crosses in [tmin, tmax], front to back.
// visit(cell, tEnter, tExit, axis) gets the axis whose cell face the ray
// came in through; it returns true to stop. Returns whether a visit stopped.
template <typename Visit>
bool walkCells(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, const int lo[3],
               const int hi[3], const SRVec3& s, int firstAxis, Visit visit)
{
    if (!(tmin <= tmax))
        return false;
    constexpr float inf = std::numeric_limits<float>::infinity();
    int cell[3];
    int step[3];
    float next[3];
    float delta[3];
    // The middle of the first cell's segment decides the cell, so that a ray
    // entering exactly on a face starts in the cell behind it.
    const float probe = tmin + std::min(1e-4f, 0.5f * (tmax - tmin));
    for (int a = 0; a < 3; ++a) {
        if (hi[a] <= lo[a])
            return false;
        const float p = (origin[a] + direction[a] * probe) / s[a];
        cell[a] = std::clamp(int(std::floor(p)), lo[a], hi[a] - 1);
        step[a] = direction[a] > 0.0f ? 1 : (direction[a] < 0.0f ? -1 : 0);
        if (step[a] == 0) {
            next[a] = inf;
            delta[a] = inf;
        } else {
            const float face = float(cell[a] + (step[a] > 0 ? 1 : 0)) * s[a];
            next[a] = (face - origin[a]) / direction[a];
            delta[a] = s[a] / std::abs(direction[a]);
        }
    }
    float t = tmin;
    int axis = firstAxis;
    for (;;) {
        int a = 0;
        if (next[1] < next[a])
            a = 1;
        if (next[2] < next[a])
            a = 2;
        const float exit = std::min(next[a], tmax);
        if (visit(cell, t, exit, axis))
            return true;
        if (next[a] >= tmax)
            return false;
        t = next[a];
        cell[a] += step[a];
        if (cell[a] < lo[a] || cell[a] >= hi[a])
            return false;
        next[a] += delta[a];
        axis = a;
    }
}

}  // namespace tessaro
