#include "tools/pdesolver/simple/EFVsimple.h"

#include "tools/pdesolver/simple/SimpleServices.h"
#include "tools/pdesolver/simple/RestartInput.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/SettingsNode.h"
#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/solvers/FFTVolume.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/ProgramBoundary.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// Text structure; values in file order (x outermost, z innermost).
std::unique_ptr<s_field> grid(int nx, int ny, int nz, const std::string& values)
{
    const auto name = testDir() / "g.leS";
    writeFile(name, std::to_string(nx) + " " + std::to_string(ny) + " " + std::to_string(nz) + "\n" + values);
    auto s = std::make_unique<s_field>();
    s->read(name.string(), 0);
    return s;
}

std::unique_ptr<s_field> open(int nx, int ny, int nz)
{
    std::string values;
    for (int l = 0; l < nx * ny * nz; ++l)
        values += "0 ";
    return grid(nx, ny, nz, values);
}

EFVsimpleSetup setupFor(s_field& s, std::array<double, 3> force = {0.01, 0.0, 0.0})
{
    EFVsimpleSetup setup;
    setup.structure = &s;
    setup.force = force;
    setup.voxelLength = 1e-6;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    setup.pressureDifference = 1.0;
    return setup;
}

TEST(EFVsimple, FlatAxisIsNeverSymmetricAndDoublesItsWallFactor)
{
    auto s = open(1, 4, 3);
    EFVsimpleSetup setup = setupFor(*s, {0.0, 0.01, 0.0});
    setup.symmetric = {true, false, false};
    EFVsimple solver(setup);
    EXPECT_EQ(solver.flowDir, 1);
    EXPECT_EQ(solver.flatX, 1u);
    EXPECT_EQ(solver.flatY, 0u);
    EXPECT_DOUBLE_EQ(solver.flatFactorX, 2.0);
    EXPECT_FALSE(solver.symmetricX);
    EXPECT_DOUBLE_EQ(solver.slipFactorX, 1.0);
    EXPECT_DOUBLE_EQ(solver.slipFactorZ, 1.0);

    // A single layer along the flow axis is no flat axis.
    EFVsimple along(setupFor(*s, {0.01, 0.0, 0.0}));
    EXPECT_EQ(along.flowDir, 0);
    EXPECT_EQ(along.flatX, 0u);
}

// Asked only for the figures, an estimate above a positive limit is told
// after them and ends the run with exit code 0; within the limit it returns.
TEST(EFVsimple, EstimateOnlyAboveTheLimitEndsTheRunWithExitCode0)
{
    auto s = open(100, 100, 20);
    EFVsimple solver(setupFor(*s));
    for (const std::int64_t limit : {std::int64_t{1}, std::int64_t{1} << 20}) {
        SCOPED_TRACE(limit);
        pdesolver::testing::LogCapture log;
        int exitCode = -1;
        try {
            estimateDurozoZUV(solver, limit, true, 0);
        } catch (const RunEnded& ended) {
            exitCode = ended.exitCode();
        }
        EXPECT_GT(solver.memoryEstimate, 1024.0 * 1024.0);
        EXPECT_EQ(exitCode, limit == 1 ? 0 : -1);
        const std::string text = log.take();
        const std::size_t disk = text.find("###EstimatedDiskSpace### ");
        const std::size_t notice = text.find("    which is smaller than value set for EstimateMemory: 1 MB\n");
        ASSERT_NE(disk, std::string::npos) << text;
        EXPECT_EQ(notice != std::string::npos, limit == 1) << text;
        if (limit == 1) {
            EXPECT_GT(notice, disk) << text;
        }
    }
}

// Without a limit and without the estimate-only flag nothing is estimated,
// printed or checked, even on a disk that is full.
TEST(EFVsimple, NegativeLimitOfAFullRunSkipsTheEstimate)
{
    auto s = open(100, 100, 20);
    EFVsimple solver(setupFor(*s));
    pdesolver::testing::LogCapture log;
    estimateDurozoZUV(solver, -1, false, 1);
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(solver.memoryEstimate, 0.0);
    EXPECT_EQ(solver.diskEstimate, 0.0);
}

TEST(EFVsimple, SlipLengthAndNoSlipAxisSetTheirFactors)
{
    auto s = open(4, 3, 5);
    EFVsimpleSetup setup = setupFor(*s);
    setup.slipLength = 0.25;
    setup.boxel = {1.0, 2.0, 1.0};
    setup.noSlip = {false, false, true};
    EFVsimple solver(setup);
    EXPECT_DOUBLE_EQ(solver.slipFactorX, 0.25 / 0.75);
    EXPECT_DOUBLE_EQ(solver.slipFactorY, 0.75 / 1.25);
    EXPECT_EQ(solver.interiorCells, 4u * 3u * 4u);
    solver.u.resize(solver.n);
    solver.u.fill(2.0);
    solver.v.resize(solver.n);
    solver.w.resize(solver.n);
    // Sums over every face divided by the smaller interior count.
    EXPECT_DOUBLE_EQ(solver.meanVelocities()[0], 2.0 * 60.0 / 48.0);
}

// 4 x 3 x 5 voxels, n = 60: the FFT term 16 (5/2 + 1)(4 + 2 * 5 * (3/2 + 1))
// = 1152 bytes with integer halving, the fields 69 n = 4140, each further
// field set 24 n = 1440, the line buffers 3 nx = 12; all times 1.01.
TEST(EFVsimple, MemoryEstimateAddsTheFieldsOfTheVariant)
{
    auto s = open(4, 3, 5);
    const struct
    {
        int variant, navierStokes;
        bool tdma;
        double bytes;
    } cases[] = {
        {0, 0, false, 5292.0}, {1, 0, false, 6732.0}, {2, 1, false, 6732.0},
        {1, 1, false, 9612.0}, {0, 0, true, 5304.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variant << " " << c.navierStokes << " " << c.tdma);
        EFVsimpleSetup setup = setupFor(*s);
        setup.variant = c.variant;
        setup.navierStokes = c.navierStokes;
        setup.useTDMA = c.tdma;
        EXPECT_DOUBLE_EQ(EFVsimple(setup).estimateMemory(), c.bytes * 1.01);
    }
}

// The restart's layer fill: along the flow axis the first interior layer is
// copied into the inlet layers and the last interior one into the outlet
// layers, for all four fields; the interior stays.
TEST(EFVsimple, InletAndOutletLayersTakeTheirNeighbouringInteriorLayer)
{
    for (const int axis : {0, 1, 2}) {
        SCOPED_TRACE(axis);
        std::array<int, 3> size{3, 2, 4};
        size[static_cast<std::size_t>(axis)] = 6;
        auto s = open(size[0], size[1], size[2]);
        std::array<double, 3> force{};
        force[static_cast<std::size_t>(axis)] = 0.01;
        EFVsimpleSetup setup = setupFor(*s, force);
        setup.addInletOut = true;
        setup.inletLength = 2;
        setup.outletLength = 1;
        EFVsimple solver(setup);
        Vector* fields[4] = {&solver.u, &solver.v, &solver.w, &solver.p};
        for (int f = 0; f < 4; ++f) {
            fields[f]->resize(solver.n);
            for (std::uint64_t l = 0; l < solver.n; ++l)
                *fields[f]->at(l) = 1000.0 * f + double(l);
        }
        solver.extrapolateInletLayers();
        solver.extrapolateOutletLayers();
        for (int k = 0; k < size[2]; ++k)
            for (int j = 0; j < size[1]; ++j)
                for (int i = 0; i < size[0]; ++i) {
                    std::array<int, 3> c{i, j, k};
                    int& along = c[static_cast<std::size_t>(axis)];
                    along = std::clamp(along, 2, 4);  // the layer each one copies
                    const double source = double(c[0] + size[0] * (c[1] + size[1] * c[2]));
                    const std::uint64_t l = std::uint64_t(i + size[0] * (j + size[1] * k));
                    for (int f = 0; f < 4; ++f)
                        ASSERT_EQ(*fields[f]->at(l), 1000.0 * f + source) << i << " " << j << " " << k << " " << f;
                }
    }
}

TEST(EFVsimple, WallCoefficientsCountWallsPerTransverseAxis)
{
    auto s = open(2, 2, 2);
    EFVsimpleSetup setup = setupFor(*s);
    setup.boxel = {0.5, 2.0, 1.0};
    EFVsimple solver(setup);
    const double X = 1.0 / 0.25, Y = 1.0 / 4.0, Z = 1.0;
    for (unsigned code = 0; code < 16; ++code) {
        const int first = static_cast<int>((code & 1U) + ((code >> 1) & 1U));
        const int second = static_cast<int>(((code >> 2) & 1U) + ((code >> 3) & 1U));
        EXPECT_DOUBLE_EQ(solver.wallCoefficientU(code), first * Y + second * Z) << code;
        EXPECT_DOUBLE_EQ(solver.wallCoefficientV(code), first * X + second * Z) << code;
        EXPECT_DOUBLE_EQ(solver.wallCoefficientW(code), first * X + second * Y) << code;
    }
}

TEST(EFVsimple, PermeabilityIsScaledByTheLayersOutsideInletAndOutlet)
{
    auto s = open(10, 2, 2);
    EFVsimpleSetup setup = setupFor(*s);
    EFVsimple plain(setup);
    setup.addInletOut = true;
    setup.inletLength = 2;
    setup.outletLength = 3;
    EFVsimple framed(setup);
    for (EFVsimple* e : {&plain, &framed}) {
        e->u.resize(e->n);
        e->u.fill(0.5);
        e->v.resize(e->n);
        e->w.resize(e->n);
        e->p.resize(e->n);
    }
    // K = sqrt(mu f mu / rho / L^2 / dp) sqrt(N) mean L^2 / f.
    const double K = std::sqrt(1e-3 * 0.01 * 1e-3 / 1000.0 / 1e-12 / 1.0) * std::sqrt(10.0) * 0.5 * 1e-12 / 0.01;
    EXPECT_NEAR(plain.evaluateCheckQuantity(), K, 1e-12 * K);
    EXPECT_NEAR(framed.evaluateCheckQuantity(), K * 0.5, 1e-12 * K);
}

TEST(EFVsimple, PhysicsTypeMonitorsTheMeanVelocityOrThePressureDrop)
{
    // 3 x 1 x 2 voxels; voxel (1, 0, 1) solid.
    auto s = grid(3, 1, 2, "0 0 0 1 0 0");
    EFVsimpleSetup setup = setupFor(*s);
    setup.pressureDifference = 2.0;
    EFVsimple solver(setup);
    solver.stoppingToleranceType = 7;
    solver.numericalViscosity = 0.5;
    for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
        f->resize(6);
    solver.u.fill(0.3);
    // Layer x = 0 holds p 5 and 3, layer x = 2 holds 1 and 1.
    *solver.p.at(0) = 5.0;
    *solver.p.at(3) = 3.0;
    *solver.p.at(2) = 1.0;
    *solver.p.at(5) = 1.0;
    EXPECT_DOUBLE_EQ(solver.pressureDrop(0), 3.0);
    const double K = std::sqrt(1e-3 * 0.01 * 1e-3 / 1000.0 / 1e-12 / 2.0) * std::sqrt(3.0) * 0.3 * 1e-12 / 0.01;
    EXPECT_NEAR(solver.evaluateCheckQuantity(), 2.0 / 3.0 / 1e-6 * K / 1e-3, 1e-9);
    solver.meanVelocityGiven = true;
    solver.meanVelocity = 0.2;
    EXPECT_NEAR(solver.evaluateCheckQuantity(), 3.0 * 0.5 * 0.2 * 1000.0 * 0.2 / 0.3 / 0.3, 1e-9);
}

TEST(EFVsimple, RestartScalesNeedBothKeysOfTheFile)
{
    auto s = open(4, 2, 2);
    EFVsimple solver(setupFor(*s));
    StringMap info;
    info.put("Info:ScaleFactorPressure", "3");
    double ps = 0.0, vs = 0.0, nu = 0.0;
    solver.restartScaleFactors(info, ps, vs, nu, 1.0);
    const double U = std::sqrt(1.0 / 0.01 / 1000.0 / 4.0);
    EXPECT_DOUBLE_EQ(vs, U);
    EXPECT_DOUBLE_EQ(ps, 1.0);
    EXPECT_DOUBLE_EQ(nu, 1e-3 / U / 1e-6 / 1000.0);
    info.put("Info:ScaleFactorVelocity", "5");
    solver.restartScaleFactors(info, ps, vs, nu, 1.0);
    EXPECT_DOUBLE_EQ(ps, 3.0);
    EXPECT_DOUBLE_EQ(vs, 5.0);

    // Without the keys: a given mean velocity 0.2 scales by the pressure
    // differences (file 3, run 1), doubled for a mirrored domain; a velocity
    // inlet takes U and U rho U instead.
    const struct
    {
        bool meanGiven;
        int mirror;
        bool vinPout;
        double pressureScale, velocityScale, viscosity;
    } cases[] = {
        {true, 0, false, 3.0, 0.6, 5.0},
        {true, 1, false, 6.0, 1.2, 5.0},
        {false, 0, true, U * 1000.0 * U, U, 1e-3 / U / 1e-6 / 1000.0},
        {true, 1, true, 0.2 * 1000.0 * 0.2, 0.2, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.meanGiven << " " << c.mirror << " " << c.vinPout);
        EFVsimpleSetup setup = setupFor(*s);
        setup.meanVelocity = 0.2;
        setup.meanVelocityGiven = c.meanGiven;
        setup.mirrorDomain = c.mirror;
        setup.vinPout = {false, false, c.vinPout};
        EFVsimple scaled(setup);
        scaled.restartScaleFactors(StringMap(), ps, vs, nu, 3.0);
        EXPECT_DOUBLE_EQ(ps, c.pressureScale);
        EXPECT_DOUBLE_EQ(vs, c.velocityScale);
        EXPECT_DOUBLE_EQ(nu, c.viscosity);
    }
}

