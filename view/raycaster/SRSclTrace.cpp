#include "view/raycaster/SRScl.h"

#include "view/raycaster/SRRectGrid.h"
#include "view/raycaster/SRSclWalk.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessaro {

namespace {

constexpr float kSclInf = std::numeric_limits<float>::infinity();

// The largest node side whose cells compositing marches instead of
// splitting further.
constexpr int kSclMarchExtent = 4;

// How many cells compositing runs behind its table reads.
constexpr unsigned kSclEntryLag = 8;

struct SclEntry
{
    TreeCursor c;
    float t0;
    float t1;
    int entryFace;
};

enum class SclOrder
{
    // Near child by the origin's side of the split plane.
    Origin,
    // Near child by the direction's sign.
    Sign,
    // As Sign, but the child of the larger maximum first.
    Maximum
};

enum class SclVisit
{
    Finished,
    Descend,
    Stop
};

// The front-to-back walk of the cell tree shared by the three kernels.
// node(cursor, t0, t1) decides on a node of more than one cell, leaf(cursor,
// t0, t1, face) handles a cell of the grid; either returns Stop to end the
// cast. keep(cursor) may abandon a child before it is entered.
template <SclOrder Order, typename Node, typename Leaf, typename Keep>
void sclWalk(const SRScl& k, const SclRay& r, float tEnter, float tExit, int face, Node node, Leaf leaf, Keep keep)
{
    SclEntry stack[64];
    int top = 0;
    const CellBox root = k.rootBox();
    TreeCursor c{{root.lo[0], root.lo[1], root.lo[2]}, {root.hi[0], root.hi[1], root.hi[2]}, 2, 0, k.treeEntry(0),
                k.treeEntry(1)};
    if constexpr (Order == SclOrder::Maximum)
        c.mx |= 1u;
    float t0 = tEnter;
    float t1 = tExit;
    const int dims[3] = {k.dimX, k.dimY, k.dimZ};
    for (;;) {
        bool finished = true;
        if (c.hi[0] - c.lo[0] == 1 && c.hi[1] - c.lo[1] == 1 && c.hi[2] - c.lo[2] == 1) {
            const bool overhang = c.lo[0] + 1 >= dims[0] || c.lo[1] + 1 >= dims[1] || c.lo[2] + 1 >= dims[2];
            if (!overhang && leaf(c, t0, t1, face) == SclVisit::Stop)
                return;
        } else {
            const SclVisit v = node(c, t0, t1);
            if (v == SclVisit::Stop)
                return;
            if (v == SclVisit::Descend) {
                finished = false;
                const CellBox box{{c.lo[0], c.lo[1], c.lo[2]}, {c.hi[0], c.hi[1], c.hi[2]}};
                int s = 0;
                std::uint64_t k0 = 0;
                const int axis = SRScl::splitAxis(box, s, k0);
                // A child is its parent with one bound, its entry numbers
                // and a tightened minimum or maximum changed; made in place,
                // not copied from a fresh pair (the step stalled on its own
                // stores).
                const std::uint32_t m = k0 >= 2 ? k.treeEntry(c.pair) : 0u;
                const std::uint32_t mm = k0 >= 2 ? k.treeEntry(c.pair + 1) : 0u;
                const auto toLower = [&](TreeCursor& n) {
                    n.hi[axis] = std::uint16_t(s);
                    n.pair += 2;
                    n.node += 1;
                    if (k0 >= 2) {
                        if (m & 1u)
                            n.mn = m & ~1u;
                        if (mm & 1u)
                            n.mx = mm;
                    }
                };
                const auto toUpper = [&](TreeCursor& n) {
                    n.lo[axis] = std::uint16_t(s);
                    n.pair += k0;
                    n.node += k0;
                    if (k0 >= 2) {
                        if (!(m & 1u))
                            n.mn = m;
                        if (!(mm & 1u))
                            n.mx = mm | 1u;
                    }
                };
                const float plane = k.axisCoords[axis][2 * s];
                float t = (plane - r.o[axis]) * r.inv[axis];
                // A ray along the plane belongs to the upper child.
                if (std::isnan(t))
                    t = r.negative[axis] ? kSclInf : -kSclInf;
                const bool neg = r.negative[axis];
                const bool nearIsUpper = Order == SclOrder::Origin ? r.o[axis] > plane : neg;
                const auto toNear = [&](TreeCursor& n) { nearIsUpper ? toUpper(n) : toLower(n); };
                const auto toFar = [&](TreeCursor& n) { nearIsUpper ? toLower(n) : toUpper(n); };
                if constexpr (Order == SclOrder::Origin) {
                    const float lowerStart = neg ? std::max(t0, t) : t0;
                    const float lowerEnd = neg ? t1 : std::min(t1, t);
                    const float upperStart = neg ? t0 : std::max(t0, t);
                    const float upperEnd = neg ? std::min(t1, t) : t1;
                    const bool lowerLive = lowerStart < lowerEnd;
                    const bool upperLive = upperStart < upperEnd;
                    if (!lowerLive) {
                        toUpper(c);
                        t0 = upperStart;
                        t1 = upperEnd;
                    } else if (!upperLive) {
                        toLower(c);
                        t0 = lowerStart;
                        t1 = lowerEnd;
                    } else {
                        SclEntry& later = stack[top++];
                        later.c = c;
                        toFar(later.c);
                        later.t0 = nearIsUpper ? lowerStart : upperStart;
                        later.t1 = nearIsUpper ? lowerEnd : upperEnd;
                        later.entryFace = face;
                        toNear(c);
                        t0 = nearIsUpper ? upperStart : lowerStart;
                        t1 = nearIsUpper ? upperEnd : lowerEnd;
                    }
                } else {
                    if (!(t0 < t)) {
                        toFar(c);
                    } else if (!(t < t1)) {
                        toNear(c);
                    } else {
                        SclEntry later{c, std::max(t0, t), t1, axis};
                        toFar(later.c);
                        toNear(c);
                        t1 = std::min(t1, t);
                        // Maximum intensity takes the larger maximum first,
                        // the far child on a tie: order does not change a
                        // maximum, and a high one prunes more.
                        if constexpr (Order == SclOrder::Maximum)
                            if (!(c.mx > later.c.mx)) {
                                std::swap(c, later.c);
                                std::swap(t0, later.t0);
                                std::swap(t1, later.t1);
                                std::swap(face, later.entryFace);
                            }
                        if (keep(later.c))
                            stack[top++] = later;
                    }
                    if (!keep(c))
                        finished = true;
                }
            }
        }
        if (!finished)
            continue;
        if (top == 0)
            return;
        const SclEntry& e = stack[--top];
        c = e.c;
        t0 = e.t0;
        t1 = e.t1;
        face = e.entryFace;
    }
}

}  // namespace

