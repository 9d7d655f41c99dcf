/*
 * Checks the padded layout of a field, its in-place transforms, its assignment and the steps that
 * can run inside a pair of transforms. Values are written through at(), the transforms replace
 * them by a half spectrum in the same storage, and spectrumRe and spectrumIm read that until a
 * backward transform brings the values back. Plans have to be created before a transform. The
 * tests with steps run the separate passes on one field and the combined call on another, then
 * compare the two exactly. The count-only mode and the thread count are global, so tests that
 * change them set them again at their end.
 */
#include "tools/fftsolver/images/FFTImage.h"

#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/kernels/FftPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <numbers>

namespace tessaro::fft {
namespace {

// A row of nz reals becomes nz / 2 + 1 complex numbers, so it is stored with 2 * (nz / 2 + 1)
// doubles. For nz = 5 that is 6, which gives 6 * 6 = 36 a row, 3 * 36 = 108 a slice and 4 * 108 =
// 432 in all.
TEST(FFTImageTest, PadsRowsForTheInPlaceTransform)
{
    FFTImage f(6, 4, 3, 5, "f");
    EXPECT_EQ(f.getExtentZ(), 6u);
    EXPECT_EQ(f.strideY(), 36u);
    EXPECT_EQ(f.strideX(), 108u);
    EXPECT_EQ(f.size(), 432u);
    // 2 + 6 * (4 + 6 * (2 + 3 * 1)) = 206: the component runs fastest, then z, y and x.
    EXPECT_EQ(&f.at(2, 1, 2, 4) - f.data(), 206);
    // In the spectrum the components are interleaved as complex pairs. The row starts at 36 * (2 +
    // 3 * 1) = 180, and component 2 at kz = 1 lies 2 * (2 + 6 * 1) = 16 further on.
    EXPECT_EQ(&f.spectrumRe(2, 1, 2, 1) - f.data(), 196);
    EXPECT_EQ(&f.spectrumIm(2, 1, 2, 1) - f.data(), 197);
    EXPECT_EQ(f.realSizeZ(), 5u);
    EXPECT_EQ(f.getSlabStartX(), 0u);
    EXPECT_EQ(f.getSlabEndX(), 4u);
    // The first index, one inside and the last: splitting an index and joining it again must be
    // the identity at both ends too.
    for (std::uint64_t i : {0ull, 205ull, 431ull}) {
        const auto s = f.splitIndex(i);
        EXPECT_EQ(f.linearIndex(s[0], s[1], s[2], s[3]), i);
    }

    struct Case
    {
        std::uint64_t c, nx, ny, nz, extentZ, size;
    };
    // The padded row length follows from nz alone, so nz = 0 still gives 2 and a field that is
    // empty for another reason keeps its 6. Any extent of zero makes the size 0.
    for (const Case& k : {Case{1, 2, 2, 4, 6, 24}, Case{1, 2, 2, 1, 2, 8}, Case{3, 2, 2, 0, 2, 0},
                          Case{0, 2, 2, 4, 6, 0}, Case{1, 0, 2, 4, 6, 0}}) {
        FFTImage g(k.c, k.nx, k.ny, k.nz, 2.5, "g");
        EXPECT_EQ(g.getExtentZ(), k.extentZ);
        EXPECT_EQ(g.size(), k.size);
        if (k.size == 0) {
            // An empty field has an empty slab placed at the end of the x range, not at 0.
            EXPECT_EQ(g.getSlabStartX(), k.nx);
            EXPECT_EQ(g.getSlabEndX(), k.nx);
            EXPECT_EQ(g.offsetX(), k.nx);
        } else {
            for (std::uint64_t i = 0; i < g.size(); ++i)
                ASSERT_EQ(g[i], 2.5);  // padding included
        }
    }
}

// setupLayout can be called again on a field that already has storage. The first call gives 2 * 3
// * 2 * 4 = 48 doubles, as nz = 3 is padded to 4; the second, with ny = 0, must drop them and move
// the slab to the end of x.
TEST(FFTImageTest, SetupLayoutGivesAnEmptyFieldItsPaddedSlab)
{
    FFTImage f("f");
    EXPECT_EQ(f.size(), 0u);
    f.setupLayout(2, 3, 2, 3);
    EXPECT_EQ(f.getComponents(), 2u);
    EXPECT_EQ(f.getExtentX(), 3u);
    EXPECT_EQ(f.getExtentZ(), 4u);
    EXPECT_EQ(f.size(), 48u);
    EXPECT_EQ(f.realSizeZ(), 3u);
    EXPECT_EQ(f.getGlobalExtentX(), 3u);
    EXPECT_EQ(f.getSlabStartX(), 0u);
    EXPECT_EQ(f.getSlabEndX(), 3u);
    f.setupLayout(2, 3, 0, 3);
    EXPECT_EQ(f.size(), 0u);
    EXPECT_EQ(f.getSlabStartX(), 3u);
    EXPECT_EQ(f.getSlabEndX(), 3u);
    EXPECT_EQ(f.offsetX(), 3u);
}

TEST(FFTImageTest, CountOnlyFieldsAddExactlyTheirStorage)
{
    const std::uint64_t before = trackedMemoryBytes;
    estimateMemoryOnly = true;
    {
        FFTImage f(6, 4, 3, 5, "f");
        EXPECT_EQ(f.size(), 0u);
    }
    // Switched off before the checks, since the mode would otherwise apply to the fields of later
    // tests as well.
    estimateMemoryOnly = false;
    EXPECT_EQ(trackedMemoryBytes - before, 432u * 8u);
    // The bytes counted in this mode stay counted after the field is gone, so the test takes them
    // back itself.
    trackedMemoryBytes = before;
}

// A cosine along x of component 1 has the coefficient N/2 at kx = 1 and 0 elsewhere.
void fillCosine(FFTImage& f, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    // Component 0 is constant, so its one nonzero coefficient is N at frequency zero. With nx = 4
    // the cosine takes the values 1, 0, -1, 0 along x. The field needs at least two components.
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z) {
                f.at(0, x, y, z) = 1.0;
                f.at(1, x, y, z) = std::cos(2 * std::numbers::pi * double(x) / double(nx));
            }
}

TEST(FFTImageTest, ForwardTransformGivesTheSpectrumAndBackwardRestores)
{
    const std::uint64_t nx = 4, ny = 3, nz = 5;
    FFTImage f(2, nx, ny, nz, "f");
    fillCosine(f, nx, ny, nz);
    // The field is filled before its plans are made, so the checks below also need createPlans to
    // leave the values as they are.
    f.createPlans("Estimate");
    f.forwardFFT();
    EXPECT_TRUE(f.fourierSpace());
    // N counts the real points, 4 * 3 * 5 = 60, without the padding of the rows.
    const double n = double(nx * ny * nz);
    EXPECT_NEAR(f.spectrumRe(0, 0, 0, 0), n, 1e-12);
    EXPECT_NEAR(f.spectrumRe(1, 1, 0, 0), n / 2, 1e-12);
    // kx = 3 is the frequency -1 modulo 4 and holds the other half of the cosine. Only z is stored
    // as a half spectrum; x keeps all its frequencies.
    EXPECT_NEAR(f.spectrumRe(1, 3, 0, 0), n / 2, 1e-12);
    EXPECT_NEAR(f.spectrumIm(1, 1, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(f.spectrumRe(1, 0, 0, 0), 0.0, 1e-12);
    EXPECT_NEAR(f.spectrumRe(0, 1, 2, 1), 0.0, 1e-12);
    // This backward transform divides by N, so the values return at their old size;
    // backwardFFTUnscaled leaves that factor in.
    f.backwardFFT();
    EXPECT_FALSE(f.fourierSpace());
    EXPECT_NEAR(f.at(1, 2, 1, 3), -1.0, 1e-14);
    EXPECT_NEAR(f.at(0, 3, 2, 4), 1.0, 1e-14);
    f.destroyPlans();
    EXPECT_FALSE(f.plansCreated());
}

TEST(FFTImageTest, AssignmentTakesTheLayoutAndRenewsThePlans)
{
    // 2 x 4 x 2 x 4 and 1 x 4 x 4 x 4 both hold 96 doubles.
    FFTImage source(2, 4, 2, 4, "source");
    fillCosine(source, 4, 2, 4);
    FFTImage target(1, 4, 4, 4, "target");
    target.createPlans("Estimate");
    // The sizes agree, so the assignment is allowed although the shapes differ. Plans made for 1 x
    // 4 x 4 x 4 would transform the new 2 x 4 x 2 x 4 layout wrongly, which the spectrum below
    // would show: N is now 32, so the cosine gives 16.
    target = source;
    EXPECT_EQ(target.getComponents(), 2u);
    EXPECT_EQ(target.getExtentY(), 2u);
    EXPECT_EQ(target.strideY(), 12u);
    EXPECT_EQ(target.strideX(), 24u);
    EXPECT_EQ(target.at(1, 2, 1, 3), -1.0);
    ASSERT_TRUE(target.plansCreated());
    target.forwardFFT();
    EXPECT_NEAR(target.spectrumRe(1, 1, 0, 0), 16.0, 1e-12);
    EXPECT_NEAR(target.spectrumRe(0, 0, 0, 0), 32.0, 1e-12);
    target.backwardFFT();
    EXPECT_NEAR(target.at(1, 2, 1, 3), -1.0, 1e-14);

    // The spectrum flag travels with the values.
    source.createPlans("Estimate");
    source.forwardFFT();
    target = source;
    EXPECT_TRUE(target.fourierSpace());
    target.backwardFFT();
    EXPECT_FALSE(target.fourierSpace());
    EXPECT_NEAR(target.at(1, 2, 1, 3), -1.0, 1e-14);

    // Empty fields share a count of 0; the target takes the source's slab offset.
    FFTImage emptyTarget(1, 3, 0, 2, "emptyTarget");
    const FFTImage emptySource(1, 5, 0, 2, "emptySource");
    emptyTarget = emptySource;
    EXPECT_EQ(emptyTarget.offsetX(), 5u);

    // 1 x 2 x 2 x 4 is 16 doubles against the target's 96.
    FFTImage other(1, 2, 2, 2, "other");
    EXPECT_FATAL_EXIT(target = other, "^can not use operator=\\(\\) for FFTImage of different length\n$");
}

// A step on the x pass's columns between the transforms gives the bits of
// forward transform, the same step over the spectrum and the unscaled
// backward transform (padding included), and sees every frequency once:
// groups that span blocks, a partial last group and a shorter last block;
// a single slice (no x pass) is refused and left alone.
TEST(FFTImageTest, StepInTheLinePassGivesTheBitsOfTheSeparatePasses)
{
    struct Case
    {
        std::uint64_t c, nx, ny, nz;
    };
    // Columns a slice: 48 (one group of three blocks), 60, 45, 40 (pairs).
    for (const Case& k : {Case{3, 5, 4, 6}, Case{3, 6, 5, 7}, Case{3, 4, 3, 9}, Case{2, 4, 4, 6}, Case{3, 1, 4, 6}}) {
        SCOPED_TRACE(::testing::Message() << k.c << " x " << k.nx << " x " << k.ny << " x " << k.nz);
        const std::uint64_t half = k.nz / 2 + 1, C = k.c;
        FFTImage separate(C, k.nx, k.ny, k.nz, "separate"), fused(C, k.nx, k.ny, k.nz, "fused");
        // The padding gets values too, because the final comparison covers the whole storage.
        for (std::uint64_t e = 0; e < separate.size(); ++e)
            separate[e] = std::sin(0.37 * double(e) + 0.1) + 0.25 * std::cos(1.9 * double(e));
        for (std::uint64_t e = 0; e < fused.size(); ++e)
            fused[e] = separate[e];
        separate.createPlans("Estimate");
        fused.createPlans("Estimate");
        // Mixes the components of a frequency with factors of its indices.
        const auto map = [&](std::uint64_t x, std::uint64_t frequency, double* const* u) {
            // All components are copied before one is written: component m also uses component m +
            // 1, and the last one wraps round to component 0, which has been overwritten by then.
            // The arrays allow for up to three components.
            double re[3], im[3];
            for (std::uint64_t m = 0; m < C; ++m)
                re[m] = u[m][0], im[m] = u[m][1];
            // The factor depends on x and on the frequency, so a step that is handed wrong indices
            // changes the result. For x = 1 and frequency 2 it is 1 + 0.5 + 0.5 = 2.
            const double a = 1.0 + 0.5 * double(x) + 0.25 * double(frequency);
            for (std::uint64_t m = 0; m < C; ++m) {
                u[m][0] = a * re[m] - 0.375 * im[(m + 1) % C];
                u[m][1] = a * im[m] + 0.375 * re[(m + 1) % C];
            }
        };

        separate.forwardFFT();
        for (std::uint64_t x = 0; x < k.nx; ++x)
            for (std::uint64_t y = 0; y < k.ny; ++y)
                for (std::uint64_t kz = 0; kz < half; ++kz) {
                    double* u[3];
                    for (std::uint64_t m = 0; m < C; ++m)
                        u[m] = &separate.spectrumRe(m, x, y, kz);
                    map(x, y * half + kz, u);
                }
        separate.backwardFFTUnscaled();

        const std::vector<double> before(fused.data(), fused.data() + fused.size());
        std::vector<int> visits(k.nx * k.ny * half, 0);
        const bool taken = fused.transformPairAround(C, [&](const LineColumns& lines) {
            // A block must start and end on a whole group of C columns, or the step would miss
            // components of a frequency. A failed assertion here leaves only the lambda, not the
            // test.
            ASSERT_EQ(lines.first % C, 0u);
            ASSERT_EQ(lines.columns % C, 0u);
            for (std::uint64_t c = 0; c < lines.columns; c += C)
                for (std::uint64_t x = 0; x < k.nx; ++x) {
                    double* u[3];
                    for (std::uint64_t m = 0; m < C; ++m)
                        u[m] = lines.at(x, c + m);
                    // Columns count components fastest, then kz, then y. With C = 3, first = 12
                    // and c = 3 the frequency is 5, which for half = 4 means y = 1 and kz = 1, the
                    // same number the separate loop passes.
                    const std::uint64_t frequency = (lines.first + c) / C;
                    map(x, frequency, u);
                    ++visits[x * k.ny * half + frequency];
                }
        });
        if (k.nx == 1) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(std::vector<double>(fused.data(), fused.data() + fused.size()), before);
            continue;
        }
        ASSERT_TRUE(taken);
        EXPECT_FALSE(fused.fourierSpace());
        // As many ones as entries means that no frequency was left out and none was visited twice.
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), std::ptrdiff_t(visits.size()));
        EXPECT_EQ(std::vector<double>(fused.data(), fused.data() + fused.size()),
                  std::vector<double>(separate.data(), separate.data() + separate.size()));
    }
}

