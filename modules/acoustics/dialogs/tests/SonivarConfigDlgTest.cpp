/*
 * Checks the configuration dialog from settings to widgets and back. Each test prepares the
 * settings before building the dialog, because the label and the frequency list are filled from
 * them. Slots are then called directly, with the edit field or the list's current row as their
 * input, and the outcome is read from the list, the recorded message boxes or, after OK, the
 * settings store.
 */
#include "modules/acoustics/dialogs/SonivarConfigDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/Config.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "modules/acoustics/dialogs/tests/FileChooserAnswer.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace tessaro::Sonivar {
namespace {

using tessaro::testing::BoxLog;

// Keeps the order shown, so that comparisons cover the position of each frequency as well as its
// presence.
QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Answers the folder chooser of one pick: types the folder and accepts, or
// cancels for an empty folder; returns the chooser's title.
QString answerChooser(SonivarConfigDlg& dialog, const QString& folder)
{
    return tessaro::testing::answerFileChooser(folder, [&] { dialog.pickDatabaseClicked(); });
}

class SonivarConfigDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
};

TEST_F(SonivarConfigDlgTest, OpensOnTheSettingsFolderDatabaseAndTheBuiltInFrequencies)
{
    // Removing the whole branch clears folder and frequencies together, so both defaults are seen.
    current().remove("Sonivar:ConfigDlg");
    SonivarConfigDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Sonivar Configuration");
    EXPECT_EQ(dialog.databaseLabel->text(), Config::instance().settingsFolder() + "/SonivarDataBase");
    // Joined with commas, the list has the same form as the stored setting.
    EXPECT_EQ(items(dialog.frequencyList).join(','), SonivarConfigDlg::builtinFrequencies());
}

TEST_F(SonivarConfigDlgTest, FrequencyEditsKeepTheListAscendingAndReportBadInput)
{
    current().remove("Sonivar:ConfigDlg");
    SonivarConfigDlg dialog;
    BoxLog log;
    // 700 belongs between the built-in neighbours 630 and 800, so appending it at the end would
    // fail.
    dialog.frequencyEdit->setText("700");
    dialog.addFrequencyClicked();
    const QStringList list = items(dialog.frequencyList);
    ASSERT_EQ(list.indexOf("700"), list.indexOf("630") + 1);
    EXPECT_EQ(list.indexOf("800"), list.indexOf("700") + 1);
    EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
    // No listed value is larger than 9000, which covers the case where the insertion finds no
    // successor and must append.
    dialog.frequencyEdit->setText("9000");
    dialog.addFrequencyClicked();
    EXPECT_EQ(items(dialog.frequencyList).last(), "9000");

    // One duplicate, one number that is not positive and one text that is no number; the last two
    // share a message. The first case relies on 630 being in the built-in list.
    const struct
    {
        const char* text;
        const char* message;
    } refused[] = {{"630", "Frequency already in list."},
                   {"0", "Please enter a positive integer value for frequency."},
                   {"", "Please enter a positive integer value for frequency."}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        log.clear();
        // Taken before the click, to show that a refused value leaves the list unchanged.
        const QStringList before = items(dialog.frequencyList);
        dialog.frequencyEdit->setText(c.text);
        dialog.addFrequencyClicked();
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", c.message));
        EXPECT_EQ(items(dialog.frequencyList), before);
    }

    log.clear();
    // Row -1 means no current item in Qt, so there is nothing to delete.
    dialog.frequencyList->setCurrentRow(-1);
    dialog.delFrequencyClicked();
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", "Please select a frequency to delete."));
    // Deleting row 0 moves the second built-in frequency, 125, to the top.
    dialog.frequencyList->setCurrentRow(0);
    dialog.delFrequencyClicked();
    EXPECT_EQ(items(dialog.frequencyList).first(), "125");
}

TEST_F(SonivarConfigDlgTest, OkStoresTheChosenFolderAndTheListInItsOrder)
{
    // Deliberately unsorted: loading and storing must both keep this order, although adding a
    // frequency looks for its ascending place.
    current().put("Sonivar:ConfigDlg:DefaultFrequencies", "500,100,2000");
    current().put("Sonivar:ConfigDlg:DatabasePath", "/data/old");
    SonivarConfigDlg dialog;
    EXPECT_EQ(dialog.databaseLabel->text(), "/data/old");
    EXPECT_EQ(items(dialog.frequencyList), (QStringList{"500", "100", "2000"}));
    const QString felts = QDir::current().absoluteFilePath("felts");
    // The folder is created first so that the chooser has an existing directory to accept.
    ASSERT_TRUE(QDir().mkpath(felts));
    EXPECT_EQ(answerChooser(dialog, felts), "Select a material database directory");
    // A cancelled chooser keeps the folder.
    answerChooser(dialog, QString());
    EXPECT_EQ(dialog.databaseLabel->text(), felts);
    dialog.clickedOk();
    EXPECT_EQ(current().getString("Sonivar:ConfigDlg:DatabasePath"), felts);
    EXPECT_EQ(current().getString("Sonivar:ConfigDlg:DefaultFrequencies"), "500,100,2000");
}

}  // namespace
}  // namespace tessaro::Sonivar
