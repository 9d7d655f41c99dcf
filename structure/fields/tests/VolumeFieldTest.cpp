/*
 * Tests the volume field class and its helpers on small fields whose right answers can be worked
 * out by hand. One helper lays literal values along x, another fills a grid with a linear function
 * of position, and a third sends typed elements through a temporary file and the raw reader.
 * Sampling and file output are then checked against that same linear function, so a wrong
 * half-cell offset or stride shows up as a wrong number. The progress tests work on the one shared
 * ProgressData instance and have to leave its level stack empty for each other.
 */
#include "structure/fields/VolumeField.h"

#include "structure/fields/FieldValues.h"
#include "structure/fields/tests/FieldTestSupport.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace tessaro {
namespace {

using testing::fieldPath;
using testing::valuesOf;

// Marks a range in which no finite value was seen: the minimum then stays at +largest and the
// maximum at -largest.
constexpr float largest = std::numeric_limits<float>::max();
const float nan = std::numeric_limits<float>::quiet_NaN();

// Puts v[i] at cell (i, 0, 0) of a field one cell thick in y and z. Only the values are copied, so
// a test has to call the range methods itself before reading min, max or smallestNonZero.
std::unique_ptr<VolumeField> fieldOf(std::initializer_list<float> v)
{
    auto f = std::make_unique<VolumeField>(static_cast<int>(v.size()), 1, 1, VolumeField::CENTERED);
    std::copy(v.begin(), v.end(), f->values.get());
    return f;
}

// f(x, y, z) = 2x + 3y + 5z + 1 at the positions the grid type puts values.
void fillLinear(VolumeField& f, int component = 0)
{
    for (std::int64_t k = 0; k < f.valueNz(); ++k)
        for (std::int64_t j = 0; j < f.valueNy(); ++j)
            for (std::int64_t i = 0; i < f.valueNx(); ++i) {
                // Corner values lie at whole positions, so for that grid type the indices are used
                // unshifted.
                double x = i, y = j, z = k;
                if (f.gridType == VolumeField::CENTERED) {
                    x += 0.5, y += 0.5, z += 0.5;
                } else if (f.gridType == VolumeField::STAGGERED) {
                    // A staggered component lies on the faces across its own axis, so that axis
                    // gets no half-cell shift. For component 1, index (2, 0, 0) is at (2, 0.5,
                    // 0.5) and holds 4 + 1.5 + 2.5 + 1 = 9.
                    x += component == 1 ? 0.0 : 0.5;
                    y += component == 2 ? 0.0 : 0.5;
                    z += component == 3 ? 0.0 : 0.5;
                }
                // x runs fastest. The strides are the value counts, not the cell counts, because a
                // corner grid has one more value than cells along each axis.
                f.values[i + f.valueNx() * (j + f.valueNy() * k)] = static_cast<float>(2 * x + 3 * y + 5 * z + 1);
            }
}

TEST(VolumeField, CountFollowsGridTypeAndZeroExtentGivesNoValues)
{
    // Corner grids count points, so 10 cells per axis give 11 * 11 * 11 = 1331 values. Type 7 is
    // no known grid type and yields no values instead of an error.
    struct Case { int nx, ny, nz, type; std::int64_t count; };
    for (const Case c : {Case{10, 10, 10, VolumeField::CENTERED, 1000}, Case{10, 10, 10, VolumeField::STAGGERED, 1000},
                         Case{10, 10, 10, VolumeField::CORNER, 1331}, Case{0, 5, 5, VolumeField::CENTERED, 0},
                         Case{3, 3, 3, 7, 0}}) {
        VolumeField f(c.nx, c.ny, c.nz, c.type);
        EXPECT_EQ(f.count, c.count) << c.nx << " " << c.type;
        // A field without values has a null pointer, so code must check count or values before it
        // reads an element.
        EXPECT_EQ(f.values != nullptr, c.count > 0);
        for (std::int64_t i = 0; i < f.count; ++i)
            ASSERT_EQ(f.values[i], 0.0f);
        EXPECT_EQ(f.component, 0);
        EXPECT_EQ(f.mainDirection, -1);
        // Condition 5 is the one whose text is UNDEFINED; a new field has it on all three axes
        // until conditions are set.
        EXPECT_EQ(f.boundaryCondition, (std::array<int, 3>{5, 5, 5}));
        EXPECT_EQ(f.gridOffset, (std::array<float, 3>{0, 0, 0}));
    }
    // The extents are kept as given even when the product is zero and nothing is allocated.
    EXPECT_EQ(VolumeField(0, 5, 5, VolumeField::CENTERED).nx, 0);
}

TEST(VolumeField, TextsOfGridTypesAndConditionsAndTheirErrors)
{
    VolumeField f(1, 1, 1, VolumeField::STAGGERED);
    EXPECT_EQ(f.getGridTypeAsString(), "STAGGERED");
    f.setBoundaryConditions({0, 1, 4});
    EXPECT_EQ(f.getBoundaryConditionsAsStrings(), (std::array<QString, 3>{"PERIODIC", "PERIODIC_INLET_OUTLET", "VIN_POUT"}));
    f.setBoundaryConditions({2, 3, 5});
    EXPECT_EQ(f.getBoundaryConditionsAsStrings(), (std::array<QString, 3>{"SYMMETRIC", "NO_SLIP", "UNDEFINED"}));
    EXPECT_EQ(VolumeField(1, 1, 1, VolumeField::CORNER).getGridTypeAsString(), "CORNER");
    EXPECT_EQ(VolumeField(1, 1, 1, VolumeField::CENTERED).getGridTypeAsString(), "CENTERED");

    // One bad entry is enough to throw, even between two valid ones. The value -1 is also what
    // readBoundaryConditions returns for a text it does not recognise.
    f.setBoundaryConditions({0, -1, 0});
    try {
        f.getBoundaryConditionsAsStrings();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "VolumeField::getBoundaryConditionsAsStrings(): Unexpected boundary condition!");
    }
    // The constructor accepts an unknown type; the error comes only when its text is asked for.
    VolumeField odd(1, 1, 1, 3);
    try {
        odd.getGridTypeAsString();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "VolumeField::getGridTypeAsString(): Unexpected grid type!");
    }
}

