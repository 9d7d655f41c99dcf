#include "modules/skeletons/Skeletonizer.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/PlainVoxelGrid.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/StructureHost.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace tessaro {

namespace {

// The U templates: planes z-1 ; z ; z+1, rows y-1 / y / y+1, characters
// x-1, x, x+1. '1' object, '0' background, 'x' at least one of them object,
// '.' either.
constexpr const char* kUpTemplates[Skeletonizer::TemplateCount] = {
    "000/000/000;xxx/x1x/xxx;xxx/x1x/xxx", ".../000/000;.1./.1./...;.../.1./...",
    ".00/.00/.00;.../11./...;.../.1./...", "000/000/...;.../.1./.1.;.../.1./...",
    "00./00./00.;.../.11/...;.../.1./...", ".../00./00.;.1./.11/...;.../.1./...",
    ".../.00/.00;.1./11./...;.../.1./...", ".00/.00/...;.../11./.1.;.../.1./...",
    "00./00./...;.../.11/.1.;.../.1./...", "001/000/000;..1/.1./...;.../.1./...",
    "100/000/000;1../.1./...;.../.1./...", "000/000/100;.../.1./1..;.../.1./...",
    "000/000/001;.../.1./..1;.../.1./...", "000/000/000;xxx/x1x/000;x1x/x0x/000",
    "000/000/000;xx0/x10/xx0;xx0/100/xx0", "000/000/000;000/x1x/xxx;000/x0x/x1x",
    "000/000/000;0xx/01x/0xx;0xx/001/0xx", "000/000/000;.../01./00.;.1./001/00.",
    "000/000/000;.../.10/.00;.1./100/.00", "000/000/000;.00/.10/...;.00/100/.1.",
    "000/000/000;00./01./...;00./001/.1.",
};

struct Mask
{
    std::uint32_t zeros = 0;
    std::uint32_t ones = 0;
    std::uint32_t any = 0;
};

int bitOf(int dx, int dy, int dz)
{
    return (dx + 1) + 3 * (dy + 1) + 9 * (dz + 1);
}

// Where a U condition at (dx, dy, dz) sits in the template of a direction.
std::array<int, 3> moved(Skeletonizer::Direction d, int dx, int dy, int dz)
{
    switch (d) {
    case Skeletonizer::U: return {dx, dy, dz};
    case Skeletonizer::D: return {dx, dy, -dz};
    case Skeletonizer::N: return {dx, dz, dy};
    case Skeletonizer::S: return {dx, -dz, dy};
    case Skeletonizer::W: return {dz, dy, dx};
    case Skeletonizer::E: return {-dz, dy, dx};
    }
    return {dx, dy, dz};
}

using MaskTable = std::array<std::array<Mask, Skeletonizer::TemplateCount>, Skeletonizer::DirectionCount>;

MaskTable buildMasks()
{
    MaskTable table{};
    for (int d = 0; d < Skeletonizer::DirectionCount; ++d) {
        for (int t = 0; t < Skeletonizer::TemplateCount; ++t) {
            const char* p = kUpTemplates[t];
            Mask& m = table[d][t];
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        while (*p == '/' || *p == ';')
                            ++p;
                        const char c = *p++;
                        const auto o = moved(static_cast<Skeletonizer::Direction>(d), dx, dy, dz);
                        const std::uint32_t bit = 1u << bitOf(o[0], o[1], o[2]);
                        if (c == '0')
                            m.zeros |= bit;
                        else if (c == '1')
                            m.ones |= bit;
                        else if (c == 'x')
                            m.any |= bit;
                    }
                }
            }
        }
    }
    return table;
}

const MaskTable& masks()
{
    static const MaskTable table = buildMasks();
    return table;
}

}  // namespace

Skeletonizer::Skeletonizer(VGBase<unsigned char>& grid)
    : m_grid(grid), m_nx(grid.nx()), m_ny(grid.ny()), m_nz(grid.nz())
{
}

unsigned char Skeletonizer::voxelAt(int x, int y, int z) const
{
    if (x < 0 || y < 0 || z < 0 || x >= m_nx || y >= m_ny || z >= m_nz)
        return 0;
    return m_grid.get(x, y, z);
}

