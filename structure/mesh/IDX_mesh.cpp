/*
 * Turns a list of separate triangles into an indexed mesh in which faces share points. One build
 * merges only corners with equal coordinates, through hash buckets; the other merges corners
 * within a tolerance, through a grid of cells over the bounding box. Both number their points from
 * 0, so the mesh must hold no points when a build starts, and both drop faces that lose a distinct
 * corner. The tolerant build sets the tolerance and the box before its first search, as every
 * lookup depends on them, and borrows a grid owned by the thread.
 */
#include "structure/mesh/IDX_mesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace tessaro {

namespace detail {

// Cells of the merge grid hold lists of merged point indices, newest first,
// threaded through `next`. Only the touched cells are emptied after a build.
struct MergeGrid
{
    static constexpr std::size_t cellCount = 101u * 101u * 101u;

    // The newest point index of each cell, -1 for an empty cell.
    std::vector<std::int64_t> head = std::vector<std::int64_t>(cellCount, -1);
    std::vector<std::int64_t> next;
    std::vector<std::size_t> touched;

    // Pushing 0 and then 3 into one cell leaves head 3, next[3] = 0 and next[0] = -1, so a walk
    // visits 3, 0 and stops.
    void push(std::size_t cell, std::int64_t index)
    {
        // Only the first push into an empty cell records it, so a cell is listed once however many
        // points it holds.
        if (head[cell] == -1)
            touched.push_back(cell);
        if (next.size() <= static_cast<std::size_t>(index))
            next.resize(static_cast<std::size_t>(index) + 1, -1);
        next[static_cast<std::size_t>(index)] = head[cell];
        head[cell] = index;
    }

    void empty()
    {
        for (std::size_t cell : touched)
            head[cell] = -1;
        touched.clear();
        next.clear();
    }
};

namespace {

MergeGrid& threadMergeGrid()
{
    // One grid per thread, kept for the thread's lifetime.
    thread_local std::unique_ptr<MergeGrid> grid;
    // The grid has over a million cells, so it is made once and reused. Threads never share one,
    // but two merges must not overlap on the same thread.
    if (!grid)
        grid = std::make_unique<MergeGrid>();
    return *grid;
}

// Empties the grid however the build ends.
struct GridReset
{
    MergeGrid& grid;
    ~GridReset() { grid.empty(); }
};

// The unsigned integer as wide as the coordinate type; hashKey copies coordinates into it byte for
// byte, so the sizes must match.
template <typename T>
struct Bits;
template <>
struct Bits<float>
{
    using type = std::uint32_t;
};
template <>
struct Bits<double>
{
    using type = std::uint64_t;
};

}  // namespace
}  // namespace detail

template <typename T>
void IDX_mesh<T>::clear()
{
    labels.clear();
    normals.clear();
    points.clear();
    faces.clear();
}

template <typename T>
void IDX_mesh<T>::addPoint(const Vec3<T>& p)
{
    points.push_back(p);
    // The tests are separate because one point may set both bounds. A NaN coordinate fails both
    // and leaves the box alone.
    for (int k = 0; k < 3; ++k) {
        if (p[k] < bbMin[k])
            bbMin[k] = p[k];
        if (p[k] > bbMax[k])
            bbMax[k] = p[k];
    }
}

template <typename T>
void IDX_mesh<T>::addFace(std::int64_t i0, std::int64_t i1, std::int64_t i2, const Vec3<T>& normal,
                          int label)
{
    faces.push_back(i0);
    faces.push_back(i1);
    faces.push_back(i2);
    normals.push_back(normal);
    // -1 means no label. The label list starts with the first labelled face, and earlier faces are
    // filled with 0: two unlabelled faces and then label 7 give 0, 0, 7. The normal is pushed
    // first because normals.size() serves as the face count.
    if (label != -1) {
        labels.resize(normals.size(), 0);
        // Only the low 16 bits are kept, so 65537 is stored as 1.
        labels.back() = static_cast<std::uint16_t>(label & 0xFFFF);
        hasLabels = true;
    } else if (hasLabels) {
        labels.resize(normals.size(), 0);
    }
}

