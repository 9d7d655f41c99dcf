#include "tools/pdesolver/mpi/explicitjump/heatSchur.h"

#include "core/TSTufLib/TufFile.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/explicitjump/HeatSchurFiles.h"
#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <random>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

// Random voxels (x fastest) of four materials; materials 1 and 3 share a
// coefficient (setupOf), so the faces between them are no jumps.
std::vector<std::uint8_t> structure(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    std::vector<std::uint8_t> v(nx * ny * nz);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> material(0, 3);
    for (std::uint8_t& m : v)
        m = static_cast<std::uint8_t>(material(random));
    return v;
}

HeatSchurSetup setupOf(const std::vector<std::uint8_t>& voxels, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                       int direction, int mirror)
{
    HeatSchurSetup s;
    s.voxels = voxels.data();
    s.dims = {nx, ny, nz};
    s.beta = {1.0, 10.0, 0.25, 10.0}; // materials 1 and 3 alike
    s.gradientDirection = direction;
    s.mirrorAxis = mirror;
    s.voxelLength = {1.0, 0.8, 1.3};
    return s;
}

// The distributed operator and effective value equal the serial solver's on
// one random jump vector, on every process count, also with fewer x planes
// than processes and with a mirror axis across the gradient.
TEST(heatSchurTest, ApplyAndEffectiveValueEqualTheSerialOperator)
{
    struct Case
    {
        std::uint64_t nx, ny, nz;
        int direction, mirror;
    };
    for (const Case& c : {Case{7, 5, 6, 0, 0}, Case{7, 5, 6, 2, 0}, Case{3, 4, 5, 1, 0}, Case{6, 4, 5, 0, 2},
                          Case{4, 6, 5, 1, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " d" << c.direction << " m"
                                          << c.mirror);
        const std::vector<std::uint8_t> voxels = structure(c.nx, c.ny, c.nz);
        const HeatSchurSetup setup = setupOf(voxels, c.nx, c.ny, c.nz, c.direction, c.mirror);
        pdesolver::heatSchur serial(setup);
        heatSchur distributed(setup);
        ASSERT_EQ(distributed.jumpCount(), serial.faceCount);
        EXPECT_EQ(distributed.jumpsOf(0), serial.facesX);
        EXPECT_EQ(distributed.jumpsOf(1), serial.facesY);
        EXPECT_EQ(distributed.jumpsOf(2), serial.facesZ);
        ASSERT_GT(serial.faceCount, 0u);

        const std::uint64_t J = serial.faceCount;
        Vector x(J), y(J);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (std::uint64_t g = 0; g < J; ++g)
            *x.at(g) = value(random);
        serial.apply(x, y);
        const double serialValue = serial.effectiveValue(x);

        DVector dx(J), dy(J);
        for (std::uint64_t i = 0; i < dx.localCount(); ++i)
            dx[i] = *x.at(dx.firstIndex() + i);
        distributed.apply(dx, dy);
        double largest = 0.0;
        for (std::uint64_t g = 0; g < J; ++g)
            largest = std::max(largest, std::fabs(*y.at(g)));
        for (std::uint64_t i = 0; i < dy.localCount(); ++i)
            ASSERT_NEAR(dy[i], *y.at(dy.firstIndex() + i), 1e-12 * largest) << "jump " << dy.firstIndex() + i;
        EXPECT_NEAR(distributed.effectiveValue(dx), serialValue, 1e-12 * std::fabs(serialValue));
    }
}

// Jumps are the voxel pairs of unequal coefficients, a NaN one unequal to
// every coefficient, its own included. Without any jump the solve runs on
// empty vectors and the effective coefficient is that of the material.
TEST(heatSchurTest, OnlyUnequalCoefficientsMakeJumps)
{
    const double nan = std::nan("");
    struct Case
    {
        std::vector<double> beta;
        double coefficient; // without jumps
    };
    const std::uint64_t nx = 5, ny = 4, nz = 3;
    const std::vector<std::uint8_t> voxels = structure(nx, ny, nz);
    for (const Case& c : {Case{{2.5, 2.5, 2.5, 2.5}, 2.5}, Case{{1.0, 4.0, nan, 4.0}, 0.0}}) {
        SCOPED_TRACE(c.beta[2]);
        HeatSchurSetup setup = setupOf(voxels, nx, ny, nz, 1, 0);
        setup.beta = c.beta;
        auto unequal = [&](std::uint8_t a, std::uint8_t b) { return !(c.beta[a] == c.beta[b]); };
        std::uint64_t expected[3] = {0, 0, 0};
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t x = 0; x < nx; ++x) {
                    const std::uint8_t a = voxels[x + nx * (y + ny * z)];
                    expected[0] += unequal(a, voxels[(x + 1) % nx + nx * (y + ny * z)]);
                    expected[1] += unequal(a, voxels[x + nx * ((y + 1) % ny + ny * z)]);
                    expected[2] += unequal(a, voxels[x + nx * (y + ny * ((z + 1) % nz))]);
                }
        heatSchur solver(setup);
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(solver.jumpsOf(d), expected[d]) << d;
        if (solver.jumpCount() != 0)
            continue;
        EXPECT_EQ(solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0), 0);
        ASSERT_NE(solver.solution(), nullptr);
        EXPECT_DOUBLE_EQ(solver.effectiveValue(*solver.solution()), c.coefficient);
    }
}

