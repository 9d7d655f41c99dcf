// The MPI program's explicit-jump scalar runs against the serial program and
// against exact answers.

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/program/tests/MpiProgramRun.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"
#include "tools/pdesolver/tests/ProgramRun.h"
#include "core/TSTufLib/StringMap.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

namespace fs = std::filesystem;
using testing::jobProcesses;
using testing::runInFolder;
using testing::sharedFolder;
using testing::valueOf;

// A structure file: magic, a skipped word, the sizes, then per (x, y) column
// the run-length pairs of its z values.
std::string tstBytes(int nx, int ny, int nz, const std::function<int(int, int, int)>& material)
{
    std::string bytes = "tst1";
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
                bytes.push_back(1);
                bytes.push_back(static_cast<char>(material(x, y, z)));
            }
    return bytes;
}

// Two spheres of material 1 (one across the periodic x end) and a slab of
// material 2 in a matrix of material 0: jumps on every axis and in every
// process's planes.
int composite(int x, int y, int z)
{
    auto inside = [](double dx, double dy, double dz, double r) { return dx * dx + dy * dy + dz * dz <= r * r; };
    if (inside(x - 2.0, y - 2.5, z - 3.0, 2.2) || inside(x == 0 ? 1.0 : x - 7.0, y - 1.0, z - 1.0, 1.5))
        return 1;
    return z == 6 && y < 3 ? 2 : 0;
}

const pdesolver::testing::Deck heatDeck = {
    {"Equation", "HEAT"},
    {"GeometryDescriptionFile", "s.tst"},
    {"SolutionOutputFile", "out.hht"},
    {"ResultsFileName", "res.txt"},
    {"MaxIterationNumber", "500"},
    {"StoppingTolerance", "1e-11"},
    {"StoppingToleranceType", "ExplicitJump"},
    {"MaterialBetaFile", "beta.txt"},
    {"ComputationDirection", "x"},
};

const char* const betaText = "Materials 3\nBeta0 1\nBeta1 10\nBeta2 0.25\n";

double number(const std::string& text, const std::string& key)
{
    const std::string value = valueOf(text, key);
    return value.empty() ? std::nan("") : std::stod(value);
}

