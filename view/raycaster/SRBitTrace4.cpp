#include "view/raycaster/SRBit.h"

#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRRndr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaro {

namespace {

constexpr int kMixed = 8;

enum BitPacketKind
{
    kPacketFirstHit,
    kPacketShaded,
    kPacketUnshaded
};

template <int Lanes>
struct BitPacketNode
{
    float t0[Lanes];
    float t1[Lanes];
    float entryCode[Lanes];
    float exitCode[Lanes];
    std::uint64_t node;
    std::uint16_t lo[3];
    std::uint16_t hi[3];
};

// The walk of 4 or 8 rays: one descent of the tree for all lanes, each with
// its own interval; a node is entered when any live lane needs it. A NaN
// plane distance (a parallel lane on the plane) counts as lying before the
// lane, as in the single-ray walk, so a packet answers as its rays do.
template <int Octant, int Kind, int Lanes>
struct BitPacketTrace
{
    // Octants 0 to 7 fix the direction signs; kMixed takes them per lane and
    // traces every lane from lane 0's origin.
    static constexpr bool kMixedSigns = Octant == kMixed;
    static constexpr bool kNeg[3] = {(Octant & 4) != 0, (Octant & 2) != 0, (Octant & 1) != 0};

    const SRBit& k;
    const SRRndr* ctx;
    const float* forward;
    const float (*o)[Lanes];
    const float (*d)[Lanes];
    float inv[3][Lanes];
    bool neg[3][Lanes];

    bool negative(int a, int l) const
    {
        if constexpr (kMixedSigns)
            return neg[a][l];
        else
            return kNeg[a];
    }

    void faceNormal(float code, int l, float n[3]) const
    {
        const int c = int(code);
        for (int a = 0; a < 3; ++a)
            n[a] = c == 3 ? -forward[a] : (a == c ? (negative(a, l) ? 1.0f : -1.0f) : 0.0f);
    }

    void shadeLayer(int l, float t, float code, const float c[4], float out[4]) const
    {
        std::copy(c, c + 4, out);
        if (!ctx)
            return;
        const float dl[3] = {d[0][l], d[1][l], d[2][l]};
        float p[3];
        for (int a = 0; a < 3; ++a)
            p[a] = o[a][l] + t * d[a][l];
        float n[4];
        faceNormal(code, l, n);
        n[3] = 1.0f;
        float shadowed[4];
        std::copy(c, c + 4, shadowed);
        ctx->shade(dl, p, n, c, out, shadowed);
    }

    static void composite(const float s[4], float acc[4][Lanes], int l)
    {
        const float f = (1.0f - acc[3][l]) * s[3];
        for (int ch = 0; ch < 3; ++ch)
            acc[ch][l] += s[ch] * f;
        acc[3][l] += f;
    }

    // Children of a split for lanes of either sign on K: each lane keeps the
    // part of its interval on each side of the plane. A child is needed when
    // some live lane's part of it is not inverted (zero length counts), and
    // the side of the shared origin comes first, which is front to back for
    // every lane that starts at or beyond it.
    void splitMixed(BitPacketNode<Lanes>& cur, BitPacketNode<Lanes> lower, BitPacketNode<Lanes> upper,
                    const float p[Lanes], float plane, int K, bool live[Lanes], BitPacketNode<Lanes>* stack,
                    int& sp) const
    {
        bool needLower = false;
        bool needUpper = false;
        for (int l = 0; l < Lanes; ++l) {
            const bool n = neg[K][l];
            const float t0 = cur.t0[l];
            const float t1 = cur.t1[l];
            lower.t0[l] = t0 < p[l] && n ? p[l] : t0;
            lower.t1[l] = p[l] < t1 && !n ? p[l] : t1;
            upper.t0[l] = t0 < p[l] && !n ? p[l] : t0;
            upper.t1[l] = p[l] < t1 && n ? p[l] : t1;
            needLower = needLower || (live[l] && lower.t0[l] <= lower.t1[l]);
            needUpper = needUpper || (live[l] && upper.t0[l] <= upper.t1[l]);
        }
        if (!needLower) {
            cur = upper;
            return;
        }
        if (!needUpper) {
            cur = lower;
            return;
        }
        const bool nearIsUpper = o[K][0] > plane;
        BitPacketNode<Lanes> far = nearIsUpper ? lower : upper;
        BitPacketNode<Lanes> next = nearIsUpper ? upper : lower;
        for (int l = 0; l < Lanes; ++l) {
            far.entryCode[l] = p[l] <= cur.t0[l] ? cur.entryCode[l] : float(K);
            // The plane ends the near part of a lane that moves towards it.
            const bool towards = nearIsUpper ? neg[K][l] : !neg[K][l];
            next.exitCode[l] = p[l] < cur.t1[l] && towards ? float(K) : cur.exitCode[l];
            live[l] = live[l] && next.t0[l] < next.t1[l];
        }
        stack[sp++] = far;
        cur = next;
    }

