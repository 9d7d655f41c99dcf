// The MPI program's flow run against the serial program on one deck.

#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/program/tests/MpiProgramRun.h"
#include "tools/pdesolver/tests/LogCapture.h"
#include "tools/pdesolver/tests/ProgramRun.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

namespace fs = std::filesystem;
using testing::jobProcesses;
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

// The Brinkman terms of a deck: the permeable material of the bump, a flow
// resistivity container or a binary per-voxel list over the bump.
enum class Resistivity { none, voxelInfo, container, list };

// A container of 5 x 1 x 9 voxels, three float entries each, resistive in
// the bump (x = 2, z = 1, 2) and weakly in one pore column (x = 4); the
// components differ so that the face averages along every axis matter. The
// header may claim another entry count, and the data may end early.
void writeResistivityContainer(const fs::path& name, const char* entries = "3", int voxelsWritten = 45,
                               const char* nx = "5")
{
    TufFile tuf(name.string());
    tuf.setVersion("TFR1");
    tuf.put("Nx", nx);
    tuf.put("Ny", "1");
    tuf.put("Nz", "9");
    tuf.put("Image1:Types", "float,float,float");
    tuf.put("EntriesOfImages", entries);
    tuf.put("Info:Viscosity", "1e-3");
    tuf.put("VoxelLength", "1e-6");
    std::FILE* file = tuf.open(TufFile::writeMode);
    ASSERT_NE(file, nullptr) << tuf.getErrorMessage();
    const int columns = std::atoi(nx);
    for (int k = 0; k < 9; ++k)
        for (int i = 0; i < columns && k * columns + i < voxelsWritten; ++i) {
            float r[3] = {0, 0, 0};
            if (i == 2 && (k == 1 || k == 2))
                r[0] = 1e10f, r[1] = 2e10f, r[2] = 5e9f * static_cast<float>(k);
            else if (i == 4 && k > 4)
                r[0] = r[1] = r[2] = 1e9f;
            std::fwrite(r, sizeof(float), 3, file);
        }
    ASSERT_TRUE(tuf.close());
}

// The same bump as a binary list of inverse permeabilities (voxel length
// squared over permeability) over the 5 x 1 x 9 structure.
std::string resistivityListBytes()
{
    struct Record
    {
        std::int32_t v;
        double k[3];
    };
    const std::vector<Record> records = {{2 + 5 * 1, {10.0, 20.0, 5.0}}, {2 + 5 * 2, {10.0, 20.0, 10.0}},
                                         {4 + 5 * 7, {1.0, 1.0, 1.0}}};
    std::string bytes;
    const auto put = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const std::uint16_t extents[3] = {5, 1, 9};
    put(extents, sizeof extents);
    const auto count = static_cast<std::int32_t>(records.size());
    put(&count, sizeof count);
    for (const Record& r : records) {
        put(&r.v, sizeof r.v);
        put(r.k, sizeof r.k);
    }
    return bytes;
}

// The deck with its Brinkman terms; rank 0 writes their file into folder.
pdesolver::testing::Deck withResistivity(const pdesolver::testing::Deck& deck, Resistivity kind,
                                         const std::string& folder)
{
    if (kind == Resistivity::none)
        return deck;
    pdesolver::testing::Deck brinkman = deck.with("KappaAverageType", "HARMONIC");
    if (kind == Resistivity::voxelInfo)
        return brinkman.with("PermeableVoxelInfo", "2, 1e-13");
    if (kind == Resistivity::container) {
        writeResistivityContainer(fs::path(folder) / "k.tfr");
        return brinkman.with("FlowResistivityFile", "k.tfr");
    }
    tessaro::testing::writeFile(fs::path(folder) / "k.bin", resistivityListBytes());
    return brinkman.with("FlowResistivityFile", "k.bin");
}