TEST(VolumeField, SetComponentPlacesGridOffsets)
{
    // Centred grids are shifted on all axes whatever the component, and corner grids on none. A
    // staggered grid is shifted on the two axes other than its component's, but component 0 leaves
    // it unshifted. With -0.5, the centre at position 0.5 falls on index 0.
    struct Case { int type, component; std::array<float, 3> offsets; };
    for (const Case c : {Case{VolumeField::STAGGERED, 2, {-0.5f, 0.0f, -0.5f}},
                         Case{VolumeField::STAGGERED, 1, {0.0f, -0.5f, -0.5f}},
                         Case{VolumeField::STAGGERED, 0, {0.0f, 0.0f, 0.0f}},
                         Case{VolumeField::CENTERED, 3, {-0.5f, -0.5f, -0.5f}},
                         Case{VolumeField::CORNER, 1, {0.0f, 0.0f, 0.0f}}}) {
        VolumeField f(2, 2, 2, c.type);
        f.setComponent(c.component);
        EXPECT_EQ(f.component, c.component);
        EXPECT_EQ(f.gridOffset, c.offsets) << c.type << " " << c.component;
    }
}

TEST(VolumeField, RangesSkipNonFiniteValuesOnlyWhereTheyShould)
{
    auto f = fieldOf({0, -2, nan, 5});
    f->updateRange();
    EXPECT_EQ(f->min, -2.0f);
    EXPECT_EQ(f->max, 5.0f);
    // Smallest means lowest in signed order, not closest to zero: -2 wins over 5.
    EXPECT_EQ(f->smallestNonZero, -2.0f);
    auto zeros = fieldOf({0, 0});
    zeros->updateRange();
    EXPECT_EQ(zeros->min, 0.0f);
    EXPECT_EQ(zeros->max, 0.0f);
    // With only zeros the two methods differ: updateRange leaves smallestNonZero at the largest
    // float, while computeSmallestNonZero below sets it to 0.
    EXPECT_EQ(zeros->smallestNonZero, largest);

    auto s = fieldOf({0, 0, 4, 2});
    s->computeSmallestNonZero();
    EXPECT_EQ(s->smallestNonZero, 2.0f);
    zeros->computeSmallestNonZero();
    EXPECT_EQ(zeros->smallestNonZero, 0.0f);
    auto n = fieldOf({nan, 3});
    n->computeSmallestNonZero();
    // Here a leading NaN is not skipped and becomes the result, unlike in updateRange.
    EXPECT_TRUE(std::isnan(n->smallestNonZero));

    float lo = 0, hi = 0;
    // Neither NaN nor infinity counts as finite, so the bounds come back inverted (lo > hi), which
    // is how a caller can tell that nothing was found.
    const float none[] = {nan, std::numeric_limits<float>::infinity()};
    computeFiniteMinMax(none, 2, lo, hi, QString());
    EXPECT_EQ(lo, largest);
    EXPECT_EQ(hi, -largest);
    EXPECT_FLOAT_EQ(fieldOf({1, 2, 6})->mean(), 3.0f);
}

