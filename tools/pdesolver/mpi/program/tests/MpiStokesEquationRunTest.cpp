// The MPI program's explicit-jump Stokes runs against the serial program and
// against the closed form of plane Poiseuille flow.

#include "core/TSTufLib/StringMap.h"
#include "core/errors/FatalError.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/tests/StokesTestStructures.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"
#include "tools/pdesolver/mpi/program/tests/MpiProgramRun.h"
#include "tools/pdesolver/tests/ProgramRun.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {
namespace stokesruns {

namespace fs = std::filesystem;
using testing::jobProcesses;
using testing::runInFolder;
using testing::sharedFolder;
using testing::valueOf;

const pdesolver::testing::Deck stokesDeck = {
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
    {"OutputPrecisionFloat", "0"},
};

double number(const std::string& text, const std::string& key)
{
    const std::string value = valueOf(text, key);
    return value.empty() ? std::nan("") : std::stod(value);
}

// The last count doubles of a file: the velocity and pressure images of a
// double-precision flow file.
std::vector<double> trailingDoubles(const std::string& bytes, std::size_t count)
{
    std::vector<double> values(count);
    if (bytes.size() >= count * sizeof(double))
        std::memcpy(values.data(), bytes.data() + bytes.size() - count * sizeof(double), count * sizeof(double));
    return values;
}

// The header's key lines up to its end, the creation date and the numbers
// of the solve (times, memory) dropped.
std::vector<std::string> headerKeys(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size() && at < 8192) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == ' ' || line[0] == '\0')
            break;
        for (const char* skipped : {"DateOfCreation", "Info:Runtime", "Info:Memory", "Info:CPU"})
            if (line.rfind(skipped, 0) == 0)
                goto next;
        lines.push_back(line);
    next:;
    }
    return lines;
}

void writeInputs(const std::string& folder, const pdesolver::testing::Deck& deck, int nx, int ny, int nz,
                 const std::function<int(int, int, int)>& material)
{
    tessaro::testing::writeFile(fs::path(folder) / "d.pde",
                                deck.with("ProjectDirectory", folder).with("NumberOfProcesses", jobProcesses()).text());
    pdesolver::testing::writeTstFile(fs::path(folder) / "s.tst", nx, ny, nz, material);
}

// A sphere, a bar across the periodic x end and a plate piece: faces of
// every class on every axis, and in every process's planes.
int obstacles(int x, int y, int z)
{
    const double dx = x - 2.0, dy = y - 2.5, dz = z - 3.0;
    if (dx * dx + dy * dy + dz * dz <= 1.7 * 1.7)
        return 1;
    if ((x == 0 || x == 6) && y == 0)
        return 1;
    return z == 6 && y < 2 ? 1 : 0;
}

