#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/PolarizationField.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include "tools/fftsolver/kernels/FftPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace tessaro::fft;

std::shared_ptr<QuadratureRule> twoPoints()
{
    return std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                            std::vector<double>{0.5, 0.5}, std::vector<double>{0.25, 0.75});
}

// Value (q, c) of voxel (x, y, z) set to a number that names all five.
void fillDistinct(ElasticityLaplaceStokesBrinkmanImage& f)
{
    for (std::uint64_t x = 0; x < f.getSize1(); ++x)
        for (std::uint64_t y = 0; y < f.getSize2(); ++y)
            for (std::uint64_t z = 0; z < f.getSize3(); ++z)
                for (std::uint64_t q = 0; q < f.pointCount(); ++q)
                    for (std::uint64_t c = 0; c < f.getComponents(); ++c)
                        f.valueAt(q, c, x, y, z) = 10000.0 * x + 1000.0 * y + 100.0 * z + 10.0 * q + c;
}

TEST(FieldBaseTest, LayoutPointsFollowEachOtherThenComponents)
{
    ElasticityLaplaceStokesBrinkmanImage f(3, 2, 3, 4, twoPoints(), nullptr, "f");
    EXPECT_EQ(f.getComponents(), 3u);
    EXPECT_EQ(f.pointCount(), 2u);
    // The image's own count is per integration point too; the storage holds
    // both points' values per voxel.
    const Image<double>& image = f;
    EXPECT_EQ(image.getComponents(), 3u);
    EXPECT_EQ(f.Image<double>::getComponents(), 6u);
    fillDistinct(f);
    // Point q, component c of a voxel lie at q * 3 + c inside its block.
    const double* voxel = &f.valueAt(0, 0, 1, 2, 3);
    for (int q = 0; q < 2; ++q)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(voxel[q * 3 + c], 10000.0 + 2000.0 + 300.0 + 10.0 * q + c);
    // The secondary rule defaults to the voxel centre.
    EXPECT_EQ(f.secondaryRule()->pointCount, 1u);
}

TEST(FieldBaseTest, WeightedReductionsFollowTheRule)
{
    ElasticityLaplaceStokesBrinkmanImage one(2, 2, 2, 2, nullptr, nullptr, "one");
    fillDistinct(one);
    EXPECT_EQ(one.weightedComponentSum(1, 1, 0, 1), one.valueAt(0, 1, 1, 0, 1));
    EXPECT_EQ(one.weightedSquaredDeviation(1, 1, 0, 1, one.valueAt(0, 1, 1, 0, 1)), 0.0);

    ElasticityLaplaceStokesBrinkmanImage two(2, 2, 2, 2, twoPoints(), nullptr, "two");
    ElasticityLaplaceStokesBrinkmanImage other(2, 2, 2, 2, twoPoints(), nullptr, "other");
    fillDistinct(two);
    fillDistinct(other);
    const double a = two.valueAt(0, 1, 1, 0, 1), b = two.valueAt(1, 1, 1, 0, 1);
    EXPECT_DOUBLE_EQ(two.weightedComponentSum(1, 1, 0, 1), 0.25 * a + 0.75 * b);
    EXPECT_DOUBLE_EQ(two.weightedSquareSum(1, 1, 0, 1), 0.25 * a * a + 0.75 * b * b);
    EXPECT_DOUBLE_EQ(two.weightedProduct(1, 1, 0, 1, other), 0.25 * a * a + 0.75 * b * b);
    const double c = other.valueAt(0, 0, 0, 1, 0), d = other.valueAt(1, 0, 0, 1, 0);
    EXPECT_DOUBLE_EQ(two.weightedProductAt(1, 1, 0, 1, other, 0, 0, 1, 0), 0.25 * a * c + 0.75 * b * d);
    EXPECT_DOUBLE_EQ(two.weightedSquaredDeviation(1, 1, 0, 1, 5.0), 0.25 * (a - 5) * (a - 5) + 0.75 * (b - 5) * (b - 5));

    // The weight multiplies the square, w (v^2): with a weight that is not a
    // power of two, (w v) v rounds differently for these values.
    auto tenth = std::make_shared<QuadratureRule>(std::vector<double>{0.5}, std::vector<double>{0.5},
                                                  std::vector<double>{0.5}, std::vector<double>{0.1});
    ElasticityLaplaceStokesBrinkmanImage weighted(1, 1, 1, 1, tenth, nullptr, "weighted");
    weighted.valueAt(0, 0, 0, 0, 0) = 1.3;
    EXPECT_EQ(weighted.weightedSquareSum(0, 0, 0, 0), 0.1 * (1.3 * 1.3));
    weighted.valueAt(0, 0, 0, 0, 0) = 5.1;
    const double deviation = 5.1 - 5.0;
    EXPECT_EQ(weighted.weightedSquaredDeviation(0, 0, 0, 0, 5.0), 0.1 * (deviation * deviation));

    // A rule without points makes every reduction 0.
    auto empty = std::make_shared<QuadratureRule>(std::vector<double>{}, std::vector<double>{}, std::vector<double>{},
                                                  std::vector<double>{});
    ElasticityLaplaceStokesBrinkmanImage none(2, 2, 2, 2, empty, nullptr, "none");
    EXPECT_EQ(none.weightedComponentSum(0, 0, 0, 0), 0.0);
    EXPECT_EQ(none.weightedSquareSum(0, 0, 0, 0), 0.0);
    EXPECT_EQ(none.weightedProduct(0, 0, 0, 0, none), 0.0);
    EXPECT_EQ(none.weightedSquaredDeviation(0, 0, 0, 0, 1.0), 0.0);
}