float SRScl::trilinear(const float f[3], const float c[8])
{
    const float x00 = c[0] + (c[1] - c[0]) * f[0];
    const float x10 = c[2] + (c[3] - c[2]) * f[0];
    const float x01 = c[4] + (c[5] - c[4]) * f[0];
    const float x11 = c[6] + (c[7] - c[6]) * f[0];
    const float y0 = x00 + (x10 - x00) * f[1];
    const float y1 = x01 + (x11 - x01) * f[1];
    return y0 + (y1 - y0) * f[2];
}

void SRScl::localCoordinates(const std::uint16_t cell[3], const float p[3], float f[3]) const
{
    for (int a = 0; a < 3; ++a)
        f[a] = (p[a] - axisCoords[a][2 * cell[a]]) * axisCoords[a][2 * cell[a] + 1];
}

namespace {

// What a composite carries from cell to cell: the running colour (held
// here, not in the caller's record, which the table reads might alias), the
// front value unless something broke the run, and the table entries of the
// last few cells, composited kSclEntryLag cells later: an entry is a cache
// miss on dense data (the table is tens of megabytes), and the next cells'
// values do not wait for it. Order is kept, so the pixel is the same; cells
// met after a stop are dropped. The march copies it into its own frame, so
// that the scalars stay in registers.
struct SclCarry
{
    float sum[4];
    bool touched;
    bool frontValid;
    float frontValue;
    std::uint32_t result;
    float stopT;
    unsigned pendingFirst;
    unsigned pendingCount;
    // A table entry, or null for a colour of the cell's own in
    // pendingValue.
    const float* pendingEntry[kSclEntryLag];
    float pendingExit[kSclEntryLag];
    float pendingValue[kSclEntryLag][4];

    // A' = A + (1 - A) a, and the colour premultiplied by the opacity:
    // C' = C + (1 - A) a c, divided by A' once at the end (the record keeps
    // the opacity-weighted mean). True once A' passes 0.99.
    [[gnu::always_inline]] bool composite(const float rgb[3], float a, float exit)
    {
        const float acc = sum[3];
        const float w = (1.0f - acc) * a;
        const float next = acc + w;
        for (int ch = 0; ch < 3; ++ch)
            sum[ch] += w * rgb[ch];
        sum[3] = next;
        touched = true;
        if (next > 0.99f) {
            stopT = exit;
            result = ~0u;
            return true;
        }
        return false;
    }
    [[gnu::always_inline]] bool compositeOldest()
    {
        const float* e = pendingEntry[pendingFirst] ? pendingEntry[pendingFirst] : pendingValue[pendingFirst];
        const float exit = pendingExit[pendingFirst];
        pendingFirst = (pendingFirst + 1) % kSclEntryLag;
        --pendingCount;
        return composite(e, e[3], exit);
    }
    bool flush()
    {
        while (pendingCount > 0)
            if (compositeOldest()) {
                pendingCount = 0;
                return true;
            }
        return false;
    }
    [[gnu::always_inline]] bool defer(const float* entry, float exit)
    {
        _mm_prefetch(reinterpret_cast<const char*>(entry), _MM_HINT_NTA);
        if (pendingCount == kSclEntryLag && compositeOldest()) {
            pendingCount = 0;
            return true;
        }
        const unsigned slot = (pendingFirst + pendingCount) % kSclEntryLag;
        pendingEntry[slot] = entry;
        pendingExit[slot] = exit;
        ++pendingCount;
        return false;
    }
    // A colour and opacity of the caller's, in turn with the entries.
    [[gnu::always_inline]] bool deferValue(const float rgb[3], float a, float exit)
    {
        if (pendingCount == kSclEntryLag && compositeOldest()) {
            pendingCount = 0;
            return true;
        }
        const unsigned slot = (pendingFirst + pendingCount) % kSclEntryLag;
        pendingEntry[slot] = nullptr;
        pendingValue[slot][0] = rgb[0];
        pendingValue[slot][1] = rgb[1];
        pendingValue[slot][2] = rgb[2];
        pendingValue[slot][3] = a;
        pendingExit[slot] = exit;
        ++pendingCount;
        return false;
    }
};

// clampIndex of the pre-integration lookup without branches: NaN and
// values at or below 0 give 0 (max takes its second operand on NaN),
// values past the last bin the last.
[[gnu::always_inline]] inline int srBin(float scaled, float last)
{
    const __m128 v = _mm_min_ss(_mm_max_ss(_mm_set_ss(scaled), _mm_setzero_ps()), _mm_set_ss(last));
    return _mm_cvttss_si32(v);
}

// The front-to-back composite of one ray through the brick grid or the
// tree's small nodes.
class SclCompositor
{
public:
    SclCompositor(const SRScl& k, const SclRay& r, const float colour[4])
        : k(k), r(r), dims{k.dimX, k.dimY, k.dimZ},
          table(k.colorTable && k.preintegrationTable && k.transparentRangeTable),
          sixteen(k.valueShift == 4), offset(float(k.valueOffset)), scale(k.valueScale),
          valueBins(float(k.valueBins)), lastValueBin(float(k.valueBins - 1)),
          lastLengthBin(float(k.lengthBins - 1)), range(RangeCodes::of(k))
    {
        for (int ch = 0; ch < 3; ++ch)
            carry.sum[ch] = colour[ch] * colour[3];
        carry.sum[3] = colour[3];
        carry.touched = false;
        carry.frontValid = false;
        carry.frontValue = 0.0f;
        carry.result = 0;
        carry.stopT = 0.0f;
        carry.pendingFirst = 0;
        carry.pendingCount = 0;
    }