// The key lines of a TUF file's header (its first HeaderLength bytes), the
// creation date and the padding dropped.
std::vector<std::string> headerLines(const std::string& file)
{
    const std::string length = valueOf(file.substr(0, 200), "HeaderLength");
    std::vector<std::string> lines;
    if (length.empty())
        return lines;
    std::istringstream in(file.substr(0, std::stoul(length)));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ' ' || line[0] == '\0')
            break;
        if (line.rfind("DateOfCreation", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

// The data of an HHT1 file after its header: the images, then the jump list
// as voxel indices and values, each value as a float or a double by the
// header's types.
struct FieldData
{
    std::vector<double> images;
    std::vector<std::int32_t> jumpVoxels;
    std::vector<double> jumpValues;
};

FieldData fieldData(const std::string& file)
{
    FieldData data;
    const std::string head = file.substr(0, 4096);
    const std::string length = valueOf(head, "HeaderLength");
    if (length.empty())
        return data;
    const std::size_t begin = std::stoul(length);
    const std::size_t cells = std::stoull(valueOf(head, "Nx")) * std::stoull(valueOf(head, "Ny"))
                              * std::stoull(valueOf(head, "Nz"));
    const bool asFloat = valueOf(head, "Image1:Types") == "float";
    const std::size_t images = valueOf(head, "NumberOfImages") == "2" ? 4 : 1;
    const std::string rowsText = valueOf(head, "Array1:NumberOfRows");
    const std::size_t rows = rowsText.empty() ? 0 : std::stoull(rowsText);
    const std::size_t width = asFloat ? 4 : 8;
    if (file.size() != begin + cells * images * width + rows * (4 + width))
        return data;
    auto value = [&](std::size_t at) {
        if (asFloat) {
            float f = 0.0f;
            std::memcpy(&f, file.data() + at, 4);
            return double(f);
        }
        double d = 0.0;
        std::memcpy(&d, file.data() + at, 8);
        return d;
    };
    std::size_t at = begin;
    for (std::size_t i = 0; i < cells * images; ++i, at += width)
        data.images.push_back(value(at));
    for (std::size_t j = 0; j < rows; ++j) {
        std::int32_t voxel = 0;
        std::memcpy(&voxel, file.data() + at, 4);
        data.jumpVoxels.push_back(voxel);
        data.jumpValues.push_back(value(at + 4));
        at += 4 + width;
    }
    return data;
}

// Every value of ours within tolerance times the largest of theirs.
void expectNearValues(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance)
{
    ASSERT_EQ(ours.size(), theirs.size());
    double largest = 0.0;
    for (double v : theirs)
        largest = std::max(largest, std::abs(v));
    for (std::size_t i = 0; i < ours.size(); ++i)
        ASSERT_NEAR(ours[i], theirs[i], tolerance * largest) << "value " << i;
}

// Writes the deck and the files into folder (rank 0 only).
void prepare(const std::string& folder, const pdesolver::testing::Deck& deck, const std::string& structure)
{
    tessaro::testing::writeFile(fs::path(folder) / "d.pde",
                                deck.with("ProjectDirectory", folder).with("NumberOfProcesses", jobProcesses()).text());
    tessaro::testing::writeFile(fs::path(folder) / "s.tst", structure);
    tessaro::testing::writeFile(fs::path(folder) / "beta.txt", betaText);
}

// HEAT, POTENTIAL and DIFFUSION decks give the serial program's effective
// coefficients, flag, layer means and field file (field, flux images and
// jump list, in single and double precision) on any process count, also with
// fewer x planes than processes and on mirrored domains (across the
// gradient, the lower half's faces stand for both halves; the file holds
// the original half).
TEST(MpiHeatEquationRunTest, ScalarDecksGiveTheSerialResults)
{
    struct Case
    {
        const char* name;
        const char* equation;
        const char* direction;
        int nx;
        const char* mirror = nullptr;
        const char* precisionFloat = "1";
        bool falling = false; // U0 1, U1 0 in place of 0 and 1
    };
    for (const Case& c : {Case{"heat-x", "HEAT", "x", 8}, Case{"potential-y", "POTENTIAL", "y", 8, nullptr, "0"},
                          Case{"diffusion-z", "DIFFUSION", "z", 8}, Case{"thin", "HEAT", "z", 3},
                          Case{"mirror-along", "HEAT", "x", 5, "x"},
                          Case{"mirror-along-falling", "HEAT", "x", 5, "x", "0", true},
                          Case{"falling", "HEAT", "y", 8, nullptr, "0", true},
                          Case{"mirror-across", "HEAT", "x", 5, "y", "0"}}) {
        SCOPED_TRACE(c.name);
        pdesolver::testing::Deck deck = heatDeck.with("Equation", c.equation)
                                            .with("ComputationDirection", c.direction)
                                            .with("WriteFluxToFile", "true")
                                            .with("WriteJumpsToFile", "true")
                                            .with("OutputPrecisionFloat", c.precisionFloat);
        if (c.mirror != nullptr)
            deck = deck.with("MirrorDomain", c.mirror);
        if (c.falling)
            deck = deck.with("U0", "1").with("U1", "0");
        if (std::string(c.equation) == "DIFFUSION")
            deck = deck.with("MaterialBetaFile", std::nullopt);
        const std::string structure = tstBytes(c.nx, 5, 7, composite);
        const std::string folder = sharedFolder(c.name);
        const std::string serialFolder = folder + "-serial";
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            prepare(folder, deck, structure);
            prepare(serialFolder, deck, structure);
            const pdesolver::testing::ProgramResult serial =
                pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
            EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
        }
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0);
        if (worldRank() != 0)
            continue;
        const std::string serial = tessaro::testing::readFile(fs::path(serialFolder) / "res.txt");
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "res.txt");
        const int axis = c.direction[0] - 'x';
        const std::string key = "EffectiveCoefficient" + std::to_string(axis);
        const double expected = number(serial, key);
        EXPECT_GT(expected, 0.0);
        EXPECT_NEAR(number(results, key), expected, 1e-7 * expected);
        for (int other = 0; other < 3; ++other) {
            const std::string k = "EffectiveCoefficient" + std::to_string(other);
            EXPECT_NEAR(number(results, k), number(serial, k), 1e-7 * expected) << k;
        }
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
        EXPECT_EQ(valueOf(results, "VolumeFieldNotSaved"), "0");
        // The same field file header, numbers of the solve aside.
        std::vector<std::string> ours = headerLines(tessaro::testing::readFile(fs::path(folder) / "out.hht"));
        std::vector<std::string> theirs =
            headerLines(tessaro::testing::readFile(fs::path(serialFolder) / "out.hht"));
        auto dropSolveNumbers = [](std::vector<std::string>& lines) {
            std::erase_if(lines, [](const std::string& l) { return l.rfind("Info:", 0) == 0; });
        };
        dropSolveNumbers(ours);
        dropSolveNumbers(theirs);
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs);
        const FieldData field = fieldData(tessaro::testing::readFile(fs::path(folder) / "out.hht"));
        const FieldData serialField = fieldData(tessaro::testing::readFile(fs::path(serialFolder) / "out.hht"));
        EXPECT_FALSE(serialField.images.empty());
        EXPECT_FALSE(serialField.jumpVoxels.empty());
        expectNearValues(field.images, serialField.images, 1e-7);
        EXPECT_EQ(field.jumpVoxels, serialField.jumpVoxels);
        expectNearValues(field.jumpValues, serialField.jumpValues, 1e-7);
        const std::string layers = std::string(c.equation) == "POTENTIAL" ? "LayeredPotentialValues"
                                   : std::string(c.equation) == "HEAT"    ? "LayeredTemperatureValues"
                                                                          : "LayeredConcentrationValues";
        EXPECT_EQ(valueOf(results, layers).empty(), false) << layers;
        std::vector<double> ourLayers, serialLayers;
        for (auto [text, target] : {std::pair{valueOf(results, layers), &ourLayers},
                                    std::pair{valueOf(serial, layers), &serialLayers}}) {
            std::replace(text.begin(), text.end(), ',', ' ');
            std::istringstream in(text);
            for (double v = 0.0; in >> v;)
                target->push_back(v);
        }
        // The list keeps six digits: a last digit may round the other way.
        expectNearValues(ourLayers, serialLayers, 1e-5);
        // The field is pinned on the written grid's face at the lower value
        // (the first face rising, the last face falling): that layer's mean
        // lies half a step from it. A mirrored domain doubles the imposed
        // difference, over twice the planes when mirrored along the gradient.
        ASSERT_FALSE(ourLayers.empty());
        const double u0 = c.falling ? 1.0 : 0.0, u1 = c.falling ? 0.0 : 1.0;
        const double difference = (c.mirror != nullptr ? 2.0 : 1.0) * (u1 - u0);
        const bool along = c.mirror != nullptr && c.mirror[0] == c.direction[0];
        const double step = difference / static_cast<double>(ourLayers.size() * (along ? 2 : 1));
        if (c.falling)
            EXPECT_NEAR(ourLayers.back(), u0 + (static_cast<double>(ourLayers.size()) - 0.5) * step, 1e-6);
        else
            EXPECT_NEAR(ourLayers.front(), u0 + 0.5 * step, 1e-6);
        EXPECT_TRUE(fs::exists(fs::path(folder) / "out.ejr"));
    }
}

