#include "tools/pdesolver/explicitjump/DerozuvSolver.h"

#include "core/TSTufLib/TufFile.h"

#include "core/testsupport/ProgramBoundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using Voxels = std::vector<std::uint8_t>;

Voxels layered(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
               const std::function<std::uint8_t(std::uint64_t)>& materialOfLayer)
{
    Voxels v(nx * ny * nz);
    for (std::uint64_t l = 0; l < v.size(); ++l)
        v[l] = materialOfLayer(l / (nx * ny));
    return v;
}

DerozuvSolver::Setup setupFor(const Voxels& voxels, std::array<std::uint64_t, 3> dims)
{
    DerozuvSolver::Setup setup;
    setup.voxels = voxels.data();
    setup.dims = dims;
    setup.voxelLength = 2e-6;
    setup.baseOffset = 3;
    setup.permittivity = 2.0;
    setup.surfaceCharge.fill(0.3); // q = 0.15 for every material
    return setup;
}

TEST(DerozuvSolverTest, UnchargedStructureHasZeroPotentialAndField)
{
    const Voxels voxels(3 * 4 * 5, 14); // insulation like the space outside
    DerozuvSolver solver(setupFor(voxels, {3, 4, 5}));
    EXPECT_TRUE(solver.pairsX.empty() && solver.pairsY.empty() && solver.pairsZ.empty());
    EXPECT_EQ(solver.l1, 3);
    EXPECT_EQ(solver.l2, 3);
    solver.solve();
    for (std::int64_t l = 0; l < 60; ++l) {
        EXPECT_EQ(solver.potentialAt(l), 0.0);
        EXPECT_EQ(solver.fieldZ[std::size_t(l)], 0.0);
    }
}

TEST(DerozuvSolverTest, ChargedSlabObeysGaussLaw)
{
    // A solid slab carries q = sigma / epsilon on both faces: the z gradient
    // of the potential jumps by -2 q across it, whatever the spacing.
    const double q = 0.3 / 2.0;
    struct Case
    {
        const char* what;
        std::uint64_t nz;
        std::uint64_t slab;
    };
    for (const Case& c : {Case{"middle", 8, 4}, Case{"bottom face", 6, 0}, Case{"top face", 5, 4}}) {
        SCOPED_TRACE(c.what);
        const Voxels voxels =
            layered(4, 3, c.nz, [&](std::uint64_t z) { return std::uint8_t(z == c.slab ? 1 : 0); });
        DerozuvSolver solver(setupFor(voxels, {4, 3, c.nz}));
        EXPECT_EQ(solver.pairsZ.size(), 4u * 12u);
        EXPECT_TRUE(solver.pairsX.empty() && solver.pairsY.empty());
        solver.solve();
        EXPECT_NEAR(solver.meanFieldHigh - solver.meanFieldLow, -2.0 * q, 1e-12);
        // Without charges between them, the ends see opposite fields in
        // proportion to their distances from the slab.
        EXPECT_GT(solver.meanFieldLow, 0.0);
        EXPECT_LT(solver.meanFieldHigh, 0.0);
        for (std::size_t l = 0; l < voxels.size(); ++l) {
            EXPECT_NEAR(solver.fieldX[l], 0.0, 1e-9);
            EXPECT_NEAR(solver.fieldY[l], 0.0, 1e-9);
        }
    }
}

TEST(DerozuvSolverTest, CentresTheChargesInTheExtendedGrid)
{
    // Charges in the lower third: extra empty layers go below.
    const Voxels low = layered(2, 2, 9, [](std::uint64_t z) { return std::uint8_t(z == 1 ? 1 : 0); });
    DerozuvSolver lower(setupFor(low, {2, 2, 9}));
    EXPECT_EQ(lower.l1, 3 + 4);
    EXPECT_EQ(lower.l2, 3);
    const Voxels high = layered(2, 2, 9, [](std::uint64_t z) { return std::uint8_t(z == 7 ? 1 : 0); });
    DerozuvSolver upper(setupFor(high, {2, 2, 9}));
    EXPECT_EQ(upper.l1, 3);
    EXPECT_EQ(upper.l2, 3 + 2 * 4);
    EXPECT_EQ(lower.cellsExtended, 4u * (9 + 7 + 3));
}

