/*
 * Walks 4 or 8 rays together through the occupancy tree, one lane per ray. castPacket compares the
 * direction signs: where the lanes agree on each axis it runs that octant's routine, otherwise a
 * mixed one that starts all lanes at lane 0's origin. Both go through tracePacketOctant, which
 * loads origins, reciprocals and signs into registers, and then run, which descends one shared box
 * at a time while t0 and t1 hold each lane's own interval. A lane whose interval is empty in the
 * current box is dead there and gathers nothing, but may be live again in a box popped later from
 * the stack.
 */
#include "view/raycaster/SRBit.h"

#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRRndr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <xmmintrin.h>

namespace tessaro {

namespace {

// One past the octants 0 to 7. Its low three bits are clear, so kNeg is false on each axis and is
// not read; the signs come from neg and negBits.
constexpr int kMixed = 8;

enum BitPacketKind
{
    kPacketFirstHit,
    kPacketShaded,
    kPacketUnshaded
};

// Four lanes are one SSE register, eight lanes two halves of one.
template <int Lanes>
using PacketF = std::conditional_t<Lanes == 4, SRFloat4, SRFloat8>;

// Empty type for the kinds without exit codes; as a no_unique_address member it need take no room
// in the node.
struct BitNoExitCode
{
};

// A deferred node; only the shaded kind keeps an exit face code, so the
// others push and pop a fifth less.
template <typename F, bool WithExit>
struct BitPacketNode
{
    // Each lane's interval in this box. A lane is live where t0 < t1, which is worked out again
    // when the node is popped, so no mask is stored with it.
    F t0;
    F t1;
    F entryCode;
    [[no_unique_address]] std::conditional_t<WithExit, F, BitNoExitCode> exitCode;
    // One number and one box serve all lanes, since they descend together.
    std::uint64_t node;
    std::uint16_t lo[3];
    std::uint16_t hi[3];
};

// The walk of 4 or 8 rays: one descent of the tree for all lanes, each with
// its own interval in a lane of the registers; a node is entered when any
// live lane needs it, and every branch asks the sign bits of a lane mask. A
// NaN plane distance (a parallel lane on the plane) counts as lying before
// the lane, as in the single-ray walk, so a packet answers as its rays do.
template <int Octant, int Kind, int Lanes>
struct BitPacketTrace
{
    using F = PacketF<Lanes>;
    using L = SRLanes<F>;
    static constexpr bool kExitCode = Kind == kPacketShaded;
    using Node = BitPacketNode<F, kExitCode>;

    // Octants 0 to 7 fix the direction signs; kMixed takes them per lane and
    // traces every lane from lane 0's origin.
    static constexpr bool kMixedSigns = Octant == kMixed;
    static constexpr bool kNeg[3] = {(Octant & 4) != 0, (Octant & 2) != 0, (Octant & 1) != 0};

    const SRBit& k;
    const SRRndr* ctx;
    const float* forward;
    // The same origins as org, kept as arrays so that one lane can be read when its layer is
    // shaded. With kMixed both hold the shared origin.
    const float (*o)[Lanes];
    const float (*d)[Lanes];
    F org[3];
    F inv[3];
    F neg[3];      // all ones where the direction has its sign bit set
    // Bit l stands for lane l: 5 means that lanes 0 and 2 run backwards on this axis.
    int negBits[3]; // the same as bits of lanes

    static F kInf() { return F(std::numeric_limits<float>::infinity()); }
    static F axisCode(int a) { return F(float(a)); }
    static void toArray(F v, float out[Lanes]) { L::store(v, out); }

    bool negative(int a, int l) const
    {
        if constexpr (kMixedSigns)
            return ((negBits[a] >> l) & 1) != 0;
        else
            return kNeg[a];
    }