std::uint32_t Skeletonizer::neighbourhood(int x, int y, int z) const
{
    std::uint32_t word = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (voxelAt(x + dx, y + dy, z + dz) != 0)
                    word |= 1u << bitOf(dx, dy, dz);
    return word;
}

bool Skeletonizer::isDeletable(Direction direction, std::uint32_t word)
{
    for (const Mask& m : masks()[direction]) {
        if ((word & m.zeros) == 0 && (word & m.ones) == m.ones && (m.any == 0 || (word & m.any) != 0))
            return true;
    }
    return false;
}

namespace {

constexpr std::uint8_t kObject = 1;
constexpr std::uint8_t kListed = 2;
// A deleted voxel stays listed and is background to every test; nothing
// else has this value, so the copy back needs no read of the grid.
constexpr std::uint8_t kDeleted = kListed;
// Bit 2 + d: the voxel was found to stay in a pass of direction d, and no
// voxel of its 3x3x3 neighbourhood has gone since. Only a deletion changes a
// neighbourhood, and the templates read nothing else, so such a voxel stays
// in the next pass of d too and is not read again. The late passes, which
// see mostly finished skeleton, then cost one byte per listed voxel.
constexpr std::uint8_t kSettled = 0xfc;
constexpr std::uint8_t settledBit(int direction)
{
    return std::uint8_t(4u << direction);
}

// Calls f with the grid as its own type, so that the per-voxel accessors of
// the structure grid and of plain byte grids inline; the copy in and out
// touches every voxel. Other grids go through the base class.
template <typename F>
void withGridType(VGBase<unsigned char>& grid, F&& f)
{
    if (auto* packed = dynamic_cast<VG*>(&grid))
        f(*packed);
    else if (auto* plain = dynamic_cast<PlainVoxelGrid<unsigned char>*>(&grid))
        f(*plain);
    else
        f(grid);
}

template <typename G>
unsigned char voxelOf(const G& grid, int x, int y, int z)
{
    if constexpr (std::is_same_v<G, PlainVoxelGrid<unsigned char>>)
        return grid.data()[grid.index(x, y, z)];
    else
        return grid.get(x, y, z);
}

}  // namespace

void Skeletonizer::load()
{
    const std::int64_t px = m_nx + 2, py = m_ny + 2, pz = m_nz + 2;
    m_border.clear();
    // Nothing is settled yet.
    m_recentlyCleared.fill(std::numeric_limits<std::uint64_t>::max() / 8);
    if (m_nx <= 0 || m_ny <= 0 || m_nz <= 0) {
        m_work.reset();
        return;
    }
    // Not zeroed here: the threads fill their own planes, background
    // layers included, so the pages are first touched in parallel.
    m_work.reset(new std::uint8_t[static_cast<std::size_t>(px * py * pz)]);
    std::uint8_t* work = m_work.get();
    withGridType(m_grid, [&](const auto& grid) {
#pragma omp parallel for schedule(dynamic, 1)
        for (int z = 0; z < pz; ++z) {
            std::uint8_t* plane = work + z * px * py;
            if (z == 0 || z == pz - 1) {
                std::memset(plane, 0, static_cast<std::size_t>(px * py));
                continue;
            }
            std::memset(plane, 0, static_cast<std::size_t>(px));
            std::memset(plane + (py - 1) * px, 0, static_cast<std::size_t>(px));
            for (int y = 0; y < m_ny; ++y) {
                std::uint8_t* row = plane + (y + 1) * px;
                row[0] = 0;
                row[px - 1] = 0;
                for (int x = 0; x < m_nx; ++x)
                    row[x + 1] = voxelOf(grid, x, y, z - 1) != 0 ? kObject : 0;
            }
        }
    });
    const std::int64_t faces[6] = {1, -1, px, -px, px * py, -px * py};
    // One list per plane, joined in plane order: the list starts sorted.
    // The listed bits are set once every plane has been read.
    std::vector<std::vector<std::int64_t>> found(static_cast<std::size_t>(m_nz));
#pragma omp parallel
    {
        // A row at a time: a voxel is listed when it is object and not all
        // six face neighbours are (a loop the compiler vectorises).
        std::vector<std::uint8_t> border(static_cast<std::size_t>(m_nx));
#pragma omp for schedule(dynamic, 1)
        for (int z = 0; z < m_nz; ++z) {
            std::vector<std::int64_t>& mine = found[static_cast<std::size_t>(z)];
            for (int y = 0; y < m_ny; ++y) {
                const std::int64_t first = ((z + 1) * py + (y + 1)) * px + 1;
                const std::uint8_t* c = work + first;
                std::uint8_t any = 0;
                for (int x = 0; x < m_nx; ++x) {
                    const std::uint8_t inner = c[x + faces[0]] & c[x + faces[1]] & c[x + faces[2]] & c[x + faces[3]] &
                                               c[x + faces[4]] & c[x + faces[5]];
                    border[static_cast<std::size_t>(x)] = c[x] & std::uint8_t(~inner);
                    any |= border[static_cast<std::size_t>(x)];
                }
                if (!any)
                    continue;
                for (int x = 0; x < m_nx; ++x)
                    if (border[static_cast<std::size_t>(x)])
                        mine.push_back(first + x);
            }
        }
#pragma omp for schedule(dynamic, 1)
        for (int z = 0; z < m_nz; ++z)
            for (const std::int64_t i : found[static_cast<std::size_t>(z)])
                work[i] |= kListed;
    }
    std::size_t listed = 0;
    for (const auto& part : found)
        listed += part.size();
    m_border.reserve(listed);
    for (const auto& part : found)
        m_border.insert(m_border.end(), part.begin(), part.end());
}