    void run(const float tNear[Lanes], float tFar[Lanes], float (*colour)[Lanes], float (*hitNormal)[Lanes],
             std::uint32_t result[Lanes]) const
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        BitPacketNode<Lanes> cur;
        bool startLive[Lanes];
        bool live[Lanes];
        bool any = false;
        for (int l = 0; l < Lanes; ++l) {
            result[l] = 0;
            float t0 = tNear[l];
            float t1 = tFar[l];
            float ec = 3.0f;
            float xc = 3.0f;
            for (int a = 0; a < 3; ++a) {
                const float entry = negative(a, l) ? k.clippedBounds[a + 3] : k.clippedBounds[a];
                const float exit = negative(a, l) ? k.clippedBounds[a] : k.clippedBounds[a + 3];
                float tIn = (entry - o[a][l]) * inv[a][l];
                float tOut = (exit - o[a][l]) * inv[a][l];
                if (std::isnan(tIn))
                    tIn = kInf;
                if (std::isnan(tOut))
                    tOut = -kInf;
                if (tIn > t0) {
                    t0 = tIn;
                    ec = float(a);
                }
                if (tOut < t1) {
                    t1 = tOut;
                    xc = float(a);
                }
            }
            cur.t0[l] = t0;
            cur.t1[l] = t1;
            cur.entryCode[l] = ec;
            cur.exitCode[l] = xc;
            startLive[l] = live[l] = t0 < t1;
            any = any || startLive[l];
        }
        if (!any)
            return;
        cur.node = 1;
        cur.lo[0] = cur.lo[1] = cur.lo[2] = 0;
        cur.hi[0] = k.dimX;
        cur.hi[1] = k.dimY;
        cur.hi[2] = k.dimZ;

        float acc[4][Lanes] = {};
        float prev[Lanes][3];
        float prevValue[Lanes];
        float prevColour[Lanes][4] = {};
        float prevExitT[Lanes];
        float prevExitCode[Lanes];
        for (int l = 0; l < Lanes; ++l) {
            prev[l][0] = prev[l][1] = prev[l][2] = 65536.0f;
            prevValue[l] = 65536.0f;
            prevExitT[l] = cur.t0[l];
            prevExitCode[l] = 3.0f;
        }
        const auto finishColour = [&]() {
            for (int l = 0; l < Lanes; ++l) {
                if (!startLive[l])
                    continue;
                if (colour)
                    for (int ch = 0; ch < 4; ++ch)
                        colour[ch][l] = acc[ch][l];
                result[l] = std::bit_cast<std::uint32_t>(acc[3][l]);
            }
        };
        const auto allOpaque = [&]() {
            for (int l = 0; l < Lanes; ++l)
                if (startLive[l] && acc[3][l] < 0.99f)
                    return false;
            return true;
        };

