#include "view/raycaster/SRScl.h"

#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRSclWalk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr int kPacketStackDepth = 64;

template <int Lanes>
struct PacketEntry
{
    TreeCursor c;
    float t0[Lanes];
    float t1[Lanes];
    bool live[Lanes];
};

struct PacketSplit
{
    TreeCursor lower;
    TreeCursor upper;
    int axis;
    float plane;
};

PacketSplit packetSplit(const SRScl& k, const TreeCursor& c)
{
    const CellBox box{{c.lo[0], c.lo[1], c.lo[2]}, {c.hi[0], c.hi[1], c.hi[2]}};
    int s = 0;
    std::uint64_t k0 = 0;
    PacketSplit r{c, c, SRScl::splitAxis(box, s, k0), 0.0f};
    r.lower.hi[r.axis] = std::uint16_t(s);
    r.upper.lo[r.axis] = std::uint16_t(s);
    r.lower.pair = c.pair + 2;
    r.lower.node = c.node + 1;
    r.upper.pair = c.pair + k0;
    r.upper.node = c.node + k0;
    if (k0 >= 2) {
        const std::uint32_t m = k.treeEntry(c.pair);
        const std::uint32_t mm = k.treeEntry(c.pair + 1);
        if (m & 1u)
            r.lower.mn = m & ~1u;
        else
            r.upper.mn = m;
        if (mm & 1u)
            r.lower.mx = mm;
        else
            r.upper.mx = mm | 1u;
    }
    r.plane = k.axisCoords[r.axis][2 * s];
    return r;
}

// The plane distance as the single-ray walk takes it: a ray along the
// plane belongs to the upper child.
float packetPlaneDistance(const SclRay& r, int axis, float plane)
{
    const float t = (plane - r.o[axis]) * r.inv[axis];
    if (std::isnan(t))
        return r.negative[axis] ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return t;
}

bool packetIsCell(const TreeCursor& c)
{
    return c.hi[0] - c.lo[0] == 1 && c.hi[1] - c.lo[1] == 1 && c.hi[2] - c.lo[2] == 1;
}

bool packetOverhang(const SRScl& k, const TreeCursor& c)
{
    return c.lo[0] + 1 >= k.dimX || c.lo[1] + 1 >= k.dimY || c.lo[2] + 1 >= k.dimZ;
}

TreeCursor packetRoot(const SRScl& k)
{
    const CellBox root = k.rootBox();
    return TreeCursor{{root.lo[0], root.lo[1], root.lo[2]}, {root.hi[0], root.hi[1], root.hi[2]}, 2, 0,
                      k.treeEntry(0), k.treeEntry(1)};
}

}  // namespace