// Stokes and Navier-Stokes decks, with and without Brinkman terms (the bump
// permeable, a resistivity container or list over it) and on mirrored
// domains (the files hold the original half), give the serial program's
// permeability and stopping flag.
TEST(MpiSimpleEquationRunTest, FlowDecksGiveTheSerialPermeability)
{
    struct Case
    {
        const char* equation;
        const char* mirror;
        Resistivity resistivity;
    };
    for (const Case& c : {Case{"STOKES_DUROZOZUV", nullptr, Resistivity::none},
                          Case{"NAVIERSTOKES_DUROZOZUV", nullptr, Resistivity::none},
                          Case{"STOKES_BRINKMAN_DUROZOZUV", nullptr, Resistivity::voxelInfo},
                          Case{"NAVIERSTOKES_BRINKMAN_DUROZOZUV", nullptr, Resistivity::voxelInfo},
                          Case{"STOKES_BRINKMAN_DUROZOZUV", nullptr, Resistivity::container},
                          Case{"STOKES_BRINKMAN_DUROZOZUV", "x", Resistivity::container},
                          Case{"NAVIERSTOKES_BRINKMAN_DUROZOZUV", "z", Resistivity::container},
                          Case{"STOKES_BRINKMAN_DUROZOZUV", nullptr, Resistivity::list},
                          Case{"STOKES_DUROZOZUV", "z", Resistivity::none},
                          Case{"NAVIERSTOKES_DUROZOZUV", "x", Resistivity::none}}) {
        const char* equation = c.equation;
        const std::string name = std::string(equation) + (c.mirror != nullptr ? c.mirror : "")
                                 + std::to_string(static_cast<int>(c.resistivity));
        SCOPED_TRACE(name);
        const std::string folder = sharedFolder(name);
        const std::string serialFolder = folder + "-serial";
        double serialK = 0.0;
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            pdesolver::testing::Deck deck = stokesDeck.with("Equation", equation);
            if (c.mirror != nullptr)
                deck = deck.with("MirrorDomain", c.mirror);
            // The MPI build writes single precision by default, the serial
            // one only when asked.
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", withResistivity(deck, c.resistivity, folder)
                                                                        .with("ProjectDirectory", folder)
                                                                        .with("NumberOfProcesses", jobProcesses())
                                                                        .text());
            tessaro::testing::writeFile(fs::path(serialFolder) / "d.pde",
                                        withResistivity(deck, c.resistivity, serialFolder)
                                            .with("ProjectDirectory", serialFolder)
                                            .with("NumberOfProcesses", jobProcesses())
                                            .with("OutputPrecisionFloat", "1")
                                            .text());
            for (const std::string& f : {folder, serialFolder})
                tessaro::testing::writeFile(fs::path(f) / "s.leS",
                                            bumpText(c.resistivity == Resistivity::voxelInfo ? 2 : 1));
            const pdesolver::testing::ProgramResult serial =
                pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
            EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
            serialK = std::stod("0" + valueOf(tessaro::testing::readFile(fs::path(serialFolder) / "results.txt"),
                                              "PhysicalFlowPermeabilitiesX"));
        }
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0);
        if (worldRank() != 0)
            continue;
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "results.txt");
        const double K = std::stod("0" + valueOf(results, "PhysicalFlowPermeabilitiesX"));
        EXPECT_GT(serialK, 1e-14);
        EXPECT_NEAR(K, serialK, 1e-7 * serialK);
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
        const std::string vap = tessaro::testing::readFile(fs::path(folder) / "out.vap");
        EXPECT_EQ(vap.substr(0, 15), "TufVersion VAP1");
        // The original grid, mirrored or not.
        EXPECT_EQ(valueOf(vap.substr(0, 1024), "Nx"), "5");
        EXPECT_EQ(valueOf(vap.substr(0, 1024), "Nz"), "9");
        EXPECT_EQ(vap.size(), tessaro::testing::readFile(fs::path(serialFolder) / "out.vap").size());
    }
}

