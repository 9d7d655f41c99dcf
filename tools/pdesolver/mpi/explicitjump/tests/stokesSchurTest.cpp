#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

constexpr std::uint64_t kNx = 6, kNy = 5, kNz = 4;

using Solid = std::function<bool(std::uint64_t, std::uint64_t, std::uint64_t)>;

// A bar along z: flow along x passes it on both sides.
bool bar(std::uint64_t x, std::uint64_t y, std::uint64_t)
{
    return (x == 2 || x == 3) && (y == 1 || y == 2);
}

struct StokesBox
{
    std::shared_ptr<OverlapVolumeB> structure;
    std::unique_ptr<stokesSchur> solver;

    explicit StokesBox(const Solid& solid, const std::array<std::uint64_t, 3>& n = {kNx, kNy, kNz},
                       int solverType = 1)
    {
        const std::uint64_t depth = worldSize() > 1 ? 1 : 0;
        structure = std::make_shared<OverlapVolumeB>(n[0], n[1], n[2], depth, depth);
        for (std::uint64_t i = 0; i < structure->ownPlanes(); ++i)
            for (std::uint64_t y = 0; y < n[1]; ++y)
                for (std::uint64_t z = 0; z < n[2]; ++z)
                    *structure->at(structure->lowerOverlap() + i, y, z) =
                        solid(structure->firstPlane() + i, y, z) ? 1 : 0;
        structure->exchangeOverlap();
        StokesSchurSetup setup;
        setup.solverType = solverType; // 1: an explicit-jump type, BiCGSTAB
        setup.voxelLength = 1e-6;
        setup.viscosity = 1e-3;
        setup.density = 1000.0;
        const auto slices = [solid, n](std::uint64_t x) {
            auto slice = std::make_unique<Slice>(n[1], n[2]);
            for (std::uint64_t y = 0; y < n[1]; ++y)
                for (std::uint64_t z = 0; z < n[2]; ++z)
                    slice->at(y, z) = solid(x, y, z) ? 1 : 0;
            return slice;
        };
        solver = std::make_unique<stokesSchur>(setup, n, slices, structure);
    }
};

StokesRunSettings permeabilitySettings()
{
    StokesRunSettings s;
    s.force = {0.01, 0.0, 0.0};
    s.maxIterations = 400;
    s.tolerance = 1e-6;
    s.toleranceType = 2; // Permeability
    s.checkInterval = 3;
    s.checkPoints = 2;
    s.solutionFile = (tessaro::testing::testDir() / "flow.vap").string();
    return s;
}

