// The switches of the SIMPLE iteration against what each must do: line and
// point relaxation solve the same equations, the inflow angles set the
// direction of the inflow, the reference pressure pins the pressure at the
// first cell, and the periodic divergence lets the last layer of a closed
// axis see the inlet faces, so that its right-hand side balances over the box.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"
#include "tools/pdesolver/solvers/FFTVolume.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using namespace simpletest;

// A SIMPLE Stokes run with force 0.01 along the given axis; adjust changes
// the set-up before the solver is built.
struct OptionCase : DriverRun
{
    OptionCase(std::unique_ptr<s_field> g, int axis, const std::function<void(EFVsimpleSetup&)>& adjust = {})
        : DriverRun(std::move(g))
    {
        EFVsimpleSetup s;
        s.solverName = "SFTStokes";
        s.structure = grid.get();
        s.voxelLength = kL;
        s.viscosity = 1e-3;
        s.density = 1000.0;
        s.pressureDifference = 0.01 * 1000.0 * 8.0;
        s.force[static_cast<std::size_t>(axis)] = 0.01;
        if (adjust)
            adjust(s);
        solver = std::make_unique<EFVsimple>(s);
        params = runParams(1.0, 0.7, 0.3, 1e-10);
    }
};

double largestMagnitude(const Vector& f)
{
    double m = 0.0;
    for (std::uint64_t l = 0; l < f.count(); ++l)
        m = std::max(m, std::fabs(*f.at(l)));
    return m;
}

void expectSameFields(const EFVsimple& a, const EFVsimple& b, double relative)
{
    const Vector* fa[4] = {&a.u, &a.v, &a.w, &a.p};
    const Vector* fb[4] = {&b.u, &b.v, &b.w, &b.p};
    const char* names[4] = {"u", "v", "w", "p"};
    const double scale = std::max({largestMagnitude(a.u), largestMagnitude(a.v), largestMagnitude(a.w)});
    ASSERT_GT(scale, 0.0);
    for (int f = 0; f < 4; ++f) {
        const double tolerance = relative * std::max(scale, largestMagnitude(*fa[f]));
        for (std::uint64_t l = 0; l < a.n; ++l)
            ASSERT_NEAR(*fa[f]->at(l), *fb[f]->at(l), tolerance) << names[f] << " at " << l;
    }
}

// The iteration alone, as the driver starts it but without its shortcut for
// a domain without solid voxels and without its pressure normalisation.
void iterate(OptionCase& c)
{
    EFVsimple& s = *c.solver;
    const DurozoZUVParams& d = c.params;
    s.stoppingToleranceType = d.stoppingToleranceType;
    s.useTolerance = d.useTolerance;
    s.useMaxIterations = d.useMaxIterations;
    s.numericalViscosity = d.numericalViscosity;
    s.flowAngleZX = d.flowAngleZX;
    s.flowAngleZY = d.flowAngleZY;
    SimpleIterationParams it;
    it.bodyForce = {s.forceX / s.numericalViscosity, s.forceY / s.numericalViscosity,
                    s.forceZ / s.numericalViscosity};
    it.relaxVelocity = d.relaxationVelocity;
    it.relaxPressure = d.relaxationPressure;
    it.maxIterations = d.maxIterations;
    it.tolerance = d.stoppingTolerance;
    it.numberOfCheckPoints = d.numberOfCheckPoints;
    s.EFVsolversource(*c.grid, it);
}

// A wall at the top and a block in the way, so that all three components
// flow; the first cell is fluid.
std::unique_ptr<s_field> blockedDuct()
{
    return makeStructure(10, 4, 6, [](int i, int j, int k) {
        return k == 5 || (i >= 4 && i <= 5 && j >= 1 && j <= 2 && k >= 2 && k <= 3);
    });
}

TEST(SimpleOptions, LineAndPointRelaxationGiveTheSameInletFlowOnAnisotropicVoxels)
{
    // hx != hy != hz: the outlet value of the last u face of a line enters
    // with 1/hx^2 like every x neighbour, in both relaxations.
    auto run = [](bool lines) {
        auto c = std::make_unique<OptionCase>(blockedDuct(), 0, [lines](EFVsimpleSetup& s) {
            s.boxel = {1.6, 1.0, 0.7};
            s.useTDMA = lines;
        });
        runWithVelocityInlet(*c);
        return c;
    };
    const auto points = run(false);
    const auto lines = run(true);
    ASSERT_EQ(points->solver->flag, 0);
    ASSERT_EQ(lines->solver->flag, 0);
    expectSameFields(*points->solver, *lines->solver, 1e-6);
    // Both carry the inlet flux through every plane.
    for (const auto* c : {points.get(), lines.get()}) {
        const EFVsimple& s = *c->solver;
        const double inflow = s.inletFlux;
        ASSERT_NEAR(inflow, 24.0, 1e-12);
        for (std::uint64_t i = 0; i < s.nx; ++i) {
            double flux = 0.0;
            for (std::uint64_t l = i; l < s.n; l += s.nx)
                flux += *s.u.at(l);
            EXPECT_NEAR(flux, inflow, 1e-6 * inflow) << "plane " << i;
        }
    }
}

