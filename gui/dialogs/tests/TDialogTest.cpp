/*
 * Checks how a command dialog moves values between its input and three shared maps: the current
 * settings, the built-in defaults and the start-up settings. Each test fills the maps, clicks a
 * button of a probe dialog and compares the maps, the collected boxes and the dialog's state. The
 * checks also cover the order of the steps: inputs are checked before anything is written, and
 * written before they are applied.
 */
#include "gui/dialogs/TDialog.h"

#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/dialogs/tests/ProbeDialog.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::ProbeDialog;

// The three maps outlive a test because the store is shared by the whole process, so they are
// emptied on both sides of it. The log member keeps boxes in console form for the test body, so a
// box cannot block it.
class TDialogTest : public ::testing::Test
{
protected:
    TDialogTest()
    {
        store.current.clear();
        store.builtinDefaults.clear();
        store.startupSettings.clear();
        store.current.put("Test:Probe:Value", 2.5);
    }
    ~TDialogTest() override
    {
        store.current.clear();
        store.builtinDefaults.clear();
        store.startupSettings.clear();
    }

    SettingsStore& store = SettingsStore::instance();
    BoxLog log;
};

TEST_F(TDialogTest, ConstructionLoadsTheCurrentSettings)
{
    ProbeDialog dialog;
    EXPECT_EQ(dialog.input->text(), "2.5");
    EXPECT_EQ(dialog.reads, 1);
    // Equal to the prefix of a new map, which means that reading the dialog's block did not leave
    // the store inside it.
    EXPECT_EQ(store.current.currentPrefix(), SettingsMap().currentPrefix());

    // show reloads every time; exec does not.
    store.current.put("Test:Probe:Value", 4.0);
    dialog.show();
    EXPECT_EQ(dialog.input->text(), "4");
    EXPECT_EQ(dialog.reads, 2);
    EXPECT_EQ(log.text(), "");
}

TEST_F(TDialogTest, OkWithFailingCheckWritesNothing)
{
    ProbeDialog dialog;
    // Shown before typing, because showing reads the store again and would overwrite the typed
    // value.
    dialog.show();
    dialog.type("-1");
    dialog.okButton->click();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Wrong Choice of Parameters", "'Value' must be positive.\n"));
    // The check comes before the write, so the stored value survives and the apply hook is not
    // reached.
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "2.5");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.applies, 0);
}

TEST_F(TDialogTest, OkWritesUnderTheCommandNameAndAccepts)
{
    ProbeDialog dialog;
    dialog.show();
    dialog.type("7");
    dialog.okButton->click();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "7");
    // OK asks for the materials as well, and the marker lands under the command's name.
    EXPECT_EQ(store.current.getString("Test:Probe:Materials"), "panel");
    EXPECT_EQ(store.current.currentPrefix(), SettingsMap().currentPrefix());
    EXPECT_EQ(dialog.applies, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(TDialogTest, FailingApplyKeepsTheWrittenValuesAndTheDialogOpen)
{
    ProbeDialog dialog;
    dialog.show();
    dialog.applyResult = false;
    dialog.type("8");
    dialog.okButton->click();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Can't Apply", "apply refused"));
    // The values are written before the apply hook runs and are not taken back when it refuses.
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "8");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TDialogTest, ApplyWritesAndStaysOpen)
{
    ProbeDialog dialog;
    dialog.show();
    dialog.type("3");
    dialog.applyButton->click();
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "3");
    EXPECT_TRUE(dialog.isVisible());
    dialog.type("5");
    dialog.applyButton->click();
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "5");
    EXPECT_EQ(dialog.applies, 2);
    EXPECT_EQ(log.text(), "");

    // Zero is not positive. The box has the same title as for a refusing apply hook, but its text
    // comes from the input check, and the stored 5 stays.
    dialog.type("0");
    dialog.applyButton->click();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Can't Apply", "'Value' must be positive.\n"));
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "5");
}

TEST_F(TDialogTest, SetStartupWritesAndSavesOnlyTheStartupSettings)
{
    ProbeDialog dialog;
    dialog.type("9");
    // The dialog is not shown, so the typed 9 is still in place when the button is clicked.
    dialog.setStartupButton->click();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(store.startupSettings.getString("Test:Probe:Value"), "9");
    EXPECT_EQ(store.startupSettings.getString("Test:Probe:Materials"), "panel");
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "2.5");
    EXPECT_EQ(dialog.applies, 0);

    SettingsMap saved;
    // Read into a separate map, to prove that the value reached the file and not just the map in
    // memory.
    ASSERT_TRUE(saved.readFile(Config::instance().getStartupSettingsFile()));
    EXPECT_EQ(saved.getString("Test:Probe:Value"), "9");

    dialog.type("-2");
    dialog.setStartupButton->click();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Cannot set Startup Settings", "'Value' must be positive.\n"));
    EXPECT_EQ(store.startupSettings.getString("Test:Probe:Value"), "9");
}

