/*
 * Checks the connected components dialog against the settings store and against the command that
 * consumes its settings. One test follows values from the widgets through OK into the store and
 * then into the command. The others start from stored numbers outside the plain range of the
 * widgets and check what is shown and what Apply writes back.
 */
#include "modules/statistics/dialogs/ComponentAnalysisDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/widgets/HistogramWidget.h"
#include "modules/statistics/commands/ComponentAnalysisCmd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class ComponentAnalysisDlgTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    const QString command = QStringLiteral("Substrel:ComponentAnalysis");
};

TEST_F(ComponentAnalysisDlgTest, OkWritesTheKeysTheCommandReads)
{
    ComponentAnalysisDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Connected Components");
    EXPECT_EQ(dialog.resultFileEdit()->text(), "ConnectedComponents.tsr");
    EXPECT_TRUE(dialog.neighbourhoodButton(0)->isChecked());
    EXPECT_EQ(dialog.componentModeBox()->currentIndex(), 0);

    dialog.periodicBox(1)->setChecked(true);
    dialog.componentModeBox()->setCurrentIndex(1);
    dialog.neighbourhoodButton(1)->setChecked(true);
    dialog.countPoreBox()->setChecked(true);
    dialog.labelGridBox()->setChecked(true);
    dialog.resultFileEdit()->setText("cc.tsr");
    // With the command's old entries gone, the keys found after OK are those that the dialog wrote
    // itself.
    current().remove(command);
    BoxLog log;
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();

    // The prefix makes both the key list and the command's reads relative to the command's block.
    // It is reset before the map is used with full keys again.
    current().setPrefix(command);
    QStringList keys = current().keys(true);
    ComponentAnalysisCmd cmd;
    ASSERT_TRUE(cmd.readParameters(current()));
    current().resetPrefix();
    QStringList top;
    // Histogram entries form a nested block and are left out of the exact list; the bin count
    // compared at the end covers that part.
    for (const QString& key : keys)
        if (!key.startsWith("Histogram:"))
            top << key;
    EXPECT_EQ(top, (QStringList{"ComponentMode", "CountPore", "NeighborhoodMode", "PeriodicX", "PeriodicY",
                                "PeriodicZ", "ResultFileName", "WriteVG32"}));
    // The command writes into an empty map, so these values show what it took in, not what the
    // dialog stored.
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getString("ResultFileName"), "cc.tsr");
    EXPECT_TRUE(written.getBool("PeriodicY"));
    EXPECT_FALSE(written.getBool("PeriodicX"));
    EXPECT_EQ(written.getInt("NeighborhoodMode"), 1);
    EXPECT_EQ(written.getInt("ComponentMode"), 1);
    EXPECT_TRUE(written.getBool("CountPore"));
    EXPECT_TRUE(written.getBool("WriteVG32"));
    EXPECT_EQ(cmd.runHistogram().getNumberOfBins(), dialog.histogram()->settings().getNumberOfBins());
}

TEST_F(ComponentAnalysisDlgTest, NeighbourhoodFiveShowsAsTwentySixAndIsStoredAsTwo)
{
    // The stored 5 selects the third button, and Apply then writes that button's index, 2.
    current().put(command + ":NeighborhoodMode", 5);
    ComponentAnalysisDlg dialog;
    EXPECT_TRUE(dialog.neighbourhoodButton(2)->isChecked());
    BoxLog log;
    dialog.clickedApply();
    EXPECT_EQ(current().getInt(command + ":NeighborhoodMode"), 2) << log.text().toStdString();
}

TEST_F(ComponentAnalysisDlgTest, AComponentModeBeyondTheItemsStaysAMaterialIDMode)
{
    // The command takes every value but 0 as "Material ID".
    current().put(command + ":ComponentMode", 2);
    ComponentAnalysisDlg dialog;
    // Neither check names a particular index. What must hold is that 2 does not turn into 0, which
    // would switch the command to its other mode.
    EXPECT_NE(dialog.componentModeBox()->currentIndex(), 0);
    BoxLog log;
    dialog.clickedApply();
    EXPECT_NE(current().getInt(command + ":ComponentMode"), 0) << log.text().toStdString();
}

}  // namespace
}  // namespace tessaro