// Runs the serial program on rank 0 and the MPI program on every process
// with the same deck and structure; rank 0 compares permeabilities, flag,
// the flow file's header and its fields.
void expectSerialResults(const std::string& name, const pdesolver::testing::Deck& deck, char flowAxis, int nx, int ny,
                         int nz, const std::function<int(int, int, int)>& material,
                         const std::vector<std::string>& flowFiles = {"flow.vap"})
{
    SCOPED_TRACE(name);
    const std::string folder = sharedFolder("stokes-" + name);
    const std::string serialFolder = folder + "-serial";
    if (worldRank() == 0) {
        fs::remove_all(serialFolder);
        fs::create_directories(serialFolder);
        writeInputs(folder, deck.with("LogFileName", "run.log"), nx, ny, nz, material);
        writeInputs(serialFolder, deck, nx, ny, nz, material);
        const pdesolver::testing::ProgramResult serial =
            pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
        EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    if (worldRank() != 0)
        return;
    const std::string serial = tessaro::testing::readFile(fs::path(serialFolder) / "res.txt");
    const std::string ours = tessaro::testing::readFile(fs::path(folder) / "res.txt");
    const double flow = number(serial, std::string("PhysicalFlowPermeabilities") + flowAxis);
    EXPECT_GT(flow, 0.0);
    for (const char* axis : {"X", "Y", "Z"}) {
        const std::string key = std::string("PhysicalFlowPermeabilities") + axis;
        EXPECT_NEAR(number(ours, key), number(serial, key), 1e-7 * flow) << key;
    }
    EXPECT_EQ(valueOf(ours, "StoppingCriteriaFlag"), "0");
    EXPECT_EQ(valueOf(ours, "StoppingCriteriaFlag"), valueOf(serial, "StoppingCriteriaFlag"));
    // The pressure-drop line gives the reported drop and the solved one,
    // which is twice that on a mirrored domain.
    const std::string log = tessaro::testing::readFile(fs::path(folder) / "run.log");
    const std::size_t line = log.find("Physical pressure drop:    ");
    double reported = 0.0, solved = 0.0;
    ASSERT_NE(line, std::string::npos);
    ASSERT_EQ(std::sscanf(log.c_str() + line, "Physical pressure drop: %lf Pa %lf", &reported, &solved), 2)
        << log.substr(line, 80);
    const bool mirrored = !valueOf(deck.text(), "MirrorDomain").empty();
    // Both printed with seven digits.
    const double drop = number(ours, "PhysicalPressureDifference");
    EXPECT_NEAR(reported, drop, 1e-6 * std::fabs(drop));
    EXPECT_NEAR(solved, (mirrored ? 2.0 : 1.0) * drop, 2e-6 * std::fabs(drop));
    // Layer averages, six digits each.
    for (const char* key : {"LayeredPressureValues", "LayeredVelocityUValues", "LayeredVelocityWValues"})
        EXPECT_EQ(valueOf(ours, key), valueOf(serial, key)) << key;

    for (const std::string& file : flowFiles) {
        SCOPED_TRACE(file);
        const std::string ourFile = tessaro::testing::readFile(fs::path(folder) / file);
        const std::string serialFile = tessaro::testing::readFile(fs::path(serialFolder) / file);
        const std::vector<std::string> ourHeader = headerKeys(ourFile);
        EXPECT_FALSE(ourHeader.empty());
        std::vector<std::string> serialHeader = headerKeys(serialFile);
        // The MPI build's intermediate files name no creator.
        if (file.find("_Iter") != std::string::npos) {
            EXPECT_EQ(valueOf(ourFile.substr(0, 8192), "NameOfCreator"), "");
            const auto creator = [](const std::string& k) { return k.rfind("NameOfCreator", 0) == 0; };
            const auto mine = std::find_if(ourHeader.begin(), ourHeader.end(), creator);
            const auto theirs = std::find_if(serialHeader.begin(), serialHeader.end(), creator);
            if (theirs != serialHeader.end() && mine != ourHeader.end())
                *theirs = *mine;
        }
        // The header is padded to its block, whatever the creator's length.
        EXPECT_EQ(ourFile.size(), serialFile.size());
        EXPECT_EQ(ourHeader, serialHeader);
        const std::size_t cells = static_cast<std::size_t>(nx) * ny * nz;
        const std::vector<double> a = trailingDoubles(ourFile, 4 * cells);
        const std::vector<double> b = trailingDoubles(serialFile, 4 * cells);
        double largest = 0.0, difference = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            largest = std::max(largest, std::fabs(b[i]));
            difference = std::max(difference, std::fabs(a[i] - b[i]));
        }
        EXPECT_GT(largest, 0.0);
        EXPECT_LE(difference, 1e-7 * largest);
    }
    EXPECT_TRUE(fs::exists(fs::path(folder) / "flow.ejr"));
}

} // namespace stokesruns

using namespace stokesruns;

// Every solver type, flow along x (across the slabs), y and z, a box with
// fewer x planes than processes, a mirrored and a symmetric domain (solved
// doubled, written as the original half) give the serial program's
// permeabilities and flow file; so do the intermediate files of a solve
// paused every ten iterations (but that they name no creator; those of a
// mirrored run hold the doubled domain, periodic along the flow), a slip length of half a voxel, centre and
// corner velocities, the layered pressure (along the slab axis, also of a
// domain mirrored along it, and across it) and a prescribed mean velocity,
// which rank 0 writes plane by plane.
TEST(MpiStokesEquationRunTest, StokesDecksGiveTheSerialResults)
{
    struct Case
    {
        const char* name;
        const char* type;
        char axis;
        int nx;
        const char* key = nullptr;
        const char* value = nullptr;
        const char* key2 = nullptr;
        const char* value2 = nullptr;
    };
    for (const Case& c : {Case{"dorizize-x", "DORizize", 'x', 7}, Case{"zadirurur-z", "ZADIrurur", 'z', 7},
                          Case{"dorizize2-x", "DORizize2", 'x', 7}, Case{"zadirurur2-y", "ZADIrurur2", 'y', 7},
                          Case{"ridaravir-x", "RIDAravir", 'x', 7}, Case{"thin", "DORizize", 'y', 3},
                          Case{"mirror", "DORizize", 'x', 5, "MirrorDomain", "y"},
                          Case{"mirror-intermediate", "DORizize", 'x', 5, "MirrorDomain", "y", "WriteIntermediateResult", "10"},
                          Case{"symmetric", "DORizize2", 'z', 5, "TangentialBoundaryY", "Symmetric"},
                          Case{"intermediate", "DORizize", 'x', 7, "WriteIntermediateResult", "10"},
                          Case{"slip", "DORizize2", 'x', 7, "SlipLength", "5e-7"},
                          Case{"centre", "DORizize", 'y', 7, "VelocityInterpolation", "CENTER"},
                          Case{"corner", "ZADIrurur", 'x', 7, "VelocityInterpolation", "CORNER", "EnforceZeroOnCorner", "1"},
                          Case{"layered", "DORizize", 'x', 7, "WriteLayeredPressure", "true"},
                          Case{"mirror-layered", "DORizize", 'x', 5, "MirrorDomain", "x", "WriteLayeredPressure", "true"},
                          Case{"layered-z", "ZADIrurur", 'z', 7, "WriteLayeredPressure", "true"},
                          Case{"mean-velocity", "DORizize", 'x', 7, "MeanVelocity", "0.001", "WriteLayeredPressure", "true"}}) {
        const std::string direction(1, c.axis);
        pdesolver::testing::Deck deck = stokesDeck.with("RUZeroriType", c.type).with("FlowDirection", direction);
        if (c.key != nullptr)
            deck = deck.with(c.key, std::string(c.value));
        if (c.key2 != nullptr)
            deck = deck.with(c.key2, std::string(c.value2));
        std::vector<std::string> files = {"flow.vap"};
        if (c.key != nullptr && std::string(c.key) == "WriteIntermediateResult")
            files.push_back("flow_Iter00010.vap");
        expectSerialResults(c.name, deck, static_cast<char>(c.axis - 'a' + 'A'), c.nx, 5, 7, obstacles, files);
        if (c.key2 != nullptr && std::string(c.key2) == "WriteIntermediateResult" && worldRank() == 0) {
            // The intermediate file holds the solved, doubled domain: periodic
            // along the flow, with no creator named.
            const std::string header = tessaro::testing::readFile(
                tessaro::testing::testDir() / ("stokes-" + std::string(c.name)) / "flow_Iter00010.vap").substr(0, 8192);
            EXPECT_EQ(valueOf(header, "Ny"), "10");
            EXPECT_EQ(valueOf(header, "BoundaryConditionX"), "Periodic");
            EXPECT_EQ(valueOf(header, "NameOfCreator"), "");
        }
    }
}

