/*
 * Pins how input text becomes flags, numbers, lists and file names, and how numbers become text
 * again. Two families are contrasted: the lenient conversions return a value for every text tried
 * here, while the whole-number parsers report refusal through their result and hand the value back
 * by reference. The splitting tests feed their tokens into the lenient conversions, so blanks left
 * in a token are harmless there. Literal expected strings fix the output format exactly.
 */
#include "tools/fftsolver/input/TextConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::fft {
namespace {

// The numeric rows behave as a leading integer compared with 1: "01", "1.5" and "1abc" all read as
// 1, while "2" and "-1" do not. Words match by exact spelling, so "TRUE" is false although "True"
// is true.
TEST(TextConversions, FlagsAreTrueOnlyForTheTrueWordsAndALeadingOne)
{
    const struct
    {
        const char* text;
        bool value;
    } cases[] = {{"1", true}, {"true", true}, {"True", true}, {" 1", true}, {"01", true}, {"1.5", true},
                 {"+1", true}, {"1abc", true}, {"TRUE", false}, {"yes", false}, {"on", false}, {"2", false}, {"", false},
                 {"-1", false}, {"0", false}};
    for (const auto& c : cases)
        EXPECT_EQ(toBool(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextConversions, NumbersTakeTheLeadingPartAndNeverBecomeNanOrInfinite)
{
    // The fallback answers for empty text alone; text without a leading number gives 0, not 6.
    EXPECT_EQ(toInt("", 6), 6);
    EXPECT_EQ(toInt("abc", 6), 0);
    EXPECT_EQ(toInt("12abc", 0), 12);
    EXPECT_EQ(toInt(" -7 ", 0), -7);
    // A value beyond 32 bits saturates instead of wrapping.
    EXPECT_EQ(toInt("99999999999", 0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(toDouble("", 2.5), 2.5);
    EXPECT_EQ(toDouble("abc", 2.5), 0.0);
    EXPECT_DOUBLE_EQ(toDouble("1.5e-3xyz", 0), 1.5e-3);
    EXPECT_DOUBLE_EQ(toDouble(" -.25", 0), -0.25);
    // An exponent mark without digits is left unread, so the 3 still counts.
    EXPECT_DOUBLE_EQ(toDouble("3e", 0), 3.0);
    EXPECT_EQ(toDouble("nan", 1), 0.0);
    EXPECT_EQ(toDouble("inf", 1), 0.0);
    // Hexadecimal is not recognised: reading stops at the x and leaves the leading 0.
    EXPECT_EQ(toDouble("0x10", 1), 0.0);
    EXPECT_TRUE(std::isfinite(toDouble("1e999", 0)));
    // A tab is no list separator: the token converts to its leading number.
    const auto pieces = splitString("0,\t0.5; 1\n2\t3", kListSeparators);
    // The four tokens are "0", "\t0.5", "1" and "2\t3"; the last shows the tab kept inside.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1], "\t0.5");
    EXPECT_DOUBLE_EQ(toDouble(pieces[3], 0), 2.0);
}

// Integer acceptance goes by value, not by notation: "1e3" is the integer 1000, whereas "1e99" is
// a finite number too large for 64 bits.
TEST(TextConversions, StrictNumbersAreTheWholeTextAndFinite)
{
    const struct {
        const char* text;
        bool number;
        double value;
        bool integer;
    } cases[] = {
        {"1e-05", true, 1e-5, false}, {" -2.5 ", true, -2.5, false}, {"250", true, 250, true},
        {"1e3", true, 1000, true},    {"+.5", true, 0.5, false},     {"12abc", false, 0, false},
        {"abc", false, 0, false},     {"nan", false, 0, false},      {"inf", false, 0, false},
        {"-Infinity", false, 0, false}, {"0x10", false, 0, false},   {"1e999", false, 0, false},
        {"", false, 0, false},        {"1 2", false, 0, false},      {"1.5", true, 1.5, false},
        {"1e99", true, 1e99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value differs from every expected one, so a parser that accepts a text without
        // storing its result fails the comparison.
        double value = -7.0;
        EXPECT_EQ(parseWholeNumber(c.text, value), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
        std::int64_t integer = -7;
        EXPECT_EQ(parseWholeInteger(c.text, integer), c.integer);
        if (c.integer) {
            EXPECT_EQ(integer, static_cast<std::int64_t>(c.value));
        }
    }
}

TEST(TextConversions, SplitsListsAndTablesWithoutEmptyTokens)
{
    EXPECT_TRUE(splitString("", kListSeparators).empty());
    EXPECT_EQ(splitString(",,a  b;;c\n", kListSeparators), (std::vector<std::string>{"a", "b", "c"}));
    // Only the given delimiters cut: the blank stays in its token.
    EXPECT_EQ(splitString(",1,,2, 3,", ","), (std::vector<std::string>{"1", "2", " 3"}));
    // Rows end at semicolons and cells at commas alone, which is why the newline stays in "\n
    // 1.0".
    const auto table = splitTable("0.0, 0.0;\n 1.0,5.0;;");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"0.0", " 0.0"}));
    EXPECT_EQ(table[1], (std::vector<std::string>{"\n 1.0", "5.0"}));
    EXPECT_DOUBLE_EQ(toDouble(table[1][0], 0), 1.0);
    const auto rows = splitTable("1,0,0;,,;;0,0,1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 3u);
    // A row holding nothing but commas survives as an empty row, while the empty text between two
    // semicolons is dropped.
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2], (std::vector<std::string>{"0", "0", "1"}));
}

TEST(TextConversions, PathSegmentsRestartNamesAndJoinedValues)
{
    EXPECT_EQ(lastPathSegment("input/Mesh/ResolutionX", "/"), "ResolutionX");
    EXPECT_EQ(lastPathSegment("X", "/"), "X");
    EXPECT_EQ(lastPathSegment("", "/"), "");
    EXPECT_EQ(restartBaseFileName("run_2_3.zuz"), "run.zuz");
    EXPECT_EQ(restartBaseFileName("run.zuz"), "run.zuz");
    EXPECT_EQ(restartBaseFileName("run_3.zuz"), "run.zuz");
    // At most two underscore parts are removed, and they need not be digits.
    EXPECT_EQ(restartBaseFileName("a_b_c_d.zuz"), "a_b.zuz");
    EXPECT_EQ(restartBaseFileName("run_2_3.tst"), "run_2_3.tst");
    // The extension counts only at the end of the name.
    EXPECT_EQ(restartBaseFileName("dir.zuz/run"), "dir.zuz/run");
    EXPECT_EQ(restartBaseFileName(""), "");
    EXPECT_EQ(joinValues({}, ","), "");
    EXPECT_EQ(joinValues({1e-6, 0.001, 200000, 2e11, 0.5}, ","), "1e-06,0.001,200000,2e+11,0.5");
}

TEST(TextConversions, NumbersAsADefaultStreamWritesThemAndOffsetPadding)
{
    EXPECT_EQ(toString(0.1), "0.1");
    EXPECT_EQ(toString(1234567.0), "1.23457e+06");
    EXPECT_EQ(toString(-2.5e-7), "-2.5e-07");
    EXPECT_EQ(toStringUnsigned32(4294967295u), "4294967295");
    EXPECT_EQ(toStringUnsigned(18446744073709551615ull), "18446744073709551615");
    // Padding fills up to ten characters less the digits of the offset: 0 has one digit and gets
    // nine blanks, 12345 gets five, a ten-digit offset none.
    EXPECT_EQ(offsetPadding(0), std::string(9, ' '));
    EXPECT_EQ(offsetPadding(12345), std::string(5, ' '));
    EXPECT_EQ(offsetPadding(4294967295u), "");
    EXPECT_EQ(joinValues({1, 2.5, 3}, ","), "1,2.5,3");
    EXPECT_EQ(joinValues({7}, ", "), "7");
}

}  // namespace
}  // namespace tessaro::fft