    // Face normals of the codes, all lanes: against the ray on a plane, the
    // negated forward vector where the ray's own bound limits it.
    void faceNormals(F code, F n[3]) const
    {
        // Lanes may carry different codes, so all cases are worked out and then selected: code 3
        // first, then the matching axis, else 0. A forward lane that came in by code 1 gets (0,
        // -1, 0).
        const F three(3.0f);
        for (int a = 0; a < 3; ++a) {
            F sign;
            if constexpr (kMixedSigns)
                sign = select(neg[a], F(1.0f), F(-1.0f));
            else
                sign = F(kNeg[a] ? 1.0f : -1.0f);
            n[a] = select(code == three, F(-forward[a]), select(code == axisCode(a), sign, F(0.0f)));
        }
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
        // shade takes one ray at a time, so lane l's direction and position are gathered from the
        // per-axis rows.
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
        // Taken before acc[3] grows, so that colour and opacity are added with the same weight.
        // Only column l changes.
        const float f = (1.0f - acc[3][l]) * s[3];
        for (int ch = 0; ch < 3; ++ch)
            acc[ch][l] += s[ch] * f;
        acc[3][l] += f;
    }

    // Writes v into the lanes of row where m is set.
    static void storeMasked(F m, F v, float* row) { L::store(select(m, v, L::load(row)), row); }

    static void storeBits(F v, std::uint32_t out[Lanes])
    {
        // Passing through memory keeps the bit pattern: a mask comes out as 0xFFFFFFFF and an
        // opacity as the bits of its float, with no conversion to an integer value.
        alignas(16) float f[Lanes];
        L::store(v, f);
        for (int l = 0; l < Lanes; ++l)
            out[l] = std::bit_cast<std::uint32_t>(f[l]);
    }

    // Children of a split for lanes of either sign on K: each lane keeps the
    // part of its interval on each side of the plane. A child is needed when
    // some live lane's part of it is not inverted (zero length counts), and
    // the side of the shared origin comes first, which is front to back for
    // every lane that starts at or beyond it.
    void splitMixed(Node& cur, Node lower, Node upper, F p, float plane, int K, F& live, Node* stack,
                    int& sp) const
    {
        // A forward lane crosses lower then upper, a backward one the reverse, so p ends one part
        // and starts the other. For 2 to 8 with p at 5, a forward lane gets lower 2 to 5 and upper
        // 5 to 8, a backward lane lower 5 to 8 and upper 2 to 5. With p at 1 the forward lane's
        // lower part is 2 to 1, inverted, and its upper part stays 2 to 8.
        const F n = neg[K];
        const F enters = cur.t0 < p;
        const F leaves = p < cur.t1;
        lower.t0 = select(enters & n, p, cur.t0);
        lower.t1 = select(andNot(n, leaves), p, cur.t1);
        upper.t0 = select(andNot(n, enters), p, cur.t0);
        upper.t1 = select(leaves & n, p, cur.t1);
        const bool needLower = L::any(live & (lower.t0 <= lower.t1));
        const bool needUpper = L::any(live & (upper.t0 <= upper.t1));
        // If no live lane needs one child, each live lane has its whole interval in the other, so
        // live holds as it is.
        if (!needLower) {
            cur = upper;
            return;
        }
        if (!needUpper) {
            cur = lower;
            return;
        }
        const bool nearIsUpper = o[K][0] > plane;
        Node far = nearIsUpper ? lower : upper;
        Node next = nearIsUpper ? upper : lower;
        // A lane that starts at or beyond the plane came in through an earlier face and keeps that
        // code; the others enter the far child through the plane.
        far.entryCode = select(p <= cur.t0, cur.entryCode, axisCode(K));
        // The plane ends the near part of a lane that moves towards it.
        if constexpr (kExitCode) {
            const F towards = nearIsUpper ? n : ~n;
            next.exitCode = select(leaves & towards, axisCode(K), cur.exitCode);
        }
        // Only the child walked now narrows live. The far child is stored with its intervals, from
        // which its own live lanes are found when it is popped.
        live = live & (next.t0 < next.t1);
        stack[sp++] = far;
        cur = next;
    }

