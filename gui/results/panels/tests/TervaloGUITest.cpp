/*
 * Drives the panel through its real buttons, with the real dialog and command behind them. The
 * second test puts a 2x2x2 grid and field into the shared TS instance, names the result file in
 * the settings store and checks the file written by each press. TS outlives a test, so the fixture
 * clears it afterwards.
 */
#include "gui/results/panels/TervaloGUI.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/statistics/dialogs/ResultNormDlg.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace tessaro {
namespace {

class TervaloGUITest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // Without this, the field in slot 0 and the grid would carry over into the next test.
        TS::instance().setVolumeField(nullptr, 0);
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }
};

TEST_F(TervaloGUITest, ComputeResultNormIsSelectedAndEditOpensItsDialog)
{
    TervaloGUI panel;
    EXPECT_EQ(panel.title(), "Tervalo");
    EXPECT_EQ(panel.operations()->getCurrentKey(), 0);
    EXPECT_EQ(panel.operations()->comboBox()->currentText(), "Compute Result Norm");

    QString shownTitle;
    // The click below blocks in the dialog's own event loop, so the check has to be queued
    // beforehand; the timer fires inside that loop. reject() ends the loop and lets click()
    // return.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<ResultNormDlg*>(QApplication::activeModalWidget())) {
            shownTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    panel.editButton()->click();
    EXPECT_EQ(shownTitle, "Compute Result Norm");
}

TEST_F(TervaloGUITest, EachRunPressRunsANewCommand)
{
    auto vg = std::make_unique<VG>();
    vg->resize(2, 2, 2);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    auto field = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
    field->setName("p");
    // All 2 * 2 * 2 = 8 values are 2, so the mean is 16 / 8 = 2 exactly.
    for (int i = 0; i < 8; ++i)
        field->values[static_cast<std::size_t>(i)] = 2.0f;
    TS::instance().setVolumeField(std::move(field), 0);

    TervaloGUI panel;
    SettingsMap& current = SettingsStore::instance().current;
    // The second file can only appear if the second press picks up the changed name.
    for (const char* name : {"first.tsr", "second.tsr"}) {
        current.put("Substrel:ComputeResultNorm:ResultFileName", QString::fromLatin1(name));
        panel.computationBox()->runButton()->click();
        ResultInfo info(project + "/" + name);
        ASSERT_TRUE(info.isValid()) << name;
        EXPECT_DOUBLE_EQ(info.getResultMap().getDouble("p_Mean"), 2.0) << name;
    }
}

}  // namespace
}  // namespace tessaro