template <int Lanes>
void SRScl::compositeLanes(const float origins[3][Lanes], const float dirs[3][Lanes], const float tNear[Lanes],
                           float tFar[Lanes], float colour[4][Lanes], std::uint32_t result[Lanes]) const
{
    for (int l = 0; l < Lanes; ++l)
        result[l] = 0;
    if (!values || !minMaxTree || isEmpty())
        return;
    SclRay rays[Lanes];
    float t0[Lanes];
    float t1[Lanes];
    bool live[Lanes];
    bool stopped[Lanes] = {};
    bool frontValid[Lanes] = {};
    float frontValue[Lanes] = {};
    bool anyLive = false;
    for (int l = 0; l < Lanes; ++l) {
        const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
        const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
        rays[l] = sclRay(o, d);
        int face = 3;
        live[l] = sclClip(*this, rays[l], tNear[l], tFar[l], t0[l], t1[l], face) && t0[l] < t1[l];
        anyLive = anyLive || live[l];
    }
    if (!anyLive)
        return;
    int stoppedCount = 0;
    // As the single ray, but 1/A' from the refined hardware estimate.
    const auto composite = [&](int l, const float rgb[3], float a, float exit) {
        const float acc = colour[3][l];
        const float next = acc + (1.0f - acc) * a;
        const float w = reciprocal(SRFloat4(next))[0];
        const float weight = w <= FLT_MAX ? w : 0.0f;
        for (int ch = 0; ch < 3; ++ch)
            colour[ch][l] = (acc * colour[ch][l] + (1.0f - acc) * a * rgb[ch]) * weight;
        colour[3][l] = next;
        if (next > 0.99f) {
            tFar[l] = exit;
            result[l] = ~0u;
            stopped[l] = true;
            live[l] = false;
            ++stoppedCount;
        }
    };
    const auto sampleAt = [&](int l, const TreeCursor& c, const float corners[8], float t) {
        float p[3];
        float f[3];
        for (int a = 0; a < 3; ++a)
            p[a] = rays[l].o[a] + t * rays[l].d[a];
        localCoordinates(c.lo, p, f);
        return normalised(trilinear(f, corners));
    };

    PacketEntry<Lanes> stack[kPacketStackDepth];
    int top = 0;
    TreeCursor c = packetRoot(*this);
    for (;;) {
        bool descended = false;
        if (packetIsCell(c)) {
            if (!packetOverhang(*this, c)) {
                if (!cellEnabled(c.lo)) {
                    for (int l = 0; l < Lanes; ++l)
                        if (live[l])
                            frontValid[l] = false;
                } else {
                    float corners[8];
                    cellCorners(c.lo, corners);
                    bool refresh = false;
                    for (int l = 0; l < Lanes; ++l)
                        refresh = refresh || (live[l] && !frontValid[l]);
                    for (int l = 0; l < Lanes; ++l) {
                        if (!live[l])
                            continue;
                        if (refresh)
                            frontValue[l] = sampleAt(l, c, corners, t0[l]);
                        const float back = sampleAt(l, c, corners, t1[l]);
                        SRFloat1 rgba[4];
                        classifySegment(SRFloat1(frontValue[l]), SRFloat1(back),
                                        SRFloat1((t1[l] - t0[l]) * invCellDiagonal), rgba);
                        frontValue[l] = back;
                        frontValid[l] = true;
                        const float rgb[3] = {rgba[0].v, rgba[1].v, rgba[2].v};
                        composite(l, rgb, rgba[3].v, t1[l]);
                    }
                    if (stoppedCount == Lanes)
                        return;
                }
            }
        } else if (!nodeNeedsSplit(c.lo, c.node, c.mn, c.mx)) {
            // A constant node: one colour, each lane's opacity for its length.
            for (int l = 0; l < Lanes; ++l)
                if (live[l])
                    frontValid[l] = false;
            const float minN = normalised(float(c.mn));
            const float maxN = normalised(float(c.mx));
            if (nodeEnabled(c.lo, c.node) && !isTransparentRange(minN, maxN)) {
                float rgba[4];
                classify((minN + maxN) * 0.5f, rgba);
                for (int l = 0; l < Lanes; ++l)
                    if (live[l]) {
                        const float a =
                            correctOpacity(SRFloat1(rgba[3]), SRFloat1((t1[l] - t0[l]) * invOpacityDistance)).v;
                        composite(l, rgba, a, t1[l]);
                    }
                if (stoppedCount == Lanes)
                    return;
            }
        } else {
            const PacketSplit sp = packetSplit(*this, c);
            float lowerStart[Lanes], lowerEnd[Lanes], upperStart[Lanes], upperEnd[Lanes];
            bool toLower[Lanes], toUpper[Lanes];
            bool anyLower = false;
            bool anyUpper = false;
            for (int l = 0; l < Lanes; ++l) {
                const float t = packetPlaneDistance(rays[l], sp.axis, sp.plane);
                const bool neg = rays[l].negative[sp.axis];
                lowerStart[l] = neg ? std::max(t0[l], t) : t0[l];
                lowerEnd[l] = neg ? t1[l] : std::min(t1[l], t);
                upperStart[l] = neg ? t0[l] : std::max(t0[l], t);
                upperEnd[l] = neg ? std::min(t1[l], t) : t1[l];
                // Per lane the children the ray alone would visit.
                const bool lowerLive = lowerStart[l] < lowerEnd[l];
                const bool upperLive = upperStart[l] < upperEnd[l];
                toLower[l] = live[l] && lowerLive;
                toUpper[l] = live[l] && (!lowerLive || upperLive);
                anyLower = anyLower || toLower[l];
                anyUpper = anyUpper || toUpper[l];
            }
            const auto enter = [&](const TreeCursor& child, bool isUpper) {
                c = child;
                for (int l = 0; l < Lanes; ++l) {
                    t0[l] = isUpper ? upperStart[l] : lowerStart[l];
                    t1[l] = isUpper ? upperEnd[l] : lowerEnd[l];
                    live[l] = isUpper ? toUpper[l] : toLower[l];
                }
            };
            if (!anyLower) {
                enter(sp.upper, true);
            } else if (!anyUpper) {
                enter(sp.lower, false);
            } else {
                const bool nearIsUpper = rays[0].o[sp.axis] > sp.plane;
                PacketEntry<Lanes>& e = stack[top++];
                e.c = nearIsUpper ? sp.lower : sp.upper;
                for (int l = 0; l < Lanes; ++l) {
                    e.t0[l] = nearIsUpper ? lowerStart[l] : upperStart[l];
                    e.t1[l] = nearIsUpper ? lowerEnd[l] : upperEnd[l];
                    e.live[l] = nearIsUpper ? toLower[l] : toUpper[l];
                }
                enter(nearIsUpper ? sp.upper : sp.lower, nearIsUpper);
            }
            descended = true;
        }
        if (descended) {
            bool any = false;
            for (int l = 0; l < Lanes; ++l)
                any = any || live[l];
            if (any)
                continue;
        }
        bool resumed = false;
        while (top > 0 && !resumed) {
            const PacketEntry<Lanes>& e = stack[--top];
            for (int l = 0; l < Lanes; ++l) {
                live[l] = e.live[l] && !stopped[l];
                resumed = resumed || live[l];
            }
            if (!resumed)
                continue;
            c = e.c;
            std::copy(e.t0, e.t0 + Lanes, t0);
            std::copy(e.t1, e.t1 + Lanes, t1);
        }
        if (!resumed)
            return;
    }
}

