/*
 * Finds the grid voxels near a sphere as its centre moves from voxel to voxel. The constructor
 * tabulates how coordinates wrap on each axis, and buildPerRadiusData lists the shell offsets of a
 * radius together with the index changes for the six face steps. createChecker joins both in a
 * checker, whose candidateVoxels keeps the voxels that stay in the shell and adds the ones that
 * enter, or starts afresh after any other move. Offset indices tie it together: a candidate's
 * offsetIndex is a position in the offsets of its radius' record.
 */
#include "tools/tracker/ParticleCollisionCheckerFactory.h"

#include "structure/grid/VG.h"
#include "tools/tracker/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace tessaro::tracker {

namespace {

// Open addressing from an offset to its index, with triangular probing; used
// only while a radius' record is built.
class OffsetIndexMap
{
public:
    OffsetIndexMap() : m_slots(32, emptySlot()) {}

    // At most half the slots are ever filled, so each search meets an empty slot and ends. With 32
    // slots the 17th insert grows the table to 64. The key must not be present yet: place does not
    // compare keys.
    void insert(const Point3i& key, std::int32_t value)
    {
        if (m_count + 1 > m_slots.size() / 2)
            grow();
        place(Slot{key.x, key.y, key.z, value});
        ++m_count;
    }

    // -1 when the key is absent.
    std::int32_t find(const Point3i& key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash(key.x, key.y, key.z) & mask;
        for (std::size_t k = 1;; ++k) {
            const Slot& s = m_slots[i];
            if (isEmpty(s))
                return -1;
            if (s.x == key.x && s.y == key.y && s.z == key.z)
                return s.value;
            // The steps grow by 1, 2, 3 and so on, which on a power-of-two table reaches every
            // slot before repeating.
            i = (i + k) & mask;
        }
    }

private:
    struct Slot
    {
        std::int32_t x, y, z, value;
    };

    // No shell offset reaches this coordinate.
    static constexpr std::int32_t emptyMarker = std::numeric_limits<std::int32_t>::min();

    static Slot emptySlot() { return Slot{emptyMarker, emptyMarker, emptyMarker, -1}; }
    static bool isEmpty(const Slot& s) { return s.x == emptyMarker; }

    static std::uint64_t hash(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        const std::int32_t values[3] = {x, y, z};
        for (std::int32_t v : values) {
            const auto u = static_cast<std::uint32_t>(v);
            for (int b = 0; b < 4; ++b) {
                h ^= (u >> (8 * b)) & 0xffu;
                h *= 0x100000001b3ull;
            }
        }
        return h;
    }

    void place(const Slot& slot)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash(slot.x, slot.y, slot.z) & mask;
        for (std::size_t k = 1; !isEmpty(m_slots[i]); ++k)
            i = (i + k) & mask;
        m_slots[i] = slot;
    }

