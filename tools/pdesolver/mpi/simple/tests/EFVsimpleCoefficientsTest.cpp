#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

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

template <typename T>
void fillAll(OverlapVolume<T>& f, const std::function<T(const Coordinates&)>& value)
{
    for (std::uint64_t l = 0; l < f.localPlanes(); ++l) {
        const std::uint64_t x = (f.firstPlane() + f.nx() + l - f.lowerOverlap()) % f.nx();
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k)
                *f.at(l, j, k) = value({x, j, k});
    }
}

// Calls check(global cell, local index) for every own cell.
template <typename T, typename F>
void forOwnCells(const OverlapVolume<T>& f, F&& check)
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

struct ChannelCase
{
    std::uint64_t nz;
    double slipLength;
    int powerLaw;
    std::array<double, 3> h;
};

// Flow along x between plates: row y = 0 is solid, rows 1 ... H pore,
// periodic in y. The discrete solution of the momentum equation with the
// wall ghost -sigma·u (sigma the slip factor) and source s is
// u(t) = hy^2 (s/2 (t - 1/2)(H - t + 1/2) + c), c = s/4 ((H + 1/2) - sigma (H - 1/2)) / (1 + sigma),
// t = y: its initial residual vanishes in every row, which checks the
// diffusion couplings, the masks, the wall terms and the diagonal together.
TEST(EFVsimpleCoefficientsTest, DiscreteChannelFlowHasZeroInitialResidual)
{
    const ChannelCase cases[] = {
        {3, 0.0, 0, {1.0, 1.0, 1.0}},
        {3, 0.1, 0, {1.0, 0.5, 2.0}},
        {3, 0.0, 1, {0.5, 1.0, 1.0}},
        {1, 0.0, 0, {1.0, 2.0, 1.0}},
    };
    for (const ChannelCase& c : cases) {
        const Coordinates n{10, 6, c.nz};
        const double H = 5.0;
        const double source = 0.3;
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.navierStokes = 1;
        s.slipLength = c.slipLength;
        s.boxel = c.h;
        auto grid = makeStructure(n, [](const Coordinates& x) { return x[1] == 0; });
        EFVsimple a(s, grid);
        a.powerLaw = c.powerLaw;
        a.numericalViscosity = 1.0;
        a.allocateFlowFields();
        a.allocateCoefficientFields();
        const double sigma = a.slipFactorY;
        const double offset = source / 4.0 * ((H + 0.5) - sigma * (H - 0.5)) / (1.0 + sigma);
        auto profile = [&](const Coordinates& x) {
            const double t = double(x[1]);
            return x[1] == 0 ? 0.0 : c.h[1] * c.h[1] * (source / 2.0 * (t - 0.5) * (H - t + 0.5) + offset);
        };
        fillAll<double>(*a.u, profile);
        a.prepareCoefficients(*grid);
        grid->exchangeOverlap();
        const EFVsimple::CoefficientSums sums = a.prepareCoefficients(*grid, {source, 0.0, 0.0});

        const std::string label = "nz " + std::to_string(c.nz) + ", hy " + std::to_string(c.h[1]) + ", slip " + std::to_string(c.slipLength) +
                                  ", power law " + std::to_string(c.powerLaw);
        const double pores = 10.0 * 5.0 * double(c.nz);
        EXPECT_EQ(globalSum(double(sums.poreCells)), pores) << label;
        EXPECT_LT(globalSum(sums.residualSquares), 1e-24) << label;
        // Only the u rows carry a source.
        EXPECT_NEAR(globalSum(sums.sourceSquares), pores * source * source, 1e-12) << label;

        const double hx2 = c.h[0] * c.h[0], hy2 = c.h[1] * c.h[1], hz2 = c.h[2] * c.h[2];
        const double diagonal = 2.0 / hx2 + 2.0 / hy2 + (c.nz == 1 ? 0.0 : 2.0 / hz2);
        const bool flatZ = c.nz == 1;
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            const std::uint64_t y = x[1];
            if (y == 0) {
                EXPECT_EQ((*a.cellFlags)[e], 0) << label;
                EXPECT_EQ((*a.couplingMaskU)[e], 0) << label;
                EXPECT_EQ((*a.couplingMaskV)[e], 0) << label;
                return;
            }
            // Flags E 1, W 2, N 4, S 8, T 16, B 32; the plates close S of row
            // 1 and N of row 5 (wrapping to row 0); a flat z has no T and B.
            unsigned flags = 63;
            if (y == 1)
                flags &= ~8U;
            if (y == 5)
                flags &= ~4U;
            if (flatZ)
                flags &= ~48U;
            EXPECT_EQ((*a.cellFlags)[e], flags) << label << " at y " << y;
            // u's mask: E, W, N, S, T, B in that order of bits: the same here.
            EXPECT_EQ((*a.couplingMaskU)[e], flags) << label << " at y " << y;
            // v's row exists from row 2 on (its S neighbour pore).
            if (y == 1) {
                EXPECT_EQ((*a.couplingMaskV)[e], 0) << label;
            }
            const double wall = (y == 1 || y == 5) ? sigma / hy2 : 0.0;
            EXPECT_NEAR((*a.baseCoeffU)[e], diagonal + wall, 1e-14) << label << " at y " << y;
            // Upwind: only the west face (inflow) adds u/nu; the power law adds
            // 2 ((1 - 0.1 P)^5 - 1) + P with P = u/nu on the two x faces.
            const double P = profile(x);
            const double convective = (c.powerLaw ? 2.0 * (std::pow(1.0 - 0.1 * P, 5) - 1.0) + P : P) / c.h[0];
            EXPECT_NEAR((*a.mainCoeffU)[e], diagonal + wall + convective, 1e-12) << label << " at y " << y;
        });
    }
}

