/*
 * Drives the panel through its own combos and buttons and checks the stored settings, the dialog
 * that opens, the recorded command and the generated grid. The fixture removes both stored modes
 * and installs a recorder before each test, so the first panel of a test starts on the pair (0,
 * 0). Settings, recorder and grid are reached through global state, which is why the order of
 * steps inside a test matters.
 */
#include "generators/pleat/panels/RugavoGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "generators/pleat/PleatGeometry.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using PleatRecorder = testing::NameRecorder;

class RugavoGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        startup().remove(innerKey);
        startup().remove(outerKey);
        // The recorder is a member of the fixture, so TearDown() has to unregister it before the
        // fixture is destroyed.
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        setMacroRecorder(nullptr);
        // A generated grid belongs to the global TS instance and would otherwise still be there
        // for the next test, which may expect none.
        TS::instance().deleteVG();
    }

    static SettingsMap& startup() { return SettingsStore::instance().startupSettings; }

    // Picks an item as the user does: the combo changes, then announces it.
    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, the signal the panel listens to, so it is
        // emitted by hand.
        emit combo->activated(index);
    }

    // Counts with isHidden() because the panel itself is never shown: isVisible() would be false
    // for every box, whichever one the panel had picked.
    static int visibleBoxes(RugavoGUI& panel)
    {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            for (int o = 0; o < 3; ++o)
                n += panel.pairBox(i, o)->isHidden() ? 0 : 1;
        return n;
    }

    const QString innerKey = QStringLiteral("Rugavo:GUI:PleatModeInner");
    const QString outerKey = QStringLiteral("Rugavo:GUI:PleatModeOuter");
    PleatRecorder recorder;
};

TEST_F(RugavoGUITest, StartsOnTheStoredPairAndStoresEveryChoice)
{
    {
        RugavoGUI panel;
        EXPECT_EQ(panel.title(), "Rugavo");
        EXPECT_EQ(panel.innerChoice()->currentText(), "Inner Netting");
        EXPECT_EQ(panel.outerChoice()->currentText(), "Outer Netting");
        EXPECT_FALSE(panel.pairBox(0, 0)->isHidden());
        EXPECT_EQ(visibleBoxes(panel), 1);
        EXPECT_EQ(panel.pairBox(0, 0)->title(), "Inner Netting - Outer Netting");
        EXPECT_EQ(panel.pairBox(1, 2)->title(), "Inner Weave - None");
        EXPECT_EQ(panel.pairBox(2, 1)->title(), "None - Outer Weave");
        // While a macro records, the run button also records.
        EXPECT_EQ(panel.computationBox(0, 0)->runButton()->text(), "Generate && Record");
        EXPECT_EQ(startup().getInt(innerKey), 0);
        EXPECT_EQ(startup().getInt(outerKey), 0);

        choose(panel.innerChoice(), 1);
        choose(panel.outerChoice(), 2);
        EXPECT_EQ(startup().getInt(innerKey), 1);
        EXPECT_EQ(startup().getInt(outerKey), 2);
        EXPECT_FALSE(panel.pairBox(1, 2)->isHidden());
        EXPECT_EQ(visibleBoxes(panel), 1);

        // Choosing the current item again still writes its key.
        startup().remove(outerKey);
        choose(panel.outerChoice(), 2);
        // The key was removed just before, so the value can only come from this second choice of
        // the same item.
        EXPECT_EQ(startup().getString(outerKey), "2");
        EXPECT_FALSE(panel.pairBox(1, 2)->isHidden());
    }
    // The first panel is gone by now, so the pair (1, 2) can reach this one only through the
    // settings.
    RugavoGUI again;
    EXPECT_EQ(again.innerMode, 1);
    EXPECT_EQ(again.outerMode, 2);
    EXPECT_EQ(again.outerChoice()->currentText(), "No Outer Support");

    // A stored mode the combo does not offer falls back to the first item.
    startup().put(innerKey, 7);
    RugavoGUI outside;
    EXPECT_EQ(outside.innerMode, 0);
    // The fallback is also written back: the 7 is replaced by 0. The outer mode keeps its stored
    // 2, hence the box (0, 2) below.
    EXPECT_EQ(startup().getInt(innerKey), 0);
    EXPECT_FALSE(outside.pairBox(0, 2)->isHidden());
}

TEST_F(RugavoGUITest, EditOpensTheDialogOfTheCurrentPair)
{
    RugavoGUI panel;
    const std::tuple<int, int, const char*> pairs[] = {
        {0, 0, "Rugavo:InnerNetting-OuterNetting"}, {1, 0, "Rugavo:InnerWeave-OuterNetting"},
        {2, 2, "Rugavo:None-None"}};
    for (const auto& [inner, outer, command] : pairs) {
        choose(panel.innerChoice(), inner);
        choose(panel.outerChoice(), outer);
        QString opened;
        // The click below blocks in the modal dialog, so the check has to be queued first. It runs
        // inside the dialog's event loop, notes the command name and rejects the dialog, which
        // lets click() return. Without a TDialog, opened stays empty and the comparison fails.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editButton(inner, outer)->click();
        EXPECT_EQ(opened, command);
    }
}

TEST_F(RugavoGUITest, RecordKeepsTheStructureAndGenerateBuildsThePleat)
{
    testing::BoxLog boxes;
    RugavoGUI panel;
    choose(panel.innerChoice(), 2);
    choose(panel.outerChoice(), 2);
    // Taken before the click, since the test needs the origin as it was to show that recording
    // leaves it alone.
    const QString origin = TS::instance().getStructureOrigin();
    panel.computationBox(2, 2)->recordButton()->click();
    // Checked before the generating click, because that one records as well while the recorder is
    // installed.
    EXPECT_EQ(recorder.recorded, QStringList{"Rugavo:None-None"}) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getStructureOrigin(), origin);
    EXPECT_EQ(TS::instance().getVG(), nullptr);

    // The built-in block: 40 um voxels, 1 mm deep, 8 mm high, radii 1 and
    // 0.5 mm, two 0.2 mm layers, top length 0.5 mm, opening 10 degrees.
    panel.computationBox(2, 2)->runButton()->click();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr) << boxes.text().toStdString();
    // The lengths are in metres. The angle is half the 10 degree opening, and 4e-4 is the two 0.2
    // mm layers together.
    EXPECT_EQ(vg->nx(), computePleatNX(8e-3, 4e-4, 4e-5, 3e-4, 1.2e-3, 5.0 * M_PI / 180.0, 5e-4));
    // 1 mm / 40 um = 25 voxels in depth, and 8 mm / 40 um = 200 in height.
    EXPECT_EQ(vg->ny(), 25);
    EXPECT_EQ(vg->nz(), 200);
    EXPECT_EQ(TS::instance().getStructureOrigin(), "Rugavo");
}

}  // namespace
}  // namespace tessaro
