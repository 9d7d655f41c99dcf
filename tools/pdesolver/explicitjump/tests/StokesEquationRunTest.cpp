/*
 * Checks the Stokes solver from end to end on small voxel structures. Every test but the last
 * writes a structure and a text deck into an emptied folder, starts the solver program there and
 * then looks at what it printed or wrote, mostly against closed-form answers or a second run. The
 * order is fixed: empty the folder, write the inputs, run, and only then read res.txt. The last
 * test drives the run inside the test process, so that it can place a stop file between set-up and
 * solve.
 */
#include "tools/pdesolver/explicitjump/HeatEquationRun.h"
#include "tools/pdesolver/explicitjump/StokesEquationRun.h"

#include "core/TSTufLib/TufFile.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/tests/StokesTestStructures.h"
#include "tools/pdesolver/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using testing::Deck;
using testing::runProgram;

// The file names here are fixed points: the tests write "s.tst", read "res.txt" and look for
// "flow.vap" by name. With a voxel length of 1e-6 m, a permeability in voxel units turns into
// square metres by the factor 1e-12. Tests take a changed copy through with(), so the shared deck
// stays as it is.
const Deck stokesDeck = {
    {"Equation", "STOKES"},
    {"GeometryDescriptionFile", "s.tst"},
    {"SolutionOutputFile", "flow.vap"},
    {"ResultsFileName", "res.txt"},
    {"MaxIterationNumber", "500"},
    {"StoppingTolerance", "1e-11"},
    {"StoppingToleranceType", "ExplicitJump"},
    {"FlowDirection", "x"},
    {"VoxelLength", "1e-6"},
    {"PhysicalViscosity", "1e-3"},
    {"PhysicalDensity", "1000"},
    {"PressureDifference", "1"},
    {"NumberOfThreads", "2"},
};

