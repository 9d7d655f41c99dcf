#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

using Coordinates = std::array<std::uint64_t, 3>;

std::shared_ptr<OverlapVolumeB> makeStructure(const Coordinates& n, const std::function<bool(const Coordinates&)>& solid)
{
    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(n[0], n[1], n[2], several ? 2 : 0, several ? 1 : 0);
    for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
        for (std::uint64_t j = 0; j < n[1]; ++j)
            for (std::uint64_t k = 0; k < n[2]; ++k)
                *grid->at(grid->lowerOverlap() + i, j, k) = solid({grid->firstPlane() + i, j, k}) ? 1 : 0;
    grid->exchangeOverlap();
    return grid;
}

void fillAll(OverlapVolumeD& f, const std::function<double(const Coordinates&)>& value)
{
    for (std::uint64_t l = 0; l < f.localPlanes(); ++l) {
        const std::uint64_t x = (f.firstPlane() + f.nx() + l - f.lowerOverlap()) % f.nx();
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k)
                *f.at(l, j, k) = value({x, j, k});
    }
}

template <typename F>
void forOwnCells(const OverlapVolumeD& f, F&& check)
{
    for (std::uint64_t i = 0; i < f.ownPlanes(); ++i)
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k)
                check(Coordinates{f.firstPlane() + i, j, k}, f.index(f.lowerOverlap() + i, j, k));
}

double globalSum(double local)
{
    double sum = 0.0;
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return sum;
}

double globalMax(double local)
{
    double result = 0.0;
    MPI_Allreduce(&local, &result, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return result;
}

// A solver with its coefficients set up as the frame does before the first
// iteration.
struct Prepared
{
    std::shared_ptr<OverlapVolumeB> grid;
    std::unique_ptr<EFVsimple> solver;
    EFVsimple::SweepState step;
};

Prepared prepare(const pdesolver::EFVsimpleSetup& setup, const Coordinates& n,
                 const std::function<bool(const Coordinates&)>& solid, bool tdma,
                 const std::function<void(EFVsimple&)>& fillFields, int navierStokes = 1)
{
    Prepared r;
    r.grid = makeStructure(n, solid);
    pdesolver::EFVsimpleSetup s = setup;
    s.navierStokes = navierStokes;
    s.useTDMA = tdma;
    r.solver = std::make_unique<EFVsimple>(s, r.grid);
    EFVsimple& a = *r.solver;
    a.numericalViscosity = 1.0;
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    fillFields(a);
    a.prepareCoefficients(*r.grid);
    r.grid->exchangeOverlap();
    a.prepareCoefficients(*r.grid, r.step.sources);
    for (OverlapVolumeB* b : {a.cellFlags.get(), a.couplingMaskU.get(), a.couplingMaskV.get(), a.couplingMaskW.get()})
        b->exchangeOverlap();
    r.step.prepareLines(n[2]);
    return r;
}

// One momentum step of the frame: the three sweeps, each followed by its
// exchange.
void momentumIteration(EFVsimple& a, EFVsimple::SweepState& step)
{
    ++a.iterationCount;
    step.residualSquareSum = 0.0;
    OverlapVolumeD* fields[3] = {a.u.get(), a.v.get(), a.w.get()};
    for (int c = 0; c < 3; ++c) {
        a.momentumSweep(c, step);
        fields[c]->exchangeOverlap();
    }
}

struct ChannelCase
{
    bool tdma;
    std::uint64_t nz;
    int powerLaw;
};

// From rest, the sweeps alone (p = 0) reach the discrete channel flow
// between plates (solid row y = 0, H = 5 pore rows, source s):
// u(t) = s/2 (t - 1/2)(H - t + 1/2) + s/8, on any number of processes and on
// both paths, z-lines of one, two and three cells included. Convection does
// not change it: u does not vary along x. With nz = 1 (z flat) the line path
// must not move a z pair out of a sum that holds none.
TEST(EFVsimpleMomentumTest, SweepsFromRestReachTheDiscreteChannelFlow)
{
    const ChannelCase cases[] = {{false, 3, 0}, {true, 3, 0}, {true, 1, 0}, {true, 2, 1}, {false, 2, 1}};
    for (const ChannelCase& c : cases) {
        const Coordinates n{10, 6, c.nz};
        const double source = 0.2;
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        auto solid = [](const Coordinates& x) { return x[1] == 0; };
        Prepared r = prepare(s, n, solid, c.tdma, [](EFVsimple& a) {
            // Solid cells keep their values.
            fillAll(*a.u, [](const Coordinates& x) { return x[1] == 0 ? 5.0 : 0.0; });
        });
        EFVsimple& a = *r.solver;
        a.powerLaw = c.powerLaw;
        r.step.sources = {source, 0.0, 0.0};
        r.step.relaxation = 0.9;
        double firstResidual = 0.0;
        for (int it = 0; it < 400; ++it) {
            momentumIteration(a, r.step);
            if (it == 0)
                firstResidual = globalSum(r.step.residualSquareSum);
        }
        const std::string label = std::string(c.tdma ? "line" : "point") + " path, nz " + std::to_string(c.nz);
        EXPECT_GT(firstResidual, 1e-3) << label;
        EXPECT_LT(globalSum(r.step.residualSquareSum), 1e-20) << label;
        double worst = 0.0;
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            const double t = double(x[1]);
            const double exact = x[1] == 0 ? 5.0 : source / 2.0 * (t - 0.5) * (5.0 - t + 0.5) + source / 8.0;
            worst = std::max({worst, std::fabs((*a.u)[e] - exact), std::fabs((*a.v)[e]), std::fabs((*a.w)[e])});
        });
        EXPECT_LT(globalMax(worst), 1e-9) << label;
    }
}