// An enclosed pore voxel becomes solid; one at a Symmetric end with five
// solid neighbours too, as the outside counts as solid; a pore pair stays.
TEST(EFVsimpleCoefficientsTest, EnclosedPoreVoxelsBecomeSolid)
{
    const Coordinates n{10, 5, 3};
    const Coordinates isolated{4, 2, 1}, pairA{7, 2, 1}, pairB{7, 3, 1}, edge{2, 0, 1}, edgeMate{2, 4, 1};
    auto pore = [&](const Coordinates& x) {
        return x == isolated || x == pairA || x == pairB || x == edge || x == edgeMate;
    };
    for (bool symmetric : {false, true}) {
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.symmetric = {false, symmetric, false};
        auto grid = makeStructure(n, [&](const Coordinates& x) { return !pore(x); });
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        a.allocateCoefficientFields();
        a.prepareCoefficients(*grid);
        for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const Coordinates x{grid->firstPlane() + i, j, k};
                    bool expectPore = x == pairA || x == pairB;
                    // Without the symmetric end, edge and edgeMate touch
                    // across the periodic y boundary.
                    if (!symmetric && (x == edge || x == edgeMate))
                        expectPore = true;
                    EXPECT_EQ(*grid->at(grid->lowerOverlap() + i, j, k) == 0, expectPore)
                        << "(" << x[0] << ", " << j << ", " << k << "), symmetric " << symmetric;
                }
        // The diffusion diagonal reaches every entry, overlaps included.
        for (std::uint64_t e = 0; e < a.mainCoeffV->localCount(); ++e)
            ASSERT_EQ((*a.mainCoeffV)[e], 6.0);
    }
}

// A Symmetric cross direction takes 1/h^2 off the row at its first and last
// layer instead of a wall; the replaced neighbour is the cell itself.
TEST(EFVsimpleCoefficientsTest, SymmetricCrossDirectionAdjustsTheEndRows)
{
    const Coordinates n{10, 4, 3};
    pdesolver::EFVsimpleSetup s;
    s.force = {1.0, 0.0, 0.0};
    s.navierStokes = 1;
    s.boxel = {1.0, 0.5, 1.0};
    s.symmetric = {false, true, false};
    auto grid = makeStructure(n, [](const Coordinates&) { return false; });
    EFVsimple a(s, grid);
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    a.prepareCoefficients(*grid);
    a.prepareCoefficients(*grid, {0.0, 0.0, 0.0});
    const double diagonal = 2.0 + 2.0 / 0.25 + 2.0;
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        const bool end = x[1] == 0 || x[1] == 3;
        EXPECT_DOUBLE_EQ((*a.baseCoeffU)[e], diagonal - (end ? 4.0 : 0.0)) << "y " << x[1];
        EXPECT_EQ((*a.cellFlags)[e], 63) << "y " << x[1];
    });
}