template <typename T>
std::uint64_t IDX_mesh<T>::hashKey(const Vec3<T>& p)
{
    using U = typename detail::Bits<T>::type;
    U x, y, z;
    // The bit patterns are hashed, so identical bits always share a bucket. Different points may
    // share it too, which is why the caller still compares coordinates.
    std::memcpy(&x, &p.x, sizeof x);
    std::memcpy(&y, &p.y, sizeof y);
    std::memcpy(&z, &p.z, sizeof z);
    // The three quotients stay below the type's range, so the sum cannot wrap.
    const U sum = static_cast<U>(z / 17 + y / 19 + x / 23);
    return static_cast<std::uint64_t>(sum % hashBuckets);
}

template <typename T>
void IDX_mesh<T>::buildByHashing(const STLmesh<T>& soup)
{
    Timer::addRecord();
    const std::size_t cornerCount = 3 * soup.triangles.size();
    logDebug("number of vertices before hashing: %d\n", static_cast<int>(cornerCount));

    std::vector<std::int64_t> bucketHead(hashBuckets, -1);
    std::vector<std::int64_t> chain;         // next older point of the same bucket
    std::vector<std::size_t> firstCorner;    // corner number of each point's first occurrence
    std::vector<std::int64_t> cornerPoint(cornerCount, -1);

    // Corners are numbered through the whole input: corner 7 is p1 of triangle 2.
    auto cornerPos = [&soup](std::size_t n) -> const Vec3<T>& {
        const Triangle<T>& t = soup.triangles[n / 3];
        return n % 3 == 0 ? t.p0 : (n % 3 == 1 ? t.p1 : t.p2);
    };

    for (std::size_t n = 0; n < cornerCount; ++n) {
        const Vec3<T>& c = cornerPos(n);
        const std::uint64_t key = hashKey(c);
        std::int64_t found = -1;
        for (std::int64_t k = bucketHead[key]; k != -1; k = chain[static_cast<std::size_t>(k)]) {
            const Vec3<T>& q = cornerPos(firstCorner[static_cast<std::size_t>(k)]);
            // The comparison is exact. A corner with a NaN coordinate equals nothing, itself
            // included, and becomes a new point each time.
            if (q.x == c.x && q.y == c.y && q.z == c.z) {
                found = k;
                break;
            }
        }
        if (found == -1) {
            found = static_cast<std::int64_t>(firstCorner.size());
            firstCorner.push_back(n);
            // The old head has to be saved in the chain before it is overwritten. chain and
            // firstCorner grow together, so one point number indexes both.
            chain.push_back(bucketHead[key]);
            bucketHead[key] = found;
        }
        cornerPoint[n] = found;
    }

    logDebug("elapsed time for point hashing %f\n", Timer::elapsedSeconds());
    logDebug("number of vertices after hashing: %d\n", static_cast<int>(firstCorner.size()));
    Timer::addRecord();

    // Adding the points in order of first occurrence makes their positions match the numbers held
    // in cornerPoint.
    for (std::size_t n : firstCorner)
        addPoint(cornerPos(n));

    for (std::size_t t = 0; t < soup.triangles.size(); ++t) {
        const std::int64_t i0 = cornerPoint[3 * t];
        const std::int64_t i1 = cornerPoint[3 * t + 1];
        const std::int64_t i2 = cornerPoint[3 * t + 2];
        // The points were added beforehand, so those used only by skipped faces stay in the mesh.
        // After a skip, face numbers no longer equal input triangle numbers.
        if (i0 == i1 || i0 == i2 || i1 == i2) {
            logDebug("Attention: IDX_mesh: Degenerate face no %d in input file skipped\n",
                     static_cast<int>(t));
            continue;
        }
        addFace(i0, i1, i2, soup.normals[t], soup.hasLabels ? soup.labels[t] : -1);
    }
    logDebug("elapsed time for TRI mesh %f\n", Timer::elapsedSeconds());
}

