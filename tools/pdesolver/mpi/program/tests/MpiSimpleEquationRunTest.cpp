// The MPI program's flow run against the serial program on one deck.

#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"

#include "core/TSTufLib/StringMap.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/program/tests/MpiProgramRun.h"
#include "tools/pdesolver/tests/ProgramRun.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

namespace fs = std::filesystem;
using testing::runInFolder;
using testing::sharedFolder;
using testing::valueOf;

// 5 x 1 x 9 voxels: a plate at z = 0 and a bump at x = 2 on it (of bump's
// material); the flow runs along x, across the slabs of every process count.
std::string bumpText(int bump = 1)
{
    std::string text = "5 1 9\n";
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 9; ++k)
            text += k == 0 ? "1 " : (i == 2 && k <= 2) ? std::to_string(bump) + " " : "0 ";
    return text + "\n";
}

const pdesolver::testing::Deck stokesDeck = {
    {"Equation", "STOKES_DUROZOZUV"},
    {"GeometryDescriptionFile", "s.leS"},
    {"FlowDirection", "x"},
    {"MaxIterationNumber", "20000"},
    {"UseMaxIterations", "true"},
    {"StoppingTolerance", "1e-12"},
    {"StoppingToleranceType", "Residual"},
    {"NumberOfCheckPoints", "1"},
    {"RelaxationVelocity", "0.7"},
    {"RelaxationPressure", "0.3"},
    {"VoxelLength", "1e-6"},
    {"PhysicalViscosity", "1e-3"},
    {"PhysicalDensity", "1000"},
    {"PressureDifference", "0.2"},
    {"SolutionOutputFile", "out.vap"},
    {"ResultsFileName", "results.txt"},
};

// Stokes and Navier-Stokes decks, with and without Brinkman terms (the bump
// permeable) and on mirrored domains (the files hold the original half),
// give the serial program's permeability and stopping flag.
TEST(MpiSimpleEquationRunTest, FlowDecksGiveTheSerialPermeability)
{
    struct Case
    {
        const char* equation;
        const char* mirror;
    };
    for (const Case& c : {Case{"STOKES_DUROZOZUV", nullptr}, Case{"NAVIERSTOKES_DUROZOZUV", nullptr},
                          Case{"STOKES_BRINKMAN_DUROZOZUV", nullptr}, Case{"NAVIERSTOKES_BRINKMAN_DUROZOZUV", nullptr},
                          Case{"STOKES_DUROZOZUV", "z"}, Case{"NAVIERSTOKES_DUROZOZUV", "x"}}) {
        const char* equation = c.equation;
        const bool brinkman = std::strstr(equation, "BRINKMAN") != nullptr;
        pdesolver::testing::Deck deck = stokesDeck.with("Equation", equation);
        if (brinkman)
            deck = deck.with("PermeableVoxelInfo", "2, 1e-13").with("KappaAverageType", "HARMONIC");
        if (c.mirror != nullptr)
            deck = deck.with("MirrorDomain", c.mirror);
        SCOPED_TRACE(c.mirror != nullptr ? c.mirror : "");
        const std::string folder = sharedFolder(std::string(equation) + (c.mirror != nullptr ? c.mirror : ""));
        const std::string serialFolder = folder + "-serial";
        double serialK = 0.0;
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            // The MPI build writes single precision by default, the serial
            // one only when asked.
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", deck.with("ProjectDirectory", folder).text());
            tessaro::testing::writeFile(
                fs::path(serialFolder) / "d.pde",
                deck.with("ProjectDirectory", serialFolder).with("OutputPrecisionFloat", "1").text());
            for (const std::string& f : {folder, serialFolder})
                tessaro::testing::writeFile(fs::path(f) / "s.leS", bumpText(brinkman ? 2 : 1));
            const pdesolver::testing::ProgramResult serial =
                pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
            EXPECT_EQ(serial.exitCode, 0) << equation << serial.err << serial.out;
            serialK = std::stod("0" + valueOf(tessaro::testing::readFile(fs::path(serialFolder) / "results.txt"),
                                              "PhysicalFlowPermeabilitiesX"));
        }
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0) << equation;
        if (worldRank() != 0)
            continue;
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "results.txt");
        const double K = std::stod("0" + valueOf(results, "PhysicalFlowPermeabilitiesX"));
        EXPECT_GT(serialK, 1e-14) << equation;
        EXPECT_NEAR(K, serialK, 1e-7 * serialK) << equation;
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0") << equation;
        const std::string vap = tessaro::testing::readFile(fs::path(folder) / "out.vap");
        EXPECT_EQ(vap.substr(0, 15), "TufVersion VAP1") << equation;
        // The original grid, mirrored or not.
        EXPECT_EQ(valueOf(vap.substr(0, 1024), "Nx"), "5") << equation;
        EXPECT_EQ(valueOf(vap.substr(0, 1024), "Nz"), "9") << equation;
        EXPECT_EQ(vap.size(), tessaro::testing::readFile(fs::path(serialFolder) / "out.vap").size()) << equation;
    }
}

// A deck asking for another process count ends every process with the
// count in "error.txt".
TEST(MpiSimpleEquationRunTest, AnotherProcessCountIsRefused)
{
    const std::string folder = sharedFolder("count");
    if (worldRank() == 0) {
        tessaro::testing::writeFile(fs::path(folder) / "d.pde",
                                    stokesDeck.with("ProjectDirectory", folder).with("NumberOfProcesses", "4").text());
        tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
    }
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(runInFolder(folder), 1);
    if (worldRank() == 0) {
        EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / "error.txt")
                      .find("4 MPI processes are requested but " + std::to_string(worldSize()) + " started"),
                  std::string::npos);
    }
}