TEST(VolumeField, FiniteMinMaxOfALargeFieldWithProgress)
{
    // The index is 64 bits wide because i * 7919 reaches about 2e10. The pattern stays within
    // -500000 to 500002, so the two planted extremes must win, and the maximum sits on the very
    // last element to catch a dropped tail.
    const std::int64_t n = 2500001;
    std::vector<float> v(n);
    for (std::int64_t i = 0; i < n; ++i)
        v[i] = static_cast<float>((i * 7919) % 1000003) - 500000.0f;
    v[1234567] = -9e6f;
    v[2500000] = 8e6f;
    v[17] = nan;
    // The level is seen when it finishes (finishing is never throttled).
    ProgressData& progress = ProgressData::instance();
    QString title;
    std::int64_t total = -1;
    // The signal may also arrive when no level is left; returning then keeps the last title and
    // total seen.
    const auto connection = QObject::connect(&progress, &ProgressData::changed, [&] {
        if (progress.levelCount() == 0)
            return;
        title = progress.level(progress.levelCount() - 1).title;
        total = progress.level(progress.levelCount() - 1).total;
    });
    float lo = 0, hi = 0;
    computeFiniteMinMax(v.data(), n, lo, hi, QStringLiteral("on"));
    EXPECT_EQ(lo, -9e6f);
    EXPECT_EQ(hi, 8e6f);
    EXPECT_EQ(title, QStringLiteral("Analizing Volume Field"));
    // The total counts coarse steps, not the 2500001 values.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(progress.levelCount(), 0);
    // Without the switch text no level is opened.
    title.clear();
    computeFiniteMinMax(v.data(), n, lo, hi, QString());
    // The lambda holds references to locals of this test while the progress object outlives it, so
    // the connection must end here.
    QObject::disconnect(connection);
    EXPECT_EQ(title, QString());
    EXPECT_EQ(lo, -9e6f);
}

TEST(VolumeField, NiceNumbers)
{
    // Results are 1, 2 or 5 times a power of ten. Without nearest the result is strictly larger
    // than an exact step, so 1 gives 2 and 5 gives 10. With nearest, 250 goes down to 200 and 6.9
    // to 5.
    struct Case { double x; bool nearest; double result; };
    for (const Case c : {Case{0.037, false, 0.05}, Case{0.037, true, 0.05}, Case{250, false, 500}, Case{250, true, 200},
                         Case{1, false, 2}, Case{2, false, 5}, Case{5, false, 10}, Case{3.7, false, 5},
                         Case{49.9, false, 50}, Case{10, false, 20}, Case{1.4e-7, true, 1e-7}, Case{6.9, true, 5}}) {
        // The tolerance scales with the result, as the expected values run from 1e-7 to 500.
        EXPECT_NEAR(niceNumber(c.x, c.nearest), c.result, c.result * 1e-12) << c.x << " " << c.nearest;
    }
}