// The MPI build's deck: a no-slip wall is refused on the flow axis, and
// "SIMPLER" runs SIMPLE with SIMPLE's relaxation defaults.
TEST(MpiSimpleEquationRunTest, DeckRefusesNormalNoSlipAndRunsSimplerAsSimple)
{
    struct Case
    {
        const char* name;
        pdesolver::testing::Deck deck;
        int exitCode;
        std::vector<std::string> lines; // in error.txt (exit 1) or the log
    };
    const pdesolver::testing::Deck simpler = stokesDeck.with("RelaxationVelocity", std::nullopt)
                                                 .with("RelaxationPressure", std::nullopt)
                                                 .with("DurozoZUVSolverType", "SIMPLER")
                                                 .with("MaxIterationNumber", "3");
    const Case cases[] = {
        {"normal-noslip", stokesDeck.with("NormalBoundaryX", "NoSlip"), 1,
         {"No-slip boundary condition only allowed on tangential sides!\n"}},
        {"simpler", simpler, 0,
         {"RelaxationVelocity            : 5.00000e-01 (builtin default)\n",
          "RelaxationPressure            : 8.00000e-01 (builtin default)\n", "\nSIMPLE-FFT        3  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = sharedFolder(std::string("deck-") + c.name);
        if (worldRank() == 0) {
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", c.deck.with("ProjectDirectory", folder)
                                                                        .with("NumberOfProcesses", jobProcesses())
                                                                        .with("LogFileName", "run.log")
                                                                        .text());
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), c.exitCode);
        if (worldRank() != 0)
            continue;
        const std::string text =
            tessaro::testing::readFile(fs::path(folder) / (c.exitCode == 0 ? "run.log" : "error.txt"));
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// A deck that asks for another process count, or names none, ends every
// process with the reason in "error.txt".
TEST(MpiSimpleEquationRunTest, ProcessCountIsRequiredAndMustMatch)
{
    const std::string folder = sharedFolder("count");
    const std::string requested = std::to_string(worldSize() + 1);
    struct Case
    {
        std::optional<std::string> value;
        std::string message;
    };
    for (const Case& c :
         {Case{requested, requested + " MPI processes are requested but " + jobProcesses() + " started"},
          Case{std::nullopt, "NumberOfProcesses"}}) {
        if (worldRank() == 0) {
            tessaro::testing::writeFile(
                fs::path(folder) / "d.pde",
                stokesDeck.with("ProjectDirectory", folder).with("NumberOfProcesses", c.value).text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
            fs::remove(fs::path(folder) / "error.txt");
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), 1) << c.message;
        if (worldRank() == 0) {
            EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / "error.txt").find(c.message), std::string::npos)
                << c.message;
        }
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
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", stokesDeck.with("ProjectDirectory", folder)
                                                                        .with("NumberOfProcesses", jobProcesses())
                                                                        .with("Equation", equation)
                                                                        .text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), 1) << equation;
        if (worldRank() == 0) {
            EXPECT_FALSE(fs::exists(fs::path(folder) / "error.txt")) << equation;
        }
    }
}

// A resistivity container that cannot be used ends every process with the
// reason in rank 0's "error.txt": none there (also with an averaging type
// that is no such type: the file is read before that key), another entry
// count (also when the extents are wrong too: the entry count is checked
// first), other extents, data that ends early, a per-voxel list of other
// extents.
TEST(MpiSimpleEquationRunTest, UnusableResistivityFileEndsEveryProcess)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* entries;
        int voxels;
        const char* message;
        const char* nx = "5";
        const char* average = "HARMONIC";
    };
    for (const Case& c :
         {Case{"missing", "k.tfr", nullptr, 0, "Error opening k.tfr"},
          Case{"missing-first", "k.tfr", nullptr, 0, "Error opening k.tfr", "5", "MEDIAN"},
          Case{"entries", "k.tfr", "2", 45, "EntriesOfImages in k.tfr is not 1, 3, or 6."},
          Case{"entries-first", "k.tfr", "2", 54, "EntriesOfImages in k.tfr is not 1, 3, or 6.", "6"},
          Case{"wide", "k.tfr", "3", 54, "found nx=6 ny=1 nz=9 in file, but expected nx=5 ny=1 nz=9.", "6"},
          Case{"short", "k.tfr", "3", 44, "Error reading k.tfr: the file is shorter than its header says."},
          Case{"extents", "k.bin", nullptr, 0, "Error opening Material KappaInv file!"}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = sharedFolder(std::string("resistivity-") + c.name);
        if (worldRank() == 0) {
            const pdesolver::testing::Deck deck = stokesDeck.with("ProjectDirectory", folder)
                                                      .with("NumberOfProcesses", jobProcesses())
                                                      .with("Equation", "STOKES_BRINKMAN_DUROZOZUV")
                                                      .with("KappaAverageType", c.average)
                                                      .with("FlowResistivityFile", c.file);
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", deck.text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
            if (c.entries != nullptr)
                writeResistivityContainer(fs::path(folder) / c.file, c.entries, c.voxels, c.nx);
            if (std::string(c.file) == "k.bin") {
                std::string bytes = resistivityListBytes();
                bytes[4] = 10; // nz 10 instead of 9
                tessaro::testing::writeFile(fs::path(folder) / c.file, bytes);
            }
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), 1);
        if (worldRank() == 0) {
            EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / "error.txt").find(c.message), std::string::npos)
                << tessaro::testing::readFile(fs::path(folder) / "error.txt");
        }
    }
}

