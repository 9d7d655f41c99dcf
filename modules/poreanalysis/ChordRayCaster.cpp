#include "modules/poreanalysis/ChordRayCaster.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QElapsedTimer>

#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>

namespace tessaro {

namespace {

// The structure grid is final, so reads through it are not virtual calls.
inline int valueAt(const VGBase<unsigned char>& grid, const VG* vg, const GridPoint& p)
{
    return vg ? vg->get(p.x, p.y, p.z) : grid.get(p.x, p.y, p.z);
}

}  // namespace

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
    if (m_nx > 0 && m_ny > 0 && m_nz > 0)
        m_visited.assign(std::size_t(std::int64_t(m_nx) * m_ny * m_nz), 0);
    buildNextTables();
    collectStartPoints();
}

void ChordRayCaster::buildNextTables()
{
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
    if (m_visited.empty())
        return;
    // Edge voxels lie on two or three entry faces; the set keeps them once.
    std::set<GridPoint> points;
    if (m_dx != 0) {
        const int x0 = m_dx > 0 ? 0 : m_nx - 1;
        for (int z = 0; z < m_nz; ++z)
            for (int y = 0; y < m_ny; ++y)
                points.insert({x0, y, z});
    }
    if (m_dy != 0) {
        const int y0 = m_dy > 0 ? 0 : m_ny - 1;
        for (int z = 0; z < m_nz; ++z)
            for (int x = 0; x < m_nx; ++x)
                points.insert({x, y0, z});
    }
    if (m_dz != 0) {
        const int z0 = m_dz > 0 ? 0 : m_nz - 1;
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x)
                points.insert({x, y, z0});
    }
    m_startPoints.assign(points.begin(), points.end());
}

bool ChordRayCaster::step(GridPoint& p) const
{
    p.x = m_nextX[std::size_t(p.x)];
    p.y = m_nextY[std::size_t(p.y)];
    p.z = m_nextZ[std::size_t(p.z)];
    return p.x >= 0 && p.y >= 0 && p.z >= 0;
}

bool ChordRayCaster::traceRay(const GridPoint& start, std::vector<ChordSegment>& segments, std::uint64_t& voxelCount,
                              bool mergeEnds, bool nonZero)
{
    const VG* vg = dynamic_cast<const VG*>(&m_grid);
    const auto read = [&](const GridPoint& p) {
        const int v = valueAt(m_grid, vg, p);
        return nonZero ? (v > 0 ? 1 : 0) : v;
    };
    segments.clear();
    voxelCount = 0;
    int e = read(start);
    std::int32_t r = 0;
    GridPoint p = start;
    bool closed = false;
    for (;;) {
        ++voxelCount;
        m_visited[std::size_t(index(p))] = 1;
        const int g = read(p);
        if (g == e) {
            ++r;
        } else {
            segments.push_back({r, e});
            e = g;
            r = 1;
        }
        if (!step(p))
            break;
        if (p == start) {
            closed = true;
            break;
        }
    }
    if (r > 0)
        segments.push_back({r, e});
    if (!closed)
        return false;
    if (mergeEnds && segments.size() >= 2 && segments.back().value == segments.front().value) {
        segments.front().length += segments.back().length;
        segments.pop_back();
    }
    if (segments.size() == 1)
        segments.front().length = 0;
    return true;
}

std::int32_t ChordRayCaster::wrappedLength(const std::vector<ChordSegment>& segments, std::size_t i, bool closed)
{
    // Unmerged, a chord through the start of a closed ray is split into the
    // first and the last segment; both pieces belong to one chord.
    const std::size_t last = segments.size() - 1;
    if (closed && last > 0 && (i == 0 || i == last) && segments.front().value == segments.back().value)
        return segments.front().length + segments.back().length;
    return segments[i].length;
}

bool ChordRayCaster::popUnvisited(GridPoint& start)
{
    while (!m_startPoints.empty()) {
        start = m_startPoints.back();
        m_startPoints.pop_back();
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
    const double stepLength = std::sqrt(double(m_dx * m_dx + m_dy * m_dy + m_dz * m_dz)) * double(voxelLength);
    std::vector<ChordSegment> segments;
    std::uint64_t count = 0;
    GridPoint start;
    while (popUnvisited(start)) {
        // Unmerged, the segments lie in walking order from the start.
        const bool closed = traceRay(start, segments, count, false, false);
        GridPoint p = start;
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
                step(p);
            }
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
    const bool nonZero = material == -1;
    const int compared = nonZero ? 1 : material;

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
