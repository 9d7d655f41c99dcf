/*
 * Checks with tables of cases that parseRelease() and releaseName() convert between release texts
 * and the numbers 0 to 6, and how they answer input outside that range.
 */
#include "core/results/Release.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// "2016" shares number 5 with "2017". Letter case and surrounding blanks matter, so callers have
// to trim first.
TEST(ReleaseTest, ParsesExactReleaseTextsOnly)
{
    const struct
    {
        const char* text;
        int release;
    } cases[] = {
        {"2012R1", 0}, {"2012R2", 1}, {"2013", 2}, {"2014", 3}, {"2015", 4}, {"2016", 5},
        {"2017", 5},   {"2018", 6},   {"2012r1", -1}, {"2017 ", -1}, {" 2017", -1}, {"", -1},
        {"2019", -1},  {"Unversioned", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRelease(c.text), c.release) << "'" << c.text << "'";
}

// Number 5 is named "2017", so "2016" does not survive a round trip.
TEST(ReleaseTest, NamesReleaseNumbersAndCallsOthersUnversioned)
{
    const struct
    {
        int release;
        const char* name;
    } cases[] = {
        {0, "2012R1"}, {1, "2012R2"}, {2, "2013"}, {3, "2014"}, {4, "2015"},
        {5, "2017"},   {6, "2018"},   {-1, "Unversioned"}, {7, "Unversioned"}, {-100, "Unversioned"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(releaseName(c.release), c.name) << c.release;
    EXPECT_EQ(PresentRelease, 5);
}

// Runs from number to text and back, the direction without loss.
TEST(ReleaseTest, EveryNamedReleaseParsesBackToItsNumber)
{
    for (int release = 0; release <= 6; ++release)
        EXPECT_EQ(parseRelease(releaseName(release)), release);
}

}  // namespace
}  // namespace tessaro