TEST(VolumeField, DisplayRangeRoundsToNiceSteps)
{
    auto f = fieldOf({0, 1.5f, 3.7f});
    f->computeDisplayRange();
    EXPECT_EQ(f->displayMin, 0.0f);
    EXPECT_EQ(f->displayMax, 4.0f);

    auto g = fieldOf({0, 0.2f, 50});
    // smallestNonZero is brought up to date first, here to 0.2, before the display range is
    // computed with this flag on. The top becomes 60 although the largest value is exactly 50.
    g->lowerBoundFromSmallestNonZero = true;
    g->computeSmallestNonZero();
    g->computeDisplayRange();
    EXPECT_EQ(g->displayMin, 0.0f);
    EXPECT_EQ(g->displayMax, 60.0f);

    // A constant field gets a tiny span around its value.
    auto c = fieldOf({3, 3});
    c->computeDisplayRange();
    EXPECT_LE(c->displayMin, 3.0f);
    EXPECT_GE(c->displayMax, 3.0f);
    EXPECT_LT(c->displayMax - c->displayMin, 1e-6f);

    // Without a finite value there is no span to round.
    auto n = fieldOf({nan, nan});
    // The call refreshes min and max itself, which gives the inverted empty range here. The
    // display bounds must still be in order.
    n->computeDisplayRange();
    EXPECT_EQ(n->min, largest);
    EXPECT_LT(n->displayMin, n->displayMax);
}

TEST(VolumeField, ReadsBoundaryConditionsFromAHeader)
{
    StringMap header;
    header.put("BoundaryConditionX", "Periodic");
    header.put("BoundaryConditionY", "NoSlip");
    header.put("InletLengthY", 10);
    // NoSlip on Y together with an inlet length of 10 becomes code 1, periodic with inlet and
    // outlet. Z has no entry and falls back to 0, periodic.
    EXPECT_EQ(readBoundaryConditions(header), (std::array<int, 3>{0, 1, 0}));

    StringMap other;
    other.put("BoundaryConditionX", "periodic");
    other.put("BoundaryConditionY", "Symmetric");
    other.put("BoundaryConditionZ", "VinPout");
    other.put("OutletLengthZ", 0);
    // Names are case sensitive, so "periodic" gives -1. An outlet length of 0 leaves VinPout at
    // its own code, 4.
    EXPECT_EQ(readBoundaryConditions(other), (std::array<int, 3>{-1, 2, 4}));

    StringMap prefixed;
    prefixed.put("Info:BoundaryConditionZ", "NoSlip");
    prefixed.pushPrefix("Info");
    EXPECT_EQ(readBoundaryConditions(prefixed), (std::array<int, 3>{0, 0, 3}));
}

// Writes the elements in their own binary type and reads count values back as floats. count may
// exceed the number of elements, which tests a file that ends early. The path is the same on each
// call, so the earlier file is overwritten.
template <class T>
std::unique_ptr<VolumeField> readBack(const std::vector<T>& elements, std::int64_t count, bool fold)
{
    const QString path = fieldPath("raw.bin");
    std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
    std::fwrite(elements.data(), sizeof(T), elements.size(), out);
    // Closing flushes the data, so the reader below sees the whole file.
    std::fclose(out);
    auto field = std::make_unique<VolumeField>(static_cast<int>(count), 1, 1, VolumeField::CENTERED);
    std::FILE* in = std::fopen(path.toLocal8Bit().constData(), "rb");
    readRawValues<T>(*field, in, count, fold);
    std::fclose(in);
    return field;
}

// An empty fixture, there only so that the typed tests run once per element type.
template <class T>
class RawValues : public ::testing::Test
{
};
using ElementTypes = ::testing::Types<std::uint8_t, std::uint16_t, std::uint32_t, float, double>;
TYPED_TEST_SUITE(RawValues, ElementTypes);