// Plates normal to z at z = 0 (periodic), H = nz - 1 pore layers: the
// permeability of plane Poiseuille flow, H^3 / (12 nz) voxel lengths
// squared; the second-order rule leaves only the midpoint sum of the
// parabola, a factor 1 + 1 / (2 H^2).
TEST(MpiStokesEquationRunTest, PlatesGivePlanePoiseuilleFlow)
{
    const int nz = 12;
    const double H = nz - 1;
    const double analytic = H * H * H / 12.0 / nz * 1e-12;
    struct Case
    {
        const char* type;
        double expected;
        double tolerance;
    };
    for (const Case& c : {Case{"DORizize", analytic, 0.02}, Case{"DORizize2", analytic * (1.0 + 0.5 / (H * H)), 1e-8}}) {
        const std::string folder = sharedFolder(std::string("plates-") + c.type);
        if (worldRank() == 0)
            writeInputs(folder, stokesDeck.with("RUZeroriType", c.type), 5, 2, nz,
                        [](int, int, int z) { return z == 0 ? 1 : 0; });
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0) << c.type;
        if (worldRank() != 0)
            continue;
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "res.txt");
        EXPECT_NEAR(number(results, "PhysicalFlowPermeabilitiesX"), c.expected, c.tolerance * c.expected) << c.type;
        EXPECT_EQ(number(results, "PhysicalFlowPermeabilitiesZ"), 0.0) << c.type;
    }
}

// The lines of text between the first line that starts with begin and the
// next that starts with end.
std::vector<std::string> linesBetween(const std::string& text, const std::string& begin, const std::string& end)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!inside) {
            inside = line.rfind(begin, 0) == 0;
            continue;
        }
        if (line.rfind(end, 0) == 0)
            break;
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// The seconds of a line "... [ a b c  ]" or "..., a, b, c [s]": the numbers
// after the given marker, as many as there are processes.
std::vector<double> secondsAfter(const std::string& line, const std::string& marker)
{
    std::vector<double> values;
    const std::size_t at = line.find(marker);
    if (at == std::string::npos)
        return values;
    std::stringstream in(line.substr(at + marker.size()));
    for (std::string word; in >> word;) {
        if (!word.empty() && word.back() == ',')
            word.pop_back();
        if (word == "]" || word == "[s]")
            break;
        values.push_back(std::stod(word));
    }
    return values;
}

