#include "solverrun/solvers/Solver.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// 3 x 3 x 3 grid of material 0 with material 1 on the given voxels.
void useStructure(std::initializer_list<std::array<int, 3>> ones)
{
    auto vg = std::make_unique<VG>();
    vg->resize(3, 3, 3);
    for (const auto& p : ones)
        vg->set(p[0], p[1], p[2], 1);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

ConductivityTable onlyMaterialOneConducts()
{
    ConductivityTable table;
    for (auto& record : table)
        record.setIsotropic(0.0);
    table[1].setIsotropic(2.5);
    return table;
}

TEST(SolverChecks, ConductingMaterialMustJoinTheFacesOfTheDirection)
{
    // A straight column of material 1 along z.
    useStructure({{1, 1, 0}, {1, 1, 1}, {1, 1, 2}});
    EXPECT_TRUE(Solver::zezizudorsConnect(DirectionZ, onlyMaterialOneConducts()));
    EXPECT_FALSE(Solver::zezizudorsConnect(DirectionX, onlyMaterialOneConducts()));
    EXPECT_FALSE(Solver::zezizudorsConnect(DirectionY, onlyMaterialOneConducts()));

    // With material 0 conducting as well everything connects.
    ConductivityTable all = onlyMaterialOneConducts();
    all[0].setIsotropic(1.0);
    EXPECT_TRUE(Solver::zezizudorsConnect(DirectionX, all));
}

TEST(SolverChecks, ConductionNeedsFaceNeighboursWhileFluidUsesDiagonals)
{
    // A diagonal chain through the cube along z: joined by corners only.
    useStructure({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    EXPECT_FALSE(Solver::zezizudorsConnect(DirectionZ, onlyMaterialOneConducts()));

    std::array<ConstituentMaterial, 16> materials;
    materials[0].makeSolid("Glass");
    materials[1].makeFluid("Air");
    EXPECT_TRUE(Solver::fluidConnects(DirectionZ, "Air", materials));
    // The fluid name must match exactly.
    EXPECT_FALSE(Solver::fluidConnects(DirectionZ, "air", materials));
    // A solid filled with nothing is not passable, whatever its name.
    materials[1].makeSolid("Air");
    EXPECT_FALSE(Solver::fluidConnects(DirectionZ, "Air", materials));
}

}  // namespace
}  // namespace tessaro