// No name writes nothing, not even the writer's line; a second save to the
// same name replaces the file, and the restart reads back the newer fields.
TEST(EFVsimple, SavedRestartReadsBackTheLastFieldsSaved)
{
    auto s = open(4, 2, 2);
    EFVsimple solver(setupFor(*s));
    for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
        f->resize(solver.n);
    const auto fill = [&](double velocity) {
        for (std::uint64_t l = 0; l < solver.n; ++l) {
            *solver.u.at(l) = velocity;
            *solver.v.at(l) = -0.5 * velocity;
            *solver.w.at(l) = 0.0;
            *solver.p.at(l) = 0.0;
        }
    };
    const auto entries = [] {
        return std::distance(std::filesystem::directory_iterator(testDir()), std::filesystem::directory_iterator());
    };
    const auto before = entries();
    const std::uint64_t peak = MemoryTracker::instance().peak();
    const std::uint64_t current = MemoryTracker::instance().current();
    fill(1.0);
    {
        pdesolver::testing::LogCapture log;
        solver.saveRestart(solver.p, solver.u, solver.v, solver.w, "", *s);
        EXPECT_EQ(log.take(), "");
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(MemoryTracker::instance().peak(), peak);
    EXPECT_EQ(MemoryTracker::instance().current(), current);

    const std::string name = (testDir() / "saved.vap").string();
    solver.saveRestart(solver.p, solver.u, solver.v, solver.w, name, *s);
    fill(3.0);
    solver.saveRestart(solver.p, solver.u, solver.v, solver.w, name, *s);
    fill(0.0);
    solver.readRestart(name, 0, 1.0);
    for (std::uint64_t l = 0; l < solver.n; ++l) {
        EXPECT_NEAR(*solver.u.at(l), 3.0, 1e-6) << l;
        EXPECT_NEAR(*solver.v.at(l), -1.5, 1e-6) << l;
    }
}

// Keys the control file leaves out keep the running factors and are echoed
// as built-in defaults; a file that does not open changes nothing.
TEST(EFVsimple, ControlFileChangesOnlyTheFactorsItNames)
{
    auto s = open(2, 2, 2);
    EFVsimple solver(setupFor(*s));
    const std::string name = (testDir() / "run.ctl").string();
    const char* velocityGiven = "RelaxationVelocity            : 5.00000e-01\n";
    const char* velocityKept = "RelaxationVelocity            : 7.00000e-01 (builtin default)\n";
    const char* pressureGiven = "RelaxationPressure            : 3.00000e-01\n";
    const char* pressureKept = "RelaxationPressure            : 2.00000e-01 (builtin default)\n";
    const struct
    {
        const char* name;
        const char* text;
        double velocity;
        double pressure;
        const char* velocityEcho;
        const char* pressureEcho;
    } cases[] = {
        {"pressureOnly", "RelaxationPressure 0.3\n", 0.7, 0.3, velocityKept, pressureGiven},
        {"velocityOnly", "RelaxationVelocity 0.5\nMaxIterationNumber 9\n", 0.5, 0.2, velocityGiven, pressureKept},
        {"empty", "", 0.7, 0.2, velocityKept, pressureKept},
    };
    for (const auto& c : cases) {
        writeFile(name, c.text);
        // A second reading of the same file gives the same factors.
        for (int reading = 0; reading < 2; ++reading) {
            double velocity = 0.7;
            double pressure = 0.2;
            pdesolver::testing::LogCapture log;
            readControlFile(solver, name, velocity, pressure);
            const std::string text = log.take();
            EXPECT_DOUBLE_EQ(velocity, c.velocity) << c.name;
            EXPECT_DOUBLE_EQ(pressure, c.pressure) << c.name;
            EXPECT_NE(text.find("################ The Information of Control File ################\n"),
                      std::string::npos)
                << c.name;
            EXPECT_NE(text.find(c.velocityEcho), std::string::npos) << c.name << text;
            EXPECT_NE(text.find(c.pressureEcho), std::string::npos) << c.name << text;
        }
    }

    std::filesystem::remove(name);
    double velocity = 0.7;
    double pressure = 0.2;
    pdesolver::testing::LogCapture log;
    readControlFile(solver, name, velocity, pressure);
    EXPECT_EQ(velocity, 0.7);
    EXPECT_EQ(pressure, 0.2);
    const std::string text = log.take();
    EXPECT_NE(text.find("Couldn't open control file: " + name + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RelaxationVelocity and RelaxationPressure are not changed.\n"), std::string::npos);
    EXPECT_NE(text.find("Please try again.\n"), std::string::npos);
    EXPECT_EQ(text.find("Information of Control File"), std::string::npos);
}

TEST(EFVsimple, SolidVoxelAtSymmetricPlaneKeepsTheInflowFace)
{
    // Row of 3 voxels along x, the last one solid.
    auto s = grid(3, 1, 1, "0 0 1");
    for (bool symmetric : {false, true}) {
        EFVsimpleSetup setup = setupFor(*s);
        setup.symmetric = {symmetric, false, false};
        EFVsimple solver(setup);
        for (Vector* f : {&solver.u, &solver.v, &solver.w}) {
            f->resize(3);
            f->fill(1.0);
        }
        solver.zeroSolidFaces(s->data());
        EXPECT_DOUBLE_EQ(*solver.u.at(2), 0.0);
        EXPECT_DOUBLE_EQ(*solver.u.at(1), 1.0);
        EXPECT_DOUBLE_EQ(*solver.u.at(0), symmetric ? 1.0 : 0.0);
    }
}

TEST(EFVsimple, PoissonSourceClosesTheLastLayerWithTheOutletProfileOrNoFlow)
{
    // Outlet along x, a symmetric plane across y, z periodic.
    const std::uint64_t nx = 3, ny = 2, nz = 2;
    auto s = open(int(nx), int(ny), int(nz));
    EFVsimpleSetup setup = setupFor(*s);
    setup.symmetric = {false, true, false};
    EFVsimple solver(setup);
    solver.vinPoutX = true;
    for (Vector* f : {&solver.u, &solver.v, &solver.w})
        f->resize(solver.n);
    for (std::uint64_t l = 0; l < solver.n; ++l) {
        *solver.u.at(l) = std::sin(1.0 + double(l));
        *solver.v.at(l) = std::cos(2.0 * double(l));
        *solver.w.at(l) = 0.1 * double(l * l % 7);
    }
    Vector profile(ny * nz);
    for (std::uint64_t q = 0; q < ny * nz; ++q)
        *profile.at(q) = 10.0 + double(q);
    FFTVolume volume({nx, ny, nz}, {1.0, 1.0, 1.0}, true, {0, 0, 0}, 1U);
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i)
                volume.data[i + volume.px * (j + volume.py * k)] = 0.0;
    solver.fillPoissonSource(volume, profile);

    auto at = [&](const Vector& f, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        return *f.at(i + nx * (j + ny * k));
    };
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                // Plus faces: the outlet profile behind the last x layer, no
                // flow through the symmetric plane, the wrapped face along z.
                const double east = i + 1 < nx ? at(solver.u, i + 1, j, k) : *profile.at(k * ny + j);
                const double north = j + 1 < ny ? at(solver.v, i, j + 1, k) : 0.0;
                const double top = at(solver.w, i, j, (k + 1) % nz);
                const double expected = (east - at(solver.u, i, j, k)) / solver.dx +
                                        (north - at(solver.v, i, j, k)) / solver.dy +
                                        (top - at(solver.w, i, j, k)) / solver.dz;
                EXPECT_NEAR(volume.data[i + volume.px * (j + volume.py * k)], expected,
                            1e-9 * std::abs(expected) + 1e-9)
                    << i << j << k;
            }
}

TEST(EFVsimple, OutletProfileCarriesTheInletFluxWithItsShape)
{
    auto s = open(3, 2, 1);
    EFVsimpleSetup setup = setupFor(*s);
    EFVsimple solver(setup);
    solver.u.resize(6);
    solver.v.resize(6);
    solver.w.resize(6);
    solver.inletFlux = 4.0;
    Vector profile(2);
    // Last layer along x: voxels (2, 0) and (2, 1).
    *solver.u.at(2) = 1.0;
    *solver.u.at(5) = 3.0;
    solver.computeOutletProfile(profile);
    EXPECT_DOUBLE_EQ(*profile.at(0), 1.0);
    EXPECT_DOUBLE_EQ(*profile.at(1), 3.0);
    // A negative value shifts the layer before scaling.
    *solver.u.at(2) = -1.0;
    solver.computeOutletProfile(profile);
    EXPECT_DOUBLE_EQ(*profile.at(0), 0.0);
    EXPECT_DOUBLE_EQ(*profile.at(1), 4.0);
}

TEST(EFVsimple, VelocityInletScalesToTheOpenPlaneAndKeepsTheFluxThroughEveryPlane)
{
    // Along x: plane 0 has 3 fluid cells of 4, plane 1 two, plane 2 four.
    // File order x outermost, then y, z innermost.
    auto s = grid(3, 2, 2, "1 0 0 0  1 0 0 1  0 0 0 0");
    EFVsimple solver(setupFor(*s));
    solver.vinPoutX = true;
    solver.inletVelocity = 1.0;
    solver.outletPressure = 0.25;
    for (Vector* f : {&solver.u, &solver.v, &solver.w})
        f->resize(solver.n);
    solver.p.resize(solver.n);
    solver.u.fill(7.0);
    solver.p.fill(5.0);
    std::uint64_t count = 0;
    solver.setupVelocityInlet(*s, count);
    EXPECT_EQ(count, 3u);
    const double V = 4.0 / 3.0;
    EXPECT_DOUBLE_EQ(solver.inletVelocity, V);
    auto at = [&](const Vector& f, int x, int y, int z) { return *f.at(x + 3 * (y + 2 * z)); };
    // Solid cells and cells behind a solid cell keep their value.
    const double expected[3][2][2] = {{{7.0, V}, {V, V}}, {{7.0, 2.0}, {2.0, 7.0}}, {{7.0, 1.0}, {1.0, 7.0}}};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z) {
                EXPECT_DOUBLE_EQ(at(solver.u, x, y, z), expected[x][y][z]) << x << y << z;
                EXPECT_DOUBLE_EQ(at(solver.p, x, y, z), x == 2 ? 0.25 : 5.0) << x << y << z;
                EXPECT_DOUBLE_EQ(at(solver.v, x, y, z), 0.0);
            }
}

// The inlet plane and its permutation along y and z: the same solid cells
// as above, laid out along the flow axis of each run.
TEST(EFVsimple, VelocityInletAlongYAndZWritesTheFlowComponentOfThatAxis)
{
    const int solid[3][2][2] = {{{1, 0}, {0, 0}}, {{1, 0}, {0, 1}}, {{0, 0}, {0, 0}}};
    const double V = 4.0 / 3.0;
    const double expected[3][2][2] = {{{7.0, V}, {V, V}}, {{7.0, 2.0}, {2.0, 7.0}}, {{7.0, 1.0}, {1.0, 7.0}}};
    for (int a = 1; a < 3; ++a) {
        std::array<int, 3> extent{2, 2, 2};
        extent[static_cast<std::size_t>(a)] = 3;
        const int b = 0;
        const int c = a == 2 ? 1 : 2;
        // File order: x outermost, then y, z innermost.
        std::string values;
        for (int x = 0; x < extent[0]; ++x)
            for (int y = 0; y < extent[1]; ++y)
                for (int z = 0; z < extent[2]; ++z) {
                    const int q[3] = {x, y, z};
                    values += solid[q[a]][q[b]][q[c]] ? "1 " : "0 ";
                }
        auto s = grid(extent[0], extent[1], extent[2], values);
        std::array<double, 3> force{0.0, 0.0, 0.0};
        force[static_cast<std::size_t>(a)] = 0.01;
        EFVsimple solver(setupFor(*s, force));
        solver.vinPoutY = a == 1;
        solver.vinPoutZ = a == 2;
        solver.inletVelocity = 1.0;
        solver.outletPressure = 0.25;
        Vector* comp[3] = {&solver.u, &solver.v, &solver.w};
        for (Vector* f : comp) {
            f->resize(solver.n);
            f->fill(7.0);
        }
        solver.p.resize(solver.n);
        solver.p.fill(5.0);
        std::uint64_t count = 0;
        solver.setupVelocityInlet(*s, count);
        EXPECT_EQ(count, 3u) << a;
        EXPECT_DOUBLE_EQ(solver.inletVelocity, V) << a;
        for (int x = 0; x < extent[0]; ++x)
            for (int y = 0; y < extent[1]; ++y)
                for (int z = 0; z < extent[2]; ++z) {
                    const int q[3] = {x, y, z};
                    const std::uint64_t l = x + extent[0] * (y + extent[1] * z);
                    for (int d = 0; d < 3; ++d)
                        EXPECT_DOUBLE_EQ(*comp[d]->at(l), d == a ? expected[q[a]][q[b]][q[c]] : 7.0)
                            << a << " " << d << " " << x << y << z;
                    EXPECT_DOUBLE_EQ(*solver.p.at(l), q[a] == 2 ? 0.25 : 5.0) << a << " " << x << y << z;
                }
    }
}