    const SRScl& k;
    const SclRay& r;
    const int dims[3];
    const bool table;
    const bool sixteen;
    const float offset;
    const float scale;
    const float valueBins;
    const float lastValueBin;
    const float lastLengthBin;
    const RangeCodes range;
    SclCarry carry;
    // The last range of a marched cell of one colour: its colour and the
    // logarithm of its transparency.
    // No range: a key past every pair of codes.
    std::uint64_t uniformKey = ~std::uint64_t(0);
    float uniformColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SRFloat1 uniformLog{0.0f};

    // The corners of a cell as the x-lower corners (x, y, z), (x, y+1, z),
    // (x, y, z+1), (x, y+1, z+1) and the x-upper ones in the same order:
    // 16-bit values as four pairs.
    [[gnu::always_inline]] void corners(const std::uint16_t cell[3], __m128& lower, __m128& upper) const
    {
        if (sixteen) {
            const std::size_t sy = std::size_t(dims[0]);
            const std::size_t sz = sy * std::size_t(dims[1]);
            const std::size_t i = cell[0] + sy * cell[1] + sz * cell[2];
            const auto* v = reinterpret_cast<const unsigned char*>(k.values);
            std::uint32_t q[4];
            std::memcpy(&q[0], v + 2 * i, 4);
            std::memcpy(&q[1], v + 2 * (i + sy), 4);
            std::memcpy(&q[2], v + 2 * (i + sz), 4);
            std::memcpy(&q[3], v + 2 * (i + sz + sy), 4);
            const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            lower = _mm_cvtepi32_ps(_mm_and_si128(pairs, _mm_set1_epi32(0xffff)));
            upper = _mm_cvtepi32_ps(_mm_srli_epi32(pairs, 16));
            return;
        }
        float c[8];
        k.cellCorners(cell, c);
        lower = _mm_setr_ps(c[0], c[2], c[4], c[6]);
        upper = _mm_setr_ps(c[1], c[3], c[5], c[7]);
    }

