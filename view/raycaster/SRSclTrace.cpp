#include "view/raycaster/SRScl.h"

#include "view/raycaster/SRRectGrid.h"
#include "view/raycaster/SRSclWalk.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <new>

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

    // A cell of one range: correctOpacity with the colour (left in
    // uniformColour) and its logarithm kept for the run of cells of the
    // same range (the inside of a body).
    [[gnu::always_inline]] float uniformOpacity(std::uint32_t mn, std::uint32_t mx, float t0, float t1)
    {
        const std::uint64_t key = std::uint64_t(mn) | std::uint64_t(mx) << 16;
        if (key != uniformKey) {
            uniformKey = key;
            k.classify((k.normalised(float(mn)) + k.normalised(float(mx))) * 0.5f, uniformColour);
            uniformLog = fastLog2(SRFloat1(1.0f) - SRFloat1(uniformColour[3]));
        }
        const SRFloat1 length((t1 - t0) * k.invOpacityDistance);
        return uniformColour[3] == 1.0f ? 1.0f : (SRFloat1(1.0f) - fastExp2(length * uniformLog)).v;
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
            if (range.uniform[range.at(mn, mx)])
                return c.deferValue(uniformColour, uniformOpacity(mn, mx, t0, t1), t1);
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
        // along the ray, so the first one past t0 is found by halving. Any
        // probe inside [j, h] keeps it there, so the first two probes go to
        // the cell the mean spacing points at and its neighbour: on an
        // even grid that is the answer, where halving took a branch the
        // processor could not foresee at every level.
        int j = lo;
        int h = hi - 1;
        const bool alongAxis = std::isinf(r.inv[a]);
        const bool guessed = h - j > 8;
        int guess = lo;
        if (guessed) {
            const float span = coord[2 * last] - coord[0];
            const float p = alongAxis ? r.o[a] : r.o[a] + t0 * r.d[a];
            const float u = span > 0.0f ? (p - coord[0]) * (float(last) / span) / float(size) : 0.0f;
            // NaN and far points clamp too.
            guess = u >= float(lo) ? (u < float(h) ? int(u) : h) : lo;
        }
        // The last j in [lo, hi) where below(j) holds (the first if none),
        // by probes m in [j + 1, h].
        const auto lastBelow = [&](auto below) {
            const auto probe = [&](int m) {
                if (below(m))
                    j = m;
                else
                    h = m - 1;
            };
            if (guessed && j < h) {
                const int m = std::clamp(guess, j + 1, h);
                probe(m);
                if (j < h)
                    probe(std::clamp(j == m ? m + 1 : m - 1, j + 1, h));
            }
            while (j < h)
                probe((j + h + 1) / 2);
        };
        if (alongAxis) {
            lastBelow([&](int m) { return !(plane(m) > r.o[a]); });
            step = 0;
            index = j;
            exit = kSclInf;
            return;
        }
        if (!r.negative[a]) {
            // The first j whose upper plane lies past t0 (the last if none),
            // by probes m in [j, h - 1].
            const auto probe = [&](int m) {
                if ((plane(m + 1) - r.o[a]) * r.inv[a] > t0)
                    h = m;
                else
                    j = m + 1;
            };
            if (guessed && j < h) {
                const int m = std::clamp(guess, j, h - 1);
                probe(m);
                if (j < h)
                    probe(std::clamp(h == m ? m - 1 : m + 1, j, h - 1));
            }
            while (j < h)
                probe((j + h) / 2);
            step = 1;
        } else {
            // The last j whose lower plane lies past t0 (the first if none).
            lastBelow([&](int m) { return (plane(m) - r.o[a]) * r.inv[a] > t0; });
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

namespace {

#define SCL_LANES_TARGET __attribute__((target("avx2")))

// Bytes of a table at eight indices, as words read at the four-byte
// boundary below each (the tables' sizes are multiples of four, so no read
// leaves them); masked-off lanes read nothing and give 0.
SCL_LANES_TARGET inline __m256i sclGatherBytes(const std::uint8_t* table, __m256i index, __m256i mask)
{
    const __m256i word = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(table),
                                                     _mm256_andnot_si256(_mm256_set1_epi32(3), index), mask, 1);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(word, shift), _mm256_set1_epi32(0xff));
}

// Eight rows of four 32-bit words as four vectors of eight lanes (row l is
// lane l): gathers are slow here, 16-byte loads and shuffles are not, and
// shuffles move bits as they are.
SCL_LANES_TARGET inline void sclTranspose8x4(const __m128 q[8], __m256 out[4])
{
    const __m256 r0 = _mm256_insertf128_ps(_mm256_castps128_ps256(q[0]), q[4], 1);
    const __m256 r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(q[1]), q[5], 1);
    const __m256 r2 = _mm256_insertf128_ps(_mm256_castps128_ps256(q[2]), q[6], 1);
    const __m256 r3 = _mm256_insertf128_ps(_mm256_castps128_ps256(q[3]), q[7], 1);
    const __m256 u0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 u1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 u2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 u3 = _mm256_unpackhi_ps(r2, r3);
    out[0] = _mm256_shuffle_ps(u0, u2, 0x44);
    out[1] = _mm256_shuffle_ps(u0, u2, 0xee);
    out[2] = _mm256_shuffle_ps(u1, u3, 0x44);
    out[3] = _mm256_shuffle_ps(u1, u3, 0xee);
}