// The per-voxel operations touch the real values only; assignScalar also
// the padding of each row.
TEST(FieldBaseTest, PerVoxelOperationsAndThePadding)
{
    ElasticityLaplaceStokesBrinkmanImage f(2, 3, 2, 5, twoPoints(), nullptr, "f");
    f.fill(7.0);
    const double v[2] = {1.0, -2.0};
    f.assignComponents(v);
    std::size_t padding = 0;
    for (std::uint64_t i = 0; i < f.size(); ++i) {
        if (f.splitIndex(i)[3] >= f.getSize3()) {
            EXPECT_EQ(f[i], 7.0);
            ++padding;
        }
    }
    EXPECT_GT(padding, 0u);
    const double w[2] = {3.0, 0.5};
    f.scaleComponents(w);
    f.subtractComponents(v);
    EXPECT_EQ(f.valueAt(1, 0, 2, 1, 4), 2.0);
    EXPECT_EQ(f.valueAt(1, 1, 2, 1, 4), 1.0);
    f.assignScalar(4.0);
    for (std::uint64_t i = 0; i < f.size(); ++i)
        ASSERT_EQ(f[i], 4.0) << i;
}

// Assigning one value to a field, through any class of its chain, sets every
// double of the storage, the row padding included, and gives the field back.
TEST(FieldBaseTest, AssigningOneValueFillsTheWholeStorageThroughEveryClass)
{
    const auto filled = [](Vector<double>& storage, double value) {
        for (std::uint64_t i = 0; i < storage.size(); ++i)
            if (storage[i] != value)
                return false;
        return storage.size() > 0;
    };
    StrainImage strain(2, 3, 2, twoPoints(), nullptr, "E");
    EXPECT_EQ(&(static_cast<Vector<double>&>(strain) = 1.0), &strain);
    EXPECT_TRUE(filled(strain, 1.0));
    EXPECT_EQ(&(static_cast<ElasticityLaplaceStokesBrinkmanImage&>(strain) = 2.0), &strain);
    EXPECT_TRUE(filled(strain, 2.0));
    EXPECT_EQ(&(static_cast<ElasticityLaplaceImage&>(strain) = 3.0), &strain);
    EXPECT_TRUE(filled(strain, 3.0));
    EXPECT_EQ(&(static_cast<ElasticityHyperelasticityImage&>(strain) = 4.0), &strain);
    EXPECT_TRUE(filled(strain, 4.0));
    EXPECT_EQ(&(static_cast<ElasticityImage&>(strain) = 5.0), &strain);
    EXPECT_TRUE(filled(strain, 5.0));
    EXPECT_EQ(&(static_cast<StrainStressImage&>(strain) = 6.0), &strain);
    EXPECT_TRUE(filled(strain, 6.0));

    PolarizationImage polarization(2, 2, 3, nullptr, nullptr, "P");
    EXPECT_EQ(&(static_cast<PolarizationEigenstrainImage&>(polarization) = 7.0), &polarization);
    EXPECT_TRUE(filled(polarization, 7.0));
    EXPECT_EQ(&(polarization = 8.0), &polarization);
    EXPECT_TRUE(filled(polarization, 8.0));
    EigenstrainImage eigenstrain(1, 2, 2, nullptr, nullptr, "S");
    EXPECT_EQ(&(eigenstrain = 9.0), &eigenstrain);
    EXPECT_TRUE(filled(eigenstrain, 9.0));
    DeformationGradientImage gradient(2, 1, 3, nullptr, nullptr, "F");
    EXPECT_EQ(&(gradient = 10.0), &gradient);
    EXPECT_TRUE(filled(gradient, 10.0));

    Vector<double> empty("empty");
    EXPECT_EQ(&(empty = 1.0), &empty);
    EXPECT_EQ(empty.size(), 0u);
}

TEST(FieldBaseTest, RelaxWithWeightsOneKeepsAndWithZeroSwaps)
{
    ElasticityLaplaceStokesBrinkmanImage f(2, 2, 2, 2, nullptr, nullptr, "f");
    ElasticityLaplaceStokesBrinkmanImage p(2, 2, 2, 2, nullptr, nullptr, "p");
    fillDistinct(f);
    p.assignScalar(0.0);
    const double one[2] = {1.0, 1.0}, zero[2] = {0.0, 0.0}, half[2] = {0.5, 0.5};
    f.relax(p, one);
    EXPECT_EQ(f.valueAt(0, 1, 1, 1, 1), 11101.0);
    EXPECT_EQ(p.valueAt(0, 1, 1, 1, 1), 11101.0);
    const double a[2] = {3.0, 3.0};
    f.assignComponents(a);
    f.relax(p, zero);
    EXPECT_EQ(f.valueAt(0, 1, 1, 1, 1), 11101.0);
    EXPECT_EQ(p.valueAt(0, 1, 1, 1, 1), 3.0);
    f.relax(p, half);
    EXPECT_EQ(f.valueAt(0, 1, 1, 1, 1), 3.0 + (11101.0 - 3.0) * 0.5);

    // The previous field is read and written through its own layout: with
    // two points a voxel it takes its first point's values.
    ElasticityLaplaceStokesBrinkmanImage g(1, 2, 2, 2, nullptr, nullptr, "g");
    ElasticityLaplaceStokesBrinkmanImage twoPointPrevious(1, 2, 2, 2, twoPoints(), nullptr, "previous");
    fillDistinct(g);
    fillDistinct(twoPointPrevious);
    const double swap[1] = {0.0};
    g.relax(twoPointPrevious, swap);
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z) {
                const double own = 10000.0 * x + 1000.0 * y + 100.0 * z;
                EXPECT_EQ(g.valueAt(0, 0, x, y, z), own) << x << y << z;
                EXPECT_EQ(twoPointPrevious.valueAt(0, 0, x, y, z), own) << x << y << z;
                EXPECT_EQ(twoPointPrevious.valueAt(1, 0, x, y, z), own + 10.0) << x << y << z;
            }
}