    // tFar is input and output: a first hit writes its distance there, and each pop reads it back
    // to cut off what lies behind. A null colour leaves only distances or opacities to be found,
    // and hitNormal is written only along with colour.
    void run(const float tNear[Lanes], float tFar[Lanes], float (*colour)[Lanes], float (*hitNormal)[Lanes],
             std::uint32_t result[Lanes]) const
    {
        Node cur;
        cur.t0 = L::load(tNear);
        cur.t1 = L::load(tFar);
        cur.entryCode = F(3.0f);
        if constexpr (kExitCode)
            cur.exitCode = F(3.0f);
        for (int a = 0; a < 3; ++a) {
            F lowPlane(k.clippedBounds[a]);
            F highPlane(k.clippedBounds[a + 3]);
            F entry;
            F exit;
            if constexpr (kMixedSigns) {
                entry = select(neg[a], highPlane, lowPlane);
                exit = select(neg[a], lowPlane, highPlane);
            } else {
                entry = kNeg[a] ? highPlane : lowPlane;
                exit = kNeg[a] ? lowPlane : highPlane;
            }
            F tIn = (entry - org[a]) * inv[a];
            F tOut = (exit - org[a]) * inv[a];
            // A NaN is the one value unequal to itself. Entry becomes plus infinity and exit minus
            // infinity, so a parallel lane lying on a face of the clipped box is dead from the
            // start.
            tIn = select(tIn != tIn, kInf(), tIn);
            tOut = select(tOut != tOut, -kInf(), tOut);
            const F later = tIn > cur.t0;
            cur.t0 = select(later, tIn, cur.t0);
            cur.entryCode = select(later, axisCode(a), cur.entryCode);
            const F earlier = tOut < cur.t1;
            cur.t1 = select(earlier, tOut, cur.t1);
            if constexpr (kExitCode)
                cur.exitCode = select(earlier, axisCode(a), cur.exitCode);
        }
        // Kept for the whole walk: lanes that miss the box must not have their colour written at
        // the end, nor hold up the stop at full opacity.
        const F startLive = cur.t0 < cur.t1;
        F live = startLive;
        // Nothing is written on this way out; the zeros castPacket has put in result stand.
        if (!L::any(startLive))
            return;
        cur.node = 1;
        // The current box lives in scalars, written into a node only when
        // one is deferred: held in the node, its six halves were packed
        // into a vector register and taken out one by one at every step.
        int lo[3] = {0, 0, 0};
        int hi[3] = {k.dimX, k.dimY, k.dimZ};
        const auto boxInto = [&](Node& n) {
            for (int a = 0; a < 3; ++a) {
                n.lo[a] = std::uint16_t(lo[a]);
                n.hi[a] = std::uint16_t(hi[a]);
            }
        };
        const auto boxFrom = [&](const Node& n) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = n.lo[a];
                hi[a] = n.hi[a];
            }
        };

        F hits(0.0f);
        F acc[4] = {F(0.0f), F(0.0f), F(0.0f), F(0.0f)};
        // Shaded kind: the last occupied voxel of each lane.
        float prev[Lanes][3];
        float prevValue[Lanes];
        float prevColour[Lanes][4] = {};
        float prevExitT[Lanes];
        float prevExitCode[Lanes];
        if constexpr (Kind == kPacketShaded) {
            alignas(16) float t0[Lanes];
            toArray(cur.t0, t0);
            for (int l = 0; l < Lanes; ++l) {
                // No cell or 16-bit label reaches 65536, so each lane's first voxel opens a run.
                // The run it closes has colour 0 and lies at the lane's own entry, which keeps the
                // shaded position meaningful.
                prev[l][0] = prev[l][1] = prev[l][2] = 65536.0f;
                prevValue[l] = 65536.0f;
                prevExitT[l] = t0[l];
                prevExitCode[l] = 3.0f;
            }
        }
        // Reads acc as it is when called. Masking the opacity gives lanes that never entered the
        // box the bits of 0, and their colour is left as the caller had it.
        const auto finishColour = [&]() {
            if (colour)
                for (int ch = 0; ch < 4; ++ch)
                    storeMasked(startLive, acc[ch], colour[ch]);
            storeBits(startLive & acc[3], result);
        };
        // The packet stops only when its least opaque lane is done: with lanes at 0.995 and 0.6
        // both go on gathering.
        const auto allOpaque = [&]() { return !L::any(startLive & (acc[3] < F(0.99f))); };

