// Per-cell blocks of the rectilinear-grid kernel: surface intersection for
// each data layout, trilinear interpolation and its ray polynomial, normals,
// surface colours with contour lines, and the mask tests.
#include "view/raycaster/SRRectGrid.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessaro {

namespace {

template <typename F>
F zeroMask()
{
    return F::fromInt(0);
}

// The cell's corner values by layout (corner c: i bit 0, j bit 1, k bit 2).
void readCorners(const SRRectGrid& g, int layout, const std::uint32_t* data, int bitsLog2, std::uint32_t mask,
                 const std::uint16_t cell[3], float out[8])
{
    // The dimensions are widened first so that the index products below are computed in 64 bits; a
    // large grid would overflow 32.
    const std::uint64_t dimX = g.dimX;
    const std::uint64_t dimY = g.dimY;
    const std::uint64_t index = (std::uint64_t(cell[2]) * dimY + cell[1]) * dimX + cell[0];
    // Layout 1 gives all eight corners the cell's one value, layout 3 keeps eight values in a row
    // per cell, and the remaining case reads a node array one entry longer per axis than the
    // cells. With 4 by 3 cells per layer, cell (1, 2, 0) has index 9; its corner 3 is entry 9, 9 *
    // 8 + 3 = 75, or (2 + 1) * 5 + 1 + 1 = 17.
    for (int c = 0; c < 8; ++c) {
        std::uint64_t e = 0;
        if (layout == 1)
            e = index;
        else if (layout == 3)
            e = index * 8 + std::uint64_t(c);
        else
            e = ((std::uint64_t(cell[2]) + (c >> 2)) * (dimY + 1) + cell[1] + ((c >> 1) & 1)) * (dimX + 1) + cell[0] +
                (c & 1);
        out[c] = float(srPackedValue(data, e, bitsLog2, mask));
    }
}

// Turns the ray point at t into coordinates that run from 0 to 1 across the cell. axisCoords
// interleaves cell starts and inverse widths, so a start of 10 and an inverse width of 0.5 put
// position 11.5 at 0.75.
template <typename F>
void localAt(const SRRectGrid& g, const std::uint16_t cell[3], const F origin[3], const F direction[3], F t,
             F local[3])
{
    const float* coords[3] = {g.axisCoords[0], g.axisCoords[1], g.axisCoords[2]};
    for (int a = 0; a < 3; ++a)
        local[a] = (origin[a] + t * direction[a] - F(coords[a][2 * cell[a]])) * F(coords[a][2 * cell[a] + 1]);
}

// Distance of v to its nearest line level, in units of its level interval.
float lineDistance(const SRRectGrid& g, float v)
{
    if (g.contourLevels && g.contourLevelCount > 0) {
        const float* L = g.contourLevels;
        const int n = int(g.contourLevelCount);
        // Values outside the table take the first or last interval, and the loop then has nothing
        // to do. This needs at least two levels; setContourLevels stores no smaller table.
        int hi = L[0] >= v ? 1 : n - 1;
        int lo = v >= L[2 * (n - 1)] ? n - 2 : 0;
        while (lo < hi - 1) {
            const int mid = (lo + hi) / 2;
            if (v > L[2 * mid])
                lo = mid;
            else
                hi = mid;
        }
        const float e = (v - L[2 * lo]) * L[2 * lo + 1];
        return std::min(e, 1.0f - e);
    }
    const float e = (v + g.lineOffset) * g.lineFrequency;
    return std::abs(e - std::trunc(e + 0.5f));
}

}  // namespace