// Four consecutive floats from base + index[l] into lane l of out[0..3].
SCL_LANES_TARGET inline void sclLoad4x8(const float* base, __m256i index, __m256 out[4])
{
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    __m128 q[8];
    for (int l = 0; l < 8; ++l)
        q[l] = _mm_loadu_ps(base + at[l]);
    sclTranspose8x4(q, out);
}

// SclCompositor::valueAt for eight lanes, each in its own cell: the same
// operations in the same order.
SCL_LANES_TARGET inline __m256 sclValueAt8(const __m256 lower[4], const __m256 upper[4], const __m256 o[3],
                                           const __m256 d[3], const __m256 cellLow[3], const __m256 cellInv[3],
                                           __m256 t, __m256 offset, __m256 scale)
{
    __m256 f[3];
    for (int a = 0; a < 3; ++a)
        f[a] = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(o[a], _mm256_mul_ps(t, d[a])), cellLow[a]), cellInv[a]);
    __m256 x[4];
    for (int q = 0; q < 4; ++q)
        x[q] = _mm256_add_ps(lower[q], _mm256_mul_ps(_mm256_sub_ps(upper[q], lower[q]), f[0]));
    const __m256 y0 = _mm256_add_ps(x[0], _mm256_mul_ps(_mm256_sub_ps(x[1], x[0]), f[1]));
    const __m256 y1 = _mm256_add_ps(x[2], _mm256_mul_ps(_mm256_sub_ps(x[3], x[2]), f[1]));
    return _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(y0, _mm256_mul_ps(_mm256_sub_ps(y1, y0), f[2])), offset), scale);
}

// All bits set in the lanes of the set bits.
SCL_LANES_TARGET inline __m256i sclLaneMask(unsigned bits)
{
    return _mm256_cmpgt_epi32(_mm256_and_si256(_mm256_set1_epi32(int(bits)), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
                              _mm256_setzero_si256());
}

// srBin for eight lanes.
SCL_LANES_TARGET inline __m256i sclBin8(__m256 scaled, __m256 last)
{
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(scaled, _mm256_setzero_ps()), last));
}

// The range tables' bin of codes, as SRScl::rangeBin(SRScl::normalised(code))
// (what codeBins holds) with the same operations: a table read per lane
// from a table as large as the codes' range crowded the cache.
SCL_LANES_TARGET inline __m256i sclCodeBin8(__m256i code, __m256 offset, __m256 scale, __m256 bins, __m256 top)
{
    const __m256 v = _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(code), offset), scale);
    const __m256i bin = _mm256_cvttps_epi32(_mm256_min_ps(top, _mm256_mul_ps(v, bins)));
    return _mm256_and_si256(bin, _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

// SRFloat1's floor, fastLog2 and fastExp2 for eight lanes, with the same
// operations.
SCL_LANES_TARGET inline __m256 sclFloor8(__m256 a)
{
    const __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(a));
    return _mm256_sub_ps(t, _mm256_and_ps(_mm256_set1_ps(1.0f), _mm256_cmp_ps(t, a, _CMP_GT_OQ)));
}

SCL_LANES_TARGET inline __m256 sclFastLog2(__m256 x)
{
    using namespace srlanes::srfast;
    const __m256 v = _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(x)), _mm256_set1_ps(kInvMantissa)),
                                   _mm256_set1_ps(kBias));
    const __m256 f = _mm256_sub_ps(v, sclFloor8(v));
    return _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(kLogCorrection), _mm256_sub_ps(f, _mm256_mul_ps(f, f))));
}

SCL_LANES_TARGET inline __m256 sclFastExp2(__m256 y)
{
    using namespace srlanes::srfast;
    y = _mm256_max_ps(y, _mm256_set1_ps(kMinExponent));
    const __m256 f = _mm256_sub_ps(y, sclFloor8(y));
    const __m256 e = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(y, _mm256_set1_ps(kBias)),
                                                 _mm256_mul_ps(_mm256_set1_ps(kExpCorrection),
                                                               _mm256_sub_ps(f, _mm256_mul_ps(f, f)))),
                                   _mm256_set1_ps(kMantissa));
    return _mm256_castsi256_ps(_mm256_cvttps_epi32(e));
}

// SclCompositor::uniformOpacity for eight lanes, each cell [t0, t1] of
// codes mn to mx: the colour of the range (SRKrnl::classify of the mean of
// the normalised ends) into out[0..2] and the opacity of the length into
// out[3], with the same operations as one lane, which keeps the colour and
// its logarithm from one cell to the next only to save the work.
SCL_LANES_TARGET inline void sclUniformOpacity8(const SRScl& k, __m256i mn, __m256i mx, __m256 t0, __m256 t1,
                                                __m256 offset, __m256 scale, float out[4][8])
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(mn), offset), scale),
                                                 _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(mx), offset), scale)),
                                   half);
    __m256 rgba[4];
    if (k.colorTable && k.colorCount >= 1) {
        // clampIndex: NaN and values at or below 0 give 0, values at or
        // past the last entry the last.
        const int last = k.colorCount - 1;
        const __m256 scaled = _mm256_mul_ps(v, _mm256_set1_ps(float(k.colorCount)));
        const __m256i lastI = _mm256_set1_epi32(last);
        __m256i i = _mm256_min_epi32(_mm256_cvttps_epi32(scaled), lastI);
        i = _mm256_blendv_epi8(i, lastI,
                               _mm256_castps_si256(_mm256_cmp_ps(scaled, _mm256_set1_ps(float(last)), _CMP_GE_OQ)));
        i = _mm256_and_si256(i, _mm256_castps_si256(_mm256_cmp_ps(scaled, _mm256_setzero_ps(), _CMP_GT_OQ)));
        sclLoad4x8(k.colorTable, _mm256_slli_epi32(i, 2), rgba);
    } else {
        for (int ch = 0; ch < 4; ++ch)
            rgba[ch] = _mm256_set1_ps(k.uniformColor[ch]);
    }
    const __m256 log = sclFastLog2(_mm256_sub_ps(one, rgba[3]));
    const __m256 length = _mm256_mul_ps(_mm256_sub_ps(t1, t0), _mm256_set1_ps(k.invOpacityDistance));
    const __m256 alpha = _mm256_blendv_ps(_mm256_sub_ps(one, sclFastExp2(_mm256_mul_ps(length, log))), one,
                                          _mm256_cmp_ps(rgba[3], one, _CMP_EQ_OQ));
    for (int ch = 0; ch < 3; ++ch)
        _mm256_store_ps(out[ch], rgba[ch]);
    _mm256_store_ps(out[3], alpha);
}

