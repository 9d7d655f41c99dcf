/*
 * Walks one ray front to back through the volume's occupancy tree and answers with a first hit or
 * a composited colour and opacity. SRBit::castRay picks a routine by the kind of answer and the
 * signs of the direction; that routine sets up a BitTrace, whose run clips the ray to the box and
 * then halves boxes, going on with the near child and stacking the far one. Nodes hold no links to
 * children: their numbers are worked out from the splits taken, so the walk must split boxes just
 * as the stored tree was laid out. Each end of an interval carries a face code, from which normals
 * are made when needed.
 */
#include "view/raycaster/SRBit.h"

#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRRndr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

enum BitTraceKind
{
    kFirstHit,
    kShaded,
    kUnshaded
};

// A deferred far child.
struct BitNode
{
    float tEnter;
    float tExit;
    // 0, 1 or 2 for a plane across x, y or z, 3 where the ray's own start or end is the limit.
    float entryCode;
    float exitCode;
    std::uint64_t node;
    std::uint16_t lo[3];
    std::uint16_t hi[3];
};

// The walk of one ray through the occupancy tree, front to back. The octant
// fixes per axis the entry plane, the nearer child and the sign of the face
// normals, so no sign is tested while stepping.
template <int Octant, int Kind>
struct BitTrace
{
    // Bit 4 is x, 2 is y and 1 is z, as castRay builds the octant: 5 runs backwards on x and z.
    static constexpr bool kNeg[3] = {(Octant & 4) != 0, (Octant & 2) != 0, (Octant & 1) != 0};

    const SRBit& k;
    const SRRndr* ctx;
    const float* forward;
    const float* o;
    const float* d;
    float inv[3];

    void faceNormal(float code, float n[3]) const
    {
        const int c = int(code);
        if (c == 3) {
            for (int a = 0; a < 3; ++a)
                n[a] = -forward[a];
            return;
        }
        for (int a = 0; a < 3; ++a)
            n[a] = a == c ? (kNeg[a] ? 1.0f : -1.0f) : 0.0f;
    }

    // The shaded colour of a layer (the input colour without a renderer).
    void shadeLayer(float t, float code, const float c[4], float out[4]) const
    {
        std::copy(c, c + 4, out);
        if (!ctx)
            return;
        float p[3];
        for (int a = 0; a < 3; ++a)
            p[a] = o[a] + t * d[a];
        float n[4];
        faceNormal(code, n);
        n[3] = 1.0f;
        float shadowed[4];
        std::copy(c, c + 4, shadowed);
        ctx->shade(d, p, n, c, out, shadowed);
    }

    static void composite(const float s[4], float acc[4])
    {
        // The colour sums are weighted by opacity: with 0.5 gathered, a layer of alpha 0.5 adds a
        // quarter of its colour and brings the opacity to 0.75.
        const float f = (1.0f - acc[3]) * s[3];
        acc[0] += s[0] * f;
        acc[1] += s[1] * f;
        acc[2] += s[2] * f;
        acc[3] += f;
    }

