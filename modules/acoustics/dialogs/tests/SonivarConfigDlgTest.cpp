#include "modules/acoustics/dialogs/SonivarConfigDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/Config.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace tessaro::Sonivar {
namespace {

using tessaro::testing::BoxLog;

QStringList items(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

class SonivarConfigDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
};

TEST_F(SonivarConfigDlgTest, OpensOnTheSettingsFolderDatabaseAndTheBuiltInFrequencies)
{
    current().remove("Sonivar:ConfigDlg");
    SonivarConfigDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Sonivar Configuration");
    EXPECT_EQ(dialog.databaseLabel->text(), Config::instance().settingsFolder() + "/SonivarDataBase");
    EXPECT_EQ(items(dialog.frequencyList).join(','), SonivarConfigDlg::builtinFrequencies());
}

TEST_F(SonivarConfigDlgTest, FrequencyEditsKeepTheListAscendingAndReportBadInput)
{
    current().remove("Sonivar:ConfigDlg");
    SonivarConfigDlg dialog;
    BoxLog log;
    dialog.frequencyEdit->setText("700");
    dialog.addFrequencyClicked();
    const QStringList list = items(dialog.frequencyList);
    ASSERT_EQ(list.indexOf("700"), list.indexOf("630") + 1);
    EXPECT_EQ(list.indexOf("800"), list.indexOf("700") + 1);
    EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
    dialog.frequencyEdit->setText("9000");
    dialog.addFrequencyClicked();
    EXPECT_EQ(items(dialog.frequencyList).last(), "9000");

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
        const QStringList before = items(dialog.frequencyList);
        dialog.frequencyEdit->setText(c.text);
        dialog.addFrequencyClicked();
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", c.message));
        EXPECT_EQ(items(dialog.frequencyList), before);
    }

    log.clear();
    dialog.frequencyList->setCurrentRow(-1);
    dialog.delFrequencyClicked();
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", "Please select a frequency to delete."));
    dialog.frequencyList->setCurrentRow(0);
    dialog.delFrequencyClicked();
    EXPECT_EQ(items(dialog.frequencyList).first(), "125");
}

TEST_F(SonivarConfigDlgTest, OkStoresTheChosenFolderAndTheListInItsOrder)
{
    current().put("Sonivar:ConfigDlg:DefaultFrequencies", "500,100,2000");
    current().put("Sonivar:ConfigDlg:DatabasePath", "/data/old");
    SonivarConfigDlg dialog;
    EXPECT_EQ(dialog.databaseLabel->text(), "/data/old");
    EXPECT_EQ(items(dialog.frequencyList), (QStringList{"500", "100", "2000"}));
    tessaro::testing::ScriptedFileDialogs files;
    files.answers << "/data/felts";
    dialog.pickDatabaseClicked();
    // A cancelled chooser keeps the folder.
    dialog.pickDatabaseClicked();
    EXPECT_EQ(dialog.databaseLabel->text(), "/data/felts");
    dialog.clickedOk();
    EXPECT_EQ(current().getString("Sonivar:ConfigDlg:DatabasePath"), "/data/felts");
    EXPECT_EQ(current().getString("Sonivar:ConfigDlg:DefaultFrequencies"), "500,100,2000");
}

}  // namespace
}  // namespace tessaro::Sonivar