// A field file that no longer fits on the disk when the results are written
// is skipped on every process alike: the run goes on, its results say
// VolumeFieldNotSaved 2, and an old file of that name keeps its content.
TEST(heatSchurTest, SolutionFileWithoutRoomIsSkippedAndReported)
{
    // Rank 0 alone writes the files; their names are the same on every process.
    const std::string name = (tessaro::testing::testDir() / "out.hht").string();
    const std::string results = (tessaro::testing::testDir() / "results.txt").string();
    if (worldRank() == 0) {
        tessaro::testing::writeFile(name, "old");
        std::filesystem::remove(results);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    setup.solutionFile = name;
    setup.resultsFile = results;
    // Room while the run is set up, none when it writes.
    int calls = 0;
    setup.freeDiskBytes = [&calls] { return std::optional<std::uint64_t>(calls++ == 0 ? 1u << 30 : 0u); };
    heatSchur solver(setup);
    solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0);
    EXPECT_NO_THROW(solver.writeResults(name, results));
    if (worldRank() == 0) {
        EXPECT_EQ(tessaro::testing::readFile(name), "old");
        const std::string keys = tessaro::testing::readFile(results);
        const std::size_t at = keys.find("\nVolumeFieldNotSaved ");
        ASSERT_NE(at, std::string::npos) << keys;
        const std::size_t value = keys.find_first_not_of(' ', at + 20);
        EXPECT_EQ(keys.substr(value, keys.find('\n', value) - value), "2");
        EXPECT_NE(keys.find("EffectiveCoefficient0"), std::string::npos) << keys;
    }
}

// The writer takes the names it is given: a set-up without output names
// still writes the field file, with its jump list, and the result keys.
TEST(heatSchurTest, ResultsGoToTheNamesTheWriterIsGiven)
{
    const std::string name = (tessaro::testing::testDir() / "given.hht").string();
    const std::string results = (tessaro::testing::testDir() / "given.txt").string();
    if (worldRank() == 0) {
        std::filesystem::remove(name);
        std::filesystem::remove(results);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    setup.writeJumps = true;
    heatSchur solver(setup);
    solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0);
    solver.writeResults(name, results);
    if (worldRank() == 0) {
        const std::string field = tessaro::testing::readFile(name);
        EXPECT_NE(field.find("HHT1"), std::string::npos);
        EXPECT_NE(field.find("NumberOfJumpsX"), std::string::npos);
        EXPECT_NE(tessaro::testing::readFile(results).find("EffectiveCoefficient0"), std::string::npos);
    }
}