        BitPacketNode<Lanes> stack[64];
        int sp = 0;
        for (;;) {
            const int ext[3] = {cur.hi[0] - cur.lo[0], cur.hi[1] - cur.lo[1], cur.hi[2] - cur.lo[2]};
            int K = 0;
            if (ext[1] > ext[K])
                K = 1;
            if (ext[2] > ext[K])
                K = 2;
            bool leaf = ext[K] == 1;
            if (!leaf && Kind == kPacketUnshaded && !k.nodeIsMixed(cur.node))
                leaf = true;
            bool resume = false;
            if (leaf) {
                resume = true;
                const bool anyLive = std::any_of(live, live + Lanes, [](bool x) { return x; });
                float c[4];
                std::uint32_t v = 0;
                const bool wantColour = Kind != kPacketFirstHit || colour;
                if (anyLive && k.lookupVoxel(wantColour ? c : nullptr, cur.lo, v)) {
                    if constexpr (Kind == kPacketFirstHit) {
                        for (int l = 0; l < Lanes; ++l) {
                            if (!live[l])
                                continue;
                            if (colour) {
                                for (int ch = 0; ch < 4; ++ch)
                                    colour[ch][l] = c[ch];
                                float n[3];
                                faceNormal(cur.entryCode[l], l, n);
                                for (int a = 0; a < 3; ++a)
                                    hitNormal[a][l] = n[a];
                            }
                            tFar[l] = cur.t0[l];
                            result[l] = 0xFFFFFFFFu;
                        }
                        if (std::all_of(result, result + Lanes, [](std::uint32_t r) { return r != 0; }))
                            return;
                    } else if constexpr (Kind == kPacketShaded) {
                        const float x[3] = {float(cur.lo[0]), float(cur.lo[1]), float(cur.lo[2])};
                        for (int l = 0; l < Lanes; ++l) {
                            if (!live[l])
                                continue;
                            const float dist = std::abs(prev[l][0] - x[0]) + std::abs(prev[l][1] - x[1]) +
                                               std::abs(prev[l][2] - x[2]);
                            const bool gap = dist != 1.0f;
                            const bool newRun = gap || float(v) != prevValue[l];
                            if (colour) {
                                float s[4];
                                if (gap) {
                                    shadeLayer(l, prevExitT[l], prevExitCode[l], prevColour[l], s);
                                    composite(s, acc, l);
                                }
                                if (newRun) {
                                    shadeLayer(l, cur.t0[l], cur.entryCode[l], c, s);
                                    composite(s, acc, l);
                                }
                            } else {
                                if (gap)
                                    acc[3][l] += (1.0f - acc[3][l]) * prevColour[l][3];
                                if (newRun)
                                    acc[3][l] += (1.0f - acc[3][l]) * c[3];
                            }
                        }
                        if (allOpaque()) {
                            finishColour();
                            return;
                        }
                        for (int l = 0; l < Lanes; ++l) {
                            if (!live[l])
                                continue;
                            prevExitCode[l] = cur.exitCode[l];
                            prevExitT[l] = cur.t1[l];
                            std::copy(c, c + 4, prevColour[l]);
                            prevValue[l] = float(v);
                            std::copy(x, x + 3, prev[l]);
                        }
                    } else {
                        // Eight lanes correct their opacities together, with
                        // the eight-lane logarithm and exponential.
                        float corrected[Lanes];
                        if constexpr (Lanes == 8) {
                            alignas(16) float ratios[8];
                            for (int l = 0; l < 8; ++l)
                                ratios[l] = (cur.t1[l] - cur.t0[l]) * k.invOpacityDistance;
                            const SRFloat8 a = correctOpacity(
                                SRFloat8(c[3]), SRFloat8(SRFloat4(_mm_load_ps(ratios)), SRFloat4(_mm_load_ps(ratios + 4))));
                            for (int l = 0; l < 8; ++l)
                                corrected[l] = a[l];
                        }
                        for (int l = 0; l < Lanes; ++l) {
                            if (!live[l])
                                continue;
                            if (colour) {
                                const float ratio = (cur.t1[l] - cur.t0[l]) * k.invOpacityDistance;
                                const float a =
                                    Lanes == 8 ? corrected[l] : correctOpacity(SRFloat1(c[3]), SRFloat1(ratio)).v;
                                const float q = (1.0f - acc[3][l]) * a;
                                const float total = acc[3][l] + q;
                                for (int ch = 0; ch < 3; ++ch)
                                    acc[ch][l] = total > 0.0f ? (acc[3][l] * acc[ch][l] + q * c[ch]) / total : 0.0f;
                                acc[3][l] = total;
                            } else {
                                acc[3][l] += (1.0f - acc[3][l]) * c[3];
                            }
                        }
                        if (!colour && allOpaque()) {
                            finishColour();
                            return;
                        }
                    }
                }
            } else if (!k.allVisible && (k.nodeValue(cur.node) & k.visibleMask) == 0) {
                resume = true;
            }
            if (!resume) {
                const int mid = (cur.lo[K] + cur.hi[K]) >> 1;
                const float plane = k.axisCoords[K][mid];
                float p[Lanes];
                bool before = false;
                bool after = false;
                for (int l = 0; l < Lanes; ++l) {
                    p[l] = (plane - o[K][l]) * inv[K][l];
                    if (std::isnan(p[l]))
                        p[l] = -kInf;
                    before = before || (live[l] && cur.t0[l] < p[l]);
                    after = after || (live[l] && p[l] < cur.t1[l]);
                }
                const std::uint64_t lowerCount =
                    std::uint64_t(mid - cur.lo[K]) * std::uint64_t(ext[(K + 1) % 3]) * std::uint64_t(ext[(K + 2) % 3]);
                BitPacketNode<Lanes> lower = cur;
                lower.node = cur.node + 1;
                lower.hi[K] = std::uint16_t(mid);
                BitPacketNode<Lanes> upper = cur;
                upper.node = cur.node + lowerCount;
                upper.lo[K] = std::uint16_t(mid);
                if constexpr (kMixedSigns) {
                    splitMixed(cur, lower, upper, p, plane, K, live, stack, sp);
                    continue;
                }
                const BitPacketNode<Lanes>& nearChild = kNeg[K] ? upper : lower;
                const BitPacketNode<Lanes>& farChild = kNeg[K] ? lower : upper;
                if (!before) {
                    cur = farChild;
                } else if (!after) {
                    cur = nearChild;
                } else {
                    BitPacketNode<Lanes> deferred = farChild;
                    for (int l = 0; l < Lanes; ++l) {
                        deferred.entryCode[l] = p[l] <= cur.t0[l] ? cur.entryCode[l] : float(K);
                        deferred.t0[l] = std::max(p[l], cur.t0[l]);
                    }
                    stack[sp++] = deferred;
                    const BitPacketNode<Lanes> old = cur;
                    cur = nearChild;
                    for (int l = 0; l < Lanes; ++l) {
                        cur.exitCode[l] = old.t1[l] <= p[l] ? old.exitCode[l] : float(K);
                        cur.t1[l] = std::min(p[l], old.t1[l]);
                        live[l] = live[l] && cur.t0[l] < cur.t1[l];
                    }
                }
                continue;
            }
            if (sp == 0)
                break;
            cur = stack[--sp];
            for (int l = 0; l < Lanes; ++l) {
                cur.t1[l] = std::min(cur.t1[l], tFar[l]);
                live[l] = cur.t0[l] < cur.t1[l];
            }
        }
        if constexpr (Kind != kPacketFirstHit) {
            if constexpr (Kind == kPacketShaded) {
                if (colour)
                    for (int l = 0; l < Lanes; ++l)
                        if (startLive[l]) {
                            float s[4];
                            shadeLayer(l, prevExitT[l], prevExitCode[l], prevColour[l], s);
                            composite(s, acc, l);
                        }
            }
            finishColour();
        }
    }
};