void Skeletonizer::store()
{
    if (!m_work)
        return;
    const std::int64_t px = m_nx + 2, py = m_ny + 2;
    const std::uint8_t* work = m_work.get();
    withGridType(m_grid, [&](auto& grid) {
        // Threads own whole z-slices, so no two of them write one byte of a
        // packed grid.
#pragma omp parallel for schedule(dynamic, 1)
        for (int z = 0; z < m_nz; ++z)
            for (int y = 0; y < m_ny; ++y) {
                const std::uint8_t* row = work + ((z + 1) * py + (y + 1)) * px + 1;
                for (int x = 0; x < m_nx; ++x)
                    if (row[x] == kDeleted)
                        grid.set(x, y, z, 0);
            }
    });
}

std::uint64_t Skeletonizer::runPass(Direction direction)
{
    load();
    const std::uint64_t deleted = passOnCopy(direction);
    store();
    m_work.reset();
    m_border = {};
    m_lists = {};
    m_merged = {};
    m_joined = {};
    return deleted;
}

std::uint64_t Skeletonizer::passOnCopy(Direction direction)
{
    const std::int64_t px = m_nx + 2, py = m_ny + 2;
    std::int64_t offsets[27];
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                offsets[bitOf(dx, dy, dz)] = dx + dy * px + dz * px * py;
    const auto against = moved(direction, 0, 0, -1);
    const std::int64_t behind = offsets[bitOf(against[0], against[1], against[2])];
    const std::int64_t faces[6] = {1, -1, px, -px, px * py, -px * py};
    const std::uint8_t settled = settledBit(direction);
    std::uint8_t* work = m_work.get();

    // Marking only reads the copy, so every decision of the pass is taken on
    // the grid as the pass found it. The list is handed out in blocks to
    // whichever thread is free: a thread slowed down by other load does not
    // hold up the pass.
    const std::int64_t count = static_cast<std::int64_t>(m_border.size());
    m_lists.resize(std::max<std::size_t>(m_lists.size(), static_cast<std::size_t>(omp_get_max_threads())));
    for (PassLists& l : m_lists) {
        l.marked.clear();
        l.added.clear();
        l.settled.clear();
    }
    // The late passes read few voxels: waking the team would cost more than
    // the pass. Only voxels next to a deletion of the last six passes can
    // have lost their settled mark.
    std::uint64_t unsettled = 0;
    for (const std::uint64_t n : m_recentlyCleared)
        unsettled += n;
#pragma omp parallel if (count >= 32768 && unsettled >= 32768)
    {
        PassLists& lists = m_lists[static_cast<std::size_t>(omp_get_thread_num())];
        std::vector<std::int64_t>& mine = lists.marked;
        std::vector<std::int64_t>& stay = lists.settled;
#pragma omp for schedule(dynamic, 4096)
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t i = m_border[static_cast<std::size_t>(k)];
            bool deletable = false;
            if (!(work[i] & settled)) {
                if (!(work[i + behind] & kObject)) {
                    std::uint32_t word = 0;
                    for (int b = 0; b < 27; ++b)
                        word |= std::uint32_t(work[i + offsets[b]] & kObject) << b;
                    deletable = isDeletable(direction, word);
                }
                (deletable ? mine : stay).push_back(i);
            }
        }
#pragma omp barrier
        // Each byte written here belongs to one listed voxel of this thread.
        for (const std::int64_t i : mine)
            work[i] = kDeleted;
        for (const std::int64_t i : stay)
            work[i] |= settled;
#pragma omp barrier
        // Deleted voxels leave the list; their object face neighbours join
        // it, each once (the listed bit is taken atomically; which thread
        // lists a voxel changes only the list's order). Every neighbour has
        // to be read again in every direction.
        for (const std::int64_t i : mine)
            for (int b = 0; b < 27; ++b) {
                std::atomic_ref<std::uint8_t> voxel(work[i + offsets[b]]);
                if (!(voxel.load(std::memory_order_relaxed) & kSettled))
                    continue;
                voxel.fetch_and(std::uint8_t(~kSettled), std::memory_order_relaxed);
            }
        std::vector<std::int64_t>& joined = lists.added;
        for (const std::int64_t i : mine)
            for (const std::int64_t f : faces) {
                std::atomic_ref<std::uint8_t> voxel(work[i + f]);
                if ((voxel.load(std::memory_order_relaxed) & (kObject | kListed)) == kObject &&
                    !(voxel.fetch_or(kListed, std::memory_order_relaxed) & kListed))
                    joined.push_back(i + f);
            }
        std::sort(joined.begin(), joined.end());
    }

    std::uint64_t deleted = 0;
    for (const PassLists& l : m_lists)
        deleted += l.marked.size();
    m_recentlyCleared[direction] = 27 * deleted;
    if (deleted == 0)
        return 0;
    // The list stays in index order, so a pass walks the copy front to
    // back: the survivors keep their places and the joined voxels are merged
    // in (their runs are short: merged with each other first).
    m_joined.clear();
    for (const PassLists& l : m_lists) {
        if (l.added.empty())
            continue;
        m_merged.resize(m_joined.size() + l.added.size());
        std::merge(m_joined.begin(), m_joined.end(), l.added.begin(), l.added.end(), m_merged.begin());
        m_joined.swap(m_merged);
    }
    m_merged.clear();
    m_merged.reserve(m_border.size() + m_joined.size());
    auto joined = m_joined.begin();
    for (const std::int64_t i : m_border) {
        if (work[i] == kDeleted)
            continue;
        for (; joined != m_joined.end() && *joined < i; ++joined)
            m_merged.push_back(*joined);
        m_merged.push_back(i);
    }
    m_merged.insert(m_merged.end(), joined, m_joined.end());
    m_border.swap(m_merged);
    return deleted;
}

void Skeletonizer::thin()
{
    static constexpr const char* kPassLines[DirectionCount] = {"pass U: %d\n", "pass D: %d\n", "pass N: %d\n",
                                                               "pass S: %d\n", "pass E: %d\n", "pass W: %d\n"};
    load();
    std::uint64_t total = 0;
    do {
        total = 0;
        for (int d = 0; d < DirectionCount; ++d) {
            const std::uint64_t n = passOnCopy(static_cast<Direction>(d));
            logDebug(kPassLines[d], static_cast<int>(n));
            total += n;
        }
        logDebug("%d voxels deleted total\n", static_cast<int>(total));
    } while (total != 0);
    store();
    m_work.reset();
    m_border = {};
    m_lists = {};
    m_merged = {};
    m_joined = {};

    StructureHost& core = StructureHost::current();
    core.clearTAD();
    if (VG* vg = core.getVG())
        vg->gatherStatistics();
    core.notifyVGModified(false);
}

}  // namespace tessaro