// The first value seeds the minimum even if it is 0, but later zeros are passed over: {0, 5, 3}
// has minimum 0 while {5, 0, 3} has minimum 3.
TYPED_TEST(RawValues, ZerosAfterTheFirstValueNeverLowerTheMinimum)
{
    auto a = readBack<TypeParam>({0, 5, 3}, 3, false);
    EXPECT_EQ(valuesOf(*a), (std::vector<float>{0, 5, 3}));
    EXPECT_EQ(a->min, 0.0f);
    EXPECT_EQ(a->max, 5.0f);
    auto b = readBack<TypeParam>({5, 0, 3}, 3, false);
    EXPECT_EQ(b->min, 3.0f);
    EXPECT_EQ(b->max, 5.0f);
    // Past the end of the file the values are 0.
    auto c = readBack<TypeParam>({7, 9}, 4, false);
    EXPECT_EQ(valuesOf(*c), (std::vector<float>{7, 9, 0, 0}));
}

// Folding turns a negative value into its magnitude, -3.5 into 3.5, except that exactly -10
// becomes 0. Without folding both pass unchanged.
TEST(RawValues, FoldingNegativesMapsMinusTenToZero)
{
    auto f = readBack<float>({-10.0f, -3.5f, 2.0f}, 3, true);
    EXPECT_EQ(valuesOf(*f), (std::vector<float>{0, 3.5f, 2}));
    auto d = readBack<double>({-0.25, -10.0}, 2, true);
    EXPECT_EQ(valuesOf(*d), (std::vector<float>{0.25f, 0}));
    auto kept = readBack<double>({-0.25, -10.0}, 2, false);
    EXPECT_EQ(valuesOf(*kept), (std::vector<float>{-0.25f, -10}));
}

// Linear interpolation reproduces a linear function up to rounding, so every sample has a known
// value: at (1, 1, 1) it is 2 + 3 + 5 + 1 = 11.
TEST(VolumeField, SamplingReproducesLinearFieldsOfEveryGridType)
{
    struct Case { int type, component; };
    for (const Case c : {Case{VolumeField::CENTERED, 0}, Case{VolumeField::STAGGERED, 1},
                         Case{VolumeField::STAGGERED, 3}, Case{VolumeField::CORNER, 0}}) {
        VolumeField f(4, 3, 5, c.type);
        fillLinear(f, c.component);
        // sample relies on the offsets set here; they must belong to the component the field was
        // filled for.
        f.setComponent(c.component);
        // Positions where every axis has a neighbour value on both sides.
        for (const auto& p : {std::array<float, 3>{1.0f, 1.0f, 1.0f}, {1.3f, 1.75f, 2.2f}, {2.5f, 1.5f, 3.9f}})
            EXPECT_NEAR(f.sample(p[0], p[1], p[2]), 2 * p[0] + 3 * p[1] + 5 * p[2] + 1, 1e-4)
                << c.type << " " << c.component << " " << p[0];
    }
}

TEST(VolumeField, SamplingWrapsPeriodicAxesAndClampsOthers)
{
    // Centred values 10, 20, 30 along x at 0.5, 1.5, 2.5.
    auto f = fieldOf({10, 20, 30});
    // This sets the half-cell offsets. y and z have a single cell, so their condition 0 wraps onto
    // that same cell and only x affects the result.
    f->setComponent(0);
    f->setBoundaryConditions({VolumeField::NO_SLIP, 0, 0});
    EXPECT_FLOAT_EQ(f->sample(0.0f, 0, 0), 10.0f);
    EXPECT_FLOAT_EQ(f->sample(3.0f, 0, 0), 30.0f);
    EXPECT_FLOAT_EQ(f->sample(1.0f, 0, 0), 15.0f);
    f->setBoundaryConditions({VolumeField::PERIODIC, 0, 0});
    // Half-way between the last value (2.5) and the first one wrapped (3.5).
    EXPECT_FLOAT_EQ(f->sample(3.0f, 0, 0), 20.0f);
    EXPECT_FLOAT_EQ(f->sample(0.0f, 0, 0), 20.0f);
    // The wrapped 30 lies at -0.5 and the 10 at 0.5, so 0.25 is three quarters of the way: 0.25 *
    // 30 + 0.75 * 10 = 15.
    EXPECT_FLOAT_EQ(f->sample(0.25f, 0, 0), 15.0f);
    // An unrecognised condition clamps; it does not wrap.
    f->setBoundaryConditions({-1, 0, 0});
    EXPECT_FLOAT_EQ(f->sample(0.0f, 0, 0), 10.0f);
    // Far away or NaN positions stay inside the array.
    EXPECT_FLOAT_EQ(f->sample(1e30f, 0, 0), 30.0f);
    EXPECT_FLOAT_EQ(f->sample(nan, 0, 0), 10.0f);
}