template <int Octant, int Kind, int Lanes>
void tracePacketOctant(const SRBit& k, const SRRndr* ctx, const float forward[3], const float origin[3][Lanes],
                       const float dir[3][Lanes], const float tNear[Lanes], float tFar[Lanes], float (*colour)[Lanes],
                       float (*hitNormal)[Lanes], std::uint32_t result[Lanes])
{
    BitPacketTrace<Octant, Kind, Lanes> t{k, ctx, forward, origin, dir, {}, {}};
    for (int a = 0; a < 3; ++a)
        for (int l = 0; l < Lanes; ++l) {
            t.inv[a][l] = 1.0f / dir[a][l];
            t.neg[a][l] = std::signbit(dir[a][l]);
        }
    t.run(tNear, tFar, colour, hitNormal, result);
}

template <int Octant, int Lanes>
void traceFirstHitLanes(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3][Lanes],
                        const float dir[3][Lanes], const float tNear[Lanes], float tFar[Lanes],
                        float (*colour)[Lanes], float (*hitNormal)[Lanes], std::uint32_t result[Lanes])
{
    tracePacketOctant<Octant, kPacketFirstHit, Lanes>(k, ctx, viewDirection, origin, dir, tNear, tFar, colour,
                                                      hitNormal, result);
}

template <int Octant, int Lanes>
void traceShadedLanes(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3][Lanes],
                      const float dir[3][Lanes], const float tNear[Lanes], float tFar[Lanes], float (*colour)[Lanes],
                      float (*)[Lanes], std::uint32_t result[Lanes])
{
    tracePacketOctant<Octant, kPacketShaded, Lanes>(k, ctx, viewDirection, origin, dir, tNear, tFar, colour, nullptr,
                                                    result);
}