// A deck without OutputPrecisionFloat on the slit of the plates: the MPI
// build writes the flow file in single precision (the plane Poiseuille
// profile in 4-byte floats), its progress lines say "(P)", and the log-map
// block of rank 0 holds the log map's lines (only "SolveNotFFT" of the
// solve), the labelled timers and, per timer, every process's seconds; its
// profiling lines carry every process's seconds too. The other processes'
// logs have the block without the per-process values.
TEST(MpiStokesEquationRunTest, RunReportsEveryProcessAndWritesSinglePrecisionByDefault)
{
    const int nx = 5, ny = 2, nz = 12;
    const double H = nz - 1, voxel = 1e-6, mu = 1e-3, dP = 1.0;
    const double G = dP / (nx * voxel);
    const auto profile = [&](int z) {
        const double s = (z - 0.5) * voxel;
        return G * s * (H * voxel - s) / (2.0 * mu);
    };
    const std::string folder = sharedFolder("stokes-report");
    if (worldRank() == 0)
        writeInputs(folder,
                    stokesDeck.with("RUZeroriType", "DORizize2")
                        .with("OutputPrecisionFloat", std::nullopt)
                        .with("LogFileName", "run.log"),
                    nx, ny, nz, [](int, int, int z) { return z == 0 ? 1 : 0; });
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    const int size = worldSize();
    const std::string logName = worldRank() == 0 ? "run.log" : "run_p" + std::to_string(worldRank()) + ".log";
    const std::string log = tessaro::testing::readFile(fs::path(folder) / logName);
    EXPECT_NE(log.find("# DAR-Evudiv(P) for Windows, Edition 2017               #\n"), std::string::npos);
    EXPECT_NE(log.find("# DAR-Evudiv(P) started at "), std::string::npos);
    for (const char* step : {"reading data file ", "reading .pde file ", "init              ", "numerics          ",
                             "output            "})
        EXPECT_NE(log.find(std::string("# EJS(P): after ") + step), std::string::npos) << step;
    EXPECT_NE(log.find("# EJS(P) finished at "), std::string::npos);
    EXPECT_EQ(log.find("(S)"), std::string::npos);

    const std::vector<std::string> block = linesBetween(log, "<LogMap>", "</LogMap>");
    std::vector<std::string> names;
    for (const std::string& line : block) {
        std::stringstream in(line);
        std::string name;
        in >> name;
        names.push_back(name);
    }
    std::vector<std::string> expected = {"Runtime:Input", "Memory", "Runtime:SolveNotFFT", "Runtime:Output",
                                         "Iterations", "Runtime:SolveFFT", "Runtime:SolveTotal"};
    if (worldRank() == 0) {
        expected.push_back("Runtime:MPI:SolveFFT");
        expected.push_back("Runtime:MPI:SolveTotal");
    }
    EXPECT_EQ(names, expected) << log;
    if (block.size() == expected.size()) {
        // "  %-30s %12.3f [s]": the label line and its own seconds.
        const std::string total = block[6];
        EXPECT_EQ(total.substr(0, 33), "  Runtime:SolveTotal" + std::string(13, ' ')) << total;
        EXPECT_EQ(total.substr(total.size() - 4), " [s]");
        if (worldRank() == 0) {
            const std::vector<double> each = secondsAfter(block[8], "Runtime:MPI:SolveTotal");
            ASSERT_EQ(each.size(), static_cast<std::size_t>(size)) << block[8];
            EXPECT_EQ(each[0], std::stod(total.substr(33))) << block[8];
            for (double seconds : each)
                EXPECT_GT(seconds, 0.0) << block[8];
        }
    }
    // Every profiling line at the debug level, marked as such.
    const std::vector<std::string> profiling = linesStartingWith(log, "[DEBUG] >>> ");
    EXPECT_FALSE(profiling.empty());
    EXPECT_TRUE(linesStartingWith(log, ">>> ").empty());
    bool solveTimed = false;
    for (const std::string& line : profiling) {
        solveTimed = solveTimed || line.rfind("[DEBUG] >>> Solver::solveEquation() [SolveTotal] ", 0) == 0;
        if (worldRank() == 0)
            EXPECT_EQ(secondsAfter(line, "  ||  MPI processes: [ ").size(), static_cast<std::size_t>(size)) << line;
        else
            EXPECT_EQ(line.find("MPI processes"), std::string::npos) << line;
    }
    EXPECT_TRUE(solveTimed);
    if (worldRank() != 0)
        return;

    // Four 4-byte values a cell: velocity, then pressure; the profile to the
    // precision of a float, and the periodic pressure, which is 0 in a slit.
    const std::string file = tessaro::testing::readFile(fs::path(folder) / "flow.vap");
    EXPECT_EQ(valueOf(file.substr(0, 4096), "Image1:Types"), "float,float,float");
    EXPECT_EQ(valueOf(file.substr(0, 4096), "Image2:Types"), "float");
    const std::size_t cells = static_cast<std::size_t>(nx) * ny * nz;
    ASSERT_GE(file.size(), 16 * cells);
    std::vector<float> values(4 * cells);
    std::memcpy(values.data(), file.data() + file.size() - 16 * cells, 16 * cells);
    const double peak = profile(nz / 2);
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const std::size_t i = static_cast<std::size_t>(x + nx * ny * z);
            EXPECT_NEAR(values[3 * i], z == 0 ? 0.0 : profile(z), 2e-6 * peak) << x << " " << z;
            EXPECT_NEAR(values[3 * cells + i], 0.0, 2e-6 * dP) << x << " " << z;
        }
}