// Finds the first s between 0 and 1 where a s^3 + b s^2 + c s + d crosses zero, or returns -1. The
// caller has already subtracted isoValue from d, so the sign of d tells on which side of the
// surface the segment starts.
float SRRectGrid::firstCubicCrossing(float a, float b, float c, float d) const
{
    // A segment that starts in the solid is hit at once. The caller sees s = 0 and keeps the entry
    // value instead of isoValue.
    if ((solidAbove && d >= 0.0f) || (solidBelow && d <= 0.0f))
        return 0.0f;
    // The tolerance follows the range of stored values, about 0.000255 for a mask of 255. Smaller
    // leading coefficients go to the simpler branches, because dividing by them would blow up.
    const float eps = float(valueMask) * 1e-6f;
    if (std::abs(a) < eps && std::abs(b) < eps) {
        const float s = -d / c;
        return (s >= 0.0f && s < 1.0f) ? s : -1.0f;
    }
    if (std::abs(a) < eps) {
        // The negated test below also rejects a NaN discriminant. A ray that only touches the
        // level, with discriminant 0, counts as a miss.
        const float disc = c * c - 4.0f * b * d;
        if (!(disc > 0.0f))
            return -1.0f;
        const float root = std::sqrt(disc);
        const float half = 0.5f / b;
        const float s0 = (-c - root) * half;
        const float s1 = (root - c) * half;
        // The sign of b decides which root is smaller, so both are tried: 8 s^2 - 6 s + 1 gives
        // 0.25 and 0.5, and 0.25 wins.
        float best = -1.0f;
        for (float s : {s0, s1})
            if (s > 0.0f && s < 1.0f && (best < 0.0f || s < best))
                best = s;
        return best;
    }
    auto f = [&](float s) { return ((a * s + b) * s + c) * s + d; };
    float lo = 0.0f;
    float hi = 1.0f;
    // Discriminant of the derivative 3a s^2 + 2b s + c. If it is positive, cutting the interval at
    // the two extrema leaves a stretch with at most one crossing.
    const float disc = 4.0f * b * b - 12.0f * a * c;
    if (disc > 0.0f) {
        const float root = std::sqrt(disc);
        const float g = 1.0f / (6.0f * a);
        float e[2] = {(-2.0f * b - root) * g, (root - 2.0f * b) * g};
        // Nearer extremum first: a falling cubic gives them in falling order,
        // and taking the later one first skips two crossings before it.
        if (e[1] < e[0])
            std::swap(e[0], e[1]);
        // d is f(0), and lo moves only while the sign stays the same, so d stands in for f(lo).
        // The first extremum of opposite sign becomes hi, and a later one then fails se < hi.
        for (float se : e)
            if (se > lo && se < hi) {
                if (d * f(se) < 0.0f)
                    hi = se;
                else
                    lo = se;
            }
    }
    if (f(lo) * f(hi) > 0.0f)
        return -1.0f;
    // False position: the new point replaces the end whose sign it shares, so the crossing stays
    // between lo and hi. Three steps and a last interpolation give a fixed cost without a
    // convergence test.
    for (int i = 0; i < 3; ++i) {
        const float s = lo + (hi - lo) * f(lo) / (f(lo) - f(hi));
        if (f(s) * f(lo) < 0.0f)
            hi = s;
        else
            lo = s;
    }
    return lo + (hi - lo) * f(lo) / (f(lo) - f(hi));
}

// The bits of the corner number choose local or 1 - local on each axis. At local (1, 0, 0) only
// corner 1 keeps any weight.
template <typename F>
F SRRectGrid::trilinear(const F local[3], const F corners[8]) const
{
    const F one(1.0f);
    const F wx[2] = {one - local[0], local[0]};
    const F wy[2] = {one - local[1], local[1]};
    const F wz[2] = {one - local[2], local[2]};
    F sum(0.0f);
    for (int c = 0; c < 8; ++c)
        sum += corners[c] * wx[c & 1] * wy[(c >> 1) & 1] * wz[c >> 2];
    return sum;
}

