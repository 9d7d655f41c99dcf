#include "view/raycaster/SRScl.h"

#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRRectGrid.h"
#include "view/raycaster/SRSclWalk.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

// The packet walks of the scalar kernel: each lane's interval, entry face,
// live mask and accumulators sit in lane registers (four lanes, or eight as
// two halves), and every branch is taken when any live lane needs it.
namespace tessaro {

namespace {

// Each split may defer two entries (see packetWalk), the tree is at most 45
// levels deep.
constexpr int kPacketStackDepth = 128;

enum class PacketOrder
{
    // Iso-surface: each lane's near child by its direction's sign.
    Sign,
    // Maximum intensity: as Sign, the child of the larger maximum first.
    Maximum
};

enum class PacketVisit
{
    Finished,
    Descend,
    Stop
};

template <typename F>
struct PacketRay
{
    F o[3];
    F d[3];
    F inv[3];
    F neg[3];
};

template <typename F>
struct PacketState
{
    F t0;
    F t1;
    // The entry face per lane as a float code 0 to 3.
    F face;
    F live;
};

template <typename F>
bool anyLane(F m)
{
    return SRLanes<F>::any(m);
}

template <typename F>
bool allLanes(F m)
{
    return SRLanes<F>::all(m);
}

template <typename F>
F allOnes()
{
    return F::fromInt(-1);
}

template <typename F>
F noLanes()
{
    return F::fromInt(0);
}

template <typename F, int Lanes>
PacketRay<F> packetRay(const float origins[3][Lanes], const float dirs[3][Lanes])
{
    PacketRay<F> r;
    for (int a = 0; a < 3; ++a) {
        r.o[a] = SRLanes<F>::load(origins[a]);
        r.d[a] = SRLanes<F>::load(dirs[a]);
        r.inv[a] = F(1.0f) / r.d[a];
        // The sign bit: -0.0 counts as negative.
        r.neg[a] = signLanes(r.d[a]);
    }
    return r;
}

// std::min(a, b) and std::max(a, b) lane by lane, NaN cases included.
template <typename F>
F lanesMin(F a, F b)
{
    return select(b < a, b, a);
}
template <typename F>
F lanesMax(F a, F b)
{
    return select(a < b, b, a);
}

// The slab clip of sclClip per lane: ok is the lanes that keep their ray.
template <typename F>
F packetClip(const SRScl& k, const PacketRay<F>& r, F tNear, F tFar, F& tEnter, F& tExit, F& face)
{
    tEnter = tNear;
    tExit = tFar;
    face = F(3.0f);
    F ok = allOnes<F>();
    for (int a = 0; a < 3; ++a) {
        const F lo(k.clippedBounds[a]);
        const F hi(k.clippedBounds[a + 3]);
        const F zero = r.d[a] == F(0.0f);
        ok = andNot(andNot((r.o[a] > lo) & (r.o[a] < hi), zero), ok);
        const F te = (select(r.neg[a], hi, lo) - r.o[a]) * r.inv[a];
        const F tx = (select(r.neg[a], lo, hi) - r.o[a]) * r.inv[a];
        const F later = andNot(zero, te > tEnter);
        tEnter = select(later, te, tEnter);
        face = select(later, F(float(a)), face);
        tExit = select(zero, tExit, lanesMin(tExit, tx));
    }
    return ok;
}

bool packetOverhang(const SRScl& k, const PacketCursor& c)
{
    return c.loOf(0) + 1 >= k.dimX || c.loOf(1) + 1 >= k.dimY || c.loOf(2) + 1 >= k.dimZ;
}

PacketCursor packetRoot(const SRScl& k)
{
    const CellBox root = k.rootBox();
    return PacketCursor{PacketCursor::pack(root.lo), PacketCursor::pack(root.hi), 2, 0, k.treeEntry(0),
                        k.treeEntry(1)};
}

// The front-to-back walk shared by the packet kernels. Per lane it visits
// the children the ray alone would, in the ray's own order: when lanes
// disagree on the near child (rays of different origins), the first child
// is entered by the lanes that take it first and entered again, after the
// other child, by the lanes that take it second. node(cursor, state) decides
// on a node of more than one cell, leaf(cursor, state) handles a cell;
// either returns Stop to end the cast. keep(cursor, lanes) may abandon a
// child before it is entered. done holds the lanes that stopped or hit,
// dropped from every deferred entry.
template <typename F, PacketOrder Order, typename Node, typename Leaf, typename Keep>
void packetWalk(const SRScl& k, const PacketRay<F>& r, PacketState<F> s, const F& done, Node node, Leaf leaf,
                Keep keep)
{
    struct Entry
    {
        PacketCursor c;
        PacketState<F> s;
    };
    // Slots left uninitialised: the lanes' default constructors would clear
    // the whole stack (some 14 KB) at every cast.
    union Slot
    {
        Slot() {}
        Entry e;
    };
    Slot stack[kPacketStackDepth];
    int top = 0;
    PacketCursor c = packetRoot(k);
    if constexpr (Order == PacketOrder::Maximum)
        c.mx |= 1u;
    // Per axis: the lanes running downwards, and the distance a ray along a
    // plane takes (it belongs to the upper child). Lanes of one sign, the
    // common case, pick their children by a branch in place of a select
    // per lane.
    const F inf(std::numeric_limits<float>::infinity());
    constexpr int kAllLanes = (1 << SRLanes<F>::count) - 1;
    int negBits[3];
    F alongPlane[3];
    for (int a = 0; a < 3; ++a) {
        negBits[a] = signMask(r.neg[a]);
        alongPlane[a] = select(r.neg[a], inf, -inf);
    }
    for (;;) {
        bool finished = true;
        if (c.isCell()) {
            if (!packetOverhang(k, c) && leaf(c, s) == PacketVisit::Stop)
                return;
        } else {
            const PacketVisit v = node(c, s);
            if (v == PacketVisit::Stop)
                return;
            if (v == PacketVisit::Descend) {
                // The children are made from the parent in place, as in the
                // single-ray walk: building both and copying one back
                // stalled each step on its own stores.
                int split = 0;
                std::uint64_t k0 = 0;
                const int a = c.splitAxis(split, k0);
                // The upper child's entries lie k0 entries on, in another
                // cache line for all but the smallest nodes; the walk reads
                // them next when the rays run downwards on this axis, or at
                // the pop.
                if (k0 >= 2)
                    k.prefetchTreeEntry(c.pair + k0);
                const std::uint32_t m = k0 >= 2 ? k.treeEntry(c.pair) : 0u;
                const std::uint32_t mm = k0 >= 2 ? k.treeEntry(c.pair + 1) : 0u;
                const auto toLower = [&](PacketCursor& n) {
                    n.setHi(a, split);
                    n.pair += 2;
                    n.node += 1;
                    if (k0 >= 2) {
                        if (m & 1u)
                            n.mn = m & ~1u;
                        if (mm & 1u)
                            n.mx = mm;
                    }
                };
                const auto toUpper = [&](PacketCursor& n) {
                    n.setLo(a, split);
                    n.pair += k0;
                    n.node += k0;
                    if (k0 >= 2) {
                        if (!(m & 1u))
                            n.mn = m;
                        if (!(mm & 1u))
                            n.mx = mm | 1u;
                    }
                };
                const auto toChild = [&](PacketCursor& n, bool upperChild) {
                    if (upperChild)
                        toUpper(n);
                    else
                        toLower(n);
                };
                const F plane(k.axisCoords[a][2 * split]);
                F t = (plane - r.o[a]) * r.inv[a];
                // A ray along the plane belongs to the upper child.
                t = select(t != t, alongPlane[a], t);
                const F neg = r.neg[a];
                const int negLanes = negBits[a];
                PacketState<F> lower;
                PacketState<F> upper;
                const F crosses = s.t0 < t;
                PacketState<F> nearSide{s.t0, lanesMin(s.t1, t), s.face, s.live & crosses};
                PacketState<F> farSide{lanesMax(s.t0, t), s.t1, select(crosses, F(float(a)), s.face),
                                       s.live & (~crosses | (t < s.t1))};
                if (negLanes == 0) {
                    lower = nearSide;
                    upper = farSide;
                } else if (negLanes == kAllLanes) {
                    lower = farSide;
                    upper = nearSide;
                } else {
                    lower = {select(neg, farSide.t0, nearSide.t0), select(neg, farSide.t1, nearSide.t1),
                             select(neg, farSide.face, nearSide.face), select(neg, farSide.live, nearSide.live)};
                    upper = {select(neg, nearSide.t0, farSide.t0), select(neg, nearSide.t1, farSide.t1),
                             select(neg, nearSide.face, farSide.face), select(neg, nearSide.live, farSide.live)};
                }
                const F nearUpper = neg;
                if (!anyLane(lower.live)) {
                    toUpper(c);
                    s = upper;
                } else if (!anyLane(upper.live)) {
                    toLower(c);
                    s = lower;
                } else {
                    const F both = lower.live & upper.live;
                    bool firstUpper = false;
                    if constexpr (Order == PacketOrder::Maximum) {
                        // One octant: lane 0's near child is every lane's.
                        // The larger maximum first, the far child on a tie:
                        // order leaves a maximum unchanged, a high one prunes
                        // more.
                        const bool nearIsUpper = signMask(neg) & 1;
                        const std::uint32_t lowerMax = k0 >= 2 && (mm & 1u) ? mm : c.mx;
                        const std::uint32_t upperMax = k0 >= 2 && !(mm & 1u) ? (mm | 1u) : c.mx;
                        const std::uint32_t nearMax = nearIsUpper ? upperMax : lowerMax;
                        const std::uint32_t farMax = nearIsUpper ? lowerMax : upperMax;
                        firstUpper = (nearMax > farMax) == nearIsUpper;
                    } else {
                        const int bothMask = signMask(both);
                        const int lane = bothMask ? std::countr_zero(unsigned(bothMask)) : 0;
                        firstUpper = (signMask(nearUpper) >> lane) & 1;
                    }
                    const PacketState<F>& first = firstUpper ? upper : lower;
                    const PacketState<F>& second = firstUpper ? lower : upper;
                    // Lanes whose near child is the second one take the
                    // first child after it.
                    F late = noLanes<F>();
                    if constexpr (Order != PacketOrder::Maximum)
                        late = both & (firstUpper ? ~nearUpper : nearUpper);
                    const F now = andNot(late, first.live);
                    if (anyLane(late)) {
                        stack[top].e = Entry{c, first};
                        Entry& e = stack[top++].e;
                        toChild(e.c, firstUpper);
                        e.s.live = late;
                    }
                    if (anyLane(now)) {
                        stack[top].e = Entry{c, second};
                        Entry& e = stack[top].e;
                        toChild(e.c, !firstUpper);
                        if (keep(e.c, second.live))
                            ++top;
                        toChild(c, firstUpper);
                        s = first;
                        s.live = now;
                    } else {
                        toChild(c, !firstUpper);
                        s = second;
                    }
                }
                finished = !anyLane(s.live) || !keep(c, s.live);
            }
        }
        if (!finished)
            continue;
        bool resumed = false;
        while (top > 0 && !resumed) {
            const Entry& e = stack[--top].e;
            const F live = andNot(done, e.s.live);
            if (!anyLane(live))
                continue;
            c = e.c;
            s = e.s;
            s.live = live;
            resumed = true;
        }
        if (!resumed)
            return;
    }
}

template <typename F>
F trilinearLanes(const F f[3], const F c[8])
{
    const F x00 = c[0] + (c[1] - c[0]) * f[0];
    const F x10 = c[2] + (c[3] - c[2]) * f[0];
    const F x01 = c[4] + (c[5] - c[4]) * f[0];
    const F x11 = c[6] + (c[7] - c[6]) * f[0];
    const F y0 = x00 + (x10 - x00) * f[1];
    const F y1 = x01 + (x11 - x01) * f[1];
    return y0 + (y1 - y0) * f[2];
}

// Local coordinates of origin + t dir in the cell, as localCoordinates.
template <typename F>
void localLanes(const SRScl& k, const std::uint16_t cell[3], const F o[3], const F d[3], F t, F f[3])
{
    for (int a = 0; a < 3; ++a) {
        const F p = o[a] + t * d[a];
        f[a] = (p - F(k.axisCoords[a][2 * cell[a]])) * F(k.axisCoords[a][2 * cell[a] + 1]);
    }
}

template <typename F>
void localLanes(const SRScl& k, const std::uint16_t cell[3], const PacketRay<F>& r, F t, F f[3])
{
    localLanes(k, cell, r.o, r.d, t, f);
}

// The cell's corners, raw and in every lane. Built by initialisation: a
// default-constructed lane array is cleared first, at every cell.
template <typename F>
struct BroadcastCorners
{
    float raw[8];
    F v[8];

