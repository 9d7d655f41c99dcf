#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/AppProgramRun.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cctype>
#include <cstdint>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs the solver program in the folder with the arguments, waiting at
// most the given milliseconds; under a file-size limit when one is given
// (the signal of an oversized write ignored, so that the write fails as on
// a full disk).
ProgramRun runProgram(const fs::path& folder, const QStringList& arguments, int waitMs = 60000,
                      rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (fileSizeLimit != RLIM_INFINITY) {
        process.setChildProcessModifier([fileSizeLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start(QString::fromUtf8(RAMIX_PROGRAM), arguments);
    process.waitForFinished(waitMs);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
}

class RamixProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    std::vector<std::string> lines(const std::string& text) const
    {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            result.push_back(text.substr(start, end - start));
        }
        return result;
    }

    fs::path folder_;
};

TEST_F(RamixProgramTest, WrongArgumentCountsPrintTheUsageAsAFatalError)
{
    for (const QStringList& arguments : {QStringList{}, QStringList{"a.pde", "b.pde"}}) {
        fs::remove(folder_ / "error.txt");
        const ProgramRun run = runProgram(folder_, arguments);
        EXPECT_EQ(run.exitCode, 1);
        const auto out = lines(run.output);
        ASSERT_EQ(out.size(), 2u) << run.output;
        EXPECT_EQ(out[0].rfind("Ramix-Solver [", 0), 0u);
        EXPECT_EQ(out[0].substr(out[0].size() - 9), "] Tessaro");
        EXPECT_EQ(out[1], "Error: Syntax error! use \"Ramix filename\"!");
        EXPECT_EQ(readFile(folder_ / "error.txt"), "Syntax error! use \"Ramix filename\"");
    }
}

// The report of a failure replaces "error.txt", which must not be the deck.
TEST_F(RamixProgramTest, ADeckNamedErrorTxtOutlivesItsOwnFailure)
{
    const std::string deck = "Equation STOKES\nVoxelLength 0\n";
    writeFile(folder_ / "error.txt", deck);
    const ProgramRun run = runProgram(folder_, {"error.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Error: The input deck name must contain .pde!"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(folder_ / "error.txt"), deck);
}

// An all-pore structure file of n^3 voxels: runs of 255 voxels of the
// pore material 0.
void writeOpenStructure(const fs::path& path, std::uint32_t n)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), n, n, n);
    std::string runs;
    for (std::uint64_t left = std::uint64_t(n) * n * n; left > 0; left -= std::min<std::uint64_t>(left, 255)) {
        runs += static_cast<char>(std::min<std::uint64_t>(left, 255));
        runs += '\0';
    }
    writeFile(path, readFile(path) + runs);
}

// The last "Number_of_Nodes" count of the output.
std::string lastNodeCount(const std::vector<std::string>& out)
{
    std::string count;
    for (const std::string& line : out) {
        if (line.rfind("Number_of_Nodes ", 0) == 0) {
            count = line.substr(16);
        }
    }
    return count;
}

// An estimate-only run builds its tree from the structure file
// (partitions of the four workers, then the geometry, then the face
// balance), sets up every stage the estimate follows, writes the level
// lines and the estimates and ends normally, with nothing solved or
// written.
TEST_F(RamixProgramTest, EstimateOnlyRunEndsAfterTheEstimate)
{
    writeOpenStructure(folder_ / "s.tst", 64);
    writeFile(folder_ / "run.pde",
              "ProjectDirectory " + folder_.string()
                  + "\nGeometryDescriptionFile s.tst\nLogFileName FlowSolver.log\nNumberOfThreads 4\n"
                    "EstimateMemoryOnly 1\nPhysicalViscosity 0.001\nResultsFileName result.txt\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(folder_ / "error.txt"));
    const auto out = lines(run.output);
    ASSERT_GT(out.size(), 5u) << run.output;
    EXPECT_EQ(out[1], "execute run.pde");
    EXPECT_EQ(out[2], "Maximal_Number_of_Threads \t4");
    EXPECT_EQ(out[3], "Equation Stokes");
    EXPECT_EQ(out[4], "parallel_domain (0,0,0)(4,4,4)");
    const auto at = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) - out.begin(); };
    const auto end = static_cast<std::ptrdiff_t>(out.size());
    EXPECT_LT(at("start(GeometryAnalysis)"), at("Number_of_Nodes 73"));
    EXPECT_LT(at("Number_of_Nodes 73"), at("start(RatioAnalysis)"));
    // One line per level 0..6, after the balance; together they hold the
    // nodes that the last cycle reported.
    const auto level0 = at("Level 0 \t1");
    ASSERT_LT(level0, end) << run.output;
    EXPECT_LT(at("start(RatioAnalysis)"), level0);
    std::uint64_t nodes = 0;
    for (std::ptrdiff_t i = 0; i <= 6; ++i) {
        const std::string& line = out[static_cast<std::size_t>(level0 + i)];
        const std::string head = "Level " + std::to_string(i) + " \t";
        ASSERT_EQ(line.substr(0, head.size()), head);
        nodes += std::stoull(line.substr(head.size()));
    }
    EXPECT_EQ(std::to_string(nodes), lastNodeCount(out));
    // The schemes and their matrices come before the estimate, which
    // counts them, also when only the estimate was asked for.
    const auto table = std::find_if(out.begin(), out.end(), [](const std::string& line) {
        return line.rfind("Number_of_Table_Entries ", 0) == 0;
    });
    ASSERT_NE(table, out.end()) << run.output;
    EXPECT_GT(std::stoi(table->substr(24)), 0);
    EXPECT_LT(table - out.begin(), level0);
    // The stopping criteria exist before the estimate (their captions come
    // first) but, without a check, append no history to the results file.
    const auto caption = at("###PROGRESS### xCaption Iterations");
    EXPECT_LT(table - out.begin(), caption);
    EXPECT_LT(caption, level0);
    EXPECT_FALSE(fs::exists(folder_ / "result.txt"));
    // Disk: (64^3 + 256) x 16 bytes; solve memory: 1.1 times the total.
    EXPECT_LT(at("###EstimatedDiskSpace### 4100 KB"), end) << run.output;
    const std::string log = readFile(folder_ / "FlowSolver.log");
    const auto total = log.find("Memory:TotalEstimate");
    ASSERT_NE(total, std::string::npos);
    const auto bytes = std::stoull(log.substr(log.find_first_not_of(' ', total + 20)));
    EXPECT_LT(at("###EstimatedMemoryRequirement### " +
                 std::to_string(static_cast<std::uint64_t>(static_cast<double>(bytes) * 1.1) / 1024) + " KB"),
              end)
        << run.output;
    EXPECT_EQ(log.substr(0, 16), "Equation Stokes\n");
    // The log map: the run time, no iteration count.
    const auto entry = [&](const std::string& key) {
        return std::count_if(out.begin(), out.end(), [&](const std::string& line) { return line.rfind(key + ' ', 0) == 0; });
    };
    EXPECT_EQ(entry("Iterations"), 0);
    EXPECT_EQ(entry("Debug:Runtime:Total"), 1);
    EXPECT_EQ(out.back(), "</LogMap>");
    EXPECT_TRUE(fs::exists(folder_ / "FlowSolver.xml"));
}

// An all-pore 64^3 splits only down to its partitions; below them every
// unsplit cell keeps one child of its own box down to the finest level
// (the adaptation pass rebuilds a childless cell whose code is not 255), so
// one thread gives a chain of seven cells and four threads 1 + 8 + 64
// cells, then 64 chains to level 6. The log file holds the same node and
// level lines as the console.
TEST_F(RamixProgramTest, AllPoreTreesAreOneChainPerPartition)
{
    writeOpenStructure(folder_ / "s.tst", 64);
    struct Case {
        int threads;
        std::vector<std::string> counts;  // "Number_of_Nodes" lines in order
        std::vector<std::uint64_t> levels;
    };
    const Case cases[] = {
        {1, {"2", "3", "4", "5", "6", "7", "7"}, {1, 1, 1, 1, 1, 1, 1}},
        {4, {"9", "73", "137", "201", "265", "329", "329"}, {1, 8, 64, 64, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nLogFileName FlowSolver.log\n"
                                             "NumberOfThreads " + std::to_string(c.threads)
                                           + "\nEstimateMemoryOnly 1\nPhysicalViscosity 0.001\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::string> counts;
        std::vector<std::uint64_t> levels;
        for (const std::string& line : lines(run.output)) {
            if (line.rfind("Number_of_Nodes ", 0) == 0) {
                counts.push_back(line.substr(16));
            } else if (line.rfind("Level ", 0) == 0 && line.find(" \t") != std::string::npos) {
                levels.push_back(std::stoull(line.substr(line.find('\t') + 1)));
            }
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(levels, c.levels);
        std::vector<std::string> console;
        std::vector<std::string> logged;
        for (const auto& [text, kept] : {std::pair{run.output, &console},
                                         std::pair{readFile(folder_ / "FlowSolver.log"), &logged}}) {
            for (const std::string& line : lines(text)) {
                if (line.rfind("Number_of_Nodes ", 0) == 0 || line.rfind("Level ", 0) == 0) {
                    kept->push_back(line);
                }
            }
        }
        EXPECT_EQ(logged, console);
        // The log map's cell count is the finest level's line, and the level
        // lines add up to the last node count.
        const std::string log = readFile(folder_ / "FlowSolver.log");
        const auto map = log.find("<LogMap>");
        ASSERT_NE(map, std::string::npos);
        const auto cells = log.find("\nNumberOfCells ", map);
        ASSERT_NE(cells, std::string::npos);
        EXPECT_EQ(std::stoull(log.substr(cells + 15)), levels.back());
        EXPECT_EQ(std::to_string(std::accumulate(levels.begin(), levels.end(), std::uint64_t{0})), counts.back());
    }
}

// A full run goes on to the memory check, iterates (a walled channel, so
// that the flow settles) and runs its result actions; the deck names no
// result file, so the first of them ends the run with a fatal error that
// the log ends with. A reference memory of 1 KB fails the check first.
TEST_F(RamixProgramTest, FullRunsStopAtTheMemoryCheckOrTheFirstMissingStage)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    struct Case {
        std::string extra;
        std::string error;
    };
    const Case cases[] = {
        {"Regular 1\nTangentialBoundaryY NoSlip\n", "Could not open result file " + folder_.string() + "/"},
        {"ReferenceMemoryUsage 1\n", "Not enough memory (RAM) available"},
    };
    for (const Case& c : cases) {
        fs::remove(folder_ / "error.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nLogFileName FlowSolver.log\n"
                                             "NumberOfThreads 2\nPhysicalViscosity 0.001\n" + c.extra);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const auto out = lines(run.output);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "Error: " + c.error + "!");
        EXPECT_NE(std::find(out.begin(), out.end(), "###EstimatedDiskSpace### 68 KB"), out.end()) << run.output;
        EXPECT_EQ(readFile(folder_ / "error.txt"), c.error);
        const std::string log = readFile(folder_ / "FlowSolver.log");
        EXPECT_EQ(log.substr(log.size() - c.error.size() - 10), "\nError: " + c.error + "!\n");
    }
}

// "Regular" refines the 16^3 cube to voxels: 1 + 8 + ... + 4096 cells.
// Periodic inlet and outlet along x, periodic across: the voxels on the
// inlet face, on the outlet face and inside make three kinds beside the
// zero kind. With two coarser levels their cells, all split, are whole
// cells of their levels; there the periodic sides keep their boundary
// faces, so inlet, outlet or inside along x times low, high or inside
// along y and z make 27 kinds on each. Without
// walls the flow never settles, so a stop file ends the run before its
// first cycle.
TEST_F(RamixProgramTest, RegularDeckBuildsTheFullOctree)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    for (const std::string levels : {"", "Levels 2\n"}) {
        SCOPED_TRACE(levels);
        writeFile(folder_ / "stop", "");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nNumberOfThreads 2\nRegular 1\n"
                                             "PhysicalViscosity 0.001\n" + levels);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const auto out = lines(run.output);
        EXPECT_EQ(lastNodeCount(out), "4681");
        const std::string entries = levels.empty() ? "Number_of_Table_Entries 4" : "Number_of_Table_Entries 58";
        EXPECT_NE(std::find(out.begin(), out.end(), entries), out.end()) << run.output;

    }
}