// The zero frequency holds N times the mean; only that coefficient changes.
TEST(FieldBaseTest, MeanValueSitsAtTheZeroFrequency)
{
    ElasticityLaplaceStokesBrinkmanImage f(6, 8, 8, 8, nullptr, nullptr, "f");
    f.fill(3.0);
    const double v[6] = {1, 0, 0, 0, 0, 0};
    f.setMeanValue(v);
    EXPECT_EQ(f.realPartAt(0, 0, 0, 0, 0), 512.0);
    EXPECT_EQ(f.imaginaryPartAt(0, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(f.realPartAt(0, 1, 0, 0, 0), 0.0);
    for (std::uint64_t i = 12; i < f.size(); ++i)
        ASSERT_EQ(f[i], 3.0) << i;
    f.addMeanValue(v);
    EXPECT_EQ(f.realPartAt(0, 0, 0, 0, 0), 1024.0);
    f.subtractMeanValue(0, v);
    EXPECT_EQ(f.realPartAt(0, 0, 0, 0, 0), 512.0);
    // A forward transform of a constant field gives the same coefficient.
    ElasticityLaplaceStokesBrinkmanImage g(6, 8, 8, 8, nullptr, nullptr, "g");
    const double c[6] = {1, 0, 0, 0, 0, 0};
    g.assignComponents(c);
    g.createPlans("Estimate");
    g.forwardFFT();
    EXPECT_NEAR(g.realPartAt(0, 0, 0, 0, 0), 512.0, 1e-12);
    EXPECT_NEAR(g.realPartAt(0, 0, 1, 2, 3), 0.0, 1e-12);
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::kroneckerDelta(2, 2), 1);
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::kroneckerDelta(2, 3), 0);
}

// The copy shares both rules of the source and takes its per-point count
// with its layout; a Laplace field's assignment shares the integration rule
// only and keeps its own second rule.
TEST(FieldBaseTest, CopyTakesTheRulesAndRefusesOtherLengths)
{
    auto rule = twoPoints();
    auto second = std::make_shared<QuadratureRule>();
    auto own = std::make_shared<QuadratureRule>();
    ElasticityLaplaceStokesBrinkmanImage a(3, 2, 2, 2, rule, second, "a");
    ElasticityLaplaceStokesBrinkmanImage b(6, 2, 2, 2, nullptr, own, "b");
    fillDistinct(a);
    const long before = rule.use_count();
    b = a;
    EXPECT_EQ(b.getComponents(), 3u);
    EXPECT_EQ(b.primaryRule(), rule);
    EXPECT_EQ(b.secondaryRule(), second);
    EXPECT_EQ(rule.use_count(), before + 1);
    EXPECT_EQ(own.use_count(), 1);
    StrainImage la(2, 2, 2, rule, second, "la");
    StrainImage lb(2, 2, 2, rule, own, "lb");
    static_cast<ElasticityLaplaceImage&>(lb) = static_cast<const ElasticityLaplaceImage&>(la);
    EXPECT_EQ(lb.secondaryRule(), own);
    EXPECT_EQ(b.valueAt(1, 2, 1, 1, 1), a.valueAt(1, 2, 1, 1, 1));
    ElasticityLaplaceStokesBrinkmanImage c(6, 4, 2, 2, nullptr, nullptr, "c");
    try {
        c = a;
        ADD_FAILURE() << "fields of different length were copied";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "can not use operator=() for FFTImage of different length");
    }
}

TEST(FieldBaseTest, ProgressLinesAreExact)
{
    using F = ElasticityLaplaceStokesBrinkmanImage;
    std::vector<std::string> lines;
    F::setProgressSink([&](const std::string& l) { lines.push_back(l); });
    F::logProgressPercent(-3);
    F::logSubProgressPercent(100);
    F::logProgressPoint(5, 0.5, 1e-6);
    F::logSubProgressPoint(7, 1234567, 0.0);
    F::logProgressPoint(95, 12, 1e-7);
    F::logProgressResetGraph();
    F::logSubProgressResetGraph();
    F::logProgressCaptions("", "relative error [-]");
    F::logSubProgressCaptions("Iterations", "Error");
    F::setProgressSink(nullptr);
    const std::vector<std::string> expected = {
        "###PROGRESS### -3\n",
        "###SUBPROGRESS### 100\n",
        "###PROGRESS### 5 0.5 1e-06\n",
        "###SUBPROGRESS### 7 1.23457e+06 0\n",
        "###PROGRESS### 95 12 1e-07\n",
        "###PROGRESS### ResetGraph\n",
        "###SUBPROGRESS### ResetGraph\n",
        "###PROGRESS### xCaption \n",
        "###PROGRESS### yCaption relative error [-]\n",
        "###SUBPROGRESS### xCaption Iterations\n",
        "###SUBPROGRESS### yCaption Error\n",
    };
    EXPECT_EQ(lines, expected);
}

