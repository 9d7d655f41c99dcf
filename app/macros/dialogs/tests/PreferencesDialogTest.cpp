#include "app/macros/dialogs/PreferencesDialog.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/UintInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class PreferencesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Boxes print instead of waiting for a click.
        Config::instance().setMode(false, false);
        SettingsStore::instance().current.clear();
    }
    void TearDown() override
    {
        // The command switched the program's waiting behaviour.
        useWaitingTime = true;
        waitingTime = 20;
    }

    static SettingsMap& current() { return SettingsStore::instance().current; }

    static void putPreferences(bool specify, int threads, bool console, bool logfile, int days, bool wait,
                               int seconds, bool keep, bool update)
    {
        SettingsMap& map = current();
        map.setPrefix("Tessaro:Preferences");
        map.put("SpecifyThreadNumber", specify);
        map.put("NumberOfThreads", threads);
        map.put("IO:WriteDbgPrintfToConsole", console);
        map.put("IO:WriteDbgPrintfToLogfile", logfile);
        map.put("IO:LogFileStorageTime", days);
        map.put("IO:UseWaitingTime", wait);
        map.put("IO:WaitingTime", seconds);
        map.put("Undo:KeepStructure", keep);
        map.put("Update:CheckForUpdates", update);
        map.resetPrefix();
    }
};

TEST_F(PreferencesDialogTest, ShowsTheStoredPreferencesAndOkWritesAndAppliesThem)
{
    struct Case
    {
        bool specify;
        int threads;
        bool console, logfile;
        int days;
        bool wait;
        int seconds;
        bool keep, update;
    };
    for (const Case& c : {Case{true, 3, true, false, 30, false, 0, false, false},
                          Case{false, 5, false, true, 1, true, 30, true, true}}) {
        putPreferences(c.specify, c.threads, c.console, c.logfile, c.days, c.wait, c.seconds, c.keep, c.update);
        PreferencesDialog dialog(nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Default Options");
        ASSERT_EQ(dialog.tabs->count(), 4);
        EXPECT_EQ(dialog.tabs->tabText(1), " I/O");
        EXPECT_EQ(dialog.threadMode->currentIndex(), c.specify ? 1 : 0);
        EXPECT_EQ(dialog.threadCount->value(), c.threads);
        // The automatic choice greys the number but keeps and writes it.
        EXPECT_EQ(dialog.threadCount->isEnabled(), c.specify);
        EXPECT_EQ(dialog.threadLabel->isEnabled(), c.specify);
        EXPECT_EQ(dialog.logStorageTime->value(), c.days);
        EXPECT_EQ(dialog.useWaitingTime->isChecked(), c.wait);
        EXPECT_EQ(dialog.waitingTime->value(), c.seconds);
        EXPECT_EQ(dialog.keepStructure->isChecked(), c.keep);
        EXPECT_EQ(dialog.checkForUpdates->isChecked(), c.update);

        current().clear();
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        SettingsMap& map = current();
        map.setPrefix("Tessaro:Preferences");
        EXPECT_EQ(map.getBool("SpecifyThreadNumber"), c.specify);
        EXPECT_EQ(map.getInt("NumberOfThreads"), c.threads);
        EXPECT_EQ(map.getBool("IO:WriteDbgPrintfToConsole"), c.console);
        EXPECT_EQ(map.getBool("IO:WriteDbgPrintfToLogfile"), c.logfile);
        EXPECT_EQ(map.getInt("IO:LogFileStorageTime"), c.days);
        EXPECT_EQ(map.getBool("IO:UseWaitingTime"), c.wait);
        EXPECT_EQ(map.getInt("IO:WaitingTime"), c.seconds);
        EXPECT_EQ(map.getBool("Undo:KeepStructure"), c.keep);
        EXPECT_EQ(map.getBool("Update:CheckForUpdates"), c.update);
        EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
        map.resetPrefix();

        // The preferences command ran on what OK wrote.
        EXPECT_EQ(useWaitingTime, c.wait);
        EXPECT_EQ(waitingTime, c.seconds);
        // The automatic choice takes the processor count, not the number shown.
        EXPECT_EQ(getNumberOfThreads(), c.specify ? c.threads : static_cast<int>(processorCount()));
    }
}

TEST_F(PreferencesDialogTest, InputsFollowTheirRangesAndSwitches)
{
    putPreferences(false, 2, false, true, 7, true, 20, true, true);
    PreferencesDialog dialog(nullptr);
    EXPECT_EQ(dialog.threadCount->minimum(), 1);
    EXPECT_EQ(dialog.threadCount->maximum(), 100);
    EXPECT_EQ(dialog.logStorageTime->minimum(), 1);
    EXPECT_EQ(dialog.logStorageTime->maximum(), 30);
    EXPECT_EQ(dialog.waitingTime->minimum(), 0);
    EXPECT_EQ(dialog.waitingTime->maximum(), 30);

    dialog.threadMode->setCurrentIndex(1);
    EXPECT_TRUE(dialog.threadCount->isEnabled());
    dialog.threadMode->setCurrentIndex(0);
    EXPECT_FALSE(dialog.threadCount->isEnabled());
    EXPECT_FALSE(dialog.threadLabel->isEnabled());

    // Unchecking the time limit greys the waiting time at once.
    const QColor grey(125, 125, 125);
    EXPECT_NE(dialog.waitingTime->label->palette().color(QPalette::Active, QPalette::WindowText), grey);
    dialog.useWaitingTime->setChecked(false);
    EXPECT_EQ(dialog.waitingTime->label->palette().color(QPalette::Active, QPalette::WindowText), grey);
    dialog.useWaitingTime->setChecked(true);
    EXPECT_EQ(dialog.waitingTime->label->palette(), QPalette());
}

}  // namespace
}  // namespace tessaro
