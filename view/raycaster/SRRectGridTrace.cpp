// Grid ray traversal: rays walk the min/max tree front to back, nearest
// child first, with segments cut at tmax, so cells are visited in order of
// distance and nothing behind a hit is entered. A packet shares one walk;
// segments, faces and results are per lane.
#include "view/raycaster/SRRectGrid.h"

#include <algorithm>
#include <limits>

namespace tessaro {

namespace {

constexpr float kLargestFloat = 3.4028235e38f;

// The far half of a split, kept while the near half is walked: its box, its stored value range,
// its positions in the tree and the mask bits, and for each lane the segment and the entry face.
template <typename F>
struct Pending
{
    SRRectGrid::Box box;
    float minimum;
    float maximum;
    std::uint64_t e;
    std::uint64_t node;
    F t0;
    F t1;
    F face;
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

// 1 / a: exact for one lane, the refined estimate for packets.
template <typename F>
F compositeReciprocal(F a)
{
    if constexpr (SRLanes<F>::count == 1)
        return F(1.0f) / a;
    else
        return reciprocal(a);
}

// Front-to-back over: w = (1 - A) a, colour weighted by what each sample
// added; lanes not in m are left alone.
template <typename F>
void compositeInto(F colour[4], const F rgba[4], F m)
{
    // Colours are kept undivided by opacity, so the sum is divided by the new opacity. With 0.5
    // gathered and a sample of 0.4, w is 0.2, the total 0.7, and the new colour (0.5 * old + 0.2 *
    // sample) / 0.7.
    const F one(1.0f);
    const F w = (one - colour[3]) * rgba[3];
    const F next = colour[3] + w;
    F k = compositeReciprocal(next);
    k = andNot(k > F(kLargestFloat), k);
    // An exact 1/0 is infinite, an estimate may be too.
    k = select(next == F(0.0f), F(0.0f), k);
    for (int ch = 0; ch < 3; ++ch)
        colour[ch] = select(m, (colour[3] * colour[ch] + w * rgba[ch]) * k, colour[ch]);
    // The opacity is written last because the colour channels above still need the old one.
    colour[3] = select(m, next, colour[3]);
}

// The range tables' bin of a normalised value, clamped before the
// conversion: huge values and NaN take the last bin, so no value gives a
// wild index.
int rangeBin(float v, int bins, float lastBin)
{
    // With 256 bins and a last bin of 255, 0.5 gives bin 128, 1.0 would give 256 and is cut to
    // 255, and a negative value ends in bin 0.
    const float x = v * float(bins) < lastBin ? v * float(bins) : lastBin;
    return x > 0.0f ? int(x) : 0;
}

}  // namespace

// Without a table there is one uniform colour, whose opacity answers for any range. The table has
// a row for each low bin and a column for each high bin; a and b must already be scaled by
// valueScale.
bool SRRectGrid::isTransparentRange(float a, float b) const
{
    if (!transparentRangeTable)
        return uniformColor[3] == 0.0f;
    const int i = rangeBin(a, valueBins, maxValueBin);
    const int j = rangeBin(b, valueBins, maxValueBin);
    return transparentRangeTable[i * valueBins + j] != 0;
}

bool SRRectGrid::isConstantRange(float a, float b) const
{
    if (!uniformRangeTable)
        return true;
    const int i = rangeBin(a, valueBins, maxValueBin);
    const int j = rangeBin(b, valueBins, maxValueBin);
    return uniformRangeTable[i * valueBins + j] != 0;
}

// False means the node can be handled as one piece. If its mask bit is clear, its cells share one
// mask state, so testing the corner cell is enough, and a hidden node is not entered.
bool SRRectGrid::nodeNeedsDescent(const std::uint16_t corner[3], std::uint64_t node, float lo, float hi) const
{
    if (!nodeMaskMixed)
        return !isConstantRange(lo, hi);
    // Shown and hidden cells meet inside: only a transparent range is one
    // empty span.
    if ((nodeMaskMixed[node >> 5] >> (node & 31)) & 1u)
        return !isTransparentRange(lo, hi);
    if (!volumeMaskPasses(corner))
        return false;
    return !isConstantRange(lo, hi);
}

// The range is compared in stored units, as isoValue is, without the valueScale that the volume
// tests apply. The mask can reject a node only if the node is not mixed.
bool SRRectGrid::nodeMayHit(const std::uint16_t corner[3], std::uint64_t node, float minimum, float maximum) const
{
    if (nodeMaskMixed && !((nodeMaskMixed[node >> 5] >> (node & 31)) & 1u) && !surfaceMaskPasses(corner))
        return false;
    return (solidAbove || minimum <= isoValue) && (solidBelow || maximum >= isoValue);
}

// One traversal for all six tracers. Layout is 1 for cell, 2 for node and 3 for corner values;
// Surface selects hits with normals, otherwise samples are blended into colour. The returned mask
// holds lanes that hit or became nearly opaque, and tmax is shortened for those. Each turn of the
// loop either steps into a child or finishes a node and takes the next one from the stack.
template <typename F, int Layout, bool Surface>
F SRRectGrid::walk(const float forward[3], const F o[3], const F d[3], F tmin, F& tmax, F colour[4],
                   F* normal) const
{
    const F zero(0.0f);
    const F none = F::fromInt(0);
    const float* coords[3] = {axisCoords[0], axisCoords[1], axisCoords[2]};

    // Entry into the clipped box.
    F inv[3];
    F positive[3];
    F t0 = tmin;
    // 3 stands for no face: the ray starts inside the box, and the normal then comes from forward.
    F face(3.0f);
    F t1 = tmax;
    for (int a = 0; a < 3; ++a) {
        // -0.0 + 0.0 is +0.0: a zero of either sign is a positive direction
        // with an infinite positive reciprocal, so a ray parallel to a slab
        // and inside it is not sent to infinity by the wrong sign.
        inv[a] = F(1.0f) / (d[a] + zero);
        positive[a] = zero <= d[a];
        const F nearPlane = select(positive[a], F(clippedBounds[a]), F(clippedBounds[a + 3]));
        const F farPlane = select(positive[a], F(clippedBounds[a + 3]), F(clippedBounds[a]));
        const F tn = (nearPlane - o[a]) * inv[a];
        const F tf = (farPlane - o[a]) * inv[a];
        const F later = tn > t0;
        t0 = select(later, tn, t0);
        face = select(later, F(float(a)), face);
        // A NaN (a ray in a plane of a parallel slab) never shortens it.
        t1 = select(tf < t1, tf, t1);
    }
    F active = t1 > t0;
    if (!anyLane(active))
        return none;

    F result = none;
    F hitFace(3.0f);
    F corners[8];
    F local[3];
    F widths[3];
    F value = zero;
    // The intersect functions merge into these with OR, so they must start at zero.
    if constexpr (Surface) {
        for (auto& c : corners)
            c = zero;
        for (int a = 0; a < 3; ++a) {
            local[a] = zero;
            widths[a] = F(1.0f);
        }
    }
    // Node-value volumes carry the back value of a cell to the next; -0.0
    // marks it invalid.
    const F invalid(-0.0f);
    F carried = invalid;

    Box box = rootBox();
    // Slots 0 and 1 hold the range of the whole grid; the pairs that describe splits follow from
    // slot 2.
    float nodeMin = float(treeSlot(0));
    float nodeMax = float(treeSlot(1));
    std::uint64_t e = 2;
    std::uint64_t node = 0;
    // Only the far half of a split is pushed. Box corners are 16-bit and a split roughly halves
    // one axis, so about 17 splits per axis, 51 in all, fit in 64 entries.
    Pending<F> stack[64];
    int depth = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (;;) {
        // The longest axis is split, the lower one on a tie. The cuts must match those of
        // splitBox, because the bits in nodeMaskMixed are found by the node numbers that follow
        // from them.
        int axis = 0;
        int ext[3] = {box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]};
        if (ext[1] > ext[axis])
            axis = 1;
        if (ext[2] > ext[axis])
            axis = 2;
        bool descend = false;
        if (anyLane(active)) {
            if (ext[axis] >= 2) {
                if constexpr (Surface) {
                    descend = nodeMayHit(box.lo, node, nodeMin, nodeMax);
                } else {
                    const float vmin = nodeMin * valueScale;
                    const float vmax = nodeMax * valueScale;
                    descend = nodeNeedsDescent(box.lo, node, vmin, vmax);
                    if (!descend) {
                        // The node in one piece.
                        const F length = t1 - t0;
                        // The node has one colour or is hidden or transparent, so its corner cell
                        // stands for all of it, with opacity corrected for the full length
                        // crossed.
                        if constexpr (Layout == 1) {
                            const std::uint64_t cell =
                                (std::uint64_t(box.lo[2]) * dimY + box.lo[1]) * dimX + box.lo[0];
                            const float v = float(srPackedValue(values, cell, valueShift, valueMask)) * valueScale;
                            if (volumeMaskPassesInNode(box.lo, node) && !isTransparentRange(v, v)) {
                                F rgba[4];
                                classify(F(v), rgba);
                                rgba[3] = correctOpacity(rgba[3], length * F(invOpacityDistance));
                                compositeInto(colour, rgba, active);
                            }
                        } else {
                            if (volumeMaskPassesInNode(box.lo, node) && !isTransparentRange(vmin, vmax)) {
                                F rgba[4];
                                classify(F((vmin + vmax) * 0.5f), rgba);
                                rgba[3] = correctOpacity(rgba[3], length * F(invOpacityDistance));
                                compositeInto(colour, rgba, active);
                            }
                            // No value was interpolated at the end of this node, so the next cell
                            // must compute its own front value.
                            carried = select(active, invalid, carried);
                        }
                    }
                }
            } else {
                // A single cell.
                const bool inGrid = box.lo[2] < dimZ;
                if constexpr (Surface) {
                    if (inGrid && surfaceMaskPasses(box.lo)) {
                        F hit;
                        F tEnd = t1;
                        // A NaN start fails the tEntry <= tExit test, so idle lanes cannot hit or
                        // write to the merged results.
                        const F tStart = select(active, t0, F(nan));
                        F* out = colour;
                        if constexpr (Layout == 1)
                            intersectCellValue(hit, o, d, tStart, tEnd, box.lo, corners, local, widths, value, out);
                        else if constexpr (Layout == 2)
                            intersectNodeValues(hit, o, d, tStart, tEnd, box.lo, corners, local, widths, value, out);
                        else
                            intersectCornerValues(hit, o, d, tStart, tEnd, box.lo, corners, local, widths, value,
                                                  out);
                        hit &= active;
                        // Lowering tmax also shortens the segments still on the stack, which are
                        // cut against it when popped.
                        tmax = select(hit, tEnd, tmax);
                        t1 = select(hit, tEnd, t1);
                        result |= hit;
                        hitFace = select(hit, face, hitFace);
                        active = andNot(hit, active);
                    }
                } else {
                    const F length = t1 - t0;
                    F added = none;
                    if (inGrid && volumeMaskPasses(box.lo)) {
                        if constexpr (Layout == 1) {
                            const std::uint64_t cell =
                                (std::uint64_t(box.lo[2]) * dimY + box.lo[1]) * dimX + box.lo[0];
                            const float v = float(srPackedValue(values, cell, valueShift, valueMask)) * valueScale;
                            if (!isTransparentRange(v, v)) {
                                F rgba[4];
                                classify(F(v), rgba);
                                rgba[3] = correctOpacity(rgba[3], length * F(invOpacityDistance));
                                compositeInto(colour, rgba, active);
                                added = active;
                            }
                        } else {
                            F cv[8];
                            float raw[8];
                            const std::uint64_t cell =
                                (std::uint64_t(box.lo[2]) * dimY + box.lo[1]) * dimX + box.lo[0];
                            for (int c = 0; c < 8; ++c) {
                                std::uint64_t el;
                                if constexpr (Layout == 3)
                                    el = cell * 8 + std::uint64_t(c);
                                else
                                    el = ((std::uint64_t(box.lo[2]) + (c >> 2)) * (std::uint64_t(dimY) + 1) +
                                          box.lo[1] + ((c >> 1) & 1)) *
                                             (std::uint64_t(dimX) + 1) +
                                         box.lo[0] + (c & 1);
                                raw[c] = float(srPackedValue(values, el, valueShift, valueMask));
                                cv[c] = F(raw[c]);
                            }
                            auto valueAt = [&](F t) {
                                F l[3];
                                for (int a = 0; a < 3; ++a)
                                    l[a] = (o[a] + t * d[a] - F(coords[a][2 * box.lo[a]])) *
                                           F(coords[a][2 * box.lo[a] + 1]);
                                return trilinear(l, cv) * F(valueScale);
                            };
                            // Neighbouring cells share the nodes of their common face, so the back
                            // value of one cell is the front value of the next. Reusing it keeps
                            // the two segments continuous; the sign bit of -0.0 tells a lane to
                            // take its own front value.
                            const F back = valueAt(t1);
                            F front = valueAt(t0);
                            if constexpr (Layout == 2)
                                front = select(signLanes(carried), front, carried);
                            F rgba[4];
                            classifySegment(front, back, length * F(invCellDiagonal), rgba);
                            compositeInto(colour, rgba, active);
                            added = active;
                            if constexpr (Layout == 2)
                                carried = select(active, back, carried);
                        }
                    }
                    // An active lane that crossed this cell without drawing loses its carried
                    // value; otherwise the next visible cell would start from a value left behind
                    // before the gap.
                    if constexpr (Layout != 1)
                        carried = select(added, carried, select(active, invalid, carried));
                }
            }
            if constexpr (!Surface) {
                // Opaque enough: the ray stops at the end of this piece.
                if (!descend) {
                    const F stop = active & (colour[3] > F(0.99f));
                    tmax = select(stop, t1, tmax);
                    result |= stop;
                    active = andNot(stop, active);
                }
            }
            // Lanes that never entered the box are not in result, so a packet with such a lane
            // ends when the stack is empty instead.
            if (allLanes(result))
                break;
        }
        if (descend) {
            // From four cells up the cut is moved to an even index: a box from 0 to 6 is cut at 2,
            // not 3, giving halves of 2 and 4.
            int mid = (box.lo[axis] + box.hi[axis]) / 2;
            if (ext[axis] >= 4)
                mid &= ~1;
            Box first = box;
            Box second = box;
            first.hi[axis] = std::uint16_t(mid);
            second.lo[axis] = std::uint16_t(mid);
            const std::uint64_t m = cells(first);
            float firstMin = nodeMin, firstMax = nodeMax, secondMin = nodeMin, secondMax = nodeMax;
            // If the first half is a lone cell, no pair is read and both halves keep the parent's
            // range, which is wider than needed but still covers them.
            if (m >= 2) {
                const std::uint32_t even = valueMask - 1u;
                const std::uint32_t a = treeSlot(e);
                const std::uint32_t b = treeSlot(e + 1);
                // Each slot tightens one half, chosen by its lowest bit; the other half keeps the
                // parent's bound. Clearing that bit for a minimum and setting it for a maximum can
                // only widen the range: 37 gives the first half a minimum of 36, and 200 gives the
                // second half a maximum of 201.
                if (a & 1u)
                    firstMin = float(a & even);
                else
                    secondMin = float(a & even);
                if (b & 1u)
                    firstMax = float(b | 1u);
                else
                    secondMax = float(b | 1u);
            }
            const float plane = coords[axis][2 * mid];
            // A ray from 2 to 10 that meets the plane at 6 and runs in the positive direction gets
            // 2 to 6 in the first half and 6 to 10 in the second; in the negative direction the
            // two are exchanged.
            const F ts = (F(plane) - o[axis]) * inv[axis];
            const F T0 = select(ts > t0, ts, t0);
            const F T1 = select(t1 > ts, ts, t1);
            const F pos = positive[axis];
            const F firstStart = select(pos, t0, T0);
            const F firstEnd = select(pos, T1, t1);
            const F secondStart = select(pos, T0, t0);
            const F secondEnd = select(pos, t1, T1);
            const F firstCrossed = active & (firstEnd > firstStart);
            const F secondCrossed = active & (secondEnd > secondStart);
            // Each active lane crosses at least one half, so if none crosses the first they all
            // cross the second, and active and face stay as they are. For a first half of 8 cells,
            // both e and node advance by 8.
            if (!anyLane(firstCrossed)) {
                box = second;
                nodeMin = secondMin;
                nodeMax = secondMax;
                e += m;
                node += m;
                t0 = secondStart;
                t1 = secondEnd;
            } else if (!anyLane(secondCrossed)) {
                box = first;
                nodeMin = firstMin;
                nodeMax = firstMax;
                e += 2;
                node += 1;
                t0 = firstStart;
                t1 = firstEnd;
            } else {
                // The half on the origin's side of the plane is nearer. Lane 0 decides for the
                // whole packet, since the lanes share one stack.
                const bool secondNear = o[axis][0] > plane;
                // A lane that meets the plane inside its segment enters the far half through it. A
                // lane whose segment starts beyond the plane keeps its earlier face.
                const F farFace = select(ts <= t0, face, F(float(axis)));
                Pending<F>& p = stack[depth++];
                if (secondNear) {
                    p = {first, firstMin, firstMax, e + 2, node + 1, firstStart, firstEnd, farFace};
                    box = second;
                    nodeMin = secondMin;
                    nodeMax = secondMax;
                    e += m;
                    node += m;
                    t0 = secondStart;
                    t1 = secondEnd;
                    // Lanes that cross only the far half rest here and become active again when it
                    // is popped.
                    active = secondCrossed;
                } else {
                    p = {second, secondMin, secondMax, e + m, node + m, secondStart, secondEnd, farFace};
                    box = first;
                    nodeMin = firstMin;
                    nodeMax = firstMax;
                    e += 2;
                    node += 1;
                    t0 = firstStart;
                    t1 = firstEnd;
                    active = firstCrossed;
                }
            }
            continue;
        }
        if (depth == 0)
            break;
        const Pending<F>& p = stack[--depth];
        box = p.box;
        nodeMin = p.minimum;
        nodeMax = p.maximum;
        e = p.e;
        node = p.node;
        t0 = p.t0;
        // tmax may have dropped since the push, so anything behind a hit becomes empty here. Empty
        // segments stay empty through splits, which is why active can be rebuilt from t0, t1 and
        // result alone.
        t1 = select(p.t1 < tmax, p.t1, tmax);
        face = p.face;
        active = andNot(result, t1 > t0);
    }