// Several checks ask whether a file exists or not, so output of an earlier test run must be gone
// first. Two runs compared within one test need different names, because a second call with the
// same name deletes the first run's files.
fs::path freshFolder(const std::string& name)
{
    const fs::path folder = tessaro::testing::testDir() / name;
    // A path that does not exist counts as nothing removed, not as an error, so the very first run
    // needs no special case.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

SettingsMap results(const fs::path& folder)
{
    SettingsMap map;
    // This cannot be an ASSERT, which needs a function returning void. An unreadable file marks
    // the test as failed and the map is still returned, so the checks that follow run on it too.
    EXPECT_TRUE(map.readFile(QString::fromStdString((folder / "res.txt").string())));
    return map;
}

double value(SettingsMap& map, const char* key)
{
    return map.getDouble(QString::fromLatin1(key));
}

// Runs the solver program on a deck in a fresh folder with plates at z = 0
// (periodic) and H = nz - 1 pore layers between them.
SettingsMap runPlates(const std::string& name, const Deck& deck, int nz, testing::ProgramResult* out = nullptr)
{
    const fs::path folder = freshFolder(name);
    // For nz = 16 this gives one solid layer and 15 pore layers; the periodic image of the solid
    // layer closes the channel from above. The layers are uniform in x and y, so the 4 by 2 extent
    // does not enter the expected values.
    testing::writeTstFile(folder / "s.tst", 4, 2, nz, [](int, int, int z) { return z == 0; });
    tessaro::testing::writeFile(folder / "d.pde", deck.text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
    if (out)
        *out = result;
    return results(folder);
}

TEST(StokesEquationRunTest, PlanePoiseuilleFlowGivesTheAnalyticPermeability)
{
    const int nz = 16;
    const double H = nz - 1;
    // The flux H^3 / 12 of a plane channel is averaged over the whole period nz, solid layer
    // included: 15^3 / 12 / 16 = 17.578 voxel areas, which is 1.7578e-11 m2.
    const double analytic = H * H * H / 12.0 / nz * 1e-12;
    SettingsMap linear = runPlates("linear", stokesDeck, nz);
    SettingsMap quadratic = runPlates("quadratic", stokesDeck.with("RUZeroriType", "DORizize2"), nz);
    const double kLinear = value(linear, "PhysicalFlowPermeabilitiesX");
    const double kQuadratic = value(quadratic, "PhysicalFlowPermeabilitiesX");
    EXPECT_NEAR(kLinear, analytic, 0.02 * analytic);
    // The quadratic rule leaves only the midpoint sum of the parabola: 1 + 1/(2 H^2).
    EXPECT_NEAR(kQuadratic, analytic * (1.0 + 0.5 / (H * H)), 1e-8 * analytic);
    // The quadratic rule is off by 1 / (2 * 15^2), about 0.22 percent. Together with the 2 percent
    // bound above, this pins the linear rule's error between the two.
    EXPECT_LT(std::fabs(kQuadratic - analytic), std::fabs(kLinear - analytic));
    // The surface-force rule holds the velocity at the solid voxel centres:
    // the parabola z (nz - z) / 2 summed over the pore voxels.
    SettingsMap surface = runPlates("surface", stokesDeck.with("RUZeroriType", "RIDAravir"), nz);
    double sum = 0.0;
    // For nz = 16 the sum is (16^3 - 16) / 12 = 340, and 340 / 16 = 21.25 gives 2.125e-11 m2. That
    // is about 21 percent above the analytic value, because the walls now lie 16 voxels apart
    // instead of 15.
    for (int z = 1; z < nz; ++z)
        sum += 0.5 * z * (nz - z);
    EXPECT_NEAR(value(surface, "PhysicalFlowPermeabilitiesX"), sum / nz * 1e-12, 1e-8 * analytic);
    // The comparison is exact: a flow driven along x must report a plain zero across, not a small
    // rounding residue.
    EXPECT_EQ(value(linear, "PhysicalFlowPermeabilitiesY"), 0.0);
    EXPECT_EQ(linear.getInt(QStringLiteral("StoppingCriteriaFlag")), 0);
    // Resistivity is viscosity over permeability, and 1e-3 repeats the deck's PhysicalViscosity,
    // so the two have to change together.
    EXPECT_NEAR(value(linear, "PhysicalFlowResistivity"), 1e-3 / kLinear, 1e-9 * 1e-3 / kLinear);
}

TEST(StokesEquationRunTest, VelocityFileIsReadFromItsHeader)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy not available";
    // Twelve layers leave 11 pore layers, which is where the wall positions in the ratio check
    // below come from.
    SettingsMap map = runPlates("numpy", stokesDeck.with("RUZeroriType", "DORizize2"), 12);
    const fs::path folder = tessaro::testing::testDir() / "numpy";
    // The script learns the layout from the header alone. The header's length is itself a header
    // entry, so the first 512 bytes are parsed to find it and the full header is parsed again.
    // Velocities are stored as three components per voxel with x running fastest, hence the shape
    // (nz, ny, nx, 3). It prints the mean x velocity, the value in the plate, the ratio of layers
    // 1 and 6, and the largest cross component.
    tessaro::testing::writeFile(folder / "read.py", R"(import sys, numpy as np
data = open('flow.vap', 'rb').read()
head = dict(l.split(' ', 1) for l in data[:512].split(b'\0')[0].decode().split('\n') if ' ' in l)
n = int(head['HeaderLength'])
head = dict(l.split(' ', 1) for l in data[:n].split(b'\0')[0].decode().split('\n') if ' ' in l)
nx, ny, nz = (int(head[k]) for k in ('Nx', 'Ny', 'Nz'))
kind = np.float64 if head['Image1:Types'].startswith('double') else np.float32
values = np.frombuffer(data, dtype=kind, offset=n)
vel = values[:3 * nx * ny * nz].reshape(nz, ny, nx, 3)
u = vel[:, 1, 2, 0]
print('%.12g %.12g %.12g %.12g' % (vel[..., 0].mean(), u[0], u[1] / u[6], abs(vel[..., 1:]).max()))
)");
    // The script opens flow.vap by its bare name, so the shell has to change into the folder
    // first; read.txt then lands there too. The quotes keep a path with blanks in one piece.
    const std::string command = "cd \"" + folder.string() + "\" && " + TESSARO_PYTHON + " read.py > read.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The cross component starts at 1 rather than 0, so a value that was not read could not pass
    // the upper bound at the end.
    double mean = 0, wall = 0, ratio = 0, cross = 1;
    ASSERT_EQ(std::sscanf(tessaro::testing::readFile(folder / "read.txt").c_str(), "%lf %lf %lf %lf", &mean, &wall,
                          &ratio, &cross),
              4);
    // The bound of 1e-9 is finer than the relative rounding of a 32-bit float, about 6e-8, so this
    // check relies on the field being stored in doubles.
    EXPECT_NEAR(mean, value(map, "PhysicalMeanVelocityX"), 1e-9 * mean);
    EXPECT_EQ(wall, 0.0);
    // Parabola with the walls at z = 1/2 and 11 1/2: u(1) / u(6) = 0.5 * 10.5 / (5.5 * 5.5).
    EXPECT_NEAR(ratio, 0.5 * 10.5 / (5.5 * 5.5), 1e-9);
    EXPECT_LT(cross, 1e-9 * mean);
}

// Stokes flow is linear in its driving pressure. Asking for a mean velocity must therefore leave
// the permeability as it was and only rescale the pressure.
TEST(StokesEquationRunTest, MeanVelocityExperimentIsLinearInThePressureDrivenOne)
{
    SettingsMap pressure = runPlates("pressure", stokesDeck, 10);
    SettingsMap velocity = runPlates("velocity", stokesDeck.with("MeanVelocity", "0.002"), 10);
    const double k = value(pressure, "PhysicalFlowPermeabilitiesX");
    const double u = value(pressure, "PhysicalMeanVelocityX");
    EXPECT_NEAR(value(velocity, "PhysicalFlowPermeabilitiesX"), k, 1e-9 * k);
    EXPECT_NEAR(value(velocity, "PhysicalMeanVelocityX"), 0.002, 1e-12);
    // A difference of 1 gives the mean velocity u, so reaching 0.002 takes 0.002 / u. The deck's
    // own PressureDifference of 1 must not show up here.
    EXPECT_NEAR(value(velocity, "PhysicalPressureDifference"), 0.002 / u, 1e-8 * 0.002 / u);
}

TEST(StokesEquationRunTest, MirroredRunsMatchTheMirroredStructure)
{
    // The block touches the corner at the origin and is not symmetric in the domain, so a
    // reflection in the wrong axis or about the wrong plane would change the structure.
    const auto block = [](int x, int y, int z) { return x < 2 && y < 3 && z < 4 ? 1 : 0; };
    struct Case
    {
        const char* key;
        const char* value;
        int nx, ny;
        std::function<int(int, int, int)> material;
    };
    // Each case pairs a deck entry for the half domain with the same structure written out at full
    // size. The reflection repeats the middle layer: with 12 cells, x = 5 and x = 6 both read
    // column 5, and x = 11 reads column 0.
    const Case cases[] = {
        {"MirrorDomain", "x", 12, 5, [&](int x, int y, int z) { return block(x < 6 ? x : 11 - x, y, z); }},
        {"TangentialBoundaryY", "Symmetric", 6, 10, [&](int x, int y, int z) { return block(x, y < 5 ? y : 9 - y, z); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const fs::path half = freshFolder(std::string("half") + c.key);
        const fs::path whole = freshFolder(std::string("whole") + c.key);
        testing::writeTstFile(half / "s.tst", 6, 5, 8, block);
        testing::writeTstFile(whole / "s.tst", c.nx, c.ny, 8, c.material);
        tessaro::testing::writeFile(half / "d.pde", stokesDeck.with(c.key, c.value).text());
        tessaro::testing::writeFile(whole / "d.pde", stokesDeck.text());
        for (const fs::path& folder : {half, whole}) {
            const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
            ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
        }
        SettingsMap h = results(half);
        SettingsMap w = results(whole);
        const double k = value(w, "PhysicalFlowPermeabilitiesX");
        EXPECT_NEAR(value(h, "PhysicalFlowPermeabilitiesX"), k, 1e-8 * k);
        // The half-domain run reports the difference the deck asked for, not the doubled one that
        // a mirrored box would span.
        EXPECT_EQ(value(h, "PhysicalPressureDifference"), 1.0);
        TufFile vap((half / "flow.vap").string());
        ASSERT_NE(vap.openTyped(TufFile::readMode, "VAP1"), nullptr);
        // The solution is written at the size of the input, 6 by 5, although the mirrored
        // structure is 12 by 5 or 6 by 10.
        EXPECT_STREQ(vap.get("Nx"), "6");
        EXPECT_STREQ(vap.get("Ny"), "5");
    }
}

TEST(StokesEquationRunTest, IntermediateResultsPauseTheSolveWithoutChangingIt)
{
    const auto cube = [](int x, int y, int z) { return x >= 2 && x < 5 && y >= 1 && y < 4 && z < 3 ? 1 : 0; };
    const fs::path plain = freshFolder("plain");
    const fs::path paused = freshFolder("paused");
    testing::writeTstFile(plain / "s.tst", 8, 7, 8, cube);
    testing::writeTstFile(paused / "s.tst", 8, 7, 8, cube);
    tessaro::testing::writeFile(plain / "d.pde", stokesDeck.text());
    tessaro::testing::writeFile(paused / "d.pde", stokesDeck.with("WriteIntermediateResult", "10").text());
    for (const fs::path& folder : {plain, paused}) {
        const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    }
    SettingsMap p = results(plain);
    SettingsMap q = results(paused);
    const double k = value(p, "PhysicalFlowPermeabilitiesX");
    EXPECT_NEAR(value(q, "PhysicalFlowPermeabilitiesX"), k, 1e-8 * k);
    EXPECT_EQ(q.getInt(QStringLiteral("StoppingCriteriaFlag")), 0);
    EXPECT_TRUE(fs::exists(paused / "flow_Iter00010.vap"));
    // This needs a solve of at least 20 iterations. A simpler structure or a looser tolerance
    // could end it earlier, and the second file would not appear.
    EXPECT_TRUE(fs::exists(paused / "flow_Iter00020.vap"));
    EXPECT_FALSE(fs::exists(plain / "flow_Iter00010.vap"));
}

// With the same permeability in every voxel the flow is uniform, so the domain must return exactly
// the material's own value. Driving along y also checks that the result is filed under the right
// axis.
TEST(StokesEquationRunTest, UniformlyPermeableDomainReturnsItsPermeability)
{
    const fs::path folder = freshFolder("brinkman");
    testing::writeTstFile(folder / "s.tst", 4, 3, 5, [](int, int, int) { return 1; });
    const Deck deck = stokesDeck.with("Equation", "STOKES_BRINKMAN")
                          .with("PermeableVoxelInfo", "1, 2.5e-13")
                          .with("KappaAverageType", "HARMONIC")
                          .with("FlowDirection", "y");
    tessaro::testing::writeFile(folder / "d.pde", deck.text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    SettingsMap map = results(folder);
    EXPECT_NEAR(value(map, "PhysicalFlowPermeabilitiesY"), 2.5e-13, 1e-9 * 2.5e-13);
    EXPECT_EQ(value(map, "PhysicalFlowPermeabilitiesX"), 0.0);
}

// A structure that blocks all flow counts as a valid run: exit code 0, a message, and results
// written as zeros.
TEST(StokesEquationRunTest, StructureWithoutPoreSpaceGivesPermeabilityZero)
{
    const fs::path folder = freshFolder("solid");
    testing::writeTstFile(folder / "s.tst", 3, 3, 3, [](int, int, int) { return 1; });
    tessaro::testing::writeFile(folder / "d.pde", stokesDeck.text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    EXPECT_NE(result.out.find("structure has no pore space"), std::string::npos) << result.out;
    SettingsMap map = results(folder);
    // The text is compared, not the number, so a tiny nonzero value or another spelling of zero
    // would fail.
    EXPECT_EQ(map.getString(QStringLiteral("PhysicalFlowPermeabilitiesX")), QStringLiteral("0"));
    EXPECT_EQ(map.getString(QStringLiteral("PhysicalMeanVelocityX")), QStringLiteral("0"));
}

TEST(StokesEquationRunTest, EstimateOnlyPrintsTheEstimateAndWritesNothing)
{
    const fs::path folder = freshFolder("estimate");
    testing::writeTstFile(folder / "s.tst", 4, 2, 16, [](int, int, int z) { return z == 0; });
    tessaro::testing::writeFile(folder / "d.pde", stokesDeck.with("EstimateMemoryOnly", "True").text());
    const testing::ProgramResult result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // FFT volume 3456, fields 4224, solid voxels 32, 48 unknowns 4608, surface
    // and solid faces 512, wall lists 1024 bytes; output 4096 + 1024 + 384 bytes.
    EXPECT_NE(result.out.find("###EstimatedMemoryRequirement### 13.5 KB\n"), std::string::npos) << result.out;
    // The output sizes add up to 4096 + 1024 + 384 = 5504 bytes, and 5504 / 1024 = 5.375.
    EXPECT_NE(result.out.find("###EstimatedDiskSpace### 5.4 KB\n"), std::string::npos);
    // The memory parts add up to 13856 bytes or 13.53 KB. The marked line above keeps one decimal,
    // while this one rounds to a whole number.
    EXPECT_NE(result.out.find("Estimated memory:         14 KB\n"), std::string::npos);
    for (const char* name : {"res.txt", "flow.vap", "flow.ejr"})
        EXPECT_FALSE(fs::exists(folder / name)) << name;
}

TEST(StokesEquationRunTest, StopFileEndsTheRunWithItsResults)
{
    // Not named "stop": the tests beside it run in the folder that holds
    // this one, and a solve there would take a folder of that name for the
    // user's stop request.
    const fs::path folder = freshFolder("stopped-run");
    testing::writeTstFile(folder / "s.tst", 8, 7, 8, [](int x, int y, int z) {
        return x >= 2 && x < 5 && y >= 1 && y < 4 && z < 3;
    });
    tessaro::testing::writeFile(folder / "d.pde", stokesDeck.with("ProjectDirectory", folder.string()).text());
    // The run takes place in this process and may move its working directory to the project
    // folder. It is put back below so that later tests with relative paths are not affected.
    const fs::path before = fs::current_path();
    {
        const std::string deckName = (folder / "d.pde").string();
        char program[] = "TS2017PdeSolver64";
        // The argument array keeps a pointer into deckName, so the string has to live as long as
        // the run. The closing null follows the convention for main.
        char* argv[] = {program, const_cast<char*>(deckName.c_str()), nullptr};
        SolverRun run(2, argv, createExplicitJumpRun);
        // After the stale stop file is gone: a request of the user.
        tessaro::testing::writeFile(folder / "stop", "");
        run.solveEquation();
        run.writeResults();
    }
    // The run object is already destroyed at this point, so its clean-up still happened in the
    // directory it worked in.
    fs::current_path(before);
    SettingsMap map = results(folder);
    // 16 is the flag of a solve ended by a stop file; a converged run reports 0.
    EXPECT_EQ(map.getInt(QStringLiteral("StoppingCriteriaFlag")), 16);
    // The solve was cut short, so no exact value can be expected, just a usable positive one.
    EXPECT_TRUE(std::isfinite(value(map, "PhysicalFlowPermeabilitiesX")));
    EXPECT_GT(value(map, "PhysicalFlowPermeabilitiesX"), 0.0);
    EXPECT_TRUE(fs::exists(folder / "flow.vap"));
    EXPECT_TRUE(fs::exists(folder / "flow.ejr"));
}

} // namespace
} // namespace tessaro::pdesolver
