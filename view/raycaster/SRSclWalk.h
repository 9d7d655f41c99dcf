#pragma once

#include "view/raycaster/SRScl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The ray set-up and tree cursor shared by the scalar kernel's single-ray
// and packet walks, so that a lane of a packet is clipped exactly as the
// same ray alone.
namespace tessaro {

struct SclRay
{
    float o[3];
    float d[3];
    float inv[3];
    bool negative[3];
};

struct TreeCursor
{
    std::uint16_t lo[3];
    std::uint16_t hi[3];
    std::uint64_t pair;
    std::uint64_t node;
    std::uint32_t mn;
    std::uint32_t mx;
};

inline SclRay sclRay(const float origin[3], const float dir[3])
{
    SclRay r{};
    for (int a = 0; a < 3; ++a) {
        r.o[a] = origin[a];
        r.d[a] = dir[a];
        r.inv[a] = 1.0f / dir[a];
        r.negative[a] = std::signbit(dir[a]);
    }
    return r;
}

// The slab test against the clipped box. face is the axis whose plane gave
// tEnter, 3 when tNear did (earlier candidates win ties). A zero direction
// component keeps the ray only when its origin lies strictly inside that
// slab, so no 0 * infinity reaches the walk.
inline bool sclClip(const SRScl& k, const SclRay& r, float tNear, float tFar, float& tEnter, float& tExit, int& face)
{
    tEnter = tNear;
    tExit = tFar;
    face = 3;
    for (int a = 0; a < 3; ++a) {
        const float lo = k.clippedBounds[a];
        const float hi = k.clippedBounds[a + 3];
        if (r.d[a] == 0.0f) {
            if (!(r.o[a] > lo && r.o[a] < hi))
                return false;
            continue;
        }
        const float te = ((r.negative[a] ? hi : lo) - r.o[a]) * r.inv[a];
        const float tx = ((r.negative[a] ? lo : hi) - r.o[a]) * r.inv[a];
        if (te > tEnter) {
            tEnter = te;
            face = a;
        }
        tExit = std::min(tExit, tx);
    }
    return true;
}

// The cubic of the trilinear form k0 + kx x + ... + kxyz xyz along f + u g,
// for one ray or a packet's lanes; entry is the interpolated value at f.
template <typename F>
CellCubicOf<F> sclCellCubic(const CellSegmentOf<F>& s, const F v[8], F entry)
{
    const F* f = s.f;
    const F* g = s.g;
    const F kx = v[1] - v[0];
    const F ky = v[2] - v[0];
    const F kz = v[4] - v[0];
    const F kxy = v[3] - v[1] - v[2] + v[0];
    const F kxz = v[5] - v[1] - v[4] + v[0];
    const F kyz = v[6] - v[2] - v[4] + v[0];
    const F kxyz = v[7] - v[3] - v[5] - v[6] + v[1] + v[2] + v[4] - v[0];
    CellCubicOf<F> c;
    c.a3 = kxyz * g[0] * g[1] * g[2];
    c.a2 = kxy * g[0] * g[1] + kxz * g[0] * g[2] + kyz * g[1] * g[2] +
           kxyz * (g[0] * g[1] * f[2] + g[0] * f[1] * g[2] + f[0] * g[1] * g[2]);
    c.a1 = kx * g[0] + ky * g[1] + kz * g[2] + kxy * (f[0] * g[1] + f[1] * g[0]) + kxz * (f[0] * g[2] + f[2] * g[0]) +
           kyz * (f[1] * g[2] + f[2] * g[1]) + kxyz * (g[0] * f[1] * f[2] + f[0] * g[1] * f[2] + f[0] * f[1] * g[2]);
    c.a0 = entry;
    return c;
}

}  // namespace tessaro