std::uint64_t summed(std::uint64_t local)
{
    unsigned long long value = local, total = 0;
    MPI_Allreduce(&value, &total, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    return total;
}

// The unknowns of each solver type, counted by hand from the face classes:
// one solid voxel has 2 boundary faces per component, and with the C types
// 8 wall-adjacent faces beside them; a solid pair along x adds an SS x-face
// (4 wall-adjacent faces for every type). The pair placed across the
// periodic corner of the box counts alike. An SS x-face ringed by four SF
// faces is embedded: 10 interface faces per component. Other types build
// nothing.
TEST(stokesSchurTest, UnknownsFollowTheFaceClassesOfEachSolverType)
{
    const Solid one = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x == 1 && y == 1 && z == 1; };
    const Solid pair = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return (x == 1 || x == 2) && y == 1 && z == 1;
    };
    const Solid wrappedPair = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return (x == 4 || x == 0) && y == 0 && z == 0;
    };
    // A plus in the plane x = 1 around (1, 2, 2), and (2, 2, 2) behind its centre.
    const Solid ringed = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        const bool plus = x == 1 && ((y == 2 && z >= 1 && z <= 3) || (z == 2 && y >= 1 && y <= 3));
        return plus || (x == 2 && y == 2 && z == 2);
    };
    const struct
    {
        const char* name;
        Solid solid;
        std::array<std::uint64_t, 3> n;
        int type;
        std::uint64_t unknowns;
    } cases[] = {
        {"voxel, interface", one, {4, 4, 4}, 0, 6},     {"voxel, both solid", one, {4, 4, 4}, 1, 6},
        {"voxel, one solid", one, {4, 4, 4}, 2, 30},    {"voxel, both solid 2", one, {4, 4, 4}, 3, 6},
        {"voxel, one solid 2", one, {4, 4, 4}, 4, 30},  {"pair, interface", pair, {5, 4, 4}, 0, 11},
        {"pair, both solid", pair, {5, 4, 4}, 1, 14},   {"pair, one solid", pair, {5, 4, 4}, 2, 46},
        {"pair, both solid 2", pair, {5, 4, 4}, 3, 14}, {"pair, one solid 2", pair, {5, 4, 4}, 4, 46},
        {"wrapped pair, interface", wrappedPair, {5, 4, 4}, 0, 11},
        {"wrapped pair, both solid", wrappedPair, {5, 4, 4}, 1, 14},
        {"wrapped pair, one solid", wrappedPair, {5, 4, 4}, 2, 46},
        {"ringed SS face, interface", ringed, {5, 5, 5}, 0, 30},
    };
    for (const auto& c : cases) {
        StokesBox box(c.solid, c.n, c.type);
        EXPECT_EQ(box.solver->findJumps(true), 1) << c.name;
        EXPECT_EQ(box.solver->unknownCount(), c.unknowns) << c.name;
    }
    StokesBox unknown(one, {4, 4, 4}, 5);
    EXPECT_EQ(unknown.solver->findJumps(true), 0);
    EXPECT_EQ(unknown.solver->unknownCount(), 0u);
}

// A solve stopped by the permeability change stores that change as the
// precision of its restart file, so the file meets the same criterion and a
// run from it skips the Krylov stage. The memory total is what the tracker
// holds once the jump vectors are gone: below the peak of the solve, and at
// least what the fields still hold after it.
TEST(stokesSchurTest, ConvergedRestartMeetsItsCriterionAndMemoryIsTheCurrentTotal)
{
    const StokesRunSettings settings = permeabilitySettings();
    {
        StokesBox run(bar);
        run.solver->solve(settings);
        ASSERT_EQ(run.solver->stopFlag, 0);
        ASSERT_GT(run.solver->iterations, 0);
        const std::uint64_t peak = summed(MemoryTracker::instance().peak());
        const std::uint64_t after = summed(MemoryTracker::instance().current());
        EXPECT_LT(run.solver->memoryTotal, peak);
        EXPECT_GE(run.solver->memoryTotal, after);
    }
    if (worldRank() == 0) {
        TufFile tuf((tessaro::testing::testDir() / "flow.ejr").string());
        ASSERT_NE(tuf.openTyped(TufFile::readMode, "EJR1"), nullptr) << tuf.getErrorMessage();
        EXPECT_LE(tuf.getDouble("ToleranceReached", 1.0), settings.tolerance);
        tuf.close();
    }

    StokesRunSettings again = settings;
    again.loadRestartFile = (tessaro::testing::testDir() / "flow.ejr").string();
    StokesBox run(bar);
    testing::LogCapture log;
    run.solver->solve(again);
    EXPECT_EQ(run.solver->stopFlag, 0);
    EXPECT_EQ(run.solver->iterations, 0);
    if (worldRank() == 0) {
        EXPECT_NE(log.take().find("The stopping criteria has been reached by the restart File data!\n"),
                  std::string::npos);
    }
}

