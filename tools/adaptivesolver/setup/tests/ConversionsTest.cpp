/*
 * Pins down the conversions between text and values in both directions, and the stream state that
 * printTriple reads and leaves behind. Reading is lenient: it takes the longest usable start of
 * the text and falls back to zero instead of reporting an error. Writing uses six significant
 * digits, so a value that passes through text can lose precision.
 */
#include "tools/adaptivesolver/setup/Conversions.h"

#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <sstream>

namespace tessaro::Ramix {
namespace {

TEST(ConversionsTest, NumbersReadUpToTheFirstCharacterThatCannotContinue)
{
    EXPECT_DOUBLE_EQ(fromString<double>("2.5e-3abc"), 0.0025);
    EXPECT_EQ(fromString<double>("abc"), 0.0);
    EXPECT_EQ(fromString<double>(""), 0.0);
    // A number outside the type's range gives 0 and is not clamped: 40000 is above 32767, the
    // largest 16-bit value.
    EXPECT_EQ(fromString<std::int16_t>("40000"), 0);
    EXPECT_EQ(fromString<std::int16_t>(" -12"), -12);
    EXPECT_EQ(fromString<std::int32_t>("2147483648"), 0);
    EXPECT_EQ(fromString<std::uint64_t>("  42x"), 42u);
    // A negative count would otherwise wrap round to a huge thread count.
    EXPECT_EQ(fromString<std::uint64_t>("-1"), 0u);
}

TEST(ConversionsTest, BracketedFormsTestNoSeparatorAndStopAtTheFirstFailure)
{
    // Whatever character stands between two numbers is skipped unseen, so semicolons read like
    // commas.
    const Vector3 a = fromString<Vector3>("(1.0;2.0;3.0)");
    EXPECT_EQ(a.x, 1.0);
    EXPECT_EQ(a.y, 2.0);
    EXPECT_EQ(a.z, 3.0);
    // After the x fails, the well-formed 3.0 behind it is not read either.
    const Vector3 b = fromString<Vector3>("(1.0,x,3.0)");
    EXPECT_EQ(b.x, 1.0);
    EXPECT_EQ(b.y, 0.0);
    EXPECT_EQ(b.z, 0.0);

    const Box box = fromString<Box>("(-2,0,0)(30,16,16)");
    EXPECT_EQ(toString(box), "(-2,0,0)(30,16,16)");
    // The failure carries over from the first corner to the second, which stays zero although its
    // text is valid.
    const Box broken = fromString<Box>("(1,2,x)(4,5,6)");
    EXPECT_EQ(toString(broken), "(1,2,0)(0,0,0)");
}

TEST(ConversionsTest, TextFormsOfValues)
{
    // The sum is stored as slightly more than 0.3; six digits hide the difference.
    EXPECT_EQ(toString(0.1 + 0.2), "0.3");
    EXPECT_EQ(toString(1234567.0), "1.23457e+06");
    EXPECT_EQ(toString(1e-5), "1e-05");
    EXPECT_EQ(toString(864000.0), "864000");
    EXPECT_EQ(toString(std::make_pair(0.5, 2.0)), "(0.5,2)");
    EXPECT_EQ(toString(faceDirection(0)), "(-1,0,0)");
    EXPECT_EQ(toString(faceDirection(5)), "(0,0,1)");
    EXPECT_EQ(toString(std::int16_t(-7)), "-7");
    EXPECT_EQ(toString(std::uint64_t(18446744073709551615ull)), "18446744073709551615");
    EXPECT_EQ(toString(std::vector<double>{1.0, 2.5, 1e-5, 1234567.0}), "1,2.5,1e-05,1.23457e+06");
    EXPECT_EQ(toString(std::vector<double>{0.25}), "0.25");
    EXPECT_EQ(toString(std::vector<double>{}), "");
}

// 32-bit floats take the same stream forms as the other numbers.
TEST(ConversionsTest, FloatsTakeTheStreamForms)
{
    EXPECT_EQ(toString(0.1f), "0.1");
    EXPECT_EQ(toString(1234567.0f), "1.23457e+06");
    EXPECT_EQ(toString(-2.5e-7f), "-2.5e-07");
    EXPECT_EQ(fromString<float>(" 2.5e-3abc"), 0.0025f);
    EXPECT_EQ(fromString<float>(""), 0.0f);
    EXPECT_EQ(fromString<float>("abc"), 0.0f);
    // 1e60 is beyond the float range of about 3.4e38 and gives 0, not infinity.
    EXPECT_EQ(fromString<float>("1e60"), 0.0f);
}

TEST(ConversionsTest, PrintTripleGivesEachNumberTheWidthOnEntry)
{
    std::ostringstream out;
    out.precision(2);
    const std::int16_t v[3] = {1, -2, 3};
    // A stream width normally serves one output and is then reset, so printTriple has to read it
    // first and set it again before each number. The brackets and commas stay unpadded.
    out << std::setw(3);
    printTriple(out, v);
    EXPECT_EQ(out.str(), "(  1, -2,  3)");
    // The precision is left at 6: a number written after the triple.
    out << " " << 1.0 / 3.0;
    EXPECT_EQ(out.str(), "(  1, -2,  3) 0.333333");
    const Vector3 s = scaleVector({0.5, 0.5, 1.0}, 0.8);
    EXPECT_DOUBLE_EQ(s.x, 0.4);
    EXPECT_DOUBLE_EQ(s.z, 0.8);
}

TEST(ConversionsTest, PrintTripleOfDoublesWritesSixDigitsInTheWidthOnEntry)
{
    std::ostringstream out;
    out.precision(2);
    out << std::setw(12);
    printTriple(out, std::array<double, 3>{0.0, 1.0 / 3.0, -2.5e-7});
    // The 7 follows without padding, which shows that the width of 12 is used up inside the
    // triple.
    out << 7 << " " << 2.0 / 3.0;
    EXPECT_EQ(out.str(), "(           0,    0.333333,    -2.5e-07)7 0.666667");
    EXPECT_EQ(out.precision(), 6);
}

}  // namespace
}  // namespace tessaro::Ramix
