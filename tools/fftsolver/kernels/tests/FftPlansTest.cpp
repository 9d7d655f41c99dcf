#include "tools/fftsolver/kernels/FftPlans.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using namespace tessaro::fft;

class FftPlansTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(3);
    }
};

// A smooth, non-periodic-looking value per (voxel, component) so that every
// coefficient is non-zero.
double sample(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t m)
{
    return std::sin(1.3 * i + 0.7 * j + 0.3 * k + m) + 0.1 * m;
}

void fill(const FieldView& f)
{
    for (std::uint64_t i = 0; i < f.slices; ++i)
        for (std::uint64_t j = 0; j < f.rows; ++j)
            for (std::uint64_t k = 0; k < f.columns; ++k)
                for (std::uint64_t m = 0; m < f.components; ++m)
                    f.point(i, j, k)[m] = sample(i, j, k, m);
}

double maxDeviation(const FieldView& f)
{
    double worst = 0.0;
    for (std::uint64_t i = 0; i < f.slices; ++i)
        for (std::uint64_t j = 0; j < f.rows; ++j)
            for (std::uint64_t k = 0; k < f.columns; ++k)
                for (std::uint64_t m = 0; m < f.components; ++m)
                    worst = std::max(worst, std::abs(f.point(i, j, k)[m] - sample(i, j, k, m)));
    return worst;
}

TEST_F(FftPlansTest, ForwardThenBackwardRestoresTheField)
{
    struct Case { std::uint64_t nx, ny, nz, c; InPlacePlanning inPlace; };
    const Case cases[] = {
        {7, 5, 6, 6, InPlacePlanning::Allowed}, {4, 4, 4, 2, InPlacePlanning::Allowed},
        {1, 5, 3, 6, InPlacePlanning::Allowed}, {3, 1, 1, 1, InPlacePlanning::Allowed},
        {1, 1, 1, 9, InPlacePlanning::Allowed}, {7, 5, 6, 6, InPlacePlanning::Refused},
        {5, 4, 1, 3, InPlacePlanning::Refused},
        // Slices 144 bytes apart: two alignment classes of slice plans.
        {5, 3, 4, 1, InPlacePlanning::Allowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " c=" << c.c
                                        << (c.inPlace == InPlacePlanning::Refused ? " out of place" : ""));
        FieldView f = fftFieldLayout(nullptr, c.c, c.nx, c.ny, c.nz);
        FftStorage storage(f.size);
        f.data = storage.data();
        FftPlanState state;
        createPlans(f, state, "Estimate", c.inPlace);
        ASSERT_TRUE(state.plansCreated);
        if (c.inPlace == InPlacePlanning::Refused) {
            ASSERT_EQ(state.outOfPlaceBuffer.size(), f.size);
            for (std::uint64_t n = 0; n < f.size; ++n)
                ASSERT_EQ(state.outOfPlaceBuffer.data()[n], 0.0);
        } else if (c.nz > 1) {
            // In place whenever the library allows it; it may refuse
            // a one-column grid, which then takes the fallback.
            EXPECT_TRUE(state.outOfPlaceBuffer.empty());
        }
        fill(f);
        transformTimed(f, state);
        EXPECT_TRUE(state.inFourierSpace);
        inverseTransformTimed(f, state);
        EXPECT_FALSE(state.inFourierSpace);
        EXPECT_LE(maxDeviation(f), 1e-13);
        destroyPlans(state);
        EXPECT_FALSE(state.plansCreated);
    }
}

// Planned again after an out-of-place plan, a field that the library can
// transform in place drops the old buffer: left behind, its stale values
// would be copied over the transformed field.
TEST_F(FftPlansTest, ReplanningInPlaceDropsTheOldBuffer)
{
    for (const char* flag : {"Estimate", "Measure"}) {
        SCOPED_TRACE(flag);
        FieldView f = fftFieldLayout(nullptr, 2, 6, 5, 4);
        FftStorage storage(f.size);
        f.data = storage.data();
        FftPlanState state;
        createPlans(f, state, flag, InPlacePlanning::Refused);
        ASSERT_FALSE(state.outOfPlaceBuffer.empty());
        destroyPlans(state);
        createPlans(f, state, flag);
        EXPECT_TRUE(state.outOfPlaceBuffer.empty());
        fill(f);
        transformTimed(f, state);
        inverseTransformTimed(f, state);
        EXPECT_LE(maxDeviation(f), 1e-13);
        destroyPlans(state);
    }
}

