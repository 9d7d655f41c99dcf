#include "tools/adaptivesolver/driver/RefinementControl.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

namespace tessaro::Ramix {
namespace {

// The deck's two images: the three velocities, then the pressure.
const std::string kImages = "<images>2</images>"
                            "<image1><fields>3</fields><field1>GradientVelocityX</field1>"
                            "<field2>GradientVelocityY</field2><field3>GradientVelocityZ</field3>"
                            "<threshold>0.5</threshold></image1>"
                            "<image2><fields>1</fields><field1>GradientPressure</field1>"
                            "<threshold>0.25</threshold></image2>";

using Maxima = std::vector<std::array<double, 4>>;

// The printed threshold lines, without the timer's lines around them.
std::string thresholdsOf(RefinementControl& control, double pressure, double extent)
{
    ::testing::internal::CaptureStdout();
    control.findThreshold(3, pressure, extent);
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::string kept;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("Gradient", 0) == 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST(RefinementControlTest, ThresholdsFromTheLargestGradientsThenGroupsThenPressureFloor)
{
    std::int16_t measuredAt = -1;
    // Per partition: pressure, velocity z, y, x.
    const Maxima maxima = {{2, 1, -1, 4}, {5, 3, 0.5, 2}};
    RefinementControl control(SettingsNode("refinement", kImages),
                              [&](std::int16_t level) { measuredAt = level; return maxima; },
                              [] { return false; });
    using S = RefinementControl::Slot;
    ASSERT_EQ(control.groups, (std::vector<std::vector<S>>{
                                  {S::GradientVelocityX, S::GradientVelocityY, S::GradientVelocityZ},
                                  {S::GradientPressure}}));
    EXPECT_EQ(control.groupFactors, (std::vector<double>{0.5, 0.25}));
    // Group 1: c = 4, so all velocities 2; group 2: 5 x 0.25. The floor
    // 3 x 1 / 16 stays below.
    EXPECT_EQ(thresholdsOf(control, 1.0, 16.0),
              "GradientPressure 5\nGradientVelocityZ 3\nGradientVelocityY 0.5\nGradientVelocityX 4\n"
              "GradientPressure 1.25\nGradientVelocityZ 2\nGradientVelocityY 2\nGradientVelocityX 2\n");
    EXPECT_EQ(measuredAt, 3);
    // A large pressure drop over a short flow extent lifts the pressure threshold.
    thresholdsOf(control, 8.0, 4.0);
    EXPECT_DOUBLE_EQ(control.thresholds[RefinementControl::GradientPressure], 6.0);
    EXPECT_DOUBLE_EQ(control.thresholds[RefinementControl::GradientVelocityX], 2.0);
}

TEST(RefinementControlTest, GroupEdgeCases)
{
    // A slot named twice, an unknown name, all maxima negative: c starts
    // at 0, so the group's slots become 0; slots outside a group keep the
    // raw maxima; no prescribed pressure, no floor.
    const std::string images = "<images>1</images><image1><fields>3</fields><field1>GradientPressure</field1>"
                               "<field2>Foo</field2><field3>GradientPressure</field3>"
                               "<threshold>2</threshold></image1>";
    RefinementControl control(SettingsNode("refinement", images),
                              [](std::int16_t) { return Maxima{{-3, -1, -2, -4}}; }, [] { return false; });
    EXPECT_EQ(control.groups[0].size(), 2u);
    thresholdsOf(control, 0.0, 8.0);
    EXPECT_EQ(control.thresholds, (std::array<double, 4>{0, -1, -2, -4}));

    // No images: the raw maxima.
    RefinementControl plain(SettingsNode("refinement", ""), [](std::int16_t) { return Maxima{{1, 2, 3, 4}}; },
                            [] { return false; });
    thresholdsOf(plain, 0.0, 8.0);
    EXPECT_EQ(plain.thresholds, (std::array<double, 4>{1, 2, 3, 4}));
}

// The four maxima over the partitions, per slot the largest; a later equal
// value or a NaN does not replace it, a NaN in the first partition stays.
TEST(RefinementControlTest, FourMaximaAreTheLargestPerSlotOverThePartitions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::int16_t asked = -1;
    const auto sweep = [&asked, nan](std::int16_t level) {
        asked = level;
        return Maxima{{1, -2, nan, 0}, {4, -3, 7, -0.0}, {2, -1, 9, nan}};
    };
    const std::array<double, 4> m = ParallelReduction::runMaxima(sweep, 3);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(m[0], 4.0);
    EXPECT_EQ(m[1], -1.0);
    EXPECT_TRUE(std::isnan(m[2]));
    EXPECT_EQ(m[3], 0.0);
    EXPECT_FALSE(std::signbit(m[3]));
}

// Entries that name nothing usable: each is a warning naming it, and the
// list goes on; the groups keep what the readable fields named. An entry
// without keys is no error: an empty group with the factor 0.5.
TEST(RefinementControlTest, UnusableEntriesWarnAndTheListGoesOn)
{
    struct Case {
        const char* what;
        std::string images;
        std::vector<std::vector<RefinementControl::Slot>> groups;
        std::string warnings;
    };
    using S = RefinementControl::Slot;
    const Case cases[] = {
        {"letter case and bare field names match no slot",
         "<images>1</images><image1><fields>3</fields><field1>gradientpressure</field1><field2>Pressure</field2>"
         "<field3>GradientVelocityY</field3></image1>",
         {{S::GradientVelocityY}},
         "The refinement entry image1 names no gradient field in field1: \"gradientpressure\"\n"
         "The refinement entry image1 names no gradient field in field2: \"Pressure\"\n"},
        {"a counted field entry that is missing",
         "<images>1</images><image1><fields>2</fields><field2>GradientPressure</field2></image1>",
         {{S::GradientPressure}},
         "The refinement entry image1 has no field1\n"},
        {"an entry without fields or threshold adds an empty group", "<images>1</images><image1></image1>", {{}},
         ""},
        {"a counted image entry that is missing",
         "<images>2</images><image2><fields>1</fields><field1>GradientVelocityX</field1></image2>",
         {{S::GradientVelocityX}},
         "The refinement settings have no entry image1\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("warning.txt");
        ::testing::internal::CaptureStdout();
        RefinementControl control(SettingsNode("refinement", c.images), [](std::int16_t) { return Maxima{}; },
                                  [] { return false; });
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(control.groups, c.groups) << c.what;
        EXPECT_EQ(control.groupFactors, std::vector<double>(c.groups.size(), 0.5)) << c.what;
        EXPECT_EQ(tessaro::testing::readFile("warning.txt"), c.warnings) << c.what;
    }
}

TEST(RefinementControlTest, AThresholdThatIsNotANumberIsFatal)
{
    for (const char* text : {"half", "", "0.5x"}) {
        const std::string images =
            "<images>1</images><image1><fields>1</fields><field1>GradientPressure</field1><threshold>" +
            std::string(text) + "</threshold></image1>";
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(RefinementControl(SettingsNode("refinement", images), [](std::int16_t) { return Maxima{}; },
                                       [] { return false; }),
                     FatalError)
            << text;
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tessaro::testing::readFile("error.txt"),
                  "The threshold of the refinement entry image1 is not a number: \"" + std::string(text) + "\"");
    }
    // Padding around a number is still the number.
    RefinementControl padded(SettingsNode("refinement", "<images>1</images><image1><threshold> 0.25 </threshold>"
                                                        "</image1>"),
                             [](std::int16_t) { return Maxima{}; }, [] { return false; });
    EXPECT_EQ(padded.groupFactors, std::vector<double>{0.25});
}

TEST(RefinementControlTest, AChangingRefinementStopsTheGrowth)
{
    bool changes = false;
    int runs = 0;
    RefinementControl control(SettingsNode("refinement", "<growth>0.3</growth>"),
                              [](std::int16_t) { return Maxima{}; }, [&] { ++runs; return changes; });
    EXPECT_FALSE(control.flowAnalysis());
    EXPECT_DOUBLE_EQ(control.growth, 0.3);
    changes = true;
    EXPECT_TRUE(control.flowAnalysis());
    EXPECT_EQ(control.growth, 0.0);
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace tessaro::Ramix