TEST(DerozuvSolverTest, EmptyLayersAreLimitedTo1500)
{
    // One column, both ends charged above a deep base offset: the centring
    // asks for 1490 + 2 * 6 layers at one end, more than the grid may add.
    int l1 = 0, l2 = 0;
    derozuvBoundaryOffsets(1490, 10, 2, 10 + 11, l1, l2);
    EXPECT_EQ(l1, 1490);
    EXPECT_EQ(l2, 1500);
    derozuvBoundaryOffsets(1490, 14, 2, 0 + 1, l1, l2);
    EXPECT_EQ(l1, 1500);
    EXPECT_EQ(l2, 1490);
}

TEST(DerozuvSolverTest, FieldIsTheCentralDifferenceWithTheFixedPairCorrection)
{
    // Solid bottom and top layers: each boundary pair names an empty layer
    // outside, whose neighbour the difference uses and whose correction is
    // dropped. Net corrections per layer: the pairs (z0, below) and (z1, z0)
    // cancel on z0 and leave z1 -0.25; (z4, z3) and (z4, above) give z3 +0.25
    // and z4 -0.5.
    const std::uint64_t nx = 2, ny = 2, nz = 5, plane = nx * ny;
    const Voxels voxels =
        layered(nx, ny, nz, [](std::uint64_t z) { return std::uint8_t(z == 0 || z == 4 ? 1 : 0); });
    DerozuvSolver::Setup setup = setupFor(voxels, {nx, ny, nz});
    DerozuvSolver solver(setup);
    solver.solve();
    const double h = setup.voxelLength;
    const double correction[nz] = {0.0, -0.25, 0.0, 0.25, -0.5};
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t c = 0; c < plane; ++c) {
            const auto l = static_cast<std::int64_t>(c + plane * z);
            const auto p = static_cast<std::int64_t>(plane);
            const double centred = (solver.potentialAt(l + p) - solver.potentialAt(l - p)) / (2 * h);
            EXPECT_DOUBLE_EQ(solver.fieldZ[std::size_t(l)],
                             double(static_cast<float>(centred)) + correction[z])
                << "z = " << z;
        }
}

std::vector<double> readDoubles(std::FILE* stream, std::size_t count)
{
    std::vector<double> values(count);
    EXPECT_EQ(std::fread(values.data(), sizeof(double), count, stream), count);
    return values;
}

TEST(DerozuvSolverTest, WritesPotentialAndFieldAsEST1)
{
    const Voxels voxels = layered(2, 3, 4, [](std::uint64_t z) { return std::uint8_t(z == 2 ? 1 : 0); });
    for (bool asFloat : {true, false}) {
        SCOPED_TRACE(asFloat);
        DerozuvSolver::Setup setup = setupFor(voxels, {2, 3, 4});
        setup.writeFloat = asFloat;
        setup.outputFile = asFloat ? "float.est" : "double.est";
        DerozuvSolver solver(setup);
        solver.solve();
        solver.writeOutput();

        TufFile file(setup.outputFile);
        std::FILE* stream = file.openTyped(TufFile::readMode, "EST1");
        ASSERT_NE(stream, nullptr) << file.getErrorMessage();
        EXPECT_EQ(file.getLong("Nz"), 4);
        EXPECT_STREQ(file.get("NamesOfImages"), "Potential,Electric Field");
        EXPECT_STREQ(file.get("Image1:Types"), asFloat ? "float" : "double");
        EXPECT_STREQ(file.get("Image2:Types"), asFloat ? "float,float,float" : "double,double,double");
        EXPECT_STREQ(file.get("Image2:Order"), "position");
        const long header = std::ftell(stream);
        file.close();
        const auto size = std::filesystem::file_size(setup.outputFile);
        EXPECT_EQ(size - std::uint64_t(header), (asFloat ? 16u : 32u) * 24u);
        if (!asFloat) {
            std::FILE* raw = std::fopen(setup.outputFile.c_str(), "rb");
            ASSERT_NE(raw, nullptr);
            std::fseek(raw, header, SEEK_SET);
            const std::vector<double> data = readDoubles(raw, 4 * 24);
            std::fclose(raw);
            for (std::int64_t l = 0; l < 24; ++l) {
                EXPECT_EQ(data[std::size_t(l)], solver.potentialAt(l));
                EXPECT_EQ(data[24 + 3 * std::size_t(l) + 2], solver.fieldZ[std::size_t(l)]);
            }
        }
    }
}