    if constexpr (Surface) {
        if (normal && anyLane(result)) {
            // A lane that entered through a face gets that face's normal, directed against the
            // ray: -1 on the axis if the direction is positive. A lane that started inside the
            // solid takes the reverse of forward.
            F n[3];
            for (int a = 0; a < 3; ++a) {
                const F onAxis = hitFace == F(float(a));
                const F faceNormal = select(positive[a], F(-1.0f), F(1.0f));
                n[a] = select(hitFace == F(3.0f), F(-forward[a]), select(onAxis, faceNormal, zero));
            }
            if constexpr (Layout != 1) {
                F smooth[3];
                cellNormal(corners, local, widths, smooth);
                // Equality with isoValue marks a crossing inside the cell, where the gradient
                // gives the normal. Other hits entered solid material directly and keep the face
                // normal.
                const F atIso = value == F(isoValue);
                for (int a = 0; a < 3; ++a)
                    n[a] = select(atIso, smooth[a], n[a]);
            }
            const F facing = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
            // A clear sign bit means the normal points along the ray, so it is negated; the result
            // then faces the viewer. Lanes without a hit keep what normal held.
            const F flip = ~signLanes(facing);
            for (int a = 0; a < 3; ++a)
                normal[a] = select(result, select(flip, -n[a], n[a]), normal[a]);
        }
    }
    return result;
}

template <typename F>
F SRRectGrid::traceSurfaceCellValues(const float forward[3], const F o[3], const F d[3], F tmin, F& tmax,
                                     F colour[4], F* normal) const
{
    return walk<F, 1, true>(forward, o, d, tmin, tmax, colour, normal);
}

template <typename F>
F SRRectGrid::traceSurfaceNodeValues(const float forward[3], const F o[3], const F d[3], F tmin, F& tmax,
                                     F colour[4], F* normal) const
{
    return walk<F, 2, true>(forward, o, d, tmin, tmax, colour, normal);
}

template <typename F>
F SRRectGrid::traceSurfaceCornerValues(const float forward[3], const F o[3], const F d[3], F tmin, F& tmax,
                                       F colour[4], F* normal) const
{
    return walk<F, 3, true>(forward, o, d, tmin, tmax, colour, normal);
}

// Volumes have no normals, so forward and normal are passed as null; the code that reads them is
// compiled only for surfaces.
template <typename F>
F SRRectGrid::traceVolumeCellValues(const F o[3], const F d[3], F tmin, F& tmax, F colour[4]) const
{
    return walk<F, 1, false>(nullptr, o, d, tmin, tmax, colour, nullptr);
}

template <typename F>
F SRRectGrid::traceVolumeNodeValues(const F o[3], const F d[3], F tmin, F& tmax, F colour[4]) const
{
    return walk<F, 2, false>(nullptr, o, d, tmin, tmax, colour, nullptr);
}

template <typename F>
F SRRectGrid::traceVolumeCornerValues(const F o[3], const F d[3], F tmin, F& tmax, F colour[4]) const
{
    return walk<F, 3, false>(nullptr, o, d, tmin, tmax, colour, nullptr);
}

// A non-null normal asks for a surface, null for a volume. Volume samples are blended onto what
// colour holds, so the caller must initialise it, and must read it even for lanes missing from the
// returned mask, which marks only those past 0.99 opacity. Without values or a tree nothing is
// written.
template <typename F>
F SRRectGrid::traceRays(const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax,
                        F colour[4], F* normal) const
{
    if (!values || !minMaxTree)
        return F::fromInt(0);
    switch (valueKind) {
    case 1:
        return normal ? traceSurfaceCellValues(forward, origin, direction, tmin, tmax, colour, normal)
                      : traceVolumeCellValues(origin, direction, tmin, tmax, colour);
    case 2:
        return normal ? traceSurfaceNodeValues(forward, origin, direction, tmin, tmax, colour, normal)
                      : traceVolumeNodeValues(origin, direction, tmin, tmax, colour);
    case 3:
        return normal ? traceSurfaceCornerValues(forward, origin, direction, tmin, tmax, colour, normal)
                      : traceVolumeCornerValues(origin, direction, tmin, tmax, colour);
    default:
        return F::fromInt(0);
    }
}

// The three lane widths callers may use. The tracers and walk are instantiated through these, and
// a new width also needs its cell functions instantiated.
template SRFloat1 SRRectGrid::traceRays<SRFloat1>(const float*, const SRFloat1*, const SRFloat1*, SRFloat1,
                                                  SRFloat1&, SRFloat1*, SRFloat1*) const;
template SRFloat4 SRRectGrid::traceRays<SRFloat4>(const float*, const SRFloat4*, const SRFloat4*, SRFloat4,
                                                  SRFloat4&, SRFloat4*, SRFloat4*) const;
template SRFloat8 SRRectGrid::traceRays<SRFloat8>(const float*, const SRFloat8*, const SRFloat8*, SRFloat8,
                                                  SRFloat8&, SRFloat8*, SRFloat8*) const;

}  // namespace tessaro