// The MPI build's texts of two deck notices; the serial program keeps its
// own. The MPI build reads no DirichletBoundary, so a mirrored domain does
// not conflict with one.
TEST(MpiStokesEquationRunTest, DeckNoticesAndChecksAreTheMpiBuilds)
{
    const pdesolver::testing::Deck deck = stokesDeck.with("ResultsFileName", std::nullopt)
                                              .with("ReferencePermeability", "0")
                                              .with("EstimateMemoryOnly", "true")
                                              .with("LogFileName", "run.log");
    const std::string folder = sharedFolder("stokes-notices");
    const std::string serialFolder = folder + "-serial";
    if (worldRank() == 0) {
        fs::remove_all(serialFolder);
        fs::create_directories(serialFolder);
        writeInputs(folder, deck.with("MirrorDomain", "y").with("DirichletBoundary", "z"), 6, 4, 5, obstacles);
        writeInputs(serialFolder, deck, 6, 4, 5, obstacles);
        const pdesolver::testing::ProgramResult serial =
            pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
        EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    if (worldRank() != 0)
        return;
    struct Notice
    {
        const char* mpi;
        const char* serial;
    };
    const std::string ours = tessaro::testing::readFile(fs::path(folder) / "run.log");
    const std::string theirs = tessaro::testing::readFile(fs::path(serialFolder) / "run.log");
    for (const Notice& n :
         {Notice{"Physical results output file not defined\n", "Results output file not defined\n"},
          Notice{"Reference Permeability not greater than zero detected, ReferencePermeability is not used!\n",
                 "Reference Permeability not greather than zero detected, ReferencePermeability is not used!\n"}}) {
        EXPECT_NE(ours.find(std::string("] ") + n.mpi), std::string::npos) << n.mpi;
        EXPECT_EQ(ours.find(std::string("] ") + n.serial), std::string::npos) << n.serial;
        EXPECT_NE(theirs.find(std::string("] ") + n.serial), std::string::npos) << n.serial;
    }
    EXPECT_EQ(ours.find("DirichletBoundary"), std::string::npos);
    // The scaling block is framed by 64 '#' here, by 72 in the serial build.
    for (const auto& [log, hashes] : {std::pair{&ours, 64}, std::pair{&theirs, 72}}) {
        const std::size_t at = log->find("Numerical viscosity is");
        ASSERT_NE(at, std::string::npos) << *log;
        const std::size_t lineStart = log->rfind('\n', log->rfind('\n', at) - 1) + 1;
        const std::string frame = log->substr(lineStart, log->find('\n', lineStart) - lineStart);
        EXPECT_EQ(frame.substr(frame.find('#')), std::string(static_cast<std::size_t>(hashes), '#')) << frame;
    }
}

// Only rank 0 empties an old log of the deck's name; another process that
// starts later must not empty what rank 0 has written there meanwhile. The
// other processes here stop at their process count check, before any
// collective, while rank 0 has its lines in the file; they write their own.
TEST(MpiStokesEquationRunTest, OtherProcessesLeaveRankZerosLogAlone)
{
    if (worldSize() < 2)
        GTEST_SKIP() << "needs a second process";
    const std::string folder = sharedFolder("stokes-log-owner");
    const std::string rootLines = "[DEBUG] Log file name: run.log\n[DEBUG] rank 0 has begun\n";
    if (worldRank() == 0) {
        writeInputs(folder, stokesDeck.with("LogFileName", "run.log"), 6, 4, 5, obstacles);
        tessaro::testing::writeFile(fs::path(folder) / "run.log", rootLines);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    StringMap deck;
    broadcastDeck((fs::path(folder) / "d.pde").string().c_str(), deck);
    if (worldRank() != 0) {
        const fs::path before = fs::current_path();
        deck.put("NumberOfProcesses", "0");
        const auto start = [&] { SolverRun run(deck, "d.pde", createMpiEquationRun, mpiDriverVariant()); };
        EXPECT_THROW(start(), FatalError);
        fs::current_path(before);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    if (worldRank() == 0)
        EXPECT_EQ(tessaro::testing::readFile(fs::path(folder) / "run.log"), rootLines);
    else
        EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / ("run_p" + std::to_string(worldRank()) + ".log"))
                      .find("[DEBUG] # DAR-Evudiv(P) started at "),
                  std::string::npos);
}

// The values of a comma-separated result key.
std::vector<double> numberList(const std::string& text, const std::string& key)
{
    std::vector<double> values;
    std::stringstream list(valueOf(text, key));
    for (std::string value; std::getline(list, value, ',');)
        values.push_back(std::stod(value));
    return values;
}

// The slit of the plates above with the flow along x, across the slabs, and
// the layered pressure: the second-order scheme holds the plane Poiseuille
// profile u(s) = G s (h - s) / (2 mu) at the cell centres (s from the wall,
// h = H voxels, G = dP / (nx voxels)); every x layer averages the profile
// over its pore cells, W is 0, and the pressure falls linearly from the
// first layer to 0 at the last, also in the file, where solid cells hold 0.
TEST(MpiStokesEquationRunTest, PlatesGiveTheSlitProfileInLayersAndFile)
{
    const int nx = 5, ny = 2, nz = 12;
    const double H = nz - 1, voxel = 1e-6, mu = 1e-3, dP = 1.0;
    const double G = dP / (nx * voxel);
    const auto profile = [&](int z) {
        const double s = (z - 0.5) * voxel;
        return G * s * (H * voxel - s) / (2.0 * mu);
    };
    const double layerMean = G * H * H * voxel * voxel / (12.0 * mu) * (1.0 + 0.5 / (H * H));
    const std::string folder = sharedFolder("plates-layered");
    if (worldRank() == 0)
        writeInputs(folder, stokesDeck.with("RUZeroriType", "DORizize2").with("WriteLayeredPressure", "true"), nx, ny,
                    nz, [](int, int, int z) { return z == 0 ? 1 : 0; });
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    if (worldRank() != 0)
        return;
    const std::string results = tessaro::testing::readFile(fs::path(folder) / "res.txt");
    const std::vector<double> u = numberList(results, "LayeredVelocityUValues");
    const std::vector<double> w = numberList(results, "LayeredVelocityWValues");
    const std::vector<double> p = numberList(results, "LayeredPressureValues");
    ASSERT_EQ(u.size(), static_cast<std::size_t>(nx));
    ASSERT_EQ(w.size(), u.size());
    ASSERT_EQ(p.size(), u.size());
    for (int x = 0; x < nx; ++x) {
        // Six significant digits in the results file.
        EXPECT_NEAR(u[x], layerMean, 1e-5 * layerMean) << x;
        EXPECT_LE(std::fabs(w[x]), 1e-9 * layerMean) << x;
        EXPECT_NEAR(p[x], dP * (nx - 1 - x) / nx, 1e-5 * dP) << x;
    }

    const std::size_t cells = static_cast<std::size_t>(nx) * ny * nz;
    const std::vector<double> values =
        trailingDoubles(tessaro::testing::readFile(fs::path(folder) / "flow.vap"), 4 * cells);
    const double peak = profile(nz / 2);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t i = static_cast<std::size_t>(x + nx * (y + ny * z));
                const double expected = z == 0 ? 0.0 : profile(z);
                EXPECT_NEAR(values[3 * i], expected, 1e-6 * peak) << x << " " << y << " " << z;
                EXPECT_LE(std::fabs(values[3 * i + 1]) + std::fabs(values[3 * i + 2]), 1e-9 * peak);
                const double pressure = z == 0 ? 0.0 : dP * (nx - 1 - x) / nx;
                EXPECT_NEAR(values[3 * cells + i], pressure, 1e-6 * dP) << x << " " << y << " " << z;
            }
}