    // Returns all ones for a first hit, with tFar pulled in to it, or the bits of the opacity for
    // the composites; 0 stands for no hit or no opacity. A ray that misses the clipped box leaves
    // colour unwritten. For a first hit the normal is written only along with the colour.
    std::uint32_t run(float tNear, float& tFar, float* colour, float* hitNormal) const
    {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        const std::uint16_t dims[3] = {k.dimX, k.dimY, k.dimZ};
        float tIn[3];
        float tOut[3];
        for (int a = 0; a < 3; ++a) {
            // The planes follow the sign bit even for -0.0, whose reciprocal is minus infinity:
            // from 2 inside a slab 0 to 4, entry plane 4 gives minus infinity and exit plane 0
            // plus infinity, so the axis sets no limit. Swapped, the ray would miss.
            const float entry = kNeg[a] ? k.clippedBounds[a + 3] : k.clippedBounds[a];
            const float exit = kNeg[a] ? k.clippedBounds[a] : k.clippedBounds[a + 3];
            tIn[a] = (entry - o[a]) * inv[a];
            tOut[a] = (exit - o[a]) * inv[a];
            // 0 * infinity: a parallel ray on the plane counts as outside,
            // so only an origin strictly inside the slab passes.
            if (std::isnan(tIn[a]))
                tIn[a] = kInf;
            if (std::isnan(tOut[a]))
                tOut[a] = -kInf;
        }
        // The latest entry and the earliest exit bound the ray in the box. The tests are strict,
        // so on a tie the ray's own limit wins over a plane, and a lower axis over a higher one.
        float tEnter = tNear;
        float entryCode = 3.0f;
        for (int a = 0; a < 3; ++a)
            if (tIn[a] > tEnter) {
                tEnter = tIn[a];
                entryCode = float(a);
            }
        float tExit = tFar;
        float exitCode = 3.0f;
        for (int a = 0; a < 3; ++a)
            if (tOut[a] < tExit) {
                tExit = tOut[a];
                exitCode = float(a);
            }
        if (!(tEnter < tExit))
            return 0;

        float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Out of reach of any cell or 16-bit label, so the first occupied voxel counts as a gap
        // and a new run. The run closed by that first gap has alpha 0.
        float prev[3] = {65536.0f, 65536.0f, 65536.0f};
        float prevValue = 65536.0f;
        float prevColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float prevExitT = tEnter;
        float prevExitCode = 3.0f;

        // At most one far child waits per level. Halving 16-bit extents takes up to 16 splits an
        // axis, 48 in all, so 64 slots are enough.
        BitNode stack[64];
        int sp = 0;
        BitNode cur{tEnter, tExit, entryCode, exitCode, 1, {0, 0, 0}, {dims[0], dims[1], dims[2]}};
        bool live = cur.tEnter < cur.tExit;
        for (;;) {
            const int ext[3] = {cur.hi[0] - cur.lo[0], cur.hi[1] - cur.lo[1], cur.hi[2] - cur.lo[2]};
            // The longest axis is split, the lowest one on a tie. This choice and the midpoint
            // below must match the layout of nodeValues and nodeMixed, or the computed numbers
            // would pick other nodes' entries.
            int K = 0;
            if (ext[1] > ext[K])
                K = 1;
            if (ext[2] > ext[K])
                K = 2;
            bool leaf = ext[K] == 1;
            // A box that is not mixed is taken whole, its lowest corner standing for all its
            // cells. Single voxels must be sorted out before this test, since they have no number
            // of their own: in a 4 x 1 x 1 volume voxels 0 and 1 both arrive with 3, the number of
            // the upper half.
            if (!leaf && Kind == kUnshaded && !k.nodeIsMixed(cur.node))
                leaf = true;
            bool resume = false;
            if (leaf) {
                resume = true;
                float c[4];
                std::uint32_t v = 0;
                if (live) {
                    const bool wantColour = Kind != kFirstHit || colour;
                    if (k.lookupVoxel(wantColour ? c : nullptr, cur.lo, v)) {
                        if constexpr (Kind == kFirstHit) {
                            if (colour) {
                                std::copy(c, c + 4, colour);
                                faceNormal(cur.entryCode, hitNormal);
                            }
                            tFar = cur.tEnter;
                            return 0xFFFFFFFFu;
                        } else if constexpr (Kind == kShaded) {
                            const float x[3] = {float(cur.lo[0]), float(cur.lo[1]), float(cur.lo[2])};
                            // Face neighbours are 1 apart. From (2, 3, 4) the run may go on to (3,
                            // 3, 4), but (3, 4, 4), or (4, 3, 4) beyond an empty cell, is 2 away
                            // and ends it.
                            const float dist =
                                std::abs(prev[0] - x[0]) + std::abs(prev[1] - x[1]) + std::abs(prev[2] - x[2]);
                            const bool gap = dist != 1.0f;
                            const bool newRun = gap || float(v) != prevValue;
                            if (colour) {
                                float s[4];
                                // The back of the old run lies before the front of the new one, so
                                // it is composited first. Between touching voxels with different
                                // labels only the new front layer is added.
                                if (gap) {
                                    shadeLayer(prevExitT, prevExitCode, prevColour, s);
                                    composite(s, acc);
                                }
                                if (newRun) {
                                    shadeLayer(cur.tEnter, cur.entryCode, c, s);
                                    composite(s, acc);
                                }
                                if (!(acc[3] < 0.99f)) {
                                    std::copy(acc, acc + 4, colour);
                                    return std::bit_cast<std::uint32_t>(acc[3]);
                                }
                                prevExitCode = cur.exitCode;
                                prevExitT = cur.tExit;
                                std::copy(c, c + 4, prevColour);
                            } else {
                                if (gap)
                                    acc[3] += (1.0f - acc[3]) * prevColour[3];
                                if (newRun)
                                    acc[3] += (1.0f - acc[3]) * c[3];
                                if (!(acc[3] < 0.99f))
                                    return std::bit_cast<std::uint32_t>(acc[3]);
                                prevColour[3] = c[3];
                            }
                            prevValue = float(v);
                            std::copy(x, x + 3, prev);
                        } else {
                            if (colour) {
                                const float ratio = (cur.tExit - cur.tEnter) * k.invOpacityDistance;
                                const float a = correctOpacity(SRFloat1(c[3]), SRFloat1(ratio)).v;
                                const float q = (1.0f - acc[3]) * a;
                                // Here acc holds a mean colour, not the weighted sum of composite.
                                // Red 1 at opacity 0.5, then red 0 with a at 0.5, gives q 0.25,
                                // total 0.75 and red 0.5 / 0.75 = 0.67.
                                const float total = acc[3] + q;
                                // Nothing gathered yet gives colour 0, not 0 / 0.
                                for (int ch = 0; ch < 3; ++ch)
                                    acc[ch] = total > 0.0f ? (acc[3] * acc[ch] + q * c[ch]) / total : 0.0f;
                                acc[3] = total;
                            } else {
                                acc[3] += (1.0f - acc[3]) * c[3];
                                if (!(acc[3] < 0.99f))
                                    return std::bit_cast<std::uint32_t>(acc[3]);
                            }
                        }
                    }
                }
            } else if (!k.allVisible && (k.nodeValue(cur.node) & k.visibleMask) == 0) {
                resume = true;
            }
            if (!resume) {
                const int mid = (cur.lo[K] + cur.hi[K]) >> 1;
                const float tSplit = (k.axisCoords[K][mid] - o[K]) * inv[K];
                // A box of n cells has n - 1 inner nodes, numbered parent, lower subtree, upper
                // subtree. The upper child is therefore 1 + (lowerCount - 1) numbers on: with 4 x
                // 1 x 1 cells the root is 1 and its halves are 2 and 3.
                const std::uint64_t lowerCount =
                    std::uint64_t(mid - cur.lo[K]) * std::uint64_t(ext[(K + 1) % 3]) * std::uint64_t(ext[(K + 2) % 3]);
                // A child differs from its parent in one bound and the node
                // number only: it is made in place, not copied from a
                // fresh pair, which kept the step waiting on its own stores.
                const auto toLower = [&](BitNode& n) {
                    n.node += 1;
                    n.hi[K] = std::uint16_t(mid);
                };
                const auto toUpper = [&](BitNode& n) {
                    n.node += lowerCount;
                    n.lo[K] = std::uint16_t(mid);
                };
                const auto toNear = [&](BitNode& n) { kNeg[K] ? toUpper(n) : toLower(n); };
                const auto toFar = [&](BitNode& n) { kNeg[K] ? toLower(n) : toUpper(n); };
                if (!(cur.tEnter < tSplit && live)) {
                    toFar(cur);
                } else if (!(tSplit < cur.tExit)) {
                    toNear(cur);
                } else {
                    // Both halves are crossed. For a ray from 2 to 8 and a plane at 5, the far
                    // half waits with 5 to 8, entered through K, while the near half goes on with
                    // 2 to 5 and is left through K.
                    BitNode& deferred = stack[sp++];
                    deferred = cur;
                    toFar(deferred);
                    deferred.tEnter = tSplit;
                    deferred.entryCode = float(K);
                    toNear(cur);
                    cur.tExit = tSplit;
                    cur.exitCode = float(K);
                    live = cur.tEnter < cur.tExit;
                }
                continue;
            }
            if (sp == 0)
                break;
            cur = stack[--sp];
            cur.tExit = std::min(cur.tExit, tFar);
            live = cur.tEnter < cur.tExit;
        }
        if constexpr (Kind == kFirstHit) {
            return 0;
        } else {
            // The last run is still open when the walk ends, so its back layer is added here.
            if constexpr (Kind == kShaded) {
                if (colour) {
                    float s[4];
                    shadeLayer(prevExitT, prevExitCode, prevColour, s);
                    composite(s, acc);
                }
            }
            if (colour)
                std::copy(acc, acc + 4, colour);
            return std::bit_cast<std::uint32_t>(acc[3]);
        }
    }
};