TEST(SimpleOptions, InflowAnglesTiltTheInflowOfAZInlet)
{
    // An empty box, periodic across the flow: the tilted inflow crosses it
    // unchanged, as the vector (sin zx, cos zx sin zy, cos zx cos zy).
    const double zx = 20.0, zy = -35.0;
    for (bool lines : {false, true}) {
        OptionCase c(makeStructure(4, 3, 8, [](int, int, int) { return false; }), 2,
                     [lines](EFVsimpleSetup& s) { s.useTDMA = lines; });
        c.solver->vinPoutZ = true;
        c.solver->inletVelocity = 1.0;
        c.solver->meanVelocity = 0.1;
        c.solver->meanVelocityGiven = true;
        c.params.flowAngleZX = zx;
        c.params.flowAngleZY = zy;
        iterate(c);
        const EFVsimple& s = *c.solver;
        ASSERT_EQ(s.flag, 0) << "lines " << lines;
        const double a = zx / 180.0 * M_PI;
        const double b = zy / 180.0 * M_PI;
        const double V = s.inletVelocity;
        for (std::uint64_t l = 0; l < s.n; ++l) {
            ASSERT_NEAR(*s.u.at(l), V * std::sin(a), 1e-7) << "u at " << l << " lines " << lines;
            ASSERT_NEAR(*s.v.at(l), V * std::cos(a) * std::sin(b), 1e-7) << "v at " << l << " lines " << lines;
            ASSERT_NEAR(*s.w.at(l), V * std::cos(a) * std::cos(b), 1e-7) << "w at " << l << " lines " << lines;
        }
    }
}

// Runs of one structure with an option off and on.
struct OptionPair
{
    const char* name;
    std::function<std::unique_ptr<s_field>()> structure;
    bool inlet; // velocity inlet on x
    bool lines;
};

std::unique_ptr<OptionCase> optionRun(const OptionPair& c, const std::function<void(EFVsimpleSetup&)>& option)
{
    auto run = std::make_unique<OptionCase>(c.structure(), 0, [&](EFVsimpleSetup& s) {
        s.useTDMA = c.lines;
        if (option)
            option(s);
    });
    if (c.inlet) {
        run->solver->vinPoutX = true;
        run->solver->inletVelocity = 1.0;
    }
    iterate(*run);
    return run;
}

const OptionPair optionPairs[] = {
    {"periodic, points", obstacles, false, false},
    {"periodic, lines", obstacles, false, true},
    // The line sweep of the relaxed mode solves the first cell like any
    // other, so an inlet run pins it only with point relaxation.
    {"inlet, points", blockedDuct, true, false},
};

TEST(SimpleOptions, ReferencePressureHoldsThePressureOfTheFirstCell)
{
    for (const OptionPair& c : optionPairs) {
        const auto free = optionRun(c, {});
        const auto pinned = optionRun(c, [](EFVsimpleSetup& s) { s.referencePressureAtZero = true; });
        ASSERT_EQ(free->solver->flag, 0) << c.name;
        ASSERT_EQ(pinned->solver->flag, 0) << c.name;
        const EFVsimple& a = *free->solver;
        const EFVsimple& b = *pinned->solver;
        // The first cell keeps its initial pressure exactly; the field is the
        // free one shifted by a constant.
        EXPECT_EQ(*b.p.at(0), 0.0) << c.name;
        EXPECT_NE(*a.p.at(0), 0.0) << c.name;
        const double scale = std::max(largestMagnitude(a.p), largestMagnitude(a.u));
        for (std::uint64_t l = 0; l < a.n; ++l) {
            // Solid cells keep their pressure of 0.
            if (pinned->grid->at(l) != 0)
                continue;
            ASSERT_NEAR(*b.p.at(l), *a.p.at(l) - *a.p.at(0), 1e-6 * scale) << c.name << ": p at " << l;
            ASSERT_NEAR(*b.u.at(l), *a.u.at(l), 1e-6 * scale) << c.name << ": u at " << l;
            ASSERT_NEAR(*b.w.at(l), *a.w.at(l), 1e-6 * scale) << c.name << ": w at " << l;
        }
    }
}