// Restricts the cell's interpolation to the ray. e is the entry point and s the change of local
// coordinates over the whole segment, so t = 0 is the entry and t = 1 the exit. out runs from the
// cubic coefficient down to the constant.
template <typename F>
void SRRectGrid::rayPolynomial(const F e[3], const F s[3], const F v[8], F out[4]) const
{
    // f = k0 + kx x + ky y + kz z + kxy xy + kxz xz + kyz yz + kxyz xyz with
    // x = e_x + s_x t (and y, z alike), expanded in powers of t.
    const F kx = v[1] - v[0];
    const F ky = v[2] - v[0];
    const F kz = v[4] - v[0];
    const F kxy = v[0] - v[1] - v[2] + v[3];
    const F kxz = v[0] - v[1] - v[4] + v[5];
    const F kyz = v[0] - v[2] - v[4] + v[6];
    const F kxyz = v[1] + v[2] - v[0] - v[3] + v[4] - v[5] - v[6] + v[7];
    // Cubic and quadratic terms multiply steps on different axes. A ray parallel to an axis has
    // one non-zero step, so both vanish and firstCubicCrossing takes its linear branch.
    out[0] = kxyz * s[0] * s[1] * s[2];
    out[1] = kxy * s[0] * s[1] + kxz * s[0] * s[2] + kyz * s[1] * s[2] +
             kxyz * (e[0] * s[1] * s[2] + e[1] * s[0] * s[2] + e[2] * s[0] * s[1]);
    out[2] = kx * s[0] + ky * s[1] + kz * s[2] + kxy * (e[0] * s[1] + e[1] * s[0]) + kxz * (e[0] * s[2] + e[2] * s[0]) +
             kyz * (e[1] * s[2] + e[2] * s[1]) + kxyz * (e[0] * e[1] * s[2] + e[0] * e[2] * s[1] + e[1] * e[2] * s[0]);
    out[3] = trilinear(e, v);
}

// Each component is the low side minus the high side, so the normal points towards falling values.
// walk turns it to face the ray afterwards.
template <typename F>
void SRRectGrid::cellNormal(const F v[8], const F l[3], const F scale[3], F n[3]) const
{
    const F one(1.0f);
    const F x1 = one - l[0];
    const F y1 = one - l[1];
    const F z1 = one - l[2];
    F g[3];
    g[0] = y1 * z1 * (v[0] - v[1]) + l[1] * z1 * (v[2] - v[3]) + y1 * l[2] * (v[4] - v[5]) + l[1] * l[2] * (v[6] - v[7]);
    g[1] = x1 * z1 * (v[0] - v[2]) + l[0] * z1 * (v[1] - v[3]) + x1 * l[2] * (v[4] - v[6]) + l[0] * l[2] * (v[5] - v[7]);
    g[2] = x1 * y1 * (v[0] - v[4]) + l[0] * y1 * (v[1] - v[5]) + x1 * l[1] * (v[2] - v[6]) + l[0] * l[1] * (v[3] - v[7]);
    // Differences per cell become differences per unit of length; without this, normals would tilt
    // in cells with unequal widths.
    for (int a = 0; a < 3; ++a)
        g[a] *= scale[a];
    const F gg = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    F r;
    if constexpr (SRLanes<F>::count == 1) {
        r = F(1.0f / std::sqrt(gg.v));
    } else {
        const F r0 = reciprocalSqrt(gg);
        r = r0 * (F(3.0f) - gg * r0 * r0) * F(0.5f);
    }
    // A flat spot has no gradient: take the outward normal of the cell face
    // nearest the point, which is the face a ray entered through.
    const F flat = gg == F(0.0f);
    const F half(0.5f);
    F dist[3];
    for (int a = 0; a < 3; ++a)
        dist[a] = min(l[a], one - l[a]);
    // One axis wins in each lane: ties go to x, then y, and z takes the rest. A point at (0.1,
    // 0.5, 0.95) is nearest on z and, being above one half, gets +1 there.
    const F useX = (dist[0] <= dist[1]) & (dist[0] <= dist[2]);
    const F useY = andNot(useX, dist[1] <= dist[2]);
    const F useZ = andNot(useX | useY, F::fromInt(-1));
    const F axisMask[3] = {useX, useY, useZ};
    for (int a = 0; a < 3; ++a) {
        const F face = axisMask[a] & select(l[a] < half, F(-1.0f), one);
        n[a] = select(flat, face, g[a] * r);
    }
}