// A gradient that falls from the first face to the last ties the field to
// the last face of the written half. On a structure that is its own mirror
// image along the gradient, the mirrored domain is the periodic one twice
// over: the mirrored run writes the unmirrored run's field, coefficient and
// layer means, rising or falling, and the serial program does the same.
TEST(MpiHeatEquationRunTest, MirroredRunOfASymmetricStructureIsTheUnmirroredOne)
{
    const int nx = 6;
    auto symmetric = [](int x, int y, int z) { return composite(x < nx / 2 ? x : nx - 1 - x, y, z); };
    const std::string structure = tstBytes(nx, 5, 7, symmetric);
    struct Case
    {
        const char* name;
        const char* u0;
        const char* u1;
    };
    for (const Case& c :
         {Case{"falling", "1", "0"}, Case{"falling-below-zero", "0.5", "-2"}, Case{"rising", "0", "1"}}) {
        SCOPED_TRACE(c.name);
        const pdesolver::testing::Deck deck =
            heatDeck.with("U0", c.u0).with("U1", c.u1).with("OutputPrecisionFloat", "0");
        const std::string folder = sharedFolder(std::string("mirror-") + c.name);
        const std::string plainFolder = sharedFolder(std::string("plain-") + c.name);
        const std::string serialFolder = folder + "-serial";
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            prepare(folder, deck.with("MirrorDomain", "x"), structure);
            prepare(serialFolder, deck.with("MirrorDomain", "x"), structure);
            prepare(plainFolder, deck, structure);
            const pdesolver::testing::ProgramResult serial =
                pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
            EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
        }
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0);
        ASSERT_EQ(runInFolder(plainFolder), 0);
        if (worldRank() != 0)
            continue;
        auto layersOf = [](const std::string& results) {
            std::string text = valueOf(results, "LayeredTemperatureValues");
            std::replace(text.begin(), text.end(), ',', ' ');
            std::istringstream in(text);
            std::vector<double> values;
            for (double v = 0.0; in >> v;)
                values.push_back(v);
            return values;
        };
        const std::string plain = tessaro::testing::readFile(fs::path(plainFolder) / "res.txt");
        const FieldData plainField = fieldData(tessaro::testing::readFile(fs::path(plainFolder) / "out.hht"));
        ASSERT_EQ(plainField.images.size(), std::size_t(nx * 5 * 7));
        const double k = number(plain, "EffectiveCoefficient0");
        EXPECT_GT(k, 0.0);
        ASSERT_EQ(layersOf(plain).size(), std::size_t(nx));
        for (const std::string& run : {folder, serialFolder}) {
            SCOPED_TRACE(run);
            const std::string results = tessaro::testing::readFile(fs::path(run) / "res.txt");
            EXPECT_NEAR(number(results, "EffectiveCoefficient0"), k, 1e-7 * k);
            expectNearValues(fieldData(tessaro::testing::readFile(fs::path(run) / "out.hht")).images,
                             plainField.images, 1e-7);
            expectNearValues(layersOf(results), layersOf(plain), 1e-5);
        }
    }
}