TEST(SimpleOptions, PeriodicDivergenceChangesNothingWithoutAClosedPlane)
{
    for (const OptionPair& c : optionPairs) {
        if (c.inlet)
            continue;
        const auto plain = optionRun(c, {});
        const auto periodic = optionRun(c, [](EFVsimpleSetup& s) { s.addDivergencePeriodic = true; });
        ASSERT_EQ(plain->solver->flag, 0) << c.name;
        const EFVsimple& a = *plain->solver;
        const EFVsimple& b = *periodic->solver;
        // Both right-hand sides are the periodic divergence: the runs are
        // the same to the last bit.
        EXPECT_EQ(a.iterations, b.iterations) << c.name;
        for (std::uint64_t l = 0; l < a.n; ++l) {
            ASSERT_EQ(*a.u.at(l), *b.u.at(l)) << c.name << ": u at " << l;
            ASSERT_EQ(*a.w.at(l), *b.w.at(l)) << c.name << ": w at " << l;
            ASSERT_EQ(*a.p.at(l), *b.p.at(l)) << c.name << ": p at " << l;
        }
    }
}

TEST(SimpleOptions, PeriodicDivergenceLetsTheLastLayerSeeTheInletFaces)
{
    // One FFT step on a field whose outlet values differ from its inlet
    // faces. The step solves L p' = f on the periodic grid; f is the
    // divergence with the outlet values at x = nx - 1, or, with the option,
    // the plain periodic divergence, whose sum over the box is 0: what
    // leaves the last layer enters the first.
    const std::uint64_t nx = 6, ny = 4, nz = 5;
    const std::array<double, 3> h{1.3, 1.0, 0.8};
    for (bool periodic : {false, true}) {
        auto grid = makeStructure(6, 4, 5, [](int, int, int) { return false; });
        EFVsimpleSetup setup;
        setup.solverName = "SFTStokes";
        setup.structure = grid.get();
        setup.boxel = h;
        setup.force = {0.01, 0.0, 0.0};
        setup.vinPout = {true, false, false};
        setup.addDivergencePeriodic = periodic;
        EFVsimple s(setup);
        const std::uint64_t n = nx * ny * nz;
        for (Vector* f : {&s.u, &s.v, &s.w, &s.pCorr})
            f->resize(n);
        s.outletProfile.resize(ny * nz);
        for (std::uint64_t l = 0; l < n; ++l) {
            *s.u.at(l) = 1.0 + 0.1 * std::sin(0.7 * static_cast<double>(l));
            *s.v.at(l) = 0.2 * std::cos(1.3 * static_cast<double>(l));
            *s.w.at(l) = 0.1 * std::sin(2.1 * static_cast<double>(l));
        }
        for (std::uint64_t b = 0; b < ny * nz; ++b)
            *s.outletProfile.at(b) = 0.5 + 0.05 * static_cast<double>(b);
        s.fft = std::make_unique<FFTVolume>(std::array<std::uint64_t, 3>{nx, ny, nz}, h, true,
                                            std::array<std::int32_t, 3>{0, 0, 0}, 1);
        s.fftPhase = true;
        s.solvePressureCorrection();

        auto at = [&](const Vector& f, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
            return *f.at(i % nx + nx * (j % ny + ny * (k % nz)));
        };
        std::vector<double> rhs(n);
        double sum = 0.0;
        for (std::uint64_t k = 0; k < nz; ++k)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t i = 0; i < nx; ++i) {
                    double east = at(s.u, i + 1, j, k);
                    if (i + 1 == nx && !periodic)
                        east = *s.outletProfile.at(j + ny * k);
                    const double f = (east - at(s.u, i, j, k)) / h[0] +
                                     (at(s.v, i, j + 1, k) - at(s.v, i, j, k)) / h[1] +
                                     (at(s.w, i, j, k + 1) - at(s.w, i, j, k)) / h[2];
                    rhs[i + nx * (j + ny * k)] = f;
                    sum += f;
                }
        const double mean = sum / static_cast<double>(n);
        if (periodic)
            EXPECT_NEAR(mean, 0.0, 1e-14);
        else
            EXPECT_GT(std::fabs(mean), 1e-3);
        for (std::uint64_t k = 0; k < nz; ++k)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t i = 0; i < nx; ++i) {
                    const double c = at(s.pCorr, i, j, k);
                    const double L = (at(s.pCorr, i + 1, j, k) - 2.0 * c + at(s.pCorr, i + nx - 1, j, k)) / (h[0] * h[0]) +
                                     (at(s.pCorr, i, j + 1, k) - 2.0 * c + at(s.pCorr, i, j + ny - 1, k)) / (h[1] * h[1]) +
                                     (at(s.pCorr, i, j, k + 1) - 2.0 * c + at(s.pCorr, i, j, k + nz - 1)) / (h[2] * h[2]);
                    ASSERT_NEAR(L, rhs[i + nx * (j + ny * k)] - mean, 1e-10)
                        << "periodic " << periodic << " at " << i << " " << j << " " << k;
                }
    }
}

} // namespace
} // namespace tessaro::pdesolver
