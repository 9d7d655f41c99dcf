/*
 * Checks the kernels that average or multiply fields over a box of voxels, a slab or the voxels of
 * one colour. Most tests build a StoredGrid, write a second field of the same layout to a raw
 * file, and let a kernel read that file back against the grid in memory. Results are compared with
 * closed forms, plain loops or numpy, and some are repeated on several thread counts. The box
 * tests come first because later tests take their ranges from homogenizationBox. The raw files and
 * the Python script use relative names, so they land in the working directory.
 */
#include "tools/fftsolver/kernels/HomogenizationKernels.h"

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/PolarizationKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

// The expected bounds are the centred share of each axis rounded outward to whole voxels. Half of
// 10 slices is [2.5, 7.5), which becomes [2, 8); half of 4 columns is exactly [1, 3); a size of 1
// keeps the full 7 rows.
TEST(HomogenizationKernelsTest, BoxFollowsTheRelativeSizes)
{
    const std::uint64_t n[3] = {10, 7, 4};
    const double sizes[3] = {0.5, 1.0, 0.5};
    HomogenizationBox b = homogenizationBox(n, true, sizes, 0, 10, test::kSizeKeys);
    EXPECT_EQ(b.x0, 2u);
    EXPECT_EQ(b.x1, 8u);
    EXPECT_EQ(b.y0, 0u);
    EXPECT_EQ(b.y1, 7u);
    EXPECT_EQ(b.z0, 1u);
    EXPECT_EQ(b.z1, 3u);
    // 6 slices × 7 rows × 2 columns, 84 voxels; the slab [0, 10) covers the whole x axis here and
    // cuts nothing off.
    EXPECT_EQ(b.voxels, 6.0 * 7 * 2);
    // Clipped to a slab [5, 10); without the sub-volume the whole axes.
    b = homogenizationBox(n, true, sizes, 5, 10, test::kSizeKeys);
    EXPECT_EQ(b.x0, 5u);
    EXPECT_EQ(b.x1, 8u);
    // With the flag false the sizes are still passed but must not matter: x is cut by the slab [9,
    // 10) alone and z runs to its full 4 columns.
    b = homogenizationBox(n, false, sizes, 9, 10, test::kSizeKeys);
    EXPECT_EQ(b.x0, 9u);
    EXPECT_EQ(b.x1, 10u);
    EXPECT_EQ(b.z1, 4u);
    // A slab outside the box leaves it empty.
    b = homogenizationBox(n, true, sizes, 8, 10, test::kSizeKeys);
    // The box ends at slice 8, just where the slab starts. Equal bounds make a loop from x0 to x1
    // run zero times.
    EXPECT_EQ(b.x0, b.x1);
}

// Each case spoils one axis and leaves the other two at 1, so the key in the message must belong
// to the bad axis. Zero is refused while 1 is accepted, as the half-open interval in the text
// says. The anchors ^ and $ require the message to be the whole of standard error.
TEST(HomogenizationKernelsDeathTest, RelativeSizeOutsideTheUnitIntervalIsFatal)
{
    const std::uint64_t n[3] = {10, 7, 4};
    struct Case { double sizes[3]; const char* text; };
    const Case cases[] = {
        {{-0.5, 1, 1}, "^Postprocessing/SubvolumeForHomogenizationSizeX must lie in \\(0, 1\\], found -0.5\n$"},
        {{1, 0, 1}, "^Postprocessing/SubvolumeForHomogenizationSizeY must lie in \\(0, 1\\], found 0\n$"},
        {{1, 1, 1.5}, "^Postprocessing/SubvolumeForHomogenizationSizeZ must lie in \\(0, 1\\], found 1.5\n$"},
    };
    // Full parameter names instead of the short test keys, to show that the caller's key is what
    // ends up in the message.
    const std::array<std::string, 3> keys = {"Postprocessing/SubvolumeForHomogenizationSizeX",
                                             "Postprocessing/SubvolumeForHomogenizationSizeY",
                                             "Postprocessing/SubvolumeForHomogenizationSizeZ"};
    for (const Case& c : cases)
        EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([&] { homogenizationBox(n, true, c.sizes, 0, 10, keys); }),
                    testing::ExitedWithCode(1), c.text);
}

