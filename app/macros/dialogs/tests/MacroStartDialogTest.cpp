#include "app/macros/dialogs/MacroConvertDialog.h"
#include "app/macros/dialogs/MacroStartDialog.h"

#include "app/core/ProjectPath.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/dialogs/tests/MacroDialogTestSupport.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/TextInput.h"

#include <QListWidget>
#include <QToolButton>
#include <QLineEdit>

namespace tessaro {
namespace {

using testing::BoxLog;

// Starts from the built-in defaults, as the program does.
class MacroStartDialogTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        testing::addRecordCommands();
        SettingsStore& store = SettingsStore::instance();
        if (store.builtinDefaults.keys(false).isEmpty()) {
            ASSERT_TRUE(store.loadBuiltinDefaults());
        }
        store.current = store.builtinDefaults;
        MacroRecorder::instance();
        useRelativeMacroPaths = false;
    }
    void TearDown() override
    {
        MacroRecorder::instance().stop();
        useRelativeMacroPaths = false;
    }
};

TEST_F(MacroStartDialogTest, FileNameFollowsTheSyntaxChoice)
{
    MacroStartDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Start Macro Recording");
    EXPECT_EQ(dialog.fileName->text(), "TessaroMacro.tmc");
    EXPECT_FALSE(dialog.usePython->isChecked());
    EXPECT_TRUE(dialog.useXml->isChecked());
    EXPECT_TRUE(dialog.useRelativePath->isChecked());
    EXPECT_FALSE(dialog.ownFolder->isChecked());
    EXPECT_TRUE(dialog.setPreferences->isChecked());

    dialog.fileName->setText("sub/run.old.tmc");
    dialog.usePython->setChecked(true);
    EXPECT_EQ(dialog.fileName->text(), "run.old.py");
    EXPECT_FALSE(dialog.useXml->isChecked());
    EXPECT_FALSE(dialog.useXml->isCheckable());
    dialog.useXml->click();
    EXPECT_FALSE(dialog.useXml->isChecked()) << "greyed and not checkable";
    dialog.usePython->setChecked(false);
    EXPECT_EQ(dialog.fileName->text(), "run.old.tmc");
    EXPECT_TRUE(dialog.useXml->isChecked());
    EXPECT_TRUE(dialog.useXml->isCheckable());
}

TEST_F(MacroStartDialogTest, OkStartsTheRecordingWithTheChoices)
{
    {
        MacroStartDialog dialog(nullptr);
        dialog.fileName->setText("recorded.py");
        dialog.usePython->setChecked(true);
        dialog.setPreferences->setChecked(false);
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(MacroRecorder::isRecording());
    EXPECT_EQ(MacroRecorder::instance().filePath(), project + "/recorded.py");
    EXPECT_TRUE(useRelativeMacroPaths);
    MacroRecorder::instance().stop();
    QFile file(project + "/recorded.py");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Variables = {")) << "the scripting form";
    EXPECT_FALSE(text.contains("Tessaro:Preferences"));

    // The next dialog starts with the same choices.
    MacroStartDialog again(nullptr);
    EXPECT_TRUE(again.usePython->isChecked());
    EXPECT_FALSE(again.setPreferences->isChecked());
    EXPECT_EQ(again.fileName->text(), "recorded.py");
}

TEST_F(MacroStartDialogTest, ARefusedStartIsShownAndTheDialogStaysOpen)
{
    // A working folder that was deleted takes no macro file.
    QDir().mkpath(project + "/gone");
    ASSERT_TRUE(QDir::setCurrent(project + "/gone"));
    ASSERT_TRUE(QDir().rmdir(project + "/gone"));
    BoxLog boxes;
    MacroStartDialog dialog(nullptr);
    dialog.fileName->setText("rec.tmc");
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(boxes.text().contains("Can't Apply")) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains("Could not write file")) << boxes.text().toStdString();
    QDir::setCurrent(project);
}

TEST_F(MacroStartDialogTest, ConversionWritesTheOldMacroAgainInTheCurrentForm)
{
    put(project + "/old.tmc",
        testing::recordMacro({"%V%", "b"}, "  NumberOfVariables 1\n" + testing::variableBlock(1, "V", "qstring", "a"),
                             "2015"));
    put(project + "/plain.tmc", testing::recordMacro({"c"}, QString(), "2014"));
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    MacroConvertDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Convert Macro");
    EXPECT_FALSE(dialog.saveButton->isVisibleTo(&dialog));

    files.answers << "plain.tmc";
    dialog.browseOld();
    EXPECT_EQ(dialog.infoList->count(), 2);
    EXPECT_EQ(dialog.infoList->item(0)->text(), "Version: 2014");
    EXPECT_TRUE(boxes.text().isEmpty()) << "no variables, no warning";

    files.answers << "old.tmc";
    dialog.browseOld();
    ASSERT_EQ(dialog.infoList->count(), 3);
    EXPECT_EQ(dialog.infoList->item(0)->text(), "Version: 2015");
    EXPECT_EQ(dialog.infoList->item(1)->text(), "Test:Record");
    EXPECT_TRUE(boxes.text().startsWith("\n** Warning **\n Convert Macro\n Attention: user defined variables"))
        << boxes.text().toStdString();

    boxes.clear();
    dialog.targetField->setText("new.tmc");
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(boxes.text().contains("Sucessfully stored converted macro in 'new.tmc.\n")) << boxes.text().toStdString();
    MacroFile converted;
    converted.load(project + "/new.tmc");
    EXPECT_EQ(converted.release(), 5);
    EXPECT_EQ(converted.numberOfVariables(), 0);
    EXPECT_TRUE(converted.macroText().contains("Value a")) << converted.macroText().toStdString();
    EXPECT_TRUE(converted.macroText().contains("Value b"));

    // An empty target goes to the recorder as it is, which refuses it.
    boxes.clear();
    MacroConvertDialog untargeted(nullptr);
    files.answers << "plain.tmc";
    untargeted.browseOld();
    untargeted.clickedOk();
    EXPECT_TRUE(boxes.text().contains("\n** Critical **\n Macro Converting Error\n")) << boxes.text().toStdString();
    EXPECT_FALSE(boxes.text().contains("Sucessfully"));
    EXPECT_FALSE(MacroRecorder::isRecording());

    // A source that no longer reads: the recorder is stopped all the same.
    put(project + "/old.tmc", "<Header>\n  Release 2015\n</Header>\n");
    boxes.clear();
    MacroConvertDialog failing(nullptr);
    files.answers << "old.tmc";
    failing.browseOld();
    failing.targetField->setText("new2.tmc");
    boxes.clear();
    failing.clickedOk();
    EXPECT_TRUE(boxes.text().startsWith("\n** Critical **\n Macro Converting Error\n")) << boxes.text().toStdString();
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_EQ(failing.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tessaro
