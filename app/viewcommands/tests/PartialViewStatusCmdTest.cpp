#include "app/viewcommands/PartialViewStatusCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/viewcommands/tests/View2dStateReset.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "view/host/AppViewHost.h"
#include "view/view2d/Renderer2D.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class PartialViewStatusCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        testing::reset2dViewState();
        ViewHost::install(&m_views);
        Renderer2D& r = Renderer2D::instance();
        r.setKeepZoom(true);
        r.state().direction.set(0);
        r.state().slice.set(1);
        auto vg = std::make_unique<VG>();
        vg->resize(100, 50, 20);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    void TearDown() override
    {
        TS::instance().deleteVG();
        ViewHost::install(nullptr);
    }

    static std::unique_ptr<SetPartial2dViewStatus> command(std::vector<std::pair<QString, QString>> pairs)
    {
        auto cmd = std::make_unique<SetPartial2dViewStatus>();
        cmd->pairs = std::move(pairs);
        cmd->setRelease(PresentRelease);
        return cmd;
    }

    AppViewHost m_views;
};

TEST_F(PartialViewStatusCmdTest, ParametersRoundTripInOrder)
{
    SetPartial2dViewStatus cmd;
    cmd.pairs = {{"Slice", "3"}, {"ColorBar:Align", "1"}, {"Orientation", "1"}};
    SettingsMap map;
    ASSERT_TRUE(cmd.writeParameters(map));
    EXPECT_EQ(map.getInt(QStringLiteral("NumberOfKeys")), 3);
    EXPECT_EQ(map.getString(QStringLiteral("Key2")), QStringLiteral("ColorBar:Align"));
    SetPartial2dViewStatus back;
    ASSERT_TRUE(back.readParameters(map));
    EXPECT_EQ(back.pairs, cmd.pairs);

    SettingsMap empty;
    back.readParameters(empty);
    EXPECT_TRUE(back.pairs.empty());
    EXPECT_TRUE(back.checkParameters());
    EXPECT_TRUE(back.checkPreconditions());
}

TEST_F(PartialViewStatusCmdTest, ChecksNameUnknownKeysThenRangesThenTheStructure)
{
    const auto unknown = command({{"Slyce", "2"}, {"Slice", "2"}, {"ColorBar:Alignment", "1"}});
    EXPECT_FALSE(unknown->checkParameters());
    EXPECT_EQ(unknown->getErrorMessage(),
              QStringLiteral("Key: \"Slyce\" not valid\nKey: \"ColorBar:Alignment\" not valid\n"));

    // A hidden renderer's key exists in the full state.
    Renderer2D::instance().colorBar().shown().set(false);
    const auto range = command({{"ColorBar:Align", "4"}, {"ColorBarShown", "true"}});
    EXPECT_FALSE(range->checkParameters());
    EXPECT_TRUE(range->getErrorMessage().contains(QStringLiteral("Align = 4 but must be between 0 and 3!")));

    const auto slice = command({{"Direction", "1"}, {"Slice", "51"}});
    EXPECT_TRUE(slice->checkParameters());
    EXPECT_FALSE(slice->checkPreconditions());
    EXPECT_EQ(slice->getErrorMessage(), QStringLiteral("Slice = 51 but must be between 1 and 50!"));
}

TEST_F(PartialViewStatusCmdTest, RunChangesOnlyTheKeysGiven)
{
    Renderer2D& r = Renderer2D::instance();
    r.state().orientation.set(0);
    r.colorBar().shown().set(false);
    r.colorBar().align.set(3);
    const auto cmd = command({{"Slice", "7"}, {"ColorBar:Align", "0"}});
    ASSERT_TRUE(cmd->checkParameters());
    ASSERT_TRUE(cmd->checkPreconditions());
    ASSERT_TRUE(cmd->run());
    EXPECT_EQ(r.state().slice.value(), 7);
    EXPECT_EQ(r.state().direction.value(), 0);
    // The bar is hidden, so its value is not read.
    EXPECT_EQ(r.colorBar().align.value(), 3);

    const auto shown = command({{"ColorBar:Align", "0"}, {"ColorBarShown", "true"}});
    ASSERT_TRUE(shown->run());
    EXPECT_TRUE(r.colorBar().isShown());
    EXPECT_EQ(r.colorBar().align.value(), 0);
    r.colorBar().shown().set(false);
    r.colorBar().align.set(3);
}

}  // namespace
}  // namespace tessaro