TEST(EFVsimple, VelocityRelaxationAdaptsWithinItsRange)
{
    auto s = open(2, 2, 2);
    EFVsimple solver(setupFor(*s));
    // e = 2: alpha^2 and alpha^0.5 are both valid, the larger one wins.
    EXPECT_DOUBLE_EQ(solver.adaptVelocityRelaxation(4.0, 4.0, 1.0, 0.25), 0.5);
    // e = 1 with alpha 0.99: both candidates are 0.99, outside the range.
    EXPECT_DOUBLE_EQ(solver.adaptVelocityRelaxation(1.0, 1.0, 1.0, 0.99), 0.99);
    // e = 2 with alpha 0.97: alpha^0.5 lies above 0.98, so the smaller alpha^2
    // is the only valid candidate.
    EXPECT_DOUBLE_EQ(solver.adaptVelocityRelaxation(4.0, 4.0, 1.0, 0.97), 0.97 * 0.97);
}

// Solves a periodic tridiagonal line the way the sweeps do.
std::vector<double> solvePeriodic(const std::vector<double>& a, const std::vector<double>& b,
                                  const std::vector<double>& c, const std::vector<double>& d)
{
    const std::size_t n = b.size();
    std::vector<double> D(n), C(n), G(n), x(n);
    double qo = b[n - 1], ro = -c[n - 1], so = d[n - 1];
    double q = 0.0, r = 0.0, s = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        solveTridiagonalRow(i, a[i], b[i], c[i], d[i], D.data(), C.data(), G.data(), q, r, s, qo, ro, so);
    const double R = r - a[n - 1];
    x[n - 1] = (R * D[n - 2] + s) / (q + R * (C[n - 2] + G[n - 2]));
    for (std::size_t i = n - 1; i-- > 0;)
        x[i] = D[i] - C[i] * x[i + 1] - G[i] * x[n - 1];
    return x;
}

TEST(EFVsimple, PowerLawTermIsTheFifthPower)
{
    const struct
    {
        double x;
        double expected;
    } cases[] = {{-2.0, -32.0}, {0.5, 0.03125}, {0.0, 0.0}, {1.0, 1.0}, {3.0, 243.0}};
    for (const auto& c : cases)
        EXPECT_EQ(powerLaw5(c.x), c.expected) << c.x;
}

TEST(EFVsimple, VoxelIndexRunsXFastestIn32Bits)
{
    const GridSize3 empty;
    EXPECT_EQ(empty.nx, 0);
    EXPECT_EQ(empty.ny, 0);
    EXPECT_EQ(empty.nz, 0);
    const GridSize3 grid(3, 4, 5);
    EXPECT_EQ(voxelIndex(grid, 0, 0, 0), 0);
    EXPECT_EQ(voxelIndex(grid, 2, 0, 0), 2);
    EXPECT_EQ(voxelIndex(grid, 1, 2, 3), 1 + 3 * (2 + 4 * 3));
    EXPECT_EQ(voxelIndex(grid, 2, 3, 4), 59);
    // A grid of 2^32 voxels wraps its index in 32 bits.
    EXPECT_EQ(voxelIndex(GridSize3(65536, 65536, 2), 5, 0, 1), 5);
}

TEST(EFVsimple, PressureIsNormalisedOverThePoreVoxels)
{
    auto s = grid(4, 1, 1, "0 1 0 0");
    EFVsimple solver(setupFor(*s));
    solver.numericalViscosity = 2.0;
    solver.p.resize(4);
    const double values[] = {1.0, 7.0, 3.0, 2.0};
    for (std::uint64_t l = 0; l < 4; ++l)
        *solver.p.at(l) = values[l];
    EXPECT_DOUBLE_EQ(solver.normalizePressure(*s), 2.0);
    const double expected[] = {-2.0, 0.0, 2.0, 0.0};
    for (std::uint64_t l = 0; l < 4; ++l)
        EXPECT_DOUBLE_EQ(*solver.p.at(l), expected[l]) << l;
}

// A velocity/pressure file of doubles whose u is base + x, v and w 0 and p
// pressureStep * (x + 1).
void writeRestartVap(const std::string& name, std::array<int, 3> n, double base,
                     const std::vector<std::pair<std::string, std::string>>& keys, double pressureStep = 0.0)
{
    TufFile tuf(name);
    tuf.setVersion("VAP1");
    tuf.put("Nx", std::to_string(n[0]));
    tuf.put("Ny", std::to_string(n[1]));
    tuf.put("Nz", std::to_string(n[2]));
    tuf.put("Image1:Types", "double,double,double");
    tuf.put("Image2:Types", "double");
    tuf.put("Image1:Grids", "left,front,bottom");
    for (const auto& [key, value] : keys)
        tuf.put(key, value);
    std::FILE* file = tuf.open(TufFile::writeMode);
    ASSERT_NE(file, nullptr) << tuf.getErrorMessage();
    for (int image = 0; image < 2; ++image)
        for (int z = 0; z < n[2]; ++z)
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x) {
                    const double values[3] = {image == 0 ? base + x : pressureStep * (x + 1), 0.0, 0.0};
                    std::fwrite(values, sizeof(double), image == 0 ? 3 : 1, file);
                }
    ASSERT_TRUE(tuf.close());
}

// A stored run of 2 core layers along x with 1 inflow and 2 outflow layers,
// given by the layer keys, read into a run of 5 voxels without layers of its
// own: each voxel gets the value of its stored layer.
void expectLayeredRestartFillsARunWithoutLayers(const std::string& stem,
                                                const std::vector<std::pair<std::string, std::string>>& layerKeys)
{
    std::vector<std::pair<std::string, std::string>> keys = layerKeys;
    keys.insert(keys.end(), {{"Info:FlowDirection", "0"},
                             {"Info:WriteLayeredPressure", "0"},
                             {"Info:ScaleFactorPressure", "1"},
                             {"Info:ScaleFactorVelocity", "1"}});
    writeRestartVap(stem + ".vap", {2, 2, 2}, 10.0, keys);
    writeRestartVap(stem + ".ivap", {1, 2, 2}, 1.0, {});
    writeRestartVap(stem + ".ovap", {2, 2, 2}, 20.0, {});
    auto s = open(5, 2, 2);
    EFVsimple solver(setupFor(*s));
    for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
        f->resize(solver.n);
    const double expected[5] = {1.0, 10.0, 11.0, 20.0, 21.0};
    solver.readRestart(stem + ".vap", 0, 1.0);
    for (std::uint64_t l = 0; l < solver.n; ++l)
        EXPECT_DOUBLE_EQ(*solver.u.at(l), expected[l % 5]) << l;
    // The container reader alone, with a velocity rescale by 2.
    solver.u.fill(0.0);
    solver.readVapRestart(stem + ".vap", 1, 2.0);
    for (std::uint64_t l = 0; l < solver.n; ++l)
        EXPECT_DOUBLE_EQ(*solver.u.at(l), 2.0 * expected[l % 5]) << l;
}

TEST(EFVsimple, RestartWithLayersFillsARunWithoutLayersFromItsRegionFiles)
{
    expectLayeredRestartFillsARunWithoutLayers((testDir() / "layered").string(),
                                               {{"Info:InletOutOffset", "1,0,0,2,0,0"}});
}

// Each item is read like a decimal integer with blanks around it and
// anything after its digits left over; only an item without digits or
// beyond 32 bits refuses the list.
TEST(EFVsimple, IntListItemsNeedDigitsWithinThirtyTwoBits)
{
    using List = std::optional<std::vector<std::int32_t>>;
    const struct {
        const char* text;
        List expected;
    } cases[] = {
        {"1,0,0,2,0,0", std::vector<std::int32_t>{1, 0, 0, 2, 0, 0}},
        {"1, 0, 0, 2 ,0,0", std::vector<std::int32_t>{1, 0, 0, 2, 0, 0}},
        {"+4,-2147483648,2147483647", std::vector<std::int32_t>{4, -2147483647 - 1, 2147483647}},
        {"3 layers,5x", std::vector<std::int32_t>{3, 5}},
        {"1,,2", std::nullopt},
        {"1,x", std::nullopt},
        {"1, ", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
    };
    for (const auto& c : cases) {
        StringMap map;
        map.put("List", c.text);
        EXPECT_EQ(readIntList(map, "List"), c.expected) << c.text;
    }
}

// A list written with blanks after its commas places the layers as well.
TEST(EFVsimple, RestartOffsetListMayHoldBlanks)
{
    expectLayeredRestartFillsARunWithoutLayers((testDir() / "blanks").string(),
                                               {{"Info:InletOutOffset", "1, 0, 0, 2, 0, 0"}});
}

// Without the list the layer keys give the lengths; beside the list they
// are not read (a 7-layer outflow would not fit the run of 5).
TEST(EFVsimple, RestartLayerKeysCountOnlyWithoutTheOffsetList)
{
    expectLayeredRestartFillsARunWithoutLayers((testDir() / "lengthkeys").string(),
                                               {{"InletLengthX", "1"}, {"OutletLengthX", "2"}});
    expectLayeredRestartFillsARunWithoutLayers((testDir() / "listwins").string(),
                                               {{"Info:InletOutOffset", "1,0,0,2,0,0"}, {"OutletLengthX", "7"}});
}

// The shared container reader under both rules: the list names no outflow
// layers, the outflow key two. The serial rule keeps the list, the
// distributed one lets the key replace its entry.
TEST(EFVsimple, RestartOffsetListAndLayerKeysUnderBothRules)
{
    const std::string name = (testDir() / "bothrules.vap").string();
    writeRestartVap(name, {2, 2, 2}, 10.0,
                    {{"Info:InletOutOffset", "1,0,0,0,0,0"}, {"OutletLengthX", "2"}, {"Info:FlowDirection", "0"}});
    struct Case {
        bool replace;
        std::uint64_t nx;
        std::array<std::uint64_t, 6> offsets;
    };
    const Case cases[] = {{false, 3, {1, 0, 0, 0, 0, 0}}, {true, 5, {1, 0, 0, 2, 0, 0}}};
    for (const Case& c : cases) {
        RestartRun run;
        run.extents = {c.nx, 2, 2};
        run.force = {0.01, 0.0, 0.0};
        run.lengthKeysReplaceOffsets = c.replace;
        TufFile tuf(name);
        std::FILE* file = nullptr;
        VapRestartPlan plan;
        ASSERT_TRUE(openVapRestart(tuf, file, name, run, plan)) << c.replace;
        EXPECT_EQ(plan.offsets, c.offsets) << c.replace;
        EXPECT_TRUE(plan.readRegions) << c.replace;
        EXPECT_EQ(plan.start[0], 1u) << c.replace;
        tuf.close();
    }
}

// A run along z restarted from a run along x: the field keeps its place, the
// velocities take this run's scale, and the layered pressure loses the drop
// along the stored axis x, over its 3 layers, times this run's force along x.
TEST(EFVsimple, RestartOfAnotherFlowAxisKeepsTheFieldInPlace)
{
    const std::string name = (testDir() / "alongx.vap").string();
    // Stored drop 2 over 3 layers: p / (2 / 3) is x + 1.
    writeRestartVap(name, {3, 2, 4}, 10.0, {{"Info:FlowDirection", "0"}, {"PressureDifference", "2"}}, 2.0 / 3.0);
    auto s = open(3, 2, 4);
    EFVsimple solver(setupFor(*s, {0.005, 0.0, 0.01}));
    ASSERT_EQ(solver.flowDir, 2);
    for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
        f->resize(solver.n);
    solver.readRestart(name, 0, 1.0);
    // U = sqrt(dp / f_z / rho / nz); nu = mu / U / L / rho = 1 / U.
    const double U = std::sqrt(1.0 / 0.01 / 1000.0 / 4.0);
    for (std::uint64_t k = 0; k < 4; ++k)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t i = 0; i < 3; ++i) {
                const std::uint64_t l = i + 3 * (j + 2 * k);
                EXPECT_NEAR(*solver.u.at(l), (10.0 + double(i)) / U, 1e-12) << l;
                EXPECT_DOUBLE_EQ(*solver.w.at(l), 0.0) << l;
                const double layered = double(i) + 1.0 - 3.0 + 1.0 + double(k);
                EXPECT_NEAR(*solver.p.at(l), layered * 0.005 * U, 1e-14) << l;
            }
}

// Two stored cells along x behind a no-slip wall in z, unfolded across the
// mirror axis x: the wall layer z = 0 keeps its start value, u (along the
// mirror axis) keeps its sign in the mirrored half and the pressure turns.
TEST(EFVsimple, RestartMirrorsTheStoredHalfBehindAWall)
{
    const std::string name = (testDir() / "mirrored.vap").string();
    writeRestartVap(name, {2, 1, 1}, 10.0,
                    {{"Info:FlowDirection", "0"},
                     {"Info:WriteLayeredPressure", "0"},
                     {"Info:ScaleFactorPressure", "1"},
                     {"Info:ScaleFactorVelocity", "1"}},
                    1.0);
    auto s = open(4, 1, 2);
    EFVsimpleSetup setup = setupFor(*s);
    setup.mirrorDomain = 1;
    setup.noSlip = {false, false, true};
    EFVsimple solver(setup);
    for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
        f->resize(solver.n);
    solver.readRestart(name, 2, 2.0);
    // nu = mu / U / L / rho = 1 / U with U = sqrt(dp / f / rho / nx).
    const double U = std::sqrt(1.0 / 0.01 / 1000.0 / 4.0);
    const double u[4] = {10.0, 11.0, 11.0, 10.0};
    const double p[4] = {1.0, 2.0, -2.0, -1.0};
    for (std::uint64_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(*solver.u.at(i), 0.0) << i;
        EXPECT_DOUBLE_EQ(*solver.p.at(i), 0.0) << i;
        EXPECT_DOUBLE_EQ(*solver.u.at(4 + i), u[i] / 2.0) << i;
        EXPECT_NEAR(*solver.p.at(4 + i), p[i] * U, 1e-14) << i;
    }
}

