#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

using Coordinates = std::array<std::uint64_t, 3>;

void fillAll(OverlapVolumeD& f, const std::function<double(const Coordinates&)>& value)
{
    for (std::uint64_t l = 0; l < f.localPlanes(); ++l) {
        const std::uint64_t x = (f.firstPlane() + f.nx() + l - f.lowerOverlap()) % f.nx();
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k)
                *f.at(l, j, k) = value({x, j, k});
    }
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

// Divergence of the staggered velocities in every own cell (periodic; u's
// high face from its upper overlap, or plane 0 on one process).
template <typename F>
void forDivergence(const EFVsimple& a, F&& use)
{
    const OverlapVolumeD& u = *a.u;
    const OverlapVolumeD& v = *a.v;
    const OverlapVolumeD& w = *a.w;
    for (std::uint64_t i = 0; i < u.ownPlanes(); ++i) {
        const std::uint64_t l = u.lowerOverlap() + i;
        const std::uint64_t l1 = u.upperOverlap() == 0 && i + 1 == u.ownPlanes() ? 0 : l + 1;
        for (std::uint64_t j = 0; j < a.ny; ++j)
            for (std::uint64_t k = 0; k < a.nz; ++k) {
                const double div = (*u.at(l1, j, k) - *u.at(l, j, k)) / a.hx +
                                   (*v.at(l, (j + 1) % a.ny, k) - *v.at(l, j, k)) / a.hy +
                                   (*w.at(l, j, (k + 1) % a.nz) - *w.at(l, j, k)) / a.hz;
                use(Coordinates{u.firstPlane() + i, j, k}, div);
            }
    }
}

struct Fixture
{
    std::shared_ptr<OverlapVolumeB> grid;
    std::unique_ptr<EFVsimple> solver;
    std::unique_ptr<FFTVolume> fft;
};

// All pore and periodic, unit main coefficients (so the correction is the
// plain projection), rough predicted velocities.
Fixture makeFixture(bool reference)
{
    const Coordinates n{10, 5, 4};
    const bool several = worldSize() > 1;
    Fixture f;
    f.grid = std::make_shared<OverlapVolumeB>(n[0], n[1], n[2], several ? 2 : 0, several ? 1 : 0);
    pdesolver::EFVsimpleSetup s;
    s.force = {1.0, 0.0, 0.0};
    s.navierStokes = 1;
    s.boxel = {1.0, 0.5, 2.0};
    s.referencePressureAtZero = reference;
    f.solver = std::make_unique<EFVsimple>(s, f.grid);
    EFVsimple& a = *f.solver;
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    a.prepareCoefficients(*f.grid);
    a.prepareCoefficients(*f.grid, {0.0, 0.0, 0.0});
    a.cellFlags->exchangeOverlap();
    for (OverlapVolumeD* m : {a.mainCoeffU.get(), a.mainCoeffV.get(), a.mainCoeffW.get()})
        fillAll(*m, [](const Coordinates&) { return 1.0; });
    auto rough = [](double seed) {
        return [seed](const Coordinates& x) {
            return std::sin(seed * (1.0 + double(x[0])) + 0.7 * double(x[1] * x[2]) + 0.3 * double(x[2]));
        };
    };
    fillAll(*a.u, rough(0.9));
    fillAll(*a.v, rough(1.3));
    fillAll(*a.w, rough(2.1));
    f.fft = std::make_unique<FFTVolume>(n[0], n[1], n[2], a.hx, a.hy, a.hz, true, 0, 0, 0, 0);
    return f;
}

// The FFT path projects the predicted velocities onto zero divergence when
// the momentum coefficients are 1 and alpha_u = 1; p gains alpha_p p'.
TEST(EFVsimplePressureTest, FftCorrectionRemovesTheDivergence)
{
    Fixture f = makeFixture(false);
    EFVsimple& a = *f.solver;
    EFVsimple::SweepState step;
    step.relaxation = 1.0;
    step.relaxPressure = 0.7;
    step.fftPhase = true;
    a.iterationCount = 1;
    a.pressureCorrection(step, *f.fft);
    double worst = 0.0;
    forDivergence(a, [&](const Coordinates&, double div) { worst = std::max(worst, std::fabs(div)); });
    EXPECT_LT(globalMax(worst), 1e-11);
    EXPECT_EQ(step.residualSquareSum, 0.0);
    double pDeviation = 0.0;
    for (std::uint64_t e = 0; e < a.p->localCount(); ++e)
        pDeviation = std::max(pDeviation, std::fabs((*a.p)[e] - 0.7 * (*a.pCorrection)[e]));
    EXPECT_LT(globalMax(pDeviation), 1e-15);
}