// Layers normal to x: the harmonic mean across them, the arithmetic mean
// along them; one material (no jump at all, empty vectors on every process)
// gives its own coefficient.
TEST(MpiHeatEquationRunTest, LaminatesGiveTheExactMeans)
{
    struct Case
    {
        const char* name;
        const char* direction;
        int layers; // planes of material 0 before material 1
        double expected;
    };
    const double harmonic = 1.0 / (0.5 / 1.0 + 0.5 / 10.0);
    const double arithmetic = 0.5 * 1.0 + 0.5 * 10.0;
    for (const Case& c : {Case{"across", "x", 3, harmonic}, Case{"along", "z", 3, arithmetic},
                          Case{"uniform", "y", 6, 1.0}}) {
        const std::string folder = sharedFolder(std::string("laminate-") + c.name);
        const int layers = c.layers;
        if (worldRank() == 0)
            prepare(folder, heatDeck.with("ComputationDirection", c.direction),
                    tstBytes(6, 3, 4, [layers](int x, int, int) { return x < layers ? 0 : 1; }));
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0) << c.name;
        if (worldRank() != 0)
            continue;
        const std::string results = tessaro::testing::readFile(fs::path(folder) / "res.txt");
        const int axis = c.direction[0] - 'x';
        EXPECT_NEAR(number(results, "EffectiveCoefficient" + std::to_string(axis)), c.expected, 1e-9 * c.expected)
            << c.name;
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0") << c.name;
    }
}