// The flow axis is that of the last force component above 1e-13, whatever
// the numerical viscosity: a z force of 0.01 at nu 1e12 (a very slow flow,
// force over nu 1e-14) flows along z, and its permeability is finite.
TEST(stokesSchurTest, FlowAxisFollowsTheBodyForceWhateverTheViscosity)
{
    StokesRunSettings settings = permeabilitySettings();
    settings.force = {0.0, 0.0, 0.01};
    settings.nu = 1e12;
    StokesBox run(bar);
    run.solver->solve(settings);
    EXPECT_TRUE(std::isfinite(run.solver->permeability()));
    EXPECT_GT(run.solver->permeability(), 0.0);
    if (worldRank() == 0) {
        TufFile tuf((tessaro::testing::testDir() / "flow.ejr").string());
        ASSERT_NE(tuf.openTyped(TufFile::readMode, "EJR1"), nullptr) << tuf.getErrorMessage();
        EXPECT_STREQ(tuf.get("FlowDirection"), "BottomToTopZ");
        EXPECT_DOUBLE_EQ(tuf.getDouble("ScalarForce", 0.0), 0.01);
        tuf.close();
    }
}

// DoNotSaveRestart stops the periodic restart files, but a run ended by the
// stop file still leaves its restart file to continue from.
TEST(stokesSchurTest, AStopFileLeavesARestartFileEvenWhenSavingIsOff)
{
    const std::filesystem::path restart = tessaro::testing::testDir() / "flow.ejr";
    for (const bool stop : {true, false}) {
        std::filesystem::remove(restart);
        if (worldRank() == 0 && stop)
            tessaro::testing::writeFile("stop", "");
        StokesRunSettings settings = permeabilitySettings();
        settings.doNotSaveRestart = true;
        StokesBox run(bar);
        run.solver->solve(settings);
        EXPECT_EQ(run.solver->stopFlag, stop ? 16 : 0) << stop;
        if (worldRank() == 0) {
            EXPECT_EQ(std::filesystem::exists(restart), stop) << stop;
        }
        MPI_Barrier(MPI_COMM_WORLD);
    }
}

// The Residual criterion drops a given reference permeability with a notice
// before any field is solved, so also for a box without pore space, whose
// memory total is the current one of every process.
TEST(stokesSchurTest, ResidualCriterionDropsTheReferenceForEveryStructure)
{
    StokesRunSettings settings = permeabilitySettings();
    settings.toleranceType = 1;
    settings.useReference = true;
    settings.referencePermeability = 1e-12;
    StokesBox run([](std::uint64_t, std::uint64_t, std::uint64_t) { return true; });
    testing::LogCapture log;
    run.solver->solve(settings);
    EXPECT_NE(log.take().find("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n"),
              std::string::npos);
    EXPECT_EQ(run.solver->memoryTotal, summed(MemoryTracker::instance().current()));
}

// An estimate above the memory limit ends the run on every process with exit
// code 0 after the limit's line, in an estimate-only run as in a solve, as
// the serial solver's does; no error is raised.
TEST(stokesSchurTest, AnEstimateAboveTheMemoryLimitEndsTheRunWithExitCode0)
{
    for (const bool estimateOnly : {true, false}) {
        // A bar through a 40-voxel cube: some megabytes of estimate.
        StokesBox run([](std::uint64_t x, std::uint64_t y, std::uint64_t) { return x < 20 && y < 20; },
                      {40, 40, 40});
        StokesRunSettings settings = permeabilitySettings();
        settings.estimateOnly = estimateOnly;
        settings.memoryLimitMB = 1;
        testing::LogCapture log;
        int exitCode = -1;
        try {
            run.solver->solve(settings);
        } catch (const RunEnded& ended) {
            exitCode = ended.exitCode();
        }
        EXPECT_EQ(exitCode, 0) << "estimate only: " << estimateOnly;
        EXPECT_GT(run.solver->memoryEstimateBytes, 1048576.0);
        const std::string text = log.take();
        if (worldRank() == 0) {
            EXPECT_NE(text.find("    which is smaller than value set for EstimateMemory: 1 MB\n"), std::string::npos)
                << text;
        }
    }
}