    BroadcastCorners(const SRScl& k, const std::uint16_t cell[3])
        : v{F(load(k, cell, raw)), F(raw[1]), F(raw[2]), F(raw[3]), F(raw[4]), F(raw[5]), F(raw[6]), F(raw[7])}
    {
    }

    static float load(const SRScl& k, const std::uint16_t cell[3], float out[8])
    {
        k.cellCorners(cell, out);
        return out[0];
    }
};

template <typename F, int Lanes>
F crossingLanes(const SRScl& k, F a3, F a2, F a1, F a0)
{
    alignas(16) float c[4][Lanes];
    SRLanes<F>::store(a3, c[0]);
    SRLanes<F>::store(a2, c[1]);
    SRLanes<F>::store(a1, c[2]);
    SRLanes<F>::store(a0, c[3]);
    alignas(16) float u[Lanes];
    for (int l = 0; l < Lanes; ++l)
        u[l] = k.firstCubicCrossing(c[0][l], c[1][l], c[2][l], c[3][l]);
    return SRLanes<F>::load(u);
}

// As crossingLanes for the lanes set in lanes only, -1 in the others: a
// lane without a segment in the cell needs no root.
template <typename F, int Lanes>
F crossingLanes(const SRScl& k, int lanes, F a3, F a2, F a1, F a0)
{
    alignas(16) float c[4][Lanes];
    SRLanes<F>::store(a3, c[0]);
    SRLanes<F>::store(a2, c[1]);
    SRLanes<F>::store(a1, c[2]);
    SRLanes<F>::store(a0, c[3]);
    alignas(16) float u[Lanes];
    for (int l = 0; l < Lanes; ++l)
        u[l] = (lanes >> l) & 1 ? k.firstCubicCrossing(c[0][l], c[1][l], c[2][l], c[3][l]) : -1.0f;
    return SRLanes<F>::load(u);
}

// The kernel's named lane helpers, picked by lane type.
SRFloat4 trilinearOf(const SRFloat4 f[3], const SRFloat4 c[8]) { return SRScl::trilinear4(f, c); }
CellCubic4 cubicOf(const CellSegment4& s, const SRFloat4 c[8]) { return SRScl::cellCubic4(s, c); }
CellCubic8 cubicOf(const CellSegment8& s, const SRFloat8 c[8]) { return SRScl::cellCubic8(s, c); }

template <typename F>
void gradientLanes(const F c[8], const F f[3], const F reciprocal[3], F g[3])
{
    const F one(1.0f);
    const F w[3][2] = {{one - f[0], f[0]}, {one - f[1], f[1]}, {one - f[2], f[2]}};
    g[0] = g[1] = g[2] = F(0.0f);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
            // Low-side corner minus high-side corner: towards falling values.
            g[0] += w[1][j] * w[2][k] * (c[2 * j + 4 * k] - c[1 + 2 * j + 4 * k]);
            g[1] += w[0][j] * w[2][k] * (c[j + 4 * k] - c[j + 2 + 4 * k]);
            g[2] += w[0][j] * w[1][k] * (c[j + 2 * k] - c[j + 2 * k + 4]);
        }
    for (int a = 0; a < 3; ++a)
        g[a] *= reciprocal[a];
}

// cellIsoHit for the lanes of a packet in one cell (see SRScl::cellIsoHit4).
template <typename F, int Lanes>
F isoHitLanes(const SRScl& k, const F o[3], const F d[3], F t0, F& t1, const std::uint16_t cell[3], F live,
              SclIsoHit hits[Lanes], float (*colour)[Lanes])
{
    // A lane takes part with a segment, or a point when probing.
    const F probeLanes = k.probeOnly ? allOnes<F>() : noLanes<F>();
    const F part = andNot((t0 > t1) | andNot(probeLanes, t0 == t1), live);
    if (!anyLane(part))
        return noLanes<F>();
    const BroadcastCorners<F> loaded(k, cell);
    const F* v = loaded.v;
    const float* raw = loaded.raw;
    if (!k.solidReach(*std::min_element(raw, raw + 8), *std::max_element(raw, raw + 8)))
        return noLanes<F>();
    CellSegmentOf<F> seg;
    localLanes(k, cell, o, d, t0, seg.f);
    const F span = t1 - t0;
    for (int a = 0; a < 3; ++a)
        seg.g[a] = span * d[a] * F(k.axisCoords[a][2 * cell[a] + 1]);
    const F iso(k.isoValue);
    CellCubicOf<F> cubic = cubicOf(seg, v);
    cubic.a0 = cubic.a0 - iso;
    const F u = crossingLanes<F, Lanes>(k, signMask(part), cubic.a3, cubic.a2, cubic.a1, cubic.a0);
    const F hit = andNot(u < F(0.0f), part);
    const int bits = signMask(hit);
    if (!bits)
        return hit;
    t1 = select(hit, t0 + u * span, t1);
    const F value = select(u > F(0.0f), iso, cubic.a0 + iso);
    for (int l = 0; l < Lanes; ++l) {
        if (!((bits >> l) & 1))
            continue;
        SclIsoHit& h = hits[l];
        std::copy(raw, raw + 8, h.corners);
        for (int a = 0; a < 3; ++a) {
            h.local[a] = seg.f[a][l] + u[l] * seg.g[a][l];
            h.reciprocal[a] = k.axisCoords[a][2 * cell[a] + 1];
            h.cell[a] = cell[a];
        }
        h.value = value[l];
    }
    if (!colour)
        return hit;
    if constexpr (Lanes == 8) {
        F c[4];
        for (int ch = 0; ch < 4; ++ch)
            c[ch] = SRLanes<F>::load(colour[ch]);
        k.surfaceColour8(hits, hit, c);
        for (int ch = 0; ch < 4; ++ch)
            SRLanes<F>::store(c[ch], colour[ch]);
    } else {
        for (int l = 0; l < Lanes; ++l) {
            if (!((bits >> l) & 1))
                continue;
            float cl[4] = {colour[0][l], colour[1][l], colour[2][l], colour[3][l]};
            k.surfaceColour(hits[l].cell, hits[l].local, hits[l].value, cl);
            for (int ch = 0; ch < 4; ++ch)
                colour[ch][l] = cl[ch];
        }
    }
    return hit;
}

SRFloat4 cellIsoHitOf(const SRScl& k, const SRFloat4 o[3], const SRFloat4 d[3], SRFloat4 t0, SRFloat4& t1,
                      const std::uint16_t cell[3], SRFloat4 live, SclIsoHit hits[4], float (*colour)[4])
{
    return k.cellIsoHit4(o, d, t0, t1, cell, live, hits, colour);
}
SRFloat8 cellIsoHitOf(const SRScl& k, const SRFloat8 o[3], const SRFloat8 d[3], SRFloat8 t0, SRFloat8& t1,
                      const std::uint16_t cell[3], SRFloat8 live, SclIsoHit hits[8], float (*colour)[8])
{
    return k.cellIsoHit8(o, d, t0, t1, cell, live, hits, colour);
}

// Per lane the corner values, local hit point, reciprocal spacings and hit
// value the colour and normal of a hit need.
template <int Lanes>
struct IsoHits
{
    SclIsoHit hit[Lanes];
};

template <typename F, int Lanes>
void isoPacket(const SRScl& k, const float forward[3], const float origins[3][Lanes], const float dirs[3][Lanes],
               const float tNear[Lanes], float tFar[Lanes], float (*colour)[Lanes], float (*hitNormal)[Lanes],
               std::uint32_t result[Lanes])
{
    std::fill(result, result + Lanes, 0u);
    if (!k.values || !k.minMaxTree || k.isEmpty())
        return;
    const PacketRay<F> r = packetRay<F, Lanes>(origins, dirs);
    const F near = SRLanes<F>::load(tNear);
    F far = SRLanes<F>::load(tFar);
    PacketState<F> s;
    const F ok = packetClip(k, r, near, far, s.t0, s.t1, s.face);
    s.live = andNot(near > far, ok);
    const bool probe = k.probeOnly != 0;
    if (probe) {
        s.t0 = lanesMax(s.t0, far);
        s.t1 = lanesMin(s.t1, far);
    }
    s.live &= s.t0 <= s.t1;
    if (!anyLane(s.live))
        return;
    F hitMask = noLanes<F>();
    F hitT = far;
    IsoHits<Lanes> hits{};
    // solidReach in range codes, set up once: the call, its reloads and
    // conversions were a good part of a node's visit.
    const IsoReach reach = IsoReach::of(k);
    const auto node = [reach](PacketCursor c, const PacketState<F>&) {
        return reach.reaches(c.mn, c.mx) ? PacketVisit::Descend : PacketVisit::Finished;
    };
    const auto leaf = [&](PacketCursor c, PacketState<F>& st) {
        F t1 = st.t1;
        std::uint16_t cell[3];
        c.lowCorner(cell);
        const F hit = cellIsoHitOf(k, r.o, r.d, st.t0, t1, cell, st.live, hits.hit, colour);
        const int bits = signMask(hit);
        if (!bits)
            return PacketVisit::Finished;
        hitT = select(hit, t1, hitT);
        for (int l = 0; l < Lanes; ++l)
            if ((bits >> l) & 1)
                hits.hit[l].face = int(st.face[l]);
        hitMask |= hit;
        st.live = andNot(hit, st.live);
        return allLanes(hitMask) ? PacketVisit::Stop : PacketVisit::Finished;
    };
    packetWalk<F, PacketOrder::Sign>(k, r, s, hitMask, node, leaf,
                                     [](PacketCursor, const F&) { return true; });
    const int bits = signMask(hitMask);
    if (!bits)
        return;
    SRLanes<F>::store(select(hitMask, hitT, far), tFar);
    for (int l = 0; l < Lanes; ++l)
        result[l] = (bits >> l) & 1 ? ~0u : 0u;
    if (!colour)
        return;
    if (probe)
        return;
    // Normals: the gradient at the hit, or the entry face's where the ray
    // started inside the solid or the gradient vanishes.
    alignas(16) float rows[14][Lanes];
    for (int l = 0; l < Lanes; ++l) {
        const SclIsoHit& h = hits.hit[l];
        const bool use = (bits >> l) & 1;
        for (int q = 0; q < 8; ++q)
            rows[q][l] = use ? h.corners[q] : 0.0f;
        for (int a = 0; a < 3; ++a) {
            rows[8 + a][l] = use ? h.local[a] : 0.0f;
            rows[11 + a][l] = use ? h.reciprocal[a] : 0.0f;
        }
    }
    F corners[8];
    F local[3];
    F rec[3];
    for (int q = 0; q < 8; ++q)
        corners[q] = SRLanes<F>::load(rows[q]);
    for (int a = 0; a < 3; ++a) {
        local[a] = SRLanes<F>::load(rows[8 + a]);
        rec[a] = SRLanes<F>::load(rows[11 + a]);
    }
    F n[3];
    if constexpr (Lanes == 8)
        k.gradientNormal8(corners, local, rec, n);
    else
        k.gradientNormal4(corners, local, rec, n);
    alignas(16) float nl[3][Lanes];
    for (int a = 0; a < 3; ++a)
        SRLanes<F>::store(n[a], nl[a]);
    for (int l = 0; l < Lanes; ++l) {
        if (!((bits >> l) & 1))
            continue;
        const SclIsoHit& h = hits.hit[l];
        float m[3] = {nl[0][l], nl[1][l], nl[2][l]};
        const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
        if (h.value != k.isoValue || (m[0] == 0.0f && m[1] == 0.0f && m[2] == 0.0f)) {
            if (h.face < 3) {
                m[0] = m[1] = m[2] = 0.0f;
                m[h.face] = std::signbit(d[h.face]) ? 1.0f : -1.0f;
            } else {
                for (int a = 0; a < 3; ++a)
                    m[a] = -forward[a];
            }
        }
        // Four lanes turn the normal to face the ray, eight leave it.
        if (Lanes == 4 && m[0] * d[0] + m[1] * d[1] + m[2] * d[2] >= 0.0f)
            for (float& x : m)
                x = -x;
        for (int a = 0; a < 3; ++a)
            hitNormal[a][l] = m[a];
    }
}

}  // namespace