// The sweep starts from the exact FFT solution and keeps it; it adds the
// squared mass imbalance of the predicted velocities; with the reference
// pressure the correction of cell (0, 0, 0) is 0.
TEST(EFVsimplePressureTest, SweepAddsTheImbalanceAndKeepsTheExactCorrection)
{
    for (bool reference : {false, true}) {
        Fixture f = makeFixture(reference);
        EFVsimple& a = *f.solver;
        double imbalance = 0.0;
        forDivergence(a, [&](const Coordinates&, double div) { imbalance += div * div; });
        imbalance = globalSum(imbalance);
        EFVsimple::SweepState step;
        step.relaxation = 1.0;
        step.relaxPressure = 1.0;
        step.fftPhase = false;
        step.residualSquareSum = 2.5;
        a.iterationCount = 2;
        a.pressureCorrection(step, *f.fft);
        EXPECT_NEAR(globalSum(step.residualSquareSum - 2.5), imbalance, 1e-10 * imbalance);
        double worst = 0.0;
        forDivergence(a, [&](const Coordinates&, double div) { worst = std::max(worst, std::fabs(div)); });
        EXPECT_LT(globalMax(worst), 1e-10) << "reference " << reference;
        if (reference && worldRank() == 0) {
            EXPECT_EQ((*a.pCorrection)[a.pCorrection->index(a.lowerOverlapWidth, 0, 0)], 0.0);
        }
    }
}

// On a closed x axis the faces at x = 0 keep their velocity and those at the
// other end are corrected; a cell whose only fluid neighbour is +x (mask 1)
// takes the pressure update and no velocity correction.
TEST(EFVsimplePressureTest, ClosedAxisFirstFacesAndMaskOneCellsKeepTheirVelocity)
{
    Fixture f = makeFixture(false);
    EFVsimple& a = *f.solver;
    a.symmetricX = true;
    const Coordinates lone{3, 2, 1};
    OverlapVolumeB& flags = *a.cellFlags;
    for (std::uint64_t l = 0; l < flags.localPlanes(); ++l)
        if ((flags.firstPlane() + flags.nx() + l - flags.lowerOverlap()) % flags.nx() == lone[0])
            *flags.at(l, lone[1], lone[2]) = 1;
    const auto copy = [](const OverlapVolumeD& field) {
        std::vector<double> values(field.localCount());
        for (std::uint64_t e = 0; e < values.size(); ++e)
            values[e] = field[e];
        return values;
    };
    const std::vector<double> u0 = copy(*a.u), v0 = copy(*a.v), w0 = copy(*a.w);
    EFVsimple::SweepState step;
    step.relaxation = 1.0;
    step.relaxPressure = 0.7;
    step.fftPhase = true;
    a.iterationCount = 1;
    a.pressureCorrection(step, *f.fft);

    const OverlapVolumeD& u = *a.u;
    int keptAtStart = 0, changedAtEnd = 0, startCells = 0;
    for (std::uint64_t i = 0; i < u.ownPlanes(); ++i) {
        const std::uint64_t l = u.lowerOverlap() + i;
        const std::uint64_t x = u.firstPlane() + i;
        for (std::uint64_t j = 0; j < a.ny; ++j)
            for (std::uint64_t k = 0; k < a.nz; ++k) {
                const std::uint64_t e = u.index(l, j, k);
                if (x == 0) {
                    ++startCells;
                    keptAtStart += u[e] == u0[e] ? 1 : 0;
                }
                if (x + 1 == a.nx)
                    changedAtEnd += u[e] != u0[e] ? 1 : 0;
                if (x == lone[0] && j == lone[1] && k == lone[2]) {
                    EXPECT_EQ(u[e], u0[e]);
                    EXPECT_EQ((*a.v)[e], v0[e]);
                    EXPECT_EQ((*a.w)[e], w0[e]);
                    EXPECT_NE((*a.pCorrection)[e], 0.0);
                    EXPECT_DOUBLE_EQ((*a.p)[e], 0.7 * (*a.pCorrection)[e]);
                }
            }
    }
    EXPECT_EQ(keptAtStart, startCells);
    EXPECT_EQ(globalSum(startCells), double(a.ny * a.nz));
    EXPECT_EQ(globalSum(changedAtEnd), double(a.ny * a.nz));
}