// SclCarry::composite for the lanes of a queue slot: table entries
// gathered, kept colours as they are; stop(bits) takes the lanes that
// stop out of the march.
template <typename Stop>
SCL_LANES_TARGET inline void compositeSlot8(const SRScl& k, const std::int32_t entry[8], const float exit[8],
                                            const float value[4][8], unsigned tableBits, unsigned valueBits,
                                            float sum[4][8], std::int32_t flags[3][8], float stopT[8], Stop stop)
{
    const unsigned bits = tableBits | valueBits;
    if (!bits)
        return;
    const __m256 tableF = _mm256_castsi256_ps(sclLaneMask(tableBits));
    const __m256 m = _mm256_castsi256_ps(sclLaneMask(bits));
    // Lanes without an entry hold 0, the table's first: every lane loads.
    __m256 rgba[4];
    sclLoad4x8(k.preintegrationTable, _mm256_load_si256(reinterpret_cast<const __m256i*>(entry)), rgba);
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = _mm256_blendv_ps(_mm256_load_ps(value[ch]), rgba[ch], tableF);
    const __m256 acc = _mm256_load_ps(sum[3]);
    const __m256 wgt = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), acc), rgba[3]);
    const __m256 nextAcc = _mm256_add_ps(acc, wgt);
    for (int ch = 0; ch < 3; ++ch) {
        const __m256 s = _mm256_load_ps(sum[ch]);
        _mm256_store_ps(sum[ch], _mm256_blendv_ps(s, _mm256_add_ps(s, _mm256_mul_ps(wgt, rgba[ch])), m));
    }
    _mm256_store_ps(sum[3], _mm256_blendv_ps(acc, nextAcc, m));
    const __m256 touched = _mm256_load_ps(reinterpret_cast<const float*>(flags[0]));
    _mm256_store_ps(reinterpret_cast<float*>(flags[0]), _mm256_or_ps(touched, m));
    const __m256 stopped = _mm256_and_ps(m, _mm256_cmp_ps(nextAcc, _mm256_set1_ps(0.99f), _CMP_GT_OQ));
    const unsigned stopBits = unsigned(_mm256_movemask_ps(stopped));
    if (stopBits) {
        _mm256_store_ps(stopT, _mm256_blendv_ps(_mm256_load_ps(stopT), _mm256_load_ps(exit), stopped));
        const __m256 done = _mm256_load_ps(reinterpret_cast<const float*>(flags[2]));
        _mm256_store_ps(reinterpret_cast<float*>(flags[2]), _mm256_or_ps(done, stopped));
        stop(stopBits);
    }
}