// Without the division the round trip gives nx·ny·nz times the field, in
// place and through the out-of-place buffer.
TEST_F(FftPlansTest, UnscaledBackwardTransformGivesTheVoxelCountTimesTheField)
{
    for (const InPlacePlanning inPlace : {InPlacePlanning::Allowed, InPlacePlanning::Refused}) {
        SCOPED_TRACE(inPlace == InPlacePlanning::Refused ? "out of place" : "in place");
        const std::uint64_t nx = 5, ny = 4, nz = 7, c = 6;
        FieldView f = fftFieldLayout(nullptr, c, nx, ny, nz);
        FftStorage storage(f.size);
        f.data = storage.data();
        FftPlanState state;
        createPlans(f, state, "Estimate", inPlace);
        fill(f);
        transformTimed(f, state);
        inverseTransformUnscaledTimed(f, state);
        EXPECT_FALSE(state.inFourierSpace);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < nx; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    for (std::uint64_t m = 0; m < c; ++m)
                        worst = std::max(worst, std::abs(f.point(i, j, k)[m] / double(nx * ny * nz) -
                                                         sample(i, j, k, m)));
        EXPECT_LE(worst, 1e-13);
        destroyPlans(state);
    }
}

// The layout of the half spectrum: cos(2π·i/nx) in component 0 and
// sin(2π·2k/nz) in component 1 of two interleaved components give N/2 at
// slice frequencies ±1 of component 0 and ∓i·N/2 at column 2 of component 1.
TEST_F(FftPlansTest, CoefficientsSitWhereTheLayoutSaysTheyDo)
{
    const std::uint64_t nx = 5, ny = 3, nz = 8, n = nx * ny * nz;
    FieldView f = fftFieldLayout(nullptr, 2, nx, ny, nz);
    FftStorage storage(f.size);
    f.data = storage.data();
    FftPlanState state;
    createPlans(f, state, "Estimate");
    for (std::uint64_t i = 0; i < nx; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                f.point(i, j, k)[0] = std::cos(2 * std::numbers::pi * i / nx);
                f.point(i, j, k)[1] = std::sin(2 * std::numbers::pi * 2 * k / nz);
            }
    transformTimed(f, state);
    for (std::uint64_t i = 0; i < nx; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t kc = 0; kc <= nz / 2; ++kc) {
                const double* c = f.coefficient(i, j, kc);
                const bool xHarmonic = (i == 1 || i == nx - 1) && j == 0 && kc == 0;
                const bool zHarmonic = i == 0 && j == 0 && kc == 2;
                EXPECT_NEAR(c[0], xHarmonic ? n / 2.0 : 0.0, 1e-12) << i << " " << j << " " << kc;
                EXPECT_NEAR(c[1], 0.0, 1e-12);
                EXPECT_NEAR(c[2], 0.0, 1e-12);
                EXPECT_NEAR(c[3], zHarmonic ? -(n / 2.0) : 0.0, 1e-12) << i << " " << j << " " << kc;
            }
    destroyPlans(state);
}

// The measuring planner runs transforms on the arrays it plans for: a field
// planned after it was filled (a restart solution, a resumed load case)
// keeps every double of its storage, padding included, on each road through
// createPlans: the first plan of a shape, the shape's wisdom (a second
// field), a wisdom miss through storage of another alignment or another
// thread count, and the out-of-place fallback. The plans then transform
// that field.
TEST_F(FftPlansTest, MeasuringKeepsEveryValueOfAFilledField)
{
    fftw_forget_wisdom();
    const FieldView shape = fftFieldLayout(nullptr, 3, 6, 5, 7);
    const struct Road
    {
        const char* name;
        std::uint64_t offset;   // doubles past the allocation's alignment
        int threads;
        InPlacePlanning inPlace;
    } roads[] = {
        {"first plan", 0, 3, InPlacePlanning::Allowed},     {"wisdom", 0, 3, InPlacePlanning::Allowed},
        {"other alignment", 1, 3, InPlacePlanning::Allowed}, {"other thread count", 0, 2, InPlacePlanning::Allowed},
        {"out of place", 0, 3, InPlacePlanning::Refused},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        setFftThreadCount(road.threads);
        FftStorage storage(shape.size + 1);
        FieldView f = shape;
        f.data = storage.data() + road.offset;
        fill(f);
        for (std::uint64_t i = 0; i < f.slices; ++i)
            for (std::uint64_t j = 0; j < f.rows; ++j)
                for (std::uint64_t k = f.columns; k < f.storedColumns; ++k)
                    for (std::uint64_t m = 0; m < f.components; ++m)
                        f.point(i, j, k)[m] = -1.0 - double(m);
        const std::vector<double> before(f.data, f.data + f.size);
        FftPlanState state;
        createPlans(f, state, "Measure", road.inPlace);
        ASSERT_TRUE(state.plansCreated);
        EXPECT_EQ(std::memcmp(before.data(), f.data, f.size * sizeof(double)), 0);
        transformTimed(f, state);
        inverseTransformTimed(f, state);
        EXPECT_LE(maxDeviation(f), 1e-13);
        destroyPlans(state);
    }
    setFftThreadCount(3);
}