// A 6 × 5 × 4 field of two points (weights 0.25, 0.75), c = 6, padded rows.
struct StoredGrid
{
    const double weights[2] = {0.25, 0.75};
    // Laid out over a null pointer first, because data takes its length from field.size. Members
    // are initialised in declaration order, so weights and field have to stay above data; the
    // constructor body fills in the address.
    FieldView field = fftFieldLayout(nullptr, 6, 6, 5, 4, 2, weights);
    std::vector<double> data = std::vector<double>(field.size);
    std::vector<unsigned char> colours = std::vector<unsigned char>(6 * 5 * 4);

    // From here on field points into this object's own vector. A copied StoredGrid would still
    // view the source's buffer, so tests build one and use it in place. The sine plus a slow ramp
    // gives neighbouring entries different values, so a wrong index shows in the sums.
    StoredGrid()
    {
        field.data = data.data();
        for (std::uint64_t n = 0; n < field.size; ++n)
            data[n] = std::sin(0.13 * n) + 0.01 * n;
        // Flat index v = (i·5 + j)·4 + k, so 40 of the 120 voxels get colour 7 and the other 80
        // get colour 2.
        for (std::size_t v = 0; v < colours.size(); ++v)
            colours[v] = v % 3 == 0 ? 7 : 2;
    }
    // The colours have no padding: a row is 4 bytes and a slice 5 · 4 = 20. The field's rows are
    // padded, so an index into one array must not be used for the other. The view borrows the
    // vector and is valid only while the grid lives.
    ByteImageView colourView()
    {
        ByteImageView c;
        c.data = colours.data();
        c.rowStride = 4;
        c.sliceStride = 20;
        c.sliceEnd = 6;
        c.rows = 5;
        c.columns = 4;
        return c;
    }
    // Describes files that hold the whole buffer as writeRaw dumps it, hence the padded column
    // count and not 4. When a second file is named, the stored field is the first minus the
    // second, as the numpy script below computes it.
    StoredField stored(const std::string& first, const std::string& second = {}) const
    {
        StoredField s;
        s.firstFile = first;
        s.secondFile = second;
        s.layout = {2, 6, 6, 5, field.storedColumns, 0};
        return s;
    }
};

// Native doubles with no header, which is what np.fromfile reads by default. The stream closes on
// return, so the file is complete before a kernel or Python opens it.
void writeRaw(const std::string& name, const std::vector<double>& values)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
}

TEST(HomogenizationKernelsTest, ComponentSumsOverSlabColourAndBox)
{
    StoredGrid g;
    // Point 0 holds m + 1, point 1 holds 2(m + 1): weighted value 1.75(m + 1).
    for (std::uint64_t i = 0; i < 6; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t k = 0; k < 4; ++k)
                for (std::uint64_t m = 0; m < 6; ++m) {
                    // Only the 4 real columns are overwritten. The padding keeps the constructor's
                    // sine values, so a sum that strayed into it would miss the closed forms
                    // below.
                    g.field.point(i, j, k, 0)[m] = m + 1.0;
                    g.field.point(i, j, k, 1)[m] = 2.0 * (m + 1.0);
                }
    std::uint64_t sevens = 0;
    for (unsigned char c : g.colours)
        sevens += c == 7;
    // Component 2 holds 3 times the weighted 1.75, over 6 · 5 · 4 = 120 voxels: 630. The colour
    // sum takes component 0 over the 40 voxels of colour 7, which gives 70.
    EXPECT_DOUBLE_EQ(Homogenization::slabComponentSumKernel(g.field, 5, 4, 2), 120 * 1.75 * 3);
    EXPECT_DOUBLE_EQ(Homogenization::colourComponentSumKernel(g.field, g.colourView(), 5, 4, 7, 0),
                     double(sevens) * 1.75);
    const std::uint64_t n[3] = {6, 5, 4};
    const double half[3] = {0.5, 0.5, 0.5};
    const HomogenizationBox box = homogenizationBox(n, true, half, 0, 6, test::kSizeKeys);  // [1, 5) × [1, 4) × [1, 3)
    // The last component, index 5, carries the factor 6, and the box has 24 voxels: 24 · 1.75 · 6
    // = 252.
    EXPECT_DOUBLE_EQ(Homogenization::subvolumeComponentSumKernel(g.field, box, 5), 4 * 3 * 2 * 1.75 * 6);

    // The same families under the names of the fields that run them.
    EXPECT_DOUBLE_EQ(DeformationGradientImage::slabComponentSumKernel(g.field, 5, 4, 2), 120 * 1.75 * 3);
    EXPECT_DOUBLE_EQ(StrainStressImage::slabComponentSumKernel(g.field, 5, 4, 2), 120 * 1.75 * 3);
    EXPECT_DOUBLE_EQ(PolarizationEigenstrainImage::colourComponentSumKernel(g.field, g.colourView(), 5, 4, 7, 0),
                     double(sevens) * 1.75);
    EXPECT_DOUBLE_EQ(DeformationGradientImage::colourComponentSumKernel(g.field, g.colourView(), 5, 4, 7, 0),
                     double(sevens) * 1.75);
    EXPECT_DOUBLE_EQ(DeformationGradientImage::subvolumeComponentSumKernel(g.field, box, 5), 4 * 3 * 2 * 1.75 * 6);
    EXPECT_DOUBLE_EQ(StrainStressImage::subvolumeComponentSumKernel(g.field, box, 5), 4 * 3 * 2 * 1.75 * 6);
}

