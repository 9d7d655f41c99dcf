/*
 * Checks which inputs the one-dimensional statistics dialog shows for a method and background
 * mode, and what OK stores. The first test changes widgets by hand and finally lets the command
 * read the result. The second starts from stored values, including a method number without a
 * button. Visibility is tested with isHidden because the dialog is never shown, and isVisible
 * would be false for its children in any case.
 */
#include "modules/statistics/dialogs/OneDimStatisticsDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/statistics/commands/WriteStatsCmd.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class OneDimStatisticsDlgTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    QString key(const char* name) const { return QStringLiteral("Substrel:SaveStatistics:") + QLatin1String(name); }
};

TEST_F(OneDimStatisticsDlgTest, FillsFromTheDefaultsAndOkWritesTheCommandsKeys)
{
    // This key has no widget, so its value after OK shows whether the dialog leaves foreign
    // entries in its block alone.
    current().put(key("AnalyzeLayerThickness"), false);
    OneDimStatisticsDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "1D Statistics");
    EXPECT_EQ(dialog.findChild<FileInput*>()->text(), "1DStatistics.tsr");
    // Built-in defaults: gradient media, all axes, pore background.
    EXPECT_TRUE(dialog.methods[3]->isChecked());
    EXPECT_TRUE(dialog.writeFile->isHidden());
    EXPECT_TRUE(dialog.backgroundID->isHidden());
    for (QCheckBox* box : dialog.directions)
        EXPECT_TRUE(box->isChecked());

    // The index in methods is the number stored under Method, so this choice is expected back as
    // 4.
    dialog.methods[4]->setChecked(true);
    EXPECT_FALSE(dialog.writeFile->isHidden());
    dialog.writeFile->setChecked(true);
    dialog.directions[1]->setChecked(false);
    dialog.backgroundMode->setCurrentIndex(1);
    EXPECT_FALSE(dialog.backgroundID->isHidden());
    dialog.backgroundID->setCurrentIndex(5);
    dialog.okButton->click();

    EXPECT_EQ(current().getInt(key("Method")), 4);
    EXPECT_TRUE(current().getBool(key("WriteFile")));
    EXPECT_FALSE(current().getBool(key("DirectionY")));
    EXPECT_TRUE(current().getBool(key("DirectionZ")));
    EXPECT_EQ(current().getString(key("BackgroundMode")), "GivenID");
    EXPECT_EQ(current().getInt(key("BackgroundID")), 5);
    // Keys without an input stay as they were.
    EXPECT_FALSE(current().getBool(key("AnalyzeLayerThickness")));

    // The command reads what the dialog wrote.
    SettingsMap map = current();
    map.push("Substrel:SaveStatistics");
    WriteStatsCmd cmd;
    EXPECT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.method, 4);
    EXPECT_EQ(cmd.backgroundID, 5);
    EXPECT_TRUE(cmd.writeFile);
}

TEST_F(OneDimStatisticsDlgTest, StoredValuesDecideWhatIsShown)
{
    struct Case
    {
        int method;
        const char* mode;
        bool fileShown;
        bool idShown;
        int methodWritten;
    };
    // The file option is expected for methods 1, 2 and 5 but not for 0 and 3, while the ID input
    // depends on the mode alone. Method 3 with GivenID therefore shows the ID without the file
    // option.
    const Case cases[] = {
        {0, "Pore", false, false, 0}, {1, "GivenID", true, true, 1}, {2, "Pore", true, false, 2},
        {3, "GivenID", false, true, 3}, {5, "Pore", true, false, 5},
        // No button for 9: none is selected and 0 is written.
        {9, "Pore", false, false, 0},
    };
    for (const Case& c : cases) {
        // OK writes to the same store in each round, so all three keys are set again before the
        // next dialog loads them.
        current().put(key("Method"), c.method);
        current().put(key("BackgroundMode"), c.mode);
        current().put(key("WriteFile"), true);
        OneDimStatisticsDlg dialog;
        EXPECT_EQ(!dialog.writeFile->isHidden(), c.fileShown) << c.method;
        EXPECT_EQ(!dialog.backgroundID->isHidden(), c.idShown) << c.method;
        dialog.okButton->click();
        EXPECT_EQ(current().getInt(key("Method")), c.methodWritten) << c.method;
        // Written whether shown or not.
        EXPECT_TRUE(current().getBool(key("WriteFile"))) << c.method;
    }
}

}  // namespace
}  // namespace tessaro