// The planner only picks an algorithm: the measured plan gives the estimated
// plan's coefficients to rounding.
TEST_F(FftPlansTest, MeasuredAndEstimatedPlansGiveTheSameCoefficients)
{
    struct Case { std::uint64_t nx, ny, nz, c; };
    for (const Case& c : {Case{24, 20, 18, 6}, Case{15, 12, 9, 3}}) {
        FieldView estimated = fftFieldLayout(nullptr, c.c, c.nx, c.ny, c.nz);
        FieldView measured = estimated;
        FftStorage estimatedStorage(estimated.size);
        FftStorage measuredStorage(measured.size);
        estimated.data = estimatedStorage.data();
        measured.data = measuredStorage.data();
        fill(estimated);
        fill(measured);
        FftPlanState estimatedPlans;
        FftPlanState measuredPlans;
        createPlans(estimated, estimatedPlans, "Estimate");
        createPlans(measured, measuredPlans, "Measure");
        transformTimed(estimated, estimatedPlans);
        transformTimed(measured, measuredPlans);
        double largest = 0.0;
        double worst = 0.0;
        for (std::uint64_t n = 0; n < estimated.size; ++n) {
            largest = std::max(largest, std::abs(estimated.data[n]));
            worst = std::max(worst, std::abs(estimated.data[n] - measured.data[n]));
        }
        EXPECT_GT(largest, 1.0);
        EXPECT_LE(worst, 1e-12 * largest) << c.nx << "x" << c.ny << "x" << c.nz;
        destroyPlans(estimatedPlans);
        destroyPlans(measuredPlans);
    }
}

// The estimated passes give every slice and every block of x lines to one
// thread whole: the coefficients do not depend on the thread count, with
// full blocks and a shorter last one (9 x 6 x 10, six components: 216
// columns a slice in blocks of 16) and on slices of two alignments.
TEST_F(FftPlansTest, EstimatedTransformGivesTheSameBitsOnAnyThreadCount)
{
    fftw_forget_wisdom();
    struct Case { std::uint64_t nx, ny, nz, c; };
    for (const Case& c : {Case{9, 6, 10, 6}, Case{5, 3, 4, 1}}) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " c=" << c.c);
        std::vector<std::vector<double>> spectra;
        for (const int threads : {1, 3, 4}) {
            setFftThreadCount(threads);
            FieldView f = fftFieldLayout(nullptr, c.c, c.nx, c.ny, c.nz);
            FftStorage storage(f.size);
            f.data = storage.data();
            FftPlanState state;
            createPlans(f, state, "Estimate");
            ASSERT_FALSE(state.passes.empty());
            fill(f);
            transformTimed(f, state);
            spectra.emplace_back(f.data, f.data + f.size);
            inverseTransformTimed(f, state);
            EXPECT_LE(maxDeviation(f), 1e-13);
            destroyPlans(state);
            EXPECT_TRUE(state.passes.empty());
        }
        for (std::size_t t = 1; t < spectra.size(); ++t)
            EXPECT_EQ(std::memcmp(spectra[0].data(), spectra[t].data(), spectra[0].size() * sizeof(double)), 0);
    }
    setFftThreadCount(3);
}

TEST_F(FftPlansTest, ZeroExtentGivesPlansCreatedWithoutPlans)
{
    FieldView f = fftFieldLayout(nullptr, 6, 0, 5, 6);
    EXPECT_EQ(f.size, 0u);
    EXPECT_TRUE(f.emptySlab());
    FftPlanState state;
    createPlans(f, state, "Estimate");
    EXPECT_TRUE(state.plansCreated);
    // Transforming it does nothing rather than executing a missing plan.
    transformTimed(f, state);
    inverseTransformTimed(f, state);
    destroyPlans(state);
}

TEST(FftPlansDeathTest, UnknownPlannerFlagEndsTheRun)
{
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    FieldView f = fftFieldLayout(nullptr, 1, 2, 2, 2);
                    FftStorage storage(f.size);
                    f.data = storage.data();
                    FftPlanState state;
                    createPlans(f, state, "estimate");
                }),
                testing::ExitedWithCode(1), "^Unknown Planner Flag estimate\n$");
}

TEST_F(FftPlansTest, SingleProcessSlabIsTheWholeGrid)
{
    const std::int64_t n[3] = {7, 5, 4};
    std::int64_t local = -1, first = -1;
    EXPECT_EQ(localSizeMany(3, n, 6, 0, 0, &local, &first), 6 * 7 * 5 * 4);
    EXPECT_EQ(local, 7);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(setFftThreadCount(0), 1);
    EXPECT_EQ(setFftThreadCount(-3), 1);
    EXPECT_EQ(setFftThreadCount(4), 4);
}

}  // namespace