void SRScl::traceComposite4(const float origins[3][4], const float dirs[3][4], const float tNear[4], float tFar[4],
                            float colour[4][4], std::uint32_t result[4]) const
{
    compositeLanes<4>(origins, dirs, tNear, tFar, colour, result);
}

void SRScl::traceComposite8(const float origins[3][8], const float dirs[3][8], const float tNear[8], float tFar[8],
                            float colour[4][8], std::uint32_t result[8]) const
{
    compositeLanes<8>(origins, dirs, tNear, tFar, colour, result);
}

void SRScl::traceMaxIntensity4(const float origins[3][4], const float dirs[3][4], const float tNear[4],
                               float tFar[4], float colour[4][4]) const
{
    if (!values || !minMaxTree || isEmpty())
        return;
    bool mixed = false;
    for (int a = 0; a < 3; ++a)
        for (int l = 1; l < 4; ++l)
            mixed = mixed || std::signbit(dirs[a][l]) != std::signbit(dirs[a][0]);
    if (mixed) {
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
    SclRay rays[4];
    float t0[4];
    float t1[4];
    bool clipped[4];
    bool live[4];
    float best[4] = {};
    bool anyLive = false;
    for (int l = 0; l < 4; ++l) {
        const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
        const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
        rays[l] = sclRay(o, d);
        int face = 3;
        clipped[l] =
            !(tNear[l] > tFar[l]) && sclClip(*this, rays[l], tNear[l], tFar[l], t0[l], t1[l], face) && t0[l] <= t1[l];
        live[l] = clipped[l];
        if (live[l])
            best[l] = maxIntensityStart(rays[l].o, rays[l].d, t0[l]);
        anyLive = anyLive || live[l];
    }
    if (!anyLive)
        return;
    // A node is worth entering while some lane's maximum lies below its own.
    const auto keep = [&](const TreeCursor& n, const bool lanes[4]) {
        bool any = false;
        for (int l = 0; l < 4; ++l)
            any = any || (lanes[l] && float(n.mx) > best[l]);
        return any;
    };
    PacketEntry<4> stack[kPacketStackDepth];
    int top = 0;
    TreeCursor c = packetRoot(*this);
    c.mx |= 1u;
    for (;;) {
        bool descended = false;
        if (packetIsCell(c)) {
            if (!packetOverhang(*this, c)) {
                float v[8];
                cellCorners(c.lo, v);
                const float largest = *std::max_element(v, v + 8);
                for (int l = 0; l < 4; ++l)
                    if (live[l] && largest > best[l]) {
                        float p[3];
                        float f[3];
                        for (int a = 0; a < 3; ++a)
                            p[a] = rays[l].o[a] + t1[l] * rays[l].d[a];
                        localCoordinates(c.lo, p, f);
                        best[l] = std::max(best[l], trilinear(f, v));
                    }
            }
        } else if (keep(c, live)) {
            const PacketSplit sp = packetSplit(*this, c);
            // One octant: the near child by the common sign.
            const bool neg = rays[0].negative[sp.axis];
            const TreeCursor& nearChild = neg ? sp.upper : sp.lower;
            const TreeCursor& farChild = neg ? sp.lower : sp.upper;
            float nearEnd[4], farStart[4];
            bool toNear[4], toFar[4];
            bool anyNear = false;
            bool anyFar = false;
            for (int l = 0; l < 4; ++l) {
                const float t = packetPlaneDistance(rays[l], sp.axis, sp.plane);
                nearEnd[l] = std::min(t1[l], t);
                farStart[l] = std::max(t0[l], t);
                toNear[l] = live[l] && t0[l] < t;
                toFar[l] = live[l] && (!(t0[l] < t) || t < t1[l]);
                anyNear = anyNear || toNear[l];
                anyFar = anyFar || toFar[l];
            }
            PacketEntry<4> nearEntry{nearChild, {}, {}, {}};
            PacketEntry<4> farEntry{farChild, {}, {}, {}};
            for (int l = 0; l < 4; ++l) {
                nearEntry.t0[l] = t0[l];
                nearEntry.t1[l] = nearEnd[l];
                nearEntry.live[l] = toNear[l];
                farEntry.t0[l] = farStart[l];
                farEntry.t1[l] = t1[l];
                farEntry.live[l] = toFar[l];
            }
            const PacketEntry<4>* first = &nearEntry;
            if (!anyNear) {
                first = &farEntry;
            } else if (anyFar) {
                // Both: the larger maximum first, the far child on a tie;
                // the order leaves a maximum unchanged and a high one
                // prunes more.
                const PacketEntry<4>* later = &farEntry;
                if (!(nearChild.mx > farChild.mx))
                    std::swap(first, later);
                if (keep(later->c, later->live))
                    stack[top++] = *later;
            }
            c = first->c;
            std::copy(first->t0, first->t0 + 4, t0);
            std::copy(first->t1, first->t1 + 4, t1);
            std::copy(first->live, first->live + 4, live);
            descended = keep(c, live);
        }
        if (descended)
            continue;
        if (top == 0)
            break;
        const PacketEntry<4>& e = stack[--top];
        c = e.c;
        std::copy(e.t0, e.t0 + 4, t0);
        std::copy(e.t1, e.t1 + 4, t1);
        std::copy(e.live, e.live + 4, live);
    }
    const bool table = colorTable && colorCount > 0;
    for (int l = 0; l < 4; ++l) {
        if (!clipped[l]) {
            if (!table)
                for (int ch = 0; ch < 4; ++ch)
                    colour[ch][l] = 0.0f;
            continue;
        }
        const float n = normalised(best[l]);
        if (table) {
            float rgba[4];
            classify(n, rgba);
            for (int ch = 0; ch < 4; ++ch)
                colour[ch][l] = rgba[ch];
        } else {
            for (int ch = 0; ch < 3; ++ch)
                colour[ch][l] = uniformColor[ch];
            colour[3][l] = std::min(n, 1.0f);
        }
    }
}

template <int Lanes>
void SRScl::isoSurfaceLanes(const float forward[3], const float origins[3][Lanes], const float dirs[3][Lanes],
                            const float tNear[Lanes], float tFar[Lanes], float colour[4][Lanes],
                            float (*hitNormal)[Lanes], std::uint32_t result[Lanes]) const
{
    for (int l = 0; l < Lanes; ++l)
        result[l] = 0;
    if (!values || !minMaxTree || isEmpty())
        return;
    bool mixed = false;
    for (int a = 0; a < 3; ++a)
        for (int l = 1; l < Lanes; ++l)
            mixed = mixed || std::signbit(dirs[a][l]) != std::signbit(dirs[a][0]);
    if (mixed) {
        for (int l = 0; l < Lanes; ++l) {
            const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
            const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
            float c[4] = {colour[0][l], colour[1][l], colour[2][l], colour[3][l]};
            float n[3] = {hitNormal[0][l], hitNormal[1][l], hitNormal[2][l]};
            result[l] = traceIsoSurface(forward, o, d, tNear[l], tFar[l], c, n) ? ~0u : 0u;
            for (int ch = 0; ch < 4; ++ch)
                colour[ch][l] = c[ch];
            for (int a = 0; a < 3; ++a)
                hitNormal[a][l] = n[a];
        }
        return;
    }
    SclRay rays[Lanes];
    float t0[Lanes];
    float t1[Lanes];
    int face[Lanes];
    bool live[Lanes];
    bool hit[Lanes] = {};
    float hitT[Lanes] = {};
    SclIsoHit found[Lanes];
    bool anyLive = false;
    for (int l = 0; l < Lanes; ++l) {
        const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
        const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
        rays[l] = sclRay(o, d);
        live[l] = !(tNear[l] > tFar[l]) && sclClip(*this, rays[l], tNear[l], tFar[l], t0[l], t1[l], face[l]);
        if (live[l] && probeOnly) {
            t0[l] = std::max(t0[l], tFar[l]);
            t1[l] = std::min(t1[l], tFar[l]);
        }
        live[l] = live[l] && t0[l] <= t1[l];
        anyLive = anyLive || live[l];
    }
    if (!anyLive)
        return;
    struct IsoEntry
    {
        TreeCursor c;
        float t0[Lanes];
        float t1[Lanes];
        int face[Lanes];
        bool live[Lanes];
    };
    IsoEntry stack[kPacketStackDepth];
    int top = 0;
    TreeCursor c = packetRoot(*this);
    for (;;) {
        bool descended = false;
        if (packetIsCell(c)) {
            if (!packetOverhang(*this, c))
                for (int l = 0; l < Lanes; ++l) {
                    if (!live[l])
                        continue;
                    float t = t1[l];
                    if (cellIsoHit(rays[l].o, rays[l].d, t0[l], t, c.lo, found[l])) {
                        found[l].face = face[l];
                        hitT[l] = t;
                        hit[l] = true;
                        live[l] = false;
                    }
                }
        } else if (solidReach(float(c.mn), float(c.mx))) {
            const PacketSplit sp = packetSplit(*this, c);
            // One octant: the near child by the common sign.
            const bool neg = rays[0].negative[sp.axis];
            IsoEntry nearEntry{neg ? sp.upper : sp.lower, {}, {}, {}, {}};
            IsoEntry farEntry{neg ? sp.lower : sp.upper, {}, {}, {}, {}};
            bool anyNear = false;
            bool anyFar = false;
            for (int l = 0; l < Lanes; ++l) {
                const float t = packetPlaneDistance(rays[l], sp.axis, sp.plane);
                const bool crosses = t0[l] < t;
                nearEntry.t0[l] = t0[l];
                nearEntry.t1[l] = std::min(t1[l], t);
                nearEntry.face[l] = face[l];
                nearEntry.live[l] = live[l] && crosses;
                farEntry.t0[l] = std::max(t0[l], t);
                farEntry.t1[l] = t1[l];
                farEntry.face[l] = crosses ? sp.axis : face[l];
                farEntry.live[l] = live[l] && (!crosses || t < t1[l]);
                anyNear = anyNear || nearEntry.live[l];
                anyFar = anyFar || farEntry.live[l];
            }
            const IsoEntry* next = &nearEntry;
            if (!anyNear)
                next = &farEntry;
            else if (anyFar)
                stack[top++] = farEntry;
            c = next->c;
            std::copy(next->t0, next->t0 + Lanes, t0);
            std::copy(next->t1, next->t1 + Lanes, t1);
            std::copy(next->face, next->face + Lanes, face);
            std::copy(next->live, next->live + Lanes, live);
            descended = true;
        }
        if (descended) {
            bool any = false;
            for (int l = 0; l < Lanes; ++l)
                any = any || live[l];
            if (any)
                continue;
        }
        bool resumed = false;
        while (top > 0 && !resumed) {
            const IsoEntry& e = stack[--top];
            for (int l = 0; l < Lanes; ++l) {
                live[l] = e.live[l] && !hit[l];
                resumed = resumed || live[l];
            }
            if (!resumed)
                continue;
            c = e.c;
            std::copy(e.t0, e.t0 + Lanes, t0);
            std::copy(e.t1, e.t1 + Lanes, t1);
            std::copy(e.face, e.face + Lanes, face);
        }
        if (!resumed)
            break;
    }
    for (int l = 0; l < Lanes; ++l) {
        if (!hit[l])
            continue;
        tFar[l] = hitT[l];
        float cl[4] = {colour[0][l], colour[1][l], colour[2][l], colour[3][l]};
        float n[3] = {hitNormal[0][l], hitNormal[1][l], hitNormal[2][l]};
        finishIsoHit(forward, rays[l].d, found[l], cl, n);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch][l] = cl[ch];
        for (int a = 0; a < 3; ++a)
            hitNormal[a][l] = n[a];
        result[l] = ~0u;
    }
}

void SRScl::traceIsoSurface4(const float forward[3], const float origins[3][4], const float dirs[3][4],
                             const float tNear[4], float tFar[4], float colour[4][4], float (*hitNormal)[4],
                             std::uint32_t result[4]) const
{
    isoSurfaceLanes<4>(forward, origins, dirs, tNear, tFar, colour, hitNormal, result);
}

void SRScl::traceIsoSurface8(const float forward[3], const float origins[3][8], const float dirs[3][8],
                             const float tNear[8], float tFar[8], float colour[4][8], float (*hitNormal)[8],
                             std::uint32_t result[8]) const
{
    isoSurfaceLanes<8>(forward, origins, dirs, tNear, tFar, colour, hitNormal, result);
}

}  // namespace tessaro