// The product over a stored field against numpy's reading of the same
// files with the index formula, for one and two files and a half box.
TEST(HomogenizationKernelsTest, StoredFieldProductMatchesNumpy)
{
#if !TESSARO_PYTHON_HAS_NUMPY
    GTEST_SKIP() << "no numpy";
#endif
    StoredGrid g;
    std::vector<double> first(g.field.size), second(g.field.size);
    for (std::uint64_t n = 0; n < g.field.size; ++n) {
        first[n] = std::cos(0.07 * n);
        second[n] = 0.5 * std::sin(0.11 * n);
    }
    writeRaw("field.raw", g.data);
    writeRaw("first.raw", first);
    writeRaw("second.raw", second);
    std::ofstream script("product.py");
    // The reshape spells out the storage order: slices, rows, padded columns, points, components,
    // the last running fastest. The box slice on the third axis also drops the padding. repr
    // prints enough digits to read the same double back.
    script << "import numpy as np, sys\n"
              "x = np.fromfile('field.raw').reshape(6, 5, " << g.field.storedColumns << ", 2, 6)\n"
              "y = np.fromfile('first.raw').reshape(x.shape)\n"
              "if sys.argv[1] == 'two':\n"
              "    y = y - np.fromfile('second.raw').reshape(x.shape)\n"
              "b = [int(v) for v in sys.argv[2:8]]\n"
              "w = np.array([0.25, 0.75]).reshape(1, 1, 1, 2, 1)\n"
              "s = (w * x * y)[b[0]:b[1], b[2]:b[3], b[4]:b[5]].sum()\n"
              "print(repr(float(s)))\n";
    // Flushes the script to disk before the interpreter is started on it.
    script.close();
    const std::uint64_t n[3] = {6, 5, 4};
    const double half[3] = {0.5, 0.5, 0.5};
    for (bool useBox : {false, true})
        for (bool two : {false, true}) {
            const HomogenizationBox box = homogenizationBox(n, useBox, half, 0, 6, test::kSizeKeys);
            std::vector<double> results;
            for (int threads : threadCounts) {
                TeamSize team(threads);
                // One result per thread count, in the order 1, 3, 16. The kernel opens the files
                // anew on each call.
                results.push_back(Homogenization::storedFieldProductKernel(
                    g.field, box, two ? g.stored("first.raw", "second.raw") : g.stored("first.raw")));
            }
            // Bytes are compared, not values, so even a change of the last bit between team sizes
            // fails. Numpy adds in its own order and is therefore held only to a relative
            // tolerance further down.
            EXPECT_EQ(std::memcmp(&results[0], &results[1], sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&results[0], &results[2], sizeof(double)), 0);
            char command[512];
            std::snprintf(command, sizeof command, "%s product.py %s %llu %llu %llu %llu %llu %llu > numpy.txt",
                          TESSARO_PYTHON, two ? "two" : "one", (unsigned long long)box.x0,
                          (unsigned long long)box.x1, (unsigned long long)box.y0, (unsigned long long)box.y1,
                          (unsigned long long)box.z0, (unsigned long long)box.z1);
            ASSERT_EQ(std::system(command), 0);
            std::ifstream answer("numpy.txt");
            double expected = 0.0;
            // A failed read leaves expected at 0 and with it a tolerance of 0, so a missing answer
            // cannot pass for a nonzero result.
            answer >> expected;
            EXPECT_NEAR(results[0], expected, 1e-12 * std::abs(expected)) << useBox << two;
        }
}