    // SRScl::trilinear at the point of t in the cell, normalised: the same
    // operations in the same order, the four x steps at once.
    [[gnu::always_inline]] float valueAt(const std::uint16_t cell[3], __m128 lower, __m128 upper, float t) const
    {
        const float* cx = k.axisCoords[0] + 2 * cell[0];
        const float* cy = k.axisCoords[1] + 2 * cell[1];
        const float* cz = k.axisCoords[2] + 2 * cell[2];
        const float f[3] = {(r.o[0] + t * r.d[0] - cx[0]) * cx[1], (r.o[1] + t * r.d[1] - cy[0]) * cy[1],
                            (r.o[2] + t * r.d[2] - cz[0]) * cz[1]};
        const __m128 x = _mm_add_ps(lower, _mm_mul_ps(_mm_sub_ps(upper, lower), _mm_set1_ps(f[0])));
        const __m128 from = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 to = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 y = _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), _mm_set1_ps(f[1])));
        const float y0 = _mm_cvtss_f32(y);
        const float y1 = _mm_cvtss_f32(_mm_movehl_ps(y, y));
        return (y0 + (y1 - y0) * f[2] - offset) * scale;
    }

    // One enabled cell's pre-integrated segment [t0, t1] into c. A segment
    // of transparent bins absorbs nothing and is left out. True at a stop.
    [[gnu::always_inline]] bool segment(SclCarry& c, const std::uint16_t cell[3], float t0, float t1)
    {
        __m128 lower;
        __m128 upper;
        corners(cell, lower, upper);
        if (!c.frontValid)
            c.frontValue = valueAt(cell, lower, upper, t0);
        const float back = valueAt(cell, lower, upper, t1);
        const float front = c.frontValue;
        c.frontValue = back;
        c.frontValid = true;
        if (!table) {
            SRFloat1 rgba[4];
            k.classifySegment(SRFloat1(front), SRFloat1(back), SRFloat1((t1 - t0) * k.invCellDiagonal), rgba);
            const float rgb[3] = {rgba[0].v, rgba[1].v, rgba[2].v};
            return c.composite(rgb, rgba[3].v, t1);
        }
        const int bins = k.valueBins;
        const int i = srBin(front * valueBins, lastValueBin);
        const int j = srBin(back * valueBins, lastValueBin);
        if (k.transparentRangeTable[i * bins + j])
            return false;
        // A cell of one colour takes it with the opacity of its own length,
        // as a node of one colour does, not of the table's length bin.
        if (range.bins) {
            const __m128 low = _mm_min_ps(lower, upper);
            const __m128 high = _mm_max_ps(lower, upper);
            const __m128 low2 = _mm_min_ps(low, _mm_movehl_ps(low, low));
            const __m128 high2 = _mm_max_ps(high, _mm_movehl_ps(high, high));
            const auto mn = std::uint32_t(_mm_cvttss_si32(_mm_min_ss(low2, _mm_shuffle_ps(low2, low2, 1))));
            const auto mx = std::uint32_t(_mm_cvttss_si32(_mm_max_ss(high2, _mm_shuffle_ps(high2, high2, 1))));
            if (range.uniform[range.at(mn, mx)]) {
                // correctOpacity with the colour and its logarithm kept for
                // the run of cells of the same range (the inside of a body).
                const std::uint64_t key = std::uint64_t(mn) | std::uint64_t(mx) << 16;
                if (key != uniformKey) {
                    uniformKey = key;
                    k.classify((k.normalised(float(mn)) + k.normalised(float(mx))) * 0.5f, uniformColour);
                    uniformLog = fastLog2(SRFloat1(1.0f) - SRFloat1(uniformColour[3]));
                }
                const SRFloat1 length((t1 - t0) * k.invOpacityDistance);
                const float a = uniformColour[3] == 1.0f ? 1.0f : (SRFloat1(1.0f) - fastExp2(length * uniformLog)).v;
                return c.deferValue(uniformColour, a, t1);
            }
        }
        const int l = srBin((t1 - t0) * k.invCellDiagonal * float(k.lengthBins), lastLengthBin);
        return c.defer(k.preintegrationTable + 4 * (std::size_t(i * bins + j) * std::size_t(k.lengthBins) + l), t1);
    }

    // The first cell or brick of [lo, hi) on axis a that the ray meets at
    // t0, its step and the distance to its exit plane (infinite for the
    // last): cell or brick j spans planes j * size to min((j + 1) * size,
    // the last point), at the distances the tree's splits give them. A ray
    // along the axis's planes stays in the one whose lower plane is at or
    // below its origin, as the tree puts it in the upper child.
    void enter(int a, int lo, int hi, int size, float t0, int& index, int& step, float& exit) const
    {
        const float* coord = k.axisCoords[a];
        const int last = dims[a] - 1;
        const auto plane = [&](int j) { return coord[2 * std::min(j * size, last)]; };
        // Each search keeps the answer in [j, h]: the planes' distances rise
        // along the ray, so the first one past t0 is found by halving.
        int j = lo;
        int h = hi - 1;
        if (std::isinf(r.inv[a])) {
            while (j < h) {
                const int m = (j + h + 1) / 2;
                if (plane(m) > r.o[a])
                    h = m - 1;
                else
                    j = m;
            }
            step = 0;
            index = j;
            exit = kSclInf;
            return;
        }
        if (!r.negative[a]) {
            // The first j whose upper plane lies past t0 (the last if none).
            while (j < h) {
                const int m = (j + h) / 2;
                if ((plane(m + 1) - r.o[a]) * r.inv[a] > t0)
                    h = m;
                else
                    j = m + 1;
            }
            step = 1;
        } else {
            // The last j whose lower plane lies past t0 (the first if none).
            while (j < h) {
                const int m = (j + h + 1) / 2;
                if ((plane(m) - r.o[a]) * r.inv[a] > t0)
                    j = m;
                else
                    h = m - 1;
            }
            step = -1;
        }
        index = j;
        exit = exitAfter(a, j, step, lo, hi, size);
    }
    // The exit plane's distance after stepping to j on axis a.
    [[gnu::always_inline]] float exitAfter(int a, int j, int step, int lo, int hi, int size) const
    {
        if (step > 0 ? j + 1 >= hi : j <= lo)
            return kSclInf;
        const int p = std::min((step > 0 ? j + 1 : j) * size, dims[a] - 1);
        return (k.axisCoords[a][2 * p] - r.o[a]) * r.inv[a];
    }

    // The cells of a box marched front to back: each cell gets the interval
    // the tree gives it, and cells of an empty interval (a ray through an
    // edge) are skipped. A tree node may hold cells past the last point or
    // masked cells; a brick holds neither. True at a stop.
    template <bool Brick>
    bool march(const int lo[3], const int hi[3], float t0, float t1)
    {
        int cell[3];
        int step[3];
        float next[3];
        for (int a = 0; a < 3; ++a)
            enter(a, lo[a], hi[a], 1, t0, cell[a], step[a], next[a]);
        SclCarry c = carry;
        bool stopped = false;
        float ta = t0;
        for (;;) {
            int a = next[1] < next[0] ? 1 : 0;
            if (next[2] < next[a])
                a = 2;
            const float tb = std::min(next[a], t1);
            if (ta < tb &&
                (Brick || (cell[0] + 1 < dims[0] && cell[1] + 1 < dims[1] && cell[2] + 1 < dims[2]))) {
                const std::uint16_t at[3] = {std::uint16_t(cell[0]), std::uint16_t(cell[1]), std::uint16_t(cell[2])};
                if (!Brick && !k.cellEnabled(at)) {
                    c.frontValid = false;
                } else if (segment(c, at, ta, tb)) {
                    stopped = true;
                    break;
                }
            }
            if (!(next[a] < t1))
                break;
            ta = next[a];
            cell[a] += step[a];
            next[a] = exitAfter(a, cell[a], step[a], lo[a], hi[a], 1);
        }
        carry = c;
        return stopped;
    }

    // A node or brick of one colour: its colour with the opacity of its
    // length. True at a stop.
    bool constant(SclCarry& c, std::uint32_t mn, std::uint32_t mx, float t0, float t1) const
    {
        c.frontValid = false;
        if (c.flush())
            return true;
        const float minN = k.normalised(float(mn));
        const float maxN = k.normalised(float(mx));
        float rgba[4];
        k.classify((minN + maxN) * 0.5f, rgba);
        const float a = correctOpacity(SRFloat1(rgba[3]), SRFloat1((t1 - t0) * k.invOpacityDistance)).v;
        return c.composite(rgba, a, t1);
    }

    // A chunk of exit planes per axis for the brick march: planes[a][m] is
    // the exit plane after m more steps. fillPlanes writes entries from
    // slot on, from the cell the chunk starts at, up to the first one at or
    // past t1 (the march never reads beyond it); an axis the ray runs along
    // never steps.
    static constexpr unsigned kPlaneChunk = 64;
    float planes[3][kPlaneChunk];
    void fillPlanes(int a, int cell, int step, unsigned slot, float t1)
    {
        float* out = planes[a];
        if (step == 0 || !(out[slot - 1] < t1))
            return;
        const float* coord = k.axisCoords[a];
        const float o = r.o[a];
        const float inv = r.inv[a];
        // As exitAfter: the last cell before the last point (or the first)
        // has no exit plane.
        const int end = step > 0 ? dims[a] - 3 : 1;
        for (int j = cell + step * int(slot); slot < kPlaneChunk; ++slot, j += step) {
            if (step > 0 ? j > end : j < end) {
                out[slot] = kSclInf;
                return;
            }
            const float t = (coord[2 * (step > 0 ? j + 1 : j)] - o) * inv;
            out[slot] = t;
            if (!(t < t1))
                return;
        }
    }

    // The cells of the whole ray front to back, each brick of kBrick^3
    // cells judged by its range as the march enters it: the cells of a
    // transparent brick are stepped over, a brick of one colour is
    // composited whole from where the ray enters it to where it leaves, the
    // others cell by cell. One march for the ray, so that a brick costs no
    // new start.
    void bricks(const RangeCodes& range, float t0, float t1)
    {
        enum class Kind
        {
            Clear,
            Uniform,
            Mixed
        };
        int cell[3];
        int step[3];
        float first[3];
        for (int a = 0; a < 3; ++a)
            enter(a, 0, dims[a] - 1, 1, t0, cell[a], step[a], first[a]);
        // Each axis's exit planes, step after step, are worked out a chunk
        // ahead, so that the march's choice of axis is a comparison of three
        // registers and a load, with no store and reload of an array
        // indexed by the axis on its path from cell to cell.
        planes[0][0] = first[0];
        planes[1][0] = first[1];
        planes[2][0] = first[2];
        int from[3] = {cell[0], cell[1], cell[2]};
        for (int a = 0; a < 3; ++a)
            fillPlanes(a, from[a], step[a], 1, t1);
        int brick[3] = {cell[0] / SRScl::kBrick, cell[1] / SRScl::kBrick, cell[2] / SRScl::kBrick};
        std::uint32_t mn = 0;
        std::uint32_t mx = 0;
        const auto judge = [&]() {
            const std::uint32_t rb = k.brickRange(brick[0], brick[1], brick[2]);
            mn = rb & 0xffffu;
            mx = rb >> 16;
            const std::uint32_t at = range.at(mn, mx);
            return range.transparent[at] ? Kind::Clear : range.uniform[at] ? Kind::Uniform : Kind::Mixed;
        };
        Kind kind = judge();
        SclCarry c = carry;
        if (kind != Kind::Mixed)
            c.frontValid = false;
        float brickStart = t0;
        float ta = t0;
        int c0 = cell[0];
        int c1 = cell[1];
        int c2 = cell[2];
        const int step0 = step[0];
        const int step1 = step[1];
        const int step2 = step[2];
        unsigned i0 = 0;
        unsigned i1 = 0;
        unsigned i2 = 0;
        float n0 = planes[0][0];
        float n1 = planes[1][0];
        float n2 = planes[2][0];
        for (;;) {
            // The nearest plane, the lowest axis on ties.
            const bool s1 = n1 < n0;
            const float n01 = s1 ? n1 : n0;
            const bool s2 = n2 < n01;
            const float near = s2 ? n2 : n01;
            const float tb = std::min(near, t1);
            if (kind == Kind::Mixed && ta < tb) {
                const std::uint16_t at[3] = {std::uint16_t(c0), std::uint16_t(c1), std::uint16_t(c2)};
                if (segment(c, at, ta, tb))
                    break;
            }
            if (!(near < t1)) {
                if (kind == Kind::Uniform && brickStart < t1)
                    constant(c, mn, mx, brickStart, t1);
                break;
            }
            ta = near;
            const int a0 = int(!s1 & !s2);
            const int a1 = int(s1 & !s2);
            const int a2 = int(s2);
            c0 += a0 * step0;
            c1 += a1 * step1;
            c2 += a2 * step2;
            i0 += unsigned(a0);
            i1 += unsigned(a1);
            i2 += unsigned(a2);
            if ((i0 | i1 | i2) & kPlaneChunk) {
                // One axis used up its chunk: the next one starts there.
                const int a = (i0 & kPlaneChunk) ? 0 : (i1 & kPlaneChunk) ? 1 : 2;
                const int at[3] = {c0, c1, c2};
                planes[a][0] = exitAfter(a, at[a], step[a], 0, dims[a] - 1, 1);
                fillPlanes(a, at[a], step[a], 1, t1);
                (a == 0 ? i0 : a == 1 ? i1 : i2) = 0;
            }
            n0 = planes[0][i0];
            n1 = planes[1][i1];
            n2 = planes[2][i2];
            const int into0 = c0 / SRScl::kBrick;
            const int into1 = c1 / SRScl::kBrick;
            const int into2 = c2 / SRScl::kBrick;
            if ((into0 ^ brick[0]) | (into1 ^ brick[1]) | (into2 ^ brick[2])) {
                if (kind == Kind::Uniform && brickStart < ta && constant(c, mn, mx, brickStart, ta))
                    break;
                brick[0] = into0;
                brick[1] = into1;
                brick[2] = into2;
                kind = judge();
                if (kind != Kind::Mixed)
                    c.frontValid = false;
                brickStart = ta;
            }
        }
        carry = c;
    }
};

}  // namespace

