#include "app/macros/dialogs/MacroExeDialog.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/macros/dialogs/tests/MacroDialogTestSupport.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::recordLog;

class MacroExeDialogTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        testing::addRecordCommands();
        recordLog() = {};
        SettingsStore::instance().startupSettings.clear();
        SettingsStore::instance().builtinDefaults.clear();
        currentMacroFolder().clear();
    }
    void TearDown() override { setScriptFileRunner(nullptr); }

    // The enabled state of Run, Step, Skip, Extract and Reset.
    static std::vector<bool> queueButtons(const MacroExeDialog& dialog)
    {
        return {dialog.runButton->isEnabled(), dialog.stepButton->isEnabled(), dialog.skipButton->isEnabled(),
                dialog.extractButton->isEnabled(), dialog.resetButton->isEnabled()};
    }
    static QStringList rows(const MacroExeDialog& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.commandList->count(); ++i)
            texts << dialog.commandList->item(i)->text();
        return texts;
    }
    const std::vector<bool> all{true, true, true, true, true};
    const std::vector<bool> onlyReset{false, false, false, false, true};
    const std::vector<bool> none{false, false, false, false, false};
};

TEST_F(MacroExeDialogTest, StepsSkipsExtractsAndResetsTheQueue)
{
    put(project + "/m.tmc",
        testing::recordMacro({"%V%-a", "b", "c"}, "  NumberOfVariables 1\n" + testing::variableBlock(1, "V", "qstring", "x")));
    testing::ScriptedFileDialogs files;
    files.answers << "m.tmc";
    BoxLog boxes;
    MacroExeDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Choose Macro");
    EXPECT_EQ(queueButtons(dialog), none);
    EXPECT_FALSE(dialog.editButton->isEnabled());

    dialog.browse();
    EXPECT_EQ(files.keys, QStringList{"MacroName"});
    EXPECT_EQ(files.filters, QStringList{"Macro / Script (*.tmc *.py)"});
    EXPECT_EQ(dialog.pathField->text(), "m.tmc");
    EXPECT_EQ(currentMacroFolder(), QFileInfo(project).canonicalFilePath());
    EXPECT_EQ(rows(dialog), (QStringList{"Test:Record", "Test:Record", "Test:Record", "."}));
    EXPECT_EQ(dialog.commandList->currentRow(), 0);
    EXPECT_EQ(queueButtons(dialog), all);
    EXPECT_TRUE(dialog.parametersLabel->isEnabled());
    EXPECT_TRUE(dialog.editButton->isEnabled());

    dialog.step();
    EXPECT_EQ(recordLog().values, std::vector<QString>{"x-a"});
    EXPECT_EQ(dialog.commandList->currentRow(), 1);
    dialog.skip();
    EXPECT_EQ(dialog.commandList->currentRow(), 2);

    // Extract copies the next command's parameters, but the step still runs
    // the macro's own.
    dialog.extract();
    EXPECT_EQ(dialog.commandList->currentRow(), 2);
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getString("Test:Record:Value"), "c");
    EXPECT_TRUE(boxes.text().contains(BoxLog::box("Information", "Extract", "Data succesfully extracted.")))
        << boxes.text().toStdString();
    current.put("Test:Record:Value", QStringLiteral("edited"));
    dialog.step();
    EXPECT_EQ(recordLog().values, (std::vector<QString>{"x-a", "c"}));

    // At the end the row "." is current and only Reset is left; Skip changes nothing.
    EXPECT_EQ(dialog.commandList->currentRow(), 3);
    EXPECT_EQ(queueButtons(dialog), onlyReset);
    dialog.skip();
    EXPECT_EQ(dialog.commandList->currentRow(), 3);

    // Reset reads the file again with the values of the current settings.
    current.put("Tessaro:ExecuteMacro:" + makeIdentifierFromFileName(project + "/m.tmc") + ":V", QStringLiteral("y"));
    dialog.reset();
    EXPECT_EQ(dialog.commandList->currentRow(), 0);
    EXPECT_EQ(queueButtons(dialog), all);
    dialog.run();
    EXPECT_EQ(recordLog().values, (std::vector<QString>{"x-a", "c", "y-a", "b", "c"}));
    EXPECT_EQ(queueButtons(dialog), onlyReset);
}

