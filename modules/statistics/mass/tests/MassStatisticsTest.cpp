#include "modules/statistics/mass/MassStatistics.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A 4 x 5 x 6 grid at h = 2 um: 10 voxels of a solid of 1500 kg/m^3, 7 of a
// porous material of 800 kg/m^3, 3 of a pore ID that was given a density
// anyway and 2 of an undefined ID; the rest is pore.
TEST(MassStatisticsTest, SumsSolidAndPorousMassAndDividesByEachFace)
{
    VG grid;
    grid.resize(4, 5, 6);
    int k = 0;
    const auto fill = [&](int id, int count) {
        for (int i = 0; i < count; ++i, ++k)
            grid.set(k % 4, (k / 4) % 5, k / 20, static_cast<unsigned char>(id));
    };
    fill(1, 10);
    fill(2, 7);
    fill(3, 3);
    fill(4, 2);
    grid.gatherStatistics();
    std::array<ConstituentMaterial, 16> materials;
    materials[0].setPore();
    materials[1].setManualSolid();
    materials[2].setManualSolid();
    materials[2].materialType = 2;
    materials[3].setPore();
    materials[4].materialType = 3;
    std::array<double, 16> densities{};
    densities[1] = 1500.0;
    densities[2] = 800.0;
    densities[3] = 999.0;
    densities[4] = 999.0;
    const double h = 2e-6;
    const MassStatistics stats(grid, h, materials, densities);
    const double mass = (10 * 1500.0 + 7 * 800.0) * h * h * h;
    EXPECT_NEAR(stats.mass(), mass, 1e-12 * mass);
    const Vec3<double> a = stats.arealMasses();
    EXPECT_NEAR(a.x, mass / (5 * 6 * h * h), 1e-12 * a.x);
    EXPECT_NEAR(a.y, mass / (6 * 4 * h * h), 1e-12 * a.y);
    EXPECT_NEAR(a.z, mass / (4 * 5 * h * h), 1e-12 * a.z);
}

// A full solid slab of thickness t has the grammage rho t whatever its extent.
TEST(MassStatisticsTest, SlabGrammageIsDensityTimesThickness)
{
    VG grid;
    grid.resize(7, 3, 10);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                grid.set(x, y, z, 1);
    grid.gatherStatistics();
    std::array<ConstituentMaterial, 16> materials;
    materials[1].setManualSolid();
    std::array<double, 16> densities{};
    densities[1] = 1500.0;
    const MassStatistics stats(grid, 1e-5, materials, densities);
    EXPECT_NEAR(stats.arealMasses().z, 1500.0 * 4e-5, 1e-12);

    VG empty;
    EXPECT_EQ(MassStatistics(empty, 1e-5, materials, densities).arealMasses().z, 0.0);
}

}  // namespace
}  // namespace tessaro