// What the buffer holds decides what must be read back before the
// solution is used again.
TEST(FieldBaseTest, BufferStatesReloadTheSolution)
{
    auto rule = std::make_shared<QuadratureRule>();
    StrainImage f(2, 2, 2, rule, rule, "E");
    fillDistinct(f);
    const std::vector<double> solution(f.data(), f.data() + f.size());
    f.setStepFile("step.zuz", false);
    EXPECT_TRUE(f.stepSavePending());
    EXPECT_FALSE(std::filesystem::exists("step.zuz"));
    f.flushPendingStepSave();
    EXPECT_TRUE(std::filesystem::exists("step.zuz"));
    EXPECT_FALSE(f.stepSavePending());
    EXPECT_FALSE(f.applyPendingUpdate());

    f.assignScalar(-1.0);
    f.setBufferState(SolutionBufferState::Displacement);
    EXPECT_TRUE(f.applyPendingUpdate());
    EXPECT_EQ(std::vector<double>(f.data(), f.data() + f.size()), solution);
    EXPECT_EQ(f.getStateCode(), SolutionBufferState::Solution);

    // A load case goes to the run's restart file of that case.
    const KeyWordsTessaro keywords(parseKeyValueDeck("output:SaveRestartFile case.zuz\n"));
    const std::string caseFile = getRestartFileName(keywords, 4, Companion::None);
    ASSERT_NE(caseFile, getRestartFileName(keywords, 3, Companion::None));
    std::filesystem::remove(caseFile);
    f.assignScalar(2.0);
    f.saveLoadCaseSolution(keywords, 4);
    EXPECT_EQ(f.loadCaseFile(), caseFile);
    EXPECT_TRUE(std::filesystem::exists(caseFile));
    EXPECT_TRUE(f.loadCaseMode());
    EXPECT_FALSE(f.ensureSolutionInBuffer());
    f.assignScalar(0.0);
    f.setBufferState(SolutionBufferState::Derived);
    EXPECT_TRUE(f.ensureSolutionInBuffer());
    EXPECT_EQ(f[0], 2.0);
    EXPECT_EQ(f.getStateCode(), SolutionBufferState::LoadCaseSolution);
    // Back to the step: naming the step file saves it at once when asked.
    f.setStepFile("step2.zuz", true);
    EXPECT_FALSE(f.loadCaseMode());
    EXPECT_TRUE(std::filesystem::exists("step2.zuz"));
}

// The whole-field operations the solves use: a constant added to every
// point, the row padding included; the weighted squared norm and inner product
// as sums over voxels and rule points of w_q x y (zero after fill (0) and
// for a field without voxels); two stored copies read back by name.
TEST(FieldBaseTest, WholeFieldSumsConstantsAndStoredCopies)
{
    auto rule = twoPoints();
    StrainImage a(3, 2, 2, rule, rule, "a");
    StrainImage b(3, 2, 2, rule, rule, "b");
    a.fill(7.0);
    fillDistinct(a);
    const double add[6] = {1.0, -2.0, 0.5, 0.0, 3.0, -1.0};
    a.addConstant(add);
    std::uint64_t padding = 0;
    for (std::uint64_t i = 0; i < a.size(); ++i)
        if (a.splitIndex(i)[3] >= a.getSize3()) {
            ASSERT_EQ(a[i], 7.0 + add[a.splitIndex(i)[0] % 6]) << i;
            ++padding;
        }
    EXPECT_GT(padding, 0u);
    fillDistinct(b);
    double squares = 0.0, products = 0.0;
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t q = 0; q < 2; ++q)
                    for (std::uint64_t c = 0; c < 6; ++c) {
                        const double distinct = 10000.0 * x + 1000.0 * y + 100.0 * z + 10.0 * q + c;
                        ASSERT_EQ(a.valueAt(q, c, x, y, z), distinct + add[c]);
                        squares += rule->weights[q] * (distinct + add[c]) * (distinct + add[c]);
                        products += rule->weights[q] * (distinct + add[c]) * distinct;
                    }
    EXPECT_NEAR(a.totalWeightedComponentSum(), squares, 1e-12 * squares);
    EXPECT_NEAR(a.totalWeightedInnerProduct(b), products, 1e-12 * products);
    EXPECT_EQ(a.totalWeightedInnerProduct(a), a.totalWeightedComponentSum());

    a.writeToFile("first.raw");
    b.writeToFile("second.raw");
    StrainImage c(3, 2, 2, rule, rule, "c");
    EXPECT_EQ(c.getLastLoaded(), 0);
    // The stored copies and the free flag belong to the Laplace fields.
    ElasticityLaplaceImage& laplace = c;
    EXPECT_FALSE(laplace.getFlag());
    laplace.setFlag(true);
    EXPECT_TRUE(laplace.getFlag());
    static_assert(std::is_same_v<decltype(&ElasticityLaplaceImage::loadFirstFile), void (ElasticityLaplaceImage::*)()>);
    static_assert(std::is_same_v<decltype(&ElasticityLaplaceImage::addConstant),
                                 void (ElasticityLaplaceImage::*)(const double*)>);
    c.setFirstFileName("first.raw");
    c.setSecondFileName("second.raw");
    c.loadSecondFile();
    EXPECT_EQ(c.getLastLoaded(), 1);
    EXPECT_EQ(std::vector<double>(c.data(), c.data() + c.size()), std::vector<double>(b.data(), b.data() + b.size()));
    c.loadFirstFile();
    EXPECT_EQ(c.getLastLoaded(), 0);
    EXPECT_EQ(std::vector<double>(c.data(), c.data() + c.size()), std::vector<double>(a.data(), a.data() + a.size()));
    // Assigning a Laplace field takes the values, not the stored-copy
    // names; another length is refused with the Laplace fields' message.
    StrainImage d(3, 2, 2, rule, rule, "d");
    d.setFirstFileName("own.raw");
    ElasticityLaplaceImage& target = d;
    target = static_cast<const ElasticityLaplaceImage&>(c);
    EXPECT_EQ(d.getFirstFileName(), "own.raw");
    EXPECT_EQ(std::vector<double>(d.data(), d.data() + d.size()), std::vector<double>(c.data(), c.data() + c.size()));
    StrainImage longer(4, 2, 2, rule, rule, "longer");
    try {
        target = static_cast<const ElasticityLaplaceImage&>(longer);
        ADD_FAILURE() << "fields of different length were copied";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "can not use operator=() for ElasticityLaplaceTensors of different length");
    }
    c.setSecondFileName("missing.raw");
    try {
        c.loadSecondFile();
        ADD_FAILURE() << "a missing file was read";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "File missing.raw can not be opened");
    }
    EXPECT_EQ(c.getLastLoaded(), 0);

    a.fill(0.0);
    EXPECT_EQ(a.totalWeightedComponentSum(), 0.0);
    StrainImage none(0, 0, 0, rule, rule, "none");
    EXPECT_EQ(none.totalWeightedComponentSum(), 0.0);
    EXPECT_EQ(none.totalWeightedInnerProduct(none), 0.0);
}