// The "Optimizing" time is the filling of the stored stencils: on the full
// octree of 64^3 that takes milliseconds, where sizing the neighbour lists
// alone took none.
TEST_F(RamixProgramTest, TheOptimizingTimeCoversTheStoredStencils)
{
    writeOpenStructure(folder_ / "s.tst", 64);
    writeFile(folder_ / "stop", "");
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                       + "\nGeometryDescriptionFile s.tst\nNumberOfThreads 2\nRegular 1\n"
                                         "PhysicalViscosity 0.001\nLevels 2\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto out = lines(run.output);
    EXPECT_EQ(std::count(out.begin(), out.end(), "start(Optimizing)"), 1) << run.output;
    const std::string stop = "stop (Optimizing) ";
    const auto line = std::find_if(out.begin(), out.end(),
                                   [&](const std::string& l) { return l.rfind(stop, 0) == 0; });
    ASSERT_NE(line, out.end()) << run.output;
    EXPECT_GE(std::stoll(line->substr(stop.size())), 1) << *line;
}

// The value of a key line of the result key file (value from column 41).
double resultValue(const std::string& text, const std::string& key)
{
    const auto at = text.find("\n" + key + " ");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 41));
}

// The values of one residual line kind ("4 residualVelocityZ 0.5"), in order.
std::vector<double> residualValues(const std::vector<std::string>& out, const std::string& name)
{
    std::vector<double> values;
    for (const std::string& line : out) {
        const auto at = line.find(" " + name + " ");
        if (at != std::string::npos) {
            values.push_back(std::stod(line.substr(at + name.size() + 2)));
        }
    }
    return values;
}

// Pressure-driven flow along z through a 16^3 voxel channel, periodic
// along the flow: a slit between "NoSlip" walls across y, and a square
// duct walled across x and y. The scheme's wall rows place the wall half a
// cell from the face velocities with a one-sided difference; the exact
// answers of the discrete systems are (h^2 + 2)/12 for the slit of h
// voxels and 9.131560 for the duct (numpy.linalg.solve of its 256
// five-point rows), near the continuous ones: h^2/12 for plates and
// (a^2/12)(1 - 192/pi^5 sum over odd n of tanh(n pi/2)/n^5) = 8.996929
// for the duct. Both block forms, both index widths and one, two or four
// workers reach them, the cross flows vanish, the residual falls, and the
// result key file reports it (no temporary files: "stats" is the only
// result action).
TEST_F(RamixProgramTest, WalledChannelsGiveTheirPoiseuillePermeabilities)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    struct Case {
        std::string deck;
        double analytic;
        double tolerance;
        double discrete;
    };
    const std::string slit = "TangentialBoundaryY NoSlip\n";
    const std::string duct = "TangentialBoundaryY NoSlip\nTangentialBoundaryX NoSlip\n";
    const Case cases[] = {
        {slit + "UseSparseBlocks 1\nUseLongIndex 0\nNumberOfThreads 2\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        {slit + "UseSparseBlocks 0\nUseLongIndex 0\nNumberOfThreads 2\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        {slit + "UseSparseBlocks 1\nUseLongIndex 1\nNumberOfThreads 2\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        {slit + "UseSparseBlocks 0\nUseLongIndex 1\nNumberOfThreads 2\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        // One block, and 64 blocks swept by four workers.
        {slit + "NumberOfThreads 1\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        {slit + "NumberOfThreads 4\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        // Stencils derived on every visit instead of stored.
        {slit + "NumberOfThreads 2\nOptimization 0\n", 256.0 / 12.0, 0.01, 258.0 / 12.0},
        {duct + "NumberOfThreads 2\n", 8.996929, 0.02, 9.131560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nRegular 1\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "ShowResidual 1\nDiscardTemporaryFiles 1\nResultsFileName result.txt\n"
                                           + c.deck);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        // The sixteen key lines come first; the convergence record follows.
        const auto last = result.find("\nVolumeFieldNotSaved ");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(std::count(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(last), '\n'), 15);
        const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        EXPECT_NEAR(k, c.analytic, c.tolerance * c.analytic);
        EXPECT_NEAR(k, c.discrete, 1e-3 * c.discrete);
        EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesX")), 1e-3 * k);
        EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesY")), 1e-3 * k);
        EXPECT_EQ(resultValue(result, "Direction"), 2.0);
        EXPECT_EQ(resultValue(result, "NumberOfCells"), 4096.0);
        const std::vector<double> r = residualValues(lines(run.output), "residualVelocityZ");
        ASSERT_GT(r.size(), 10u);
        EXPECT_GT(r.front(), 0.0);
        EXPECT_LT(r.back(), 1e-3 * r.front());
    }
}

// An nx x ny x nz structure whose first and last y layers are the solid
// material 1, as runs of at most 255 voxels (z fastest, x slowest).
void writeWalledStructure(const fs::path& path, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), nx, ny, nz);
    std::string runs;
    for (std::uint32_t x = 0; x < nx; ++x) {
        for (std::uint32_t y = 0; y < ny; ++y) {
            const char material = y == 0 || y == ny - 1 ? 1 : 0;
            for (std::uint32_t left = nz; left > 0; left -= std::min<std::uint32_t>(left, 255)) {
                runs += static_cast<char>(std::min<std::uint32_t>(left, 255));
                runs += material;
            }
        }
    }
    writeFile(path, readFile(path) + runs);
}

void writeWalledStructure(const fs::path& path, std::uint32_t n) { writeWalledStructure(path, n, n, n); }

// A simple-cubic array of spheres: the 32^3 unit cell with a sphere of
// solid fraction 1/8 in its middle (R = 9.93 voxels, voxel centres inside
// the sphere solid). The permeability of the periodic array is
// k = 2 R^2 / (9 phi_s K) with the published drag K = 4.292 at
// phi_s = 0.125, 40.81 voxel^2; the voxel grid with two coarser levels
// reaches it within 2 %, and so do the adaptive trees on fewer than half
// its cells; the flow keeps to the z axis by symmetry.
TEST_F(RamixProgramTest, SimpleCubicSpheresGiveThePublishedDrag)
{
    const std::uint32_t n = 32;
    const double radius = std::cbrt(3.0 * 0.125 * n * n * n / (4.0 * 3.14159265358979323846));
    tessaro::Ramix::testing::writeTstHeader((folder_ / "spheres.tst").string(), n, n, n);
    std::string runs;
    const auto solid = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        const double dx = x + 0.5 - n / 2.0;
        const double dy = y + 0.5 - n / 2.0;
        const double dz = z + 0.5 - n / 2.0;
        return dx * dx + dy * dy + dz * dz < radius * radius;
    };
    for (std::uint32_t x = 0; x < n; ++x) {
        for (std::uint32_t y = 0; y < n; ++y) {
            for (std::uint32_t z = 0; z < n; ++z) {
                runs += '\x01';
                runs += solid(x, y, z) ? '\x01' : '\x00';
            }
        }
    }
    writeFile(folder_ / "spheres.tst", readFile(folder_ / "spheres.tst") + runs);
    // The regular tree, an adaptive one refined three times where the
    // velocity changes most, and the built-in deck's (its cells beside the
    // sphere are voxels from the start, coarser away from it).
    std::vector<double> cells;
    for (const char* tree : {"Regular 1\n", "Refinement MANUAL\nNumberOfRefinements 3\nThreshold 0.1\n",
                             "Refinement ENABLED\n"}) {
        SCOPED_TRACE(tree);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile spheres.tst\n" + tree
                                           + "Levels 2\nNumberOfThreads 2\nPhysicalViscosity 1\n"
                                             "PressureDifference 1\nFlowDirection z\nDiscardTemporaryFiles 1\n"
                                             "ResultsFileName result.txt\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        const double published = 2.0 * radius * radius / (9.0 * 0.125 * 4.292);
        EXPECT_NEAR(k, published, 0.02 * published);
        EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesX")), 1e-3 * k);
        EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesY")), 1e-3 * k);
        cells.push_back(resultValue(result, "NumberOfCells"));
    }
    // Both adaptive trees keep coarse cells away from the sphere.
    EXPECT_LT(cells[1], 0.5 * cells[0]);
    EXPECT_LT(cells[2], 0.5 * cells[0]);
}

// A solution refinement is committed only when its cycle adds at least the
// growth fraction of the tree's cells. On the sphere cell the first cycle
// at the thresholds 0.3 adds fewer: "ENABLED" (growth 0.3) discards it, so
// its one attempt records growth 0, which ends the refinement, and the run
// keeps the start tree and its permeability; "MANUAL" at the same
// thresholds (growth 0) commits that very cycle.
TEST_F(RamixProgramTest, EnabledRefinementDiscardsACycleBelowTheGrowthFraction)
{
    const std::uint32_t n = 32;
    const double r2 = std::pow(3.0 * 0.125 * n * n * n / (4.0 * 3.14159265358979323846), 2.0 / 3.0);
    tessaro::Ramix::testing::writeTstHeader((folder_ / "spheres.tst").string(), n, n, n);
    std::string runs;
    for (std::uint32_t i = 0; i < n * n * n; ++i) {
        const double d[3] = {i / (n * n) + 0.5 - n / 2.0, i / n % n + 0.5 - n / 2.0, i % n + 0.5 - n / 2.0};
        runs += '\x01';
        runs += d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r2 ? '\x01' : '\x00';
    }
    writeFile(folder_ / "spheres.tst", readFile(folder_ / "spheres.tst") + runs);
    struct Outcome {
        std::vector<std::string> gradients, refinements, committed;  // committed: nodes after refinement 0
        double k = 0.0, cells = 0.0;
    };
    const auto solve = [&](const std::string& deck) {
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile spheres.tst\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "DiscardTemporaryFiles 1\nResultsFileName result.txt\n" + deck);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        EXPECT_EQ(run.exitCode, 0) << deck << run.output;
        Outcome o;
        for (const std::string& line : lines(run.output)) {
            if (line.rfind("Gradient", 0) == 0) {
                o.gradients.push_back(line);
            } else if (line.rfind("Ramix rf ", 0) == 0) {
                o.refinements.push_back(line);
            } else if (line.rfind("Number_of_Nodes ", 0) == 0 && o.refinements.size() == 1) {
                o.committed.push_back(line.substr(16));
            }
        }
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        o.k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        o.cells = resultValue(result, "NumberOfCells");
        return o;
    };
    const Outcome start = solve("");
    const Outcome enabled = solve("Refinement ENABLED\n");
    const Outcome manual = solve("Refinement MANUAL\nThreshold 0.3\nNumberOfRefinements 10\n");
    ASSERT_EQ(start.refinements.size(), 1u);
    ASSERT_EQ(enabled.refinements.size(), 2u);
    const std::string startCount = start.refinements[0].substr(start.refinements[0].rfind(' ') + 1);
    EXPECT_EQ(enabled.refinements[0], start.refinements[0]);
    EXPECT_EQ(enabled.refinements[1], "Ramix rf        1 cells " + std::string(10 - startCount.size(), ' ')
                                          + startCount + " growth 0");
    EXPECT_TRUE(enabled.committed.empty());
    EXPECT_EQ(enabled.cells, start.cells);
    EXPECT_NEAR(enabled.k, start.k, 1e-4 * start.k);
    // The same thresholds; the first committed cycle grows the tree by
    // less than 0.3 before the balance evens it out.
    ASSERT_EQ(manual.gradients.size(), 8u);
    EXPECT_EQ(manual.gradients, enabled.gradients);
    ASSERT_FALSE(manual.committed.empty());
    const double before = std::stod(startCount);
    const double cycle = std::stod(manual.committed.front());
    EXPECT_GT(cycle, before);
    EXPECT_LT(cycle - before, 0.3 * before);
    EXPECT_GT(manual.refinements.size(), 2u);
    EXPECT_GT(manual.cells, start.cells);
}