// A stored run with layers restarted by a run whose layers differ, and a
// stored grid that fits no placement, end the run with their reasons.
TEST(EFVsimpleDeathTest, RestartLayersAndExtentsMustFitTheRun)
{
    const std::string name = (testDir() / "layers.vap").string();
    writeRestartVap(name, {2, 2, 2}, 10.0, {{"Info:InletOutOffset", "1,0,0,2,0,0"}, {"Info:FlowDirection", "0"}});
    const struct
    {
        int nx;
        bool addInletOut;
        const char* message;
    } cases[] = {
        {5, true, "the inlet or outlet length in the restart results is not equal to the current settings.\n "},
        {6, false, "found nx=2 ny=2 nz=2 in file, but expected nx=6 ny=2 nz=2."},
    };
    for (const auto& c : cases) {
        const auto load = [&] {
            auto s = open(c.nx, 2, 2);
            EFVsimpleSetup setup = setupFor(*s);
            setup.addInletOut = c.addInletOut;
            setup.inletLength = 2;
            setup.outletLength = 1;
            EFVsimple solver(setup);
            for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
                f->resize(solver.n);
            solver.readRestart(name, 0, 1.0);
        };
        EXPECT_EXIT(tessaro::testing::runAsProgram(load), ::testing::ExitedWithCode(1), c.message) << c.nx;
    }
}

// Only the lower-case extension marks a container: an upper-case one is
// taken as the older set and asks for that set's deck.
TEST(EFVsimpleDeathTest, UpperCaseExtensionReadsTheOlderRestartSet)
{
    const std::string name = (testDir() / "upper.VAP").string();
    writeRestartVap(name, {3, 2, 2}, 10.0, {{"Info:FlowDirection", "0"}});
    const auto load = [&] {
        auto s = open(3, 2, 2);
        EFVsimple solver(setupFor(*s));
        for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
            f->resize(solver.n);
        solver.readRestart(name, 0, 1.0);
    };
    EXPECT_EXIT(tessaro::testing::runAsProgram(load), ::testing::ExitedWithCode(1),
                "restart input file .*upper\\.pde not found!");
}

// The scales taken from an older restart set: its deck, its result keys and
// a field file of 16 double records for a run of 4 x 2 x 2 voxels along x
// with the body force 0.5. Expected values worked out by hand.
TEST(EFVsimple, OlderRestartSetGivesTheScalesOfItsDeck)
{
    struct Case {
        const char* name;
        std::string deck;
        const char* fieldFile; // the file that is to be read
        double pressureScale, velocityScale, viscosity, dropOfStoredRun;
        const char* line;      // one of the printed lines
    };
    const std::string common = "PhysicalDensity 1000\nPhysicalViscosity 1e-3\nFlowDirection X\nVoxelLength 1e-6\n";
    // No PressureDifference: c = 1, U = sqrt(1/0.01/1000/4), nu = 1/U, f = 0.01,
    // W = U; sP = 0.2/1 and sV = W sP.
    const double U = std::sqrt(0.025);
    const Case cases[] = {
        {"nodrop", common + "SolutionOutputFile res.ppc\n", "nodrop.ppc", 0.2, U * 0.2,
         1.0 / U, 1.0, "No PressureDifference is given in restart file: either in non-Batch node or file is modified.\n"},
        // A mean velocity m = 0.002 is the scale: nu = 1e-3/m/1e-6/1000 = 500,
        // L = 1000 0.01 4 m^2; an inlet boundary gives sP = 1000 m^2 and sV = m.
        // The output name's extension names no file, so "_end.ppc" is read.
        {"mean", common + "PressureDifference 0.5\nMeanVelocity 0.002\nNormalBoundaryY vinpout\n"
                          "SolutionOutputFile res.vap\n",
         "mean_end.ppc", 4e-3, 0.002, 500.0, 1.6e-4, "Used PressureDifference       : 5.00000e-01\n"},
    };
    for (const Case& c : cases) {
        const std::string stem = (testDir() / c.name).string();
        writeFile(stem + ".pde", c.deck);
        writeFile(stem + ".txt", "PhysicalPressureDifference 0.2\n");
        writeFile(testDir() / c.fieldFile, std::string(6 + 16 * 4 * 8, '\0'));
        RestartRun run;
        run.extents = {4, 2, 2};
        run.force = {0.5, 0.0, 0.0};
        LegacyRestartPlan plan;
        pdesolver::testing::LogCapture log;
        ASSERT_TRUE(openLegacyRestart(stem + ".ppc", run, plan)) << c.name;
        std::fclose(plan.file);
        const std::string printed = log.take();
        EXPECT_EQ(plan.fieldName, (testDir() / c.fieldFile).string()) << c.name;
        EXPECT_NEAR(plan.pressureScale, c.pressureScale, 1e-12 * c.pressureScale) << c.name;
        EXPECT_NEAR(plan.velocityScale, c.velocityScale, 1e-12 * c.velocityScale) << c.name;
        EXPECT_NEAR(plan.viscosity, c.viscosity, 1e-12 * c.viscosity) << c.name;
        EXPECT_NEAR(plan.pressureDifference, c.dropOfStoredRun, 1e-12 * c.dropOfStoredRun) << c.name;
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.name << "\n" << printed;
    }
}

// The pressure of an older field: divided by its scale, or, when it was
// written layered, the drop of the stored layers taken out and the rest
// expressed in this run's force; then divided by the stored viscosity. An
// inlet boundary of the stored run always takes the plain division.
TEST(EFVsimple, OlderRestartPressureOfALayeredField)
{
    LegacyRestartPlan plan;
    plan.pressureScale = 0.2;
    plan.velocityScale = 0.5;
    plan.viscosity = 4.0;
    plan.pressureDifference = 1.0;
    plan.flowExtent = 4;
    plan.flowForce = 0.5;
    EXPECT_DOUBLE_EQ(plan.pressure(0.2, 2), 0.2 / 0.2 / 4.0);
    EXPECT_DOUBLE_EQ(plan.velocity(0.2), 0.4);
    plan.layeredPressure = true;
    // 0.2 / (0.2 * 1 / 4) = 4, less the 4 - 2 - 1 layers above, times 0.5.
    EXPECT_DOUBLE_EQ(plan.pressure(0.2, 2), (4.0 - 1.0) * 0.5 / 4.0);
    plan.vinPout = true;
    EXPECT_DOUBLE_EQ(plan.pressure(0.2, 2), 0.2 / 0.2 / 4.0);
}

// The axis picks a boundary key of the header: one that names no axis is
// refused before it does.
TEST(EFVsimpleDeathTest, RestartAxisOutsideTheThreeIsRefused)
{
    const std::string name = (testDir() / "axis7.vap").string();
    writeRestartVap(name, {3, 2, 4}, 10.0, {{"Info:FlowDirection", "7"}});
    const auto load = [&] {
        auto s = open(3, 2, 4);
        EFVsimple solver(setupFor(*s));
        for (Vector* f : {&solver.p, &solver.u, &solver.v, &solver.w})
            f->resize(solver.n);
        solver.readRestart(name, 0, 1.0);
    };
    EXPECT_EXIT(tessaro::testing::runAsProgram(load), ::testing::ExitedWithCode(1),
                "the key Info:FlowDirection is 7, expected 0, 1 or 2");
}

TEST(EFVsimple, ResidualTestConvergesOnTheLastOfItsConsecutiveCheckPoints)
{
    auto g = open(3, 2, 2);
    EFVsimple solver(setupFor(*g));
    solver.flag = 1;
    solver.specialCase = true;
    solver.fftPhase = true;
    solver.convergence.type = 1;
    solver.convergence.tol = 1e-4;
    solver.convergence.window = 2;
    // Below 100 tol the FFT phase ends; the second pass in a row below tol
    // converges, after one at or above it has reset the count.
    const double scaled[] = {5e-2, 5e-5, 2e-4, 5e-5, 5e-5};
    const int flags[] = {1, 1, 1, 1, 0};
    const bool fft[] = {true, false, false, false, false};
    for (int it = 0; it < 5; ++it) {
        solver.iterations = static_cast<std::uint32_t>(it + 1);
        solver.convergenceStep(scaled[it], scaled[it], 1.0, 1.0, 1.0);
        EXPECT_EQ(solver.flag, flags[it]) << it;
        EXPECT_EQ(solver.fftPhase, fft[it]) << it;
    }
    EXPECT_EQ(solver.history.values.size(), 5u);
}

// A solver whose monitored value follows a script, one value per check.
class ScriptedCheck : public EFVsimple
{
public:
    ScriptedCheck(const EFVsimpleSetup& setup, std::vector<double> values)
        : EFVsimple(setup), m_values(std::move(values))
    {
    }
    double evaluateCheckQuantity() override { return m_values.at(m_next++); }
    std::size_t checks() const { return m_next; }

private:
    std::vector<double> m_values;
    std::size_t m_next = 0;
};

TEST(EFVsimple, ChangeTestChecksAtItsIntervalOrAfterATenfoldResidualDrop)
{
    // Interval 10, window 2: a slowly falling residual checks at iteration
    // 10 only, and that first check leaves the change at 1. At iteration 15
    // the residual is below a tenth of the last check's: the second check
    // comes at once and its change 5e-4 is within the tolerance.
    for (bool useTolerance : {true, false}) {
        SCOPED_TRACE(useTolerance);
        auto g = open(3, 2, 2);
        ScriptedCheck solver(setupFor(*g), {1.0, 1.0005});
        solver.flag = 1;
        solver.useTolerance = useTolerance;
        solver.relaxVelocity = 0.2;
        solver.relaxPressure = 0.5;
        EFVsimple::ConvergenceState& c = solver.convergence;
        c.type = 2;
        c.tol = 1e-3;
        c.window = 2;
        c.checkInterval = 10;
        c.automaticRelaxations = true;
        c.lastRelres = 1.0;
        const double Ru = 1.0, Rv = 3.0, Rw = 0.5;
        for (std::uint32_t it = 1; it <= 15; ++it) {
            solver.iterations = it;
            const double r = it < 15 ? 1.0 - 0.01 * it : 0.05;
            solver.convergenceStep(r, r, Ru, Rv, Rw);
            const std::size_t checks = it < 10 ? 0 : (it < 15 ? 1 : 2);
            ASSERT_EQ(solver.checks(), checks) << "iteration " << it;
            EXPECT_EQ(solver.history.values.size(), checks);
            if (it >= 10 && it < 15) {
                EXPECT_EQ(c.lastCheckIter, 10u);
                EXPECT_DOUBLE_EQ(c.lastRelres, 0.9);
                EXPECT_EQ(c.obtained, 1.0);
                EXPECT_EQ(solver.relaxPressure, 0.5);
            }
        }
        EXPECT_EQ(c.lastCheckIter, 15u);
        EXPECT_NEAR(c.obtained, 5e-4, 1e-12);
        EXPECT_EQ(c.checkCount, 1);
        EXPECT_EQ(solver.flag, useTolerance ? 0 : 1);
        // The change fell below a tenth of the threshold: the relaxations adapt.
        EXPECT_EQ(solver.relaxVelocity, solver.adaptVelocityRelaxation(Ru, Rv, Rw, 0.2));
        EXPECT_EQ(solver.relaxPressure, 0.3);
        EXPECT_DOUBLE_EQ(c.relaxRef, 0.1);
    }
}

TEST(EFVsimple, ChangeTestLeavesTheFftPhaseOnlyOnACheckThatMeetsItsCondition)
{
    // Window 5: no check evaluates, so the change keeps its preset value.
    const struct
    {
        bool specialCase;
        std::int32_t vinPoutAxis;
        std::uint32_t iteration;
        double change;
        std::int32_t interval;
        bool leaves;
    } cases[] = {
        {true, 0, 5, 1.2, 1, true},          // change below 10 tol
        {true, 0, 5, 1.25, 1, false},        // change at 10 tol
        {true, 0, 1000, 2.0, 1, false},
        {true, 0, 1001, 2.0, 1, true},
        {true, 1, 100, 2.0, 1, false},       // with an inlet axis
        {true, 1, 101, 2.0, 1, true},
        {true, 0, 1001, 1.2, 100000, false}, // no check in this iteration
        {false, 0, 1001, 1.2, 1, false},     // no special case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.iteration << " " << c.change << " " << c.interval);
        auto g = open(3, 2, 2);
        ScriptedCheck solver(setupFor(*g), {1.0});
        solver.flag = 1;
        solver.specialCase = c.specialCase;
        solver.fftPhase = true;
        solver.vinPoutAxis = c.vinPoutAxis;
        solver.iterations = c.iteration;
        EFVsimple::ConvergenceState& state = solver.convergence;
        state.type = 2;
        state.tol = 0.125;
        state.window = 5;
        state.checkInterval = c.interval;
        state.lastRelres = 1.0;
        state.obtained = c.change;
        pdesolver::testing::LogCapture log;
        solver.convergenceStep(1.0, 1.0, 1.0, 1.0, 1.0);
        EXPECT_EQ(solver.fftPhase, !c.leaves);
        const std::string notice = "SIMPLE_FFT iterations for special cases stop here, now turning back to SIMPLE "
                                   "obtained=" + std::string(c.change == 1.2 ? "1.200000" : "2.000000") +
                                   " tol=0.125000\n";
        const std::string text = log.take();
        EXPECT_EQ(text.find(notice) != std::string::npos, c.leaves);
        // Without a check the row stays open for the next iteration's.
        if (c.interval > 1) {
            EXPECT_EQ(text, "");
        }
        EXPECT_EQ(solver.flag, 1);
    }
}