// A restart file is examined whole on rank 0 and every process ends with its
// last fault: one of another structure names its array length, one of the
// same size but another flow direction names the direction.
TEST(stokesSchurTest, ARestartFileEndsTheRunWithItsLastFault)
{
    StokesRunSettings settings = permeabilitySettings();
    settings.solutionFile = (tessaro::testing::testDir() / "fault.vap").string();
    {
        StokesBox run(bar);
        run.solver->solve(settings);
    }
    const std::string restart = (tessaro::testing::testDir() / "fault.ejr").string();
    const struct
    {
        std::array<std::uint64_t, 3> n;
        std::array<double, 3> force;
        std::string last;
    } cases[] = {
        {{kNx, kNy, kNz + 1},
         {0.01, 0.0, 0.0},
         "The size of restartfile " + restart + " is not compatible with the geometry or the Solver!!\n"},
        {{kNx, kNy, kNz}, {0.0, 0.01, 0.0}, "the flow direction of structure in " + restart + " is not compatible."},
    };
    for (const auto& c : cases) {
        StokesRunSettings again = settings;
        again.loadRestartFile = restart;
        again.force = c.force;
        again.solutionFile = (tessaro::testing::testDir() / "again.vap").string();
        StokesBox run(bar, c.n);
        std::string report;
        try {
            run.solver->solve(again);
            ADD_FAILURE() << "no error for " << c.last;
        } catch (const CollectiveError& e) {
            report = e.what();
        }
        if (worldRank() != 0)
            continue;
        EXPECT_NE(report.find(c.last), std::string::npos) << report;
        EXPECT_EQ(report.find("the size of structure in"), std::string::npos) << report;
    }
}

// A shrunk run without physical scaling hands over its velocities as they
// are and its pressure divided by its numerical viscosity, the lower-case
// key winning over "Viscosity".
TEST(stokesSchurTest, ShrunkFieldWithoutScalingDividesOnlyThePressureByItsViscosity)
{
    const std::filesystem::path folder = tessaro::testing::testDir();
    const std::string path = (folder / "old.mom").string();
    auto value = [](std::uint64_t x, std::uint64_t y, std::uint64_t z, int field) {
        return 1.0 + double(x) + 10.0 * double(y) + 100.0 * double(z) + 1000.0 * field;
    };
    if (worldRank() == 0) {
        std::string bytes;
        for (const std::uint64_t n : {kNx, kNy, kNz}) {
            bytes.push_back(static_cast<char>(n & 0xff));
            bytes.push_back(static_cast<char>((n >> 8) & 0xff));
        }
        for (std::uint64_t z = 0; z < kNz; ++z)
            for (std::uint64_t y = 0; y < kNy; ++y)
                for (std::uint64_t x = 0; x < kNx; ++x)
                    for (int field = 0; field < 4; ++field) {
                        const double v = value(x, y, z, field);
                        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
                    }
        tessaro::testing::writeFile(folder / "old.mom", bytes);
        tessaro::testing::writeFile(folder / "old.pde",
                                    "UsePhysicalScaling 0\nViscosity 2\nviscosity 4\nF_x 1\nF_y 0\nF_z 0\n");
    }
    MPI_Barrier(MPI_COMM_WORLD);
    StokesBox run(bar);
    stokesSchur& s = *run.solver;
    const std::uint64_t depth = worldSize() > 1 ? 1 : 0;
    for (auto* f : {&s.u, &s.v, &s.w, &s.p})
        *f = std::make_unique<OverlapVolumeD>(kNx, kNy, kNz, depth, depth);
    s.loadFromShrunk(path);
    const OverlapVolumeD* fields[4] = {s.p.get(), s.u.get(), s.v.get(), s.w.get()};
    const double divisor[4] = {4.0, 1.0, 1.0, 1.0};
    for (int field = 0; field < 4; ++field) {
        const OverlapVolumeD& f = *fields[field];
        for (std::uint64_t i = 0; i < f.ownPlanes(); ++i)
            for (std::uint64_t y = 0; y < kNy; ++y)
                for (std::uint64_t z = 0; z < kNz; ++z)
                    ASSERT_DOUBLE_EQ(*f.at(f.lowerOverlap() + i, y, z),
                                     value(f.firstPlane() + i, y, z, field) / divisor[field])
                        << field << " " << f.firstPlane() + i << " " << y << " " << z;
    }
}