SRFloat4 SRScl::trilinear4(const SRFloat4 f[3], const SRFloat4 corners[8]) { return trilinearLanes(f, corners); }

SRFloat8 SRScl::trilinear8(const SRFloat8 f[3], const SRFloat8 corners[8]) { return trilinearLanes(f, corners); }

CellCubic4 SRScl::cellCubic4(const CellSegment4& s, const SRFloat4 corners[8])
{
    return sclCellCubic(s, corners, trilinear4(s.f, corners));
}

CellCubic8 SRScl::cellCubic8(const CellSegment8& s, const SRFloat8 corners[8])
{
    return sclCellCubic(s, corners, trilinear8(s.f, corners));
}

SRFloat4 SRScl::cellIsoHit4(const SRFloat4 o[3], const SRFloat4 d[3], SRFloat4 t0, SRFloat4& t1,
                            const std::uint16_t cell[3], SRFloat4 live, SclIsoHit hits[4], float (*colour)[4]) const
{
    return isoHitLanes<SRFloat4, 4>(*this, o, d, t0, t1, cell, live, hits, colour);
}

SRFloat8 SRScl::cellIsoHit8(const SRFloat8 o[3], const SRFloat8 d[3], SRFloat8 t0, SRFloat8& t1,
                            const std::uint16_t cell[3], SRFloat8 live, SclIsoHit hits[8], float (*colour)[8]) const
{
    return isoHitLanes<SRFloat8, 8>(*this, o, d, t0, t1, cell, live, hits, colour);
}

