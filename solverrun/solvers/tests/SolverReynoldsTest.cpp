#include "solverrun/solvers/FlowSolver.h"
#include "solverrun/solvers/Solver.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tessaro {
namespace {

constexpr double Density = 1.2;
constexpr double Velocity = 0.01;
constexpr double Viscosity = 1.8e-5;
constexpr double VoxelLength = 1e-6;

// Material 1 everywhere, then the given material in each box.
struct Box
{
    int material;
    int x0, x1, y0, y1;  // inclusive, every z
};

std::unique_ptr<VG> boxes(int nx, int ny, int nz, int background, std::initializer_list<Box> list)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                int material = background;
                for (const Box& b : list)
                    if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1)
                        material = b.material;
                vg->set(x, y, z, static_cast<unsigned char>(material));
            }
    return vg;
}

// Solid 1 with two pore channels along z: 5 x 5 of "Air" in ID 0 (particle
// radius 3 voxels) and 7 x 7 of "Water" in ID 2 (radius 4).
struct ChannelStructure
{
    ChannelStructure()
        : grid(boxes(17, 11, 8, 1, {{0, 2, 6, 3, 7}, {2, 9, 15, 2, 8}}))
    {
        materials[0].makeFluid("Air");
        materials[1].makeSolid("Glass");
        materials[2].makeFluid("Water");
        for (std::size_t i = 0; i < 16; ++i)
            fluidNames[i] = materials[i].fluidName;
    }
    std::unique_ptr<VG> grid;
    std::array<ConstituentMaterial, 16> materials;
    std::array<QString, 16> fluidNames;
};

TEST(SolverReynolds, EachLengthTypeGivesItsLengthAndTheMatchingNumber)
{
    const ChannelStructure channels;
    ChannelStructure solidWater;
    // Named "Water" in the fluid list but a solid record: not a pore.
    solidWater.materials[2].makeSolid("Water");

    // Fibres of pore ID 0: a 5 x 5 solid of ID 1 (inscribed radius 3) and a
    // 3 x 3 solid of ID 3 (radius 2).
    const auto fibres = boxes(20, 12, 6, 0, {{1, 2, 6, 3, 7}, {3, 12, 14, 4, 6}});
    const auto allPore = boxes(6, 6, 6, 0, {});
    const auto allSolid = boxes(6, 6, 6, 1, {});

    struct Case
    {
        const char* name;
        int type;
        const VG* structure;
        int direction;
        const char* fluid;
        const ChannelStructure& setup;
        double length;
    };
    const Case cases[] = {
        {"permeability", 0, nullptr, 2, "Air", channels, 1e-5},
        {"user length", 3, nullptr, 2, "Air", channels, 1e-5},
        {"particle in air", 1, channels.grid.get(), 2, "Air", channels, 6e-6},
        {"particle in water", 1, channels.grid.get(), 2, "Water", channels, 8e-6},
        {"water record is solid", 1, solidWater.grid.get(), 2, "Water", solidWater, 0.0},
        {"particle across the channels", 1, channels.grid.get(), 0, "Air", channels, 0.0},
        {"particle without a structure", 1, nullptr, 2, "Air", channels, 0.0},
        {"particle without solid", 1, allPore.get(), 2, "Air", channels, 0.0},
        {"thickest fibre", 2, fibres.get(), 2, "Air", channels, 6e-6},
        {"fibre without pore", 2, allSolid.get(), 2, "Air", channels, 0.0},
        {"fibre without solid", 2, allPore.get(), 2, "Air", channels, 0.0},
        {"unknown type", 4, channels.grid.get(), 2, "Air", channels, 0.0},
        {"negative type", -1, channels.grid.get(), 2, "Air", channels, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [re, length] = Solver::reynoldsNumber(
            static_cast<ReynoldsLengthType>(c.type), Density, Velocity, Viscosity, 1e-10, c.structure, VoxelLength,
            c.direction, c.fluid, c.setup.fluidNames, c.setup.materials, 1e-5);
        EXPECT_NEAR(length, c.length, 1e-18);
        EXPECT_NEAR(re, Density * c.length * Velocity / Viscosity, 1e-12);
    }

    // The worked example: L = 1e-5 m gives Re = 0.00667.
    const auto [re, length] = Solver::reynoldsNumber(ReynoldsUserLength, 1.2, 0.01, 1.8e-5, 0.0, nullptr, 0.0, 2,
                                                     "Air", channels.fluidNames, channels.materials, 1e-5);
    EXPECT_NEAR(re, 0.00667, 5e-6);
    EXPECT_DOUBLE_EQ(length, 1e-5);
}

// A pore channel along x in solid 1, 5 voxels wide and 3 thick, lying on
// the y = 0 face (onYFace) or on the z = 0 face.
std::unique_ptr<VG> faceChannelAlongX(bool onYFace)
{
    auto vg = std::make_unique<VG>();
    vg->resize(6, 11, 11);
    const auto thin = [](int c) { return c <= 2; };
    const auto wide = [](int c) { return c >= 3 && c <= 7; };
    for (int z = 0; z < 11; ++z)
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool pore = onYFace ? thin(y) && wide(z) : wide(y) && thin(z);
                vg->set(x, y, z, pore ? 0 : 1);
            }
    return vg;
}