// Calls f(global x, y, z, value) for every local value of the field, the
// overlap planes included (their global planes wrap periodically).
template <typename F>
void forEachLocal(const OverlapVolumeD& field, F f)
{
    const std::int64_t planes = static_cast<std::int64_t>(field.localCount() / field.planeSize());
    for (std::int64_t l = 0; l < planes; ++l) {
        const std::int64_t global = static_cast<std::int64_t>(field.firstPlane()) + l
                                    - static_cast<std::int64_t>(field.lowerOverlap());
        const std::uint64_t x = static_cast<std::uint64_t>((global % std::int64_t(kNx) + std::int64_t(kNx)) % std::int64_t(kNx));
        for (std::uint64_t y = 0; y < kNy; ++y)
            for (std::uint64_t z = 0; z < kNz; ++z)
                f(x, y, z, *field.at(static_cast<std::uint64_t>(l), y, z));
    }
}

// A box without solid carries the force as its velocity, overlaps included,
// with zero pressure; nothing is classified, estimated or iterated.
TEST(stokesSchurTest, EmptyStructureCarriesTheForceWithoutASolve)
{
    StokesRunSettings settings = permeabilitySettings();
    settings.force = {0.01, 0.002, -0.003};
    settings.nu = 5.0;
    settings.memoryLimitMB = 100000;
    std::filesystem::remove(tessaro::testing::testDir() / "flow.ejr");
    MPI_Barrier(MPI_COMM_WORLD);
    StokesBox run([](std::uint64_t, std::uint64_t, std::uint64_t) { return false; });
    testing::LogCapture log;
    EXPECT_EQ(run.solver->solve(settings), 0);
    const stokesSchur& s = *run.solver;
    const OverlapVolumeD* velocity[3] = {s.u.get(), s.v.get(), s.w.get()};
    for (int c = 0; c < 4; ++c) {
        const OverlapVolumeD* f = c < 3 ? velocity[c] : s.p.get();
        ASSERT_NE(f, nullptr);
        const double expected = c < 3 ? settings.force[std::size_t(c)] : 0.0;
        int wrong = 0;
        forEachLocal(*f, [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, double value) {
            if (value != expected && wrong++ == 0)
                ADD_FAILURE() << "field " << c << " at " << x << " " << y << " " << z << ": " << value;
        });
        EXPECT_EQ(wrong, 0) << "field " << c;
    }
    EXPECT_EQ(s.iterations, 0);
    EXPECT_EQ(s.memoryEstimateBytes, 0.0) << "no estimate";
    EXPECT_EQ(s.unknownCount(), 0u) << "no classification";
    EXPECT_EQ(log.take().find("Lin. sys."), std::string::npos);
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_FALSE(std::filesystem::exists(tessaro::testing::testDir() / "flow.ejr"));
}