// Line path: the SIMPLE iteration with convection sums the residual of every
// row of a z-line; the other variants leave the last row out (its residual
// field entry keeps its old value).
TEST(EFVsimpleMomentumTest, LineRowsThatReportTheirResidualDependOnTheVariant)
{
    struct Case
    {
        const char* name;
        int variant;
        int navierStokes;
        bool lastRowCounts;
    };
    const Case cases[] = {
        {"SIMPLE, Navier-Stokes", 0, 1, true},
        {"SIMPLE, Stokes", 0, 0, false},
        {"SIMPLEC, Navier-Stokes", 1, 1, false},
    };
    for (const Case& c : cases) {
        const Coordinates n{10, 6, 4};
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.variant = c.variant;
        Prepared r = prepare(
            s, n, [](const Coordinates& x) { return x[1] == 0; }, true,
            [](EFVsimple& a) { fillAll(*a.u, [](const Coordinates&) { return 0.0; }); }, c.navierStokes);
        EFVsimple& a = *r.solver;
        r.step.sources = {0.2, 0.0, 0.0};
        r.step.relaxation = 0.9;
        OverlapVolumeD residual(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
        fillAll(residual, [](const Coordinates&) { return -7.0; });
        r.step.residual = {&residual, nullptr, nullptr};
        r.step.residualSquareSum = 0.0;
        ++a.iterationCount;
        a.momentumSweep(0, r.step);
        double rows = 0.0;
        double lastRows = 0.0;
        double lastRowSentinels = 0.0;
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            if (x[2] + 1 == n[2]) {
                lastRowSentinels += residual[e] == -7.0 ? 1.0 : 0.0;
                lastRows += residual[e] == -7.0 ? 0.0 : residual[e] * residual[e];
            } else {
                rows += residual[e] * residual[e];
            }
        });
        EXPECT_GT(globalSum(rows), 1e-3) << c.name;
        if (c.lastRowCounts) {
            // The fluid cells of the last rows carry a residual of their own.
            EXPECT_GT(globalSum(lastRows), 1e-3) << c.name;
            EXPECT_EQ(globalSum(lastRowSentinels), 0.0) << c.name;
        } else {
            EXPECT_EQ(globalSum(lastRowSentinels), double(n[0] * n[1])) << c.name;
        }
        const double expected = globalSum(rows) + globalSum(lastRows);
        EXPECT_NEAR(globalSum(r.step.residualSquareSum), expected, 1e-12 * expected) << c.name;
    }
}