    void grow()
    {
        std::size_t size = 32;
        while (size / 2 <= m_count + 1)
            size *= 2;
        std::vector<Slot> old(size, emptySlot());
        old.swap(m_slots);
        for (const Slot& s : old)
            if (!isEmpty(s))
                place(s);
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The widest offset along one axis that the sphere can still reach; the margin pushes a whole
// radius up by one. Radius 2.5 gives 3, but radius 3 gives 4, because a centre on the face of its
// voxel then touches the voxel 4 away.
std::int32_t boxHalfWidth(double radius)
{
    return static_cast<std::int32_t>(std::ceil(radius + 0.0001));
}

void fillWrapTable(std::vector<std::int32_t>& table, std::int32_t n, std::int32_t halo, bool periodic)
{
    table.resize(static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(halo));
    for (std::int32_t i = -halo; i < n + halo; ++i) {
        std::int32_t v = i;
        if (periodic) {
            // Loops instead of a single addition, since the halo may be wider than the axis: with
            // n = 2 and halo 5, coordinate -5 becomes -3, -1 and then 1.
            while (v < 0)
                v += n;
            while (v >= n)
                v -= n;
        } else if (v < 0 || v >= n) {
            v = -1;
        }
        table[static_cast<std::size_t>(i + halo)] = v;
    }
}

}  // namespace

ParticleCollisionCheckerFactory::ParticleCollisionCheckerFactory(std::shared_ptr<const VG> grid, bool periodicX,
                                                                 bool periodicY, bool periodicZ, double maxRadius)
{
    auto data = std::make_shared<VGData>();
    data->nx = grid->nx();
    data->ny = grid->ny();
    data->nz = grid->nz();
    data->grid = std::move(grid);
    data->periodicX = periodicX;
    data->periodicY = periodicY;
    data->periodicZ = periodicZ;
    // Wrapping a periodic axis of no voxel would never end.
    const std::int32_t sizes[3] = {data->nx, data->ny, data->nz};
    const bool periodic[3] = {periodicX, periodicY, periodicZ};
    for (int a = 0; a < 3; ++a)
        if (sizes[a] < 0 || (periodic[a] && sizes[a] == 0))
            throw Error("The collision checker needs a grid with at least one voxel on every periodic axis, but axis " +
                        std::to_string(a) + " has " + std::to_string(sizes[a]) + ".");
    // The tables reach the whole box of maxRadius around a centre in the grid, with 2 to spare, so
    // maxRadius must cover every radius given to createChecker.
    data->halo = boxHalfWidth(maxRadius) + 2;
    fillWrapTable(data->wrapX, data->nx, data->halo, periodicX);
    fillWrapTable(data->wrapY, data->ny, data->halo, periodicY);
    fillWrapTable(data->wrapZ, data->nz, data->halo, periodicZ);
    // These point into the tables' own storage, so the tables must not be resized and the record
    // not copied from here on.
    data->baseX = data->wrapX.data() + data->halo;
    data->baseY = data->wrapY.data() + data->halo;
    data->baseZ = data->wrapZ.data() + data->halo;
    m_gridData = std::move(data);
}

ParticleCollisionCheckerFactory::~ParticleCollisionCheckerFactory() = default;

std::shared_ptr<const ParticleCollisionCheckerFactory::PerRadiusData>
ParticleCollisionCheckerFactory::buildPerRadiusData(double r)
{
    auto data = std::make_shared<PerRadiusData>();
    const std::int32_t a = boxHalfWidth(r);
    data->boxMin = Point3i(-a, -a, -a);
    data->boxMax = Point3i(a, a, a);

    const double sqrt3 = std::sqrt(3.0);
    // The lower bound is held at 0, so that a small radius does not square a negative one. Radius
    // 2.5 keeps squared lengths from 1 to 17: (0,0,0) is out, as 0 < 0.59, (3,2,2) is in, and
    // (3,3,0) with 18 is out.
    const double low = std::max(r - sqrt3, 0.0);
    const double high = r + sqrt3;
    const double lower = low * low;
    const double upper = high * high;
    for (std::int32_t x = -a; x <= a; ++x)
        for (std::int32_t y = -a; y <= a; ++y)
            for (std::int32_t z = -a; z <= a; ++z) {
                const auto s = static_cast<double>(x * x + y * y + z * z);
                if (lower <= s && s <= upper)
                    data->offsets.emplace_back(x, y, z);
            }

    const auto n = static_cast<std::int32_t>(data->offsets.size());
    OffsetIndexMap map;
    for (std::int32_t i = 0; i < n; ++i)
        map.insert(data->offsets[static_cast<std::size_t>(i)], i);

    // Every old index maps to -1 and every offset counts as entering, so candidateVoxels can use
    // this record for a first call or a jump without a branch of its own.
    data->fresh.oldToNew.assign(static_cast<std::size_t>(n), -1);
    data->fresh.added.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        data->fresh.added[static_cast<std::size_t>(i)] = i;

    for (int k = 0; k < 6; ++k) {
        Point3i d(0, 0, 0);
        d[k / 2] = (k % 2 == 0) ? -1 : 1;
        VoxelTransition& t = data->transitions[k];
        t.oldToNew.assign(static_cast<std::size_t>(n), -1);
        // After a step by d the voxel at new offset u was at old offset u + d.
        for (std::int32_t u = 0; u < n; ++u) {
            const Point3i& o = data->offsets[static_cast<std::size_t>(u)];
            // For the step +1 along x (k = 1), new offset (1,0,0) was old offset (2,0,0). Found,
            // it is carried over; not found, it enters. Old offsets met by no u keep -1 and leave.
            const std::int32_t j = map.find(Point3i(o.x + d.x, o.y + d.y, o.z + d.z));
            if (j >= 0)
                t.oldToNew[static_cast<std::size_t>(j)] = u;
            else
                t.added.push_back(u);
        }
    }
    return data;
}

std::shared_ptr<const ParticleCollisionCheckerFactory::PerRadiusData>
ParticleCollisionCheckerFactory::perRadiusData(double radius)
{
    auto it = m_cache.find(radius);
    if (it != m_cache.end())
        return it->second;
    auto data = buildPerRadiusData(radius);
    m_cache.emplace(radius, data);
    return data;
}

ParticleCollisionChecker ParticleCollisionCheckerFactory::createChecker(double radius)
{
    return ParticleCollisionChecker(m_gridData, perRadiusData(radius));
}

ParticleCollisionCheckerFactory::ParticleCollisionChecker::ParticleCollisionChecker(
    std::shared_ptr<const VGData> gridData, std::shared_ptr<const PerRadiusData> radiusData)
    : m_gridData(std::move(gridData)), m_radiusData(std::move(radiusData))
{
}

ParticleCollisionCheckerFactory::ParticleCollisionChecker::~ParticleCollisionChecker() = default;

const std::vector<ParticleCollisionCheckerFactory::CandidateVoxel>&
ParticleCollisionCheckerFactory::ParticleCollisionChecker::candidateVoxels(const Point3i& p)
{
    if (m_hasPrevious && p == m_previous)
        return m_current;

    const VGData& g = *m_gridData;
    const PerRadiusData& r = *m_radiusData;
    const bool interior = p.x + r.boxMin.x >= 0 && p.x + r.boxMax.x < g.nx && p.y + r.boxMin.y >= 0 &&
                          p.y + r.boxMax.y < g.ny && p.z + r.boxMin.z >= 0 && p.z + r.boxMax.z < g.nz;

    m_scratch.clear();
    const VoxelTransition* t = &r.fresh;
    if (m_hasPrevious) {
        // Only a move of one voxel along one axis has a transition. Crossing a periodic border,
        // for example from 9 to 0 on an axis of 10 voxels, takes the fresh record.
        const Point3i d(p.x - m_previous.x, p.y - m_previous.y, p.z - m_previous.z);
        const int moved = (d.x != 0) + (d.y != 0) + (d.z != 0);
        if (moved == 1) {
            const int axis = d.x != 0 ? 0 : (d.y != 0 ? 1 : 2);
            const std::int32_t step = d[axis];
            if (step == -1 || step == 1)
                t = &r.transitions[2 * axis + (step == 1 ? 1 : 0)];
        }
    }

    for (const CandidateVoxel& e : m_current) {
        const std::int32_t j = t->oldToNew[static_cast<std::size_t>(e.offsetIndex)];
        if (j != -1) {
            // The voxel itself has not moved, so its absolute and wrapped coordinates stay valid;
            // only its index relative to the new centre changes.
            CandidateVoxel moved = e;
            moved.offsetIndex = j;
            m_scratch.push_back(moved);
        }
    }
    for (std::int32_t u : t->added) {
        const Point3i& o = r.offsets[static_cast<std::size_t>(u)];
        const std::int32_t x = p.x + o.x;
        const std::int32_t y = p.y + o.y;
        const std::int32_t z = p.z + o.z;
        if (interior) {
            m_scratch.push_back(CandidateVoxel{u, x, y, z, x, y, z});
            continue;
        }
        const std::int32_t wx = g.baseX[x];
        if (wx == -1)
            continue;
        const std::int32_t wy = g.baseY[y];
        if (wy == -1)
            continue;
        const std::int32_t wz = g.baseZ[z];
        if (wz == -1)
            continue;
        m_scratch.push_back(CandidateVoxel{u, x, y, z, wx, wy, wz});
    }
    // Carried and entering voxels are mixed at this point; the sort restores one order that does
    // not depend on the path the centre took.
    std::sort(m_scratch.begin(), m_scratch.end(), [](const CandidateVoxel& a, const CandidateVoxel& b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    });
    m_current.swap(m_scratch);
    m_hasPrevious = true;
    m_previous = p;
    return m_current;
}

}  // namespace tessaro::tracker
