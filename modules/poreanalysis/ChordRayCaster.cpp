/*
 * Splits the lattice lines of one direction into runs of equal voxel values. Construction builds a
 * successor table per axis and lists the entry-face voxels; walkRay then follows a ray from such a
 * voxel, piece by piece, and folds its values into segments. The serial passes mark walked voxels,
 * so a start point already lying on a walked ray is passed over. Block counting sets no marks: it
 * needs prepareChordCount first and picks one start point per closed ray by comparison. Marks and
 * consumed start points are not restored.
 */
#include "modules/poreanalysis/ChordRayCaster.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace tessaro {

ChordRayCaster::ChordRayCaster(const VGBase<unsigned char>& grid, int dx, int dy, int dz, bool periodicX,
                               bool periodicY, bool periodicZ)
    : m_grid(grid), m_dx(dx), m_dy(dy), m_dz(dz), m_periodic{periodicX, periodicY, periodicZ}, m_nx(grid.nx()),
      m_ny(grid.ny()), m_nz(grid.nz())
{
    for (int d : {dx, dy, dz})
        if (d < -1 || d > 1)
            throw std::invalid_argument("ChordRayCaster: direction components must be -1, 0 or 1");
    if (dx == 0 && dy == 0 && dz == 0)
        throw std::invalid_argument("ChordRayCaster: zero direction");
    m_vg = dynamic_cast<const VG*>(&grid);
    int moved = 0;
    for (int d : {dx, dy, dz})
        moved += d != 0 ? 1 : 0;
    // raysMayOverlap reads the moves and periodic flags set above. Past it the moved axes are all
    // periodic or all not, so one periodic moved axis proves that every ray closes.
    m_sharedClosedRays = moved > 1 && !raysMayOverlap() && ((dx != 0 && periodicX) || (dy != 0 && periodicY)
                                                            || (dz != 0 && periodicZ));
    buildNextTables();
    collectStartPoints();
}

void ChordRayCaster::allocateVisited()
{
    // The first factor is widened before multiplying, so 2048 voxels per axis do not overflow int.
    // The empty test keeps existing marks on later calls.
    if (m_visited.empty() && m_nx > 0 && m_ny > 0 && m_nz > 0)
        m_visited.assign(std::size_t(std::int64_t(m_nx) * m_ny * m_nz), 0);
}

void ChordRayCaster::buildNextTables()
{
    // For n = 4 and d = 1 the table is 1, 2, 3, 0 when periodic and 1, 2, 3, -1 otherwise. With d
    // = 0 each index maps to itself, so an unmoved axis never ends a ray.
    const auto build = [](std::vector<std::int32_t>& next, int n, int d, bool periodic) {
        next.assign(std::size_t(n > 0 ? n : 0), -1);
        for (int k = 0; k < n; ++k) {
            const int m = k + d;
            if (m < 0)
                next[std::size_t(k)] = periodic ? n - 1 : -1;
            else if (m >= n)
                next[std::size_t(k)] = periodic ? 0 : -1;
            else
                next[std::size_t(k)] = m;
        }
    };
    build(m_nextX, m_nx, m_dx, m_periodic[0]);
    build(m_nextY, m_ny, m_dy, m_periodic[1]);
    build(m_nextZ, m_nz, m_dz, m_periodic[2]);
}

void ChordRayCaster::collectStartPoints()
{
    m_startPoints.clear();
    if (m_nx <= 0 || m_ny <= 0 || m_nz <= 0)
        return;
    // The entry faces walked in ascending order, x slowest: an edge voxel
    // of two or three faces comes up once.
    const int x0 = m_dx > 0 ? 0 : m_nx - 1, y0 = m_dy > 0 ? 0 : m_ny - 1, z0 = m_dz > 0 ? 0 : m_nz - 1;
    for (int x = 0; x < m_nx; ++x) {
        const bool xFace = m_dx != 0 && x == x0;
        for (int y = 0; y < m_ny; ++y) {
            // On an x or y entry face the whole z column starts rays; elsewhere only its z entry
            // voxel does. A 3 x 3 x 3 grid with direction (1, 1, 1) gives 9 + 6 + 4 = 19 start
            // points.
            if (xFace || (m_dy != 0 && y == y0)) {
                for (int z = 0; z < m_nz; ++z)
                    m_startPoints.push_back({x, y, z});
            } else if (m_dz != 0) {
                m_startPoints.push_back({x, y, z0});
            }
        }
    }
}