TEST_F(TDialogTest, RestoreFillsTheWidgetsWithoutChangingCurrentSettings)
{
    // The maps hold 1, 6 and 2.5, so the number in the input tells which of them was read.
    store.builtinDefaults.put("Test:Probe:Value", 1.0);
    store.startupSettings.put("Test:Probe:Value", 6.0);
    ProbeDialog dialog;
    dialog.restoreButton->click();
    EXPECT_EQ(dialog.input->text(), "1");
    dialog.restoreStartupButton->click();
    EXPECT_EQ(dialog.input->text(), "6");
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "2.5");
    EXPECT_EQ(store.builtinDefaults.currentPrefix(), SettingsMap().currentPrefix());
    EXPECT_EQ(log.text(), "");  // no materials in the block: no question

    dialog.readResult = false;
    dialog.restoreButton->click();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Cannot restore settings", "StringMap is corrupt:\nno block"));
}

TEST_F(TDialogTest, RestoreAnsweredYesKeepsTheStoredMaterials)
{
    store.builtinDefaults.put("Test:Probe:Value", 1.0);
    // A stored block that contains materials is what triggers the question.
    store.builtinDefaults.put("Test:Probe:ConstituentMaterials:Material00:Name", "Stored");
    store.current.put("ConstituentMaterials:Material00:Name", "Current");
    ProbeDialog dialog;
    dialog.restoreButton->click();  // the console answer is the default, Yes
    EXPECT_EQ(log.text(), BoxLog::box("Question", "Tessaro", "Do you want to update the 'ConstituentMaterials'?"));
    EXPECT_EQ(store.builtinDefaults.getString("Test:Probe:ConstituentMaterials:Material00:Name"), "Stored");
}

TEST_F(TDialogTest, RestoreAnsweredNoReadsTheCurrentMaterialsFromACopy)
{
    store.startupSettings.put("Test:Probe:Value", 1.0);
    store.startupSettings.put("Test:Probe:ConstituentMaterials:Material00:Name", "Stored");
    store.startupSettings.put("Test:Probe:ConstituentMaterials:Material01:Name", "Dropped");
    store.current.put("ConstituentMaterials:Material00:Name", "Current");
    // Gives a start-up file to compare with; the map is saved again at the end and must produce
    // the same bytes.
    ASSERT_TRUE(store.saveStartupSettings());
    const auto startupFileBytes = [] {
        QFile file(Config::instance().getStartupSettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = startupFileBytes();
    // An unreadable file also gives an empty array, and two empty arrays would compare equal.
    ASSERT_FALSE(before.isEmpty());
    ProbeDialog dialog;

    // A real question box, answered No.
    Config::instance().setMode(true, true);
    int questions = 0;
    // Polls until the box is open: it appears only once the click is handled.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &questions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the box is closed, so that one box is answered and counted once. The
        // timer is deleted later because its own signal is still being handled.
        poll->stop();
        poll->deleteLater();
        EXPECT_EQ(box->text(), "Do you want to update the 'ConstituentMaterials'?");
        ++questions;
        box->done(QMessageBox::No);
    });
    auto answerNo = [poll] { poll->start(10); };
    // Has to start before the click, which does not return until the box is closed; the timer
    // fires in the event loop that the box runs meanwhile.
    answerNo();
    dialog.restoreStartupButton->click();
    Config::instance().setMode(false, false);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(dialog.input->text(), "1");
    // The stored block says "Stored", so this name can only come from the current settings.
    EXPECT_EQ(dialog.readMaterial, "Current");

    // Neither the stored map nor, written again, the start-up file changed.
    EXPECT_EQ(store.startupSettings.getString("Test:Probe:ConstituentMaterials:Material00:Name"), "Stored");
    // The current settings have no Material01, so replacing the materials in the stored map itself
    // would show up here.
    EXPECT_EQ(store.startupSettings.getString("Test:Probe:ConstituentMaterials:Material01:Name"), "Dropped");
    EXPECT_EQ(store.startupSettings.currentPrefix(), SettingsMap().currentPrefix());
    EXPECT_EQ(store.current.currentPrefix(), SettingsMap().currentPrefix());
    ASSERT_TRUE(store.saveStartupSettings());
    EXPECT_EQ(startupFileBytes(), before);
}

TEST_F(TDialogTest, FailingOrThrowingReadsAreReported)
{
    ProbeDialog dialog;
    dialog.readResult = false;
    dialog.loadCurrentSettings();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Cannot load settings", "StringMap is corrupt:\nno block"));
    log.clear();

    // A throwing read sets no message of its own, so the text from before the call is what the
    // warning shows.
    dialog.message = "earlier";
    dialog.readThrows = true;
    dialog.loadCurrentSettings();
    // Stops before the help text that follows the exception's message, hence the comparison of the
    // beginning only. The guard's box comes first and the dialog's warning after it.
    const QString errorBox = "\n** Critical **\n Error\n An unexpected exception occured during execution:\nread broke";
    ASSERT_TRUE(log.text().startsWith(errorBox)) << log.text().toStdString();
    EXPECT_TRUE(log.text().endsWith(BoxLog::box("Warning", "Cannot load settings", "StringMap is corrupt:\nearlier")));
    // The prefix has to be reset even when the read is left by an exception.
    EXPECT_EQ(store.current.currentPrefix(), SettingsMap().currentPrefix());
    log.clear();

    store.builtinDefaults.put("Test:Probe:Value", 1.0);
    dialog.restoreButton->click();
    EXPECT_TRUE(log.text().startsWith(errorBox));
    EXPECT_TRUE(
        log.text().endsWith(BoxLog::box("Warning", "Cannot restore settings", "StringMap is corrupt:\nearlier")));
}

}  // namespace
}  // namespace tessaro