std::uint32_t SRScl::traceComposite(const float origin[3], const float dir[3], float tNear, float& tFar,
                                    float colour[4]) const
{
    if (!values || !minMaxTree || isEmpty())
        return 0;
    const SclRay r = sclRay(origin, dir);
    float tEnter = 0.0f;
    float tExit = 0.0f;
    int face = 3;
    if (!sclClip(*this, r, tNear, tFar, tEnter, tExit, face) || !(tEnter < tExit))
        return 0;
    SclCompositor w(*this, r, colour);
    const RangeCodes range = RangeCodes::of(*this);
    // The bricks need the range tables' codes; a cell mask (whose nodes the
    // tree marks) or missing tables take the tree, whose nodes that need
    // splitting are marched cell by cell once they are small.
    if (brickRanges && range.bins && !cellMask) {
        w.bricks(range, tEnter, tExit);
    } else {
        const auto node = [&](const TreeCursor& c, float t0, float t1) {
            if (range.needsSplit(*this, c.lo, c.node, c.mn, c.mx)) {
                if (c.hi[0] - c.lo[0] > kSclMarchExtent || c.hi[1] - c.lo[1] > kSclMarchExtent ||
                    c.hi[2] - c.lo[2] > kSclMarchExtent)
                    return SclVisit::Descend;
                const int lo[3] = {c.lo[0], c.lo[1], c.lo[2]};
                const int hi[3] = {c.hi[0], c.hi[1], c.hi[2]};
                return w.march<false>(lo, hi, t0, t1) ? SclVisit::Stop : SclVisit::Finished;
            }
            if (!nodeEnabled(c.lo, c.node) || range.isTransparent(*this, c.mn, c.mx)) {
                w.carry.frontValid = false;
                return SclVisit::Finished;
            }
            return w.constant(w.carry, c.mn, c.mx, t0, t1) ? SclVisit::Stop : SclVisit::Finished;
        };
        const auto leaf = [&](const TreeCursor& c, float t0, float t1, int) {
            if (!cellEnabled(c.lo)) {
                w.carry.frontValid = false;
                return SclVisit::Finished;
            }
            return w.segment(w.carry, c.lo, t0, t1) ? SclVisit::Stop : SclVisit::Finished;
        };
        sclWalk<SclOrder::Origin>(*this, r, tEnter, tExit, face, node, leaf, [](const TreeCursor&) { return true; });
    }
    w.carry.flush();
    // A record nothing reached keeps its colour; one that absorbed nothing
    // has colour 0.
    if (w.carry.touched) {
        const float inv = 1.0f / w.carry.sum[3];
        const float weight = inv <= FLT_MAX ? inv : 0.0f;
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] = w.carry.sum[ch] * weight;
        colour[3] = w.carry.sum[3];
    }
    if (w.carry.result)
        tFar = w.carry.stopT;
    return w.carry.result;
}