TEST(EFVsimple, CriterionObjectStopsTheRunWithoutUseToleranceAndPrintsItsResidual)
{
    // A step limit of 1: the object's criterion holds from its second update.
    StoppingCriteria criterion(SettingsNode(QString(), "<use_tolerance>false</use_tolerance>"
                                                       "<use_iterations>true</use_iterations><iterations>1</iterations>"));
    auto g = open(3, 2, 2);
    ScriptedCheck solver(setupFor(*g), {2.0, 2.0});
    solver.flag = 1;
    solver.useTolerance = false;
    solver.errorBound = &criterion;
    EFVsimple::ConvergenceState& c = solver.convergence;
    c.type = 2;
    c.window = 5;
    c.checkInterval = 1;
    c.lastRelres = 1.0;
    c.obtained = 0.5;
    c.abbreviation = "perm.";
    for (std::uint32_t it = 1; it <= 2; ++it) {
        solver.iterations = it;
        pdesolver::testing::LogCapture log;
        solver.convergenceStep(0.25, 0.25, 1.0, 1.0, 1.0);
        EXPECT_EQ(solver.flag, it == 1 ? 1 : 0) << it;
        char line[128];
        std::snprintf(line, sizeof line, "scaled res. 2.50e-01   perm. 2.000000e+00 (%1.2e)\n",
                      criterion.lastResidual());
        const std::string text = log.take();
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), line) << it;
    }
    EXPECT_NE(criterion.lastResidual(), c.obtained);
}

TEST(TridiagonalRow, SolvesPeriodicLinesExactly)
{
    for (std::size_t n : {2u, 3u, 7u}) {
        std::vector<double> a(n), b(n), c(n), d(n), x(n);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = -1.0 - 0.1 * static_cast<double>(i);
            c[i] = -0.5 + 0.05 * static_cast<double>(i);
            b[i] = 4.0 + static_cast<double>(i % 3);
            x[i] = std::sin(1.0 + static_cast<double>(i));
        }
        // d from the known solution, with the periodic wrap.
        for (std::size_t i = 0; i < n; ++i)
            d[i] = a[i] * x[(i + n - 1) % n] + b[i] * x[i] + c[i] * x[(i + 1) % n];
        if (n == 2)
            for (std::size_t i = 0; i < 2; ++i)
                d[i] = (a[i] + c[i]) * x[1 - i] + b[i] * x[i];
        const std::vector<double> y = solvePeriodic(a, b, c, d);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(y[i], x[i], 1e-13) << "n = " << n << ", i = " << i;
    }
}

// Row 1 eliminates to the pivot 1 - 1 * 1 = 0.
void eliminateSingularLine()
{
    std::vector<double> D(3), C(3), G(3);
    double q = 0, r = 0, s = 0, qo = 0, ro = 0, so = 0;
    solveTridiagonalRow(0, 0.0, 1.0, 1.0, 1.0, D.data(), C.data(), G.data(), q, r, s, qo, ro, so);
    solveTridiagonalRow(1, 1.0, 1.0, 0.0, 1.0, D.data(), C.data(), G.data(), q, r, s, qo, ro, so);
}

TEST(TridiagonalRowDeathTest, ZeroPivotIsFatal)
{
    EXPECT_EXIT(tessaro::testing::runAsProgram(eliminateSingularLine), ::testing::ExitedWithCode(1), "The tridiagonal solver failed\\.\\.\\.");
}

// A fully open periodic grid with unit diagonals, ready for the correction steps.
struct OpenGrid
{
    std::unique_ptr<s_field> s;
    std::unique_ptr<EFVsimple> solver;

    explicit OpenGrid(int nx = 4, int ny = 3, int nz = 2) : s(open(nx, ny, nz))
    {
        solver = std::make_unique<EFVsimple>(setupFor(*s));
        EFVsimple& e = *solver;
        e.nxy = e.nx * e.ny;
        for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.pCorr, &e.apU, &e.apV, &e.apW}) {
            f->resize(e.n);
            f->fill(1.0);
        }
        e.faceCode.resize(e.n);
        std::fill(e.faceCode.at(0), e.faceCode.at(0) + e.n, std::uint8_t{63});
        for (std::uint64_t l = 0; l < e.n; ++l) {
            *e.u.at(l) = std::sin(0.3 * static_cast<double>(l));
            *e.v.at(l) = std::cos(0.7 * static_cast<double>(l));
            *e.w.at(l) = 0.1 * static_cast<double>(l % 5);
        }
        e.fft = std::make_unique<FFTVolume>(std::array<std::uint64_t, 3>{e.nx, e.ny, e.nz},
                                            std::array<double, 3>{1.0, 1.0, 1.0}, true,
                                            std::array<std::int32_t, 3>{0, 0, 0}, 1U);
        e.specialCase = true;
        e.fftPhase = false;
        e.iterations = 1;
    }
};

TEST(PressureCorrection, RelaxationSweepsKeepTheExactFftSolution)
{
    // Two cells along x couple through both faces of each, and the line
    // closure takes both couplings of the last cell.
    for (int nx : {4, 2}) {
        for (bool lines : {false, true}) {
            SCOPED_TRACE(nx);
            OpenGrid g(nx);
            EFVsimple& e = *g.solver;
            e.useTDMA = lines;
            e.lineD.assign(e.nx, 0.0);
            e.lineC.assign(e.nx, 0.0);
            e.lineG.assign(e.nx, 0.0);
            e.fftPhase = true;
            e.solvePressureCorrection();
            const Vector fftSolution(e.pCorr);
            EXPECT_EQ(e.massResidualSum, 0.0);
            e.fftPhase = false;
            e.solvePressureCorrection();
            for (std::uint64_t l = 0; l < e.n; ++l)
                EXPECT_NEAR(*e.pCorr.at(l), *fftSolution.at(l), 1e-12) << (lines ? "lines " : "points ") << l;
            EXPECT_GT(e.massResidualSum, 0.0);
            // The FFT solution makes the corrected field divergence free.
            e.relaxVelocity = 1.0;
            e.relaxPressure = 1.0;
            e.correctPressureAndVelocity();
            for (std::uint64_t k = 0; k < e.nz; ++k)
                for (std::uint64_t j = 0; j < e.ny; ++j)
                    for (std::uint64_t i = 0; i < e.nx; ++i) {
                        const std::uint64_t P = i + e.nx * (j + e.ny * k);
                        const std::uint64_t E = (i + 1) % e.nx + e.nx * (j + e.ny * k);
                        const std::uint64_t N = i + e.nx * ((j + 1) % e.ny + e.ny * k);
                        const std::uint64_t T = i + e.nx * (j + e.ny * ((k + 1) % e.nz));
                        const double div = *e.u.at(E) - *e.u.at(P) + *e.v.at(N) - *e.v.at(P) + *e.w.at(T) - *e.w.at(P);
                        EXPECT_NEAR(div, 0.0, 1e-12);
                    }
        }
    }
}

// One periodic x line of five cells, swept last: cells 0 and 2 have no
// equation, cell 1 has no x faces, cells 3 and 4 are coupled to each other
// only. The cells without equation keep their values, and every other cell's
// equation holds with the final values of all its neighbours.
TEST(PressureCorrection, LineSweepKeepsCellsWithoutEquationAndSolvesTheRest)
{
    OpenGrid g(5, 3, 2);
    EFVsimple& e = *g.solver;
    e.useTDMA = true;
    e.iterations = 2; // forward: the line y = 2, z = 1 comes last
    const std::uint64_t first = e.nx * (2 + e.ny * 1);
    const std::uint8_t codes[5] = {0, 63 & ~3, 0, 63 & ~2, 63 & ~1};
    for (std::uint64_t i = 0; i < 5; ++i)
        *e.faceCode.at(first + i) = codes[i];
    e.fftPhase = true;
    e.solvePressureCorrection();
    const Vector fftSolution(e.pCorr);
    e.fftPhase = false;
    e.solvePressureCorrection();

    const auto at = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return x % e.nx + e.nx * (y % e.ny + e.ny * (z % e.nz));
    };
    const Vector* vel[3] = {&e.u, &e.v, &e.w};
    const double* pc = e.pCorr.data();
    for (std::uint64_t i = 0; i < 5; ++i) {
        const std::uint64_t P = first + i;
        if (codes[i] == 0) {
            EXPECT_EQ(pc[P], *fftSolution.at(P)) << i;
            continue;
        }
        // Unit coefficients: each open face adds p'_P - p'_nb and its flux.
        double defect = 0.0;
        for (int a = 0; a < 3; ++a) {
            std::uint64_t up[3] = {i, 2, 1}, down[3] = {i + e.nx, 2 + e.ny, 1 + e.nz};
            up[a] += 1;
            down[a] -= 1;
            const std::uint64_t U = at(up[0], up[1], up[2]), D = at(down[0], down[1], down[2]);
            if (codes[i] & (1U << (2 * a)))
                defect += pc[P] - pc[U] + *vel[a]->at(U);
            if (codes[i] & (1U << (2 * a + 1)))
                defect += pc[P] - pc[D] - *vel[a]->at(P);
        }
        EXPECT_NEAR(defect, 0.0, 1e-12) << i;
    }
}

// aP p'_P - sum of the six neighbours + div_P for a cell whose six faces
// all have unit coefficients (periodic, unit spacing): zero where the cell's
// equation holds.
double unitCellDefect(const EFVsimple& e, std::uint64_t i, std::uint64_t j, std::uint64_t k)
{
    const auto at = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return x % e.nx + e.nx * (y % e.ny + e.ny * (z % e.nz));
    };
    const std::uint64_t P = at(i, j, k);
    const std::uint64_t E = at(i + 1, j, k), W = at(i + e.nx - 1, j, k);
    const std::uint64_t N = at(i, j + 1, k), S = at(i, j + e.ny - 1, k);
    const std::uint64_t T = at(i, j, k + 1), B = at(i, j, k + e.nz - 1);
    const double div = *e.u.at(E) - *e.u.at(P) + *e.v.at(N) - *e.v.at(P) + *e.w.at(T) - *e.w.at(P);
    const double* pc = e.pCorr.data();
    return 6.0 * pc[P] - (pc[E] + pc[W] + pc[N] + pc[S] + pc[T] + pc[B]) + div;
}

// The continuity residual: the squared imbalance of every cell, whatever p'.
double sumOfSquaredDivergences(const EFVsimple& e)
{
    double sum = 0.0;
    for (std::uint64_t k = 0; k < e.nz; ++k)
        for (std::uint64_t j = 0; j < e.ny; ++j)
            for (std::uint64_t i = 0; i < e.nx; ++i) {
                const std::uint64_t P = i + e.nx * (j + e.ny * k);
                const std::uint64_t E = (i + 1) % e.nx + e.nx * (j + e.ny * k);
                const std::uint64_t N = i + e.nx * ((j + 1) % e.ny + e.ny * k);
                const std::uint64_t T = i + e.nx * (j + e.ny * ((k + 1) % e.nz));
                const double div = *e.u.at(E) - *e.u.at(P) + *e.v.at(N) - *e.v.at(P) + *e.w.at(T) - *e.w.at(P);
                sum += div * div;
            }
    return sum;
}

TEST(PressureCorrection, PointSweepLeavesACellWithoutDiagonalAndStillCountsItsImbalance)
{
    OpenGrid g;
    EFVsimple& e = *g.solver;
    // Cell (2, 1, 0) loses all six couplings: its own denominators (minus
    // faces) and those of its plus faces are infinite.
    const std::uint64_t P = 2 + e.nx * 1;
    for (Vector* ap : {&e.apU, &e.apV, &e.apW})
        *ap->at(P) = std::numeric_limits<double>::infinity();
    *e.apU.at(P + 1) = std::numeric_limits<double>::infinity();
    *e.apV.at(P + e.nx) = std::numeric_limits<double>::infinity();
    *e.apW.at(P + e.nxy) = std::numeric_limits<double>::infinity();
    e.fftPhase = true;
    e.solvePressureCorrection();
    const Vector before(e.pCorr);

    e.fftPhase = false;
    pdesolver::testing::LogCapture log;
    e.solvePressureCorrection();
    const std::string text = log.take();
    EXPECT_EQ(*e.pCorr.at(P), *before.at(P));
    const std::string line = "ap[2,1,0] is zero!\n";
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("is zero!", first + line.size()), std::string::npos) << text;
    EXPECT_NEAR(e.massResidualSum, sumOfSquaredDivergences(e), 1e-12);
}