// The serial program's checkpoint of deck cut off after 100 iterations
// ("part.vap" with its region files), run in folder; the files it left are
// copied to every folder of copies. Rank 0.
void writeSerialCheckpoint(const pdesolver::testing::Deck& deck, const std::string& folder,
                           const std::vector<std::string>& copies)
{
    tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
    tessaro::testing::writeFile(fs::path(folder) / "part.pde", deck.with("MaxIterationNumber", "100")
                                                                   .with("SolutionOutputFile", "part.vap")
                                                                   .with("ResultsFileName", "part.txt")
                                                                   .with("ProjectDirectory", folder)
                                                                   .with("NumberOfProcesses", jobProcesses())
                                                                   .text());
    const pdesolver::testing::ProgramResult part =
        pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"part.pde"});
    ASSERT_EQ(part.exitCode, 0) << part.err << part.out;
    ASSERT_EQ(valueOf(tessaro::testing::readFile(fs::path(folder) / "part.txt"), "StoppingCriteriaFlag"), "1");
    for (const std::string& copy : copies)
        for (const char* name : {"part.vap", "part.ivap", "part.ovap"})
            if (fs::exists(fs::path(folder) / name))
                fs::copy_file(fs::path(folder) / name, fs::path(copy) / name, fs::copy_options::overwrite_existing);
}

// The residual norms of the first iteration line, before any iteration:
// "norm of res. ... scaled res. ..." up to the line end.
std::string initialResidual(const std::string& out)
{
    const std::size_t at = out.find("norm of res.");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// A checkpoint of the serial program continues the MPI program as it
// continues the serial program: both start from the same field (the same
// initial residual), reach the same permeability and stopping flag, in
// fewer iterations than from zero; a Stokes run, a Navier-Stokes run
// mirrored in x (the stored half unfolded across the slabs) and a run with
// inflow and outflow layers read from their region files.
TEST(MpiSimpleEquationRunTest, SerialCheckpointContinuesAsInTheSerialProgram)
{
    struct Case
    {
        const char* name;
        pdesolver::testing::Deck deck;
    };
    const Case cases[] = {
        {"stokes", stokesDeck},
        {"navier-stokes-mirror-x", stokesDeck.with("Equation", "NAVIERSTOKES_DUROZOZUV").with("MirrorDomain", "x")},
        {"inlet-outlet", stokesDeck.with("AddInletOut", "true").with("InletLength", "1").with("OutletLength", "1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = sharedFolder(std::string("restart-") + c.name);
        const std::string serialFolder = folder + "-serial";
        double serialK = 0.0;
        int fromZero = 0;
        std::string serialStart;
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            writeSerialCheckpoint(c.deck, serialFolder, {folder});
            const pdesolver::testing::Deck full =
                c.deck.with("ProjectDirectory", serialFolder).with("NumberOfProcesses", jobProcesses());
            tessaro::testing::writeFile(fs::path(serialFolder) / "full.pde",
                                        full.with("ResultsFileName", "full.txt").text());
            tessaro::testing::writeFile(fs::path(serialFolder) / "d.pde",
                                        full.with("LoadRestartFile", "part.vap").text());
            for (const char* deck : {"full.pde", "d.pde"}) {
                const pdesolver::testing::ProgramResult run =
                    pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {deck});
                EXPECT_EQ(run.exitCode, 0) << deck << run.err << run.out;
                serialStart = initialResidual(run.out);
            }
            const std::string serial = tessaro::testing::readFile(fs::path(serialFolder) / "results.txt");
            EXPECT_EQ(valueOf(serial, "StoppingCriteriaFlag"), "0");
            serialK = std::stod("0" + valueOf(serial, "PhysicalFlowPermeabilitiesX"));
            fromZero = std::stoi("0" + valueOf(tessaro::testing::readFile(fs::path(serialFolder) / "full.txt"),
                                              "Iterations"));
            tessaro::testing::writeFile(fs::path(folder) / "s.leS", bumpText());
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", c.deck.with("ProjectDirectory", folder)
                                                                        .with("NumberOfProcesses", jobProcesses())
                                                                        .with("LoadRestartFile", "part.vap")
                                                                        .text());
        }
        MPI_Barrier(MPI_COMM_WORLD);
        pdesolver::testing::LogCapture log;
        ASSERT_EQ(runInFolder(folder), 0);
        if (worldRank() != 0)
            continue;
        EXPECT_NE(serialStart, "");
        EXPECT_EQ(initialResidual(log.take()), serialStart);
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "results.txt");
        const double K = std::stod("0" + valueOf(results, "PhysicalFlowPermeabilitiesX"));
        EXPECT_GT(serialK, 1e-14);
        EXPECT_NEAR(K, serialK, 1e-7 * serialK);
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
        EXPECT_LT(std::stoi("0" + valueOf(results, "Iterations")), fromZero);
    }
}