// The brick march of SclCompositor::bricks for eight rays at once, one in
// each vector lane: every lane takes its own ray's steps, cells, table
// entries and composites in its own order, so it answers exactly as the
// ray alone; the events that are rare per step (a new brick, a brick of
// one colour, a cell of one range) are handed to the lane's own
// compositor. A lane leaves the march when its ray leaves the volume or
// stops, the others go on.
SCL_LANES_TARGET void sclBricks8(const SRScl& k, SclCompositor* const w[8], const SclRay* const rays[8],
                                 const float tEnter[8], const float tExit[8], unsigned liveBits)
{
    enum : int
    {
        Clear,
        Uniform,
        Mixed
    };
    const RangeCodes range = RangeCodes::of(k);
    const int dims[3] = {k.dimX, k.dimY, k.dimZ};
    const float* coords = k.coordStore;
    const int axisOffset[3] = {int(k.axisCoords[0] - coords), int(k.axisCoords[1] - coords),
                               int(k.axisCoords[2] - coords)};
    alignas(32) std::int32_t cell[3][8] = {};
    alignas(32) std::int32_t step[3][8] = {};
    alignas(32) float next[3][8];
    alignas(32) float low[3][8];
    alignas(32) float inv[3][8];
    alignas(32) float o[3][8];
    alignas(32) float d[3][8];
    alignas(32) float rinv[3][8];
    alignas(32) std::int32_t brick[3][8] = {};
    alignas(32) float ta[8];
    alignas(32) float t1[8];
    alignas(32) float brickStart[8];
    alignas(32) std::uint32_t mn[8] = {};
    alignas(32) std::uint32_t mx[8] = {};
    unsigned mixedBits = 0;
    unsigned uniformBits = 0;
    for (int l = 0; l < 8; ++l) {
        const bool live = (liveBits >> l) & 1u;
        const SclRay& r = *rays[l];
        for (int a = 0; a < 3; ++a) {
            o[a][l] = live ? r.o[a] : 0.0f;
            d[a][l] = live ? r.d[a] : 0.0f;
            rinv[a][l] = live ? r.inv[a] : 0.0f;
            next[a][l] = kSclInf;
            low[a][l] = 0.0f;
            inv[a][l] = 0.0f;
        }
        ta[l] = live ? tEnter[l] : 0.0f;
        t1[l] = live ? tExit[l] : 0.0f;
        brickStart[l] = ta[l];
        if (!live)
            continue;
        for (int a = 0; a < 3; ++a) {
            w[l]->enter(a, 0, dims[a] - 1, 1, tEnter[l], cell[a][l], step[a][l], next[a][l]);
            low[a][l] = k.axisCoords[a][2 * cell[a][l]];
            inv[a][l] = k.axisCoords[a][2 * cell[a][l] + 1];
            brick[a][l] = cell[a][l] / SRScl::kBrick;
        }
    }
    // The lanes' sums and flags live in vectors; a lane's compositor takes
    // its carry back for the rare events.
    alignas(32) float sum[4][8];
    alignas(32) float front[8];
    alignas(32) std::int32_t flags[3][8];  // touched, front valid, stopped
    alignas(32) float stopT[8];
    const auto judge = [&](int l) {
        const std::uint32_t rb = k.brickRange(brick[0][l], brick[1][l], brick[2][l]);
        mn[l] = rb & 0xffffu;
        mx[l] = rb >> 16;
        const std::uint32_t at = range.at(mn[l], mx[l]);
        const int kind = range.transparent[at] ? Clear : range.uniform[at] ? Uniform : Mixed;
        mixedBits = (mixedBits & ~(1u << l)) | unsigned(kind == Mixed) << l;
        uniformBits = (uniformBits & ~(1u << l)) | unsigned(kind == Uniform) << l;
    };

    const auto spill = [&](int l) {
        SclCarry& c = w[l]->carry;
        for (int ch = 0; ch < 4; ++ch)
            c.sum[ch] = sum[ch][l];
        c.frontValue = front[l];
        c.touched = flags[0][l] != 0;
        c.frontValid = flags[1][l] != 0;
        c.result = flags[2][l] ? ~0u : 0u;
        c.stopT = stopT[l];
    };
    const auto reload = [&](int l) {
        const SclCarry& c = w[l]->carry;
        for (int ch = 0; ch < 4; ++ch)
            sum[ch][l] = c.sum[ch];
        front[l] = c.frontValue;
        flags[0][l] = c.touched ? -1 : 0;
        flags[1][l] = c.frontValid ? -1 : 0;
        flags[2][l] = c.result ? -1 : 0;
        stopT[l] = c.stopT;
    };
    // No lane has stopped yet, whatever its compositor starts with.
    for (int l = 0; l < 8; ++l) {
        reload(l);
        flags[2][l] = 0;
    }
    for (unsigned b = liveBits; b; b &= b - 1) {
        const int l = std::countr_zero(b);
        judge(l);
        if (!((mixedBits >> l) & 1u))
            flags[1][l] = 0;
    }

    const __m256 offset = _mm256_set1_ps(float(k.valueOffset));
    const __m256 scale = _mm256_set1_ps(k.valueScale);
    const __m256 valueBins = _mm256_set1_ps(float(k.valueBins));
    const __m256 lastValueBin = _mm256_set1_ps(float(k.valueBins - 1));
    const __m256 topValueBin = _mm256_set1_ps(k.maxValueBin);
    const __m256 lastLengthBin = _mm256_set1_ps(float(k.lengthBins - 1));
    const __m256 invCellDiagonal = _mm256_set1_ps(k.invCellDiagonal);
    const __m256 lengthBins = _mm256_set1_ps(float(k.lengthBins));
    const __m256 inf = _mm256_set1_ps(kSclInf);
    const __m256i bins = _mm256_set1_epi32(k.valueBins);
    const __m256i lengths = _mm256_set1_epi32(k.lengthBins);
    const __m256i sy = _mm256_set1_epi32(dims[0]);
    const __m256i sz = _mm256_set1_epi32(dims[0] * dims[1]);
    const __m256i lowWord = _mm256_set1_epi32(0xffff);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i oneI = _mm256_set1_epi32(1);
    const __m256i brickRow = _mm256_set1_epi32(k.brickDims[0]);
    const __m256i brickColumn = _mm256_set1_epi32(k.brickDims[1]);
    const int* values = reinterpret_cast<const int*>(k.values);
    const __m256 vo[3] = {_mm256_load_ps(o[0]), _mm256_load_ps(o[1]), _mm256_load_ps(o[2])};
    const __m256 vd[3] = {_mm256_load_ps(d[0]), _mm256_load_ps(d[1]), _mm256_load_ps(d[2])};
    const __m256 vinv[3] = {_mm256_load_ps(rinv[0]), _mm256_load_ps(rinv[1]), _mm256_load_ps(rinv[2])};
    const __m256i vstep[3] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(step[0])),
                              _mm256_load_si256(reinterpret_cast<const __m256i*>(step[1])),
                              _mm256_load_si256(reinterpret_cast<const __m256i*>(step[2]))};
    const __m256i vlast[3] = {_mm256_set1_epi32(dims[0] - 1), _mm256_set1_epi32(dims[1] - 1),
                              _mm256_set1_epi32(dims[2] - 1)};
    const __m256 vt1 = _mm256_load_ps(t1);
    // The finest axis's mean spacing.
    float spacing = kSclInf;
    for (int a = 0; a < 3; ++a)
        spacing = std::min(spacing, (k.axisCoords[a][2 * (dims[a] - 1)] - k.axisCoords[a][0]) / float(dims[a] - 1));
    constexpr float kAheadCells = 16.0f;
    unsigned live = liveBits;
    // The queue of table entries, kRing steps deep: an entry is a cache
    // miss on dense data, and the next cells' values do not wait for it.
    constexpr unsigned kRing = kSclEntryLag;
    alignas(32) std::int32_t ringEntry[kRing][8] = {};
    alignas(32) float ringExit[kRing][8] = {};
    alignas(32) float ringValue[kRing][4][8] = {};
    unsigned ringTable[kRing] = {};
    unsigned ringValueBits[kRing] = {};
    unsigned head = 0;
    const auto stopLanes = [&](unsigned bits) {
        live &= ~bits;
        for (unsigned q = 0; q < kRing; ++q) {
            ringTable[q] &= ~bits;
            ringValueBits[q] &= ~bits;
        }
    };
    // Lane l's queued cells, oldest first, before an event of its own.
    const auto flushLane = [&](int l) {
        const unsigned bit = 1u << l;
        // The lane's carry taken out once for all its queued cells.
        bool spilled = false;
        for (unsigned q = 0; q < kRing; ++q) {
            const unsigned slot = (head + q) % kRing;
            const bool table = ringTable[slot] & bit;
            if (!(table || (ringValueBits[slot] & bit)))
                continue;
            ringTable[slot] &= ~bit;
            ringValueBits[slot] &= ~bit;
            float rgba[4];
            for (int ch = 0; ch < 4; ++ch)
                rgba[ch] = table ? k.preintegrationTable[ringEntry[slot][l] + ch] : ringValue[slot][ch][l];
            if (!spilled)
                spill(l);
            spilled = true;
            if (w[l]->carry.composite(rgba, rgba[3], ringExit[slot][l])) {
                reload(l);
                stopLanes(bit);
                return true;
            }
        }
        if (spilled)
            reload(l);
        return false;
    };
    // Where each ray will be a few cells on, to start loading those
    // corners: the corner loads missed the cache on most steps of a large
    // volume. A guess only (from mean spacings), so it never decides a cell.
    alignas(32) float aheadT[8];
    for (int l = 0; l < 8; ++l) {
        const float length = std::sqrt(d[0][l] * d[0][l] + d[1][l] * d[1][l] + d[2][l] * d[2][l]);
        aheadT[l] = length > 0.0f ? kAheadCells * spacing / length : 0.0f;
    }
    const __m256 vahead = _mm256_load_ps(aheadT);
    __m256 firstCoord[3];
    __m256 perSpacing[3];
    __m256 lastCell[3];
    for (int a = 0; a < 3; ++a) {
        const float first = k.axisCoords[a][0];
        const float span = k.axisCoords[a][2 * (dims[a] - 1)] - first;
        firstCoord[a] = _mm256_set1_ps(first);
        perSpacing[a] = _mm256_set1_ps(span > 0.0f ? float(dims[a] - 1) / span : 0.0f);
        lastCell[a] = _mm256_set1_ps(float(dims[a] - 2));
    }
    const char* valueBytes = reinterpret_cast<const char*>(k.values);
    const std::size_t rowY = std::size_t(2) * dims[0];
    const std::size_t rowZ = rowY * dims[1];
    while (live) {
        __m256 n[3] = {_mm256_load_ps(next[0]), _mm256_load_ps(next[1]), _mm256_load_ps(next[2])};
        const __m256 vta = _mm256_load_ps(ta);
        {
            const __m256 t = _mm256_add_ps(vta, vahead);
            __m256i c[3];
            for (int a = 0; a < 3; ++a) {
                const __m256 p = _mm256_add_ps(vo[a], _mm256_mul_ps(t, vd[a]));
                const __m256 u = _mm256_mul_ps(_mm256_sub_ps(p, firstCoord[a]), perSpacing[a]);
                c[a] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(u, _mm256_setzero_ps()), lastCell[a]));
            }
            alignas(32) std::int32_t at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                               _mm256_add_epi32(_mm256_add_epi32(c[0], _mm256_mullo_epi32(sy, c[1])),
                                                _mm256_mullo_epi32(sz, c[2])));
            // Lanes 0, 3, 4 and 7, the corner rays of a packet of two rows
            // of four pixels: the inner rays' cells lie between theirs, and
            // their prefetches cost more than they saved; the first and last
            // rays alone left a tenth of the time on the table. A guess for
            // other layouts, as every prefetch is.
            for (const int l : {0, 3, 4, 7}) {
                const char* q = valueBytes + 2 * std::size_t(at[l]);
                _mm_prefetch(q, _MM_HINT_T0);
                _mm_prefetch(q + rowY, _MM_HINT_T0);
                _mm_prefetch(q + rowZ, _MM_HINT_T0);
                _mm_prefetch(q + rowZ + rowY, _MM_HINT_T0);
            }
            // And the range of their bricks, which a new brick's judgement
            // starts with.
            alignas(32) std::int32_t brickAt[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(brickAt),
                               _mm256_add_epi32(_mm256_srai_epi32(c[0], 2),
                                                _mm256_mullo_epi32(brickRow, _mm256_add_epi32(_mm256_srai_epi32(c[1], 2),
                                                                                              _mm256_mullo_epi32(brickColumn, _mm256_srai_epi32(c[2], 2))))));
            for (const int l : {0, 7})
                _mm_prefetch(reinterpret_cast<const char*>(k.brickRanges + brickAt[l]), _MM_HINT_T0);
        }
        // The nearest plane, the lowest axis on ties.
        const __m256 s1 = _mm256_cmp_ps(n[1], n[0], _CMP_LT_OQ);
        const __m256 n01 = _mm256_blendv_ps(n[0], n[1], s1);
        const __m256 s2 = _mm256_cmp_ps(n[2], n01, _CMP_LT_OQ);
        const __m256 near = _mm256_blendv_ps(n01, n[2], s2);
        const __m256 tb = _mm256_min_ps(vt1, near);
        const unsigned seg = live & mixedBits & unsigned(_mm256_movemask_ps(_mm256_cmp_ps(vta, tb, _CMP_LT_OQ)));
        if (seg) {
            const __m256i segMask = sclLaneMask(seg);
            const __m256 segMaskF = _mm256_castsi256_ps(segMask);
            const __m256i vc[3] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(cell[0])),
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(cell[1])),
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(cell[2]))};
            const __m256i i0 = _mm256_add_epi32(_mm256_add_epi32(vc[0], _mm256_mullo_epi32(sy, vc[1])),
                                                _mm256_mullo_epi32(sz, vc[2]));
            const __m256i at[4] = {i0, _mm256_add_epi32(i0, sy), _mm256_add_epi32(i0, sz),
                                   _mm256_add_epi32(_mm256_add_epi32(i0, sz), sy)};
            __m256 lower[4];
            __m256 upper[4];
            __m256i mnI = _mm256_set1_epi32(0x7fffffff);
            __m256i mxI = zero;
            for (int q = 0; q < 4; ++q) {
                const __m256i pair = _mm256_mask_i32gather_epi32(zero, values, at[q], segMask, 2);
                const __m256i lo = _mm256_and_si256(pair, lowWord);
                const __m256i hi = _mm256_srli_epi32(pair, 16);
                lower[q] = _mm256_cvtepi32_ps(lo);
                upper[q] = _mm256_cvtepi32_ps(hi);
                mnI = _mm256_min_epi32(mnI, _mm256_min_epi32(lo, hi));
                mxI = _mm256_max_epi32(mxI, _mm256_max_epi32(lo, hi));
            }
            const __m256 cl[3] = {_mm256_load_ps(low[0]), _mm256_load_ps(low[1]), _mm256_load_ps(low[2])};
            const __m256 ci[3] = {_mm256_load_ps(inv[0]), _mm256_load_ps(inv[1]), _mm256_load_ps(inv[2])};
            __m256 fv = _mm256_load_ps(front);
            const __m256 valid = _mm256_load_ps(reinterpret_cast<const float*>(flags[1]));
            const __m256 needFront = _mm256_andnot_ps(valid, segMaskF);
            if (_mm256_movemask_ps(needFront))
                fv = _mm256_blendv_ps(fv, sclValueAt8(lower, upper, vo, vd, cl, ci, vta, offset, scale), needFront);
            const __m256 back = sclValueAt8(lower, upper, vo, vd, cl, ci, tb, offset, scale);
            _mm256_store_ps(front, _mm256_blendv_ps(fv, back, segMaskF));
            _mm256_store_ps(reinterpret_cast<float*>(flags[1]), _mm256_or_ps(valid, segMaskF));
            const __m256i i = sclBin8(_mm256_mul_ps(fv, valueBins), lastValueBin);
            const __m256i j = sclBin8(_mm256_mul_ps(back, valueBins), lastValueBin);
            const __m256i ij = _mm256_add_epi32(_mm256_mullo_epi32(i, bins), j);
            const __m256i clear = _mm256_cmpgt_epi32(sclGatherBytes(k.transparentRangeTable, ij, segMask), zero);
            // The range's lookups hang on the corners alone, not on the
            // transparency test.
            const __m256i binLow = sclCodeBin8(mnI, offset, scale, valueBins, topValueBin);
            const __m256i binHigh = sclCodeBin8(mxI, offset, scale, valueBins, topValueBin);
            const __m256i rangeAt = _mm256_add_epi32(_mm256_mullo_epi32(binLow, _mm256_set1_epi32(int(range.count))), binHigh);
            const __m256i kept = _mm256_andnot_si256(clear, segMask);
            const __m256i sameRange =
                _mm256_and_si256(kept, _mm256_cmpgt_epi32(sclGatherBytes(range.uniform, rangeAt, segMask), zero));
            const __m256i table = _mm256_andnot_si256(sameRange, kept);
            const unsigned tableBits = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(table)));
            // The step's entries join the queue; its oldest slot is
            // composited first (each lane in its own order, a stopped lane's
            // later cells dropped), as the single ray's queue does.
            compositeSlot8(k, ringEntry[head], ringExit[head], ringValue[head], ringTable[head], ringValueBits[head], sum,
                           flags, stopT, stopLanes);
            const __m256i l = sclBin8(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(tb, vta), invCellDiagonal), lengthBins),
                                      lastLengthBin);
            const __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(ij, lengths), l), 2);
            // Lanes without an entry point at the table's first: every lane
            // prefetches and later loads, with no branch on the lanes.
            _mm256_store_si256(reinterpret_cast<__m256i*>(ringEntry[head]), _mm256_and_si256(e, table));
            _mm256_store_ps(ringExit[head], tb);
            ringTable[head] = tableBits & live;
            for (int q = 0; q < 8; ++q)
                _mm_prefetch(reinterpret_cast<const char*>(k.preintegrationTable + ringEntry[head][q]), _MM_HINT_NTA);
            // Cells of one range: the colour of the range with the opacity
            // of the cell's length, queued in turn with the entries, in all
            // lanes at once (a step has a few).
            const unsigned oneBits = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(sameRange))) & live;
            ringValueBits[head] = oneBits;
            if (oneBits)
                sclUniformOpacity8(k, mnI, mxI, vta, tb, offset, scale, ringValue[head]);
            head = (head + 1) % kRing;
        }
        // Lanes whose ray ends here: a brick of one colour up to the exit.
        const unsigned ends = live & unsigned(_mm256_movemask_ps(_mm256_cmp_ps(near, vt1, _CMP_NLT_UQ)));
        for (unsigned b = ends; b; b &= b - 1) {
            const int l = std::countr_zero(b);
            if (flushLane(l))
                continue;
            if (((uniformBits >> l) & 1u) && brickStart[l] < t1[l]) {
                spill(l);
                w[l]->constant(w[l]->carry, mn[l], mx[l], brickStart[l], t1[l]);
                reload(l);
            }
        }
        live &= ~ends;
        if (!live)
            break;
        const __m256i liveMask = sclLaneMask(live);
        const __m256 liveF = _mm256_castsi256_ps(liveMask);
        _mm256_store_ps(ta, _mm256_blendv_ps(vta, near, liveF));
        const __m256i m2 = _mm256_and_si256(_mm256_castps_si256(s2), liveMask);
        const __m256i m1 = _mm256_andnot_si256(_mm256_castps_si256(s2), _mm256_and_si256(_mm256_castps_si256(s1), liveMask));
        const __m256i m0 = _mm256_andnot_si256(_mm256_or_si256(_mm256_castps_si256(s1), _mm256_castps_si256(s2)), liveMask);
        const __m256i moved[3] = {m0, m1, m2};
        __m256i index = zero;
        __m256i exitIndex = zero;
        __m256i atEnd = zero;
        __m256 ro = _mm256_setzero_ps();
        __m256 ri = _mm256_setzero_ps();
        __m256i nc[3];
        for (int a = 0; a < 3; ++a) {
            const __m256i c = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(cell[a])),
                                               _mm256_and_si256(moved[a], vstep[a]));
            nc[a] = c;
            _mm256_store_si256(reinterpret_cast<__m256i*>(cell[a]), c);
            // As exitAfter: the last cell before the last point (or the
            // first) has no exit plane.
            const __m256i up = _mm256_cmpgt_epi32(vstep[a], zero);
            const __m256i end = _mm256_blendv_epi8(_mm256_cmpgt_epi32(oneI, c),
                                                   _mm256_cmpgt_epi32(_mm256_add_epi32(c, oneI), _mm256_sub_epi32(vlast[a], oneI)),
                                                   up);
            const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(axisOffset[a]), _mm256_slli_epi32(c, 1));
            index = _mm256_blendv_epi8(index, at, moved[a]);
            exitIndex = _mm256_blendv_epi8(exitIndex, _mm256_add_epi32(at, _mm256_and_si256(up, _mm256_set1_epi32(2))), moved[a]);
            atEnd = _mm256_blendv_epi8(atEnd, end, moved[a]);
            ro = _mm256_blendv_ps(ro, vo[a], _mm256_castsi256_ps(moved[a]));
            ri = _mm256_blendv_ps(ri, vinv[a], _mm256_castsi256_ps(moved[a]));
        }
        // The cell's lower plane and reciprocal and the next cell's plane
        // in one load a lane: a cell below the last point has a point past
        // it, so the four floats stay in the store (a stopped lane reads
        // the first cell's).
        __m256 coordRow[4];
        sclLoad4x8(coords, index, coordRow);
        const __m256 cellLow = coordRow[0];
        const __m256 cellInv = coordRow[1];
        const __m256 plane =
            _mm256_blendv_ps(coordRow[0], coordRow[2], _mm256_castsi256_ps(_mm256_cmpgt_epi32(exitIndex, index)));
        const __m256 exit = _mm256_blendv_ps(_mm256_mul_ps(_mm256_sub_ps(plane, ro), ri), inf, _mm256_castsi256_ps(atEnd));
        for (int a = 0; a < 3; ++a) {
            const __m256 m = _mm256_castsi256_ps(moved[a]);
            _mm256_store_ps(next[a], _mm256_blendv_ps(n[a], exit, m));
            _mm256_store_ps(low[a], _mm256_blendv_ps(_mm256_load_ps(low[a]), cellLow, m));
            _mm256_store_ps(inv[a], _mm256_blendv_ps(_mm256_load_ps(inv[a]), cellInv, m));
        }
        // A new brick: the one left, if of one colour, then the new one
        // judged, lane by lane.
        __m256i changed = zero;
        for (int a = 0; a < 3; ++a)
            changed = _mm256_or_si256(changed, _mm256_xor_si256(_mm256_srai_epi32(nc[a], 2),
                                                                _mm256_load_si256(reinterpret_cast<const __m256i*>(brick[a]))));
        const unsigned newBrick =
            live & ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(changed, zero))));
        if (!newBrick)
            continue;
        for (unsigned b = newBrick & uniformBits; b; b &= b - 1) {
            const int l = std::countr_zero(b);
            if (brickStart[l] < ta[l]) {
                if (flushLane(l))
                    continue;
                spill(l);
                const bool stopped = w[l]->constant(w[l]->carry, mn[l], mx[l], brickStart[l], ta[l]);
                reload(l);
                if (stopped)
                    live &= ~(1u << l);
            }
        }
        // The lanes' bricks and starts by vector stores, which the next
        // step's vector loads take straight from the stores, where a lane's
        // own scalar store held them up; the bricks judged lane by lane: a
        // step has a few new bricks, and their chains of loads are shorter
        // than the gathers of all eight lanes. A brick that is not mixed has
        // no front value.
        const unsigned judged = newBrick & live;
        if (!judged)
            continue;
        static_assert(SRScl::kBrick == 4);
        const __m256i judgedMask = sclLaneMask(judged);
        for (int a = 0; a < 3; ++a)
            _mm256_store_si256(reinterpret_cast<__m256i*>(brick[a]),
                               _mm256_blendv_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(brick[a])),
                                                  _mm256_srai_epi32(nc[a], 2), judgedMask));
        _mm256_store_ps(brickStart,
                        _mm256_blendv_ps(_mm256_load_ps(brickStart), _mm256_load_ps(ta), _mm256_castsi256_ps(judgedMask)));
        for (unsigned b = judged; b; b &= b - 1)
            judge(std::countr_zero(b));
        _mm256_store_ps(reinterpret_cast<float*>(flags[1]),
                        _mm256_andnot_ps(_mm256_castsi256_ps(sclLaneMask(judged & ~mixedBits)),
                                         _mm256_load_ps(reinterpret_cast<const float*>(flags[1]))));
    }
    for (unsigned b = liveBits; b; b &= b - 1)
        spill(std::countr_zero(b));
}