template <int Octant, int Kind>
std::uint32_t traceOctant(const SRBit& k, const SRRndr* ctx, const float forward[3], const float origin[3],
                          const float dir[3], float tNear, float& tFar, float* colour, float* hitNormal)
{
    BitTrace<Octant, Kind> t{k, ctx, forward, origin, dir, {1.0f / dir[0], 1.0f / dir[1], 1.0f / dir[2]}};
    return t.run(tNear, tFar, colour, hitNormal);
}

// The 24 routines: 8 octants of each kind.
template <int Octant>
std::uint32_t traceFirstHit(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3],
                            const float dir[3], float tNear, float& tFar, float* colour, float* hitNormal)
{
    return traceOctant<Octant, kFirstHit>(k, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal);
}

template <int Octant>
std::uint32_t traceShaded(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3],
                          const float dir[3], float tNear, float& tFar, float* colour, float*)
{
    return traceOctant<Octant, kShaded>(k, ctx, viewDirection, origin, dir, tNear, tFar, colour, nullptr);
}

template <int Octant>
std::uint32_t traceUnshaded(const SRBit& k, const SRRndr* ctx, const float viewDirection[3], const float origin[3],
                            const float dir[3], float tNear, float& tFar, float* colour, float*)
{
    return traceOctant<Octant, kUnshaded>(k, ctx, viewDirection, origin, dir, tNear, tFar, colour, nullptr);
}

