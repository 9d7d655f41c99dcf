/*
 * Pins how header text becomes numbers and pieces: a number is read from the front of the text,
 * zero if none starts there, and splitting drops no piece.
 */
#include "tools/fftsolver/output/HeaderText.h"

#include <gtest/gtest.h>

namespace tessaro::fft {
namespace {

TEST(HeaderTextTest, NumbersAreLeadingPrefixes)
{
    EXPECT_DOUBLE_EQ(parseDouble("  2.5e-3 word"), 0.0025);
    EXPECT_EQ(parseDouble("abc"), 0.0);
    EXPECT_EQ(parseUnsigned("128"), 128u);
    EXPECT_EQ(parseUnsigned(" 7x"), 7u);
    EXPECT_EQ(parseUnsigned("x7"), 0u);
}

TEST(HeaderTextTest, SplittingKeepsEmptyPieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitAtSeparator("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(splitAtSeparator("a,", ","), (V{"a", ""}));
    EXPECT_EQ(splitAtSeparator("abc", ","), (V{"abc"}));
    EXPECT_EQ(splitAtSeparator("", ","), (V{""}));
    // The separator counts as one whole string; ending the text with it adds an empty piece.
    EXPECT_EQ(splitAtSeparator("1ab2ab", "ab"), (V{"1", "2", ""}));
}

}  // namespace
}  // namespace tessaro::fft