// Each axis is clamped on its own to 0 up to its value count minus one. Centred (99, -2, 2)
// becomes (3, 0, 2), index 3 + 4 * 6 = 27, and corner (5, 9, -1) becomes (4, 3, 0), index 19.
TEST(VolumeField, ClampedIndexHoldsEveryIndexInsideTheValueGrid)
{
    struct Case
    {
        int type;
        std::int64_t x, y, z, index;
    };
    // 4 x 3 x 5 cells: centred values 4 x 3 x 5, corner values 5 x 4 x 6.
    for (const Case c : {Case{VolumeField::CENTERED, 1, 2, 3, 1 + 4 * (2 + 3 * 3)},
                         Case{VolumeField::CENTERED, -7, -1, 0, 0},
                         Case{VolumeField::CENTERED, 4, 3, 5, 3 + 4 * (2 + 3 * 4)},
                         Case{VolumeField::CENTERED, 99, -2, 2, 3 + 4 * (0 + 3 * 2)},
                         Case{VolumeField::CORNER, 4, 3, 5, 4 + 5 * (3 + 4 * 5)},
                         Case{VolumeField::CORNER, 5, 9, -1, 4 + 5 * 3},
                         Case{VolumeField::CORNER, 2, 1, 6, 2 + 5 * (1 + 4 * 5)}}) {
        const VolumeField f(4, 3, 5, c.type);
        EXPECT_EQ(f.clampedIndex(c.x, c.y, c.z), c.index) << c.type << " " << c.x << " " << c.y << " " << c.z;
    }
}

TEST(VolumeField, WritesCellCentreValues)
{
    // Writes a field to a file and returns its content as 4-byte floats, so the vector's size also
    // shows how many values were written.
    auto write = [](const VolumeField& f) {
        const QString path = fieldPath("centres.bin");
        std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
        EXPECT_TRUE(f.writeCellCentreValues(out));
        std::fclose(out);
        const std::string bytes = testing::readFile(path.toStdString());
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    };
    // The linear function at the cell centres, x fastest; the first is 1 + 1.5 + 2.5 + 1 = 6.
    std::vector<float> expected;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                expected.push_back(2 * (i + 0.5f) + 3 * (j + 0.5f) + 5 * (k + 0.5f) + 1);

    VolumeField centred(2, 2, 2, VolumeField::CENTERED);
    for (int i = 0; i < 8; ++i)
        centred.values[i] = static_cast<float>(i * i);
    EXPECT_EQ(write(centred), valuesOf(centred));

    VolumeField corner(2, 2, 2, VolumeField::CORNER);
    fillLinear(corner);
    const std::vector<float> sampled = write(corner);
    ASSERT_EQ(sampled.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(sampled[i], expected[i], 1e-5);

    VolumeField staggered(2, 2, 2, VolumeField::STAGGERED);
    // A constant is used because the y faces lie at 0 and 1 only, so the centre at 1.5 has no face
    // beyond it and a linear field would not be reproduced there.
    staggered.fill(4.5f);
    staggered.setComponent(2);
    EXPECT_EQ(write(staggered), std::vector<float>(8, 4.5f));
}

// The count is stored in both the caller's counter and the current level. After a cancel request
// the return value turns false, but the counter still moves on to 50.
TEST(VolumeField, ProgressCallbackStoresTheCountAndStopsOnCancel)
{
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("reading"), 100);
    std::uint64_t counter = 0;
    EXPECT_TRUE(progressCallback(counter, 40));
    EXPECT_EQ(counter, 40u);
    EXPECT_EQ(progress.level(0).current, 40);
    progress.requestCancel();
    EXPECT_FALSE(progressCallback(counter, 50));
    EXPECT_EQ(counter, 50u);
    // The level stack is shared; a level left here would break tests that expect it empty.
    progress.pop();
}

}  // namespace
}  // namespace tessaro