template <typename F>
void SRRectGrid::sampleColor(const std::uint16_t cell[3], const F local[3], F value, F colour[4]) const
{
    F colourValue(0.0f);
    // A layout code that names no layout says nothing of the field's size:
    // it is not read, the surface takes the uniform colour.
    const bool knownLayout = colourKind >= 1 && colourKind <= 3;
    if (!colourField || (colourField != values && !knownLayout)) {
        for (int ch = 0; ch < 4; ++ch)
            colour[ch] = F(uniformColor[ch]);
    } else {
        // When the surface and its colour share the data, the value at the point is already known,
        // so nothing is read and the layout code does not matter.
        if (colourField == values) {
            colourValue = value;
        } else {
            float v[8];
            readCorners(*this, colourKind == 1 ? 1 : (colourKind == 3 ? 3 : 2), colourField, colourShift, colourMask,
                        cell, v);
            if (colourKind == 1) {
                colourValue = F(v[0]);
            } else {
                F corners[8];
                for (int c = 0; c < 8; ++c)
                    corners[c] = F(v[c]);
                colourValue = trilinear(local, corners);
            }
        }
        classify(colourValue * F(colourScale), colour);
    }
    if (!contourField)
        return;
    // On the iso-surface its own data has one constant value, so lines drawn from it would tint
    // the whole surface evenly. Only points with another value, as where the ray starts inside the
    // solid, get them.
    const bool onIso = contourField == values;
    const F atIso = value == F(isoValue);
    if (onIso && SRLanes<F>::all(atIso))
        return;
    F lineValue = value;
    if (!onIso) {
        if (contourField == colourField) {
            lineValue = colourValue;
        } else {
            float v[8];
            readCorners(*this, 2, contourField, contourShift, contourMask, cell, v);
            F corners[8];
            for (int c = 0; c < 8; ++c)
                corners[c] = F(v[c]);
            lineValue = trilinear(local, corners);
        }
    }
    constexpr int n = SRLanes<F>::count;
    float lanes[n];
    float weights[n];
    SRLanes<F>::store(lineValue, lanes);
    for (int i = 0; i < n; ++i) {
        const float d = lineDistance(*this, lanes[i]);
        const float f = (d - lineWidth) * invLineFade;
        // 0 gives the full line colour, 1 leaves the surface colour. With lineWidth 0.1 and
        // invLineFade 20, a distance of 0.12 gives 0.4. NaN, as from 0 times infinity, counts as
        // no line.
        weights[i] = std::isnan(f) ? 1.0f : std::clamp(f, 0.0f, 1.0f);
    }
    F f = SRLanes<F>::load(weights);
    if (onIso)
        f = select(atIso, F(1.0f), f);
    for (int ch = 0; ch < 3; ++ch)
        colour[ch] = (F(1.0f) - f) * F(lineColour[ch]) + f * colour[ch];
}

// One value fills the cell, so a solid cell is hit where the ray enters and tExit becomes tEntry.
// value, corners and local are merged with OR: a lane must hold zeros before its hit and be hit
// only once. walk clears them and retires lanes that hit.
template <typename F>
void SRRectGrid::intersectCellValue(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                                    const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3],
                                    F& value, F* colour) const
{
    const std::uint64_t index = (std::uint64_t(cell[2]) * dimY + cell[1]) * dimX + cell[0];
    const float v = float(srPackedValue(values, index, valueShift, valueMask));
    if (!isSolid(v)) {
        hitMask = zeroMask<F>();
        return;
    }
    const F hit = tEntry <= tExit;
    hitMask = hit;
    F l[3];
    localAt(*this, cell, origin, direction, tEntry, l);
    tExit = select(hit, tEntry, tExit);
    const F fv(v);
    value |= hit & fv;
    for (int c = 0; c < 8; ++c)
        corners[c] |= hit & fv;
    const float* coords[3] = {axisCoords[0], axisCoords[1], axisCoords[2]};
    for (int a = 0; a < 3; ++a) {
        local[a] |= hit & l[a];
        // Widths start as ones in walk, not zeros, so they are selected and not merged with OR.
        inverseWidths[a] = select(hit, F(coords[a][2 * cell[a] + 1]), inverseWidths[a]);
    }
    if (colour) {
        F c[4];
        sampleColor(cell, l, fv, c);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch] = select(hit, c[ch], colour[ch]);
    }
}

