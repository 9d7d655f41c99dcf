/*
 * Answers questions about the structure currently held by StructureHost, and words the reason a
 * run stopped. The two connectivity checks build a table of passable material IDs, mark the inlet
 * and outlet faces and leave the search to checkConnectivity. The pore fraction instead compares
 * only the two end voxels of each line. Without a structure the connectivity checks answer false,
 * but the pore fraction check answers true.
 */
#include "solverrun/solvers/Solver.h"

#include "structure/voxelizer/StructureHost.h"
#include "modules/statistics/components/Connectivity.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <array>

namespace tessaro {

namespace {

// Inlet on the low and outlet on the high face of direction; every other face
// periodic.
std::array<int, 6> faceMarks(int direction)
{
    // The marks are ordered in low and high pairs per axis, so direction 1 sets entries 2 and 3. A
    // direction outside 0 to 2 leaves no inlet or outlet.
    std::array<int, 6> marks{};
    if (direction >= 0 && direction <= 2) {
        marks[static_cast<std::size_t>(2 * direction)] = Inlet;
        marks[static_cast<std::size_t>(2 * direction + 1)] = Outlet;
    }
    return marks;
}

}  // namespace

bool Solver::zezizudorsConnect(int direction, ConductivityTable table)
{
    VG* grid = StructureHost::current().getVG();
    if (!grid)
        return false;
    std::array<bool, 16> passable{};
    // Only the first conductivity component decides; any non-zero value makes the material
    // passable.
    for (std::size_t id = 0; id < passable.size(); ++id)
        passable[id] = table[id].value(0) != 0.0;
    return checkConnectivity(*grid, faceMarks(direction), passable, 0);
}

bool Solver::fluidConnects(int direction, const QString& fluidName,
                           const std::array<ConstituentMaterial, 16>& materials)
{
    VG* grid = StructureHost::current().getVG();
    if (!grid)
        return false;
    std::array<bool, 16> passable{};
    // Both conditions are needed: a material of another type stays closed even if its fluidName
    // matches.
    for (std::size_t id = 0; id < passable.size(); ++id)
        passable[id] = materials[id].materialType == 0 && materials[id].fluidName == fluidName;
    return checkConnectivity(*grid, faceMarks(direction), passable, 2);
}

bool Solver::periodicPoreFraction(int direction, std::vector<int> materialIDs, double& fraction)
{
    const VG* grid = StructureHost::current().getVG();
    if (!grid)
        return true;
    // A lookup table makes the test per voxel a single access. IDs outside 0 to 255 are dropped
    // and duplicates have no effect.
    std::array<bool, 256> listed{};
    for (int id : materialIDs)
        if (id >= 0 && id < 256)
            listed[static_cast<std::size_t>(id)] = true;

    const int d = std::clamp(direction, 0, 2);
    const std::array<int, 3> n{grid->nx(), grid->ny(), grid->nz()};
    // The two axes across the lines.
    const int a = d == 0 ? 1 : 0;
    // Direction 0 gives axes 1 and 2, direction 1 gives 0 and 2, direction 2 gives 0 and 1.
    const int b = d == 2 ? 1 : 2;
    std::int64_t connecting = 0;
    std::int64_t blocked = 0;
    std::array<int, 3> first{};
    std::array<int, 3> last{};
    for (int i = 0; i < n[a]; ++i)
        for (int j = 0; j < n[b]; ++j) {
            first[a] = last[a] = i;
            first[b] = last[b] = j;
            first[d] = 0;
            // With a single voxel along the direction, first and last are the same voxel.
            last[d] = n[d] - 1;
            const bool open = listed[grid->get(first[0], first[1], first[2])]
                              && listed[grid->get(last[0], last[1], last[2])];
            (open ? connecting : blocked) += 1;
        }
    // Each line is counted exactly once, so the two shares add up to 1 apart from rounding. On a
    // 10 by 10 face with 60 open lines they are 0.6 and 0.4, and the fraction of 0.6 passes.
    const double area = static_cast<double>(n[a]) * static_cast<double>(n[b]);
    const double c = static_cast<double>(connecting) / area;
    const double o = static_cast<double>(blocked) / area;
    fraction = c / (c + o);
    // 0/0 for an empty face compares false here, so the check passes.
    return !(fraction < 0.5);
}

QString Solver::stopReason(int flag, bool useTolerance, bool useErrorBound)
{
    switch (flag) {
    case 0:
        // The tolerance takes precedence when both criteria were in use; with neither, the flag
        // has no specific word.
        return useTolerance ? QStringLiteral("tolerance")
                            : useErrorBound ? QStringLiteral("error bound") : QStringLiteral("others");
    case 1:
        return QStringLiteral("iterations");
    case 3:
        return QStringLiteral("stagnation");
    case 9:
        return QStringLiteral("run time");
    case 16:
        return QStringLiteral("user interrupt");
    default:
        return QStringLiteral("others");
    }
}

}  // namespace tessaro