#undef SCL_LANES_TARGET

}  // namespace

bool SRScl::traceComposite8Lanes(const float origins[3][8], const float dirs[3][8], const float tNear[8],
                                 float tFar[8], float colour[4][8], std::uint32_t result[8]) const
{
    if (!__builtin_cpu_supports("avx2"))
        return false;
    if (!values || !minMaxTree || isEmpty() || !brickRanges || cellMask || valueShift != 4 || !coordStore)
        return false;
    if (!colorTable || !preintegrationTable || !transparentRangeTable || !uniformRangeTable)
        return false;
    const RangeCodes range = RangeCodes::of(*this);
    // Bytes are read a word at a time from the tables, and indices are
    // 32-bit lanes.
    const std::uint64_t points = std::uint64_t(dimX) * dimY * dimZ;
    if (!range.bins || (std::uint64_t(valueBins) * std::uint64_t(valueBins)) % 4 != 0 || (valueMask + 1u) % 4 != 0 ||
        points + std::uint64_t(dimX) * dimY + dimX + 2 >= (std::uint64_t(1) << 31) ||
        std::uint64_t(valueBins) * std::uint64_t(valueBins) * std::uint64_t(lengthBins) * 4 >= (std::uint64_t(1) << 31))
        return false;
    SclRay rays[8];
    float tEnter[8] = {};
    float tExit[8] = {};
    alignas(SclCompositor) unsigned char store[8][sizeof(SclCompositor)];
    SclCompositor* w[8] = {};
    const SclRay* r[8] = {};
    float c[8][4];
    unsigned live = 0;
    for (int l = 0; l < 8; ++l) {
        const float o[3] = {origins[0][l], origins[1][l], origins[2][l]};
        const float d[3] = {dirs[0][l], dirs[1][l], dirs[2][l]};
        for (int ch = 0; ch < 4; ++ch)
            c[l][ch] = colour[ch][l];
        rays[l] = sclRay(o, d);
        r[l] = &rays[l];
        int face = 3;
        result[l] = 0;
        if (sclClip(*this, rays[l], tNear[l], tFar[l], tEnter[l], tExit[l], face) && tEnter[l] < tExit[l])
            live |= 1u << l;
        w[l] = new (store[l]) SclCompositor(*this, rays[l], c[l]);
    }
    sclBricks8(*this, w, r, tEnter, tExit, live);
    for (int l = 0; l < 8; ++l) {
        const SclCarry& carry = w[l]->carry;
        if ((live >> l) & 1u) {
            if (carry.touched) {
                const float inv = 1.0f / carry.sum[3];
                const float weight = inv <= FLT_MAX ? inv : 0.0f;
                for (int ch = 0; ch < 3; ++ch)
                    colour[ch][l] = carry.sum[ch] * weight;
                colour[3][l] = carry.sum[3];
            }
            if (carry.result)
                tFar[l] = carry.stopT;
            result[l] = carry.result;
        }
        w[l]->~SclCompositor();
    }
    return true;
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
        float e[2] = {(-2.0f * a2 - root) / (6.0f * a3), (root - 2.0f * a2) / (6.0f * a3)};
        // Nearer root first: a falling cubic gives them in falling order,
        // and taking the later one first skips two crossings before it.
        if (e[1] < e[0])
            std::swap(e[0], e[1]);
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