        // Slots left uninitialised: the lanes' default constructors would
        // clear the whole stack at every cast.
        alignas(Node) unsigned char storage[64 * sizeof(Node)];
        // Each split on the way down pushes at most one node, and 16-bit extents allow at most 48
        // splits, so 64 slots are enough. A slot is written whole before it is popped.
        Node* const stack = reinterpret_cast<Node*>(storage);
        int sp = 0;
        // The kernel's fields the step reads, held here: the voxel lookup is
        // a call, after which they would be read from the kernel again.
        const std::uint32_t* const values = k.nodeValues;
        // Entries of 1 << entryShift bits are packed in 32-bit words. With entryShift 2 a word
        // holds 8 of them, so node 13 lies in word 13 >> 3 = 1 at bit (13 << 2) & 31 = 20.
        const std::uint32_t entryShift = k.bitShift;
        const std::uint32_t wordShift = 5 - entryShift;
        // The shifted word still carries later entries above the wanted one, so the test needs
        // valueMask as well as visibleMask; otherwise a neighbour's bits could make an empty box
        // look occupied.
        const std::uint32_t visibleBits = k.allVisible ? 0u : (k.valueMask & k.visibleMask);
        const bool testEmpty = !k.allVisible;
        const float* const coords[3] = {k.axisCoords[0], k.axisCoords[1], k.axisCoords[2]};
        // Halves the box on one axis and moves on to a child, leaving cur, lo, hi and live to
        // describe it. otherA and otherB are the box's extents on the two other axes.
        const auto split = [&](auto axis, int otherA, int otherB) {
            constexpr int K = decltype(axis)::value;
            const int low = lo[K];
            const int mid = (low + hi[K]) >> 1;
            const float plane = coords[K][mid];
            F p = (F(plane) - org[K]) * inv[K];
            // NaN (0 x infinity) becomes -infinity: max answers its second
            // operand when the first is NaN.
            p = max(p, -kInf());
            // The product of two extents is taken unsigned, where 65535 * 65535 = 4294836225 still
            // fits 32 bits; a signed int would overflow from 46341 squared. The third factor needs
            // 64 bits. The count is the step from a node to its upper child.
            const std::uint64_t lowerCount =
                std::uint64_t(mid - low) * std::uint64_t(std::uint32_t(otherA) * std::uint32_t(otherB));
            if constexpr (kMixedSigns) {
                // Here the children are whole nodes, so the scalar box must go into cur before it
                // is copied, and back out once a child has been chosen.
                boxInto(cur);
                Node lower = cur;
                lower.node = cur.node + 1;
                lower.hi[K] = std::uint16_t(mid);
                Node upper = cur;
                upper.node = cur.node + lowerCount;
                upper.lo[K] = std::uint16_t(mid);
                splitMixed(cur, lower, upper, p, plane, K, live, stack, sp);
                boxFrom(cur);
                return;
            } else {
                // One sign per axis: a child is its parent with one bound
                // and the node number changed, made in place rather than
                // copied from a fresh pair of nodes.
                const auto toLower = [&](std::uint64_t& n, auto& l, auto& h) {
                    (void)l;
                    n += 1;
                    h = std::uint16_t(mid);
                };
                const auto toUpper = [&](std::uint64_t& n, auto& l, auto& h) {
                    (void)h;
                    n += lowerCount;
                    l = std::uint16_t(mid);
                };
                const auto toNear = [&](std::uint64_t& n, auto& l, auto& h) {
                    kNeg[K] ? toUpper(n, l, h) : toLower(n, l, h);
                };
                const auto toFar = [&](std::uint64_t& n, auto& l, auto& h) {
                    kNeg[K] ? toLower(n, l, h) : toUpper(n, l, h);
                };
                // Near and far are the same child for all lanes. The near one can be left out only
                // if no live lane has a part before the plane, the far one only if none goes
                // beyond it.
                if (!L::any(live & (cur.t0 < p))) {
                    toFar(cur.node, lo[K], hi[K]);
                } else if (!L::any(live & (p < cur.t1))) {
                    toNear(cur.node, lo[K], hi[K]);
                } else {
                    Node& deferred = stack[sp++];
                    deferred = cur;
                    boxInto(deferred);
                    toFar(deferred.node, deferred.lo[K], deferred.hi[K]);
                    // Its entry is read when it is resumed, after the near
                    // child's subtree: asked for now, it is there by then.
                    _mm_prefetch(reinterpret_cast<const char*>(values + (deferred.node >> wordShift)), _MM_HINT_T0);
                    deferred.entryCode = select(p <= cur.t0, cur.entryCode, axisCode(K));
                    // Must come before cur.t1 is cut below. For lanes at 2 to 8 and 6 to 9 with
                    // the plane at 5, the deferred child gets 5 to 8 and 6 to 9; the near child
                    // gets 2 to 5 and 6 to 5, so the second lane is dead there.
                    deferred.t0 = max(cur.t0, p);
                    toNear(cur.node, lo[K], hi[K]);
                    if constexpr (kExitCode)
                        cur.exitCode = select(cur.t1 <= p, cur.exitCode, axisCode(K));
                    cur.t1 = min(cur.t1, p);
                    live = live & (cur.t0 < cur.t1);
                }
            }
        };
        for (;;) {
            const int ext0 = hi[0] - lo[0];
            const int ext1 = hi[1] - lo[1];
            const int ext2 = hi[2] - lo[2];
            // The same choice as in the single-ray walk, longest axis and lowest on a tie. Both
            // work out node numbers for the same tree, so a change to one needs the same change to
            // the other.
            int K = 0;
            int extK = ext0;
            if (ext1 > extK) {
                K = 1;
                extK = ext1;
            }
            if (ext2 > extK) {
                K = 2;
                extK = ext2;
            }
            bool leaf = extK == 1;
            // Only the unshaded kind may take a uniform box in one step. The shaded kind compares
            // the cells of successive voxels, and a larger box would break its test for a distance
            // of 1.
            if (!leaf && Kind == kPacketUnshaded && !k.nodeIsMixed(cur.node))
                leaf = true;
            bool resume = false;
            if (leaf) {
                resume = true;
                float c[4];
                std::uint32_t v = 0;
                const bool wantColour = Kind != kPacketFirstHit || colour;
                const std::uint16_t voxel[3] = {std::uint16_t(lo[0]), std::uint16_t(lo[1]), std::uint16_t(lo[2])};
                // One lookup serves the packet: label and colour are shared by the lanes in the
                // box, while distances, face codes and gathered sums are their own. With no lane
                // live the lookup is spared.
                if (L::any(live) && k.lookupVoxel(wantColour ? c : nullptr, voxel, v)) {
                    if constexpr (Kind == kPacketFirstHit) {
                        if (colour) {
                            for (int ch = 0; ch < 4; ++ch)
                                storeMasked(live, F(c[ch]), colour[ch]);
                            F n[3];
                            faceNormals(cur.entryCode, n);
                            for (int a = 0; a < 3; ++a)
                                storeMasked(live, n[a], hitNormal[a]);
                        }
                        // With tFar pulled in, a box popped later is live for this lane only where
                        // it starts nearer than the hit, so a hit is never replaced by one behind
                        // it.
                        storeMasked(live, cur.t0, tFar);
                        hits = hits | live;
                        if (L::all(hits)) {
                            storeBits(hits, result);
                            return;
                        }
                    } else if constexpr (Kind == kPacketShaded) {
                        alignas(16) float liveLanes[Lanes], t0[Lanes], t1[Lanes], ec[Lanes], xc[Lanes];
                        alignas(16) float a4[4][Lanes];
                        // Each lane has its own last voxel and may have other layers to shade than
                        // its neighbours, so this step leaves the registers and goes lane by lane.
                        toArray(live, liveLanes);
                        toArray(cur.t0, t0);
                        toArray(cur.t1, t1);
                        toArray(cur.entryCode, ec);
                        toArray(cur.exitCode, xc);
                        for (int ch = 0; ch < 4; ++ch)
                            toArray(acc[ch], a4[ch]);
                        const float x[3] = {float(lo[0]), float(lo[1]), float(lo[2])};
                        for (int l = 0; l < Lanes; ++l) {
                            // A live lane's mask is all ones, which reads as NaN in a float, so it
                            // is tested by its bits.
                            if (std::bit_cast<std::uint32_t>(liveLanes[l]) == 0)
                                continue;
                            const float dist = std::abs(prev[l][0] - x[0]) + std::abs(prev[l][1] - x[1]) +
                                               std::abs(prev[l][2] - x[2]);
                            const bool gap = dist != 1.0f;
                            const bool newRun = gap || float(v) != prevValue[l];
                            if (colour) {
                                float s[4];
                                if (gap) {
                                    shadeLayer(l, prevExitT[l], prevExitCode[l], prevColour[l], s);
                                    composite(s, a4, l);
                                }
                                if (newRun) {
                                    shadeLayer(l, t0[l], ec[l], c, s);
                                    composite(s, a4, l);
                                }
                            } else {
                                if (gap)
                                    a4[3][l] += (1.0f - a4[3][l]) * prevColour[l][3];
                                if (newRun)
                                    a4[3][l] += (1.0f - a4[3][l]) * c[3];
                            }
                        }
                        // allOpaque and finishColour read acc, so the sums go back to the
                        // registers before either is called.
                        for (int ch = 0; ch < 4; ++ch)
                            acc[ch] = L::load(a4[ch]);
                        if (allOpaque()) {
                            finishColour();
                            return;
                        }
                        // Only lanes that crossed this voxel move on. A voxel met by other lanes
                        // alone leaves a lane's last voxel as it was, so runs are judged along
                        // each lane's own path.
                        for (int l = 0; l < Lanes; ++l) {
                            if (std::bit_cast<std::uint32_t>(liveLanes[l]) == 0)
                                continue;
                            prevExitCode[l] = xc[l];
                            prevExitT[l] = t1[l];
                            std::copy(c, c + 4, prevColour[l]);
                            prevValue[l] = float(v);
                            std::copy(x, x + 3, prev[l]);
                        }
                    } else {
                        const F one(1.0f);
                        if (colour) {
                            // The opacity of the length crossed; the colour
                            // is the opacity-weighted mean, 0 while nothing
                            // is opaque.
                            const F ratio = (cur.t1 - cur.t0) * F(k.invOpacityDistance);
                            const F a = correctOpacity(F(c[3]), ratio);
                            const F q = (one - acc[3]) * a;
                            const F total = acc[3] + q;
                            // Where total is 0 the reciprocal has no usable value, and the mask
                            // turns the mean into 0. Dead lanes may have a negative length here;
                            // whatever comes of it is dropped by the selects on live.
                            const F r = reciprocal(total);
                            const F some = total > F(0.0f);
                            for (int ch = 0; ch < 3; ++ch) {
                                const F mean = some & ((q * F(c[ch]) + acc[3] * acc[ch]) * r);
                                acc[ch] = select(live, mean, acc[ch]);
                            }
                            acc[3] = select(live, total, acc[3]);
                        } else {
                            acc[3] = select(live, acc[3] + (one - acc[3]) * F(c[3]), acc[3]);
                            if (allOpaque()) {
                                finishColour();
                                return;
                            }
                        }
                    }
                }
            } else if (testEmpty
                       && ((values[cur.node >> wordShift] >> ((cur.node << entryShift) & 31u)) & visibleBits) == 0) {
                resume = true;
            }
            if (!resume) {
                // One form per split axis: the box bound, origin, reciprocal
                // and coordinates of the axis are then fixed, and the box
                // stays in registers rather than being indexed in memory.
                if (K == 0)
                    split(std::integral_constant<int, 0>(), ext1, ext2);
                else if (K == 1)
                    split(std::integral_constant<int, 1>(), ext0, ext2);
                else
                    split(std::integral_constant<int, 2>(), ext0, ext1);
                continue;
            }
            if (sp == 0)
                break;
            cur = stack[--sp];
            boxFrom(cur);
            // live is not stored, so it is rebuilt from the interval, after tFar has cut it. In
            // the first-hit kind this is where lanes that have their hit drop out.
            cur.t1 = min(L::load(tFar), cur.t1);
            live = cur.t0 < cur.t1;
        }
        if constexpr (Kind == kPacketFirstHit) {
            storeBits(hits, result);
        } else {
            // Each lane's last run is still open and gets its back layer here. Lanes that never
            // entered the box are passed over, as finishColour does too.
            if constexpr (Kind == kPacketShaded) {
                if (colour) {
                    alignas(16) float startLanes[Lanes];
                    alignas(16) float a4[4][Lanes];
                    toArray(startLive, startLanes);
                    for (int ch = 0; ch < 4; ++ch)
                        toArray(acc[ch], a4[ch]);
                    for (int l = 0; l < Lanes; ++l)
                        if (std::bit_cast<std::uint32_t>(startLanes[l]) != 0) {
                            float s[4];
                            shadeLayer(l, prevExitT[l], prevExitCode[l], prevColour[l], s);
                            composite(s, a4, l);
                        }
                    for (int ch = 0; ch < 4; ++ch)
                        acc[ch] = L::load(a4[ch]);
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
    using T = BitPacketTrace<Octant, Kind, Lanes>;
    using L = typename T::L;
    T t{k, ctx, forward, origin, dir, {}, {}, {}, {}};
    for (int a = 0; a < 3; ++a) {
        const auto dv = L::load(dir[a]);
        t.org[a] = L::load(origin[a]);
        // A true division: a zero component gives an infinity of its sign.
        t.inv[a] = typename T::F(1.0f) / dv;
        // The same signs in two forms: lane masks to select between registers, and bits to ask
        // about a single lane.
        t.neg[a] = signLanes(dv);
        t.negBits[a] = signMask(dv);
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

// The unnamed parameter is the hit normal, kept so that all kinds fit one function pointer type;
// null is passed on in its place.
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
// These stay outside the octant tables, whose index never reaches kMixed.
constexpr auto traceFirstHitMixed4 = traceFirstHitLanes<kMixed, 4>;
constexpr auto traceShadedMixed4 = traceShadedLanes<kMixed, 4>;
constexpr auto traceUnshadedMixed4 = traceUnshadedLanes<kMixed, 4>;
constexpr auto traceFirstHitMixed8 = traceFirstHitLanes<kMixed, 8>;
constexpr auto traceShadedMixed8 = traceShadedLanes<kMixed, 8>;
constexpr auto traceUnshadedMixed8 = traceUnshadedLanes<kMixed, 8>;

// Declared without a body, so a lane count other than 4 or 8 does not compile.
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

// Parameters of array type are pointers, so the routines convert to this type; the lane count
// remains part of it through the rows of the two-dimensional arrays.
template <int Lanes>
using BitPacketRoutine = void (*)(const SRBit&, const SRRndr*, const float*, const float (*)[Lanes],
                                  const float (*)[Lanes], const float*, float*, float (*)[Lanes], float (*)[Lanes],
                                  std::uint32_t*);

// The 8 octant forms of each kind, for 4 and 8 lanes.
template <int Lanes>
struct BitPacketRoutines
{
    // Expanding O over 0 to 7 puts each routine at the index of its own octant, which is how
    // castPacket looks it up.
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
    // Cleared first, because the return below and the one in run for a packet that misses the box
    // write no result.
    std::fill(result, result + Lanes, 0u);
    if (!k.voxels || !k.nodeValues || !k.nodeMixed || !k.coordStore)
        return;
    // One bit per lane: 15 for 4 lanes, 255 for 8. An x mask of 5 among 4 lanes is neither 0 nor
    // 15: lanes 0 and 2 run backwards, 1 and 3 forwards, and no octant fits them all.
    constexpr int all = (1 << Lanes) - 1;
    int masks[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
        for (int l = 0; l < Lanes; ++l)
            masks[a] |= std::signbit(dir[a][l]) ? 1 << l : 0;
    if (std::any_of(masks, masks + 3, [](int m) { return m != 0 && m != all; })) {
        // One descent from lane 0's origin, as the eye and shadow rays of a
        // pixel block share theirs.
        float sharedOrigin[3][Lanes];
        // The origins of the other lanes are dropped here, so rays that may differ in sign have to
        // start at one point; otherwise they would be traced from lane 0's start.
        for (int a = 0; a < 3; ++a)
            std::fill(sharedOrigin[a], sharedOrigin[a] + Lanes, origin[a][0]);
        using M = BitMixedRoutines<Lanes>;
        const auto routine = hitNormal ? M::kFirstHit : (k.shadingEnabled ? M::kShaded : M::kUnshaded);
        routine(k, ctx, viewDirection, sharedOrigin, dir, tNear, tFar, colour, hitNormal, result);
        return;
    }
    // Each mask is now 0 or all, so a nonzero one means that every lane runs backwards on that
    // axis.
    const int octant = (masks[0] ? 4 : 0) | (masks[1] ? 2 : 0) | (masks[2] ? 1 : 0);
    using R = BitPacketRoutines<Lanes>;
    const auto& kind = hitNormal ? R::kFirstHit : (k.shadingEnabled ? R::kShaded : R::kUnshaded);
    kind[std::size_t(octant)](k, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal, result);
}

}  // namespace

// Arrays are indexed by axis or channel first and lane second. A lane's result is all ones for a
// first hit, the bits of its opacity for a composite and 0 for a miss; a non-null hitNormal asks
// for first hits, the only kind that changes tFar.
void SRBit::castRay4(const SRRndr* ctx, const float viewDirection[3], const float origin[3][4], const float dir[3][4],
                     const float tNear[4], float tFar[4], float (*colour)[4], float (*hitNormal)[4],
                     std::uint32_t result[4]) const
{
    castPacket<4>(*this, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal, result);
}

// Takes and answers as castRay4 does. One lane that differs in a sign sends all 8 through the
// mixed walk, even if each half would fit an octant by itself.
void SRBit::castRay8(const SRRndr* ctx, const float viewDirection[3], const float origin[3][8], const float dir[3][8],
                     const float tNear[8], float tFar[8], float (*colour)[8], float (*hitNormal)[8],
                     std::uint32_t result[8]) const
{
    castPacket<8>(*this, ctx, viewDirection, origin, dir, tNear, tFar, colour, hitNormal, result);
}

}  // namespace tessaro