// Regularization product on the colours of the set only; the energy sums of
// an identity response with the identity reference give S2 = S1.
TEST(HomogenizationKernelsTest, RegularizationAndEnergySums)
{
    StoredGrid g;
    std::vector<double> stored(g.field.size);
    for (std::uint64_t n = 0; n < g.field.size; ++n)
        stored[n] = 1.0 + 0.001 * n;
    writeRaw("stored.raw", stored);
    const std::uint64_t n[3] = {6, 5, 4};
    const double ones[3] = {1, 1, 1};
    const HomogenizationBox box = homogenizationBox(n, false, ones, 0, 6, test::kSizeKeys);
    // One bit per possible colour byte. With only 7 set, the voxels of colour 2 must add nothing.
    std::bitset<256> set;
    set.set(7);
    // The callable supplies a factor for the product: 0.5 here, which the plain loop below applies
    // to each term.
    const double reg = DeformationGradientImage::regularizationProductKernel(g.field, g.colourView(), box, set,
                                                                              g.stored("stored.raw"),
                                                                              [] { return 0.5; });
    EXPECT_EQ(StrainStressImage::regularizationProductKernel(g.field, g.colourView(), box, set, g.stored("stored.raw"),
                                                             [] { return 0.5; }),
              reg);
    EXPECT_EQ(DeformationGradientImage::storedFieldProductKernel(g.field, box, g.stored("stored.raw")),
              Homogenization::storedFieldProductKernel(g.field, box, g.stored("stored.raw")));
    double expected = 0.0;
    for (std::uint64_t i = 0; i < 6; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t k = 0; k < 4; ++k) {
                if (g.colours[(i * 5 + j) * 4 + k] != 7)
                    continue;
                for (std::uint64_t l = 0; l < 2; ++l)
                    for (std::uint64_t m = 0; m < 6; ++m) {
                        // The point's offset from the start of the buffer, which also indexes
                        // stored because both arrays share the padded layout.
                        const std::uint64_t at = g.field.point(i, j, k, l) - g.data.data() + m;
                        expected += 0.5 * g.data[at] * stored[at] * g.weights[l];
                    }
            }
    EXPECT_NEAR(reg, expected, 1e-12 * std::abs(expected));

    // No colour has a law, which is fine here since the response ignores that argument and returns
    // its input. The six values then hold field values followed by stored values, so the second
    // sum repeats the products of the first.
    std::array<double*, 256> laws{};
    const MaterialDispatch<double> dispatch{g.colourView(), laws.data()};
    const auto sums = PolarizationEigenstrainImage::storedFieldEnergyKernel(
        g.field, dispatch, box, g.stored("stored.raw"),
        [](const double*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, const Vector6& v,
           Vector6& r) { r = v; },
        [](const Vector6& r, Vector6& q) { q = r; });
    EXPECT_NEAR(sums[1], sums[0], 1e-12 * std::abs(sums[0]));
    // Without this, two sums that are both zero would satisfy the comparison above.
    EXPECT_NE(sums[0], 0.0);
}