SRFloat4 SRScl::firstCubicCrossing4(SRFloat4 a3, SRFloat4 a2, SRFloat4 a1, SRFloat4 a0) const
{
    return crossingLanes<SRFloat4, 4>(*this, a3, a2, a1, a0);
}

SRFloat8 SRScl::firstCubicCrossing8(SRFloat8 a3, SRFloat8 a2, SRFloat8 a1, SRFloat8 a0) const
{
    return crossingLanes<SRFloat8, 8>(*this, a3, a2, a1, a0);
}

void SRScl::gradientNormal4(const SRFloat4 corners[8], const SRFloat4 f[3], const SRFloat4 rec[3],
                            SRFloat4 n[3]) const
{
    SRFloat4 g[3];
    gradientLanes(corners, f, rec, g);
    const SRFloat4 length2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    const SRFloat4 scale = (length2 > SRFloat4(0.0f)) & reciprocalSqrt(length2);
    for (int a = 0; a < 3; ++a)
        n[a] = g[a] * scale;
}

void SRScl::gradientNormal8(const SRFloat8 corners[8], const SRFloat8 f[3], const SRFloat8 rec[3],
                            SRFloat8 n[3]) const
{
    SRFloat8 g[3];
    gradientLanes(corners, f, rec, g);
    const SRFloat8 length = sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    const SRFloat8 positive = length > SRFloat8(0.0f);
    for (int a = 0; a < 3; ++a)
        n[a] = positive & (g[a] / length);
}