// VinPout x: after the u sweep every active u of the inlet plane is the
// inlet velocity with residual 0; the point path stores 1 as its main
// coefficient, the line path the assembled one. A point sweep with the
// relaxation 0 moves no other u, but still sets the inlet rows and sums the
// residuals.
TEST(EFVsimpleMomentumTest, InletRowsTakeTheInletVelocity)
{
    const struct
    {
        const char* name;
        bool tdma;
        double relaxation;
    } cases[] = {{"point", false, 0.5}, {"line", true, 0.5}, {"point, relaxation 0", false, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Coordinates n{10, 4, 3};
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.vinPout = {true, false, false};
        s.inletVelocity = 2.0;
        Prepared r = prepare(s, n, [](const Coordinates&) { return false; }, c.tdma,
                             [](EFVsimple& a) { fillAll(*a.u, [](const Coordinates&) { return 1.0; }); });
        EFVsimple& a = *r.solver;
        a.inletFlux = 2.0 * 12.0;
        Vector profile;
        a.computeOutletProfile(profile);
        r.step.outletProfile = &profile;
        r.step.relaxation = c.relaxation;
        OverlapVolumeD residual(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
        fillAll(residual, [](const Coordinates&) { return -7.0; });
        r.step.residual = {&residual, nullptr, nullptr};
        ++a.iterationCount;
        a.momentumSweep(0, r.step);
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            if (x[0] != 0) {
                if (c.relaxation == 0.0) {
                    EXPECT_EQ((*a.u)[e], 1.0) << x[0] << x[1] << x[2];
                }
                return;
            }
            EXPECT_EQ((*a.u)[e], 2.0);
            EXPECT_EQ(residual[e], 0.0);
            if (!c.tdma) {
                EXPECT_EQ((*a.mainCoeffU)[e], 1.0);
            } else {
                EXPECT_GT((*a.mainCoeffU)[e], 1.0);
            }
        });
        EXPECT_GT(globalSum(r.step.residualSquareSum), 1e-3);
    }
}

// Cells without a u row keep their u: a solid cell (flags 0), a fluid cell
// whose W neighbour is solid, and a fluid cell marked as excluded (flags 64
// and above). The line path gives them the identity row with residual 0, the
// point path skips them.
TEST(EFVsimpleMomentumTest, CellsWithoutARowKeepTheirVelocity)
{
    for (bool tdma : {false, true}) {
        SCOPED_TRACE(tdma ? "line" : "point");
        const Coordinates n{10, 4, 3};
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        Prepared r = prepare(s, n, [](const Coordinates& x) { return x[0] == 3; }, tdma,
                             [](EFVsimple& a) { fillAll(*a.u, [](const Coordinates&) { return 1.0; }); });
        EFVsimple& a = *r.solver;
        const auto excluded = [](const Coordinates& x) { return x[0] == 6 && x[1] == 1; };
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            if (excluded(x))
                (*a.cellFlags)[e] = static_cast<std::uint8_t>((*a.cellFlags)[e] | 64U);
        });
        a.cellFlags->exchangeOverlap();
        r.step.sources = {0.2, 0.0, 0.0};
        OverlapVolumeD residual(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
        fillAll(residual, [](const Coordinates&) { return -7.0; });
        r.step.residual = {&residual, nullptr, nullptr};
        ++a.iterationCount;
        a.momentumSweep(0, r.step);
        double moved = 0.0;
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            if (x[0] == 3 || x[0] == 4 || excluded(x)) {
                EXPECT_EQ((*a.u)[e], 1.0) << x[0] << x[1] << x[2];
                EXPECT_EQ(residual[e], tdma ? 0.0 : -7.0) << x[0] << x[1] << x[2];
            } else {
                moved = std::max(moved, std::fabs((*a.u)[e] - 1.0));
            }
        });
        EXPECT_GT(globalMax(moved), 1e-3);
    }
}