// VinPout x: the imbalance of every outlet cell counts the profile value as
// its outflow instead of the wrapped inlet face. A lone outlet cell open only
// across the outlet face has a_P = 0: it is reported and keeps its FFT value.
TEST(EFVsimplePressureTest, VinPoutOutletCountsTheProfileAndAZeroDiagonalKeepsTheFftValue)
{
    const Coordinates lone{9, 2, 1};
    auto prepare = [&](Fixture& f) {
        EFVsimple& a = *f.solver;
        a.vinPoutX = true;
        OverlapVolumeB& flags = *a.cellFlags;
        for (std::uint64_t l = 0; l < flags.localPlanes(); ++l)
            if ((flags.firstPlane() + flags.nx() + l - flags.lowerOverlap()) % flags.nx() == lone[0])
                *flags.at(l, lone[1], lone[2]) = 1;
    };
    Fixture fftOnly = makeFixture(false);
    Fixture swept = makeFixture(false);
    prepare(fftOnly);
    prepare(swept);
    EFVsimple& a = *swept.solver;
    ASSERT_EQ(a.nx, lone[0] + 1);
    Vector profile(a.ny * a.nz);
    for (std::uint64_t e = 0; e < a.ny * a.nz; ++e)
        *profile.at(e) = 0.1 + 0.01 * double(e);
    const double g = *profile.at(lone[2] + a.nz * lone[1]);

    // The expected imbalance b, from the predicted velocities.
    const auto cell = [&](const Coordinates& x) {
        return a.u->index(a.lowerOverlapWidth + x[0] - a.slabFirst, x[1], x[2]);
    };
    std::vector<double> expected(a.u->localCount(), 0.0);
    forDivergence(a, [&](const Coordinates& x, double div) {
        if (x[0] + 1 == a.nx) {
            // The periodic divergence took the outflow from the inlet face.
            const std::uint64_t l = a.u->upperOverlap() == 0 ? 0 : a.lowerOverlapWidth + x[0] - a.slabFirst + 1;
            div -= (*a.u->at(l, x[1], x[2]) - *profile.at(x[2] + a.nz * x[1])) / a.hx;
        }
        expected[cell(x)] = x == lone ? g / a.hx : div;
    });

    EFVsimple::SweepState step;
    step.relaxation = 1.0;
    step.relaxPressure = 1.0;
    step.outletProfile = &profile;
    step.fftPhase = true;
    fftOnly.solver->iterationCount = 2;
    fftOnly.solver->pressureCorrection(step, *fftOnly.fft);

    OverlapVolumeD residual(a.nx, a.ny, a.nz, a.lowerOverlapWidth, a.upperOverlapWidth);
    step.fftPhase = false;
    step.residualContinuity = &residual;
    a.iterationCount = 2;
    pdesolver::testing::LogCapture log;
    a.pressureCorrection(step, *swept.fft);

    double worst = 0.0;
    forDivergence(a, [&](const Coordinates& x, double) {
        const std::uint64_t e = cell(x);
        worst = std::max(worst, std::fabs(residual[e] - expected[e]));
        if (x == lone) {
            EXPECT_EQ((*a.pCorrection)[e], (*fftOnly.solver->pCorrection)[e]);
        }
    });
    EXPECT_LT(globalMax(worst), 1e-12);
    const std::string report = "ap[9,2,1] is zero! Sn[L] = 1apNb = 0.000000 1.000000 1.000000 1.000000 1.000000 "
                               "1.000000\n";
    EXPECT_EQ(globalSum(log.take().find(report) != std::string::npos ? 1.0 : 0.0), 1.0);
}

