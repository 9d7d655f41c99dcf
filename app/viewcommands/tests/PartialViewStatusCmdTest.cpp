/*
 * Checks the two commands that change a few settings of the 2D or 3D view from a list of key and
 * value pairs. The usual order is to fill the pairs, set the release, let checkParameters test
 * names and ranges, let checkPreconditions test against the loaded structure, and then run. A run
 * works on the full view state with the given keys laid over it, so the tests look as much at what
 * stays the same as at what changes. Renderers, structure and installed host are shared by the
 * process; the fixture supplies a grid and a host, and tests put back what they alter.
 */
#include "app/viewcommands/PartialViewStatusCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/viewcommands/tests/View2dStateReset.h"
#include "app/core/TS.h"
#include "core/startup/tests/LogCapture.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "view/host/AppViewHost.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/Renderer3D.h"
#include "gui/windowhost/WindowHost.h"

#include <QAction>
#include <QActionGroup>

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
        // Known starting values: the tests check that a direction not given stays 0 and that the
        // slice moves away from 1.
        r.state().direction.set(0);
        r.state().slice.set(1);
        auto vg = std::make_unique<VG>();
        // Three different side lengths, so that a slice limit tells which axis it was taken from.
        vg->resize(100, 50, 20);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    void TearDown() override
    {
        // The structure and the host would otherwise stay in the shared objects, and the host is a
        // member that dies with the fixture.
        TS::instance().deleteVG();
        ViewHost::install(nullptr);
    }

    // Builds a 2D command ready to check or run. The release has to be set because the pairs are
    // read as state of that release.
    static std::unique_ptr<SetPartial2dViewStatus> command(std::vector<std::pair<QString, QString>> pairs)
    {
        auto cmd = std::make_unique<SetPartial2dViewStatus>();
        cmd->pairs = std::move(pairs);
        cmd->setRelease(PresentRelease);
        return cmd;
    }

    // A member rather than a local, so that the installed pointer stays good from SetUp until
    // TearDown.
    AppViewHost m_views;
};

TEST_F(PartialViewStatusCmdTest, ParametersRoundTripInOrder)
{
    SetPartial2dViewStatus cmd;
    cmd.pairs = {{"Slice", "3"}, {"ColorBar:Align", "1"}, {"Orientation", "1"}};
    SettingsMap map;
    ASSERT_TRUE(cmd.writeParameters(map));
    EXPECT_EQ(map.getInt(QStringLiteral("NumberOfKeys")), 3);
    // The stored keys are numbered from 1, so Key2 is the second pair.
    EXPECT_EQ(map.getString(QStringLiteral("Key2")), QStringLiteral("ColorBar:Align"));
    SetPartial2dViewStatus back;
    ASSERT_TRUE(back.readParameters(map));
    EXPECT_EQ(back.pairs, cmd.pairs);

    // A map without any keys clears the pairs of the previous reading, and an empty list passes
    // both checks.
    SettingsMap empty;
    back.readParameters(empty);
    EXPECT_TRUE(back.pairs.empty());
    EXPECT_TRUE(back.checkParameters());
    EXPECT_TRUE(back.checkPreconditions());
}