template <typename T>
bool IDX_mesh<T>::samePoint(const Vec3<T>& a, const Vec3<T>& b, int K) const
{
    const T tiny = std::numeric_limits<float>::min();  // 2^-126 for both instances
    for (int k = 0; k < 3; ++k) {
        const T u = a[k];
        const T v = b[k];
        const T d = std::abs(u - v);
        bool agree;
        // A negative tolerance selects the relative test: near 1 with K = 10 two floats may differ
        // by about 2.4e-6. The tiny bound lets values agree that lie on either side of zero, where
        // the relative bound nearly vanishes.
        if (tolerance < 0.0) {
            const T bound = (std::abs(u) + std::abs(v)) * T(std::numeric_limits<float>::epsilon()) * T(K);
            agree = d <= bound || d < tiny;
        } else {
            // Checked per axis, so the accepted region is a cube and two matching points may lie
            // farther apart than the tolerance along a diagonal.
            agree = static_cast<double>(d) <= tolerance;
        }
        if (!agree)
            return false;
    }
    return true;
}

template <typename T>
int IDX_mesh<T>::cellOf(T value, int axis) const
{
    // Maps the box to 0..100. For a box from -0.01 to 2.01 the value 0.5 gives 25.2 and falls into
    // cell 25.
    const T c = (value - bbMin[axis]) / (bbMax[axis] - bbMin[axis]) * T(100);
    // Only points inside the box are expected; clamping keeps a stray or NaN
    // coordinate from indexing outside the grid.
    if (!(c >= T(0)))
        return 0;
    if (c >= T(gridCells - 1))
        return gridCells - 1;
    return static_cast<int>(c);
}

template <typename T>
std::int64_t IDX_mesh<T>::findOrInsertPoint(const Vec3<T>& p, detail::MergeGrid& grid,
                                            std::vector<Vec3<T>>& merged)
{
    const int ci = cellOf(p.x, 0);
    const int cj = cellOf(p.y, 1);
    const int ck = cellOf(p.z, 2);

    // Search radius in cells. Each axis takes it from its own extent: one
    // radius from the x extent would miss points within the tolerance along an
    // axis whose cells are narrower.
    int r[3] = {1, 1, 1};
    // The radius is the tolerance in cell widths, rounded up: 0.05 on an extent of 2.02 is 2.48
    // cells, so 3. Tolerance 0 searches the point's own cell only; a negative one keeps radius 1
    // to catch matches across a cell border.
    if (tolerance >= 0.0) {
        for (int k = 0; k < 3; ++k) {
            const double cells = std::ceil(tolerance / static_cast<double>(bbMax[k] - bbMin[k]) * 100.0);
            // Beyond the grid's width a wider radius visits no further cells.
            r[k] = cells >= gridCells ? gridCells : (cells >= 0.0 ? static_cast<int>(cells) : 1);
        }
    }

    const int K = sizeof(T) == sizeof(float) ? 10 : 5;
    for (int x = cellLow(ci, r[0]); x <= cellHigh(ci, r[0]); ++x) {
        for (int y = cellLow(cj, r[1]); y <= cellHigh(cj, r[1]); ++y) {
            for (int z = cellLow(ck, r[2]); z <= cellHigh(ck, r[2]); ++z) {
                const std::size_t cell = static_cast<std::size_t>(x) + 101u * static_cast<std::size_t>(y) +
                                         10201u * static_cast<std::size_t>(z);
                for (std::int64_t k = grid.head[cell]; k != -1; k = grid.next[static_cast<std::size_t>(k)]) {
                    // The first match wins, not the nearest, and the stored point keeps its
                    // coordinates. Matching is not transitive, so the result depends on the order
                    // of the input.
                    if (samePoint(p, merged[static_cast<std::size_t>(k)], K))
                        return k;
                }
            }
        }
    }

    const std::int64_t n = static_cast<std::int64_t>(merged.size());
    grid.push(static_cast<std::size_t>(ci) + 101u * static_cast<std::size_t>(cj) +
                  10201u * static_cast<std::size_t>(ck),
              n);
    // merged and the mesh's points grow together, so n is valid in both and in the grid.
    merged.push_back(p);
    addPoint(p);
    return n;
}