// No deck argument and an Equation the MPI build does not have (the serial
// program's STOKES_BRINKMAN among them) end every process with exit code 1
// and no "error.txt".
TEST(MpiSimpleEquationRunTest, MissingDeckAndUnknownEquationWriteNoErrorFile)
{
    const std::string folder = sharedFolder("no-error-file");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::string program = "TS2017PdeSolver64MsMpi";
    char* alone[] = {program.data(), nullptr};
    EXPECT_EQ(runMpiPdeSolverRanks(1, alone), 1);
    fs::current_path(before);
    if (worldRank() == 0) {
        EXPECT_FALSE(fs::exists(fs::path(folder) / "error.txt"));
    }
    for (const char* equation : {"STOKES_BRINKMAN", "HEATING"}) {
        if (worldRank() == 0) {
            tessaro::testing::writeFile(fs::path(folder) / "d.pde",
                                        stokesDeck.with("ProjectDirectory", folder).with("Equation", equation).text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), 1) << equation;
        if (worldRank() == 0) {
            EXPECT_FALSE(fs::exists(fs::path(folder) / "error.txt")) << equation;
        }
    }
}

// 5 x 1 x 9 pore voxels but one solid voxel at (x, 0, z), x outermost.
std::string oneSolidText(int sx, int sz)
{
    std::string text = "5 1 9\n";
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 9; ++k)
            text += i == sx && k == sz ? "1 " : "0 ";
    return text + "\n";
}

// The input phase reads the structure slice by slice: no process keeps the
// whole structure, and the only structure array is the own slab with its
// ghost planes (2 below, 1 above with several processes); a Brinkman deck's
// permeable voxels add the three face volumes of inverse permeabilities
// (1 ghost plane each side), also slabs only.
TEST(MpiSimpleEquationRunTest, InputKeepsOnlyTheOwnSlabOfTheStructure)
{
    for (const bool brinkman : {false, true}) {
        SCOPED_TRACE(brinkman ? "brinkman" : "stokes");
        const std::string folder = sharedFolder(brinkman ? "simple-slab-brinkman" : "simple-slab-only");
        if (worldRank() == 0) {
            pdesolver::testing::Deck deck = stokesDeck.with("ProjectDirectory", folder);
            if (brinkman)
                deck = deck.with("Equation", "STOKES_BRINKMAN_DUROZOZUV")
                           .with("PermeableVoxelInfo", "2, 1e-13")
                           .with("KappaAverageType", "HARMONIC");
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", deck.text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText(brinkman ? 2 : 1));
        }
        MPI_Barrier(MPI_COMM_WORLD);
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        StringMap deck;
        broadcastDeck((fs::path(folder) / "d.pde").string().c_str(), deck);
        {
            SolverRun run(deck, "d.pde", createMpiEquationRun);
            EXPECT_EQ(run.structure, nullptr);
            EXPECT_TRUE(run.structureSummarised);
            EXPECT_EQ(run.nx, 5);
            EXPECT_TRUE(run.materialPresent(1));
            EXPECT_EQ(run.materialPresent(2), brinkman);
            EXPECT_FALSE(run.structureAllPore());
            EXPECT_FALSE(run.structureFacePore(2));
            std::uint64_t overlapBytes = 0;
            for (const auto& [owner, entry] : MemoryTracker::instance().entries())
                if (std::string(entry.label) == "OverlapVolume")
                    overlapBytes += entry.bytes;
            const std::vector<std::uint64_t> bounds = partitionBounds(5, worldSize());
            const auto rank = static_cast<std::size_t>(worldRank());
            const std::uint64_t own = bounds[rank + 1] - bounds[rank];
            const std::uint64_t several = worldSize() > 1 ? 1 : 0;
            std::uint64_t expected = (own + 3 * several) * 9;
            if (brinkman)
                expected += 3 * (own + 2 * several) * 9 * sizeof(double);
            EXPECT_EQ(overlapBytes, expected);
        }
        fs::current_path(before);
    }
}

// A VinPout boundary needs its first layer all pore over the whole box: a
// single solid voxel in it, in the first or in the last process's planes,
// ends every process with the serial text.
TEST(MpiSimpleEquationRunTest, VinPoutLayerIsCheckedOverTheWholeBox)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* direction;
        int x, z;
        const char* message;
    };
    for (const Case& c : {Case{"vinpout-x", "NormalBoundaryX", "x", 0, 4, "Empty layers in X direction required"},
                          Case{"vinpout-z-last", "NormalBoundaryZ", "z", 4, 0, "Empty layers in Z direction required"},
                          Case{"vinpout-z-first", "NormalBoundaryZ", "z", 0, 0, "Empty layers in Z direction required"}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = sharedFolder(std::string("simple-") + c.name);
        if (worldRank() == 0) {
            const pdesolver::testing::Deck deck =
                stokesDeck.with(c.key, "VinPout").with("FlowDirection", c.direction).with("MeanVelocity", "0.1").with("ProjectDirectory", folder);
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", deck.text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", oneSolidText(c.x, c.z));
            fs::remove(fs::path(folder) / "error.txt");
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), 1);
        if (worldRank() == 0) {
            EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / "error.txt").find(c.message), std::string::npos);
        }
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