TEST(PressureCorrection, PointSweepRunsBackwardsOnOddIterationsAndPinsTheReferenceCell)
{
    // A stiffer x face of cell (1, 1, 1) makes the FFT solution inexact, so
    // that the sweep changes p'.
    auto sweep = [](std::uint32_t iteration, bool reference) {
        auto g = std::make_unique<OpenGrid>();
        EFVsimple& e = *g->solver;
        *e.apU.at(1 + e.nx + e.nxy) = 0.25;
        e.referencePressureAtZero = reference;
        e.iterations = iteration;
        e.solvePressureCorrection();
        return g;
    };
    const auto forward = sweep(0, false);
    const auto backward = sweep(1, false);
    const EFVsimple& f = *forward->solver;
    const EFVsimple& b = *backward->solver;
    double largest = 0.0;
    for (std::uint64_t l = 0; l < f.n; ++l)
        largest = std::max(largest, std::abs(*f.pCorr.at(l) - *b.pCorr.at(l)));
    EXPECT_GT(largest, 1e-6);
    // Each order's last cell is solved against its neighbours' final values.
    EXPECT_NEAR(unitCellDefect(f, f.nx - 1, f.ny - 1, f.nz - 1), 0.0, 1e-12);
    EXPECT_NEAR(unitCellDefect(b, 0, 0, 0), 0.0, 1e-12);

    // Pinned, the reference cell keeps p' = 0 though it is visited last, and
    // its imbalance still enters the residual.
    const auto pinned = sweep(1, true);
    const EFVsimple& r = *pinned->solver;
    EXPECT_EQ(*r.pCorr.at(0), 0.0);
    EXPECT_GT(std::abs(unitCellDefect(r, 0, 0, 0)), 1e-6);
    EXPECT_NEAR(r.massResidualSum, sumOfSquaredDivergences(r), 1e-12);
}

// The imbalance of every cell after the boundary corrections, worked out from
// the face velocities: across a closed axis the end cells see no wrapped
// neighbour. A symmetric plane takes the low face's flux twice and drops the
// high face's; the inlet keeps its flux, the outlet carries its line's profile.
TEST(PressureCorrection, BoundaryCorrectionsShapeTheImbalanceOfTheEndCells)
{
    const struct {
        const char* name;
        int axis;
        bool vinPout;
        bool lines;
    } cases[] = {{"symmetric x, points", 0, false, false}, {"outlet x, points", 0, true, false},
                 {"symmetric y, lines", 1, false, true},   {"outlet z, lines", 2, true, true},
                 {"outlet y, points", 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGrid g;
        EFVsimple& e = *g.solver;
        bool* symmetric[3] = {&e.symmetricX, &e.symmetricY, &e.symmetricZ};
        bool* vinPout[3] = {&e.vinPoutX, &e.vinPoutY, &e.vinPoutZ};
        *(c.vinPout ? vinPout : symmetric)[c.axis] = true;
        e.dx = 2.0;
        e.dy = 1.0;
        e.dz = 0.5;
        e.dx2 = 4.0;
        e.dy2 = 1.0;
        e.dz2 = 0.25;
        e.useTDMA = c.lines;
        e.lineD.assign(e.nx, 0.0);
        e.lineC.assign(e.nx, 0.0);
        e.lineG.assign(e.nx, 0.0);
        e.keepResidualFields = true;
        e.massResidual.resize(e.n);
        e.massResidual.fill(-7.0);
        const std::uint64_t size[3] = {e.nx, e.ny, e.nz};
        e.outletProfile.resize(e.n);
        for (std::uint64_t l = 0; l < e.n; ++l)
            *e.outletProfile.at(l) = 0.3 + 0.2 * static_cast<double>(l);
        e.solvePressureCorrection();

        const Vector* vel[3] = {&e.u, &e.v, &e.w};
        const double h[3] = {e.dx, e.dy, e.dz};
        double squares = 0.0;
        for (std::uint64_t k = 0; k < e.nz; ++k)
            for (std::uint64_t j = 0; j < e.ny; ++j)
                for (std::uint64_t i = 0; i < e.nx; ++i) {
                    const std::uint64_t x[3] = {i, j, k};
                    const std::uint64_t P = i + e.nx * (j + e.ny * k);
                    double div = 0.0;
                    for (int a = 0; a < 3; ++a) {
                        std::uint64_t up[3] = {i, j, k};
                        up[a] = (up[a] + 1) % size[a];
                        const double own = *vel[a]->at(P);
                        const double next = *vel[a]->at(up[0] + e.nx * (up[1] + e.ny * up[2]));
                        double flux = next - own;
                        if (a == c.axis && !c.vinPout && x[a] == 0)
                            flux = next - 2.0 * own;
                        if (a == c.axis && x[a] + 1 == size[a]) {
                            const std::uint64_t line =
                                a == 0 ? j + e.ny * k : a == 1 ? i + e.nx * k : i + e.nx * j;
                            flux = c.vinPout ? *e.outletProfile.at(line) - own : -own;
                        }
                        div += flux / h[a];
                    }
                    // The line sweep does not count the last cell of its x line.
                    const bool counted = !(c.lines && i + 1 == e.nx);
                    EXPECT_NEAR(*e.massResidual.at(P), counted ? div : -7.0, 1e-12) << i << " " << j << " " << k;
                    if (counted)
                        squares += div * div;
                }
        EXPECT_NEAR(e.massResidualSum, squares, 1e-10);
    }
}

// SIMPLEC on a symmetric x axis: the last cell of a line whose west
// neighbour is solid has a closed west face, whose face has no denominator
// (0), and the symmetric plane as its east face. Its equation has no x terms
// at all, and p' stays finite in both sweeps.
TEST(PressureCorrection, SimplecCellAtTheSymmetricEndWithASolidWestNeighbourHasNoXTerms)
{
    for (bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "lines" : "points");
        OpenGrid g;
        EFVsimple& e = *g.solver;
        e.variant = 1;
        e.symmetricX = true;
        for (Vector& d : e.simplecDenominator) {
            d.resize(e.n);
            d.fill(1.5);
        }
        const std::uint64_t last = e.nx - 1 + e.nx * 1;  // (nx-1, 1, 0)
        const std::uint64_t west = last - 1;
        *e.faceCode.at(west) = 0;
        *e.faceCode.at(west - 1) &= static_cast<std::uint8_t>(~1U);
        *e.faceCode.at(last) &= static_cast<std::uint8_t>(~2U);
        *e.simplecDenominator[0].at(last) = 0.0;
        *e.simplecDenominator[0].at(west) = 0.0;
        e.useTDMA = lines;
        e.lineD.assign(e.nx, 0.0);
        e.lineC.assign(e.nx, 0.0);
        e.lineG.assign(e.nx, 0.0);
        e.keepResidualFields = true;
        e.massResidual.resize(e.n);
        e.massResidual.fill(-7.0);
        e.solvePressureCorrection();
        for (std::uint64_t l = 0; l < e.n; ++l)
            ASSERT_TRUE(std::isfinite(*e.pCorr.at(l))) << l;
        if (!lines) {
            // Only the y and z faces of the cell enter its imbalance.
            const double div = *e.v.at(last + e.nx) - *e.v.at(last) + *e.w.at(last + e.nxy) - *e.w.at(last);
            EXPECT_NEAR(*e.massResidual.at(last), div, 1e-12);
        }
    }
}

TEST(PressureCorrection, ConstantCorrectionMovesOnlyThePressure)
{
    OpenGrid g;
    EFVsimple& e = *g.solver;
    const Vector u0(e.u);
    e.pCorr.fill(2.0);
    e.relaxPressure = 0.25;
    e.relaxVelocity = 0.7;
    // A voxel with only its upper faces open updates p and no velocity.
    *e.faceCode.at(5) = 21;
    e.correctPressureAndVelocity();
    for (std::uint64_t l = 0; l < e.n; ++l) {
        EXPECT_DOUBLE_EQ(*e.p.at(l), 1.5);
        EXPECT_DOUBLE_EQ(*e.u.at(l), *u0.at(l));
    }
}

// u += ((p'(W) - p') a_u / hx) / D_u on every open minus face, p += a_p p':
// across a closed plane the face at index 0 keeps its velocity (its minus
// neighbour is the cell itself), the other axes wrap. A voxel without code
// keeps everything.
TEST(PressureCorrection, UpdateHoldsTheFirstFaceOfAClosedAxisAndSkipsVoxelsWithoutCode)
{
    const struct {
        const char* name;
        bool symmetricX, vinPoutZ;
    } cases[] = {{"symmetric x", true, false}, {"inlet z", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGrid g;
        EFVsimple& e = *g.solver;
        e.symmetricX = c.symmetricX;
        e.vinPoutZ = c.vinPoutZ;
        e.dx = 2.0;
        e.dz = 0.5;
        e.apU.fill(2.0);
        e.apV.fill(4.0);
        e.apW.fill(0.5);
        for (std::uint64_t l = 0; l < e.n; ++l)
            *e.pCorr.at(l) = 0.3 * static_cast<double>((l * 7) % 11) - 1.0;
        const std::uint64_t still = 1 + e.nx * 2 + e.nxy;
        *e.faceCode.at(still) = 0;
        const Vector u0(e.u), v0(e.v), w0(e.w);
        e.relaxPressure = 0.25;
        e.relaxVelocity = 0.7;
        e.correctPressureAndVelocity();
        const double* pc = e.pCorr.data();
        for (std::uint64_t k = 0; k < e.nz; ++k)
            for (std::uint64_t j = 0; j < e.ny; ++j)
                for (std::uint64_t i = 0; i < e.nx; ++i) {
                    const std::uint64_t P = i + e.nx * (j + e.ny * k);
                    const std::uint64_t W = (i + e.nx - 1) % e.nx + e.nx * (j + e.ny * k);
                    const std::uint64_t S = i + e.nx * ((j + e.ny - 1) % e.ny + e.ny * k);
                    const std::uint64_t B = i + e.nx * (j + e.ny * ((k + e.nz - 1) % e.nz));
                    const bool skip = P == still;
                    const bool holdU = skip || (c.symmetricX && i == 0);
                    const bool holdW = skip || (c.vinPoutZ && k == 0);
                    EXPECT_DOUBLE_EQ(*e.p.at(P), skip ? 1.0 : 1.0 + 0.25 * pc[P]) << P;
                    EXPECT_DOUBLE_EQ(*e.u.at(P), *u0.at(P) + (holdU ? 0.0 : (pc[W] - pc[P]) * 0.7 / 2.0 / 2.0)) << P;
                    EXPECT_DOUBLE_EQ(*e.v.at(P), *v0.at(P) + (skip ? 0.0 : (pc[S] - pc[P]) * 0.7 / 1.0 / 4.0)) << P;
                    EXPECT_DOUBLE_EQ(*e.w.at(P), *w0.at(P) + (holdW ? 0.0 : (pc[B] - pc[P]) * 0.7 / 0.5 / 0.5)) << P;
                }
    }
}


// The u residual of the face at (0, 0, nz-1) after one forward momentum pass
// of a Navier-Stokes run with a symmetric x plane and a z outlet, whose
// outlet profile carries `far` at (nx-1, 0) and distinct values elsewhere.
double cornerFaceResidual(int variant, double far)
{
    auto s = open(3, 2, 3);
    EFVsimple e(setupFor(*s, {0.0, 0.0, 0.01}));
    e.variant = variant;
    e.navierStokes = 1;
    e.symmetricX = true;
    e.vinPoutZ = true;
    e.vinPoutAxis = 3;
    e.inletVelocity = 0.5;
    e.numericalViscosity = 1.0;
    e.relaxVelocity = 0.5;
    e.nxy = e.nx * e.ny;
    e.iterations = 2; // forward
    e.keepResidualFields = true;
    for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW,
                      &e.residualFieldU, &e.residualFieldV, &e.residualFieldW})
        f->resize(e.n);
    for (std::array<Vector, 3>* set : {&e.simplecDenominator, &e.baseSimplecDenominator})
        for (Vector& f : *set) {
            f.resize(e.n);
            f.fill(1.0);
        }
    for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
        c->resize(e.n);
        std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
    }
    for (std::uint64_t l = 0; l < e.n; ++l) {
        *e.apBaseU.at(l) = *e.apBaseV.at(l) = *e.apBaseW.at(l) = 6.0;
        *e.u.at(l) = 0.2 + 0.05 * static_cast<double>(l % 4);
        *e.v.at(l) = 0.1 * std::sin(static_cast<double>(l));
        *e.w.at(l) = 0.4 + 0.1 * std::cos(static_cast<double>(l));
        *e.p.at(l) = 0.01 * static_cast<double>(l);
    }
    e.outletProfile.resize(e.nx * e.ny);
    for (std::uint64_t c = 0; c < e.nx * e.ny; ++c)
        *e.outletProfile.at(c) = 0.3 + 0.2 * static_cast<double>(c);
    *e.outletProfile.at(e.nx - 1) = far;
    e.solveMomentum();
    return *e.residualFieldU.at(e.nx * e.ny * (e.nz - 1));
}

TEST(MomentumEquations, FixedFaceOfASymmetricPlaneTakesItsOwnOutletCellForBothFaceVelocities)
{
    // At index 0 of a symmetric own axis the minus cell is the face's own
    // cell: the outlet value across the periodic wrap (nx-1) takes no part.
    for (int variant : {0, 1}) {
        const double near = cornerFaceResidual(variant, 0.3);
        EXPECT_NE(near, 0.0) << variant;
        EXPECT_EQ(cornerFaceResidual(variant, 2.0), near) << variant;
        EXPECT_EQ(cornerFaceResidual(variant, -1.5), near) << variant;
    }
}