void SRScl::surfaceColour8(const SclIsoHit hits[8], SRFloat8 hitMask, SRFloat8 colour[4]) const
{
    const int bits = signMask(hitMask);
    alignas(16) float rows[4][8] = {};
    for (int l = 0; l < 8; ++l) {
        for (int a = 0; a < 3; ++a)
            rows[a][l] = hits[l].local[a];
        rows[3][l] = hits[l].value;
    }
    const SRFloat8 f[3] = {SRLanes<SRFloat8>::load(rows[0]), SRLanes<SRFloat8>::load(rows[1]),
                           SRLanes<SRFloat8>::load(rows[2])};
    const SRFloat8 x = SRLanes<SRFloat8>::load(rows[3]);
    // A field's corners of each lane's own cell.
    const auto fieldAt = [&](const std::uint32_t* field, std::uint32_t shift, std::uint32_t mask) {
        alignas(16) float c[8][8] = {};
        for (int l = 0; l < 8; ++l) {
            if (!((bits >> l) & 1))
                continue;
            const std::uint16_t* cell = hits[l].cell;
            for (int q = 0; q < 8; ++q) {
                const std::uint64_t i = (cell[0] + (q & 1)) +
                                        std::uint64_t(dimX) * ((cell[1] + ((q >> 1) & 1)) +
                                                               std::uint64_t(dimY) * (cell[2] + ((q >> 2) & 1)));
                c[q][l] = float(srPackedValue(field, i, int(shift), mask));
            }
        }
        SRFloat8 corners[8];
        for (int q = 0; q < 8; ++q)
            corners[q] = SRLanes<SRFloat8>::load(c[q]);
        return trilinear8(f, corners);
    };
    SRFloat8 base[4];
    if (!colourField) {
        for (int ch = 0; ch < 4; ++ch)
            base[ch] = SRFloat8(uniformColor[ch]);
    } else {
        const SRFloat8 c = colourField == values ? x : fieldAt(colourField, colourShift, colourMask);
        classify((c - SRFloat8(float(colourOffset))) * SRFloat8(colourScale), base);
    }
    if (contourField) {
        const SRFloat8 q = contourField == values ? x : fieldAt(contourField, contourShift, contourMask);
        alignas(16) float b[8];
        alignas(16) std::int32_t drawn[8];
        for (int l = 0; l < 8; ++l) {
            b[l] = 0.0f;
            const bool onSurface = contourField == values && x[l] == isoValue;
            drawn[l] = ((bits >> l) & 1) && !onSurface && contourDistance(q[l], b[l]) ? -1 : 0;
        }
        const SRFloat8 lines = SRFloat8::fromInts(drawn);
        const SRFloat8 fade =
            min(max((SRLanes<SRFloat8>::load(b) - SRFloat8(lineWidth)) * SRFloat8(invLineFade), SRFloat8(0.0f)),
                SRFloat8(1.0f));
        for (int ch = 0; ch < 3; ++ch)
            base[ch] = select(lines, (SRFloat8(1.0f) - fade) * SRFloat8(lineColour[ch]) + fade * base[ch], base[ch]);
    }
    for (int ch = 0; ch < 4; ++ch)
        colour[ch] = select(hitMask, base[ch], colour[ch]);
}