// A solve cut short by its iteration limit leaves a restart file; a run from
// it reaches the permeability of an uncut solve in fewer iterations. The
// file is the serial program's format, so the serial program's restart file
// starts the MPI run too.
TEST(MpiStokesEquationRunTest, RestartFileContinuesToTheSameResult)
{
    const pdesolver::testing::Deck cutDeck = stokesDeck.with("MaxIterationNumber", "6").with("UseMaxIterations", "true");
    const pdesolver::testing::Deck restartDeck = stokesDeck.with("LoadRestartFile", "start.ejr");
    const std::string full = sharedFolder("stokes-restart-full");
    const std::string cut = sharedFolder("stokes-restart-cut");
    const std::string fromSerial = sharedFolder("stokes-restart-serial");
    if (worldRank() == 0) {
        writeInputs(full, stokesDeck, 7, 5, 7, obstacles);
        writeInputs(cut, cutDeck, 7, 5, 7, obstacles);
        writeInputs(fromSerial, cutDeck, 7, 5, 7, obstacles);
        const pdesolver::testing::ProgramResult serial =
            pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, fromSerial, {"d.pde"});
        EXPECT_EQ(serial.exitCode, 0) << serial.err;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(full), 0);
    ASSERT_EQ(runInFolder(cut), 0);
    if (worldRank() == 0) {
        EXPECT_NE(valueOf(tessaro::testing::readFile(fs::path(cut) / "res.txt"), "StoppingCriteriaFlag"), "0");
        for (const std::string& folder : {cut, fromSerial}) {
            ASSERT_TRUE(fs::exists(fs::path(folder) / "flow.ejr")) << folder;
            fs::rename(fs::path(folder) / "flow.ejr", fs::path(folder) / "start.ejr");
            writeInputs(folder, restartDeck, 7, 5, 7, obstacles);
        }
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(cut), 0);
    ASSERT_EQ(runInFolder(fromSerial), 0);
    if (worldRank() != 0)
        return;
    const std::string expected = tessaro::testing::readFile(fs::path(full) / "res.txt");
    const double k = number(expected, "PhysicalFlowPermeabilitiesX");
    EXPECT_GT(k, 0.0);
    for (const std::string& folder : {cut, fromSerial}) {
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "res.txt");
        EXPECT_NEAR(number(results, "PhysicalFlowPermeabilitiesX"), k, 1e-7 * k) << folder;
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0") << folder;
        EXPECT_LT(std::stoi(valueOf(results, "Iterations")), std::stoi(valueOf(expected, "Iterations"))) << folder;
    }
}