bool ChordRayCaster::step(GridPoint& p) const
{
    // p must lie inside the grid, since its coordinates index the tables. After a false return at
    // least one coordinate is -1 and p must not be used as a position.
    p.x = m_nextX[std::size_t(p.x)];
    p.y = m_nextY[std::size_t(p.y)];
    p.z = m_nextZ[std::size_t(p.z)];
    return p.x >= 0 && p.y >= 0 && p.z >= 0;
}

bool ChordRayCaster::traceRay(const GridPoint& start, std::vector<ChordSegment>& segments, std::uint64_t& voxelCount,
                              bool mergeEnds, bool nonZero)
{
    // The marks must exist before data() is taken, because walkRay reads a null pointer as a
    // request to set none.
    allocateVisited();
    return walkRay(start, segments, voxelCount, mergeEnds, nonZero, m_visited.data());
}

template <class Piece>
bool ChordRayCaster::forEachPiece(const GridPoint& start, Piece&& piece) const
{
    // A piece ends where a moved axis reaches its last index, so wraps and
    // exits only follow piece ends. A start point holds the entry index of a
    // moved axis, which a ray reaches again only by a wrap: a closed ray
    // comes back to its start at a piece end, and start points open pieces.
    GridPoint p = start;
    for (;;) {
        // The nearest grid face among the moved axes limits the piece: with m_nx = 10 and p.x = 7,
        // x allows 3 voxels forwards or 8 backwards. Some axis moves, so the initial maximum is
        // always replaced.
        int n = std::numeric_limits<int>::max();
        if (m_dx != 0)
            n = std::min(n, m_dx > 0 ? m_nx - p.x : p.x + 1);
        if (m_dy != 0)
            n = std::min(n, m_dy > 0 ? m_ny - p.y : p.y + 1);
        if (m_dz != 0)
            n = std::min(n, m_dz > 0 ? m_nz - p.z : p.z + 1);
        // Stopping early gives the same result as leaving the grid, so a callback that stops must
        // keep its own record of why.
        if (!piece(p, n))
            return false;
        // Jump to the last voxel of the piece, so that the single step below decides between wrap
        // and exit.
        p.x += (n - 1) * m_dx;
        p.y += (n - 1) * m_dy;
        p.z += (n - 1) * m_dz;
        if (!step(p))
            return false;
        // The loop ends for every direction: a moved axis without periodicity runs out of voxels,
        // and with all moved axes periodic each step is reversible, so the ray must return to its
        // start.
        if (p == start)
            return true;
    }
}

