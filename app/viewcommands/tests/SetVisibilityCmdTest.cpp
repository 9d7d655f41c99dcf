/*
 * Drives the visibility command in two ways: created by name and run on the current settings, and
 * as a plain object that reads and writes its parameters. The first way changes the material
 * visibility in the process-wide ColorOptions, which the test then reads back. SetUp therefore
 * fixes the visibility of 16 materials before each test.
 */
#include "app/viewcommands/SetVisibilityCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/LogCapture.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "view/host/AppViewHost.h"
#include "view/state/ColorOptions.h"

namespace tessaro {
namespace {

class SetVisibilityCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ViewHost::install(&m_views);
        addViewCommands();
        // Material 0 starts visible and the others hidden, so the list "0,1" has to change both of
        // its materials.
        for (int id = 0; id < 16; ++id)
            ColorOptions::instance().visibility.setVisible(id, id == 0);
    }
    // The host belongs to the fixture, so its pointer must be withdrawn before the fixture is
    // destroyed.
    void TearDown() override { ViewHost::install(nullptr); }

    AppViewHost m_views;

    // The false result does not tell which step failed: creation, prepare and execute are chained,
    // and each runs only if the one before it succeeded.
    static bool runWith(const QString& list)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.put(QStringLiteral("Tessaro:SetVisibility:Visibility"), list);
        std::unique_ptr<Cmd> cmd(createCmd(QStringLiteral("Tessaro:SetVisibility")));
        return cmd && cmd->prepare(true) && cmd->execute();
    }
};

TEST_F(SetVisibilityCmdTest, EntriesHideAndShowTheirMaterialsAndTheRunIsMarkedDeprecated)
{
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    testing::LogCapture log;
    ASSERT_TRUE(runWith(QStringLiteral("0,1")));
    EXPECT_FALSE(visibility.isVisible(0));
    EXPECT_TRUE(visibility.isVisible(1));
    // IDs beyond the list keep their choice.
    EXPECT_FALSE(visibility.isVisible(2));
    EXPECT_NE(log.text().find("deprecated command Tessaro:SetVisibility! Please use Tessaro:SetMaterialColors "
                              "instead.\n"),
              std::string::npos)
        << log.text();

    // Any non-zero value shows; entries past the 16th are ignored.
    ASSERT_TRUE(runWith(QStringLiteral("1,0,7,1,1,1,1,1,1,1,1,1,1,1,1,0,1,1")));
    // An entry's position is its material ID: entry 0 is 1, entry 1 is 0, entry 2 is 7, and entry
    // 15 is the last 0. Two more entries follow it.
    EXPECT_TRUE(visibility.isVisible(0));
    EXPECT_FALSE(visibility.isVisible(1));
    EXPECT_TRUE(visibility.isVisible(2));
    EXPECT_FALSE(visibility.isVisible(15));
}

TEST_F(SetVisibilityCmdTest, ParametersRoundTripAndTheStructureStays)
{
    SetVisibilityCmd cmd;
    EXPECT_EQ(cmd.getName(), QStringLiteral("Tessaro:SetVisibility"));
    EXPECT_EQ(cmd.modifiesStructure(), 0);
    EXPECT_FALSE(cmd.usesView());
    SettingsMap map;
    // Here the key stands alone; in the current settings it carries the command's name in front,
    // as in runWith.
    map.put(QStringLiteral("Visibility"), QStringLiteral("0,1,1"));
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.visibility, (std::vector<std::uint32_t>{0, 1, 1}));
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_EQ(written.getString(QStringLiteral("Visibility")), QStringLiteral("0,1,1"));
}

}  // namespace
}  // namespace tessaro