// A dilute sphere (5 % of a 20^3 box, ten times the matrix conductivity)
// follows the Maxwell mean k_m (1 + 2 f b) / (1 - f b), b = (k_i - k_m) /
// (k_i + 2 k_m), within 2 %.
TEST(MpiHeatEquationRunTest, DiluteSphereFollowsTheMaxwellMean)
{
    const int n = 20;
    const double radius = 4.6;
    auto sphere = [&](int x, int y, int z) {
        const double dx = x - 9.5, dy = y - 9.5, dz = z - 9.5;
        return dx * dx + dy * dy + dz * dz <= radius * radius ? 1 : 0;
    };
    int inside = 0;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                inside += sphere(x, y, z);
    const double f = inside / double(n * n * n);
    const double b = (10.0 - 1.0) / (10.0 + 2.0);
    const double maxwell = (1.0 + 2.0 * f * b) / (1.0 - f * b);
    const std::string folder = sharedFolder("maxwell");
    if (worldRank() == 0)
        prepare(folder, heatDeck.with("StoppingTolerance", "1e-8"), tstBytes(n, n, n, sphere));
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    if (worldRank() != 0)
        return;
    EXPECT_NEAR(f, 0.05, 0.005);
    const double k = number(tessaro::testing::readFile(fs::path(folder) / "res.txt"), "EffectiveCoefficient0");
    EXPECT_NEAR(k, maxwell, 0.02 * maxwell);
}

// A solve cut short by its iteration limit leaves a restart file; a run
// from it reaches the coefficient of an uncut solve.
TEST(MpiHeatEquationRunTest, RestartFileContinuesToTheSameResult)
{
    const std::string structure = tstBytes(8, 5, 7, composite);
    const std::string full = sharedFolder("restart-full");
    const std::string cut = sharedFolder("restart-cut");
    if (worldRank() == 0) {
        prepare(full, heatDeck, structure);
        prepare(cut, heatDeck.with("MaxIterationNumber", "3").with("UseMaxIterations", "true"), structure);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(full), 0);
    ASSERT_EQ(runInFolder(cut), 0);
    if (worldRank() == 0) {
        const std::string results = tessaro::testing::readFile(fs::path(cut) / "res.txt");
        EXPECT_NE(valueOf(results, "StoppingCriteriaFlag"), "0");
        ASSERT_TRUE(fs::exists(fs::path(cut) / "out.ejr"));
        fs::rename(fs::path(cut) / "out.ejr", fs::path(cut) / "start.ejr");
        prepare(cut, heatDeck.with("LoadRestartFile", "start.ejr"), structure);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(cut), 0);
    MPI_Barrier(MPI_COMM_WORLD);
    if (worldRank() == 0) {
        const std::string expected = tessaro::testing::readFile(fs::path(full) / "res.txt");
        const std::string results = tessaro::testing::readFile(fs::path(cut) / "res.txt");
        const double k = number(expected, "EffectiveCoefficient0");
        EXPECT_NEAR(number(results, "EffectiveCoefficient0"), k, 1e-7 * k);
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
        EXPECT_LT(std::stoi(valueOf(results, "Iterations")), std::stoi(valueOf(expected, "Iterations")));
    }

    // A restart file of another structure is refused on every process, with
    // rank 0's reason in "error.txt".
    if (worldRank() == 0) {
        prepare(cut, heatDeck.with("LoadRestartFile", "start.ejr"), tstBytes(8, 5, 6, composite));
        fs::remove(fs::path(cut) / "error.txt");
    }
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(runInFolder(cut), 1);
    if (worldRank() == 0) {
        EXPECT_NE(tessaro::testing::readFile(fs::path(cut) / "error.txt").find("not compatible"), std::string::npos);
    }

    // An older file names its direction by the integer ComputationDirection:
    // the run's own direction is taken, another one is refused.
    for (const char* axis : {"0", "1"}) {
        const bool same = std::string(axis) == "0";
        if (worldRank() == 0) {
            std::string bytes = tessaro::testing::readFile(fs::path(cut) / "start.ejr");
            const std::size_t key = bytes.find("GradientDirection");
            ASSERT_NE(key, std::string::npos);
            const std::size_t end = bytes.find_first_of("\r\n", key);
            std::string line = std::string("ComputationDirection ") + axis;
            ASSERT_LE(line.size(), end - key);
            line.resize(end - key, ' ');
            bytes.replace(key, end - key, line);
            tessaro::testing::writeFile(fs::path(cut) / "old.ejr", bytes);
            prepare(cut, heatDeck.with("LoadRestartFile", "old.ejr"), structure);
            fs::remove(fs::path(cut) / "error.txt");
        }
        MPI_Barrier(MPI_COMM_WORLD);
        EXPECT_EQ(runInFolder(cut), same ? 0 : 1) << axis;
        MPI_Barrier(MPI_COMM_WORLD);
        if (worldRank() == 0 && !same) {
            EXPECT_NE(tessaro::testing::readFile(fs::path(cut) / "error.txt")
                          .find("the flow direction of structure in old.ejr is not compatible."),
                      std::string::npos);
        }
    }
}