// The slice steps: each slice filled just before its forward transform and
// read just after its backward one, once each on whichever thread (one and
// four): the slices read are those of filling the field first, the same
// step over the spectrum and the unscaled backward transform.
TEST(FFTImageTest, SliceStepsFillAndReadEachSliceAroundTheTransforms)
{
    ASSERT_TRUE(initFftThreads());
    const std::uint64_t C = 3, nx = 6, ny = 5, nz = 7, half = nz / 2 + 1;
    // The count is set before the plans of a round are created, so both fields are planned and run
    // under the same one.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        setFftThreadCount(threads);
        FFTImage separate(C, nx, ny, nz, "separate"), fused(C, nx, ny, nz, "fused");
        for (std::uint64_t e = 0; e < separate.size(); ++e)
            separate[e] = std::sin(0.41 * double(e) + 0.3);
        // Kept aside because the transforms below overwrite the field in place.
        const std::vector<double> source(separate.data(), separate.data() + separate.size());
        separate.createPlans("Estimate");
        fused.createPlans("Estimate");
        // Works on one column alone, so here the second argument is the column number with the
        // component included, not the frequency of the group.
        const auto scale = [&](double* u, std::uint64_t frequency) {
            u[0] *= 1.0 + 0.125 * double(frequency);
            u[1] *= 0.5;
        };
        separate.forwardFFT();
        for (std::uint64_t x = 0; x < nx; ++x)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t kz = 0; kz < half; ++kz)
                    for (std::uint64_t m = 0; m < C; ++m)
                        scale(&separate.spectrumRe(m, x, y, kz), (y * half + kz) * C + m);
        separate.backwardFFTUnscaled();

        // Doubles a slice with the padding: 3 * 5 * 8 = 120, so slice x = 2 covers 240 to 359.
        const std::uint64_t slice = fused.size() / nx;
        std::vector<double> read(fused.size(), 0.0);
        std::vector<int> filled(nx, 0), taken(nx, 0);
        const bool done = fused.transformPairAround(
            C,
            [&](const LineColumns& lines) {
                for (std::uint64_t c = 0; c < lines.columns; ++c)
                    for (std::uint64_t x = 0; x < nx; ++x)
                        scale(lines.at(x, c), lines.first + c);
            },
            [&](std::uint64_t x) {
                // Each call touches only the counter and the doubles of its own slice, so calls
                // for different slices can run at the same time without a lock.
                ++filled[x];
                std::copy(source.begin() + std::ptrdiff_t(x * slice), source.begin() + std::ptrdiff_t((x + 1) * slice),
                          fused.data() + x * slice);
            },
            [&](std::uint64_t x) {
                ++taken[x];
                std::copy(fused.data() + x * slice, fused.data() + (x + 1) * slice,
                          read.begin() + std::ptrdiff_t(x * slice));
            });
        ASSERT_TRUE(done);
        EXPECT_EQ(filled, std::vector<int>(nx, 1));
        EXPECT_EQ(taken, std::vector<int>(nx, 1));
        // The comparison uses what the last step copied out, so a slice handed over before its
        // backward transform was finished would show up here.
        EXPECT_EQ(read, std::vector<double>(separate.data(), separate.data() + separate.size()));
    }
    setFftThreadCount(3);
}

}  // namespace
}  // namespace tessaro::fft