// A restart file that does not open ends every process with the MPI
// build's wording of the binary reader's message.
TEST(MpiStokesEquationRunTest, MissingRestartFileEndsTheRunWithTheReadersMessage)
{
    const std::string folder = sharedFolder("stokes-restart-missing");
    if (worldRank() == 0)
        writeInputs(folder, stokesDeck.with("LoadRestartFile", "absent.ejr"), 7, 5, 7, obstacles);
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(runInFolder(folder), 1);
    if (worldRank() != 0)
        return;
    const std::string error = tessaro::testing::readFile(fs::path(folder) / "error.txt");
    EXPECT_NE(error.find("couldn't open restart file: absent.ejr\nPlease check if the file exists and the restart "
                         "file is with the same flow direction."),
              std::string::npos)
        << error;
}

// An estimate-only run logs the launcher's lines and writes no result file.
TEST(MpiStokesEquationRunTest, EstimateOnlyRunWritesNoFile)
{
    const std::string estimate = sharedFolder("stokes-estimate");
    if (worldRank() == 0)
        writeInputs(estimate, stokesDeck.with("EstimateMemoryOnly", "true").with("LogFileName", "run.log"), 7, 5, 7,
                    obstacles);
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(estimate), 0);
    if (worldRank() != 0)
        return;
    const std::string log = tessaro::testing::readFile(fs::path(estimate) / "run.log");
    EXPECT_NE(log.find("###EstimatedMemoryRequirement### "), std::string::npos) << log;
    EXPECT_NE(log.find("###EstimatedDiskSpace### "), std::string::npos);
    for (const char* name : {"res.txt", "flow.vap", "flow.ejr"})
        EXPECT_FALSE(fs::exists(fs::path(estimate) / name)) << name;
    // No log map, no profiling table and no memory statistics, but the
    // finish banner.
    EXPECT_EQ(log.find("<LogMap>"), std::string::npos) << log;
    EXPECT_EQ(log.find(">>> "), std::string::npos) << log;
    EXPECT_EQ(log.find("Memory statistics"), std::string::npos) << log;
    EXPECT_NE(log.find("# EJS(P) finished at "), std::string::npos) << log;
}