namespace {

// Compositing packets trace lane by lane: the brick march of one ray
// overlaps its own table reads, and a shared walk, which splits a node for
// any lane that needs it, was slower on dense data. A shared walk would also
// order both children by lane 0's origin, compositing back to front a lane
// that crosses the split plane the other way.
template <int Lanes>
void compositeLanes(const SRScl& k, const float origins[3][Lanes], const float dirs[3][Lanes],
                    const float tNear[Lanes], float tFar[Lanes], float colour[4][Lanes], std::uint32_t result[Lanes])
{
    for (int l = 0; l < Lanes; ++l) {
        const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
        const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
        float c[4] = {colour[0][l], colour[1][l], colour[2][l], colour[3][l]};
        result[l] = k.traceComposite(o, d, tNear[l], tFar[l], c);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch][l] = c[ch];
    }
}

}  // namespace

void SRScl::traceComposite4(const float origins[3][4], const float dirs[3][4], const float tNear[4], float tFar[4],
                            float colour[4][4], std::uint32_t result[4]) const
{
    compositeLanes<4>(*this, origins, dirs, tNear, tFar, colour, result);
}

void SRScl::traceComposite8(const float origins[3][8], const float dirs[3][8], const float tNear[8], float tFar[8],
                            float colour[4][8], std::uint32_t result[8]) const
{
    if (traceComposite8Lanes(origins, dirs, tNear, tFar, colour, result))
        return;
    compositeLanes<8>(*this, origins, dirs, tNear, tFar, colour, result);
}