// With LogFileName every process keeps a log: rank 0 the named file, rank r
// the name with "_p<r>.log". An estimate-only run logs the launcher's
// estimate lines and writes no result file.
TEST(MpiHeatEquationRunTest, EstimateOnlyRunLogsEveryProcess)
{
    const std::string folder = sharedFolder("estimate");
    if (worldRank() == 0)
        prepare(folder, heatDeck.with("EstimateMemoryOnly", "true").with("LogFileName", "run.log"),
                tstBytes(8, 5, 7, composite));
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    MPI_Barrier(MPI_COMM_WORLD);
    if (worldRank() != 0)
        return;
    const std::string log = tessaro::testing::readFile(fs::path(folder) / "run.log");
    EXPECT_NE(log.find("###EstimatedMemoryRequirement### "), std::string::npos) << log;
    EXPECT_NE(log.find("###EstimatedDiskSpace### "), std::string::npos);
    for (int rank = 1; rank < worldSize(); ++rank)
        EXPECT_TRUE(fs::exists(fs::path(folder) / ("run_p" + std::to_string(rank) + ".log"))) << rank;
    EXPECT_FALSE(fs::exists(fs::path(folder) / ("run_p" + std::to_string(worldSize()) + ".log")));
    for (const char* name : {"res.txt", "out.hht", "out.ejr"})
        EXPECT_FALSE(fs::exists(fs::path(folder) / name)) << name;
}

// Only rank 0 looks for a leftover "stop" file and reports its removal. Each
// process works in a folder of its own here (the deck names none), so a
// process other than rank 0 that looked would find its own file.
TEST(MpiHeatEquationRunTest, OnlyRankZeroRemovesALeftoverStopFile)
{
    const std::string shared = sharedFolder("stale-stop");
    const fs::path own = worldRank() == 0 ? fs::path(shared) : fs::path(shared) / ("p" + std::to_string(worldRank()));
    fs::create_directories(own);
    pdesolver::testing::Deck deck =
        heatDeck.with("EstimateMemoryOnly", "true").with("LogFileName", "run.log").with("NumberOfProcesses", jobProcesses());
    tessaro::testing::writeFile(own / "d.pde", deck.text());
    tessaro::testing::writeFile(own / "s.tst", tstBytes(8, 5, 7, composite));
    tessaro::testing::writeFile(own / "beta.txt", betaText);
    tessaro::testing::writeFile(own / "stop", "");
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(own.string()), 0);
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(fs::exists(own / "stop"), worldRank() != 0);
    const std::string logName = worldRank() == 0 ? "run.log" : "run_p" + std::to_string(worldRank()) + ".log";
    const std::string log = tessaro::testing::readFile(own / logName);
    EXPECT_EQ(log.find("Removing file ?stop?") != std::string::npos, worldRank() == 0) << log;
}