// Mirroring and the symmetric flag each double an axis, so a field written
// from a grid doubled both ways along x keeps a quarter of it; the other
// axes stay whole.
TEST(heatSchurTest, MirroredAndSymmetricAxisIsWrittenAsItsQuarter)
{
    const std::string name = (tessaro::testing::testDir() / "quarter.hht").string();
    if (worldRank() == 0)
        std::filesystem::remove(name);
    MPI_Barrier(MPI_COMM_WORLD);
    const std::vector<std::uint8_t> voxels = structure(8, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 8, 4, 3, 0, 1);
    setup.symmetric = {true, false, false};
    setup.memoryLimitMB = 1 << 20;
    heatSchur solver(setup);
    solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0);
    solver.writeResults(name, "");
    if (worldRank() == 0) {
        TufFile file(name);
        std::FILE* stream = file.openTyped(TufFile::readMode, "HHT1");
        ASSERT_NE(stream, nullptr) << file.getErrorMessage();
        EXPECT_EQ(file.getUInt("Nx"), 2u);
        EXPECT_EQ(file.getUInt("Ny"), 4u);
        EXPECT_EQ(file.getUInt("Nz"), 3u);
        // The field body holds exactly the written box, in single precision.
        std::vector<char> body(2 * 4 * 3 * sizeof(float) + 1);
        EXPECT_EQ(std::fread(body.data(), 1, body.size(), stream), 2u * 4u * 3u * sizeof(float));
        file.close();
    }
}

// A disk without room for the field file ends the set-up on every process,
// naming the bytes needed and available.
TEST(heatSchurTest, DiskWithoutRoomForTheFieldFileEndsEveryProcess)
{
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    setup.freeDiskBytes = [] { return std::optional<std::uint64_t>(1024u); };
    std::string report;
    try {
        heatSchur solver(setup);
        ADD_FAILURE() << "no error";
    } catch (const CollectiveError& e) {
        report = e.what();
    }
    if (worldRank() != 0)
        return;
    const std::string head = "Not enough disk space for storing .vap (need ";
    const std::string tail = " B, available 1024.0 B)!";
    const std::size_t at = report.find(head);
    ASSERT_NE(at, std::string::npos) << report;
    const std::size_t end = report.find(tail, at);
    ASSERT_NE(end, std::string::npos) << report;
    // 5 x 4 x 3 doubles and the 1024-byte header at least.
    EXPECT_GE(std::stod(report.substr(at + head.size(), end - at - head.size())), 8.0 * 60 + 1024) << report;
}

// An estimate-only run prints the launcher's two estimate lines; an estimate
// above a positive memory limit adds the limit's line and ends the run on
// every process with exit code 0.
TEST(heatSchurTest, EstimateOnlyAboveTheMemoryLimitEndsTheRunWithExitCode0)
{
    const std::vector<std::uint8_t> voxels = structure(40, 40, 40);
    HeatSchurSetup setup = setupOf(voxels, 40, 40, 40, 0, 0);
    setup.estimateOnly = true;
    for (const std::int64_t limit : {std::int64_t{1}, std::int64_t{1} << 20}) {
        SCOPED_TRACE(limit);
        setup.memoryLimitMB = limit;
        testing::LogCapture log;
        int exitCode = -1;
        try {
            heatSchur solver(setup);
            ASSERT_GT(solver.memoryEstimate, 1048576.0);
        } catch (const RunEnded& ended) {
            exitCode = ended.exitCode();
        }
        EXPECT_EQ(exitCode, limit == 1 ? 0 : -1);
        const std::string text = log.take();
        if (worldRank() != 0)
            continue;
        const std::string head = "###EstimatedMemoryRequirement### ";
        const std::size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(end - 3, 3), " KB") << text.substr(at, end - at);
        EXPECT_NE(text.find("###EstimatedDiskSpace### "), std::string::npos);
        EXPECT_EQ(text.find("    which is smaller than value set for EstimateMemory: 1 MB\n") != std::string::npos,
                  limit == 1)
            << text;
    }
}

