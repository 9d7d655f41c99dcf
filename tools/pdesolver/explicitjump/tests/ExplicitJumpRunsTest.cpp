/*
 * Runs the solver program on tiny structures and compares what it writes and prints with values
 * known in closed form. A test empties its own folder, writes a structure, a deck and, for the
 * heat-type equations, a coefficient table into it, starts the program and then checks the result
 * file, the printed text or the output files. The heat-type tests derive their decks from one
 * shared constant deck. The folder must be emptied first, since several checks only ask whether a
 * file exists.
 */
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using testing::Deck;
using testing::runProgram;

// A structure file: magic, a skipped word, the sizes, then per (x, y) column
// the run-length pairs of its z values.
void writeTst(const fs::path& path, int nx, int ny, int nz,
              const std::function<int(int, int, int)>& material)
{
    std::string bytes = "tst1";
    // Low byte first, whatever the byte order of the host: 258 is stored as 2, 1, 0, 0.
    auto word = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    word(0);
    word(std::uint32_t(nx));
    word(std::uint32_t(ny));
    word(std::uint32_t(nz));
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                // Each voxel is its own run of length 1, so equal neighbours are not merged: a 4 x
                // 3 x 2 structure takes 20 + 24 * 2 = 68 bytes. Material numbers must fit one
                // byte.
                bytes.push_back(1);
                bytes.push_back(static_cast<char>(material(x, y, z)));
            }
    tessaro::testing::writeFile(path, bytes);
}

const Deck heatDeck = {
    {"Equation", "HEAT"},
    {"GeometryDescriptionFile", "s.tst"},
    {"SolutionOutputFile", "out.hht"},
    {"ResultsFileName", "res.txt"},
    {"MaxIterationNumber", "500"},
    {"StoppingTolerance", "1e-11"},
    {"StoppingToleranceType", "ExplicitJump"},
    {"MaterialBetaFile", "beta.txt"},
    {"ComputationDirection", "x"},
    {"NumberOfThreads", "2"},
};