TEST_F(PartialViewStatusCmdTest, ChecksNameUnknownKeysThenRangesThenTheStructure)
{
    // All unknown names are gathered into one message, a line for each, in the order given; the
    // valid Slice between them is not mentioned.
    const auto unknown = command({{"Slyce", "2"}, {"Slice", "2"}, {"ColorBar:Alignment", "1"}});
    EXPECT_FALSE(unknown->checkParameters());
    EXPECT_EQ(unknown->getErrorMessage(),
              QStringLiteral("Key: \"Slyce\" not valid\nKey: \"ColorBar:Alignment\" not valid\n"));

    // A hidden renderer's key exists in the full state.
    Renderer2D::instance().colorBar().shown().set(false);
    // Align is accepted as a name although the bar is hidden, and then fails on its range, since 4
    // lies above 3.
    const auto range = command({{"ColorBar:Align", "4"}, {"ColorBarShown", "true"}});
    EXPECT_FALSE(range->checkParameters());
    EXPECT_TRUE(range->getErrorMessage().contains(QStringLiteral("Align = 4 but must be between 0 and 3!")));

    // 51 passes the first check, which does not look at the structure. The second takes the
    // direction given in the same list: along direction 1 the 100 x 50 x 20 grid has 50 slices.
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
    // The alignment is a valid key and passes both checks, yet has no effect while the bar is
    // hidden.
    const auto cmd = command({{"Slice", "7"}, {"ColorBar:Align", "0"}});
    ASSERT_TRUE(cmd->checkParameters());
    ASSERT_TRUE(cmd->checkPreconditions());
    ASSERT_TRUE(cmd->run());
    EXPECT_EQ(r.state().slice.value(), 7);
    EXPECT_EQ(r.state().direction.value(), 0);
    // The bar is hidden, so its value is not read.
    EXPECT_EQ(r.colorBar().align.value(), 3);

    // The alignment stands before the flag in the list and still takes effect, so the pairs are
    // applied together and not one after the other.
    const auto shown = command({{"ColorBar:Align", "0"}, {"ColorBarShown", "true"}});
    ASSERT_TRUE(shown->run());
    EXPECT_TRUE(r.colorBar().isShown());
    EXPECT_EQ(r.colorBar().align.value(), 0);
    // Back to the values this test began with.
    r.colorBar().shown().set(false);
    r.colorBar().align.set(3);
}

// The views as the application has them, but reading a state fails the
// way an exception out of a view-state read does.
class UnreadableStateHost : public AppViewHost
{
public:
    // Only the reading fails. The message is handed over through the reference and must turn up
    // unchanged in the box.
    bool readViewState(bool, SettingsMap&, int, QString& message) override
    {
        message = QStringLiteral("Key Slice: bad value");
        return false;
    }
};

// A failed read stops the run with the critical box that names the command
// and carries the read's error text.
TEST_F(PartialViewStatusCmdTest, FailedReadShowsTheCriticalBox)
{
    UnreadableStateHost failing;
    ViewHost::install(&failing);
    for (const bool threeD : {false, true}) {
        std::unique_ptr<PartialViewStatusCmd> cmd;
        if (threeD)
            cmd = std::make_unique<SetPartial3dViewStatus>();
        else
            cmd = std::make_unique<SetPartial2dViewStatus>();
        cmd->setRelease(PresentRelease);
        // A new capture for each pass, so that the text of the first command cannot satisfy the
        // check on the second.
        testing::LogCapture log;
        EXPECT_FALSE(cmd->run());
        // The titles are compared letter by letter, including the capitals of the 2D one.
        const QString title = threeD ? QStringLiteral("Error while executing SetPartial3dViewStatus")
                                     : QStringLiteral("Error while executing SetPArtial2dViewStatus");
        EXPECT_TRUE(log.qtext().contains(QStringLiteral("\n** Critical **\n ") + title
                                         + QStringLiteral("\n Key Slice: bad value\n")))
            << log.text();
        EXPECT_TRUE(cmd->getErrorMessage().contains(title)) << cmd->getErrorMessage().toStdString();
    }
    // The fixture's host goes back in before the failing one leaves scope.
    ViewHost::install(&m_views);
}