// The first cell of a forward sweep, (0, 0, 0) on a symmetric y axis, from
// the FFT values alone: (S - D) / A with each face reciprocal read where the
// face's velocity lives (+x, +y, +z at the high neighbour, -x, -z at the
// cell, -x wrapping to x = nx - 1) and the -y face closed.
TEST(EFVsimplePressureTest, FirstSweptCellReadsEachFaceCoefficientAtItsFace)
{
    auto prepare = [](Fixture& f) {
        EFVsimple& a = *f.solver;
        a.symmetricY = true;
        const double slope[3] = {0.11, 0.07, 0.05};
        OverlapVolumeD* m[3] = {a.mainCoeffU.get(), a.mainCoeffV.get(), a.mainCoeffW.get()};
        for (int c = 0; c < 3; ++c)
            fillAll(*m[c], [&, c](const Coordinates& x) {
                return 1.0 + slope[c] * double(1 + x[0] + 3 * x[1] + 7 * x[2]);
            });
    };
    Fixture fftOnly = makeFixture(false);
    Fixture swept = makeFixture(false);
    prepare(fftOnly);
    prepare(swept);
    EFVsimple& a = *swept.solver;
    const std::uint64_t l = a.lowerOverlapWidth;
    const std::uint64_t lowX = worldSize() > 1 ? l - 1 : a.nx - 1;
    const OverlapVolumeD& u = *a.u;
    const OverlapVolumeD& v = *a.v;
    const OverlapVolumeD& w = *a.w;
    const double D = (*u.at(l + 1, 0, 0) - *u.at(l, 0, 0)) / a.hx + *v.at(l, 1, 0) / a.hy +
                     (*w.at(l, 0, 1) - *w.at(l, 0, 0)) / a.hz;
    const double aHx = 1.0 / *a.mainCoeffU->at(l + 1, 0, 0) / a.hx2;
    const double aLx = 1.0 / *a.mainCoeffU->at(l, 0, 0) / a.hx2;
    const double aHy = 1.0 / *a.mainCoeffV->at(l, 1, 0) / a.hy2;
    const double aHz = 1.0 / *a.mainCoeffW->at(l, 0, 1) / a.hz2;
    const double aLz = 1.0 / *a.mainCoeffW->at(l, 0, 0) / a.hz2;

    EFVsimple::SweepState step;
    step.relaxation = 1.0;
    step.relaxPressure = 1.0;
    step.fftPhase = true;
    fftOnly.solver->iterationCount = 2;
    fftOnly.solver->pressureCorrection(step, *fftOnly.fft);
    const OverlapVolumeD& p0 = *fftOnly.solver->pCorrection;
    const double S = aHx * *p0.at(l + 1, 0, 0) + aLx * *p0.at(lowX, 0, 0) + aHy * *p0.at(l, 1, 0) +
                     aHz * *p0.at(l, 0, 1) + aLz * *p0.at(l, 0, a.nz - 1);
    const double A = aHx + aLx + aHy + aHz + aLz;

    OverlapVolumeD residual(a.nx, a.ny, a.nz, a.lowerOverlapWidth, a.upperOverlapWidth);
    step.fftPhase = false;
    step.residualContinuity = &residual;
    a.iterationCount = 2;
    a.pressureCorrection(step, *swept.fft);
    if (worldRank() == 0) {
        EXPECT_NEAR(*residual.at(l, 0, 0), D, 1e-13);
        EXPECT_NEAR(*a.pCorrection->at(l, 0, 0), (S - D) / A, 1e-13);
    }
}