// Walls of solid voxels (the first and last y layers) on the regular grid:
// the solid voxels hold no cell, so the open layers form a slit of gap h
// whose wall faces get the rows of "NoSlip" sides. The superficial velocity
// counts the solid, so k = phi (h^2 + 2)/12 for the discrete system, near
// phi h^2/12 of plates: 1.02 % above it at h = 14, 0.22 % at h = 30 (that
// structure 4 voxels along x and z, so short periodic axes are crossed too).
TEST_F(RamixProgramTest, SolidVoxelWallsBoundTheSlit)
{
    struct Case {
        std::array<std::uint32_t, 3> n;
        double platesBound;
    };
    const Case cases[] = {{{16, 16, 16}, 0.015}, {{4, 32, 4}, 0.01}};
    for (const Case& c : cases) {
        const double h = c.n[1] - 2.0;
        const double phi = h / c.n[1];
        writeWalledStructure(folder_ / "walled.tst", c.n[0], c.n[1], c.n[2]);
        for (const std::string blocks : {"UseSparseBlocks 1\n", "UseSparseBlocks 0\nUseLongIndex 1\n"}) {
            SCOPED_TRACE(std::to_string(c.n[1]) + " " + blocks);
            fs::remove(folder_ / "result.txt");
            writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                               + "\nGeometryDescriptionFile walled.tst\nRegular 1\nNumberOfThreads 2\n"
                                                 "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                                 "DiscardTemporaryFiles 1\nResultsFileName result.txt\n" + blocks);
            const ProgramRun run = runProgram(folder_, {"run.pde"});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const std::string result = "\n" + readFile(folder_ / "result.txt");
            const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
            EXPECT_NEAR(k, phi * h * h / 12.0, c.platesBound * phi * h * h / 12.0);
            EXPECT_NEAR(k, phi * (h * h + 2.0) / 12.0, 1e-3 * phi * (h * h + 2.0) / 12.0);
            EXPECT_EQ(resultValue(result, "NumberOfCells"), c.n[0] * h * c.n[2]);
        }
    }
}

// An nx x ny x nz structure open but for one solid layer normal to the
// axis (0 x, 1 y, 2 z) at coordinate p.
void writePlatesStructure(const fs::path& path, const std::array<std::uint32_t, 3>& n, int axis, std::uint32_t p)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), n[0], n[1], n[2]);
    std::string runs;
    for (std::uint32_t x = 0; x < n[0]; ++x) {
        for (std::uint32_t y = 0; y < n[1]; ++y) {
            for (std::uint32_t z = 0; z < n[2]; ++z) {
                const std::uint32_t at[3] = {x, y, z};
                runs += static_cast<char>(1);
                runs += static_cast<char>(at[axis] == p ? 1 : 0);
            }
        }
    }
    writeFile(path, readFile(path) + runs);
}

// Plates on a domain shorter than the tree's cube along the periodic axis
// normal to them (the cube is the power-of-two hull, 16 or 32): across the
// periodic sides each cell meets the cells at the other end of the domain,
// not the cube's, so wherever the solid layer lies the open gap of h
// voxels is one channel, k = (h / n) h^2 / 12 (the discrete solid-voxel
// walls add 2 to h^2: within 3 %). Before, a side of the shorter domain
// acted as a mirror and gave up to four times that. Regular and adaptive
// trees, with and without centring in the cube; plates normal to x, y or
// z, the short axis across the flow or along it (a periodic inlet and
// outlet with the pressure drop); stored and derived stencils; both index
// widths; two coarser levels in the cycle; four workers give the
// one-worker result, and a run again gives it to the last digit.
TEST_F(RamixProgramTest, PeriodicSidesOfAShorterDomainWrapAtTheDomainsOwnEnds)
{
    struct Case {
        std::array<std::uint32_t, 3> n;
        int axis;
        std::uint32_t plate;
        std::string deck;
        char flow;
    };
    const std::string regular = "Regular 1\n";
    // Solution refinement puts voxel cells at the plates.
    const std::string adaptive = "Refinement MANUAL\nNumberOfRefinements 6\nThreshold 0.05\n";
    const std::string enabled = "Refinement ENABLED\n";
    const Case cases[] = {
        {{16, 16, 13}, 2, 0, regular + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 6, regular + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 12, regular + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 0, regular + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 6, regular + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 12, regular + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 0, adaptive + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 6, adaptive + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 12, adaptive + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 0, adaptive + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 6, adaptive + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 12, adaptive + "ShiftToCenter 1\n", 'x'},
        // The built-in deck keeps plate-shaped cells in the gap, also at
        // the sides, which the balance matches at both ends.
        {{16, 16, 13}, 2, 0, enabled + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 6, enabled + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 12, enabled + "ShiftToCenter 0\n", 'x'},
        {{16, 16, 13}, 2, 0, enabled + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 6, enabled + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 12, enabled + "ShiftToCenter 1\n", 'x'},
        {{16, 16, 13}, 2, 3, adaptive + "ShiftToCenter 1\nOptimization 0\n", 'y'},
        {{16, 16, 13}, 2, 9, adaptive + "ShiftToCenter 1\nUseLongIndex 1\n", 'x'},
        // Coarser levels of the cycle leave the cells at those sides out.
        {{16, 16, 13}, 2, 6, regular + "ShiftToCenter 1\nLevels 2\n", 'x'},
        {{16, 16, 13}, 2, 6, adaptive + "ShiftToCenter 1\nLevels 2\n", 'x'},
        // A power of two shorter than the longest axis.
        {{16, 24, 16}, 1, 5, adaptive + "ShiftToCenter 1\n", 'z'},
        {{32, 32, 13}, 2, 4, adaptive + "ShiftToCenter 0\n", 'x'},
        // Along the flow: the periodic inlet and outlet of a shorter axis.
        {{16, 16, 13}, 0, 9, regular + "ShiftToCenter 1\n", 'z'},
        {{16, 16, 13}, 1, 2, adaptive + "ShiftToCenter 0\n", 'z'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n[0]) + "x" + std::to_string(c.n[1]) + "x" + std::to_string(c.n[2]) + " plate " +
                     std::to_string(c.plate) + " flow " + c.flow + "\n" + c.deck);
        writePlatesStructure(folder_ / "plates.tst", c.n, c.axis, c.plate);
        const auto n = static_cast<double>(c.n[static_cast<std::size_t>(c.axis)]);
        const double h = n - 1.0;
        const double exact = h / n * h * h / 12.0;
        std::vector<double> ks;
        for (const std::string threads : {"NumberOfThreads 1\n", "NumberOfThreads 4\n", "NumberOfThreads 4\n"}) {
            fs::remove(folder_ / "result.txt");
            writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                               + "\nGeometryDescriptionFile plates.tst\nPhysicalViscosity 1\n"
                                                 "PressureDifference 1\nFlowDirection " + c.flow + "\n"
                                                 "DiscardTemporaryFiles 1\nResultsFileName result.txt\n"
                                               + c.deck + threads);
            const ProgramRun run = runProgram(folder_, {"run.pde"});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const std::string result = "\n" + readFile(folder_ / "result.txt");
            const std::string key = std::string("PhysicalFlowPermeabilities") + static_cast<char>(std::toupper(c.flow));
            ks.push_back(resultValue(result, key));
        }
        // On these small trees the built-in deck's first solution
        // refinement adds less than its growth fraction and is discarded,
        // so it solves on the geometry tree, whose gap holds slabs up to 4
        // voxels thick beside the voxel layers at the plates: within 10 %.
        const double tolerance = c.deck.rfind(enabled, 0) == 0 ? 0.10 : 0.03;
        EXPECT_NEAR(ks[0], exact, tolerance * exact);
        // Four workers stop at another sweep: the six printed digits agree
        // to the last one or two.
        EXPECT_NEAR(ks[1], ks[0], 2e-5 * ks[0]);
        EXPECT_EQ(ks[2], ks[1]);
    }
}

// Solid throughout x < 8 and in the layers y = 8 and y = 15: on four
// workers whole partitions are solid and hold no cell, and the open part
// is two ducts, 8 x 8 and 8 x 6 voxels, walled by solid voxels on all four
// sides (x wraps periodically onto the solid). Their discrete mean
// velocity, numpy.linalg.solve of the 64 + 48 five-point rows with the
// wall half a cell beyond the last face values, over the 256 voxels of a
// cross-section: 0.924864.
TEST_F(RamixProgramTest, SolidPartitionsHoldNoCellAndTheDuctsBetweenThemFlow)
{
    tessaro::Ramix::testing::writeTstHeader((folder_ / "ducts.tst").string(), 16, 16, 16);
    std::string runs;
    for (std::uint32_t x = 0; x < 16; ++x) {
        for (std::uint32_t y = 0; y < 16; ++y) {
            runs += '\x10';
            runs += static_cast<char>(x < 8 || y == 8 || y == 15 ? 1 : 0);
        }
    }
    writeFile(folder_ / "ducts.tst", readFile(folder_ / "ducts.tst") + runs);
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                       + "\nGeometryDescriptionFile ducts.tst\nRegular 1\nNumberOfThreads 4\n"
                                         "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                         "DiscardTemporaryFiles 1\nResultsFileName result.txt\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string result = "\n" + readFile(folder_ / "result.txt");
    EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), 0.924864, 1e-3 * 0.924864);
    EXPECT_EQ(resultValue(result, "NumberOfCells"), 8.0 * 14.0 * 16.0);
}

// A uniform flow-resistivity file as the desktop writes it (TUF "TFR1",
// one float per voxel, x fastest).
void writeUniformResistivity(const fs::path& path, int n, float value)
{
    TufFile file(path.string());
    file.put("Nx", std::int32_t(n));
    file.put("Ny", std::int32_t(n));
    file.put("Nz", std::int32_t(n));
    file.put("NumberOfImages", "1");
    file.put("Image1:Types", "float");
    std::FILE* stream = file.openTyped(TufFile::writeMode, "TFR1");
    ASSERT_NE(stream, nullptr) << file.getErrorMessage();
    const std::vector<float> values(static_cast<std::size_t>(n) * n * n, value);
    std::fwrite(values.data(), sizeof(float), values.size(), stream);
    ASSERT_TRUE(file.close()) << file.getErrorMessage();
}