// The 3D command writes the view state, overwrites the keys given and reads
// it all back: every other key of the written state keeps its text.
TEST_F(PartialViewStatusCmdTest, ThreeDRunChangesOnlyTheKeysGiven)
{
    Renderer3D& r = Renderer3D::instance();
    // The scalar view shown, so that its keys and its whole colour map go
    // through the write and the read as well.
    const bool isosurfaceShown = r.isosurface().isShown();
    r.isosurface().shown().set(true);
    SettingsMap before;
    r.write(before);
    ASSERT_TRUE(before.contains(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:NumberOfColors")))
        << before.keys(true).join(QStringLiteral(", ")).toStdString();
    const QString key = QStringLiteral("RendererData:Camera:HDG");
    ASSERT_TRUE(before.contains(key)) << before.keys(true).join(QStringLiteral(", ")).toStdString();
    const QString old = before.getString(key);
    // The new heading must differ from the present one, or the run would prove nothing: 37, or 38
    // if it already is 37.
    const QString wanted = old == QStringLiteral("37") ? QStringLiteral("38") : QStringLiteral("37");
    SetPartial3dViewStatus cmd;
    cmd.pairs = {{key, wanted}};
    cmd.setRelease(PresentRelease);
    ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    SettingsMap after;
    r.write(after);
    // Compared as a number, since the renderer may write the heading in another form than the pair
    // had it.
    EXPECT_EQ(after.getString(key).toDouble(), wanted.toDouble());
    // The same keys in the same order: the run neither adds nor loses any.
    EXPECT_EQ(after.keys(true), before.keys(true));
    for (const QString& k : before.keys(true)) {
        if (k == key)
            continue;
        // The remaining values are compared as text, so even a rounding on the way through write
        // and read would be noticed.
        EXPECT_EQ(after.getString(k), before.getString(k)) << k.toStdString();
    }
    // Put back: a later test sees the view it started with.
    SetPartial3dViewStatus undo;
    // Undone with the command itself, using the text saved before the change.
    undo.pairs = {{key, old}};
    undo.setRelease(PresentRelease);
    ASSERT_TRUE(undo.run());
    // Last, so that the undo still ran with the isosurface shown.
    r.isosurface().shown().set(isosurfaceShown);
}

// A main window with the two view actions of one exclusive group.
class ViewSwitchingWindow : public WindowHost
{
public:
    ViewSwitchingWindow() : m_group(this), m_2d(QStringLiteral("2D"), &m_group), m_3d(QStringLiteral("3D"), &m_group)
    {
        m_2d.setCheckable(true);
        m_3d.setCheckable(true);
        // The window starts in the 2D view, so the first 3D run has something to switch.
        m_2d.setChecked(true);
    }
    void raiseAfterProgress(QWidget*) override {}
    // The interface wants a changeable action from a const method, hence the cast.
    QAction* show2DViewAction() const override { return const_cast<QAction*>(&m_2d); }
    QAction* show3DViewAction() const override { return const_cast<QAction*>(&m_3d); }
    void beginModuleRun(const QString&) override {}
    void endModuleRun(const QString&) override {}
    void refresh() override {}
    void refreshStructureControls() override {}

private:
    // Declared before the actions, which take it as their parent and join it on construction. They
    // are destroyed before it, so the group does not try to delete them.
    QActionGroup m_group;
    QAction m_2d;
    QAction m_3d;
};

// Each command shows its own view before it changes it, from either view.
TEST_F(PartialViewStatusCmdTest, EachRunSwitchesTheWindowToItsView)
{
    ViewSwitchingWindow window;
    // The heading as it is: only the switch is looked at here.
    const QString key = QStringLiteral("RendererData:Camera:HDG");
    SettingsMap now;
    Renderer3D::instance().write(now);
    SetPartial3dViewStatus threeD;
    // Writes the heading's own current value, so the 3D view itself does not change.
    threeD.pairs = {{key, now.getString(key)}};
    threeD.setRelease(PresentRelease);
    ASSERT_TRUE(threeD.run()) << threeD.getErrorMessage().toStdString();
    EXPECT_TRUE(window.show3DViewAction()->isChecked());
    // Run again with the 3D action already checked, which must not switch it back.
    ASSERT_TRUE(threeD.run());
    EXPECT_TRUE(window.show3DViewAction()->isChecked()) << "already shown: stays";

    // Now from the 3D view: the group unchecks that action as the 2D one is checked, and the slice
    // arrives as well.
    const auto twoD = command({{"Slice", "3"}});
    ASSERT_TRUE(twoD->run());
    EXPECT_TRUE(window.show2DViewAction()->isChecked());
    EXPECT_EQ(Renderer2D::instance().state().slice.value(), 3);
}

}  // namespace
}  // namespace tessaro