// A stress field s_xx = 1 + a sin(2 pi x / n) has the divergence
// a (2 pi / n) cos(2 pi x / n) along x and the mean stress 1: the relative
// residuum is a (2 pi / n) / sqrt(2 N) for N voxels. A second call answers
// the kept value without touching the buffer.
TEST(FieldBaseTest, RelativeDivergenceOfASineStress)
{
    auto rule = std::make_shared<QuadratureRule>();
    StressImage f(8, 2, 2, rule, rule, "S");
    f.createPlans("Estimate");
    const double a = 0.1, pi = 3.141592653589793;
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                f.valueAt(0, 0, x, y, z) = 1.0 + a * std::sin(2 * pi * double(x) / 8.0);
    SchemeContext context;
    context.strainBased = false;
    const double expected = a * (2 * pi / 8.0) / std::sqrt(2.0 * 32.0);
    EXPECT_NEAR(relativeDivergence(f, context), expected, 1e-14);
    EXPECT_EQ(f.getStateCode(), SolutionBufferState::Divergence);
    f.assignScalar(5.0);
    EXPECT_NEAR(relativeDivergence(f, context), expected, 1e-14);
    EXPECT_EQ(f[0], 5.0);
    // A uniform stress is in equilibrium.
    StressImage g(4, 4, 4, rule, rule, "G");
    g.createPlans("Estimate");
    const double s[6] = {1, 2, 3, 0.5, 0.25, 0.125};
    g.assignComponents(s);
    EXPECT_NEAR(relativeDivergence(g, context), 0.0, 1e-15);
    // So is a stress-free one: zero, not 0/0.
    StressImage free(4, 4, 4, rule, rule, "F");
    free.createPlans("Estimate");
    free.assignScalar(0.0);
    EXPECT_EQ(relativeDivergence(free, context), 0.0);
}

// The formulations answer the interface's names by their unknown, and each
// refuses the accelerated step the same way: one line on standard output,
// nothing for standard error, exit status 1. The strain and stress fields
// already hold their solution quantity.
TEST(FieldBaseTest, FormulationsAnswerTheirNamesAndRefuseTheAcceleratedStep)
{
    struct Case
    {
        const char* formulation;
        std::uint64_t components;
        bool strainType;
        const char* solution;
        const char* dual;
        const char* tensor;
        const char* inverseTensor;
        const char* thermal;
        const char* dualThermal;
    };
    const Case cases[] = {
        {"Strain", 6, true, "Strain", "Stress", "Stiffness", "Compliance", "ThermalStress", "ThermalExpansion"},
        {"Stress", 6, false, "Stress", "Strain", "Compliance", "Stiffness", "ThermalExpansion", "ThermalStress"},
        {"Polarization", 6, true, "Strain", "Stress", "Stiffness", "Compliance", "ThermalStress", "ThermalExpansion"},
        {"Eigenstrain", 6, false, "Stress", "Strain", "Compliance", "Stiffness", "ThermalExpansion", "ThermalStress"},
        {"DeformationGradient", 9, true, "GreenLagrangeStrain", "SecondPKStress", "Stiffness", "Compliance",
         "ThermalStress", "ThermalExpansion"},
    };
    const auto rule = std::make_shared<QuadratureRule>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        const std::shared_ptr<ElasticityHyperelasticityImage> field =
            createSolutionField(c.formulation, 2, 2, 2, rule, rule, "E");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getComponents(), c.components);
        EXPECT_EQ(field->isStrainBased(), c.strainType);
        EXPECT_EQ(field->getFieldName(), c.solution);
        EXPECT_EQ(field->getDualFieldName(), c.dual);
        EXPECT_EQ(field->getMaterialTensorName(), c.tensor);
        EXPECT_EQ(field->getDualMaterialTensorName(), c.inverseTensor);
        EXPECT_EQ(field->getThermalFieldName(), c.thermal);
        EXPECT_EQ(field->getDualThermalFieldName(), c.dualThermal);
        EXPECT_EQ(dynamic_cast<ElasticityImage*>(field.get()) != nullptr, c.components == 6);

        SchemeContext context;
        if (dynamic_cast<StrainStressImage*>(field.get())) {
            for (std::uint64_t i = 0; i < field->size(); ++i)
                field->data()[i] = 0.5 + double(i);
            dynamic_cast<StrainStressImage&>(*field).convertToSolutionField(context);
            for (std::uint64_t i = 0; i < field->size(); ++i)
                ASSERT_EQ(field->data()[i], 0.5 + double(i));
        }

        // The deformation gradient performs the step (its own tests).
        if (c.components != 6)
            continue;
        testing::internal::CaptureStdout();
        try {
            field->linearizedSchemeStepEyreMilton(context, nullptr, *field, nullptr);
            ADD_FAILURE() << "the accelerated step returned";
        } catch (const FatalInputError& e) {
            EXPECT_EQ(e.exitCode(), 1);
            EXPECT_STREQ(e.what(), "");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Eyre-Milton scheme not implemented.\n");
    }
}