float SRScl::maxIntensityStart(const float o[3], const float d[3], float tEnter) const
{
    // The cell of the entry point, by interpolation search per axis.
    const int dims[3] = {dimX, dimY, dimZ};
    float p[3];
    std::uint16_t cell[3];
    for (int a = 0; a < 3; ++a) {
        p[a] = o[a] + tEnter * d[a];
        const float* coord = axisCoords[a];
        int lo = 0;
        int hi = dims[a] - 1;
        int found = -1;
        if (dims[a] < 3)
            found = 0;
        while (found < 0 && lo + 1 < hi) {
            const float fraction = (p[a] - coord[2 * lo]) / (coord[2 * hi] - coord[2 * lo]) * float(hi - lo);
            const int step = fraction > 0.0f ? int(std::min(fraction, float(hi - lo))) : 0;
            const int g = std::clamp(lo + step, lo, hi - 1);
            if (coord[2 * g] > p[a])
                hi = g;
            else if (p[a] > coord[2 * (g + 1)])
                lo = g + 1;
            else
                found = g;
        }
        // A bracket closed on the last point (an entry point rounded onto
        // or past the far face) means the last cell, never one past it.
        cell[a] = std::uint16_t(std::min(found >= 0 ? found : lo, dims[a] - 2));
    }
    float corners[8];
    float f[3];
    cellCorners(cell, corners);
    localCoordinates(cell, p, f);
    return std::max(0.0f, trilinear(f, corners));
}

std::uint32_t SRScl::traceMaxIntensity(const float origin[3], const float dir[3], float tNear, float& tFar,
                                       float colour[4]) const
{
    if (!values || !minMaxTree || isEmpty() || tNear > tFar)
        return 0;
    const SclRay r = sclRay(origin, dir);
    float tEnter = 0.0f;
    float tExit = 0.0f;
    int face = 3;
    if (!sclClip(*this, r, tNear, tFar, tEnter, tExit, face) || !(tEnter <= tExit))
        return 0;
    float best = maxIntensityStart(r.o, r.d, tEnter);
    float f[3];
    const auto node = [&](const TreeCursor& c, float, float) {
        return float(c.mx) > best ? SclVisit::Descend : SclVisit::Finished;
    };
    const auto leaf = [&](const TreeCursor& c, float, float t1, int) {
        float v[8];
        cellCorners(c.lo, v);
        if (*std::max_element(v, v + 8) > best) {
            float q[3];
            for (int a = 0; a < 3; ++a)
                q[a] = r.o[a] + t1 * r.d[a];
            localCoordinates(c.lo, q, f);
            best = std::max(best, trilinear(f, v));
        }
        return SclVisit::Finished;
    };
    const auto keep = [&](const TreeCursor& c) { return float(c.mx) > best; };
    sclWalk<SclOrder::Maximum>(*this, r, tEnter, tExit, face, node, leaf, keep);
    const float n = normalised(best);
    if (colorTable && colorCount > 0) {
        classify(n, colour);
    } else {
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] = uniformColor[ch];
        colour[3] = std::min(n, 1.0f);
    }
    return 0;
}