// A field of an earlier run replaces the solve: the loaded velocity keeps its
// pattern (scaled), is 0 at the solid, and the pressure keeps its pattern
// less its mean over the pore space. A missing deck beside the moment file
// ends every process with exit code 1.
TEST(MpiStokesEquationRunTest, ShrunkFieldReplacesTheSolve)
{
    const int nx = 7, ny = 5, nz = 7;
    auto velocity = [](int x, int y, int z) { return 1.0 + x + 10.0 * y + 100.0 * z; };
    auto pressure = [](int x, int y, int z) { return x + 0.5 * y * z; };
    const std::string folder = sharedFolder("stokes-shrunk");
    const std::string missing = sharedFolder("stokes-shrunk-missing");
    if (worldRank() == 0) {
        std::string bytes;
        auto word16 = [&bytes](int v) {
            bytes.push_back(static_cast<char>(v & 0xff));
            bytes.push_back(static_cast<char>((v >> 8) & 0xff));
        };
        auto real = [&bytes](double v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
        word16(nx);
        word16(ny);
        word16(nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    real(pressure(x, y, z));
                    real(obstacles(x, y, z) != 0 ? 5000.0 : velocity(x, y, z));
                    real(0.0);
                    real(0.0);
                }
        for (const std::string& f : {folder, missing}) {
            writeInputs(f, stokesDeck.with("LoadFromShrunkFile", "old.mom"), nx, ny, nz, obstacles);
            tessaro::testing::writeFile(fs::path(f) / "old.mom", bytes);
        }
        tessaro::testing::writeFile(fs::path(folder) / "old.pde",
                                    "UsePhysicalScaling 0\nViscosity 2\nF_x 1\nF_y 0\nF_z 0\n");
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    EXPECT_EQ(runInFolder(missing), 1);
    if (worldRank() != 0)
        return;
    EXPECT_NE(tessaro::testing::readFile(fs::path(missing) / "error.txt").find("Couldn't open restart file"),
              std::string::npos);
    EXPECT_EQ(valueOf(tessaro::testing::readFile(fs::path(folder) / "res.txt"), "Iterations"), "0");
    const std::size_t cells = std::size_t(nx) * ny * nz;
    const std::vector<double> data = trailingDoubles(tessaro::testing::readFile(fs::path(folder) / "flow.vap"), 4 * cells);
    double pores = 0, pressureMean = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (obstacles(x, y, z) == 0) {
                    pores += 1;
                    pressureMean += pressure(x, y, z);
                }
    pressureMean /= pores;
    // References: the pore voxel (1, 1, 1).
    const std::size_t reference = 1 + nx * (1 + ny * 1);
    ASSERT_EQ(obstacles(1, 1, 1), 0);
    const double uScale = data[3 * reference] / velocity(1, 1, 1);
    const double pScale = data[3 * cells + reference] / (pressure(1, 1, 1) - pressureMean);
    EXPECT_GT(uScale, 0.0);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t i = x + nx * (y + ny * z);
                const bool solid = obstacles(x, y, z) != 0;
                EXPECT_NEAR(data[3 * i], solid ? 0.0 : uScale * velocity(x, y, z), 1e-12 * uScale * 800) << i;
                EXPECT_EQ(data[3 * i + 1], 0.0);
                EXPECT_NEAR(data[3 * cells + i], solid ? 0.0 : pScale * (pressure(x, y, z) - pressureMean),
                            1e-12 * std::fabs(pScale) * 20)
                    << i;
            }
}

// The input phase of a Stokes run reads the structure slice by slice: no
// process keeps the whole structure, and the only structure array is the
// own slab with its ghost planes (2 below, 1 above with several processes);
// the solver streams the slices for its faces.
TEST(MpiStokesEquationRunTest, InputKeepsOnlyTheOwnSlabOfTheStructure)
{
    const int nx = 7, ny = 5, nz = 7;
    const std::string folder = sharedFolder("stokes-slab-only");
    if (worldRank() == 0)
        writeInputs(folder, stokesDeck, nx, ny, nz, obstacles);
    MPI_Barrier(MPI_COMM_WORLD);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    StringMap deck;
    broadcastDeck((fs::path(folder) / "d.pde").string().c_str(), deck);
    {
        SolverRun run(deck, "d.pde", createMpiEquationRun);
        EXPECT_EQ(run.structure, nullptr);
        EXPECT_TRUE(run.structureSummarised);
        EXPECT_FALSE(run.structureAllPore());
        EXPECT_EQ(run.nx, nx);
        EXPECT_TRUE(run.materialPresent(1));
        EXPECT_FALSE(run.materialPresent(2));
        std::uint64_t overlapBytes = 0;
        for (const auto& [owner, entry] : MemoryTracker::instance().entries())
            if (std::string(entry.label) == "OverlapVolume")
                overlapBytes += entry.bytes;
        const std::vector<std::uint64_t> bounds = partitionBounds(nx, worldSize());
        const auto rank = static_cast<std::size_t>(worldRank());
        const std::uint64_t planes = bounds[rank + 1] - bounds[rank] + (worldSize() > 1 ? 3 : 0);
        EXPECT_EQ(overlapBytes, planes * ny * nz);
    }
    fs::current_path(before);
}

// The checks on the structure as a whole hold across the slabs: a box
// without solid ends every process with the serial text, and a box without
// pore gives permeability 0 and zero fields.
TEST(MpiStokesEquationRunTest, EmptyAndSolidBoxesFollowTheSerialChecks)
{
    const std::string empty = sharedFolder("stokes-all-pore");
    const std::string solid = sharedFolder("stokes-all-solid");
    if (worldRank() == 0) {
        writeInputs(empty, stokesDeck, 6, 4, 5, [](int, int, int) { return 0; });
        writeInputs(solid, stokesDeck, 6, 4, 5, [](int, int, int) { return 1; });
        fs::remove(fs::path(empty) / "error.txt");
    }
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(runInFolder(empty), 1);
    EXPECT_EQ(runInFolder(solid), 0);
    if (worldRank() != 0)
        return;
    EXPECT_NE(tessaro::testing::readFile(fs::path(empty) / "error.txt")
                  .find("For this empty structure, the velocity would be infinity!"),
              std::string::npos);
    const std::string results = tessaro::testing::readFile(fs::path(solid) / "res.txt");
    EXPECT_EQ(number(results, "PhysicalFlowPermeabilitiesX"), 0.0) << results;
    const std::string file = tessaro::testing::readFile(fs::path(solid) / "flow.vap");
    const std::vector<double> fields = trailingDoubles(file, 4 * 6 * 4 * 5);
    EXPECT_TRUE(std::all_of(fields.begin(), fields.end(), [](double v) { return v == 0.0; }));
}

} // namespace
} // namespace tessaro::pdesolver::mpi