// The three forms of the small-strain fields: a named empty field, a sized
// one at zero and a sized one whose every double (the transform's padding
// too) starts at the value; six components per rule point.
TEST(FieldBaseTest, SmallStrainFieldsConstructEmptySizedOrFilled)
{
    const StrainImage empty("E");
    EXPECT_EQ(empty.name(), "E");
    EXPECT_EQ(empty.size(), 0u);

    const StressImage zero(2, 3, 5, twoPoints(), nullptr, "S");
    EXPECT_EQ(zero.getComponents(), 6u);
    EXPECT_EQ(zero.pointCount(), 2u);
    ASSERT_GT(zero.size(), 2u * 3u * 5u * 12u);
    for (std::uint64_t i = 0; i < zero.size(); ++i)
        ASSERT_EQ(zero.data()[i], 0.0) << i;

    const StrainImage filled(2, 3, 5, twoPoints(), nullptr, 0.25, "F");
    EXPECT_EQ(filled.name(), "F");
    EXPECT_EQ(filled.getComponents(), 6u);
    EXPECT_EQ(filled.size(), zero.size());
    for (std::uint64_t i = 0; i < filled.size(); ++i)
        ASSERT_EQ(filled.data()[i], 0.25) << i;
}

// A copy of a small-strain field has its extents, rules, name and values.
TEST(FieldBaseTest, SmallStrainFieldsCopyTheirLayoutAndValues)
{
    StressImage field(2, 3, 5, twoPoints(), nullptr, "S");
    fillDistinct(field);
    const StressImage copy(field);
    EXPECT_EQ(copy.name(), "S");
    EXPECT_EQ(copy.getFieldName(), "Stress");
    EXPECT_EQ(copy.pointCount(), 2u);
    EXPECT_EQ(copy.primaryRule(), field.primaryRule());
    ASSERT_EQ(copy.size(), field.size());
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t y = 0; y < 3; ++y)
            for (std::uint64_t z = 0; z < 5; ++z)
                for (std::uint64_t q = 0; q < 2; ++q)
                    for (std::uint64_t c = 0; c < 6; ++c)
                        ASSERT_EQ(copy.valueAt(q, c, x, y, z), field.valueAt(q, c, x, y, z));

    // Assigning into a field of the layout copies the values and returns
    // the target.
    StressImage target(2, 3, 5, twoPoints(), nullptr, "T");
    ElasticityImage& assigned = target.assign(field);
    EXPECT_EQ(&assigned, &target);
    for (std::size_t n = 0; n < field.size(); ++n)
        ASSERT_EQ(target.data()[n], field.data()[n]) << n;
}

// A stress unknown of 4 x 3 x 2 voxels of lengths (1, 2, 0.5): the face
// forces are the first rule point's stress rows summed over the face times
// the voxel face area, with the outward normal's sign. With one point the
// uniform sxx = 1 gives -(3·2)·(2·0.5) and +6 on the x faces; with eight
// points only the first point's stress counts, whatever the others hold.
TEST(FieldBaseTest, SurfaceForcesAreTheFirstPointsTractionsTimesTheFaceArea)
{
    for (const std::uint64_t perAxis : {1u, 2u}) {
        SCOPED_TRACE(perAxis);
        auto rule = perAxis == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(perAxis);
        StressImage field(4, 3, 2, rule, rule, "Stress");
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 3; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t q = 0; q < rule->pointCount; ++q) {
                        // xx, yy, zz, yz, xz, xy
                        const double first[6] = {1.0, 2.0, 3.0, 0.25, 0.5, 0.75};
                        for (std::uint64_t m = 0; m < 6; ++m)
                            field.valueAt(q, m, x, y, z) = q == 0 ? first[m] : 10.0 * first[m] + 1.0;
                    }
        SchemeContext context;
        context.strainBased = false;
        context.lengths.h[0] = 1.0;
        context.lengths.h[1] = 2.0;
        context.lengths.h[2] = 0.5;
        const auto forces = field.computeAverageSurfaceForces(context);
        // Voxels on a face times the area of one voxel face.
        const double x = 3 * 2 * (2.0 * 0.5), y = 4 * 2 * (1.0 * 0.5), z = 4 * 3 * (1.0 * 2.0);
        const std::array<std::array<double, 3>, 6> expected{{{-1.0 * x, -0.75 * x, -0.5 * x},
                                                             {1.0 * x, 0.75 * x, 0.5 * x},
                                                             {-0.75 * y, -2.0 * y, -0.25 * y},
                                                             {0.75 * y, 2.0 * y, 0.25 * y},
                                                             {-0.5 * z, -0.25 * z, -3.0 * z},
                                                             {0.5 * z, 0.25 * z, 3.0 * z}}};
        for (std::size_t face = 0; face < 6; ++face)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_DOUBLE_EQ(forces[face][c], expected[face][c]) << "face " << face << ", component " << c;
    }
}