TEST(DerozuvSolverTest, ForceFileSourceReplacesTheInterfaceCharges)
{
    // The source of a charged bottom layer, given as a force file over the
    // structure and one empty layer on each side, gives the same potential.
    const std::uint64_t nx = 2, ny = 2, nz = 3;
    const Voxels voxels = layered(nx, ny, nz, [](std::uint64_t z) { return std::uint8_t(z == 0 ? 1 : 0); });
    DerozuvSolver::Setup setup = setupFor(voxels, {nx, ny, nz});
    DerozuvSolver charges(setup);
    charges.solve();

    const double q = 0.15, h = setup.voxelLength;
    std::vector<double> source((nz + 2) * nx * ny, 0.0);
    for (std::uint64_t c = 0; c < nx * ny; ++c) {
        // Pairs (z0, below) and (z1, z0): file layers 1, 0 and 2, 1.
        source[c + 0 * nx * ny] -= q / (2 * h);
        source[c + 1 * nx * ny] -= 2 * q / (2 * h);
        source[c + 2 * nx * ny] -= q / (2 * h);
    }
    {
        TufFile file(std::string("force.tuf"));
        file.setVersion("FRC1");
        file.put("Nx", std::uint64_t(nx));
        file.put("Ny", std::uint64_t(ny));
        file.put("Nz", std::uint64_t(nz + 2));
        file.put("Image1:Types", "double,double");
        std::FILE* stream = file.openTyped(TufFile::writeMode, "FRC1");
        ASSERT_NE(stream, nullptr);
        std::fwrite(source.data(), sizeof(double), source.size(), stream);
        ASSERT_TRUE(file.close());
    }
    setup.forceFile = "force.tuf";
    DerozuvSolver fromFile(setup);
    fromFile.solve();
    for (std::int64_t l = 0; l < std::int64_t(nx * ny * nz); ++l)
        EXPECT_NEAR(fromFile.potentialAt(l), charges.potentialAt(l),
                    1e-12 * std::fabs(charges.potentialAt(0)));
}

TEST(DerozuvSolverDeathTest, RefusesAForceFileOfAnotherSize)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Voxels voxels(2 * 2 * 3, 0);
    {
        TufFile file(std::string("small.tuf"));
        file.put("Nx", std::uint64_t(2));
        file.put("Ny", std::uint64_t(2));
        file.put("Nz", std::uint64_t(3));
        std::FILE* stream = file.openTyped(TufFile::writeMode, "FRC1");
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(file.close());
    }
    DerozuvSolver::Setup setup = setupFor(voxels, {2, 2, 3});
    setup.forceFile = "small.tuf";
    EXPECT_EXIT(tessaro::testing::runAsProgram([&] { DerozuvSolver(setup).solve(); }), ::testing::ExitedWithCode(1),
                "The field size in small.tuf is not compatible with the geometry!");
}

} // namespace
} // namespace tessaro::pdesolver