// Stokes-Brinkman: a medium of permeability K = mu/resistivity = 16 fills
// the 16^3 slit between "NoSlip" walls H = 16 apart. The closed form is
// K(1 - (2 sqrt(K)/H) tanh(H/(2 sqrt(K)))) = 8.287779; the discrete system
// of the scheme (numpy.linalg.solve of its 16 rows, the wall half a cell
// from the face velocities) gives 8.350249. Both index widths and the
// three-level cycle reach it. A missing resistivity file ends the run.
TEST_F(RamixProgramTest, BrinkmanMediumBetweenWallsGivesItsClosedForm)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    writeUniformResistivity(folder_ / "r.tfr", 16, 1.0f / 16.0f);
    const std::string deck = "ProjectDirectory " + folder_.string()
        + "\nGeometryDescriptionFile s.tst\nEquation STOKES_BRINKMAN\nRegular 1\nNumberOfThreads 2\n"
          "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\nTangentialBoundaryY NoSlip\n"
          "DiscardTemporaryFiles 1\nResultsFileName result.txt\n";
    const double K = 16.0;
    const double H = 16.0;
    const double closed = K * (1.0 - 2.0 * std::sqrt(K) / H * std::tanh(H / (2.0 * std::sqrt(K))));
    // The coarse levels carry the resistivity restricted from the voxels.
    for (const std::string width :
         {"UseLongIndex 0\n", "UseLongIndex 1\n", "UseLongIndex 0\nLevels 2\nPermeabilityCheckInterval 8\n",
          "UseLongIndex 1\nLevels 4\nPermeabilityCheckInterval 8\n"}) {
        SCOPED_TRACE(width);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", deck + width + "FlowResistivityFile r.tfr\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        EXPECT_NEAR(k, closed, 0.02 * closed);
        EXPECT_NEAR(k, 8.350249, 1e-3 * 8.350249);
    }
    fs::remove(folder_ / "error.txt");
    writeFile(folder_ / "run.pde", deck + "FlowResistivityFile none.tfr\n");
    const ProgramRun missing = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(readFile(folder_ / "error.txt"), "Could not open TUF file");
}

// The multigrid cycle: with one or two coarser levels (corrections with
// the restricted residual as right side, prolonged back) the slit and the
// duct of the Poiseuille test reach the one-level permeability in fewer
// finest-level sweeps, and the finest residual falls over the run.
TEST_F(RamixProgramTest, CoarserLevelsReachTheSamePermeabilityInFewerSweeps)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    struct Case {
        std::string walls;
        double discrete;
    };
    const Case cases[] = {{"TangentialBoundaryY NoSlip\n", 258.0 / 12.0},
                          {"TangentialBoundaryY NoSlip\nTangentialBoundaryX NoSlip\n", 9.131560}};
    for (const Case& c : cases) {
        double sweeps[3] = {};
        for (int levels = 0; levels <= 2; ++levels) {
            SCOPED_TRACE(c.walls + "Levels " + std::to_string(levels));
            fs::remove(folder_ / "result.txt");
            writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                               + "\nGeometryDescriptionFile s.tst\nRegular 1\nNumberOfThreads 2\n"
                                                 "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                                 "ShowResidual 1\nDiscardTemporaryFiles 1\nResultsFileName result.txt\n"
                                               + c.walls + "Levels " + std::to_string(levels) + "\n");
            const ProgramRun run = runProgram(folder_, {"run.pde"});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const std::string result = "\n" + readFile(folder_ / "result.txt");
            EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), c.discrete, 1e-3 * c.discrete);
            sweeps[levels] = resultValue(result, "Iterations");
            // The finest level's lines: the last is far below the first.
            std::vector<double> finest;
            for (const std::string& line : lines(run.output)) {
                if (line.rfind("4 residualVelocityZ ", 0) == 0) {
                    finest.push_back(std::stod(line.substr(20)));
                }
            }
            ASSERT_GT(finest.size(), 2u);
            EXPECT_LT(finest.back(), 1e-3 * finest.front());
        }
        EXPECT_LT(sweeps[1], 0.5 * sweeps[0]);
        EXPECT_LE(sweeps[2], sweeps[1]);
    }
}

// Three levels with two smoothing passes per level and visit: the coarse
// corrections alone carry the slit to its permeability, with the stencils
// stored or derived on every visit.
TEST_F(RamixProgramTest, FewSmoothingPassesPerLevelStillConverge)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    for (const std::string optimize : {"Optimization 1\n", "Optimization 0\n"}) {
        SCOPED_TRACE(optimize);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nRegular 1\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "TangentialBoundaryY NoSlip\nLevels 2\nPermeabilityCheckInterval 4\n"
                                             "DiscardTemporaryFiles 1\nResultsFileName result.txt\n" + optimize);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), 258.0 / 12.0, 1e-3 * 258.0 / 12.0);
    }
}

// Down to the same coarsest cells (4 voxels), a duct resolved by 16 and by
// 32 voxels needs about as many finest-level sweeps: the cycle's work per
// cell does not grow with the resolution. The permeabilities are the
// discrete 16-voxel one (see the Poiseuille test) and, for 32 voxels, the
// series 0.0351442 a^2 within 1 %.
TEST_F(RamixProgramTest, SweepsStayFlatAsTheDuctIsRefined)
{
    struct Case {
        std::uint32_t n;
        int levels;
        double k;
        double tolerance;
    };
    const Case cases[] = {{16, 2, 9.131560, 1e-3}, {32, 3, 0.0351442 * 1024.0, 0.01}};
    double sweeps[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.n);
        writeOpenStructure(folder_ / "s.tst", c.n);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nRegular 1\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "TangentialBoundaryY NoSlip\nTangentialBoundaryX NoSlip\n"
                                             "PermeabilityCheckInterval 8\nDiscardTemporaryFiles 1\n"
                                             "ResultsFileName result.txt\nLevels " + std::to_string(c.levels) + "\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), c.k, c.tolerance * c.k);
        sweeps[i] = resultValue(result, "Iterations");
    }
    EXPECT_LE(sweeps[1], 1.5 * sweeps[0]);
}

// The residual per V-cycle of the walled duct with two coarser levels,
// finest level after the first smoothing run of each cycle, on ducts of
// 16, 32 and 64 voxels. The coarse levels correct the momentum residual
// and the continuity residual of the face means (where the two copies of a
// face disagree), so the reduction per cycle no longer grows with the
// resolution through the finest level: about 3e-4 at 16 and 5e-4 to 1e-3
// at 32. At 64 the coarsest level (16^3 cells of 4 voxels) gets the fixed
// 2 x 25 smoothing passes of a cycle, which leave 0.051 per cycle there.
// Every cycle after the first reduces by the bound until the field is
// converged, a converged field stays converged, and the converged
// permeabilities are the discrete 16-voxel one and the series 0.0351442 a^2
// within 0.5 %.
TEST_F(RamixProgramTest, DuctCycleReductionStaysBelowItsBoundAtEveryResolution)
{
    struct Case {
        std::uint32_t n;
        int passes;
        double bound;
        double k;
        double tolerance;
        bool converges;
    };
    const Case cases[] = {{16, 400, 1e-3, 9.131560, 1e-5, true},
                          {32, 400, 3e-3, 0.0351442 * 1024.0, 5e-3, true},
                          {64, 200, 0.07, 0.0351442 * 4096.0, 5e-3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        writeOpenStructure(folder_ / "s.tst", c.n);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nRegular 1\nNumberOfThreads 4\n"
                                             "UseTolerance 0\nUseMaxIterations 1\nMaxIterationNumber "
                                           + std::to_string(c.passes)
                                           + "\nPhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "TangentialBoundaryY NoSlip\nTangentialBoundaryX NoSlip\nShowResidual 1\n"
                                             "DiscardTemporaryFiles 1\nResultsFileName result.txt\nLevels 2\n");
        // The 64^3 case takes a quarter minute under the sanitizers alone.
        const ProgramRun run = runProgram(folder_, {"run.pde"}, 300000);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Three finest-level lines per cycle; the first follows its first run.
        const std::string finest = std::to_string(std::countr_zero(c.n)) + " residualVelocityZ ";
        std::vector<double> cycles;
        std::size_t k = 0;
        for (const std::string& line : lines(run.output)) {
            if (line.rfind(finest, 0) == 0 && k++ % 3 == 0) {
                cycles.push_back(std::stod(line.substr(finest.size())));
            }
        }
        ASSERT_EQ(cycles.size(), static_cast<std::size_t>(c.passes / 50));
        bool converged = false;
        for (std::size_t i = 1; i + 1 < cycles.size(); ++i) {
            SCOPED_TRACE(i);
            converged = converged || cycles[i] < 1e-20;
            if (converged) {
                EXPECT_LT(cycles[i + 1], 1e-20);
            } else {
                EXPECT_LT(cycles[i + 1], c.bound * cycles[i]);
            }
        }
        EXPECT_EQ(converged, c.converges);
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), c.k, c.tolerance * c.k);
    }
}

// Coarse levels above the block level: the 16^3 slit (max level 4) with
// every level down to the root cell, on one worker (block level 0), two
// (block level 1) and four (block level 2), and with more levels than the
// tree has (min level -2: the cycle ends at the root). The plans' nodes lie
// at the block level, so the cycle's runs above it walk from the root; the
// root level's residual lines show the cycle reaching it.
TEST_F(RamixProgramTest, LevelsAboveTheBlockLevelReachTheSlitPermeability)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    const std::string cases[] = {
        "NumberOfThreads 1\nLevels 4\n",
        "NumberOfThreads 2\nLevels 4\n",
        "NumberOfThreads 2\nLevels 6\n",
        "NumberOfThreads 2\nLevels 4\nOptimization 0\n",
        "NumberOfThreads 4\nLevels 4\nUseLongIndex 1\nUseSparseBlocks 0\n",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nRegular 1\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "TangentialBoundaryY NoSlip\nShowResidual 1\nDiscardTemporaryFiles 1\n"
                                             "ResultsFileName result.txt\n" + c);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        EXPECT_NEAR(k, 256.0 / 12.0, 0.01 * 256.0 / 12.0);
        EXPECT_NEAR(k, 258.0 / 12.0, 1e-3 * 258.0 / 12.0);
        std::size_t root = 0;
        for (const std::string& line : lines(run.output)) {
            if (line.rfind("0 residualVelocityZ ", 0) == 0) {
                ++root;
                EXPECT_TRUE(std::isfinite(std::stod(line.substr(20)))) << line;
            }
        }
        EXPECT_GT(root, 0u);
    }
}

// "PermeabilityCheckInterval" 0 asks for no smoothing pass between two
// checks; the stage still sweeps once per check rather than building a
// plan without passes.
TEST_F(RamixProgramTest, AZeroCheckIntervalSweepsOncePerCheck)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                       + "\nGeometryDescriptionFile s.tst\nRegular 1\nNumberOfThreads 2\n"
                                         "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                         "TangentialBoundaryY NoSlip\nDiscardTemporaryFiles 1\n"
                                         "ResultsFileName result.txt\nPermeabilityCheckInterval 0\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string result = "\n" + readFile(folder_ / "result.txt");
    EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), 256.0 / 12.0, 0.01 * 256.0 / 12.0);
    EXPECT_GT(resultValue(result, "Iterations"), 10.0);
}

