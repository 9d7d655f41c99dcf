/*
 * Checks the number and text helpers behind tensor reports against hand-worked results; the tests
 * call free functions and share no state.
 */
#include "structure/materials/elasticity/TensorReportUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

TEST(TensorReportUtilsTest, ErrorColorsByMagnitudeWithStrictBounds)
{
    // The bounds are strict: 0.1 still gets the middle color and 0.01 the lowest one. NaN ends up
    // with the lowest color too, although infinity gets the highest.
    const struct
    {
        double x;
        const char* color;
    } cases[] = {{-0.5, "#FF0000"}, {0.1000001, "#FF0000"}, {0.1, "#DBA901"}, {-0.02, "#DBA901"},
                 {0.01, "#00C000"},  {0.0, "#00C000"},       {std::numeric_limits<double>::quiet_NaN(), "#00C000"},
                 {std::numeric_limits<double>::infinity(), "#FF0000"}};
    for (const auto& c : cases)
        EXPECT_EQ(errorColor(c.x), QString::fromLatin1(c.color)) << c.x;
}

TEST(TensorReportUtilsTest, ColumnMeanAndPopulationDeviation)
{
    double deviation = 0.0;
    // Column 1 holds 1, 2, 3 with mean 2; the squared distances 1 + 0 + 1 are divided by the row
    // count 3, not by 2.
    EXPECT_DOUBLE_EQ(columnMeanAndDeviation({{9, 1}, {9, 2}, {9, 3}}, 1, deviation), 2.0);
    EXPECT_DOUBLE_EQ(deviation, std::sqrt(2.0 / 3.0));
    EXPECT_DOUBLE_EQ(columnMeanAndDeviation({{100.0}, {104.0}}, 0, deviation), 102.0);
    EXPECT_DOUBLE_EQ(deviation, 2.0);
}

TEST(TensorReportUtilsTest, TensorTextsInLargeAndVoigtOrder)
{
    // Large picks the row-by-row entries 11, 22, 33, 23, 13, 12, 32, 31, 21.
    EXPECT_EQ(tensorToStrings(QStringLiteral("Large"), {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0),
              QStringList({"1", "5", "9", "6", "3", "2", "8", "7", "4"}));
    // Small scales the first six values and drops the rest; a shorter input is filled up with 0.
    EXPECT_EQ(tensorToStrings(QStringLiteral("Small"), {1, 2, 3, 4, 5, 6, 7, 8}, 100.0),
              QStringList({"100", "200", "300", "400", "500", "600"}));
    EXPECT_EQ(tensorToStrings(QStringLiteral("Small"), {0.1234567}, 1.0).front(), QStringLiteral("0.12346"));
    EXPECT_EQ(tensorToStrings(QStringLiteral("Small"), {}, 1.0), QStringList({"0", "0", "0", "0", "0", "0"}));
}

TEST(TensorReportUtilsTest, TransposeTwiceIsTheInput)
{
    const std::vector<double> t{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(transposeTensor9(t), (std::vector<double>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(transposeTensor9(transposeTensor9(t)), t);
}

}  // namespace
}  // namespace tessaro