// The memory estimate of a 40^3 grid, summed over the processes, worked by
// hand: per process C ny nz + ((q + 1) A + nx) L 8 + (J/P) 100 + ceil(J/P) 32
// with q = 40/P + 40 mod P, C = q (+3 for several), A the first multiple of
// P from 42, L = 42. One plate of another material at x = 0 gives 3200 x
// jumps (its two faces), a single material none.
TEST(heatSchurTest, MemoryEstimateIsTheSumOfTheProcessShares)
{
    struct Case
    {
        bool plate;
        std::uint64_t jumps;
        std::array<double, 4> bytes; // 1 to 4 processes
    };
    const int P = worldSize();
    if (P > 4)
        GTEST_SKIP() << "figures worked for 1 to 4 processes";
    for (const Case& c : {Case{false, 0, {656032.0, 693184.0, 756960.0, 787456.0}},
                          Case{true, 3200, {1078432.0, 1115584.0, 1179392.0, 1209856.0}}}) {
        SCOPED_TRACE(c.jumps);
        std::vector<std::uint8_t> voxels(40 * 40 * 40, 0);
        if (c.plate)
            for (std::uint64_t l = 0; l < voxels.size(); l += 40)
                voxels[l] = 2;
        HeatSchurSetup setup = setupOf(voxels, 40, 40, 40, 0, 0);
        setup.estimateOnly = true;
        setup.memoryLimitMB = 0;
        testing::LogCapture log;
        heatSchur solver(setup);
        EXPECT_EQ(solver.jumpCount(), c.jumps);
        EXPECT_DOUBLE_EQ(solver.memoryEstimate, c.bytes[static_cast<std::size_t>(P - 1)]);
    }
}

// A restart file whose stored accuracy already meets the tolerance skips the
// iteration: the solve returns 0 like any other and keeps the stored jumps.
TEST(heatSchurTest, RestartThatMeetsTheToleranceSkipsTheIteration)
{
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    setup.tolerance = 1e-3;
    const std::uint64_t J = heatSchur(setup).jumpCount();
    ASSERT_GT(J, 0u);
    const std::string name = (tessaro::testing::testDir() / "met.ejr").string();
    if (worldRank() == 0) {
        HeatRestartHeader header;
        header.nx = 5;
        header.ny = 4;
        header.nz = 3;
        header.geometryFile = "s.tst";
        header.jumpCount = J;
        header.toleranceReached = 1e-4;
        const std::vector<double> values(J, 0.25);
        writeHeatRestart(name, header, values.data());
    }
    MPI_Barrier(MPI_COMM_WORLD);
    setup.loadRestartFile = name;
    heatSchur solver(setup);
    EXPECT_EQ(solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0), 0);
    EXPECT_EQ(solver.iterations, 0);
    ASSERT_NE(solver.solution(), nullptr);
    for (std::uint64_t i = 0; i < solver.solution()->localCount(); ++i)
        EXPECT_EQ(solver.solution()->data()[i], 0.25) << i;

    // The reader itself: met only for the stored type and a tolerance not
    // below the stored accuracy; the jumps are loaded in every case.
    struct Case
    {
        double tolerance;
        int type;
        bool met;
    };
    for (const Case& c : {Case{1e-3, 0, true}, Case{1e-4, 0, true}, Case{1e-5, 0, false}, Case{1e-3, 2, false}}) {
        DVector jumps(J);
        EXPECT_EQ(solver.readRestartEJR1(name, c.tolerance, c.type, jumps), c.met) << c.tolerance << " " << c.type;
        for (std::uint64_t i = 0; i < jumps.localCount(); ++i)
            EXPECT_EQ(jumps.data()[i], 0.25) << i;
    }
}