bool ChordRayCaster::walkRay(const GridPoint& start, std::vector<ChordSegment>& segments, std::uint64_t& voxelCount,
                             bool mergeEnds, bool nonZero, unsigned char* visited) const
{
    segments.clear();
    voxelCount = 0;
    // No voxel holds -1, so the first voxel opens the first run.
    int e = -1;
    std::int32_t r = 0;
    const auto fold = [&](int g) {
        // Reducing to 0 and 1 before the comparison joins touching materials: values 2, 3, 0
        // become one run of two and one of one.
        if (nonZero)
            g = g > 0 ? 1 : 0;
        if (g == e) {
            ++r;
        } else {
            if (r > 0)
                segments.push_back({r, e});
            e = g;
            r = 1;
        }
    };
    // Within a piece no axis wraps, so the linear index changes by a constant. For m_nx = 10 and
    // direction (1, -1, 0) it is 1 - 10 = -9.
    const std::int64_t visitStep = m_dx + std::int64_t(m_nx) * (m_dy + std::int64_t(m_ny) * m_dz);
    const auto visit = [&](const GridPoint& p, int n) {
        voxelCount += std::uint64_t(n);
        if (!visited)
            return;
        std::int64_t v = index(p);
        for (int j = 0; j < n; ++j, v += visitStep)
            visited[std::size_t(v)] = 1;
    };
    bool closed = false;
    if (m_vg) {
        // Packed IDs: voxel v = x + y * rowStride + z * planeStride in half
        // byte v % 2 of byte v / 2; both strides are even, so a piece steps
        // by a constant v and the parity of v is that of x.
        const unsigned char* data = m_vg->data();
        const std::int64_t rows = m_vg->rowStride(), planes = m_vg->planeStride();
        const std::int64_t stride = m_dx + m_dy * rows + m_dz * planes;
        closed = forEachPiece(start, [&](const GridPoint& p, int n) {
            std::int64_t v = p.x + p.y * rows + p.z * planes;
            // For v = 5 this reads byte 2 and shifts by 4, taking the high half; an even v takes
            // the low half.
            for (int j = 0; j < n; ++j, v += stride)
                fold((data[v >> 1] >> ((v & 1) << 2)) & 0x0F);
            visit(p, n);
            return true;
        });
    } else {
        closed = forEachPiece(start, [&](const GridPoint& p, int n) {
            for (int j = 0; j < n; ++j)
                fold(m_grid.get(p.x + j * m_dx, p.y + j * m_dy, p.z + j * m_dz));
            visit(p, n);
            return true;
        });
    }
    // fold stores a run only when the value changes, so the last one is still pending here.
    if (r > 0)
        segments.push_back({r, e});
    if (!closed)
        return false;
    // Lengths 2, 4, 1 with values 7, 0, 7 become 3, 4 with values 7, 0. The front segment then no
    // longer begins at the start voxel, so callers that walk along the segments ask for unmerged
    // ends.
    if (mergeEnds && segments.size() >= 2 && segments.back().value == segments.front().value) {
        segments.front().length += segments.back().length;
        segments.pop_back();
    }
    // Neighbouring runs differ in value, so merging leaves at least two segments. A single one
    // therefore means that the whole closed ray holds one value.
    if (segments.size() == 1)
        segments.front().length = 0;
    return true;
}

std::int32_t ChordRayCaster::wrappedLength(const std::vector<ChordSegment>& segments, std::size_t i, bool closed)
{
    // Unmerged, a chord through the start of a closed ray is split into the
    // first and the last segment; both pieces belong to one chord.
    const std::size_t last = segments.size() - 1;
    // segments must not be empty. For a closed ray with lengths 2, 4, 1 and values 7, 0, 7 the
    // results are 3, 4, 3: both end pieces report the full chord.
    if (closed && last > 0 && (i == 0 || i == last) && segments.front().value == segments.back().value)
        return segments.front().length + segments.back().length;
    return segments[i].length;
}

bool ChordRayCaster::popUnvisited(GridPoint& start)
{
    allocateVisited();
    while (!m_startPoints.empty()) {
        start = m_startPoints.back();
        m_startPoints.pop_back();
        // Taking start points from the back of an ascending list makes the greatest one lead each
        // closed ray when all moved axes are periodic; leadsClosedRay relies on the same choice.
        if (!m_visited[std::size_t(index(start))])
            return true;
    }
    return false;
}

bool ChordRayCaster::nextRay(std::vector<ChordSegment>& segments, std::uint64_t& voxelCount)
{
    segments.clear();
    voxelCount = 0;
    GridPoint start;
    if (!popUnvisited(start))
        return false;
    traceRay(start, segments, voxelCount, true, false);
    return true;
}

void ChordRayCaster::computePerVoxelChordLengths(VolumeField& field, int material, bool maxMode, float voxelLength)
{
    if (field.nx != m_nx || field.ny != m_ny || field.nz != m_nz || !field.values)
        throw std::invalid_argument("ChordRayCaster: the chord length field must have the grid's extents");
    float* values = field.values.get();
    // Segment lengths count steps, and a diagonal step is longer than a voxel edge: 5 steps along
    // (1, 1, 0) with voxelLength 2 give about 14.14.
    const double stepLength = std::sqrt(double(m_dx * m_dx + m_dy * m_dy + m_dz * m_dz)) * double(voxelLength);
    std::vector<ChordSegment> segments;
    std::uint64_t count = 0;
    GridPoint start;
    while (popUnvisited(start)) {
        // Unmerged, the segments lie in walking order from the start.
        const bool closed = traceRay(start, segments, count, false, false);
        GridPoint p = start;
        // An infinite chord has length 0 and would drive no iteration of the loop below, so the
        // ray is walked here until it meets its start again.
        if (!segments.empty() && segments.front().length == 0) {
            const bool keep = segments.front().value == material && maxMode;
            do {
                if (!keep)
                    values[index(p)] = 0.0f;
            } while (step(p) && !(p == start));
            continue;
        }
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const ChordSegment& s = segments[i];
            const float length = float(double(wrappedLength(segments, i, closed)) * stepLength);
            for (std::int32_t k = 0; k < s.length; ++k) {
                float& v = values[index(p)];
                if (s.value != material)
                    v = 0.0f;
                else if (maxMode ? v < length : v > length)
                    v = length;  // NaN compares false and stays
                // Every voxel must be stepped over, whatever its value, to keep p in line with the
                // segments. The step after the last voxel may leave the grid, but p is not read
                // again.
                step(p);
            }
        }
    }
}