template <int Layout, typename F>
void SRRectGrid::intersectTrilinear(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                                    const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3],
                                    F& value, F* colour) const
{
    float v[8];
    readCorners(*this, Layout, values, valueShift, valueMask, cell, v);
    float lo = float(valueMask);
    float hi = 0.0f;
    for (float x : v) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    // Interpolation stays within the range of the corners, so a cell wholly on one side is refused
    // before solving. With isoValue 100 and corners from 120 to 140 it goes on only if solidAbove
    // is set.
    if (!((solidAbove || lo <= isoValue) && (solidBelow || hi >= isoValue))) {
        hitMask = zeroMask<F>();
        return;
    }
    F cv[8];
    for (int c = 0; c < 8; ++c)
        cv[c] = F(v[c]);
    const float* coords[3] = {axisCoords[0], axisCoords[1], axisCoords[2]};
    const F length = tExit - tEntry;
    F entry[3];
    localAt(*this, cell, origin, direction, tEntry, entry);
    // The step covers the whole segment in local coordinates, so a root s is a fraction of length
    // and converts directly to both t and the local position.
    F segment[3];
    for (int a = 0; a < 3; ++a)
        segment[a] = direction[a] * length * F(coords[a][2 * cell[a] + 1]);
    F k[4];
    rayPolynomial(entry, segment, cv, k);
    constexpr int n = SRLanes<F>::count;
    float ka[n], kb[n], kc[n], kd[n], s[n];
    SRLanes<F>::store(k[0], ka);
    SRLanes<F>::store(k[1], kb);
    SRLanes<F>::store(k[2], kc);
    SRLanes<F>::store(k[3], kd);
    for (int i = 0; i < n; ++i)
        s[i] = firstCubicCrossing(ka[i], kb[i], kc[i], kd[i] - isoValue);
    const F sf = SRLanes<F>::load(s);
    const F hit = (tEntry <= tExit) & (F(0.0f) <= sf);
    hitMask = hit;
    tExit = select(hit, tEntry + sf * length, tExit);
    F l[3];
    for (int a = 0; a < 3; ++a) {
        l[a] = entry[a] + sf * segment[a];
        local[a] |= hit & l[a];
        inverseWidths[a] = select(hit, F(coords[a][2 * cell[a] + 1]), inverseWidths[a]);
    }
    // A crossing inside the cell gets exactly isoValue, not the solver's approximation, because
    // walk and sampleColor test value against isoValue for equality. An entry already in the solid
    // keeps its interpolated value.
    const F hitValue = select(sf > F(0.0f), F(isoValue), k[3]);
    value |= hit & hitValue;
    for (int c = 0; c < 8; ++c)
        corners[c] |= hit & cv[c];
    if (colour) {
        F c[4];
        sampleColor(cell, l, hitValue, c);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch] = select(hit, c[ch], colour[ch]);
    }
}

template <typename F>
void SRRectGrid::intersectNodeValues(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                                     const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3],
                                     F& value, F* colour) const
{
    intersectTrilinear<2>(hitMask, origin, direction, tEntry, tExit, cell, corners, local, inverseWidths, value,
                          colour);
}

template <typename F>
void SRRectGrid::intersectCornerValues(F& hitMask, const F origin[3], const F direction[3], F tEntry, F& tExit,
                                       const std::uint16_t cell[3], F corners[8], F local[3], F inverseWidths[3],
                                       F& value, F* colour) const
{
    intersectTrilinear<3>(hitMask, origin, direction, tEntry, tExit, cell, corners, local, inverseWidths, value,
                          colour);
}

// Any non-zero entry counts as in the mask; flag 4 swaps the answer.
bool SRRectGrid::inMask(std::uint64_t cell) const
{
    const bool in = srPackedValue(cellMask, cell, cellMaskShift, cellMaskEntryMask) != 0;
    return (maskFlags & 4) ? !in : in;
}

// Flag 1 applies the mask to surfaces, flag 2 to volumes. Without the mask or the flag the cell
// passes.
bool SRRectGrid::surfaceMaskPasses(const std::uint16_t cell[3]) const
{
    if (!cellMask || !(maskFlags & 1))
        return true;
    return inMask((std::uint64_t(cell[2]) * dimY + cell[1]) * dimX + cell[0]);
}

bool SRRectGrid::volumeMaskPasses(const std::uint16_t cell[3]) const
{
    if (!cellMask || !(maskFlags & 2))
        return true;
    return inMask((std::uint64_t(cell[2]) * dimY + cell[1]) * dimX + cell[0]);
}