// The older binary restart file is read on rank 0 with this build's report
// lines ("Direction: %c\n", no blank before the line end); its jumps meet
// the tolerance, so the solve keeps them.
// An older binary restart file of a 5 x 4 x 3 x-run on rank 0: its header
// announces count jumps, and values jumps of 0.75 follow.
void writeBinaryRestart(const std::string& name, std::uint64_t count, std::uint64_t values)
{
    if (worldRank() == 0) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (const std::string text : {"heat", "BICGSTAB", "s.tst"}) {
            const auto length = static_cast<std::int32_t>(text.size());
            std::fwrite(&length, sizeof length, 1, f);
            std::fwrite(text.data(), 1, text.size(), f);
        }
        const std::int16_t dims[4] = {5, 4, 3, 0};
        std::fwrite(dims, sizeof dims, 1, f);
        const double precision = 1e-4;
        std::fwrite(&precision, sizeof precision, 1, f);
        const std::int16_t type = 0;
        std::fwrite(&type, sizeof type, 1, f);
        const auto stored = static_cast<std::int64_t>(count);
        std::fwrite(&stored, sizeof stored, 1, f);
        const std::vector<double> jumps(values, 0.75);
        std::fwrite(jumps.data(), sizeof(double), jumps.size(), f);
        std::fclose(f);
    }
    MPI_Barrier(MPI_COMM_WORLD);
}

TEST(heatSchurTest, BinaryRestartIsReportedAndItsJumpsKept)
{
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    setup.tolerance = 1e-3;
    const std::uint64_t J = heatSchur(setup).jumpCount();
    ASSERT_GT(J, 0u);
    const std::string name = (tessaro::testing::testDir() / "old.ejr").string();
    writeBinaryRestart(name, J, J);
    setup.loadRestartFile = name;
    heatSchur solver(setup);
    std::string log;
    {
        testing::LogCapture capture;
        EXPECT_EQ(solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0), 0);
        log = capture.take();
    }
    EXPECT_EQ(solver.iterations, 0);
    ASSERT_NE(solver.solution(), nullptr);
    for (std::uint64_t i = 0; i < solver.solution()->localCount(); ++i)
        EXPECT_EQ(solver.solution()->data()[i], 0.75) << i;
    DVector jumps(J);
    EXPECT_FALSE(solver.readRestartBinary(name, 1e-5, 0, jumps));
    for (std::uint64_t i = 0; i < jumps.localCount(); ++i)
        EXPECT_EQ(jumps.data()[i], 0.75) << i;
    if (worldRank() != 0)
        return;
    for (const char* line : {"Dimensions of Geometry are : nx =5 ny= 4 nz=3\n", "Direction: x\n",
                             "The Obtained Precision is 1.00000e-04 \n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("Direction: x \n"), std::string::npos) << log;
}

// Another jump count in an older binary restart ends every process with the
// size fault, after the header and the closing line have been reported.
TEST(heatSchurTest, BinaryRestartOfAnotherCountIsReportedWholeBeforeTheFault)
{
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    const std::uint64_t J = heatSchur(setup).jumpCount();
    ASSERT_GT(J, 0u);
    const std::string name = (tessaro::testing::testDir() / "count.ejr").string();
    writeBinaryRestart(name, J + 1, J + 1);
    setup.loadRestartFile = name;
    heatSchur solver(setup);
    std::string log;
    std::string report;
    {
        testing::LogCapture capture;
        try {
            solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0);
            ADD_FAILURE() << "no error";
        } catch (const CollectiveError& e) {
            report = e.what();
        }
        log = capture.take();
    }
    if (worldRank() != 0)
        return;
    const std::string fault =
        "Proc 0 error: The size of restartfile " + name + " is not compatible with the geometry or the Solver!!";
    EXPECT_NE(report.find(fault), std::string::npos) << report;
    const std::size_t type = log.find("The stoppingTolerence was for ExplicitJump");
    ASSERT_NE(type, std::string::npos) << log;
    EXPECT_NE(log.find("############## The End of Restart File Information ##############\n", type), std::string::npos)
        << log;
}