// The start field's convection of a face reads the side component at the
// face's lower cell moved along the side axis periodically, across a closed
// end too: at the last row of a Symmetric y the u and w faces take the v of
// row 0 of their lower cell, so the net outflow V/2 adds to the diagonal.
// Upwind, nu = 1, u = 1 everywhere: the own axis adds 1 (the inflow face).
TEST(EFVsimpleCoefficientsTest, StartConvectionWrapsTheLowerCellsSideValuePeriodically)
{
    const Coordinates n{4, 4, 2};
    const double V = 0.5;
    pdesolver::EFVsimpleSetup s;
    s.force = {1.0, 0.0, 0.0};
    s.navierStokes = 1;
    s.symmetric = {false, true, false};
    auto grid = makeStructure(n, [](const Coordinates&) { return false; });
    EFVsimple a(s, grid);
    a.numericalViscosity = 1.0;
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    fillAll<double>(*a.u, [](const Coordinates&) { return 1.0; });
    fillAll<double>(*a.v, [&](const Coordinates& x) { return x[1] == 0 ? V : 0.0; });
    a.prepareCoefficients(*grid);
    a.prepareCoefficients(*grid, {0.0, 0.0, 0.0});
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        const double wrapped = x[1] == 3 ? V / 2.0 : 0.0;
        EXPECT_DOUBLE_EQ((*a.mainCoeffU)[e] - (*a.baseCoeffU)[e], 1.0 + wrapped) << "u at y " << x[1];
        EXPECT_DOUBLE_EQ((*a.mainCoeffW)[e] - (*a.baseCoeffW)[e], 1.0 + wrapped) << "w at y " << x[1];
    });
}

// The face of cell (1, 1, 1) along x shares its +y side with one solid cell,
// (1, 2, 1): with the corner rule off that side stays open (a wall needs both
// cells solid), with it on the side is a wall and adds slip / hy^2.
TEST(EFVsimpleCoefficientsTest, CornerRuleDecidesWhetherOneSolidSideNeighbourMakesAWall)
{
    const Coordinates n{4, 4, 4};
    const Coordinates face{1, 1, 1};
    for (bool corner : {false, true}) {
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.solveCorner = corner;
        auto grid = makeStructure(n, [](const Coordinates& x) { return x == Coordinates{1, 2, 1}; });
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        a.allocateCoefficientFields();
        a.prepareCoefficients(*grid);
        grid->exchangeOverlap();
        a.prepareCoefficients(*grid, {0.0, 0.0, 0.0});
        int seen = 0;
        forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
            if (x != face)
                return;
            ++seen;
            // u's mask: +x, -x, +y, -y, +z, -z; only +y can close.
            EXPECT_EQ((*a.couplingMaskU)[e], corner ? 63 - 4 : 63) << "corner " << corner;
            EXPECT_DOUBLE_EQ((*a.baseCoeffU)[e], 6.0 + (corner ? a.slipFactorY : 0.0)) << "corner " << corner;
            EXPECT_EQ((*a.cellFlags)[e], 63 - 4) << "its +y neighbour is solid";
        });
        EXPECT_EQ(globalSum(double(seen)), 1.0);
    }
}

// The lower cell's side neighbour is a diagonal neighbour: it wraps
// periodically, across a closed end too. At the last row of a Symmetric y the
// +y neighbour of the x face at (1, 3, 1) is the cell itself, but that of its
// lower cell (0, 3, 1) is (0, 0, 1), solid here: with the corner rule the side
// is a wall, on top of the mirror's -1/hy^2.
TEST(EFVsimpleCoefficientsTest, CornerRuleWrapsTheLowerCellsSideNeighbourPeriodically)
{
    const Coordinates n{4, 4, 4};
    const Coordinates face{1, 3, 1};
    pdesolver::EFVsimpleSetup s;
    s.force = {1.0, 0.0, 0.0};
    s.solveCorner = true;
    s.symmetric = {false, true, false};
    auto grid = makeStructure(n, [](const Coordinates& x) { return x == Coordinates{0, 0, 1}; });
    EFVsimple a(s, grid);
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    a.prepareCoefficients(*grid);
    grid->exchangeOverlap();
    a.prepareCoefficients(*grid, {0.0, 0.0, 0.0});
    int seen = 0;
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        if (x != face)
            return;
        ++seen;
        EXPECT_EQ((*a.couplingMaskU)[e], 63 - 4);
        EXPECT_DOUBLE_EQ((*a.baseCoeffU)[e], 6.0 + a.slipFactorY - 1.0);
        EXPECT_EQ((*a.cellFlags)[e], 63);
    });
    EXPECT_EQ(globalSum(double(seen)), 1.0);
}