// One stressed voxel on the x = 0 face, away from the y and z faces: only
// the first force (the x = 0 face) is non-zero, and the result file writes
// it under "X+", the first line.
TEST(FieldBaseTest, StressInOneVoxelOfTheLowerXFaceLoadsOnlyTheXPlusLine)
{
    auto rule = std::make_shared<QuadratureRule>();
    StressImage field(4, 3, 3, rule, rule, "Stress");
    // xx, yy, zz, yz, xz, xy
    const double sigma[6] = {2.0, 1.0, 1.0, 0.25, 0.5, 0.75};
    for (std::uint64_t m = 0; m < 6; ++m)
        field.valueAt(0, m, 0, 1, 1) = sigma[m];
    SchemeContext context;
    context.strainBased = false;
    context.lengths.h[0] = 1.0;
    context.lengths.h[1] = 2.0;
    context.lengths.h[2] = 0.5;
    const auto forces = field.computeAverageSurfaceForces(context);
    const double area = 2.0 * 0.5;
    EXPECT_EQ(forces[0], (std::array<double, 3>{-2.0 * area, -0.75 * area, -0.5 * area}));
    for (std::size_t face = 1; face < 6; ++face)
        EXPECT_EQ(forces[face], (std::array<double, 3>{0.0, 0.0, 0.0})) << "face " << face;
    std::ostringstream out;
    VoigtMatrix::writeSurfaceForces(out, forces);
    EXPECT_EQ(out.str(), "Vector:AverageSurfaceForceX+ -2,-0.75,-0.5\nVector:AverageSurfaceForceX- 0,0,0\n"
                         "Vector:AverageSurfaceForceY- 0,0,0\nVector:AverageSurfaceForceY+ 0,0,0\n"
                         "Vector:AverageSurfaceForceZ- 0,0,0\nVector:AverageSurfaceForceZ+ 0,0,0\n");
}

// ε_xx = A cos(ξx·x) + E0 and γ_xy = B cos(ξy·y) integrate to
// u_x = A/ξx sin(ξx·x) + B/ξy sin(ξy·y) + E0·hx·(i − nx/2) with "Average";
// "SingleVoxel" makes the reference voxel's displacement zero instead and
// adds no mean part.
TEST(FieldBaseTest, DisplacementOfAHarmonicStrainIsItsIntegral)
{
    ASSERT_TRUE(initFftThreads());
    const std::uint64_t nx = 8, ny = 6, nz = 4;
    const kernels::VoxelLengths h{{0.5, 2.0, 1.0}};
    const double A = 0.02, B = 0.01, E0 = 0.05;
    const double xiX = 2 * std::numbers::pi / (nx * h.h[0]), xiY = 2 * std::numbers::pi / (ny * h.h[1]);
    const auto rule = std::make_shared<QuadratureRule>();
    auto strained = [&] {
        auto f = std::make_unique<StrainImage>(nx, ny, nz, rule, rule, "E");
        for (std::uint64_t i = 0; i < nx; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k) {
                    f->valueAt(0, 0, i, j, k) = A * std::cos(xiX * i * h.h[0]) + E0;
                    f->valueAt(0, 5, i, j, k) = B * std::cos(xiY * j * h.h[1]);
                }
        return f;
    };
    auto fluctuation = [&](std::uint64_t i, std::uint64_t j) {
        return A / xiX * std::sin(xiX * i * h.h[0]) + B / xiY * std::sin(xiY * j * h.h[1]);
    };

    const auto average = strained();
    const std::array<double, 6> mean = average->computeDisplacement(h, "Average", {});
    EXPECT_NEAR(mean[0], E0, 1e-15);
    for (int c = 1; c < 6; ++c)
        EXPECT_NEAR(mean[c], 0.0, 1e-15) << c;
    const auto single = strained();
    single->computeDisplacement(h, "SingleVoxel", {3, 2, 1});
    const auto outside = strained();
    outside->computeDisplacement(h, "SingleVoxel", {3, 2, 99});

    double worst = 0.0;
    for (std::uint64_t i = 0; i < nx; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const double expected = fluctuation(i, j) + E0 * h.h[0] * (double(i) - 0.5 * nx);
                worst = std::max({worst, std::abs(average->valueAt(0, 0, i, j, k) - expected),
                                  std::abs(average->valueAt(0, 1, i, j, k)),
                                  std::abs(average->valueAt(0, 2, i, j, k))});
                worst = std::max(worst,
                                 std::abs(single->valueAt(0, 0, i, j, k) - (fluctuation(i, j) - fluctuation(3, 2))));
                worst = std::max(worst,
                                 std::abs(outside->valueAt(0, 0, i, j, k) - (fluctuation(i, j) - fluctuation(0, 0))));
            }
    EXPECT_LT(worst, 1e-14);
}

// The buffer then holds the displacement: a second call answers the kept
// mean and leaves the field alone rather than integrate the displacement.
TEST(FieldBaseTest, SecondDisplacementReturnsTheKeptMeanWithoutRecomputing)
{
    ASSERT_TRUE(initFftThreads());
    const kernels::VoxelLengths h{{1.0, 1.0, 1.0}};
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage field(8, 4, 2, rule, rule, "E");
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t j = 0; j < 4; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                field.valueAt(0, 0, i, j, k) = 0.03 + 0.01 * std::cos(2 * std::numbers::pi * i / 8.0);
                field.valueAt(0, 3, i, j, k) = 0.02;
            }
    const std::array<double, 6> first = field.computeDisplacement(h, "Average", {});
    EXPECT_EQ(field.getStateCode(), SolutionBufferState::Displacement);
    const std::vector<double> displacement(field.data(), field.data() + field.size());
    const std::array<double, 6> second = field.computeDisplacement(h, "Average", {});
    EXPECT_EQ(second, first);
    EXPECT_NEAR(first[0], 0.03, 1e-15);
    EXPECT_NEAR(first[3], 0.02, 1e-15);
    EXPECT_EQ(std::vector<double>(field.data(), field.data() + field.size()), displacement);
}