float SRScl::firstCubicCrossing(float a3, float a2, float a1, float a0) const
{
    if ((solidAbove && a0 >= 0.0f) || (solidBelow && a0 <= 0.0f))
        return 0.0f;
    const float eps = float(crossingTolerance) * 1e-6f;
    if (std::abs(a3) < eps && std::abs(a2) < eps) {
        const float u = -a0 / a1;
        return u >= 0.0f && u < 1.0f ? u : -1.0f;
    }
    if (std::abs(a3) < eps) {
        const float disc = a1 * a1 - 4.0f * a2 * a0;
        if (disc <= 0.0f)
            return -1.0f;
        const float root = std::sqrt(disc);
        const float r1 = (-a1 - root) * (0.5f / a2);
        const float r2 = (root - a1) * (0.5f / a2);
        float best = 1.0f;
        if (r1 > 0.0f && r1 < 1.0f)
            best = r1;
        if (r2 > 0.0f && r2 < best)
            best = r2;
        return best == 1.0f ? -1.0f : best;
    }
    const auto at = [&](float u) { return ((a3 * u + a2) * u + a1) * u + a0; };
    float lo = 0.0f;
    float hi = 1.0f;
    float flo = a0;
    float fhi = a3 + a2 + a1 + a0;
    const float q = 4.0f * a2 * a2 - 12.0f * a3 * a1;
    if (q > 0.0f) {
        // The derivative's roots cut [0, 1] into monotone pieces; the
        // bracket keeps the first sign change.
        const float root = std::sqrt(q);
        const float e[2] = {(-2.0f * a2 - root) / (6.0f * a3), (root - 2.0f * a2) / (6.0f * a3)};
        for (float x : e)
            if (lo < x && x < hi) {
                const float fx = at(x);
                if (a0 * fx < 0.0f) {
                    hi = x;
                    fhi = fx;
                } else {
                    lo = x;
                    flo = fx;
                }
            }
    }
    if (flo * fhi > 0.0f)
        return -1.0f;
    for (int step = 0; step < 3; ++step) {
        const float m = lo + (hi - lo) * flo / (flo - fhi);
        const float fm = at(m);
        if (fm * flo < 0.0f) {
            hi = m;
            fhi = fm;
        } else {
            lo = m;
            flo = fm;
        }
    }
    return lo + (hi - lo) * flo / (flo - fhi);
}

bool SRScl::contourDistance(float q, float& b) const
{
    if (contourLevels) {
        // A table of fewer than two levels has no interval to measure in.
        if (contourLevelCount < 2)
            return false;
        const auto level = [&](std::uint32_t i) { return contourLevels[2 * i]; };
        std::uint32_t lo = q >= level(contourLevelCount - 1) ? contourLevelCount - 2 : 0;
        std::uint32_t hi = q <= level(0) ? 1 : contourLevelCount - 1;
        while (lo + 1 < hi) {
            const std::uint32_t mid = (lo + hi) >> 1;
            if (q > level(mid))
                lo = mid;
            else
                hi = mid;
        }
        b = (q - level(lo)) * contourLevels[2 * lo + 1];
        b = std::min(b, 1.0f - b);
    } else {
        const float d = (q + lineOffset) * lineFrequency;
        b = std::abs(d - std::nearbyint(d));
    }
    return true;
}

void SRScl::surfaceColour(const std::uint16_t cell[3], const float f[3], float x, float colour[4]) const
{
    const auto fieldAt = [&](const std::uint32_t* field, std::uint32_t shift, std::uint32_t mask) {
        float c[8];
        for (int q = 0; q < 8; ++q) {
            const std::uint64_t i = (cell[0] + (q & 1)) +
                                    std::uint64_t(dimX) * ((cell[1] + ((q >> 1) & 1)) +
                                                           std::uint64_t(dimY) * (cell[2] + ((q >> 2) & 1)));
            c[q] = float(srPackedValue(field, i, int(shift), mask));
        }
        return trilinear(f, c);
    };
    if (!colourField) {
        std::copy(uniformColor, uniformColor + 4, colour);
    } else {
        const float c = colourField == values ? x : fieldAt(colourField, colourShift, colourMask);
        classify((c - float(colourOffset)) * colourScale, colour);
    }
    if (!contourField || (contourField == values && x == isoValue))
        return;
    const float q = contourField == values ? x : fieldAt(contourField, contourShift, contourMask);
    float b = 0.0f;
    if (!contourDistance(q, b))
        return;
    if (b <= lineWidth) {
        std::copy(lineColour, lineColour + 3, colour);
    } else if (b < lineWidth + lineFade) {
        const float t = (b - lineWidth) * invLineFade;
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] = (1.0f - t) * lineColour[ch] + t * colour[ch];
    }
}

void SRScl::gradientNormal(const float c[8], const float f[3], const float reciprocal[3], float n[3]) const
{
    const float w[3][2] = {{1.0f - f[0], f[0]}, {1.0f - f[1], f[1]}, {1.0f - f[2], f[2]}};
    float g[3] = {0.0f, 0.0f, 0.0f};
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
            // Low-side corner minus high-side corner: towards falling values.
            g[0] += w[1][j] * w[2][k] * (c[2 * j + 4 * k] - c[1 + 2 * j + 4 * k]);
            g[1] += w[0][j] * w[2][k] * (c[j + 4 * k] - c[j + 2 + 4 * k]);
            g[2] += w[0][j] * w[1][k] * (c[j + 2 * k] - c[j + 2 * k + 4]);
        }
    for (int a = 0; a < 3; ++a)
        g[a] *= reciprocal[a];
    const float length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    for (int a = 0; a < 3; ++a)
        n[a] = length > 0.0f ? g[a] / length : 0.0f;
}

CellCubic SRScl::cellCubic(const CellSegment& s, const float corners[8])
{
    return sclCellCubic(s, corners, trilinear(s.f, corners));
}