template <int Octant, int Lanes>
void traceUnshadedLanes(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3][Lanes],
                        const float dir[3][Lanes], const float tNear[Lanes], float tFar[Lanes],
                        float (*colour)[Lanes], float (*)[Lanes], std::uint32_t result[Lanes])
{
    tracePacketOctant<Octant, kPacketUnshaded, Lanes>(k, ctx, viewDirection, origin, dir, tNear, tFar, colour,
                                                      nullptr, result);
}

// The octant routines of each width and kind, and the mixed-sign ones.
template <int Octant>
constexpr auto traceFirstHit4 = traceFirstHitLanes<Octant, 4>;
template <int Octant>
constexpr auto traceShaded4 = traceShadedLanes<Octant, 4>;
template <int Octant>
constexpr auto traceUnshaded4 = traceUnshadedLanes<Octant, 4>;
template <int Octant>
constexpr auto traceFirstHit8 = traceFirstHitLanes<Octant, 8>;
template <int Octant>
constexpr auto traceShaded8 = traceShadedLanes<Octant, 8>;
template <int Octant>
constexpr auto traceUnshaded8 = traceUnshadedLanes<Octant, 8>;
constexpr auto traceFirstHitMixed4 = traceFirstHitLanes<kMixed, 4>;
constexpr auto traceShadedMixed4 = traceShadedLanes<kMixed, 4>;
constexpr auto traceUnshadedMixed4 = traceUnshadedLanes<kMixed, 4>;
constexpr auto traceFirstHitMixed8 = traceFirstHitLanes<kMixed, 8>;
constexpr auto traceShadedMixed8 = traceShadedLanes<kMixed, 8>;
constexpr auto traceUnshadedMixed8 = traceUnshadedLanes<kMixed, 8>;

template <int Lanes>
struct BitMixedRoutines;
template <>
struct BitMixedRoutines<4>
{
    static constexpr auto kFirstHit = traceFirstHitMixed4;
    static constexpr auto kShaded = traceShadedMixed4;
    static constexpr auto kUnshaded = traceUnshadedMixed4;
};
template <>
struct BitMixedRoutines<8>
{
    static constexpr auto kFirstHit = traceFirstHitMixed8;
    static constexpr auto kShaded = traceShadedMixed8;
    static constexpr auto kUnshaded = traceUnshadedMixed8;
};

