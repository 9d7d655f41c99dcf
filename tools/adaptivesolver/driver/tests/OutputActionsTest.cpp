#include "tools/adaptivesolver/driver/OutputActions.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

// Builds steps that record which builder made them and for which entry.
struct RecordingSteps {
    std::vector<OutputAction>* actions;
    std::vector<std::string>* calls;

    OutputAction step(const std::string& what) const
    {
        return [calls = calls, what](std::uint32_t level) { calls->push_back(what + " " + std::to_string(level)); };
    }
    OutputAction smooth() const { return step("smooth"); }
    OutputAction structureFile(const SettingsNode& e) const { return step("structure " + e.value("name", "")); }
    OutputAction resultFile() const { return step("result"); }
    OutputAction rescaleVelocity(const SettingsNode&, std::size_t axis) const
    {
        return step("velocity " + std::to_string(axis));
    }
    OutputAction rescalePressure(const SettingsNode&) const { return step("pressure"); }
    OutputAction rescaleVap(const SettingsNode&) const { return step("rescaled vap"); }
    OutputAction vapFile(const SettingsNode&) const { return step("vap"); }
};

// Entries in number order up to the count; a missing entry and one
// without a child are skipped with a warning; unknown names add nothing;
// the list runs in order with one level.
TEST(OutputActionsTest, ActionsRunInEntryOrderWithTheLevel)
{
    const SettingsNode output("output", "<results>5</results><result2><vap/></result2><result1><stats/></result1>"
                                        "<result3><none/></result3><result5></result5>"
                                        "<result6><tst/></result6>");
    std::vector<std::string> calls;
    std::vector<OutputAction> actions;
    RecordingSteps context{&actions, &calls};
    ::testing::internal::CaptureStdout();
    registerActions(output, "result", context);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: The output entry result4 names no action!"), std::string::npos) << out;
    EXPECT_NE(out.find("Warning: The output entry result5 names no action!"), std::string::npos) << out;
    ASSERT_EQ(actions.size(), 2u);
    notifyAll(actions, std::uint32_t{6});
    EXPECT_EQ(calls, (std::vector<std::string>{"result 6", "vap 6"}));
}

// Every step name selects its own builder, whole and case-sensitively, and
// the steps run in entry order; names that select none (another letter
// case, a trailing blank, a near name) add nothing and report nothing.
TEST(OutputActionsTest, StepNamesSelectTheirStepsAndUnknownNamesAreSkippedSilently)
{
    const char* const names[] = {"stats", "vap", "smooth", "tst", "rescale_VelocityZ", "rescale_VelocityX",
                                 "rescale_VelocityY", "rescale_pressure", "rescale_vap", "Smooth", "vap ",
                                 "rescale_VelocityW", "rescale_Velocity"};
    SettingsNode output("output", "<results>13</results>");
    for (std::size_t i = 0; i < std::size(names); ++i) {
        output.ensureChild("result" + std::to_string(i + 1)).addChild(names[i], "<name>s" + std::to_string(i + 1) + "</name>");
    }
    std::vector<std::string> calls;
    std::vector<OutputAction> actions;
    RecordingSteps context{&actions, &calls};
    std::filesystem::remove("warning.txt");
    ::testing::internal::CaptureStdout();
    registerActions(output, "result", context);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    notifyAll(actions, std::uint32_t{4});
    EXPECT_EQ(calls, (std::vector<std::string>{"result 4", "vap 4", "smooth 4", "structure s4 4", "velocity 2 4",
                                               "velocity 0 4", "velocity 1 4", "pressure 4", "rescaled vap 4"}));
    EXPECT_FALSE(std::filesystem::exists("warning.txt"));
}

}  // namespace
}  // namespace tessaro::Ramix