TEST(FieldBaseTest, DeformedBoxFollowsTheUpperTriangle)
{
    const std::array<std::uint64_t, 3> n{20, 10, 8};
    const std::array<double, 3> h{1.0, 1.0, 0.5}, v{1.0, 1.0, 0.5};
    EXPECT_EQ(ElasticityImage::deformedGridSize({}, n, h, v), n);
    EXPECT_EQ(ElasticityImage::deformedGridSize({0.1, 0, 0, 0, 0, 0}, n, h, v),
              (std::array<std::uint64_t, 3>{22, 10, 8}));
    EXPECT_EQ(ElasticityImage::deformedGridSize({-1.5, 0, 0, 0, 0, 0}, n, h, v)[0], 0u);
    // xy and xz widen x, yz widens y; the lower triangle does not exist here.
    EXPECT_EQ(ElasticityImage::deformedGridSize({0, 0, 0.25, 0.5, 0.5, 0.3}, n, h, v),
              (std::array<std::uint64_t, 3>{25, 12, 10}));
    const std::array<double, 3> o{1.0, 2.0, 3.0};
    EXPECT_EQ(ElasticityImage::deformedGridOrigin({}, n, h, o), o);
    const auto shifted = ElasticityImage::deformedGridOrigin({0.1, 0.2, 0.25, 0.5, 0.0, 0.0}, n, h, o);
    EXPECT_DOUBLE_EQ(shifted[0], 1.0 - 1.0);
    EXPECT_DOUBLE_EQ(shifted[1], 2.0 - (2.0 + 2.0) / 2);
    EXPECT_DOUBLE_EQ(shifted[2], 3.0 - 0.5);
}

// A point value's squared distance from the zero-load state: the six
// components as they stand (shears once), |F - I|^2 for the deformation
// gradient; a uniform field's squaredDistanceFromZeroLoad is the voxel count times it under
// the one-point rule.
TEST(FieldBaseTest, SquaredNormOfOneValueAndOfTheField)
{
    struct Case
    {
        const char* formulation;
        std::vector<double> value;
        double expected;
    };
    const Case cases[] = {
        {"Strain", {1, 2, 3, 4, 5, 6}, 91.0},
        {"Stress", {0.5, 0, 0, 0, 0, -2}, 4.25},
        {"Eigenstrain", {0, 0, 0, 0, 3, 0}, 9.0},
        {"DeformationGradient", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0},
        {"DeformationGradient", {1.2, 0.5, 0, 0, 1, 0, -0.1, 0, 0.7}, 0.04 + 0.25 + 0.01 + 0.09},
    };
    const auto rule = std::make_shared<QuadratureRule>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        const std::shared_ptr<ElasticityHyperelasticityImage> field =
            createSolutionField(c.formulation, 2, 3, 2, rule, rule, "E");
        EXPECT_NEAR(field->squaredNormOfValue(c.value.data()), c.expected, 1e-14);
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 3; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t m = 0; m < c.value.size(); ++m)
                        field->valueAt(0, m, x, y, z) = c.value[m];
        EXPECT_NEAR(field->squaredDistanceFromZeroLoad(), 12 * c.expected, 1e-12);
    }
}

// The frequency-operator answers every formulation shares: the closed-form
// discretisations and the squared modulus of a complex 3-vector.
TEST(FieldBaseTest, ClosedFormDiscretisationsAndComplexNorm)
{
    const auto rule = std::make_shared<QuadratureRule>();
    const std::complex<double> v[3] = {{3.0, -4.0}, {0.0, 0.5}, {-1.0, 0.0}};
    for (const char* formulation : {"Strain", "Stress", "Polarization", "Eigenstrain", "DeformationGradient"}) {
        SCOPED_TRACE(formulation);
        const auto field = createSolutionField(formulation, 2, 2, 2, rule, rule, "E");
        for (int kind = -1; kind <= 9; ++kind)
            EXPECT_EQ(field->supportsDiscretisation(kind), kind >= 0 && kind <= 5) << kind;
        // 9 + 16 + 0.25 + 1
        EXPECT_DOUBLE_EQ(field->squaredNormOfComplexVector(v), 26.25);
    }
}

// Tensor strain: engineering shears halved at every point, the normal
// components kept; the buffer no longer holds the solution afterwards. A
// nine-component field has no Voigt shears and is refused.
TEST(FieldBaseTest, TensorStrainHalvesTheShears)
{
    const auto rule = twoPoints();
    StrainImage field(2, 1, 3, rule, rule, "E");
    fillDistinct(field);
    SchemeContext context;
    field.convertToTensorStrain(context);
    EXPECT_EQ(field.getStateCode(), SolutionBufferState::Derived);
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t z = 0; z < 3; ++z)
            for (std::uint64_t q = 0; q < 2; ++q)
                for (std::uint64_t c = 0; c < 6; ++c) {
                    const double original = 10000.0 * x + 100.0 * z + 10.0 * q + c;
                    EXPECT_EQ(field.valueAt(q, c, x, 0, z), c < 3 ? original : 0.5 * original);
                }

    const auto gradient = createSolutionField("DeformationGradient", 2, 2, 2, rule, rule, "F");
    EXPECT_THROW(gradient->convertToTensorStrain(context), FatalInputError);
}

}  // namespace