// An odd iteration counter sweeps backwards: the last cell of the box is the
// first swept and sees only FFT values (symmetric x, so its +x face is
// closed). A cell of mask 0 keeps its FFT value without a report. Cell (0, 0, 0), open only
// across the closed -x face, has a_P = 0: reported and left at its FFT value,
// or set to 0 without a report when it is the reference cell.
TEST(EFVsimplePressureTest, OddIterationSweepsBackwardsAndLeavesCellsWithoutEquation)
{
    const Coordinates closedIn{0, 0, 0}, solid{5, 1, 1};
    for (bool reference : {false, true}) {
        SCOPED_TRACE(reference);
        auto prepare = [&](Fixture& f) {
            EFVsimple& a = *f.solver;
            a.symmetricX = true;
            OverlapVolumeB& flags = *a.cellFlags;
            for (std::uint64_t l = 0; l < flags.localPlanes(); ++l) {
                const std::uint64_t x = (flags.firstPlane() + flags.nx() + l - flags.lowerOverlap()) % flags.nx();
                if (x == closedIn[0])
                    *flags.at(l, closedIn[1], closedIn[2]) = 2;
                if (x == solid[0])
                    *flags.at(l, solid[1], solid[2]) = 0;
            }
        };
        Fixture fftOnly = makeFixture(reference);
        Fixture swept = makeFixture(reference);
        prepare(fftOnly);
        prepare(swept);
        EFVsimple& a = *swept.solver;
        const auto local = [&](const Coordinates& x) { return a.lowerOverlapWidth + x[0] - a.slabFirst; };
        const auto owns = [&](const Coordinates& x) { return x[0] >= a.slabFirst && x[0] < a.slabEnd; };
        // The imbalance of the last cell from the predicted velocities.
        const Coordinates last{a.nx - 1, a.ny - 1, a.nz - 1};
        double D = 0.0;
        if (owns(last)) {
            const std::uint64_t l = local(last), j = last[1], k = last[2];
            const OverlapVolumeD& u = *a.u;
            const OverlapVolumeD& v = *a.v;
            const OverlapVolumeD& w = *a.w;
            D = -*u.at(l, j, k) / a.hx + (*v.at(l, 0, k) - *v.at(l, j, k)) / a.hy +
                (*w.at(l, j, 0) - *w.at(l, j, k)) / a.hz;
        }
        EFVsimple::SweepState step;
        step.relaxation = 1.0;
        step.relaxPressure = 1.0;
        step.fftPhase = true;
        fftOnly.solver->iterationCount = 3;
        fftOnly.solver->pressureCorrection(step, *fftOnly.fft);
        step.fftPhase = false;
        a.iterationCount = 3;
        pdesolver::testing::LogCapture log;
        a.pressureCorrection(step, *swept.fft);
        const std::string text = log.take();

        const OverlapVolumeD& p0 = *fftOnly.solver->pCorrection;
        const OverlapVolumeD& pc = *a.pCorrection;
        if (owns(solid)) {
            const std::uint64_t l = local(solid);
            EXPECT_EQ(*pc.at(l, solid[1], solid[2]), *p0.at(l, solid[1], solid[2]));
        }
        if (owns(closedIn)) {
            const double kept = *pc.at(local(closedIn), 0, 0);
            EXPECT_EQ(kept, reference ? 0.0 : *p0.at(local(closedIn), 0, 0));
            // The reference shift of the FFT solution already put it at 0.
            if (!reference) {
                EXPECT_NE(kept, 0.0);
            }
        }
        const std::string report = "ap[0,0,0] is zero! Sn[L] = 2apNb = 1.000000 1.000000 1.000000 1.000000 "
                                   "1.000000 1.000000\n";
        EXPECT_EQ(globalSum(text.find(report) != std::string::npos ? 1.0 : 0.0), reference ? 0.0 : 1.0);
        EXPECT_EQ(text.find("ap[5,1,1]"), std::string::npos);

        if (owns(last)) {
            // Unit coefficients: every open face weighs 1 / h^2.
            const std::uint64_t l = local(last), j = last[1], k = last[2];
            const double S = *p0.at(l - 1, j, k) / a.hx2 + (*p0.at(l, 0, k) + *p0.at(l, j - 1, k)) / a.hy2 +
                             (*p0.at(l, j, 0) + *p0.at(l, j, k - 1)) / a.hz2;
            const double A = 1.0 / a.hx2 + 2.0 / a.hy2 + 2.0 / a.hz2;
            EXPECT_NEAR(*pc.at(l, j, k), (S - D) / A, 1e-13);
        }
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