// Along x the path search is periodic in y but not in z. On the y face the
// solid of the far face closes the channel: 3 thick, a particle of 4 voxels.
// On the z face the channel stays open beyond the face: its width of 5 gives
// a particle of 6 voxels.
TEST(SolverReynolds, PercolatingParticleAlongXIsPeriodicInYButNotZ)
{
    const ChannelStructure setup;
    const auto length = [&setup](const VG& structure) {
        return Solver::reynoldsNumber(ReynoldsPercolatingParticle, Density, Velocity, Viscosity, 1e-10, &structure,
                                      VoxelLength, 0, "Air", setup.fluidNames, setup.materials, 0.0)
            .second;
    };
    EXPECT_NEAR(length(*faceChannelAlongX(true)), 4e-6, 1e-18);
    EXPECT_NEAR(length(*faceChannelAlongX(false)), 6e-6, 1e-18);
}

TEST(SolverReynolds, FlowSolverUsesTheResultsOfItsDirectionAndKeepsTheLength)
{
    const ChannelStructure channels;
    FlowSolver solver;
    solver.density = Density;
    solver.viscosity = Viscosity;
    solver.meanVelocity = {0.5, Velocity, 0.02};
    solver.permeability = {9e-10, 1e-10, 4e-10};
    solver.fluid = "Air";
    solver.fluidNames = channels.fluidNames;
    solver.materialTable = channels.materials;

    solver.reynoldsLengthType = ReynoldsSqrtPermeability;
    EXPECT_NEAR(solver.computeReynoldsNumber(channels.grid.get(), VoxelLength, 1), 0.00667, 5e-6);
    EXPECT_DOUBLE_EQ(solver.characteristicLength, 1e-5);

    // Along z the air channel passes a particle of 6 voxels: Re = 1.2 * 6e-6 * 0.02 / 1.8e-5.
    solver.reynoldsLengthType = ReynoldsPercolatingParticle;
    EXPECT_NEAR(solver.computeReynoldsNumber(channels.grid.get(), VoxelLength, 2), 0.008, 1e-12);
    EXPECT_NEAR(solver.characteristicLength, 6e-6, 1e-18);

    solver.reynoldsLengthType = ReynoldsUserLength;
    solver.userLength = 2e-4;
    EXPECT_NEAR(solver.computeReynoldsNumber(nullptr, VoxelLength, 0), 1.2 * 2e-4 * 0.5 / Viscosity, 1e-9);
    EXPECT_DOUBLE_EQ(solver.characteristicLength, 2e-4);

    // No results for a direction outside x, y, z.
    EXPECT_EQ(solver.computeReynoldsNumber(channels.grid.get(), VoxelLength, 3), 0.0);
    EXPECT_EQ(solver.characteristicLength, 0.0);
}

}  // namespace
}  // namespace tessaro