bool ChordRayCaster::isStartPoint(const GridPoint& p) const
{
    // Must accept exactly the voxels that collectStartPoints lists.
    return (m_dx != 0 && p.x == (m_dx > 0 ? 0 : m_nx - 1)) || (m_dy != 0 && p.y == (m_dy > 0 ? 0 : m_ny - 1))
           || (m_dz != 0 && p.z == (m_dz > 0 ? 0 : m_nz - 1));
}

bool ChordRayCaster::leadsClosedRay(const GridPoint& start) const
{
    bool leads = true;
    forEachPiece(start, [&](const GridPoint& p, int) {
        // On a 4 x 4 x 1 grid periodic in x and y, direction (1, 1, 0), the ray from (0, 1, 0)
        // meets the greater start (3, 0, 0) and does not lead; the walk from (3, 0, 0) does.
        if (start < p && isStartPoint(p))
            leads = false;
        return leads;
    });
    return leads;
}

std::size_t ChordRayCaster::prepareChordCount()
{
    // The start points in memory order, z slowest, x fastest. The start
    // order (x slowest) would put rays along z side by side that lie a row
    // apart, each step of each ray on another cache line.
    m_countOrder.clear();
    m_countOrder.reserve(m_startPoints.size());
    if (m_nx <= 0 || m_ny <= 0 || m_nz <= 0)
        return 0;
    const int x0 = m_dx > 0 ? 0 : m_nx - 1, y0 = m_dy > 0 ? 0 : m_ny - 1, z0 = m_dz > 0 ? 0 : m_nz - 1;
    for (int z = 0; z < m_nz; ++z) {
        const bool zFace = m_dz != 0 && z == z0;
        for (int y = 0; y < m_ny; ++y) {
            // The same set as m_startPoints with the roles of x and z exchanged: a whole x row on
            // a z or y entry face, otherwise only the x entry voxel.
            if (zFace || (m_dy != 0 && y == y0)) {
                for (int x = 0; x < m_nx; ++x)
                    m_countOrder.push_back({x, y, z});
            } else if (m_dx != 0) {
                m_countOrder.push_back({x0, y, z});
            }
        }
    }
    return m_countOrder.size();
}

void ChordRayCaster::countChords(std::size_t begin, std::size_t end, int material,
                                 std::vector<std::uint64_t>& histogram, std::uint64_t& voxelCount) const
{
    if (raysMayOverlap())
        throw std::logic_error("ChordRayCaster: rays that can run into each other are not counted in blocks");
    // The last block may reach past the end: with 10 rays, [8, 12) counts rays 8 and 9.
    end = std::min(end, m_countOrder.size());
    std::vector<ChordSegment> segments;
    std::uint64_t count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const GridPoint& start = m_countOrder[i];
        // Without periodicity no ray passes another start point; a single
        // moved axis closes one ray per start point.
        if (m_sharedClosedRays && !leadsClosedRay(start))
            continue;
        // With no marks to write, threads can share the caster. The histogram and voxelCount are
        // updated without a lock, so each concurrent call needs its own.
        walkRay(start, segments, count, true, false, nullptr);
        voxelCount += count;
        for (const ChordSegment& s : segments) {
            if (s.value != material)
                continue;
            if (histogram.size() <= std::size_t(s.length))
                histogram.resize(std::size_t(s.length) + 1, 0);
            ++histogram[std::size_t(s.length)];
        }
    }
}