// Leftovers of an earlier run, such as an old res.txt, could otherwise pass for fresh output.
fs::path freshFolder(const std::string& name)
{
    const fs::path folder = tessaro::testing::testDir() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

SettingsMap results(const fs::path& folder)
{
    SettingsMap map;
    EXPECT_TRUE(map.readFile(QString::fromStdString((folder / "res.txt").string())));
    return map;
}

double coefficient(SettingsMap& map, int axis)
{
    return map.getDouble(QStringLiteral("EffectiveCoefficient%1").arg(axis));
}

TEST(HeatEquationRunTest, OneMaterialGivesItsCoefficientAndTheLinearLayers)
{
    const fs::path folder = freshFolder("one");
    writeTst(folder / "s.tst", 4, 3, 2, [](int, int, int) { return 0; });
    tessaro::testing::writeFile(folder / "beta.txt", "Materials 1\nBeta0 3.5\n");
    const Deck deck = heatDeck.with("ComputationDirection", "y").with("U0", "1").with("U1", "4");
    tessaro::testing::writeFile(folder / "d.pde", deck.text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    SettingsMap map = results(folder);
    EXPECT_EQ(map.getInt(QStringLiteral("Direction")), 1);
    EXPECT_DOUBLE_EQ(coefficient(map, 1), 3.5);
    // Only the requested direction, y, gets a coefficient; the other two are reported as 0.
    EXPECT_EQ(coefficient(map, 0), 0.0);
    EXPECT_EQ(coefficient(map, 2), 0.0);
    // The temperature goes from 1 to 4 over three y layers, one unit per layer, and the listed
    // values are those at the layer centres.
    EXPECT_EQ(map.getString(QStringLiteral("LayeredTemperatureValues")), QStringLiteral("1.5,2.5,3.5"));
    EXPECT_TRUE(fs::exists(folder / "out.hht"));
    EXPECT_TRUE(fs::exists(folder / "out.ejr"));
}

TEST(HeatEquationRunTest, LaminatesGiveTheExactMeans)
{
    struct Case
    {
        const char* equation;
        const char* direction;
        double expected;
        const char* toleranceType = "ExplicitJump";
    };
    // Four layers normal to x: material 0 (beta 2) twice, then material 1
    // (beta 8) twice; for diffusion material 1 is solid.
    const double harmonic = 1.0 / (0.5 / 2.0 + 0.5 / 8.0);
    // Across the layers the coefficients act in series, 1 / (0.25 + 0.0625) = 3.2; along them they
    // act in parallel, 1 + 4 = 5.
    const double arithmetic = 0.5 * 2.0 + 0.5 * 8.0;
    // Diffusion along y sees only the open half of the cross-section, hence 0.5.
    for (const Case& c : {Case{"HEAT", "x", harmonic}, Case{"HEAT", "z", arithmetic},
                          Case{"POTENTIAL", "x", harmonic}, Case{"CONCENTRATION", "y", arithmetic},
                          Case{"DIFFUSION", "y", 0.5},
                          Case{"HEAT", "x", harmonic, "ThermalConductivity"}}) {
        SCOPED_TRACE(std::string(c.equation) + " " + c.direction + " " + c.toleranceType);
        // The tolerance type is part of the name because HEAT along x runs twice.
        const fs::path folder = freshFolder(std::string(c.equation) + c.direction + c.toleranceType);
        writeTst(folder / "s.tst", 4, 3, 3, [](int x, int, int) { return x < 2 ? 0 : 1; });
        tessaro::testing::writeFile(folder / "beta.txt", "Materials 2\nBeta0 2\nBeta1 8\n");
        Deck deck = heatDeck.with("Equation", c.equation)
                        .with("ComputationDirection", c.direction)
                        .with("StoppingToleranceType", c.toleranceType);
        if (std::string(c.equation) == "DIFFUSION")
            deck = deck.with("MaterialBetaFile", std::nullopt);
        tessaro::testing::writeFile(folder / "d.pde", deck.text());
        const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
        SettingsMap map = results(folder);
        const int axis = c.direction[0] - 'x';
        EXPECT_NEAR(coefficient(map, axis), c.expected, 1e-9 * c.expected);
        EXPECT_EQ(map.getInt(QStringLiteral("StoppingCriteriaFlag")), 0);
        // The expected value is the beta of material 0 over the effective coefficient, 2 / 3.2 =
        // 0.625.
        if (std::string(c.equation) == "POTENTIAL") {
            EXPECT_NEAR(map.getDouble(QStringLiteral("FormationFactor")), 2.0 / harmonic, 1e-9);
        }
    }
}

TEST(HeatEquationRunTest, EstimateOnlyPrintsTheEstimateAndWritesNothing)
{
    const fs::path folder = freshFolder("estimate");
    writeTst(folder / "s.tst", 4, 3, 2, [](int, int, int) { return 0; });
    tessaro::testing::writeFile(folder / "beta.txt", "Materials 1\nBeta0 3.5\n");
    tessaro::testing::writeFile(folder / "d.pde", heatDeck.with("EstimateMemoryOnly", "True").text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 24 cells, no faces: 8 (4 + 3 + 2) + 25 * 24 bytes of memory and
    // 4 * 24 + 1024 bytes of float output.
    EXPECT_NE(result.out.find("###EstimatedMemoryRequirement### 0.7 KB \n"), std::string::npos)
        << result.out;
    // The 672 bytes of memory are 0.66 KB and the 1120 bytes of output 1.09 KB, which one decimal
    // shows as 0.7 and 1.1.
    EXPECT_NE(result.out.find("###EstimatedDiskSpace### 1.1 KB\n"), std::string::npos);
    for (const char* name : {"res.txt", "out.hht", "out.ejr"})
        EXPECT_FALSE(fs::exists(folder / name)) << name;
}

TEST(DerozuvEquationRunTest, ChargedSlabRunWritesTheFieldFile)
{
    const fs::path folder = freshFolder("derozuv");
    writeTst(folder / "s.tst", 3, 2, 6, [](int, int, int z) { return z == 2 ? 1 : 0; });
    const Deck deck = {
        {"Equation", "DEROZUV"},
        {"GeometryDescriptionFile", "s.tst"},
        {"SolutionOutputFile", "field.est"},
        {"DirichletBoundaryOffset", "2"},
        {"VoxelLength", "1e-6"},
        {"Permittivity", "2"},
        {"SurfaceChargeDensity", "0.3"},
        {"OutputPrecisionFloat", "0"},
    };
    tessaro::testing::writeFile(folder / "d.pde", deck.text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    // Gauss's law across the slab: the gradient jumps by -2 sigma / epsilon.
    double low = 0.0, high = 0.0;
    const std::size_t lowAt = result.out.find("Mean for EZ(1): ");
    const std::size_t highAt = result.out.find("Mean for EZ(end): ");
    // A missing label must end the test here, since adding the offsets below to npos would wrap
    // round.
    ASSERT_NE(lowAt, std::string::npos) << result.out;
    ASSERT_NE(highAt, std::string::npos);
    // 16 and 18 are the lengths of the two labels, so the text starts at the number; stod stops at
    // the first character past it.
    low = std::stod(result.out.substr(lowAt + 16));
    high = std::stod(result.out.substr(highAt + 18));
    // With a charge density of 0.3 and a permittivity of 2 the jump is -2 * 0.3 / 2 = -0.3.
    EXPECT_NEAR(high - low, -0.3, 1e-7);
    const auto size = fs::file_size(folder / "field.est");
    // The 36 voxels hold four doubles each, the potential and three field components; the header
    // makes the file larger than that.
    EXPECT_GT(size, 32u * 36u);
}

} // namespace
} // namespace tessaro::pdesolver