// The adaptive tree of a slit between walls of solid voxels (the first and
// last y layers of 32^3, gap h = 30): cells of one voxel at the walls and
// of at most two ("MaxCellSize" 5) elsewhere, so the cells beside the walls
// have coarser neighbours and the next ones finer. With both block forms
// and both index widths the run gives the regular grid's discrete
// permeability phi (h^2 + 2)/12 (phi = 30/32) and the plates' phi h^2/12
// within 1 %, on far fewer cells than the 30 x 32 x 32 voxels, with no
// cross flow. Two coarser levels, whose cells over the solid voxels take no
// part, reach it in fewer finest-level sweeps.
TEST_F(RamixProgramTest, AdaptiveTreeOfASlitGivesTheRegularPermeability)
{
    writeWalledStructure(folder_ / "walled.tst", 32);
    const double phi = 30.0 / 32.0;
    const double discrete = phi * 902.0 / 12.0;
    const double plates = phi * 900.0 / 12.0;
    std::vector<double> sweeps;
    for (const std::string blocks : {"UseSparseBlocks 1\n", "UseSparseBlocks 0\nUseLongIndex 1\n",
                                     "UseSparseBlocks 1\nLevels 2\n"}) {
        SCOPED_TRACE(blocks);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile walled.tst\nMaxCellSize 5\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "DiscardTemporaryFiles 1\nResultsFileName result.txt\n" + blocks);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        EXPECT_NEAR(k, discrete, 0.01 * discrete);
        EXPECT_NEAR(k, plates, 0.01 * plates);
        EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesX")), 1e-3 * k);
        EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesY")), 1e-3 * k);
        EXPECT_LT(resultValue(result, "NumberOfCells"), 0.25 * 30 * 32 * 32);
        sweeps.push_back(resultValue(result, "Iterations"));
    }
    ASSERT_EQ(sweeps.size(), 3u);
    EXPECT_LT(sweeps[2], 0.75 * sweeps[0]);
}

