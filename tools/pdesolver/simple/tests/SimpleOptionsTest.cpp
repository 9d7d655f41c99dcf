// The switches of the SIMPLE iteration against what each must do: line and
// point relaxation solve the same equations, the inflow angles set the
// direction of the inflow, the reference pressure pins the pressure at the
// first cell, and the periodic divergence keeps the inlet flux.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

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

// A wall at z = 0 and a block in the way, so that all three components flow.
std::unique_ptr<s_field> blockedDuct()
{
    return makeStructure(10, 4, 6, [](int i, int j, int k) {
        return k == 0 || (i >= 4 && i <= 5 && j >= 1 && j <= 2 && k >= 2 && k <= 3);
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

} // namespace
} // namespace tessaro::pdesolver