// A field loaded from a shrunk run replaces the Krylov solve: its velocities
// stay but for the solid voxels, which are cleared, and its pressure, divided
// by the earlier run's viscosity on loading, loses its fluid mean and is
// multiplied by this run's numerical viscosity.
TEST(stokesSchurTest, ShrunkFieldReplacesTheSolveAndItsPressureLosesItsFluidMean)
{
    const std::filesystem::path folder = tessaro::testing::testDir();
    auto value = [](std::uint64_t x, std::uint64_t y, std::uint64_t z, int field) {
        return 1.0 + double(x) + 10.0 * double(y) + 100.0 * double(z) + 1000.0 * field;
    };
    if (worldRank() == 0) {
        std::string bytes;
        for (const std::uint64_t n : {kNx, kNy, kNz}) {
            bytes.push_back(static_cast<char>(n & 0xff));
            bytes.push_back(static_cast<char>((n >> 8) & 0xff));
        }
        for (std::uint64_t z = 0; z < kNz; ++z)
            for (std::uint64_t y = 0; y < kNy; ++y)
                for (std::uint64_t x = 0; x < kNx; ++x)
                    for (int field = 0; field < 4; ++field) {
                        const double v = value(x, y, z, field);
                        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
                    }
        tessaro::testing::writeFile(folder / "shrunk.mom", bytes);
        tessaro::testing::writeFile(folder / "shrunk.pde", "UsePhysicalScaling 0\nviscosity 4\nF_x 1\nF_y 0\nF_z 0\n");
    }
    MPI_Barrier(MPI_COMM_WORLD);
    // The fluid mean of the loaded pressure, value / 4.
    double sum = 0.0;
    int fluid = 0;
    for (std::uint64_t x = 0; x < kNx; ++x)
        for (std::uint64_t y = 0; y < kNy; ++y)
            for (std::uint64_t z = 0; z < kNz; ++z)
                if (!bar(x, y, z)) {
                    sum += value(x, y, z, 0) / 4.0;
                    ++fluid;
                }
    const double mean = sum / fluid;

    StokesRunSettings settings = permeabilitySettings();
    settings.nu = 2.0;
    StokesBox run(bar);
    run.solver->loadFromShrunkFile = (folder / "shrunk.mom").string();
    testing::LogCapture log;
    run.solver->solve(settings);
    const stokesSchur& s = *run.solver;
    EXPECT_EQ(s.iterations, 0);
    EXPECT_EQ(s.stopFlag, 0);
    EXPECT_EQ(log.take().find("Lin. sys."), std::string::npos) << "no Krylov solve";
    const OverlapVolumeD* fields[4] = {s.p.get(), s.u.get(), s.v.get(), s.w.get()};
    for (int field = 0; field < 4; ++field) {
        int wrong = 0;
        forEachLocal(*fields[field], [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, double got) {
            double expected = 0.0;
            if (!bar(x, y, z))
                expected = field == 0 ? (value(x, y, z, 0) / 4.0 - mean) * 2.0 : value(x, y, z, field);
            if (!(std::fabs(got - expected) <= 1e-9 * std::fabs(value(x, y, z, field))) && wrong++ == 0)
                ADD_FAILURE() << "field " << field << " at " << x << " " << y << " " << z << ": " << got
                              << " instead of " << expected;
        });
        EXPECT_EQ(wrong, 0) << "field " << field;
    }
}

// With intermediate results the Krylov solver pauses every interval: each
// pause writes a file named after the total iteration count, and the solve
// goes on from there until its own criterion ends it, at the permeability of
// an uninterrupted solve.
TEST(stokesSchurTest, IntermediateResultsPauseAndContinueTheSolve)
{
    const StokesRunSettings settings = permeabilitySettings();
    StokesBox plain(bar);
    plain.solver->solve(settings);
    ASSERT_EQ(plain.solver->stopFlag, 0);
    const double k = plain.solver->permeability();

    StokesRunSettings paused = settings;
    paused.writeIntermediate = true;
    paused.intermediateInterval = 4;
    StokesBox run(bar);
    std::vector<std::string> names;
    std::vector<int> counts;
    run.solver->intermediateWriter = [&](const std::string& name) {
        names.push_back(std::filesystem::path(name).filename().string());
        counts.push_back(run.solver->iterations);
    };
    run.solver->solve(paused);
    EXPECT_EQ(run.solver->stopFlag, 0);
    ASSERT_GE(names.size(), 2u) << "the solve takes " << plain.solver->iterations << " iterations";
    for (std::size_t i = 0; i < names.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "flow_Iter%05d.vap", int(4 * (i + 1)));
        EXPECT_EQ(names[i], expected);
        EXPECT_EQ(counts[i], int(4 * (i + 1)));
    }
    EXPECT_GT(run.solver->iterations, counts.back());
    EXPECT_NEAR(run.solver->permeability(), k, 1e-4 * std::fabs(k));
}

} // namespace
} // namespace tessaro::pdesolver::mpi
