#include "modules/skeletons/Skeletonizer.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/StructureHost.h"

#include <array>
#include <cstring>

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
    : m_grid(grid), m_nx(grid.nx()), m_ny(grid.ny()), m_nz(grid.nz()),
      m_marks(static_cast<std::size_t>(grid.size()), 0)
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

std::uint64_t Skeletonizer::runPass(Direction direction)
{
    std::memset(m_marks.data(), 0, m_marks.size());
    const std::int64_t plane = static_cast<std::int64_t>(m_nx) * m_ny;
    // Marking only reads the grid, so every decision of the pass is taken on
    // the grid as the pass found it.
#pragma omp parallel for schedule(static)
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x)
                if (m_grid.get(x, y, z) != 0 && isDeletable(direction, neighbourhood(x, y, z)))
                    m_marks[static_cast<std::size_t>(z * plane + static_cast<std::int64_t>(y) * m_nx + x)] = 1;

    // Threads own whole z-slices, so no two of them write one byte of a
    // packed grid.
    std::uint64_t deleted = 0;
#pragma omp parallel for schedule(static) reduction(+ : deleted)
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x)
                if (m_marks[static_cast<std::size_t>(z * plane + static_cast<std::int64_t>(y) * m_nx + x)]) {
                    m_grid.set(x, y, z, 0);
                    ++deleted;
                }
    return deleted;
}

void Skeletonizer::thin()
{
    static constexpr const char* kPassLines[DirectionCount] = {"pass U: %d\n", "pass D: %d\n", "pass N: %d\n",
                                                               "pass S: %d\n", "pass E: %d\n", "pass W: %d\n"};
    std::uint64_t total = 0;
    do {
        total = 0;
        for (int d = 0; d < DirectionCount; ++d) {
            const std::uint64_t n = runPass(static_cast<Direction>(d));
            logDebug(kPassLines[d], static_cast<int>(n));
            total += n;
        }
        logDebug("%d voxels deleted total\n", static_cast<int>(total));
    } while (total != 0);

    StructureHost& core = StructureHost::current();
    core.clearTAD();
    if (VG* vg = core.getVG())
        vg->gatherStatistics();
    core.notifyVGModified(false);
}

}  // namespace tessaro
