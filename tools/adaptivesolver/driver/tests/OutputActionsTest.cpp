#include "tools/adaptivesolver/driver/OutputActions.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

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
    ::testing::internal::CaptureStdout();
    registerOutputActions(output, "result", actions, [&calls](const SettingsNode& entry, std::vector<OutputAction>& list) {
        if (entry.name() != "none") {
            list.push_back([&calls, name = entry.name()](std::uint32_t level) {
                calls.push_back(name + " " + std::to_string(level));
            });
        }
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: The output entry result4 names no action!"), std::string::npos) << out;
    EXPECT_NE(out.find("Warning: The output entry result5 names no action!"), std::string::npos) << out;
    ASSERT_EQ(actions.size(), 2u);
    notifyAll(actions, std::uint32_t{6});
    EXPECT_EQ(calls, (std::vector<std::string>{"stats 6", "vap 6"}));
}

}  // namespace
}  // namespace tessaro::Ramix