// Point path: an odd iteration visits the columns from the top. In columns
// of w coupled only along z (every other column in x and y solid), the
// Gauss-Seidel sweep from the top with the force reversed is the mirror
// image, with the sign reversed, of the sweep from the bottom.
TEST(EFVsimpleMomentumTest, OddIterationsSweepTheColumnsFromTheTop)
{
    const Coordinates n{4, 2, 6};
    const auto solid = [](const Coordinates& x) { return x[0] % 2 == 1 || x[1] == 1; };
    std::array<std::vector<double>, 2> columns;
    for (int odd = 0; odd < 2; ++odd) {
        pdesolver::EFVsimpleSetup s;
        s.force = {0.0, 0.0, 1.0};
        Prepared r = prepare(s, n, solid, false, [](EFVsimple& a) {
            fillAll(*a.w, [](const Coordinates&) { return 0.0; });
        });
        EFVsimple& a = *r.solver;
        const double source = odd ? -0.2 : 0.2;
        r.step.sources = {0.0, 0.0, source};
        r.step.relaxation = 0.7;
        a.iterationCount = odd ? 0 : 1;
        ++a.iterationCount;
        a.momentumSweep(2, r.step);
        // The column of the own slab at x = 0 or 2, y = 0, on whichever
        // process holds it; the others contribute zeros.
        std::vector<double> local(2 * n[2], 0.0);
        forOwnCells(*a.w, [&](const Coordinates& x, std::uint64_t e) {
            if (!solid(x))
                local[x[0] / 2 * n[2] + x[2]] = (*a.w)[e];
        });
        columns[odd].assign(local.size(), 0.0);
        MPI_Allreduce(local.data(), columns[odd].data(), int(local.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    }
    for (std::uint64_t c = 0; c < 2; ++c) {
        const double* up = columns[0].data() + c * n[2];
        const double* down = columns[1].data() + c * n[2];
        // The order shows: the last face visited has seen the others move.
        EXPECT_GT(up[n[2] - 1] - up[0], 1e-3 * up[0]) << c;
        for (std::uint64_t k = 0; k < n[2]; ++k)
            EXPECT_NEAR(down[k], -up[n[2] - 1 - k], 1e-12 * std::fabs(up[k]) + 1e-15) << c << " " << k;
    }
}

// Symmetric y: the v rows of y = 0 are fixed at 0; on the line path their
// residual is -v before the sweep.
TEST(EFVsimpleMomentumTest, SymmetricEndRowsAreFixedAtZero)
{
    for (bool tdma : {false, true}) {
        const Coordinates n{10, 4, 3};
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.symmetric = {false, true, false};
        Prepared r = prepare(s, n, [](const Coordinates&) { return false; }, tdma,
                             [](EFVsimple& a) { fillAll(*a.v, [](const Coordinates&) { return 0.5; }); });
        EFVsimple& a = *r.solver;
        OverlapVolumeD residual(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
        r.step.residual = {nullptr, &residual, nullptr};
        ++a.iterationCount;
        a.momentumSweep(1, r.step);
        forOwnCells(*a.v, [&](const Coordinates& x, std::uint64_t e) {
            if (x[1] != 0)
                return;
            EXPECT_EQ((*a.v)[e], 0.0) << (tdma ? "line" : "point");
            if (tdma && x[2] + 1 < n[2]) {
                EXPECT_EQ(residual[e], -0.5);
            }
        });
    }
}

// Symmetric x, point path: the faces of x = 0 are fixed at 0 with main
// coefficient 1, and their residual, summed like any other, is
// D + f_x - a_P u with u_-x = -u[c+x] and no pressure term, although p
// varies along x. The face visited first sees only the start values.
TEST(EFVsimpleMomentumTest, SymmetricFirstFacesAreFixedWithUnitDiagonal)
{
    const Coordinates n{6, 3, 4};
    pdesolver::EFVsimpleSetup s;
    s.force = {0.3, 0.0, 0.0};
    s.symmetric = {true, false, false};
    Prepared r = prepare(s, n, [](const Coordinates&) { return false; }, false,
                         [](EFVsimple& a) {
                             fillAll(*a.u, [](const Coordinates& x) { return 1.0 + 0.5 * double(x[0]); });
                             fillAll(*a.p, [](const Coordinates& x) { return 2.0 * double(x[0]); });
                         },
                         0);
    EFVsimple& a = *r.solver;
    OverlapVolumeD residual(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
    r.step.residual = {&residual, nullptr, nullptr};
    // The values of the first face, x = y = z = 0, before the sweep: an even
    // iteration visits it first.
    double expected = 0.0;
    bool ownsFirst = false;
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        if (x != Coordinates{0, 0, 0})
            return;
        ownsFirst = true;
        const std::uint8_t mask = (*a.couplingMaskU)[e];
        ASSERT_EQ(mask & 3U, 3U) << "both x couplings of the first face";
        // +x, -x, +y, -y, +z, -z with u = 1 + x / 2: u[c+x] = 1.5, mirrored.
        const double values[6] = {1.5, -1.5, 1.0, 1.0, 1.0, 1.0};
        for (int bit = 0; bit < 6; ++bit)
            if (mask & (1U << bit))
                expected += values[bit];
        expected += r.step.sources[0] - (*a.mainCoeffU)[e] * 1.0;
    });
    a.iterationCount = 2;
    a.momentumSweep(0, r.step);
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        if (x[0] != 0)
            return;
        EXPECT_EQ((*a.u)[e], 0.0) << x[1] << x[2];
        EXPECT_EQ((*a.mainCoeffU)[e], 1.0) << x[1] << x[2];
        if (x[1] == 0 && x[2] == 0) {
            EXPECT_NEAR(residual[e], expected, 1e-14);
        }
    });
    if (ownsFirst) {
        EXPECT_NE(expected, 0.0);
    }
}