template <int Lanes>
using BitPacketRoutine = void (*)(const SRBit&, const SRRndr*, const float*, const float (*)[Lanes],
                                  const float (*)[Lanes], const float*, float*, float (*)[Lanes], float (*)[Lanes],
                                  std::uint32_t*);

// The 8 octant forms of each kind, for 4 and 8 lanes.
template <int Lanes>
struct BitPacketRoutines
{
    template <int... O>
    static constexpr std::array<BitPacketRoutine<Lanes>, 8> firstHit(std::integer_sequence<int, O...>)
    {
        if constexpr (Lanes == 4)
            return {traceFirstHit4<O>...};
        else
            return {traceFirstHit8<O>...};
    }
    template <int... O>
    static constexpr std::array<BitPacketRoutine<Lanes>, 8> shaded(std::integer_sequence<int, O...>)
    {
        if constexpr (Lanes == 4)
            return {traceShaded4<O>...};
        else
            return {traceShaded8<O>...};
    }
    template <int... O>
    static constexpr std::array<BitPacketRoutine<Lanes>, 8> unshaded(std::integer_sequence<int, O...>)
    {
        if constexpr (Lanes == 4)
            return {traceUnshaded4<O>...};
        else
            return {traceUnshaded8<O>...};
    }
    static constexpr auto kFirstHit = firstHit(std::make_integer_sequence<int, 8>());
    static constexpr auto kShaded = shaded(std::make_integer_sequence<int, 8>());
    static constexpr auto kUnshaded = unshaded(std::make_integer_sequence<int, 8>());
};

template <int Lanes>
void castPacket(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3][Lanes],
                const float dir[3][Lanes], const float tNear[Lanes], float tFar[Lanes], float (*colour)[Lanes],
                float (*hitNormal)[Lanes], std::uint32_t result[Lanes])
{
    std::fill(result, result + Lanes, 0u);
    if (!k.voxels || !k.nodeValues || !k.nodeMixed || !k.coordStore)
        return;
    constexpr int all = (1 << Lanes) - 1;
    int masks[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
        for (int l = 0; l < Lanes; ++l)
            masks[a] |= std::signbit(dir[a][l]) ? 1 << l : 0;
    if (std::any_of(masks, masks + 3, [](int m) { return m != 0 && m != all; })) {
        // One descent from lane 0's origin, as the eye and shadow rays of a
        // pixel block share theirs.
        float sharedOrigin[3][Lanes];
        for (int a = 0; a < 3; ++a)
            std::fill(sharedOrigin[a], sharedOrigin[a] + Lanes, origin[a][0]);
        using M = BitMixedRoutines<Lanes>;
        const auto routine = hitNormal ? M::kFirstHit : (k.shadingEnabled ? M::kShaded : M::kUnshaded);
        routine(k, ctx, viewDirection, sharedOrigin, dir, tNear, tFar, colour, hitNormal, result);
        return;
    }
    const int octant = (masks[0] ? 4 : 0) | (masks[1] ? 2 : 0) | (masks[2] ? 1 : 0);
    using R = BitPacketRoutines<Lanes>;
    const auto& kind = hitNormal ? R::kFirstHit : (k.shadingEnabled ? R::kShaded : R::kUnshaded);
    kind[std::size_t(octant)](k, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal, result);
}

}  // namespace

void SRBit::castRay4(const SRRndr* ctx, const float viewDirection[3], const float origin[3][4], const float dir[3][4],
                     const float tNear[4], float tFar[4], float (*colour)[4], float (*hitNormal)[4],
                     std::uint32_t result[4]) const
{
    castPacket<4>(*this, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal, result);
}

void SRBit::castRay8(const SRRndr* ctx, const float viewDirection[3], const float origin[3][8], const float dir[3][8],
                     const float tNear[8], float tFar[8], float (*colour)[8], float (*hitNormal)[8],
                     std::uint32_t result[8]) const
{
    castPacket<8>(*this, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal, result);
}

}  // namespace tessaro