// Off-centre obstacles whose adapted trees once held faces seen half by
// cells as thick as the cell and half by thinner ones (across a periodic
// side too), which the face classifier stops on: the balance now splits
// such cells, the runs end and give the permeability of the regular tree
// of voxels on the same structure within 3 %.
TEST_F(RamixProgramTest, AdaptedTreesOfOffCentreObstaclesRunToTheRegularPermeability)
{
    struct Case {
        const char* name;
        std::uint32_t n;
        bool (*solid)(double x, double y, double z);
        std::vector<std::string> adapted;
    };
    const Case cases[] = {
        {"two cylinders", 32,
         [](double x, double y, double z) {
             return (y - 10.5) * (y - 10.5) + (z - 8.5) * (z - 8.5) < 9 ||
                    (x - 20.5) * (x - 20.5) + (y - 24.5) * (y - 24.5) < 12;
         },
         {"Refinement ENABLED\nNumberOfThreads 1\n", "Refinement ENABLED\nNumberOfThreads 4\n"}},
        {"sphere", 16,
         [](double x, double y, double z) {
             return (x - 7.5) * (x - 7.5) + (y - 9.5) * (y - 9.5) + (z - 6.5) * (z - 6.5) < 16;
         },
         {"Optimization 0\nRefinement MANUAL\nNumberOfRefinements 3\nThreshold 0.1\nNumberOfThreads 1\n"}},
        // Across the periodic x side: the tree keeps columns spanning z that
        // are their own image there, whose closed z faces once held a
        // singular row.
        {"z-cylinder on the periodic side", 16,
         [](double x, double y, double) { return (x - 15.16) * (x - 15.16) + (y - 9.23) * (y - 9.23) < 1.96 * 1.96; },
         {"Refinement ENABLED\nNumberOfThreads 1\n", "Refinement ENABLED\nNumberOfThreads 4\n",
          "Optimization 0\nRefinement MANUAL\nNumberOfRefinements 3\nThreshold 0.1\nNumberOfThreads 1\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tessaro::Ramix::testing::writeTstHeader((folder_ / "obstacle.tst").string(), c.n, c.n, c.n);
        std::string runs;
        for (std::uint32_t x = 0; x < c.n; ++x) {
            for (std::uint32_t y = 0; y < c.n; ++y) {
                for (std::uint32_t z = 0; z < c.n; ++z) {
                    runs += '\x01';
                    runs += c.solid(x, y, z) ? '\x01' : '\x00';
                }
            }
        }
        writeFile(folder_ / "obstacle.tst", readFile(folder_ / "obstacle.tst") + runs);
        const auto permeability = [&](const std::string& deck) {
            fs::remove(folder_ / "result.txt");
            writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                               + "\nGeometryDescriptionFile obstacle.tst\nPhysicalViscosity 1\n"
                                                 "PressureDifference 1\nFlowDirection x\nDiscardTemporaryFiles 1\n"
                                                 "ResultsFileName result.txt\n" + deck);
            // The regular cylinders run near a minute under the sanitizers.
            const ProgramRun run = runProgram(folder_, {"run.pde"}, 300000);
            EXPECT_EQ(run.exitCode, 0) << deck << run.output;
            EXPECT_FALSE(fs::exists(folder_ / "error.txt")) << deck << readFile(folder_ / "error.txt");
            fs::remove(folder_ / "error.txt");
            return resultValue("\n" + readFile(folder_ / "result.txt"), "PhysicalFlowPermeabilitiesX");
        };
        const double regular = permeability("Regular 1\nNumberOfThreads 2\n");
        ASSERT_GT(regular, 0.0);
        for (const std::string& deck : c.adapted) {
            SCOPED_TRACE(deck);
            EXPECT_NEAR(permeability(deck), regular, 0.03 * regular);
        }
    }
}

// Obstacles off the centre of domains shorter than their cube along a
// periodic axis (z of 13 in 16, x of 20 in 32), some touching a periodic
// side of it: the two ends of the domain carry cells of other sizes until
// the balance matches them, which once stopped every such deck. Solution
// refinement runs to the end and gives the permeability of the regular
// tree of voxels within 3 %. The built-in deck runs to the end too; on
// these obstacles it is as far from the voxel tree as on domains that fill
// their cube (7-34 % high: the same spheres and fibres on 16^3 give
// 1.20-1.34 times the regular value), so it is held to 40 %, which a
// wrong image (up to four times the value before) does not meet.
TEST_F(RamixProgramTest, OffCentreObstaclesOnShorterPeriodicDomainsRunToTheRegularPermeability)
{
    struct Case {
        const char* name;
        std::array<std::uint32_t, 3> n;
        char flow;
        bool (*solid)(double x, double y, double z);
    };
    const Case cases[] = {
        {"sphere", {16, 16, 13}, 'x',
         [](double x, double y, double z) { return (x - 7.5) * (x - 7.5) + (y - 9.5) * (y - 9.5) + (z - 3.5) * (z - 3.5) < 16; }},
        {"sphere across the side", {16, 16, 13}, 'x',
         [](double x, double y, double z) { return (x - 5.5) * (x - 5.5) + (y - 6.5) * (y - 6.5) + (z - 11.2) * (z - 11.2) < 12; }},
        {"two fibres", {16, 16, 13}, 'y',
         [](double x, double y, double z) {
             return (y - 5.5) * (y - 5.5) + (z - 2.5) * (z - 2.5) < 5 || (x - 10.5) * (x - 10.5) + (z - 9.5) * (z - 9.5) < 6;
         }},
        {"sphere, short x", {20, 16, 16}, 'z',
         [](double x, double y, double z) { return (x - 3.5) * (x - 3.5) + (y - 8.5) * (y - 8.5) + (z - 7.5) * (z - 7.5) < 20; }},
        {"wedge, short x", {20, 16, 16}, 'y', [](double x, double y, double z) { return z < 0.6 * x - 2 && y < 12; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tessaro::Ramix::testing::writeTstHeader((folder_ / "obstacle.tst").string(), c.n[0], c.n[1], c.n[2]);
        std::string runs;
        for (std::uint32_t x = 0; x < c.n[0]; ++x) {
            for (std::uint32_t y = 0; y < c.n[1]; ++y) {
                for (std::uint32_t z = 0; z < c.n[2]; ++z) {
                    runs += '\x01';
                    runs += c.solid(x, y, z) ? '\x01' : '\x00';
                }
            }
        }
        writeFile(folder_ / "obstacle.tst", readFile(folder_ / "obstacle.tst") + runs);
        const std::string key = std::string("PhysicalFlowPermeabilities") + static_cast<char>(std::toupper(c.flow));
        const auto permeability = [&](const std::string& deck) {
            fs::remove(folder_ / "result.txt");
            writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                               + "\nGeometryDescriptionFile obstacle.tst\nPhysicalViscosity 1\n"
                                                 "PressureDifference 1\nFlowDirection " + c.flow + "\n"
                                                 "DiscardTemporaryFiles 1\nResultsFileName result.txt\n"
                                                 "NumberOfThreads 4\n" + deck);
            const ProgramRun run = runProgram(folder_, {"run.pde"});
            EXPECT_EQ(run.exitCode, 0) << deck << run.output;
            EXPECT_FALSE(fs::exists(folder_ / "error.txt")) << deck << readFile(folder_ / "error.txt");
            fs::remove(folder_ / "error.txt");
            return resultValue("\n" + readFile(folder_ / "result.txt"), key);
        };
        const double regular = permeability("Regular 1\n");
        ASSERT_GT(regular, 0.0);
        EXPECT_NEAR(permeability("Refinement MANUAL\nNumberOfRefinements 3\nThreshold 0.1\n"), regular, 0.03 * regular);
        EXPECT_NEAR(permeability("Refinement ENABLED\n"), regular, 0.4 * regular);
    }
}

// Ribs off the two-voxel grid: a 3 x 3 rib inside the periodic cell and a
// one-voxel plate on its periodic x side, both along z. With cells of at
// most two voxels an open coarse cell beside a rib would face finer cells
// of which some are solid, a face without its wall share (the flow across
// the ribs came out 15 to 19 % high); the geometry rule splits such cells
// to voxels, on both sides of the periodic side as well, so the adaptive
// tree gives the regular tree's permeability within 2 %.
TEST_F(RamixProgramTest, CellsBesideOffGridRibsMeetThemAtVoxelSize)
{
    const std::uint32_t n = 16;
    tessaro::Ramix::testing::writeTstHeader((folder_ / "ribs.tst").string(), n, n, n);
    std::string runs;
    for (std::uint32_t x = 0; x < n; ++x) {
        for (std::uint32_t y = 0; y < n; ++y) {
            for (std::uint32_t z = 0; z < n; ++z) {
                const bool rib = (x >= 3 && x < 6 && y >= 3 && y < 6) || (x == 15 && y >= 9 && y < 12);
                runs += '\x01';
                runs += rib ? '\x01' : '\x00';
            }
        }
    }
    writeFile(folder_ / "ribs.tst", readFile(folder_ / "ribs.tst") + runs);
    for (const std::string axis : {"x", "y"}) {
        SCOPED_TRACE(axis);
        const auto permeability = [&](const std::string& deck) {
            fs::remove(folder_ / "result.txt");
            writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                               + "\nGeometryDescriptionFile ribs.tst\nPhysicalViscosity 1\n"
                                                 "PressureDifference 1\nNumberOfThreads 2\nDiscardTemporaryFiles 1\n"
                                                 "ResultsFileName result.txt\nFlowDirection " + axis + "\n" + deck);
            const ProgramRun run = runProgram(folder_, {"run.pde"});
            EXPECT_EQ(run.exitCode, 0) << deck << run.output;
            const std::string result = "\n" + readFile(folder_ / "result.txt");
            return std::make_pair(resultValue(result, "PhysicalFlowPermeabilities" + std::string(axis == "x" ? "X" : "Y")),
                                  resultValue(result, "NumberOfCells"));
        };
        const auto regular = permeability("Regular 1\n");
        ASSERT_GT(regular.first, 0.0);
        const auto adaptive = permeability("Refinement ENABLED\nMaxCellSize 5\n");
        EXPECT_NEAR(adaptive.first, regular.first, 0.02 * regular.first);
        EXPECT_LT(adaptive.second, 0.5 * regular.second);
    }
}

// "MeanVelocity" adds the velocity rescale before the result key file:
// the slit's mean velocity meets the target to 1e-12, the pressure
// difference is scaled with it and the permeability stays the discrete
// (h^2 + 2)/12. A target that is not a number is a warning naming it, and
// the solution keeps the deck's pressure difference.
TEST_F(RamixProgramTest, VelocityRescaleMeetsTheMeanVelocityTarget)
{
    writeOpenStructure(folder_ / "s.tst", 16);
    const double k = 258.0 / 12.0;
    struct Case {
        std::string target;
        double mean;
        double pressure;
    };
    const Case cases[] = {{"0.01", 0.01, 16.0 * 0.01 / k}, {"fast", 2.0 * k / 16.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove(folder_ / "result.txt");
        fs::remove(folder_ / "warning.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile s.tst\nRegular 1\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 2\nFlowDirection z\n"
                                             "TangentialBoundaryY NoSlip\nDiscardTemporaryFiles 1\n"
                                             "ResultsFileName result.txt\nMeanVelocity " + c.target + "\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        EXPECT_NEAR(resultValue(result, "PhysicalMeanVelocityZ"), c.mean, (c.target == "fast" ? 1e-3 : 1e-12) * c.mean);
        EXPECT_NEAR(resultValue(result, "PhysicalPressureDifference"), c.pressure, 1e-3 * c.pressure);
        EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), k, 1e-3 * k);
        if (c.target == "fast") {
            EXPECT_NE(readFile(folder_ / "warning.txt").find("rescale_VelocityZ"), std::string::npos);
        }
    }
}

// Walls of solid voxels on the regular grid with a coarser level: the
// coarse cells that take in solid voxels take no part in the cycle, so the
// corrections do not flow through the walls, and the slit reaches its
// discrete permeability in fewer sweeps than on one level.
TEST_F(RamixProgramTest, CoarseCellsOverSolidVoxelsStayOutOfTheCycle)
{
    writeWalledStructure(folder_ / "walled.tst", 16);
    const double k = 14.0 / 16.0 * 198.0 / 12.0;
    double sweeps[2] = {};
    for (int levels = 0; levels <= 1; ++levels) {
        SCOPED_TRACE(levels);
        fs::remove(folder_ / "result.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile walled.tst\nRegular 1\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "DiscardTemporaryFiles 1\nResultsFileName result.txt\nLevels "
                                           + std::to_string(levels) + "\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        EXPECT_NEAR(resultValue(result, "PhysicalFlowPermeabilitiesZ"), k, 1e-3 * k);
        sweeps[levels] = resultValue(result, "Iterations");
    }
    EXPECT_LT(sweeps[1], 0.75 * sweeps[0]);
}

// The walled slit of SolidVoxelWallsBoundTheSlit solved to convergence by
// the serial finite-volume solver, whose velocity/pressure file then
// starts the same slit here: the first residual is far below that of a
// start from zero, the run needs far fewer sweeps and gives the same
// permeability. A file of other extents ends the run with its message.
TEST_F(RamixProgramTest, AConvergedFieldOfTheFiniteVolumeSolverStartsTheSlitConverged)
{
    writeWalledStructure(folder_ / "walled.tst", 16);
    // The same voxels as that solver's text structure (x slowest, z
    // fastest), solved to convergence; and a slit half as long.
    const auto finiteVolume = [this](const std::string& name, int nz) {
        std::string text = "16 16 " + std::to_string(nz) + "\n";
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 16; ++y) {
                for (int z = 0; z < nz; ++z) {
                    text += y == 0 || y == 15 ? "1 " : "0 ";
                }
            }
        }
        writeFile(folder_ / (name + ".leS"), text + "\n");
        writeFile(folder_ / (name + ".pde"),
                  "Equation STOKES_DUROZOZUV\nGeometryDescriptionFile " + name + ".leS\nFlowDirection z\n"
                  "MaxIterationNumber 20000\nUseMaxIterations true\nStoppingTolerance 1e-10\n"
                  "StoppingToleranceType Residual\nNumberOfCheckPoints 1\nRelaxationVelocity 0.7\n"
                  "RelaxationPressure 0.3\nVoxelLength 1\nPhysicalViscosity 1\nPhysicalDensity 1\n"
                  "PressureDifference 1\nOutputPrecisionFloat 1\nSolutionOutputFile " + name + ".vap\n"
                  "ResultsFileName " + name + ".txt\n");
        QProcess fv;
        fv.setWorkingDirectory(QString::fromStdString(folder_.string()));
        fv.start(QString::fromUtf8(TESSARO_PDESOLVER_PROGRAM), {QString::fromStdString(name + ".pde")});
        EXPECT_TRUE(fv.waitForFinished(120000));
        EXPECT_EQ(fv.exitCode(), 0) << fv.readAllStandardError().toStdString();
        EXPECT_TRUE(fs::exists(folder_ / (name + ".vap")));
    };
    finiteVolume("fv", 16);
    finiteVolume("half", 8);
    const auto run = [this](const std::string& extra) {
        fs::remove(folder_ / "result.txt");
        fs::remove(folder_ / "error.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile walled.tst\nRegular 1\nNumberOfThreads 2\n"
                                             "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                             "ShowResidual 1\nDiscardTemporaryFiles 1\nResultsFileName result.txt\n"
                                           + extra);
        return runProgram(folder_, {"run.pde"});
    };
    const ProgramRun zero = run("");
    ASSERT_EQ(zero.exitCode, 0) << zero.output;
    const std::string fromZero = "\n" + readFile(folder_ / "result.txt");
    const ProgramRun guessed = run("LoadRestartFile " + (folder_ / "fv.vap").string() + "\n");
    ASSERT_EQ(guessed.exitCode, 0) << guessed.output;
    const std::string fromFile = "\n" + readFile(folder_ / "result.txt");
    const double k = resultValue(fromZero, "PhysicalFlowPermeabilitiesZ");
    EXPECT_NEAR(resultValue(fromFile, "PhysicalFlowPermeabilitiesZ"), k, 1e-3 * k);
    const std::vector<double> r0 = residualValues(lines(zero.output), "residualVelocityZ");
    const std::vector<double> r1 = residualValues(lines(guessed.output), "residualVelocityZ");
    ASSERT_FALSE(r0.empty());
    ASSERT_FALSE(r1.empty());
    // Both solvers give the slit the same discrete permeability; the file
    // holds 32-bit floats, so the start is that solution to float rounding.
    const std::string fvResult = readFile(folder_ / "fv.txt");
    const auto at = fvResult.find("PhysicalFlowPermeabilitiesZ ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(fvResult.substr(at + 28)), k, 1e-4 * k);
    EXPECT_LT(r1.front(), 1e-2 * r0.front());
    EXPECT_LT(resultValue(fromFile, "Iterations"), 0.5 * resultValue(fromZero, "Iterations"));

    const std::string vap = readFile(folder_ / "fv.vap");
    writeFile(folder_ / "short.vap", vap.substr(0, vap.size() - 4));
    const std::pair<std::string, std::string> bad[] = {
        {"half.vap", "The velocity/pressure file half.vap holds (0,0,0)(16,16,8), not the interval (0,0,0)(16,16,16)"},
        {"short.vap", "The velocity/pressure file short.vap is shorter than its layout"},
    };
    for (const auto& [file, error] : bad) {
        const ProgramRun r = run("LoadRestartFile " + (folder_ / file).string() + "\n");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(readFile(folder_ / "error.txt"), error);
    }
}

// The walled slits of SolidVoxelWallsBoundTheSlit (regular, 16^3) and of
// AdaptiveTreeOfASlitGivesTheRegularPermeability (cells of up to two
// voxels, 32^3) with their result files kept: the velocity/pressure file,
// read by numpy from its header and layout (vap_slit_profile.py), holds
// plane Poiseuille flow within 1 % of its peak, the mean velocity of the
// result file (exactly on voxel cells, within 0.5 % where larger cells are
// interpolated) and, after the layered pressure rescaling, the linear
// pressure ending at 0. The regular run restarted from its own file starts
// converged: its first check already gives the permeability. A file in a folder that does not exist is a warning:
// "VolumeFieldNotSaved" 2, exit 0.
TEST_F(RamixProgramTest, WrittenVelocityFieldOfTheSlitIsPlanePoiseuilleFlow)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    const bool numpy = !python.isEmpty() && QProcess::execute(python, {"-c", "import numpy"}) == 0;
    struct Case {
        std::uint32_t n;
        std::string cells;
        const char* meanTolerance;
    };
    const Case cases[] = {{16, "Regular 1\n", "1e-5"}, {32, "MaxCellSize 5\n", "5e-3"}};
    const auto deck = [this](const Case& c, const std::string& extra) {
        fs::remove(folder_ / "result.txt");
        fs::remove(folder_ / "warning.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string() + "\nGeometryDescriptionFile walled.tst\n"
                                           + c.cells + "NumberOfThreads 2\nPhysicalViscosity 1\nPressureDifference 1\n"
                                             "FlowDirection z\nShowResidual 1\nResultsFileName result.txt\n" + extra);
        return runProgram(folder_, {"run.pde"});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        writeWalledStructure(folder_ / "walled.tst", c.n);
        fs::remove(folder_ / "flow.vap");
        const ProgramRun run = deck(c, "SolutionOutputFile flow.vap\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string result = "\n" + readFile(folder_ / "result.txt");
        EXPECT_EQ(resultValue(result, "VolumeFieldNotSaved"), 0.0);
        ASSERT_TRUE(fs::exists(folder_ / "flow.vap"));
        if (numpy) {
            const auto check = tessaro::testing::runPythonCheck(
                python, "tools/adaptivesolver/driver/tests/vap_slit_profile.py",
                {QString::fromStdString((folder_ / "flow.vap").string()),
                 QString::fromStdString((folder_ / "result.txt").string()), c.meanTolerance},
                60000);
            EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        }
        if (c.n != 16) {
            continue;
        }
        fs::rename(folder_ / "flow.vap", folder_ / "start.vap");
        const ProgramRun restarted = deck(c, "LoadRestartFile " + (folder_ / "start.vap").string() + "\n"
                                             "DiscardTemporaryFiles 1\n");
        ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
        const std::string again = "\n" + readFile(folder_ / "result.txt");
        // The permeability of the first check (after 50 sweeps): far from
        // k from zero, k to float rounding from the file.
        const auto firstCheck = [](const std::string& text) {
            const auto at = text.find("\nConvergenceValues ");
            EXPECT_NE(at, std::string::npos);
            const auto comma = text.find(',', at);
            return at == std::string::npos ? 0.0 : std::stod(text.substr(comma + 1));
        };
        const double k = resultValue(result, "PhysicalFlowPermeabilitiesZ");
        EXPECT_LT(firstCheck(result), 0.9 * k);
        EXPECT_NEAR(firstCheck(again), k, 1e-4 * k);
        EXPECT_LT(resultValue(again, "Iterations"), 0.5 * resultValue(result, "Iterations"));
        EXPECT_NEAR(resultValue(again, "PhysicalFlowPermeabilitiesZ"), k, 1e-4 * k);

        const ProgramRun lost = deck(c, "SolutionOutputFile missing/flow.vap\n");
        EXPECT_EQ(lost.exitCode, 0) << lost.output;
        EXPECT_EQ(resultValue("\n" + readFile(folder_ / "result.txt"), "VolumeFieldNotSaved"), 2.0);
        EXPECT_NE(readFile(folder_ / "warning.txt").find("Could not open flow.vap\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder_ / "missing"));
    }
}

// "WriteStructure" adds the tree picture and the four-fold field to the
// result list: after the run the structure file named by the deck holds
// the picture (as the desktop shows it), which the application's reader
// reads: 64^3 voxels, the outer layer 14, the solid wall voxels, which no
// cell covers, their material 1, each voxel cell a shell of 15 round 0;
// the velocity/pressure file holds 64^3 cells, each block of 4^3 the value
// of the voxel that the run without "WriteStructure" wrote.
TEST_F(RamixProgramTest, WriteStructurePicturesTheCellsAndRefinesTheField)
{
    const auto run = [this](const std::string& extra) {
        writeWalledStructure(folder_ / "walled.tst", 16);
        // The deck and the structure copy carry one name, as the desktop
        // application writes them.
        writeFile(folder_ / "walled.pde", "ProjectDirectory " + folder_.string()
                                              + "\nGeometryDescriptionFile walled.tst\nRegular 1\nNumberOfThreads 2\n"
                                                "PhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\n"
                                                "ResultsFileName result.txt\nSolutionOutputFile flow.vap\n" + extra);
        const ProgramRun r = runProgram(folder_, {"walled.pde"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return readFile(folder_ / "flow.vap");
    };
    const std::string plain = run("");
    const std::string refined = run("WriteStructure 1\n");
    VolumeFileTST reader(QString::fromStdString((folder_ / "walled.tst").string()));
    const auto picture = reader.readVG();
    ASSERT_TRUE(picture);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 64; ++y) {
            for (int z = 0; z < 64; ++z) {
                const int p[3] = {x, y, z};
                bool outer = false;
                bool shell = false;
                for (const int c : p) {
                    outer = outer || c == 0 || c == 63;
                    shell = shell || c % 4 == 0 || c % 4 == 3;
                }
                const bool wall = y < 4 || y >= 60;
                ASSERT_EQ(picture->get(x, y, z), outer ? 14 : (wall ? 1 : (shell ? 15 : 0))) << x << y << z;
            }
        }
    }
    ASSERT_EQ(plain.size(), 2048u + 16u * 4096u);
    ASSERT_EQ(refined.size(), 2048u + 16u * 64u * 4096u);
    EXPECT_NE(refined.find("Nx                                      64\n"), std::string::npos);
    EXPECT_NE(refined.find("Image1:Grids                            center,center,center\n"), std::string::npos);
    const auto value = [](const std::string& file, std::size_t index) {
        float v = 0.0f;
        std::memcpy(&v, file.data() + 2048 + 4 * index, 4);
        return v;
    };
    for (int z = 0; z < 64; ++z) {
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const std::size_t fine = static_cast<std::size_t>((z * 64 + y) * 64 + x);
                const std::size_t coarse = static_cast<std::size_t>(((z / 4) * 16 + y / 4) * 16 + x / 4);
                const float w = value(plain, 3 * coarse + 2);
                ASSERT_NEAR(value(refined, 3 * fine + 2), w, 1e-6f * (1.0f + std::abs(w))) << x << y << z;
                const float p = value(plain, 3 * 4096 + coarse);
                ASSERT_NEAR(value(refined, 3 * 64 * 4096 + fine), p, 1e-6f * (1.0f + std::abs(p))) << x << y << z;
            }
        }
    }
}

TEST_F(RamixProgramTest, BadDecksEndWithExitCodeOne)
{
    struct Case {
        std::string deck;
        std::string contents;
        std::string error;
        bool settingsFile;  // errors after the input stage come after the settings file
    };
    const std::string project = "ProjectDirectory " + folder_.string() + "\nLogFileName FlowSolver.log\n";
    const std::string open = project + "GeometryDescriptionFile open.tst\nPhysicalViscosity 0.001\n";
    const Case cases[] = {
        {"run.txt", "NumberOfThreads 1\n", "The input deck name must contain .pde", false},
        {"run.pde", "NumberOfThreads 0\nNumberOfProcesses 0\n", "NumberOfThreads must not be zero", false},
        {"run.pde", "NumberOfThreads 1\n", "Could not open TST file", false},
        {"run.pde", "GeometryDescriptionFile none.tst\n", "Could not open TST file", false},
        {"run.pde", open + "LoadRestartFile none.vap\n", "Can not find restart file none.vap", false},
        {"run.pde", open + "PressureDifference 0\n", "PressureDrop must not be zero", false},
        {"run.pde", open + "Fluid Air\n", "All materials are solid. Please set at least one material to pore", false},
        {"run.pde", project + "GeometryDescriptionFile wide.tst\nPhysicalViscosity 0.001\n",
         "The structure file " + (folder_ / "wide.tst").string()
             + " has the extents (16385,1,1); each must lie between 1 and 16384 voxels",
         false},
        {"run.pde", open + "Levels -1\n", "Levels of the deck run.pde must not be negative, not -1", false},
        {"run.pde", open + "Levels -1e308\n", "Levels of the deck run.pde must not be negative, not -1e308", false},
        {"run.pde", open + "InterfaceDistance -1\n", "InterfaceDistance of the deck run.pde must not be negative, not -1",
         false},
        {"run.pde", open + "VoxelLength -1e-06\n", "VoxelLength of the deck run.pde must be above 0, not -1e-06",
         false},
        {"run.pde", open + "VoxelLength -0.5\n", "VoxelLength of the deck run.pde must be above 0, not -0.5", false},
        {"run.pde", open + "VoxelLength nan\n", "Voxellength must not be zero", true},
        {"run.pde", open + "MaxCellSize 7\n", "MaxCellSize must lie between 0 and 6, not 7", true},
        {"run.pde", project + "GeometryDescriptionFile open.tst\nPhysicalViscosity 0\n", "Viscosity must not be zero",
         true},
        {"run.pde", open + "VoxelLength 0\n", "Voxellength must not be zero", true},
        {"run.pde", open + "Relaxation 0\n", "Relaxation must not be zero", true},
        {"run.pde", open + "ReferenceMemoryUsage 1\n", "Not enough memory (RAM) available", true},
        {"run.pde", project + "GeometryDescriptionFile cut.tst\nPhysicalViscosity 0.001\n",
         "The TST file cut.tst holds fewer voxels than its domain", true},
    };
    writeOpenStructure(folder_ / "open.tst", 8);
    tessaro::Ramix::testing::writeTstHeader((folder_ / "wide.tst").string(), 16385, 1, 1);
    // Runs for 300 of the 512 voxels of its header: a file cut short.
    tessaro::Ramix::testing::writeTstHeader((folder_ / "cut.tst").string(), 8, 8, 8);
    writeFile(folder_ / "cut.tst", readFile(folder_ / "cut.tst") + std::string("\xff\x00\x2d\x00", 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        fs::remove(folder_ / "error.txt");
        fs::remove(folder_ / "FlowSolver.xml");
        writeFile(folder_ / c.deck, c.contents);
        const ProgramRun run = runProgram(folder_, {QString::fromStdString(c.deck)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(lines(run.output).back(), "Error: " + c.error + "!");
        EXPECT_EQ(readFile(folder_ / "error.txt"), c.error);
        EXPECT_EQ(fs::exists(folder_ / "FlowSolver.xml"), c.settingsFile);
    }
    const ProgramRun missing = runProgram(folder_, {"absent.pde"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(readFile(folder_ / "error.txt"), "could not open absent.pde");
}

// Every file a run writes is checked before any is opened: one that would
// replace the structure, the deck or a file of another key, or that lies
// outside the run folder, ends the run naming its key; the structure and
// the deck stay as they were and nothing appears beside the folder. The
// tree picture may replace only the structure copy named after the deck.
// Before, the results, the field and the log replaced the structure or the
// deck and the run ended with exit code 0.
TEST_F(RamixProgramTest, FileNamesThatReplaceAnInputOrLeaveTheRunFolderAreRefused)
{
    writeWalledStructure(folder_ / "s.tst", 8);
    const std::string structure = readFile(folder_ / "s.tst");
    writeFile(folder_ / "old.vap", "a stored field");
    const std::string p = folder_.string() + "/";
    const fs::path beside = folder_.parent_path();
    struct Case {
        std::string keys;  // before the defaults: the first of repeated keys counts
        std::string error;
    };
    const std::string input = " names the input " + p + "s.tst of GeometryDescriptionFile";
    const Case cases[] = {
        {"ResultsFileName s.tst\n", "The file name " + p + "s.tst of ResultsFileName" + input},
        {"SolutionOutputFile s.tst\n", "The file name " + p + "s.tst of SolutionOutputFile" + input},
        {"LogFileName s.tst\n", "The file name " + p + "s.tst of LogFileName" + input},
        {"ResultsFileName run.pde\n", "The file name " + p + "run.pde of ResultsFileName names the deck run.pde"},
        {"SolutionOutputFile run.pde\n", "The file name " + p + "run.pde of SolutionOutputFile names the deck run.pde"},
        {"LoadRestartFile old.vap\nSolutionOutputFile old.vap\n",
         "The file name " + p + "old.vap of SolutionOutputFile names the input old.vap of LoadRestartFile"},
        {"FlowResistivityFile k.txt\nLogFileName k.txt\n",
         "The file name " + p + "k.txt of LogFileName names the input " + p + "k.txt of FlowResistivityFile"},
        {"ResultsFileName ../x.txt\n", "The file name " + p + "../x.txt of ResultsFileName leaves the run folder " + p},
        {"SolutionOutputFile ../x.vap\n", "The file name " + p + "../x.vap of SolutionOutputFile leaves the run folder " + p},
        {"LogFileName ../x.log\n", "The file name " + p + "../x.log of LogFileName leaves the run folder " + p},
        {"ResultsFileName FlowSolver.xml\n",
         "The file name " + p + "FlowSolver.xml of LogFileName names the file that ResultsFileName writes"},
        // The temporaries renamed over the field and the settings file.
        {"ResultsFileName f.vap.tmp\n",
         "The file name " + p + "f.vap.tmp of SolutionOutputFile names the file that ResultsFileName writes"},
        {"ResultsFileName FlowSolver.xml.tmp\n",
         "The file name " + p + "FlowSolver.xml.tmp of LogFileName names the file that ResultsFileName writes"},
        {"WriteStructure 1\n", "WriteStructure 1 writes the tree picture over the structure file " + p
                                    + "s.tst of GeometryDescriptionFile, which is not the run's own copy " + p + "run.tst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        for (const char* name : {"x.txt", "x.vap", "x.ivap", "x.log", "x.xml"}) {
            fs::remove(beside / name);
        }
        fs::remove(folder_ / "error.txt");
        const std::string deck = c.keys + "ProjectDirectory " + folder_.string()
            + "\nGeometryDescriptionFile s.tst\nPhysicalViscosity 1\nFlowDirection z\nResultsFileName r.txt\n"
              "SolutionOutputFile f.vap\nLogFileName FlowSolver.log\n";
        writeFile(folder_ / "run.pde", deck);
        const ProgramRun run = runProgram(folder_, {"run.pde"});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(readFile(folder_ / "error.txt"), c.error);
        EXPECT_EQ(readFile(folder_ / "s.tst"), structure);
        EXPECT_EQ(readFile(folder_ / "run.pde"), deck);
        EXPECT_EQ(readFile(folder_ / "old.vap"), "a stored field");
        for (const char* name : {"x.txt", "x.vap", "x.ivap", "x.log", "x.xml"}) {
            EXPECT_FALSE(fs::exists(beside / name)) << name;
        }
        for (const char* name : {"FlowSolver.log", "FlowSolver.xml", "r.txt", "f.vap"}) {
            EXPECT_FALSE(fs::exists(folder_ / name)) << name;
        }
    }
}

// The settings file lies beside the log in the run folder: the log's name
// with "xml" for its last three characters, a short name with ".xml"
// appended, and without a log name the deck's name with ".xml". Before, the
// name was cut from the whole path, so a deck without a log name in the
// folder "closed" wrote "closxml" beside it.
TEST_F(RamixProgramTest, SettingsFileIsNamedAfterTheLogOrTheDeckInTheRunFolder)
{
    const fs::path closed = folder_ / "closed";
    fs::create_directories(closed);
    writeOpenStructure(closed / "s.tst", 8);
    struct Case {
        std::string log;
        std::string settings;
    };
    const Case cases[] = {{"", "run.xml"}, {"LogFileName ab\n", "ab.xml"}, {"LogFileName FlowSolver.log\n", "FlowSolver.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        writeFile(closed / "run.pde", "ProjectDirectory " + closed.string()
                                          + "\nGeometryDescriptionFile s.tst\nPhysicalViscosity 1\n"
                                            "EstimateMemoryOnly 1\nResultsFileName r.txt\n" + c.log);
        const ProgramRun run = runProgram(folder_, {"closed/run.pde"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(readFile(closed / c.settings).substr(0, 8), "<stokes>");
        fs::remove(closed / c.settings);
        for (const char* name : {"closxml", "closedxml"}) {
            EXPECT_FALSE(fs::exists(folder_ / name)) << name;
        }
    }
}

// A log name whose folder does not exist opens neither the log nor the
// settings file beside it: the run goes on, its text on the console only.
TEST_F(RamixProgramTest, ALogFolderThatDoesNotExistLeavesTheRunOnTheConsole)
{
    writeOpenStructure(folder_ / "s.tst", 8);
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                       + "\nGeometryDescriptionFile s.tst\nPhysicalViscosity 1\n"
                                         "EstimateMemoryOnly 1\nResultsFileName r.txt\nLogFileName absent/run.log\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("\n###EstimatedDiskSpace### "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n</LogMap>\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "absent"));
    EXPECT_FALSE(fs::exists(folder_ / "error.txt"));
}

// A deck without ProjectDirectory reads and writes in the folder the run
// starts in; before, every name was taken from the file system's root.
TEST_F(RamixProgramTest, ADeckWithoutProjectFolderRunsInTheWorkingFolder)
{
    writeOpenStructure(folder_ / "s.tst", 8);
    writeFile(folder_ / "run.pde", "GeometryDescriptionFile s.tst\nPhysicalViscosity 1\n"
                                   "EstimateMemoryOnly 1\nResultsFileName r.txt\nLogFileName run.log\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(folder_ / "run.log"));
    EXPECT_EQ(readFile(folder_ / "run.xml").substr(0, 8), "<stokes>");
}

// A solid layer across the flow axis, or pores closed all round, leave no
// open path from inlet to outlet: the run ends before its first iteration
// with an error naming the structure, and writes no results. Before, the
// layer "converged" to a permeability of 4e-28 m^2 reported as a result
// (larger structures iterated without end) and the closed pore stopped as
// a divergence that a smaller relaxation was said to cure.
TEST_F(RamixProgramTest, AStructureWithoutAnOpenPathEndsWithAnError)
{
    writePlatesStructure(folder_ / "plates.tst", {8, 8, 8}, 2, 4);
    tessaro::Ramix::testing::writeTstHeader((folder_ / "closed.tst").string(), 8, 8, 8);
    std::string runs;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            for (int z = 0; z < 8; ++z) {
                const bool pore = x >= 2 && x < 6 && y >= 2 && y < 6 && z >= 2 && z < 6;
                runs += static_cast<char>(1);
                runs += static_cast<char>(pore ? 0 : 1);
            }
        }
    }
    writeFile(folder_ / "closed.tst", readFile(folder_ / "closed.tst") + runs);
    for (const char* structure : {"plates.tst", "closed.tst"}) {
        SCOPED_TRACE(structure);
        fs::remove(folder_ / "error.txt");
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string() + "\nGeometryDescriptionFile " + structure
                                           + "\nPhysicalViscosity 0.001\nVoxelLength 1e-6\nFlowDirection z\n"
                                             "UseTolerance 0\nUseErrorBound 1\nResultsFileName result.txt\n"
                                             "DiscardTemporaryFiles 1\nNumberOfThreads 2\n");
        const ProgramRun run = runProgram(folder_, {"run.pde"}, 20000);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string error = "The structure file " + std::string(structure)
            + " has no open path between inlet and outlet along z: no flow is possible";
        EXPECT_EQ(readFile(folder_ / "error.txt"), error);
        EXPECT_EQ(lines(run.output).back(), "Error: " + error + "!");
        EXPECT_FALSE(fs::exists(folder_ / "result.txt"));
    }
}

// A run that cannot write its files whole (a file-size limit stands in for
// a full disk) leaves the previous results as they were and ends the run
// with exit code 1, naming the file: the settings file, written first and
// larger than the results, is the one that does not fit; it is not left
// short, as it used to be without a word.
TEST_F(RamixProgramTest, AFullDiskKeepsThePreviousResultsWhole)
{
    writeWalledStructure(folder_ / "walled.tst", 8);
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                       + "\nGeometryDescriptionFile walled.tst\nRegular 1\nPhysicalViscosity 1\n"
                                         "FlowDirection z\nDiscardTemporaryFiles 1\nResultsFileName result.txt\n");
    const std::string previous = "Iterations                              50\n";
    writeFile(folder_ / "result.txt", previous);
    const ProgramRun run = runProgram(folder_, {"run.pde"}, 60000, 400);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(readFile(folder_ / "result.txt"), previous);
    EXPECT_EQ(readFile(folder_ / "error.txt"), "Could not write " + folder_.string() + "/run.xml");
    EXPECT_FALSE(fs::exists(folder_ / "result.txt.part"));
    EXPECT_FALSE(fs::exists(folder_ / "run.xml"));
    EXPECT_FALSE(fs::exists(folder_ / "run.xml.tmp"));
}

// A file the run replaces that does not fit the file-size limit ends the
// run with the error naming it; the file of the previous run stays byte for
// byte and no temporary is left. The solution field (its 2048-byte header
// fits, the 8^3 cells' 8 KiB of values do not) used to be truncated, written
// in place and removed, and the run ended as a success; the tree picture
// (64 KiB) used to cut short the structure copy it replaces.
TEST_F(RamixProgramTest, AFullDiskKeepsThePreviousFieldAndPictureWhole)
{
    struct Case {
        const char* keys;
        const char* file;
        rlim_t limit;
    };
    const Case cases[] = {
        {"SolutionOutputFile flow.vap\n", "flow.vap", 8192},
        {"SolutionOutputFile flow.vap\nWriteStructure 1\n", "run.tst", 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeWalledStructure(folder_ / "run.tst", 8);
        writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string()
                                           + "\nGeometryDescriptionFile run.tst\nRegular 1\nPhysicalViscosity 1\n"
                                             "FlowDirection z\nDiscardTemporaryFiles 0\nResultsFileName result.txt\n"
                                           + c.keys);
        if (!fs::exists(folder_ / c.file)) {
            writeFile(folder_ / c.file, "HeaderLength                            2048\r\nthe previous field\r\n");
        }
        const std::string previous = readFile(folder_ / c.file);
        const ProgramRun run = runProgram(folder_, {"run.pde"}, 60000, c.limit);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(readFile(folder_ / c.file), previous);
        EXPECT_EQ(readFile(folder_ / "error.txt"), "Could not write " + folder_.string() + "/" + c.file);
        EXPECT_FALSE(fs::exists(folder_ / (std::string(c.file) + ".tmp")));
    }
}

// With the temporary files kept, "smooth" runs after the solve: the 32^3
// walled slit built with cells up to 8 voxels is refined until no finest
// cell is 4 voxels long (the pass lines follow the solver's last report),
// and the field file is written from the refined tree. The run used to
// end naming the missing pass.
TEST_F(RamixProgramTest, SmoothingRefinesTheSlitBeforeItsFieldIsWritten)
{
    writeWalledStructure(folder_ / "walled.tst", 32);
    fs::remove(folder_ / "flow.vap");
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string() + "\nGeometryDescriptionFile walled.tst\n"
                                       "MaxCellSize 3\nNumberOfThreads 2\nPhysicalViscosity 1\nPressureDifference 1\n"
                                       "FlowDirection z\nResultsFileName result.txt\nSolutionOutputFile flow.vap\n"
                                       "DiscardTemporaryFiles 0\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto out = lines(run.output);
    std::vector<std::uint64_t> counts;
    for (const std::string& line : out) {
        if (line.rfind("Number_of_Nodes ", 0) == 0) {
            counts.push_back(std::stoull(line.substr(16)));
        }
    }
    ASSERT_GE(counts.size(), 2u) << run.output;
    EXPECT_GT(counts.back(), counts[counts.size() - 2]) << run.output;
    ASSERT_TRUE(fs::exists(folder_ / "flow.vap"));
    EXPECT_EQ(resultValue("\n" + readFile(folder_ / "result.txt"), "VolumeFieldNotSaved"), 0.0);
    // 32^3 float images of pressure and three velocities behind the header.
    EXPECT_GE(fs::file_size(folder_ / "flow.vap"), 4u * 4u * 32u * 32u * 32u);
}

// Two flow refinements during the solve on the 32^3 walled slit built with
// cells up to 8 voxels: the solve goes on from the solution carried into
// the new cells (the stage is rebuilt on the changed tree), each
// refinement adds cells, and the permeability moves from the coarse tree's
// toward the discrete value of the 30-voxel slit, phi (h^2 + 2) / 12,
// ending within 2 % of it. The run used to end naming the missing sweep.
TEST_F(RamixProgramTest, RefinementDuringTheSolveCarriesTheSolutionOver)
{
    writeWalledStructure(folder_ / "walled.tst", 32);
    fs::remove(folder_ / "result.txt");
    writeFile(folder_ / "run.pde", "ProjectDirectory " + folder_.string() + "\nGeometryDescriptionFile walled.tst\n"
                                       "MaxCellSize 3\nNumberOfThreads 2\nPhysicalViscosity 1\nPressureDifference 1\n"
                                       "FlowDirection z\nResultsFileName result.txt\n"
                                       "Refinement MANUAL\nNumberOfRefinements 2\nDiscardTemporaryFiles 1\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::uint64_t> cells;
    double beforeRefinement = 0.0;
    for (const std::string& line : lines(run.output)) {
        if (line.rfind("Ramix rf", 0) == 0) {
            std::istringstream in(line.substr(line.find("cells") + 5));
            std::uint64_t n = 0;
            in >> n;
            cells.push_back(n);
        }
        if (line.rfind("Ramix it", 0) == 0 && cells.size() == 1) {
            // The last z permeability on the coarse tree.
            const std::size_t close = line.find(')');
            const std::size_t comma = line.rfind(',', close);
            beforeRefinement = std::stod(line.substr(comma + 1, close - comma - 1));
        }
    }
    ASSERT_EQ(cells.size(), 3u) << run.output;
    EXPECT_LT(cells[0], cells[1]);
    EXPECT_LT(cells[1], cells[2]);
    const double plates = (30.0 / 32.0) * (30.0 * 30.0 + 2.0) / 12.0;
    const double k = resultValue("\n" + readFile(folder_ / "result.txt"), "PhysicalFlowPermeabilitiesZ");
    EXPECT_LT(std::abs(k - plates), 0.5 * std::abs(beforeRefinement - plates)) << k << " " << beforeRefinement;
    EXPECT_LT(std::abs(k - plates), 0.02 * plates) << k;
}

}  // namespace

}  // namespace tessaro::Ramix