bool SRScl::solidReach(float mn, float mx) const
{
    return (solidAbove || isoValue >= mn) && (solidBelow || isoValue <= mx);
}

bool SRScl::cellIsoHit(const float o[3], const float d[3], float t0, float& t1, const std::uint16_t cell[3],
                       SclIsoHit& hit) const
{
    if (t0 > t1 || (t0 == t1 && !probeOnly))
        return false;
    float* v = hit.corners;
    cellCorners(cell, v);
    if (!solidReach(*std::min_element(v, v + 8), *std::max_element(v, v + 8)))
        return false;
    float p[3];
    CellSegment seg;
    for (int a = 0; a < 3; ++a)
        p[a] = o[a] + t0 * d[a];
    localCoordinates(cell, p, seg.f);
    for (int a = 0; a < 3; ++a)
        seg.g[a] = (t1 - t0) * d[a] * axisCoords[a][2 * cell[a] + 1];
    CellCubic cubic = cellCubic(seg, v);
    cubic.a0 -= isoValue;
    const float a0 = cubic.a0;
    const float u = firstCubicCrossing(cubic);
    if (u < 0.0f)
        return false;
    t1 = t0 + u * (t1 - t0);
    for (int a = 0; a < 3; ++a) {
        hit.local[a] = seg.f[a] + u * seg.g[a];
        hit.reciprocal[a] = axisCoords[a][2 * cell[a] + 1];
        hit.cell[a] = cell[a];
    }
    hit.value = u > 0.0f ? isoValue : a0 + isoValue;
    return true;
}

void SRScl::finishIsoHit(const float forward[3], const float dir[3], const SclIsoHit& hit, float* colour,
                         float* hitNormal) const
{
    if (colour)
        surfaceColour(hit.cell, hit.local, hit.value, colour);
    if (!colour || probeOnly)
        return;
    float n[3] = {0.0f, 0.0f, 0.0f};
    if (hit.value == isoValue)
        gradientNormal(hit.corners, hit.local, hit.reciprocal, n);
    // A start inside the solid, or a flat spot, takes the normal of the face
    // the ray came in through.
    if (hit.value != isoValue || (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)) {
        if (hit.face < 3) {
            n[0] = n[1] = n[2] = 0.0f;
            n[hit.face] = std::signbit(dir[hit.face]) ? 1.0f : -1.0f;
        } else {
            for (int a = 0; a < 3; ++a)
                n[a] = -forward[a];
        }
    }
    if (n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2] >= 0.0f)
        for (float& x : n)
            x = -x;
    for (int a = 0; a < 3; ++a)
        hitNormal[a] = n[a];
}

bool SRScl::traceIsoSurface(const float forward[3], const float origin[3], const float dir[3], float tNear,
                            float& tFar, float* colour, float* hitNormal) const
{
    if (!values || !minMaxTree || isEmpty() || tNear > tFar)
        return false;
    const SclRay r = sclRay(origin, dir);
    float tEnter = 0.0f;
    float tExit = 0.0f;
    int face = 3;
    if (!sclClip(*this, r, tNear, tFar, tEnter, tExit, face))
        return false;
    if (probeOnly) {
        tEnter = std::max(tEnter, tFar);
        tExit = std::min(tExit, tFar);
    }
    if (!(tEnter <= tExit))
        return false;
    bool hit = false;
    float hitT = 0.0f;
    SclIsoHit found{};
    const auto node = [&](const TreeCursor& c, float, float) {
        return solidReach(float(c.mn), float(c.mx)) ? SclVisit::Descend : SclVisit::Finished;
    };
    const auto leaf = [&](const TreeCursor& c, float t0, float t1, int cellFace) {
        if (!cellIsoHit(r.o, r.d, t0, t1, c.lo, found))
            return SclVisit::Finished;
        hit = true;
        hitT = t1;
        found.face = cellFace;
        return SclVisit::Stop;
    };
    sclWalk<SclOrder::Sign>(*this, r, tEnter, tExit, face, node, leaf, [](const TreeCursor&) { return true; });
    if (!hit)
        return false;
    tFar = hitT;
    finishIsoHit(forward, r.d, found, colour, hitNormal);
    return true;
}

void SRScl::castRay4(const float forward[3], const float origins[3][4], const float dirs[3][4], const float tNear[4],
                     float tFar[4], float colour[4][4], float (*hitNormal)[4], std::uint32_t result[4]) const
{
    if (hitNormal) {
        traceIsoSurface4(forward, origins, dirs, tNear, tFar, colour, hitNormal, result);
    } else if (maxIntensity) {
        traceMaxIntensity4(origins, dirs, tNear, tFar, colour);
        std::fill(result, result + 4, 0u);
    } else {
        traceComposite4(origins, dirs, tNear, tFar, colour, result);
    }
}

void SRScl::castRay8(const float forward[3], const float origins[3][8], const float dirs[3][8], const float tNear[8],
                     float tFar[8], float colour[4][8], float (*hitNormal)[8], std::uint32_t result[8]) const
{
    // Eight rays never take the maximum intensity: without a normal they
    // composite.
    if (hitNormal)
        traceIsoSurface8(forward, origins, dirs, tNear, tFar, colour, hitNormal, result);
    else
        traceComposite8(origins, dirs, tNear, tFar, colour, result);
}

std::uint32_t SRScl::castRay(const float forward[3], const float origin[3], const float dir[3], float tNear,
                             float& tFar, float* colour, float* hitNormal) const
{
    if (hitNormal)
        return traceIsoSurface(forward, origin, dir, tNear, tFar, colour, hitNormal) ? ~0u : 0u;
    if (maxIntensity)
        return traceMaxIntensity(origin, dir, tNear, tFar, colour) != 0 ? ~0u : 0u;
    return traceComposite(origin, dir, tNear, tFar, colour);
}

}  // namespace tessaro