// z inlet: the tangential inflow values 2 V sin(zx) of u and
// 2 V cos(zx) sin(zy) of v enter the diffusion sum of the faces at z = 0, w
// is fixed there at V cos(zx) cos(zy). From rest with relaxation 0 nothing
// else moves and no convection arises, so the residual of a face at z = 0 is
// that value alone (unit spacings).
TEST(EFVsimpleMomentumTest, FlowAnglesSetTheInflowAtAZInlet)
{
    const struct
    {
        double zx, zy;
    } cases[] = {{0.0, 0.0}, {30.0, 0.0}, {0.0, 45.0}, {30.0, 20.0}};
    const double V = 2.0;
    const double degree = std::acos(-1.0) / 180.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.zx) + " " + std::to_string(c.zy));
        const Coordinates n{4, 3, 5};
        pdesolver::EFVsimpleSetup s;
        s.vinPout = {false, false, true};
        s.inletVelocity = V;
        Prepared r = prepare(s, n, [](const Coordinates&) { return false; }, false, [](EFVsimple&) {});
        EFVsimple& a = *r.solver;
        a.flowAngleZX = c.zx;
        a.flowAngleZY = c.zy;
        r.step.relaxation = 0.0;
        OverlapVolumeD ru(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
        OverlapVolumeD rv(n[0], n[1], n[2], a.lowerOverlapWidth, a.upperOverlapWidth);
        r.step.residual = {&ru, &rv, nullptr};
        a.iterationCount = 1;
        for (int component = 0; component < 3; ++component)
            a.momentumSweep(component, r.step);
        const double tangential[2] = {2.0 * V * std::sin(c.zx * degree),
                                      2.0 * V * std::cos(c.zx * degree) * std::sin(c.zy * degree)};
        const OverlapVolumeD* residuals[2] = {&ru, &rv};
        const OverlapVolumeB* masks[2] = {a.couplingMaskU.get(), a.couplingMaskV.get()};
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            if (x[2] != 0)
                return;
            EXPECT_NEAR((*a.w)[e], V * std::cos(c.zx * degree) * std::cos(c.zy * degree), 1e-15);
            for (int t = 0; t < 2; ++t) {
                ASSERT_NE((*masks[t])[e] & 32U, 0U) << "the -z coupling at the inlet";
                EXPECT_NEAR((*residuals[t])[e], tangential[t], 1e-14) << t << " at " << x[0] << x[1];
            }
        });
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