namespace {

bool mixedSigns4(const float dirs[3][4])
{
    for (int a = 0; a < 3; ++a)
        for (int l = 1; l < 4; ++l)
            if (std::signbit(dirs[a][l]) != std::signbit(dirs[a][0]))
                return true;
    return false;
}

}  // namespace

void SRScl::traceMaxIntensity4(const float origins[3][4], const float dirs[3][4], const float tNear[4],
                               float tFar[4], float colour[4][4]) const
{
    if (!values || !minMaxTree || isEmpty())
        return;
    if (mixedSigns4(dirs)) {
        for (int l = 0; l < 4; ++l) {
            const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
            const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
            float c[4] = {colour[0][l], colour[1][l], colour[2][l], colour[3][l]};
            traceMaxIntensity(o, d, tNear[l], tFar[l], c);
            for (int ch = 0; ch < 4; ++ch)
                colour[ch][l] = c[ch];
        }
        return;
    }
    using F = SRFloat4;
    const PacketRay<F> r = packetRay<F, 4>(origins, dirs);
    const F near = SRLanes<F>::load(tNear);
    const F far = SRLanes<F>::load(tFar);
    PacketState<F> s;
    const F ok = packetClip(*this, r, near, far, s.t0, s.t1, s.face);
    const F clipped = andNot(near > far, ok) & (s.t0 <= s.t1);
    s.live = clipped;
    const int clippedBits = signMask(clipped);
    if (!clippedBits)
        return;
    alignas(16) float start[4] = {};
    for (int l = 0; l < 4; ++l)
        if ((clippedBits >> l) & 1) {
            const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
            const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
            start[l] = maxIntensityStart(o, d, s.t0[l]);
        }
    F best = SRLanes<F>::load(start);
    const F none = noLanes<F>();
    // A node is worth entering while some lane's maximum lies below its own.
    const auto keep = [&](PacketCursor c, const F& lanes) { return anyLane(lanes & (best < F(float(c.mx)))); };
    const auto node = [&](PacketCursor c, const PacketState<F>& st) {
        return keep(c, st.live) ? PacketVisit::Descend : PacketVisit::Finished;
    };
    const auto leaf = [&](PacketCursor c, const PacketState<F>& st) {
        std::uint16_t lo[3];
        c.lowCorner(lo);
        const BroadcastCorners<F> cell(*this, lo);
        const F* v = cell.v;
        const float* raw = cell.raw;
        const F raise = st.live & (best < F(*std::max_element(raw, raw + 8)));
        if (anyLane(raise)) {
            F f[3];
            localLanes(*this, lo, r, st.t1, f);
            const F value = trilinearOf(f, v);
            best = select(raise, lanesMax(best, value), best);
        }
        return PacketVisit::Finished;
    };
    packetWalk<F, PacketOrder::Maximum>(*this, r, s, none, node, leaf, keep);
    const F n = (best - F(float(valueOffset))) * F(valueScale);
    F rgba[4];
    if (colorTable && colorCount > 0) {
        classify(n, rgba);
        for (int ch = 0; ch < 4; ++ch)
            SRLanes<F>::store(select(clipped, rgba[ch], SRLanes<F>::load(colour[ch])), colour[ch]);
    } else {
        // Without a table every lane is written: a lane that missed gets 0.
        for (int ch = 0; ch < 3; ++ch)
            SRLanes<F>::store(clipped & F(uniformColor[ch]), colour[ch]);
        SRLanes<F>::store(clipped & lanesMin(n, F(1.0f)), colour[3]);
    }
}

