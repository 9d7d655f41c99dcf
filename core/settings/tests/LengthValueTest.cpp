/*
 * Checks how a length with a unit is read from text, written back and converted between metres and
 * voxels. One table of texts goes through fromText and is compared with the stored fields and both
 * conversions; the single tests below cover empty text, the number format and a voxel length of
 * zero.
 */
#include "core/settings/LengthValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

struct FromTextCase
{
    const char* text;
    double voxelLength;
    int unitBefore;
    double value;
    int unit;
    double metres;
    double voxels;
};

class LengthValueFromText : public ::testing::TestWithParam<FromTextCase>
{
};

TEST_P(LengthValueFromText, ReadsNumberAndUnitWord)
{
    const FromTextCase& c = GetParam();
    LengthValue length;
    // Set before parsing, because a text without a unit word leaves this unit in place.
    length.unit = c.unitBefore;
    length.fromText(QString::fromUtf8(c.text), c.voxelLength);
    EXPECT_DOUBLE_EQ(length.voxelLength, c.voxelLength);
    EXPECT_DOUBLE_EQ(length.value, c.value);
    EXPECT_EQ(length.unit, c.unit);
    EXPECT_DOUBLE_EQ(length.inMetres(), c.metres);
    EXPECT_DOUBLE_EQ(length.inVoxels(), c.voxels);
}

constexpr int m = LengthValue::Metres;
constexpr int vx = LengthValue::Voxels;

// For 10 voxels of length 2e-6 the conversion multiplies, 10 * 2e-6 = 2e-5 metres; for 10 metres
// and length 2.0 it divides, 10 / 2 = 5 voxels. In the last case the third part is ignored.
INSTANTIATE_TEST_SUITE_P(
    Texts, LengthValueFromText,
    ::testing::Values(FromTextCase{"2.5e-6,m", 1e-6, m, 2.5e-6, m, 2.5e-6, 2.5},
                      FromTextCase{"10,vx", 2e-6, m, 10, vx, 2e-5, 10},
                      // A number alone keeps the unit the value had before.
                      FromTextCase{"10", 2.0, m, 10, m, 10, 5},
                      FromTextCase{"10", 2.0, vx, 10, vx, 20, 10},
                      // The unit word is compared exactly.
                      FromTextCase{"3,VX", 1.0, vx, 3, m, 3, 3},
                      FromTextCase{"3,voxel", 1.0, vx, 3, m, 3, 3},
                      // No number gives 0, the unit still follows the second part.
                      FromTextCase{"abc,vx", 4.0, m, 0, vx, 0, 0},
                      FromTextCase{"1e400,vx", 4.0, m, 0, vx, 0, 0},
                      // Empty parts are dropped.
                      FromTextCase{",,2", 4.0, vx, 2, vx, 8, 2},
                      FromTextCase{" 7 ,vx,m", 0.5, m, 7, vx, 3.5, 7}));

// The 4 voxels survive but count at the new length: 4 * 3.0 = 12 metres.
TEST(LengthValue, EmptyTextKeepsValueAndUnitButTakesVoxelLength)
{
    LengthValue length;
    length.set(4.0, LengthValue::Voxels, 1.0);
    length.fromText(QString(), 3.0);
    EXPECT_DOUBLE_EQ(length.value, 4.0);
    EXPECT_EQ(length.unit, LengthValue::Voxels);
    EXPECT_DOUBLE_EQ(length.inMetres(), 12.0);
}

TEST(LengthValue, WritesGFormatWithUnitWord)
{
    LengthValue a;
    a.set(0.000123, LengthValue::Metres, 1.0);
    EXPECT_EQ(a.toText(6), QStringLiteral("0.000123,m"));
    LengthValue b;
    b.set(1234567, LengthValue::Voxels, 1.0);
    EXPECT_EQ(b.toText(6), QStringLiteral("1.23457e+06,vx"));

    // 17 significant digits identify a double exactly, hence the exact comparison.
    LengthValue back;
    back.fromText(b.toText(17), 1.0);
    EXPECT_EQ(back.value, 1234567.0);
    EXPECT_EQ(back.unit, LengthValue::Voxels);
}

// The stored 2 metres are untouched by the division by zero, so a later voxel length of 0.5 gives
// 2 / 0.5 = 4.
TEST(LengthValue, ZeroVoxelLengthGivesInfiniteVoxelsWithoutError)
{
    LengthValue length;
    length.set(2.0, LengthValue::Metres, 0.0);
    EXPECT_TRUE(std::isinf(length.inVoxels()));
    length.setVoxelLength(0.5);
    EXPECT_DOUBLE_EQ(length.inVoxels(), 4.0);
}

}  // namespace
}  // namespace tessaro