// For a node that walk handles in one piece. walk stops at a mixed node only when its range is
// transparent, so passing it draws nothing; in any other node the cells share one mask state and
// the corner cell answers for them.
bool SRRectGrid::volumeMaskPassesInNode(const std::uint16_t cell[3], std::uint64_t node) const
{
    if (!cellMask || !nodeMaskMixed || !(maskFlags & 2))
        return true;
    if ((nodeMaskMixed[node >> 5] >> (node & 31)) & 1u)
        return true;
    return inMask((std::uint64_t(cell[2]) * dimY + cell[1]) * dimX + cell[0]);
}

namespace {

// Arguments and result of one thread. The record lives on the stack of the call that starts the
// thread, which must therefore join it before returning.
struct MaskTreeRecord
{
    SRRectGrid* kernel;
    std::uint64_t node;
    int threads;
    int result;
    SRRectGrid::Box box;
};

extern "C" void* maskTreeThreadMain(void* record)
{
    auto* r = static_cast<MaskTreeRecord*>(record);
    const SRRectGrid::Box box = r->box;
    r->result = r->kernel->markMixedNodes(r->node, box, r->threads);
    return nullptr;
}

}  // namespace

std::uint8_t SRRectGrid::buildMaskTree(std::uint64_t node, const Box& box, int threads)
{
    return markMixedNodes(node, box, threads) == 3 ? 1 : 0;
}

// Returns what the box holds: bit 1 for entries in the mask, bit 2 for entries outside it, so 3
// means mixed. maskFlags is not consulted; inverting the mask leaves a mixed node mixed.
int SRRectGrid::markMixedNodes(std::uint64_t node, const Box& box, int threads)
{
    int seen = 0;
    Box lower;
    Box upper;
    if (splitBox(box, lower, upper)) {
        if (threads > 1) {
            // The threads are divided between the halves, 5 into 2 and 3, and this thread takes
            // the upper half. The lower half is numbered from node + 1 and the upper from node +
            // cells(lower), as walk counts them.
            MaskTreeRecord record{this, node + 1, threads / 2, 0, lower};
            pthread_t thread;
            const bool started = pthread_create(&thread, nullptr, maskTreeThreadMain, &record) == 0;
            const int upperSeen = markMixedNodes(node + cells(lower), upper, threads - threads / 2);
            // A thread that could not start leaves its half to this one.
            if (started)
                pthread_join(thread, nullptr);
            else
                maskTreeThreadMain(&record);
            seen = record.result | upperSeen;
        } else {
            seen = markMixedNodes(node + 1, lower, 1) | markMixedNodes(node + cells(lower), upper, 1);
        }
    } else {
        // A box may reach past dimZ, where there are no mask entries. A box with no layer in the
        // grid returns 0 and does not change its parent's answer.
        for (int z = box.lo[2]; z < std::min<int>(box.hi[2], dimZ); ++z)
            for (int y = box.lo[1]; y < box.hi[1]; ++y)
                for (int x = box.lo[0]; x < box.hi[0]; ++x) {
                    const bool in = srPackedValue(cellMask, (std::uint64_t(z) * dimY + y) * dimX + x, cellMaskShift,
                                                  cellMaskEntryMask) != 0;
                    seen |= in ? 1 : 2;
                }
    }
    // Nodes of two threads may share a word.
    if (seen == 3)
        std::atomic_ref<std::uint32_t>(nodeMaskMixed[node >> 5]).fetch_or(1u << (node & 31), std::memory_order_relaxed);
    return seen;
}