bool ChordRayCaster::raysMayOverlap() const
{
    // With every moved axis periodic each ray is a closed orbit; with none
    // each ray runs from face to face. Only a mix lets a ray run into
    // another one's voxels.
    const int d[3] = {m_dx, m_dy, m_dz};
    int moved = 0, periodic = 0;
    for (int a = 0; a < 3; ++a) {
        // Periodicity of an unmoved axis has no effect. Direction (1, 1, 0) periodic in x alone
        // gives 1 of 2 and true; periodic in both gives 2 of 2 and false.
        if (d[a] == 0)
            continue;
        ++moved;
        periodic += m_periodic[a] ? 1 : 0;
    }
    return periodic > 0 && periodic < moved;
}

void ChordRayCaster::updateTensorFields(VGBase<float>* const fields[6], int material)
{
    for (int m = 0; m < 6; ++m)
        if (!fields[m] || fields[m]->nx() != m_nx || fields[m]->ny() != m_ny || fields[m]->nz() != m_nz)
            throw std::invalid_argument("ChordRayCaster: tensor fields must have the grid's extents");
    const float products[6] = {float(m_dx * m_dx), float(m_dx * m_dy), float(m_dx * m_dz),
                               float(m_dy * m_dy), float(m_dy * m_dz), float(m_dz * m_dz)};
    // walkRay folds non-zero values to 1 in this mode, so the segments are compared with 1 instead
    // of -1.
    const bool nonZero = material == -1;
    const int compared = nonZero ? 1 : material;

    // The loop reads the marks before its first traceRay call, so they must be allocated here.
    allocateVisited();
    logDebug("doing direction: %d %d %d\n", m_dx, m_dy, m_dz);
    QElapsedTimer timer;
    timer.start();
    std::vector<ChordRay> rays;
    std::uint64_t count = 0;
    for (const GridPoint& s : m_startPoints) {
        if (m_visited[std::size_t(index(s))])
            continue;
        ChordRay ray;
        ray.start = s;
        // Ends stay unmerged because addRay walks the segments in step with the voxels from the
        // start.
        ray.closed = traceRay(s, ray.segments, count, false, nonZero);
        rays.push_back(std::move(ray));
    }
    logDebug("Finding all rays: %d ms\n", int(timer.restart()));

    const auto addRay = [&](const ChordRay& ray) {
        GridPoint p = ray.start;
        for (std::size_t i = 0; i < ray.segments.size(); ++i) {
            const ChordSegment& s = ray.segments[i];
            if (s.value != compared) {
                for (std::int32_t k = 0; k < s.length; ++k)
                    step(p);
                continue;
            }
            // A chord of 3 voxels along (1, -1, 0) adds 9 to xx and yy and -9 to xy. An infinite
            // chord has length 0 and adds nothing.
            const float n = float(wrappedLength(ray.segments, i, ray.closed));
            const float n2 = n * n;
            float a[6];
            for (int m = 0; m < 6; ++m)
                a[m] = n2 * products[m];
            for (std::int32_t k = 0; k < s.length; ++k) {
                for (int m = 0; m < 6; ++m)
                    if (a[m] != 0.0f)
                        fields[m]->set(p.x, p.y, p.z, fields[m]->get(p.x, p.y, p.z) + a[m]);
                step(p);
            }
        }
    };
    const auto total = static_cast<std::int64_t>(rays.size());
    if (raysMayOverlap()) {
        // Rays can share voxels here; serial order keeps the sums race-free.
        for (const ChordRay& ray : rays)
            addRay(ray);
    } else {
        std::exception_ptr failure;
#pragma omp parallel for schedule(static)
        for (std::int64_t r = 0; r < total; ++r) {
            // An exception must not leave an OpenMP loop. The first one is kept and rethrown after
            // the loop; the other rays still run, so the fields can be partly updated by then.
            try {
                addRay(rays[std::size_t(r)]);
            } catch (...) {
#pragma omp critical(chordRayCasterFailure)
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    logDebug("Updating tensor fields: %d ms\n", int(timer.elapsed()));
}

}  // namespace tessaro