// A restart file is examined whole on rank 0 before every process ends with
// its last fault: another size alone, another size and another gradient
// direction (the direction reported), another jump count, no file, and a
// container of another type that would fit in size.
TEST(heatSchurTest, RestartFileFaultsEndEveryProcessWithTheLastOne)
{
    const std::vector<std::uint8_t> voxels = structure(5, 4, 3);
    HeatSchurSetup setup = setupOf(voxels, 5, 4, 3, 0, 0);
    setup.memoryLimitMB = 1 << 20;
    const std::uint64_t J = heatSchur(setup).jumpCount();
    ASSERT_GT(J, 0u);
    struct Case
    {
        const char* name;
        std::uint64_t nx;
        int direction;
        std::uint64_t rows;
        const char* fault;
        const char* notReported;
        const char* tag = "EJR1";
    };
    const std::string folder = tessaro::testing::testDir().string() + "/";
    for (const Case& c :
         {Case{"size.ejr", 6, 0, J, "the size of structure in %s is not compatible.", nullptr},
          Case{"both.ejr", 6, 1, J, "the flow direction of structure in %s is not compatible.", "the size of"},
          Case{"rows.ejr", 5, 0, J + 1, "The size of restartfile %s is not compatible with the geometry or the Solver!!",
               nullptr},
          Case{"missing.ejr", 0, 0, 0, "couldn't open restart file: %s", nullptr},
          Case{"field.hht", 5, 0, J, "Error opening %s", nullptr, "HHT1"}}) {
        SCOPED_TRACE(c.name);
        const std::string name = folder + c.name;
        if (worldRank() == 0 && c.nx > 0) {
            HeatRestartHeader header;
            header.nx = c.nx;
            header.ny = 4;
            header.nz = 3;
            header.geometryFile = "s.tst";
            header.gradientDirection = c.direction;
            header.jumpCount = c.rows;
            const std::vector<double> values(c.rows, 0.5);
            writeHeatRestart(name, header, values.data());
            if (std::string(c.tag) != "EJR1") {
                // The same keys and values under another type tag.
                TufFile other(name);
                ASSERT_NE(other.openTyped(TufFile::readMode, "EJR1"), nullptr);
                other.close();
                TufFile retagged(name + ".tmp");
                for (const auto& [key, value] : other.getEntries())
                    if (key != "TufVersion" && key != "HeaderLength")
                        retagged.put(key.c_str(), value);
                std::FILE* stream = retagged.openTyped(TufFile::writeMode, c.tag);
                ASSERT_NE(stream, nullptr) << retagged.getErrorMessage();
                std::fwrite(values.data(), sizeof(double), values.size(), stream);
                ASSERT_TRUE(retagged.close());
                std::filesystem::rename(name + ".tmp", name);
            }
        }
        MPI_Barrier(MPI_COMM_WORLD);
        setup.loadRestartFile = name;
        heatSchur solver(setup);
        std::string report;
        try {
            solver.SolvJumps(50, 0.0, 0, true, true, false, 1, 5, true, 0.0);
            ADD_FAILURE() << "no error";
        } catch (const CollectiveError& e) {
            report = e.what();
        }
        if (worldRank() != 0)
            continue;
        char expected[512];
        std::snprintf(expected, sizeof expected, c.fault, name.c_str());
        EXPECT_NE(report.find(std::string("Proc 0 error: ") + expected), std::string::npos) << report;
        if (c.notReported != nullptr) {
            EXPECT_EQ(report.find(c.notReported), std::string::npos) << report;
        }
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