// The old mask is dropped before anything is checked, so a false result leaves no mask in force.
// data is kept as a pointer, not copied, and must stay alive while the mask is used.
bool SRRectGrid::setCellMask(const std::uint32_t* data, int bits)
{
    std::free(nodeMaskMixed);
    nodeMaskMixed = nullptr;
    cellMask = nullptr;
    cellMaskEntryMask = 0;
    cellMaskShift = 0;
    int bitsLog2 = -1;
    switch (bits) {
    case 1: bitsLog2 = 0; break;
    case 2: bitsLog2 = 1; break;
    case 4: bitsLog2 = 2; break;
    case 8: bitsLog2 = 3; break;
    case 16: bitsLog2 = 4; break;
    default: break;
    }
    if (!data || bitsLog2 < 0 || isEmpty())
        return false;
    // One bit per slot, rounded up to whole words, so 33 slots take 2. The words must start at
    // zero because markMixedNodes only sets bits.
    nodeMaskMixed = static_cast<std::uint32_t*>(std::calloc((treeSlots() + 31) / 32, sizeof(std::uint32_t)));
    if (!nodeMaskMixed)
        return false;
    // These members come before buildMaskTree, whose threads read the mask through them.
    cellMask = data;
    cellMaskShift = bitsLog2;
    cellMaskEntryMask = bits == 16 ? 0xffffu : (1u << bits) - 1u;
    buildMaskTree(0, rootBox(), threadCount);
    return true;
}

// Stores each level with the inverse of the interval after it, as lineDistance expects, and
// returns the number of intervals. Positions must rise. After a return of 0, lines follow
// lineOffset and lineFrequency instead.
int SRRectGrid::setContourLevels(const float* positions, int count)
{
    std::free(contourLevels);
    contourLevels = nullptr;
    contourLevelCount = 0;
    if (!positions || count < 1)
        return 0;
    // The largest value the line data can hold, so the line data comes first.
    const float top = float(contourMask);
    // Of the levels below 0 only the last one is kept, of those above the
    // top only the first: the table then reaches just past both ends.
    int first = 0;
    while (first + 1 < count && positions[first + 1] < 0.0f)
        ++first;
    int last = count - 1;
    while (last > 0 && positions[last - 1] > top)
        --last;
    if (first > last)
        return 0;
    std::vector<float> kept;
    // The lowest level is mirrored at 0 and, further down, the highest at top, so that values
    // beyond them also lie in an interval. A single level of 100 with a top of 255 gives -100,
    // 100, 410 and a return of 2.
    if (positions[first] > 0.0f)
        kept.push_back(-positions[first]);
    kept.insert(kept.end(), positions + first, positions + last + 1);
    if (top > positions[last])
        kept.push_back(float(2 * contourMask) - positions[last]);
    // The bisection needs an interval.
    if (kept.size() < 2)
        return 0;
    contourLevels = static_cast<float*>(std::malloc(kept.size() * 2 * sizeof(float)));
    if (!contourLevels)
        return 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        contourLevels[2 * i] = kept[i];
        // The last level starts no interval; its 0 is not read, since lineDistance keeps lo at n -
        // 2 or below.
        contourLevels[2 * i + 1] = i + 1 < kept.size() ? float(1.0 / double(kept[i + 1] - kept[i])) : 0.0f;
    }
    contourLevelCount = std::uint32_t(kept.size());
    return int(kept.size()) - 1;
}

// The template bodies are in this file, so each lane type used elsewhere needs its instances here.
// intersectTrilinear needs no entry because the two functions that call it bring it in.
#define SR_RECT_GRID_BLOCKS(F)                                                                                    \
    template void SRRectGrid::intersectCellValue<F>(F&, const F*, const F*, F, F&, const std::uint16_t*, F*, F*,  \
                                                    F*, F&, F*) const;                                            \
    template void SRRectGrid::intersectNodeValues<F>(F&, const F*, const F*, F, F&, const std::uint16_t*, F*, F*, \
                                                     F*, F&, F*) const;                                           \
    template void SRRectGrid::intersectCornerValues<F>(F&, const F*, const F*, F, F&, const std::uint16_t*, F*,   \
                                                       F*, F*, F&, F*) const;                                     \
    template void SRRectGrid::rayPolynomial<F>(const F*, const F*, const F*, F*) const;                           \
    template F SRRectGrid::trilinear<F>(const F*, const F*) const;                                                \
    template void SRRectGrid::cellNormal<F>(const F*, const F*, const F*, F*) const;                              \
    template void SRRectGrid::sampleColor<F>(const std::uint16_t*, const F*, F, F*) const;

SR_RECT_GRID_BLOCKS(SRFloat1)
SR_RECT_GRID_BLOCKS(SRFloat4)
SR_RECT_GRID_BLOCKS(SRFloat8)

#undef SR_RECT_GRID_BLOCKS

}  // namespace tessaro