// Rank 0 reads the material conductivity file and hands its values on: the
// other processes need not see it (each works in a folder of its own here).
// A file that rank 0 cannot open ends every process through the collective
// check, which names the process.
TEST(MpiHeatEquationRunTest, OnlyRankZeroReadsTheMaterialBetaFile)
{
    const std::string shared = sharedFolder("beta-on-root");
    const fs::path own = worldRank() == 0 ? fs::path(shared) : fs::path(shared) / ("p" + std::to_string(worldRank()));
    fs::create_directories(own);
    const pdesolver::testing::Deck deck =
        heatDeck.with("EstimateMemoryOnly", "true").with("LogFileName", "run.log").with("NumberOfProcesses", jobProcesses());
    tessaro::testing::writeFile(own / "d.pde", deck.text());
    tessaro::testing::writeFile(own / "s.tst", tstBytes(8, 5, 7, composite));
    if (worldRank() == 0)
        tessaro::testing::writeFile(own / "beta.txt", betaText);
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(runInFolder(own.string()), 0);
    MPI_Barrier(MPI_COMM_WORLD);

    const std::string missing = sharedFolder("beta-missing");
    if (worldRank() == 0)
        prepare(missing, heatDeck.with("MaterialBetaFile", "absent.txt"), tstBytes(8, 5, 7, composite));
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(runInFolder(missing), 1);
    if (worldRank() != 0)
        return;
    const std::string error = tessaro::testing::readFile(fs::path(missing) / "error.txt");
    EXPECT_NE(error.find("Proc 0 error: solverInput error for HEAT: Material Beta file not found\n"), std::string::npos)
        << error;
}

// The MPI build reads neither DirichletBoundary nor the diffusion run's
// obstacle marking: its deck echo names neither key.
TEST(MpiHeatEquationRunTest, DiffusionDeckEchoLeavesOutTheKeysTheBuildDoesNotRead)
{
    const std::string folder = sharedFolder("diffusion-echo");
    if (worldRank() == 0)
        prepare(folder,
                heatDeck.with("Equation", "DIFFUSION")
                    .with("MaterialBetaFile", std::nullopt)
                    .with("EstimateMemoryOnly", "true")
                    .with("LogFileName", "run.log"),
                tstBytes(8, 5, 7, composite));
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    MPI_Barrier(MPI_COMM_WORLD);
    if (worldRank() != 0)
        return;
    const std::string log = tessaro::testing::readFile(fs::path(folder) / "run.log");
    EXPECT_NE(log.find("###EstimatedMemoryRequirement### "), std::string::npos) << log;
    for (const char* key : {"MarkDiffusionObstaclesInSolution", "DirichletBoundary"})
        EXPECT_EQ(log.find(key), std::string::npos) << key << "\n" << log;
}

// The input phase of a heat run reads the structure slice by slice: no
// process keeps the whole structure, and the only structure array is the
// own slab with its ghost planes (2 below, 1 above with several processes).
TEST(MpiHeatEquationRunTest, InputKeepsOnlyTheOwnSlabOfTheStructure)
{
    const int nx = 9, ny = 5, nz = 7;
    const std::string folder = sharedFolder("slab-only");
    if (worldRank() == 0)
        prepare(folder, heatDeck, tstBytes(nx, ny, nz, composite));
    MPI_Barrier(MPI_COMM_WORLD);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    StringMap deck;
    broadcastDeck((fs::path(folder) / "d.pde").string().c_str(), deck);
    {
        SolverRun run(deck, "d.pde", createMpiEquationRun);
        EXPECT_EQ(run.structure, nullptr);
        EXPECT_TRUE(run.structureSummarised);
        EXPECT_EQ(run.nx, nx);
        EXPECT_TRUE(run.materialPresent(2));
        EXPECT_FALSE(run.materialPresent(3));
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

// The MPI build does not read DirichletBoundary: the deck is solved on the
// periodic box, as the serial program solves it without the key.
TEST(MpiHeatEquationRunTest, DirichletBoundaryIsNotRead)
{
    const std::string structure = tstBytes(6, 5, 7, composite);
    const std::string folder = sharedFolder("dirichlet");
    const std::string serialFolder = folder + "-serial";
    if (worldRank() == 0) {
        fs::remove_all(serialFolder);
        fs::create_directories(serialFolder);
        prepare(folder, heatDeck.with("DirichletBoundary", "x"), structure);
        prepare(serialFolder, heatDeck, structure);
        const pdesolver::testing::ProgramResult serial =
            pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
        EXPECT_EQ(serial.exitCode, 0) << serial.err;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    if (worldRank() == 0) {
        const double expected =
            number(tessaro::testing::readFile(fs::path(serialFolder) / "res.txt"), "EffectiveCoefficient0");
        EXPECT_NEAR(number(tessaro::testing::readFile(fs::path(folder) / "res.txt"), "EffectiveCoefficient0"),
                    expected, 1e-7 * expected);
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