// A velocity inlet along x: its first-layer u faces take part with the bit of
// the inlet face set and no residual, while their force still counts in the
// reference sum; the v and w rows gain 1/hx^2 at the inlet layer and lose it
// at the outlet layer.
TEST(EFVsimpleCoefficientsTest, VelocityInletFacesAndCrossRowsOfTheStartAssembly)
{
    const Coordinates n{4, 4, 4};
    pdesolver::EFVsimpleSetup s;
    s.force = {1.0, 0.0, 0.0};
    s.vinPout = {true, false, false};
    s.inletVelocity = 1.0;
    s.boxel = {0.5, 1.0, 1.0};
    auto grid = makeStructure(n, [](const Coordinates&) { return false; });
    EFVsimple a(s, grid);
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    a.prepareCoefficients(*grid);
    grid->exchangeOverlap();
    const EFVsimple::CoefficientSums sums = a.prepareCoefficients(*grid, {1.0, 0.0, 0.0});
    // Fields at rest: r = f at every u face but the 16 inlet faces.
    EXPECT_DOUBLE_EQ(globalSum(sums.residualSquares), 64.0 - 16.0);
    EXPECT_DOUBLE_EQ(globalSum(sums.sourceSquares), 64.0);
    const double diagonal = 2.0 / 0.25 + 2.0 + 2.0;
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        const double shift = x[0] == 0 ? 4.0 : x[0] == 3 ? -4.0 : 0.0;
        EXPECT_DOUBLE_EQ((*a.baseCoeffV)[e], diagonal + shift) << "v at x " << x[0];
        EXPECT_DOUBLE_EQ((*a.baseCoeffW)[e], diagonal + shift) << "w at x " << x[0];
        EXPECT_DOUBLE_EQ((*a.baseCoeffU)[e], diagonal) << "no correction along the own axis, x " << x[0];
        EXPECT_EQ((*a.couplingMaskU)[e], 63) << "x " << x[0];
        // The closed end makes the cell its own outside neighbour.
        EXPECT_EQ((*a.cellFlags)[e], 63) << "x " << x[0];
    });
}

// Brinkman with the Forchheimer term: the driver's inverse permeabilities are
// the main coefficients; cells where all three are positive are porous.
TEST(EFVsimpleCoefficientsTest, BrinkmanMarksPorousCellsOnTheDriversVolumes)
{
    const Coordinates n{10, 3, 2};
    pdesolver::EFVsimpleSetup s;
    s.force = {1.0, 0.0, 0.0};
    s.brinkman = 1;
    s.navierStokes = 1;
    auto grid = makeStructure(n, [](const Coordinates&) { return false; });
    EFVsimple a(s, grid);
    a.hasForchheimer = true;
    std::array<std::shared_ptr<OverlapVolumeD>, 3> inverse;
    const std::uint64_t width = worldSize() > 1 ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
        inverse[c] = std::make_shared<OverlapVolumeD>(n[0], n[1], n[2], width, width);
        // Component c is 0 only at x = c, so cells x < 3 are not porous.
        fillAll<double>(*inverse[c], [c](const Coordinates& x) { return x[0] == std::uint64_t(c) ? 0.0 : 0.5; });
    }
    a.allocateFlowFields();
    a.allocateCoefficientFields(inverse);
    ASSERT_EQ(a.mainCoeffU.get(), inverse[0].get());
    a.prepareCoefficients(*grid);
    forOwnCells(*a.u, [&](const Coordinates& x, std::uint64_t e) {
        EXPECT_EQ((*a.forchheimerCells)[e], x[0] >= 3 ? 1 : 0) << "x " << x[0];
        EXPECT_DOUBLE_EQ((*inverse[1])[e], (x[0] == 1 ? 0.0 : 0.5) + 6.0);
    });
}

// SIMPLEC denominators d = a / alpha - (open couplings) / h^2 between plates
// (row y = 0 solid): an interior u face (a = 6, six couplings), the v face
// above the first pore row (a = 6, five couplings) and the u face next to
// the wall (a = 6 + 1 for the wall, five couplings); where d is not safely
// positive (alpha = 1 in the interior) the face keeps a.
TEST(EFVsimpleCoefficientsTest, SimplecDenominatorsFollowTheDiagonalWithTheirFallback)
{
    struct Face
    {
        int component;
        std::uint64_t y;
        double expected07, expected10;
    };
    const Face faces[] = {
        {0, 3, 6.0 / 0.7 - 6.0, 6.0},
        {1, 2, 6.0 / 0.7 - 5.0, 1.0},
        {0, 1, 7.0 / 0.7 - 5.0, 2.0},
    };
    for (double alpha : {0.7, 1.0}) {
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.variant = 1;
        auto grid = makeStructure({10, 6, 3}, [](const Coordinates& x) { return x[1] == 0; });
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        a.allocateCoefficientFields();
        a.prepareCoefficients(*grid);
        grid->exchangeOverlap();
        a.prepareCoefficients(*grid, {1.0, 0.0, 0.0});
        a.buildSimplecDenominators(*grid, alpha);
        double worst = 0.0;
        for (const Face& f : faces) {
            const OverlapVolumeD& d = a.correctionCoefficients(f.component);
            forOwnCells(d, [&](const Coordinates& x, std::uint64_t e) {
                if (x[1] == f.y)
                    worst = std::max(worst, std::fabs(d[e] - (alpha == 0.7 ? f.expected07 : f.expected10)));
            });
        }
        double global = 0.0;
        MPI_Allreduce(&worst, &global, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        EXPECT_LT(global, 1e-12) << alpha;
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