TEST_F(MacroExeDialogTest, FailuresAreShownAndTheDialogStaysUsable)
{
    put(project + "/fail.tmc", testing::recordMacro({"bad", "ok"}));
    put(project + "/broken.tmc", "<Header>\n  Release 2017\n</Header>\n<Macro>\nTest:Record {\n");
    BoxLog boxes;
    MacroExeDialog dialog(nullptr);

    dialog.loadMacro(project + "/broken.tmc");
    EXPECT_TRUE(boxes.text().contains("\n** Critical **\n Macro Error\n")) << boxes.text().toStdString();
    EXPECT_EQ(dialog.queue(), nullptr);
    EXPECT_EQ(queueButtons(dialog), none);
    EXPECT_EQ(dialog.commandList->count(), 0);

    // The ExecuteMacro hand-over raises a plain runtime error; it is shown the same way.
    put(project + "/handover.tmc",
        "<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:ExecuteMacro {\n  A 1\n}\n</Macro>\n");
    boxes.clear();
    dialog.loadMacro(project + "/handover.tmc");
    EXPECT_TRUE(boxes.text().contains("\n** Critical **\n Macro Error\n Cmd Queue: error in reading map of ExecuteMacro"))
        << boxes.text().toStdString();
    EXPECT_EQ(dialog.queue(), nullptr);

    dialog.loadMacro(project + "/fail.tmc");
    ASSERT_NE(dialog.queue(), nullptr);
    EXPECT_FALSE(dialog.editButton->isEnabled()) << "a macro without variables";
    boxes.clear();
    dialog.step();
    EXPECT_TRUE(boxes.text().startsWith("\n** Critical **\n Macro Execution Failure\n")) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains("refused bad"));
    // The failed command stays next; the user skips it and goes on.
    EXPECT_EQ(dialog.commandList->currentRow(), 0);
    dialog.skip();

    // Refused extracted parameters show like a failed step, without the
    // success box.
    SettingsStore::instance().current.put("Test:Record:Refuse", 1);
    boxes.clear();
    dialog.extract();
    EXPECT_TRUE(boxes.text().startsWith("\n** Critical **\n Macro Execution Failure\n")) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains("parameters refused"));
    EXPECT_FALSE(boxes.text().contains("Data succesfully extracted."));
    EXPECT_EQ(dialog.commandList->currentRow(), 1);
}

TEST_F(MacroExeDialogTest, RunStopsTheViewsAndResumesThemAfterAFailure)
{
    put(project + "/fail.tmc", testing::recordMacro({"ok", "bad", "never"}));
    BoxLog boxes;
    // Window mode, boxes still printed.
    Config::instance().setMode(true, false);
    testing::RenderingProbe views;
    MacroExeDialog dialog(nullptr);
    dialog.loadMacro(project + "/fail.tmc");
    dialog.run();
    EXPECT_EQ(recordLog().values, (std::vector<QString>{"ok", "bad"}));
    EXPECT_EQ(recordLog().renderingDuringRun, (std::vector<bool>{false, false}));
    EXPECT_EQ(views.calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(boxes.text().contains("Macro Execution Failure"));
    Config::instance().setMode(false, false);
}

TEST_F(MacroExeDialogTest, ScriptsRunWholeThroughTheScriptRunner)
{
    put(project + "/s.py", "print('hello')\n");
    put(project + "/S.PY", "print('hello')\n");
    QStringList ran;
    setScriptFileRunner([&ran](const QString& path) { ran << path; });
    BoxLog boxes;
    MacroExeDialog dialog(nullptr);
    dialog.loadMacro(project + "/s.py");
    EXPECT_TRUE(dialog.isScript());
    EXPECT_EQ(rows(dialog), (QStringList{"stepping not possible", "for Python scripts"}));
    EXPECT_EQ(queueButtons(dialog), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_FALSE(dialog.editButton->isEnabled()) << "the script declares no variables";
    dialog.run();
    EXPECT_EQ(ran, QStringList{project + "/s.py"});
    EXPECT_EQ(rows(dialog).size(), 2);

    // The suffix is compared as written: capitals make a macro file.
    dialog.loadMacro(project + "/S.PY");
    EXPECT_FALSE(dialog.isScript());
    EXPECT_TRUE(boxes.text().contains("Macro Error"));
}

TEST_F(MacroExeDialogTest, EditingTheVariablesRebuildsTheQueueWithTheNewValues)
{
    put(project + "/m.tmc",
        testing::recordMacro({"%V%"}, "  NumberOfVariables 1\n" + testing::variableBlock(1, "V", "qstring", "x")));
    MacroExeDialog dialog(nullptr);
    dialog.edit();
    EXPECT_EQ(dialog.queue(), nullptr) << "an empty path field does nothing";

    testing::ScriptedFileDialogs files;
    files.answers << "m.tmc";
    dialog.browse();
    dialog.step();
    // The user types a new value into the variables dialog and presses OK.
    QTimer::singleShot(0, [] {
        auto* edit = QApplication::activeModalWidget()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText("typed");
        qobject_cast<TDialog*>(QApplication::activeModalWidget())->clickedOk();
    });
    dialog.edit();
    EXPECT_EQ(SettingsStore::instance().current.getString("Tessaro:ExecuteMacro:"
                                                          + makeIdentifierFromFileName(project + "/m.tmc") + ":V"),
              "typed");
    EXPECT_EQ(dialog.commandList->currentRow(), 0) << "a new queue from the first command";
    EXPECT_EQ(queueButtons(dialog), all);
    dialog.step();
    EXPECT_EQ(recordLog().values, (std::vector<QString>{"x", "typed"}));
}

TEST_F(MacroExeDialogTest, ClosingDiscardsTheQueueButKeepsTheFileName)
{
    put(project + "/m.tmc", testing::recordMacro({"a"}));
    testing::ScriptedFileDialogs files;
    files.answers << project + "/m.tmc";
    MacroExeDialog dialog(nullptr);
    dialog.browse();
    ASSERT_NE(dialog.queue(), nullptr);
    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.queue(), nullptr);
    EXPECT_EQ(dialog.pathField->text(), project + "/m.tmc");
    dialog.show();
    EXPECT_EQ(queueButtons(dialog), none);
    dialog.close();
}

}  // namespace
}  // namespace tessaro