// The v residual of the first face of the first line after one forward line
// pass of a SIMPLEC Navier-Stokes run with an x inlet, for a given v at the
// last face of that line. u has no tangential faces, so the u pass does not
// see v.
double firstLineFaceResidual(double lastV)
{
    auto s = open(3, 2, 2);
    EFVsimple e(setupFor(*s));
    e.variant = 1;
    e.navierStokes = 1;
    e.useTDMA = true;
    e.vinPoutX = true;
    e.vinPoutAxis = 1;
    e.inletVelocity = 0.5;
    e.numericalViscosity = 1.0;
    e.relaxVelocity = 0.5;
    e.nxy = e.nx * e.ny;
    e.iterations = 2; // forward
    e.keepResidualFields = true;
    for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW,
                      &e.residualFieldU, &e.residualFieldV, &e.residualFieldW})
        f->resize(e.n);
    for (std::array<Vector, 3>* set : {&e.simplecDenominator, &e.baseSimplecDenominator})
        for (Vector& f : *set) {
            f.resize(e.n);
            f.fill(1.0);
        }
    for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
        c->resize(e.n);
        std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
    }
    std::fill(e.uNeighbourCode.at(0), e.uNeighbourCode.at(0) + e.n, std::uint8_t{3});
    for (std::uint64_t l = 0; l < e.n; ++l) {
        *e.apBaseU.at(l) = *e.apBaseV.at(l) = *e.apBaseW.at(l) = 6.0;
        *e.u.at(l) = 0.5;
        *e.v.at(l) = 0.1 * std::sin(static_cast<double>(l));
        *e.w.at(l) = 0.05 * std::cos(static_cast<double>(l));
        *e.p.at(l) = 0.01 * static_cast<double>(l);
    }
    e.outletProfile.resize(e.ny * e.nz);
    e.outletProfile.fill(0.5);
    *e.v.at(e.nx - 1) = lastV;
    e.lineD.assign(e.nx, 0.0);
    e.lineC.assign(e.nx, 0.0);
    e.lineG.assign(e.nx, 0.0);
    e.solveMomentum();
    return *e.residualFieldV.at(0);
}

TEST(MomentumEquations, SimplecLineResidualCouplesTheFirstFaceToTheLastAcrossAClosedPlane)
{
    // Row 0 of a v line keeps the convective coupling -c_W/hx across the
    // inlet plane to the line's last face; upwind, c_W = (u[P] + u[S])/2/nu
    // = 0.5, so the residual moves by 0.5 times the change of that face.
    const double base = firstLineFaceResidual(0.2);
    EXPECT_NEAR(firstLineFaceResidual(1.2) - base, 0.5, 1e-12);
    EXPECT_NEAR(firstLineFaceResidual(-0.8) - base, -0.5, 1e-12);
}

TEST(MomentumEquations, SweepResidualsCoverTheirFacesAndInactiveLinesKeepTheirValues)
{
    // A periodic Stokes box with one inactive x line (j = 1, k = 1). The line
    // sweep stores and sums the residuals of faces 0 ... nx-2 of each line,
    // the point sweep those of every active face; inactive faces keep their
    // values and store nothing.
    for (bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "lines" : "points");
        auto s = open(4, 3, 2);
        EFVsimple e(setupFor(*s));
        e.useTDMA = lines;
        e.numericalViscosity = 1.0;
        e.nxy = e.nx * e.ny;
        e.iterations = 1;
        e.keepResidualFields = true;
        for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW,
                          &e.residualFieldU, &e.residualFieldV, &e.residualFieldW})
            f->resize(e.n);
        for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
            c->resize(e.n);
            std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
        }
        const std::uint64_t inactiveLine = e.nx * (1 + e.ny * 1);
        for (std::uint64_t i = 0; i < e.nx; ++i)
            *e.faceCode.at(inactiveLine + i) = 0;
        for (std::uint64_t l = 0; l < e.n; ++l) {
            *e.apBaseU.at(l) = *e.apBaseV.at(l) = *e.apBaseW.at(l) = 6.0;
            *e.u.at(l) = 0.3 * std::sin(0.7 * static_cast<double>(l));
            *e.v.at(l) = 0.2 * std::cos(1.3 * static_cast<double>(l));
            *e.w.at(l) = 0.1 * static_cast<double>(l % 3);
            *e.p.at(l) = 0.05 * static_cast<double>(l % 5);
        }
        const Vector u0(e.u);
        for (Vector* f : {&e.residualFieldU, &e.residualFieldV, &e.residualFieldW})
            f->fill(-7.0);
        e.solveMomentum();

        const Vector* fields[3] = {&e.residualFieldU, &e.residualFieldV, &e.residualFieldW};
        const double sums[3] = {e.momentumResidualU, e.momentumResidualV, e.momentumResidualW};
        for (int c = 0; c < 3; ++c) {
            double squares = 0.0;
            for (std::uint64_t l = 0; l < e.n; ++l) {
                const bool inactive = l >= inactiveLine && l < inactiveLine + e.nx;
                const bool counted = !inactive && !(lines && l % e.nx == e.nx - 1);
                const double rho = *fields[c]->at(l);
                if (counted) {
                    EXPECT_NE(rho, -7.0) << "component " << c << ", face " << l;
                    squares += rho * rho;
                } else {
                    EXPECT_EQ(rho, -7.0) << "component " << c << ", face " << l;
                }
            }
            EXPECT_GT(squares, 0.0);
            EXPECT_NEAR(sums[c], squares, 1e-12 * squares) << "component " << c;
        }
        for (std::uint64_t i = 0; i < e.nx; ++i)
            EXPECT_EQ(*e.u.at(inactiveLine + i), *u0.at(inactiveLine + i));
        EXPECT_NE(*e.u.at(0), *u0.at(0));
    }
}

TEST(MomentumEquations, LastLineOfALineSweepSatisfiesItsEquationsExactly)
{
    // All-fluid Stokes box, unit cells, a_P = 6. The line visited last sees
    // every other line at its final value, so the line solve leaves its u
    // equations exact: sum of the six neighbours + p[W] - p[m] - 6 u[m] = 0.
    // Periodic x wraps the line onto itself; a closed x fixes face 0 (0 on a
    // symmetric plane, the inlet value on an inlet) and gives the last face
    // the plus neighbour 0 or the outlet value of its line. Odd iterations
    // end at line (0, 0), even ones at (ny - 1, nz - 1).
    enum class X { Periodic, Symmetric, Inlet };
    for (X boundary : {X::Periodic, X::Symmetric, X::Inlet})
        for (std::uint64_t nx : {2u, 5u})
            for (std::uint64_t iterations : {1u, 2u}) {
                SCOPED_TRACE("x boundary " + std::to_string(int(boundary)) + ", nx = " + std::to_string(nx) +
                             ", iteration " + std::to_string(iterations));
                auto s = open(int(nx), 3, 3);
                EFVsimple e(setupFor(*s, {0.0, 0.0, 0.0}));
                e.useTDMA = true;
                e.numericalViscosity = 1.0;
                e.symmetricX = boundary == X::Symmetric;
                e.vinPoutX = boundary == X::Inlet;
                e.vinPoutAxis = e.vinPoutX ? 1 : 0;
                e.inletVelocity = 0.5;
                e.nxy = e.nx * e.ny;
                e.iterations = iterations;
                for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW})
                    f->resize(e.n);
                for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
                    c->resize(e.n);
                    std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
                }
                for (std::uint64_t l = 0; l < e.n; ++l) {
                    *e.apBaseU.at(l) = *e.apBaseV.at(l) = *e.apBaseW.at(l) = 6.0;
                    *e.u.at(l) = 0.3 * std::sin(0.7 * static_cast<double>(l));
                    *e.p.at(l) = 0.05 * std::cos(1.1 * static_cast<double>(l));
                }
                e.outletProfile.resize(e.ny * e.nz);
                for (std::uint64_t l = 0; l < e.ny * e.nz; ++l)
                    *e.outletProfile.at(l) = 0.2 + 0.1 * static_cast<double>(l);
                e.solveMomentum();

                const std::uint64_t ny = e.ny, nz = e.nz;
                const std::uint64_t j = iterations % 2 == 1 ? 0 : ny - 1;
                const std::uint64_t k = iterations % 2 == 1 ? 0 : nz - 1;
                const auto at = [&](const Vector& f, std::uint64_t i, std::uint64_t jj, std::uint64_t kk) {
                    return *f.at(i % nx + nx * (jj % ny + ny * (kk % nz)));
                };
                std::uint64_t first = 0;
                if (boundary != X::Periodic) {
                    EXPECT_EQ(at(e.u, 0, j, k), boundary == X::Inlet ? 0.5 : 0.0);
                    first = 1;
                }
                for (std::uint64_t i = first; i < nx; ++i) {
                    double east = at(e.u, i + 1, j, k);
                    if (i + 1 == nx && boundary == X::Symmetric)
                        east = 0.0;
                    if (i + 1 == nx && boundary == X::Inlet)
                        east = *e.outletProfile.at(j + ny * k);
                    const double sum = east + at(e.u, i + nx - 1, j, k) + at(e.u, i, j + 1, k) +
                                       at(e.u, i, j + ny - 1, k) + at(e.u, i, j, k + 1) + at(e.u, i, j, k + nz - 1);
                    const double pressure = at(e.p, i + nx - 1, j, k) - at(e.p, i, j, k);
                    EXPECT_NEAR(sum + pressure - 6.0 * at(e.u, i, j, k), 0.0, 1e-14) << "i = " << i;
                }
            }
}

// Diagonal and SIMPLEC denominator of the first u face of a periodic,
// all-fluid box with the uniform flow u = U, v = w = 0, cubic cells, all six
// neighbour faces open, alpha 0.8 held throughout (D0 = 6/0.8 - 6 = 1.5).
struct UniformFlowFace
{
    double aP;
    double D;
};

UniformFlowFace uniformFlowFirstFace(bool powerLaw, double peclet)
{
    auto s = open(3, 3, 3);
    EFVsimple e(setupFor(*s, {0.0, 0.0, 0.0}));
    e.variant = 1;
    e.navierStokes = 1;
    e.powerLaw = powerLaw ? 1 : 0;
    e.numericalViscosity = 0.5;
    e.relaxVelocity = 0.8;
    e.nxy = e.nx * e.ny;
    e.iterations = 2; // forward: face 0 comes first
    for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW})
        f->resize(e.n);
    for (std::array<Vector, 3>* set : {&e.simplecDenominator, &e.baseSimplecDenominator})
        for (Vector& f : *set) {
            f.resize(e.n);
            f.fill(6.0 / 0.8 - 6.0);
        }
    for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
        c->resize(e.n);
        std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
    }
    for (std::uint64_t l = 0; l < e.n; ++l) {
        *e.apBaseU.at(l) = *e.apBaseV.at(l) = *e.apBaseW.at(l) = 6.0;
        // P = (u[E] + u[p]) / 2 / nu on both own-axis faces.
        *e.u.at(l) = peclet * e.numericalViscosity;
    }
    e.solveMomentum();
    return {*e.apU.at(0), *e.simplecDenominator[0].at(0)};
}

TEST(MomentumEquations, UniformFlowCoefficientsOfBothConvectionSchemes)
{
    // Upwind: c_W = P, c_E = 0, so a_P = 6 + P and D = P/0.8 + 1.5 - P.
    // Power law: c_W = P + A(P) - 1, c_E = A(P) - 1 and A(0) - 1 = 0 on the
    // tangential faces; A(1) = 0.9^5 = 0.59049 gives the neighbour
    // coefficients 1.59049 and 0.59049 and a_P = 6 + 0.18098; from P = 10
    // on A = 0: c_W = P - 1, c_E = -1.
    struct Case
    {
        bool powerLaw;
        double peclet;
        double aP;
        double D;
    };
    for (const Case& c : {Case{false, 1.0, 7.0, 1.75}, Case{false, 3.0, 9.0, 2.25},
                          Case{true, 1.0, 6.18098, 1.5 + 0.25 * 0.18098}, Case{true, 12.0, 16.0, 4.0},
                          Case{true, 0.0, 6.0, 1.5}}) {
        const UniformFlowFace face = uniformFlowFirstFace(c.powerLaw, c.peclet);
        EXPECT_NEAR(face.aP, c.aP, 1e-12) << c.powerLaw << " P " << c.peclet;
        EXPECT_NEAR(face.D, c.D, 1e-12) << c.powerLaw << " P " << c.peclet;
    }
}

// u at the first face after one forward point sweep of a periodic box at
// rest with the diagonal 2 and the body force 1.15: the residual is the
// force alone.
double firstFaceAfterPointSweep(bool navierStokes, double alpha)
{
    auto s = open(3, 3, 3);
    EFVsimple e(setupFor(*s, {0.0, 0.0, 0.0}));
    e.variant = 1;
    e.navierStokes = navierStokes ? 1 : 0;
    e.relaxVelocity = alpha;
    e.bodyForceX = 1.15;
    e.nxy = e.nx * e.ny;
    e.iterations = 2; // forward: face 0 comes first
    for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW})
        f->resize(e.n);
    for (std::array<Vector, 3>* set : {&e.simplecDenominator, &e.baseSimplecDenominator})
        for (Vector& f : *set) {
            f.resize(e.n);
            f.fill(1.0);
        }
    for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
        c->resize(e.n);
        std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
    }
    e.apBaseU.fill(2.0);
    e.apBaseV.fill(2.0);
    e.apBaseW.fill(2.0);
    e.solveMomentum();
    return *e.u.at(0);
}