template <typename T>
void IDX_mesh<T>::buildByMerging(const STLmesh<T>& soup, double tol)
{
    using namespace meshvec;
    if (soup.triangles.empty())
        return;
    // A NaN tolerance leaves the search radius undefined.
    if (std::isnan(tol)) {
        logDebug("IDX_mesh: a merge tolerance that is not a number is refused\n");
        return;
    }

    tolerance = tol;
    detail::MergeGrid& grid = detail::threadMergeGrid();
    // Must stand before the first insertion: heads left behind by an exception would send the next
    // build to indices its own point list does not have.
    detail::GridReset reset{grid};
    std::vector<Vec3<T>> merged;
    merged.reserve(soup.triangles.size());

    const Vec3<T> lo = soup.getMin();
    const Vec3<T> hi = soup.getMax();
    T g = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, T(0)});
    if (g == T(0))
        g = T(1);
    // The margin is a 200th of the largest extent, 0.01 for an extent of 2. It also widens flat
    // axes, whose extent cellOf divides by.
    g = g / T(200);
    bbMin = Vec3<T>(lo.x - g, lo.y - g, lo.z - g);
    bbMax = Vec3<T>(hi.x + g, hi.y + g, hi.z + g);
    // addPoint widens the box; every corner lies inside it, so it stays as set.

    for (std::size_t t = 0; t < soup.triangles.size(); ++t) {
        const Triangle<T>& tri = soup.triangles[t];
        const std::int64_t i0 = findOrInsertPoint(tri.p0, grid, merged);
        const std::int64_t i1 = findOrInsertPoint(tri.p1, grid, merged);
        const std::int64_t i2 = findOrInsertPoint(tri.p2, grid, merged);
        if (i0 == i1 || i0 == i2 || i1 == i2) {
            logDebug("Attention: IDX_mesh : Degenerate face no %d in input file skipped\n",
                     static_cast<int>(t));
            continue;
        }
        // These references are taken only after all three insertions, because an insertion may
        // reallocate merged.
        const Vec3<T>& P0 = merged[static_cast<std::size_t>(i0)];
        const Vec3<T>& P1 = merged[static_cast<std::size_t>(i1)];
        const Vec3<T>& P2 = merged[static_cast<std::size_t>(i2)];
        const Vec3<T> nm = cross(P1 - P0, P2 - P0);
        const Vec3<T> no = cross(tri.p1 - tri.p0, tri.p2 - tri.p0);
        const int label = soup.hasLabels ? soup.labels[t] : -1;
        // With tolerance 0.05, the corner (0.5, 0.01) above the side (0, 0)-(1, 0) may merge into
        // (0.5, -0.01). The normals then have z = 0.01 and -0.01, their product is negative and
        // two corners are swapped. A merged face with zero area keeps the input order.
        if (dot(nm, no) < T(0)) {
            // The merge moved a corner across the opposite side: keep the winding.
            std::printf("orientation flipped! \n");
            addFace(i0, i2, i1, soup.normals[t], label);
        } else {
            addFace(i0, i1, i2, soup.normals[t], label);
        }
    }
}

template <typename T>
void IDX_mesh<T>::flipOrientation()
{
    for (std::size_t f = 0; f < normals.size(); ++f) {
        // Swapping the outer corners turns (0, 1, 2) into (2, 1, 0), the opposite winding, and the
        // normal is negated to agree with it. Faces keep their places, so labels still fit, and a
        // second call restores the mesh.
        std::swap(faces[3 * f], faces[3 * f + 2]);
        Vec3<T>& n = normals[f];
        n = Vec3<T>(-n.x, -n.y, -n.z);
    }
}

// The member definitions live in this source file, so other files can link only these two
// instances. Another coordinate type would also need its own Bits entry.
template class IDX_mesh<float>;
template class IDX_mesh<double>;

}  // namespace tessaro
