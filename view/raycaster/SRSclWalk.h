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

// A node of the packet walk: its box with the three 16-bit corners of each
// side packed in one word (x lowest), its tree entries, node number and
// range. Packed, the box stays in registers through a split; as arrays
// indexed by the split axis it went through memory, and each split's
// 16-bit stores stalled the wider loads of the next.
struct PacketCursor
{
    static constexpr std::uint64_t kOneCell = 0x000100010001ull;

    std::uint64_t lo;
    std::uint64_t hi;
    std::uint64_t pair;
    std::uint64_t node;
    std::uint32_t mn;
    std::uint32_t mx;

    static std::uint64_t pack(const std::uint16_t v[3])
    {
        return std::uint64_t(v[0]) | std::uint64_t(v[1]) << 16 | std::uint64_t(v[2]) << 32;
    }
    int loOf(int a) const { return int((lo >> (16 * a)) & 0xffffu); }
    void lowCorner(std::uint16_t out[3]) const
    {
        out[0] = std::uint16_t(lo);
        out[1] = std::uint16_t(lo >> 16);
        out[2] = std::uint16_t(lo >> 32);
    }
    // Whether the box is one cell, or n x n x n cells; no side is negative,
    // so the packed difference holds each side's extent.
    bool isCell() const { return hi - lo == kOneCell; }
    bool isCube(std::uint64_t n) const { return hi - lo == n * kOneCell; }
    // SRScl::splitAxis on the packed box.
    int splitAxis(int& split, std::uint64_t& lowerVolume) const
    {
        const std::uint64_t e = hi - lo;
        const std::uint64_t e0 = e & 0xffffu;
        const std::uint64_t e1 = (e >> 16) & 0xffffu;
        const std::uint64_t e2 = e >> 32;
        int axis = e1 > e0 ? 1 : 0;
        const std::uint64_t longest = axis ? e1 : e0;
        if (e2 > longest)
            axis = 2;
        const int shift = 16 * axis;
        const int l = int((lo >> shift) & 0xffffu);
        const int h = int((hi >> shift) & 0xffffu);
        split = (l + h) / 2;
        if (h - l > 2)
            split &= ~1;
        const std::uint64_t others = axis == 0 ? e1 * e2 : (axis == 1 ? e0 * e2 : e0 * e1);
        lowerVolume = std::uint64_t(split - l) * others;
        return axis;
    }
    void setHi(int a, int v) { hi = (hi & ~(0xffffull << (16 * a))) | std::uint64_t(v) << (16 * a); }
    void setLo(int a, int v) { lo = (lo & ~(0xffffull << (16 * a))) | std::uint64_t(v) << (16 * a); }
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

// SRScl::solidReach for a node's range codes (at most 16 bits) as two
// integer comparisons: the largest code at or below the isovalue and the
// smallest at or above it, made once per cast. Codes convert to floats
// exactly, so every code answers as the float test; a NaN isovalue reaches
// nothing, and a solid side that is set passes its test for every code.
struct IsoReach
{
    std::int32_t lowest;
    std::int32_t highest;

    static IsoReach of(const SRScl& k)
    {
        const float iso = k.isoValue;
        IsoReach r{-1, 65536};
        if (iso == iso) {
            r.lowest = iso >= 65535.0f ? 65535 : (iso < 0.0f ? -1 : std::int32_t(std::floor(iso)));
            r.highest = iso <= 0.0f ? 0 : (iso > 65535.0f ? 65536 : std::int32_t(std::ceil(iso)));
        }
        if (k.solidAbove)
            r.lowest = 65535;
        if (k.solidBelow)
            r.highest = 0;
        return r;
    }
    bool reaches(std::uint32_t mn, std::uint32_t mx) const
    {
        return std::int32_t(mn) <= lowest && std::int32_t(mx) >= highest;
    }
};

// SRScl::nodeNeedsSplit and the transparency test for a node's range codes:
// the bins of both codes from the kernel's code table, then the range
// table's byte, set up once per cast. The table holds the float tests' own
// bins for every code, so every code answers as they do; while it does not
// fit the kernel's scale or bins (or there are no range tables) the float
// tests answer.
struct RangeCodes
{
    const std::uint8_t* bins;
    const std::uint8_t* uniform;
    const std::uint8_t* transparent;
    std::uint32_t count;

    static RangeCodes of(const SRScl& k)
    {
        RangeCodes r{nullptr, k.uniformRangeTable, k.transparentRangeTable, std::uint32_t(k.valueBins)};
        if (r.uniform && r.transparent && k.codeBinsFit())
            r.bins = k.codeBins;
        return r;
    }
    std::uint32_t at(std::uint32_t mn, std::uint32_t mx) const { return bins[mn] * count + bins[mx]; }
    // Inline for the common case: as a call it was a twentieth of a dense
    // composite.
    [[gnu::always_inline]] bool needsSplit(const SRScl& k, const std::uint16_t lo[3], std::uint64_t node,
                                           std::uint32_t mn, std::uint32_t mx) const
    {
        if (bins && !k.nodeMaskMixed)
            return !uniform[at(mn, mx)];
        return maskedSplit(k, lo, node, mn, mx);
    }
    bool maskedSplit(const SRScl& k, const std::uint16_t lo[3], std::uint64_t node, std::uint32_t mn,
                     std::uint32_t mx) const
    {
        if (!bins)
            return k.nodeNeedsSplit(lo, node, mn, mx);
        if (k.maskMixedBit(node))
            return !transparent[at(mn, mx)];
        return k.cellEnabled(lo) && !uniform[at(mn, mx)];
    }
    bool isTransparent(const SRScl& k, std::uint32_t mn, std::uint32_t mx) const
    {
        if (!bins)
            return k.isTransparentRange(k.normalised(float(mn)), k.normalised(float(mx)));
        return transparent[at(mn, mx)] != 0;
    }
};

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