TEST(MomentumEquations, ConvectivePointUpdateShiftsTheDiagonalBy085)
{
    // alpha r / (a_P - 0.85) = alpha 1.15 / 1.15; the Stokes point update
    // divides by a_P itself.
    const struct
    {
        bool navierStokes;
        double alpha;
        double u;
    } cases[] = {{true, 1.0, 1.0}, {true, 0.4, 0.4}, {false, 0.4, 0.575}};
    for (const auto& c : cases)
        EXPECT_NEAR(firstFaceAfterPointSweep(c.navierStokes, c.alpha), c.u, 1e-12)
            << c.navierStokes << " alpha " << c.alpha;
}

// A Navier-Stokes box with distinct fields after one forward point pass; the
// closed planes, the flow angles and the pressure of the last u face of the
// first line are set by the caller.
struct ClosedPlanePass
{
    bool symmetricX = false;
    bool vinPoutX = false;
    bool vinPoutZ = false;
    double flowAngleZX = 0.0;
    double flowAngleZY = 0.0;
    double lastPressure = 0.0;
    int iterations = 2; // even: forward
    // A face whose u starts 0.3 higher.
    std::optional<std::uint64_t> raisedFace;
    bool keepResiduals = true;
};

std::unique_ptr<EFVsimple> closedPlanePass(const ClosedPlanePass& c, s_field& s)
{
    auto e = std::make_unique<EFVsimple>(setupFor(s, {0.0, 0.0, 0.0}));
    e->navierStokes = 1;
    e->symmetricX = c.symmetricX;
    e->vinPoutX = c.vinPoutX;
    e->vinPoutZ = c.vinPoutZ;
    e->vinPoutAxis = c.vinPoutX ? 1 : (c.vinPoutZ ? 3 : 0);
    e->flowAngleZX = c.flowAngleZX;
    e->flowAngleZY = c.flowAngleZY;
    e->inletVelocity = 0.5;
    e->numericalViscosity = 1.0;
    e->relaxVelocity = 0.5;
    e->nxy = e->nx * e->ny;
    e->iterations = c.iterations;
    e->keepResidualFields = c.keepResiduals;
    for (Vector* f : {&e->p, &e->u, &e->v, &e->w, &e->apU, &e->apV, &e->apW, &e->apBaseU, &e->apBaseV, &e->apBaseW,
                      &e->residualFieldU, &e->residualFieldV, &e->residualFieldW})
        f->resize(e->n);
    for (std::array<Vector, 3>* set : {&e->simplecDenominator, &e->baseSimplecDenominator})
        for (Vector& f : *set) {
            f.resize(e->n);
            f.fill(1.0);
        }
    for (IntVector* code : {&e->faceCode, &e->uNeighbourCode, &e->vNeighbourCode, &e->wNeighbourCode}) {
        code->resize(e->n);
        std::fill(code->at(0), code->at(0) + e->n, std::uint8_t{63});
    }
    for (std::uint64_t l = 0; l < e->n; ++l) {
        *e->apBaseU.at(l) = *e->apBaseV.at(l) = *e->apBaseW.at(l) = 6.0;
        *e->u.at(l) = 0.2 + 0.05 * static_cast<double>(l % 4);
        *e->v.at(l) = 0.1 * std::sin(static_cast<double>(l));
        *e->w.at(l) = 0.4 + 0.1 * std::cos(static_cast<double>(l));
        *e->p.at(l) = 0.01 * static_cast<double>(l);
    }
    *e->p.at(e->nx - 1) = c.lastPressure;
    if (c.raisedFace)
        *e->u.at(*c.raisedFace) += 0.3;
    for (Vector* f : {&e->residualFieldU, &e->residualFieldV, &e->residualFieldW})
        f->fill(-7.0);
    e->outletProfile.resize(c.vinPoutX ? e->ny * e->nz : e->nx * e->ny);
    e->outletProfile.fill(0.3);
    e->solveMomentum();
    return e;
}

TEST(MomentumEquations, InletFacesEndThePassAtTheirInletValueWithUnitDiagonalAndNoResidual)
{
    const double pi = std::acos(-1.0);
    struct Case
    {
        const char* name;
        ClosedPlanePass pass;
        int component;
        double value;
    };
    const Case cases[] = {
        {"x inlet, u", {false, true, false, 0.0, 0.0, 0.0, 2, std::nullopt, true}, 0, 0.5},
        {"z inlet, w, no angles", {false, false, true, 0.0, 0.0, 0.0, 2, std::nullopt, true}, 2, 0.5},
        {"z inlet, w, angles", {false, false, true, 30.0, 20.0, 0.0, 2, std::nullopt, true}, 2,
         0.5 * std::cos(30.0 / 180.0 * pi) * std::cos(20.0 / 180.0 * pi)},
        {"symmetric x, u", {true, false, false, 0.0, 0.0, 0.0, 2, std::nullopt, true}, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = open(3, 2, 3);
        const auto e = closedPlanePass(c.pass, *s);
        const Vector* phi[3] = {&e->u, &e->v, &e->w};
        const Vector* ap[3] = {&e->apU, &e->apV, &e->apW};
        const Vector* res[3] = {&e->residualFieldU, &e->residualFieldV, &e->residualFieldW};
        int faces = 0;
        for (std::uint64_t k = 0; k < e->nz; ++k)
            for (std::uint64_t j = 0; j < e->ny; ++j)
                for (std::uint64_t i = 0; i < e->nx; ++i) {
                    const std::uint64_t own = c.component == 0 ? i : k;
                    if (own != 0)
                        continue;
                    const std::uint64_t P = i + e->nx * (j + e->ny * k);
                    ++faces;
                    EXPECT_DOUBLE_EQ(*phi[c.component]->at(P), c.value) << P;
                    EXPECT_EQ(*ap[c.component]->at(P), 1.0) << P;
                    if (!c.pass.symmetricX) {
                        EXPECT_EQ(*res[c.component]->at(P), 0.0) << P;
                    }
                }
        EXPECT_GT(faces, 0);
    }
}

TEST(MomentumEquations, SymmetricFaceResidualCarriesNoPressureTerm)
{
    // The minus voxel of the face at i = 0 is the face's own voxel, so the
    // pressure across the periodic wrap (i = nx-1) takes no part, while the
    // next face (i = 1) does see the pressure of its minus voxel.
    auto residuals = [](double lastPressure) {
        auto s = open(3, 2, 3);
        ClosedPlanePass pass;
        pass.symmetricX = true;
        pass.lastPressure = lastPressure;
        const auto e = closedPlanePass(pass, *s);
        return std::array<double, 2>{*e->residualFieldU.at(0), *e->residualFieldU.at(2)};
    };
    const std::array<double, 2> base = residuals(0.0);
    const std::array<double, 2> raised = residuals(3.0);
    EXPECT_NE(base[0], 0.0);
    EXPECT_EQ(raised[0], base[0]);
    EXPECT_NEAR(raised[1] - base[1], -3.0, 1e-12);
}

TEST(MomentumEquations, TangentialFacesOnAZInletSeeTheInflowOfTheirComponentBelowThem)
{
    // Under a z inlet the u and v faces at k = 0 take 2 U sin(zx) and
    // 2 U cos(zx) sin(zy) below them, with weight 1/dz^2 in the diffusion
    // sum; with no angles that is 0. The u pass does not depend on zy, so
    // the first v face sees the angle through its bottom value alone.
    auto firstFaceResiduals = [](double zx, double zy) {
        auto s = open(3, 2, 3);
        ClosedPlanePass pass;
        pass.vinPoutZ = true;
        pass.flowAngleZX = zx;
        pass.flowAngleZY = zy;
        const auto e = closedPlanePass(pass, *s);
        return std::array<double, 3>{*e->residualFieldU.at(0), *e->residualFieldV.at(0), e->dz2};
    };
    const double pi = std::acos(-1.0);
    const std::array<double, 3> none = firstFaceResiduals(0.0, 0.0);
    const std::array<double, 3> tiltedX = firstFaceResiduals(30.0, 0.0);
    const std::array<double, 3> tiltedBoth = firstFaceResiduals(30.0, 20.0);
    EXPECT_NEAR(tiltedX[0] - none[0], 2.0 * 0.5 * std::sin(30.0 / 180.0 * pi) / none[2], 1e-12);
    EXPECT_EQ(tiltedBoth[0], tiltedX[0]);
    EXPECT_NEAR(tiltedBoth[1] - tiltedX[1],
                2.0 * 0.5 * std::cos(30.0 / 180.0 * pi) * std::sin(20.0 / 180.0 * pi) / none[2], 1e-12);
}

TEST(MomentumEquations, OddIterationsSweepBackwardFromTheLastFace)
{
    // Gauss-Seidel: the face visited first sees none of the others' updates,
    // the face visited last sees them all. A raised face in the first row of
    // the sweep, outside the stencil of its first face, thus changes the
    // residual of the last face visited only.
    const std::uint64_t n = 5;
    const std::uint64_t last = n * n * n - 1;
    auto residualsAtBothEnds = [n](int iterations, std::optional<std::uint64_t> raised) {
        auto s = open(int(n), int(n), int(n));
        ClosedPlanePass pass;
        pass.iterations = iterations;
        pass.raisedFace = raised;
        const auto e = closedPlanePass(pass, *s);
        return std::array<double, 2>{*e->residualFieldU.at(0), *e->residualFieldU.at(last)};
    };
    for (int iterations : {1, 2, 3}) {
        SCOPED_TRACE(iterations);
        const bool backward = iterations % 2 == 1;
        const std::size_t first = backward ? 1 : 0;
        // (1, 4, 4) backward, (3, 0, 0) forward.
        const std::uint64_t raised = backward ? 1 + n * (n - 1) + n * n * (n - 1) : n - 2;
        const std::array<double, 2> plain = residualsAtBothEnds(iterations, std::nullopt);
        const std::array<double, 2> moved = residualsAtBothEnds(iterations, raised);
        EXPECT_EQ(moved[first], plain[first]);
        EXPECT_NE(moved[1 - first], plain[1 - first]);
    }
}

// A y inlet in line mode: every row of a v line at j = 0 is a fixed row, so
// its active faces come out at the inlet value with residual 0 while the
// central coefficient keeps the assembled diagonal (6 in an all-fluid
// Stokes box); a face without an equation keeps its value, and the last
// face of a line stores no residual.
TEST(MomentumEquations, LinesOfAYInletAreFixedRowsKeepingTheirDiagonal)
{
    auto s = open(4, 3, 2);
    EFVsimple e(setupFor(*s, {0.0, 0.0, 0.0}));
    e.useTDMA = true;
    e.numericalViscosity = 1.0;
    e.vinPoutY = true;
    e.vinPoutAxis = 2;
    e.inletVelocity = 0.5;
    e.keepResidualFields = true;
    e.nxy = e.nx * e.ny;
    e.iterations = 2;
    for (Vector* f : {&e.p, &e.u, &e.v, &e.w, &e.apU, &e.apV, &e.apW, &e.apBaseU, &e.apBaseV, &e.apBaseW,
                      &e.residualFieldU, &e.residualFieldV, &e.residualFieldW})
        f->resize(e.n);
    for (IntVector* c : {&e.faceCode, &e.uNeighbourCode, &e.vNeighbourCode, &e.wNeighbourCode}) {
        c->resize(e.n);
        std::fill(c->at(0), c->at(0) + e.n, std::uint8_t{63});
    }
    for (std::uint64_t l = 0; l < e.n; ++l) {
        *e.apBaseU.at(l) = *e.apBaseV.at(l) = *e.apBaseW.at(l) = 6.0;
        *e.v.at(l) = 0.3 * std::sin(0.7 * static_cast<double>(l)) - 0.4;
        *e.p.at(l) = 0.05 * std::cos(1.1 * static_cast<double>(l));
        *e.residualFieldV.at(l) = -7.0;
    }
    e.outletProfile.resize(e.nx * e.nz);
    e.outletProfile.fill(0.5);
    const std::uint64_t idle = 1 + e.nx * e.ny * 1; // (1, 0, 1): no equation
    *e.faceCode.at(idle) = 0;
    *e.v.at(idle) = 0.9;
    e.solveMomentum();

    for (std::uint64_t k = 0; k < e.nz; ++k)
        for (std::uint64_t i = 0; i < e.nx; ++i) {
            SCOPED_TRACE("i = " + std::to_string(i) + ", k = " + std::to_string(k));
            const std::uint64_t P = i + e.nx * e.ny * k;
            if (P == idle) {
                EXPECT_EQ(*e.v.at(P), 0.9);
                EXPECT_EQ(*e.residualFieldV.at(P), -7.0);
                continue;
            }
            EXPECT_DOUBLE_EQ(*e.v.at(P), 0.5);
            EXPECT_EQ(*e.apV.at(P), 6.0);
            EXPECT_EQ(*e.residualFieldV.at(P), i + 1 == e.nx ? -7.0 : 0.0);
        }
}

TEST(MomentumEquations, ResidualFieldsAreWrittenOnlyWhenKept)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        auto s = open(3, 2, 3);
        ClosedPlanePass pass;
        pass.keepResiduals = keep;
        const auto e = closedPlanePass(pass, *s);
        EXPECT_GT(e->momentumResidualU, 0.0);
        for (const Vector* f : {&e->residualFieldU, &e->residualFieldV, &e->residualFieldW})
            for (std::uint64_t l = 0; l < e->n; ++l)
                EXPECT_EQ(*f->at(l) == -7.0, !keep) << l;
    }
}

} // namespace
} // namespace tessaro::pdesolver