// A restart input that cannot be used ends every process with exit code 1
// and rank 0's "error.txt" holding the text the serial program writes for
// the same deck and files (the block reader's own text for a region file of
// other extents): a missing, a truncated and a foreign file, a file of
// other extents, a region file of other extents, a text restart set without
// its result keys.
TEST(MpiSimpleEquationRunTest, UnusableRestartEndsEveryProcessWithTheSerialText)
{
    const pdesolver::testing::Deck layers =
        stokesDeck.with("AddInletOut", "true").with("InletLength", "1").with("OutletLength", "1");
    struct Case
    {
        const char* name;
        pdesolver::testing::Deck deck;
        const char* restart;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", stokesDeck, "none.vap", "none.vap file does not exist!"},
        {"truncated", stokesDeck, "cut.vap", "cut.vap: the file is shorter than its header says."},
        {"foreign", stokesDeck, "foreign.vap", "Error opening foreign.vap"},
        {"extents", stokesDeck, "wide.vap", "found nx=6 ny=1 nz=9 in file, but expected nx=5 ny=1 nz=9."},
        {"region", layers, "part.vap", "The data size [5 1 9] in .vap does not fit the asked domain [1 1 9]!"},
        {"text-set", stokesDeck, "old.ppc", "Error in solver: restart input file old.txt not found!"},
    };
    const std::string source = sharedFolder("restart-faults-source");
    const std::string layered = sharedFolder("restart-faults-layers");
    if (worldRank() == 0) {
        writeSerialCheckpoint(stokesDeck, source, {});
        writeSerialCheckpoint(layers, layered, {});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = sharedFolder(std::string("restart-fault-") + c.name);
        const std::string serialFolder = folder + "-serial";
        std::string serialText;
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            const bool withLayers = std::string(c.name) == "region";
            const fs::path from = withLayers ? fs::path(layered) : fs::path(source);
            const std::string vap = tessaro::testing::readFile(from / "part.vap");
            for (const std::string& f : {folder, serialFolder}) {
                tessaro::testing::writeFile(fs::path(f) / "s.leS", bumpText());
                tessaro::testing::writeFile(fs::path(f) / "part.vap", vap);
                if (withLayers) {
                    // The core in the place of the one-layer inflow region.
                    tessaro::testing::writeFile(fs::path(f) / "part.ivap", vap);
                    fs::copy_file(from / "part.ovap", fs::path(f) / "part.ovap");
                }
                tessaro::testing::writeFile(fs::path(f) / "cut.vap", vap.substr(0, vap.size() - 100));
                tessaro::testing::writeFile(fs::path(f) / "foreign.vap", "Nx = 5\nthis is no field file\n");
                tessaro::testing::writeFile(fs::path(f) / "old.pde",
                                            "PressureDifference 0.2\nPhysicalDensity 1000\nPhysicalViscosity 1e-3\n"
                                            "FlowDirection x\nSolutionOutputFile res.ppc\nVoxelLength 1e-6\n");
                tessaro::testing::writeFile(fs::path(f) / "old.ppc", std::string(6, '\0'));
                tessaro::testing::writeFile(fs::path(f) / "d.pde", c.deck.with("ProjectDirectory", f)
                                                                       .with("NumberOfProcesses", jobProcesses())
                                                                       .with("LoadRestartFile", c.restart)
                                                                       .text());
            }
            // The same field claimed for a structure one plane wider.
            std::string wide = tessaro::testing::readFile(from / "part.vap");
            const std::size_t at = wide.find("\nNx 5");
            if (at != std::string::npos)
                wide[at + 4] = '6';
            for (const std::string& f : {folder, serialFolder})
                tessaro::testing::writeFile(fs::path(f) / "wide.vap", wide);
            const pdesolver::testing::ProgramResult serial =
                pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
            EXPECT_EQ(serial.exitCode, 1);
            serialText = serial.errorTxt;
            EXPECT_NE(serialText.find(c.reason), std::string::npos) << serialText;
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(folder), 1);
        if (worldRank() == 0) {
            // The text set's faults come through the collective check.
            // The extents fault names the reading process first. A region
            // file of other extents stops with the block reader's own text.
            const std::string expected = std::string(c.name) == "text-set" ? "Proc 0 error: " + serialText + "\n"
                                         : std::string(c.name) == "extents" ? "0 " + serialText
                                         : std::string(c.name) == "region"
                                             ? std::string("The data size in .vap does not fit the asked domain!")
                                             : serialText;
            EXPECT_EQ(tessaro::testing::readFile(fs::path(folder) / "error.txt"), expected);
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
// ghost planes (2 below, 1 above with several processes); the Brinkman
// terms, from the deck's permeable voxels or read from a resistivity
// container or list, add the three face volumes of inverse permeabilities
// (1 ghost plane each side), also slabs only, and no whole-grid array.
TEST(MpiSimpleEquationRunTest, InputKeepsOnlyTheOwnSlabOfTheStructure)
{
    for (const Resistivity kind :
         {Resistivity::none, Resistivity::voxelInfo, Resistivity::container, Resistivity::list}) {
        const bool brinkman = kind != Resistivity::none;
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string folder = sharedFolder("simple-slab-" + std::to_string(static_cast<int>(kind)));
        if (worldRank() == 0) {
            pdesolver::testing::Deck deck =
                stokesDeck.with("ProjectDirectory", folder).with("NumberOfProcesses", jobProcesses());
            if (brinkman)
                deck = deck.with("Equation", "STOKES_BRINKMAN_DUROZOZUV");
            tessaro::testing::writeFile(fs::path(folder) / "d.pde", withResistivity(deck, kind, folder).text());
            tessaro::testing::writeFile(fs::path(folder) / "s.leS",
                                        bumpText(kind == Resistivity::voxelInfo ? 2 : 1));
        }
        MPI_Barrier(MPI_COMM_WORLD);
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        StringMap deck;
        broadcastDeck((fs::path(folder) / "d.pde").string().c_str(), deck);
        {
            SolverRun run(deck, "d.pde", createMpiEquationRun);
            EXPECT_EQ(run.structure, nullptr);
            for (const std::vector<double>& face : run.kinvFace)
                EXPECT_TRUE(face.empty());
            EXPECT_TRUE(run.structureSummarised);
            EXPECT_EQ(run.nx, 5);
            EXPECT_TRUE(run.materialPresent(1));
            EXPECT_EQ(run.materialPresent(2), kind == Resistivity::voxelInfo);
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
            const pdesolver::testing::Deck deck = stokesDeck.with(c.key, "VinPout")
                                                      .with("FlowDirection", c.direction)
                                                      .with("MeanVelocity", "0.1")
                                                      .with("ProjectDirectory", folder)
                                                      .with("NumberOfProcesses", jobProcesses());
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