void SRScl::traceIsoSurface4(const float forward[3], const float origins[3][4], const float dirs[3][4],
                             const float tNear[4], float tFar[4], float colour[4][4], float (*hitNormal)[4],
                             std::uint32_t result[4]) const
{
    if (mixedSigns4(dirs)) {
        for (int l = 0; l < 4; ++l) {
            result[l] = 0;
            if (!values || !minMaxTree || isEmpty())
                continue;
            const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
            const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
            float c[4] = {};
            float n[3] = {hitNormal[0][l], hitNormal[1][l], hitNormal[2][l]};
            if (colour)
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] = colour[ch][l];
            result[l] = traceIsoSurface(forward, o, d, tNear[l], tFar[l], colour ? c : nullptr, n) ? ~0u : 0u;
            if (colour)
                for (int ch = 0; ch < 4; ++ch)
                    colour[ch][l] = c[ch];
            for (int a = 0; a < 3; ++a)
                hitNormal[a][l] = n[a];
        }
        return;
    }
    isoPacket<SRFloat4, 4>(*this, forward, origins, dirs, tNear, tFar, colour, hitNormal, result);
}

void SRScl::traceIsoSurface8(const float forward[3], const float origins[3][8], const float dirs[3][8],
                             const float tNear[8], float tFar[8], float colour[4][8], float (*hitNormal)[8],
                             std::uint32_t result[8]) const
{
    isoPacket<SRFloat8, 8>(*this, forward, origins, dirs, tNear, tFar, colour, hitNormal, result);
}

}  // namespace tessaro