using BitRoutine = std::uint32_t (*)(const SRBit&, const SRRndr*, const float*, const float*, const float*, float,
                                     float&, float*, float*);

constexpr BitRoutine kFirstHitRoutines[8] = {traceFirstHit<0>, traceFirstHit<1>, traceFirstHit<2>, traceFirstHit<3>,
                                             traceFirstHit<4>, traceFirstHit<5>, traceFirstHit<6>, traceFirstHit<7>};
constexpr BitRoutine kShadedRoutines[8] = {traceShaded<0>, traceShaded<1>, traceShaded<2>, traceShaded<3>,
                                           traceShaded<4>, traceShaded<5>, traceShaded<6>, traceShaded<7>};
constexpr BitRoutine kUnshadedRoutines[8] = {traceUnshaded<0>, traceUnshaded<1>, traceUnshaded<2>, traceUnshaded<3>,
                                             traceUnshaded<4>, traceUnshaded<5>, traceUnshaded<6>, traceUnshaded<7>};

}  // namespace

std::uint32_t SRBit::castRay(const SRRndr* ctx, const float viewDirection[3], const float origin[3], const float dir[3],
                             float tNear, float& tFar, float* colour, float* hitNormal) const
{
    if (!voxels || !nodeValues || !nodeMixed || !coordStore)
        return 0;
    // The sign bits: -0.0 is negative.
    const int octant = (std::signbit(dir[0]) ? 4 : 0) | (std::signbit(dir[1]) ? 2 : 0) | (std::signbit(dir[2]) ? 1 : 0);
    // A non-null hitNormal asks for a first hit, whatever shadingEnabled says; without it the ray
    // is composited.
    const BitRoutine* kind = hitNormal ? kFirstHitRoutines : (shadingEnabled ? kShadedRoutines : kUnshadedRoutines);
    return kind[octant](*this, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal);
}

}  // namespace tessaro