// The energy sums over a half box: each half passes its own three field
// values then its three stored values, the voxel's law and colour, and the
// point; a response that tells them apart gives S2 away from S1.
TEST(HomogenizationKernelsTest, EnergySumsPassEachHalfWithTheVoxelsLawAndPoint)
{
    StoredGrid g;
    std::vector<double> stored(g.field.size);
    for (std::uint64_t n = 0; n < g.field.size; ++n)
        stored[n] = std::cos(0.05 * n);
    writeRaw("energy.raw", stored);
    const std::uint64_t n[3] = {6, 5, 4};
    const double sizes[3] = {0.5, 0.6, 0.5};
    const HomogenizationBox box = homogenizationBox(n, true, sizes, 0, 6, test::kSizeKeys);
    // 0.6 of 5 rows falls exactly on the whole numbers 1 and 4, where a rounding error could move
    // a bound by one voxel. The plain loops use the same box, so such a shift would otherwise go
    // unnoticed.
    ASSERT_EQ(box.x0, 1u);
    ASSERT_EQ(box.y1, 4u);
    double stiff = 2.0;
    std::array<double*, 256> laws{};
    // Colour 2 keeps a null law, which factor counts as 0. The table holds a pointer to the local
    // stiff, so stiff has to outlive the kernel calls.
    laws[7] = &stiff;
    const MaterialDispatch<double> dispatch{g.colourView(), laws.data()};
    // r = a·x over the first half, the stored values over the second;
    // q3..q5 = r0..r2 + 10·r3..r5.
    auto factor = [](const double* law, unsigned char colour, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                     std::uint64_t k) { return (law ? *law : 0.0) + colour + 0.1 * l + 0.01 * (i + 2 * j + 3 * k); };
    auto response = [&](const double* law, unsigned char colour, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                        std::uint64_t k, const Vector6& v, Vector6& r) {
        const double a = factor(law, colour, l, i, j, k);
        for (int c = 0; c < 3; ++c) {
            r[c] = a * v[c];
            r[3 + c] = v[3 + c];
        }
    };
    auto reference = [](const Vector6& r, Vector6& q) {
        // With the first three entries zero, only q3..q5 can contribute. They equal a·x + 10·y,
        // the bracket in the expected second sum.
        q = {0, 0, 0, 0, 0, 0};
        for (int c = 0; c < 3; ++c)
            q[3 + c] = r[c] + 10.0 * r[3 + c];
    };
    double s1 = 0.0, s2 = 0.0;
    for (std::uint64_t i = box.x0; i < box.x1; ++i)
        for (std::uint64_t j = box.y0; j < box.y1; ++j)
            for (std::uint64_t k = box.z0; k < box.z1; ++k) {
                const unsigned char colour = g.colours[(i * 5 + j) * 4 + k];
                for (std::uint64_t l = 0; l < 2; ++l) {
                    const double a = factor(colour == 7 ? &stiff : nullptr, colour, l, i, j, k);
                    const std::uint64_t at = std::uint64_t(g.field.point(i, j, k, l) - g.data.data());
                    for (std::uint64_t m = 0; m < 6; ++m) {
                        const double x = g.data[at + m], y = stored[at + m];
                        s1 += g.weights[l] * x * y;
                        // Runs over six components although the response sees three at a time,
                        // since both halves of a point share the same factor a.
                        s2 += g.weights[l] * x * (a * x + 10.0 * y);
                    }
                }
            }
    for (int threads : threadCounts) {
        TeamSize team(threads);
        const auto sums = PolarizationEigenstrainImage::storedFieldEnergyKernel(g.field, dispatch, box,
                                                                                g.stored("energy.raw"), response,
                                                                                reference);
        EXPECT_NEAR(sums[0], s1, 1e-12 * std::abs(s1)) << threads;
        EXPECT_NEAR(sums[1], s2, 1e-12 * std::abs(s2)) << threads;
    }
}

TEST(HomogenizationKernelsDeathTest, MissingOrShortStoredFileEndsTheRun)
{
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    StoredGrid g;
                    const std::uint64_t n[3] = {6, 5, 4};
                    const double ones[3] = {1, 1, 1};
                    // Even an empty box builds the readers.
                    HomogenizationBox box = homogenizationBox(n, false, ones, 0, 6, test::kSizeKeys);
                    // Only the slice range is emptied, so no voxel is left to read and the failure
                    // must come from opening the file.
                    box.x1 = box.x0;
                    Homogenization::storedFieldProductKernel(g.field, box, g.stored("absent.raw"));
                }),
                testing::ExitedWithCode(1), "^Could not open the image file absent.raw\n$");
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    StoredGrid g;
                    // Half the doubles: opening succeeds and the error has to come from reading.
                    // The grid is built inside the callable, so it exists only in the process that
                    // is expected to exit.
                    writeRaw("short.raw", std::vector<double>(g.field.size / 2, 1.0));
                    const std::uint64_t n[3] = {6, 5, 4};
                    const double ones[3] = {1, 1, 1};
                    Homogenization::storedFieldProductKernel(g.field, homogenizationBox(n, false, ones, 0, 6, test::kSizeKeys),
                                                             g.stored("short.raw"));
                }),
                testing::ExitedWithCode(1), "^Failed to read the file short.raw\n$");
}

}  // namespace
