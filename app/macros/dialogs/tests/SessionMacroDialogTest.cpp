#include "app/macros/dialogs/SessionMacroDialog.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/macros/SessionMacro.h"
#include "app/macros/dialogs/tests/MacroDialogTestSupport.h"
#include "core/results/Release.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tessaro {
namespace {

using testing::BoxLog;

class SessionMacroDialogTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        testing::addRecordCommands();
        QFile::remove(Config::instance().getSessionMacroFile());
    }

    static void run(const QStringList& values)
    {
        CmdQueue queue;
        for (const QString& value : values) {
            SettingsMap map;
            map.put("Value", value);
            queue.addCommand("Test:Record", map, 0);
        }
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    }
    // The commands of a saved tagged macro with their values.
    static QStringList savedValues(const QString& path)
    {
        MacroFile macro;
        macro.load(path);
        CmdQueue queue;
        queue.parse(macro.expandWithDefaults(), macro.release(), 2);
        QStringList values;
        while (queue.currentIndex() < queue.size()) {
            values << queue.currentCommandName() + "=" + queue.currentMap()->getString("Value");
            queue.skipCurrent();
        }
        return values;
    }
};

TEST_F(SessionMacroDialogTest, AddsSessionCommandsOneByOneAndSavesThemAsAMacro)
{
    SessionMacro session;
    SessionMacroDialog dialog(nullptr);
    EXPECT_EQ(sessionMacroDialog(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "Session Macro");
    dialog.show();
    EXPECT_EQ(dialog.sessionList->count(), 0);
    EXPECT_FALSE(dialog.saveButton->isEnabled());
    EXPECT_FALSE(dialog.clearButton->isEnabled());

    // The shown dialog follows the session macro.
    run({"one", "two"});
    ASSERT_EQ(dialog.sessionList->count(), 3);
    EXPECT_EQ(dialog.sessionList->item(2)->text(), ".");
    EXPECT_EQ(dialog.sessionList->currentRow(), 1);
    EXPECT_TRUE(dialog.saveButton->isEnabled());

    // Adding the last command moves to "."; adding there does nothing.
    dialog.add();
    EXPECT_EQ(dialog.sessionList->currentRow(), 2);
    dialog.add();
    EXPECT_EQ(dialog.customCommandCount(), 1);
    dialog.sessionList->setCurrentRow(0);
    dialog.add();
    dialog.sessionList->setCurrentRow(0);
    dialog.add();
    EXPECT_EQ(dialog.customCommandCount(), 3);
    EXPECT_EQ(dialog.customList->count(), 3);

    BoxLog boxes;
    dialog.save();
    EXPECT_EQ(boxes.text(), BoxLog::box("Information", "Filename", "Please select a File Name"));
    EXPECT_EQ(dialog.customCommandCount(), 3);

    testing::ScriptedFileDialogs files;
    files.answers << "custom.tmc";
    dialog.browse();
    EXPECT_EQ(files.filters, QStringList{"Tessaro TMC Macro (*.tmc);;Tessaro Python Macro (*.py)"});
    EXPECT_EQ(dialog.pathField->text(), "custom.tmc");
    EXPECT_EQ(dialog.targetFile(), project + "/custom.tmc");
    dialog.save();
    EXPECT_EQ(savedValues(project + "/custom.tmc"),
              (QStringList{"Test:Record=two", "Test:Record=one", "Test:Record=one"}));
    EXPECT_EQ(dialog.customCommandCount(), 0);
    EXPECT_EQ(dialog.customList->count(), 0);
    EXPECT_TRUE(dialog.pathField->text().isEmpty());
    EXPECT_TRUE(dialog.targetFile().isEmpty());
}

TEST_F(SessionMacroDialogTest, ScriptTargetsAndFailuresKeepTheCustomMacro)
{
    SessionMacro session;
    run({"one"});
    SessionMacroDialog dialog(nullptr);
    dialog.show();
    dialog.add();
    testing::ScriptedFileDialogs files;
    BoxLog boxes;

    // A folder that does not exist: the failure is shown, nothing is lost.
    files.answers << project + "/missing/custom.tmc";
    dialog.browse();
    dialog.save();
    EXPECT_TRUE(boxes.text().startsWith("\n** Critical **\n")) << boxes.text().toStdString();
    EXPECT_EQ(dialog.customCommandCount(), 1);
    EXPECT_EQ(dialog.targetFile(), project + "/missing/custom.tmc");

    // "PY" in capitals still gives the script form.
    files.answers << "custom.PY";
    dialog.browse();
    dialog.save();
    QFile script(project + "/custom.PY");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    EXPECT_TRUE(text.contains("ts.runCmd(\"Test:Record\", Record_args, Header['Release'])")) << text.toStdString();
    EXPECT_EQ(dialog.customCommandCount(), 0);

    // A command whose parameters fail the pre-check is not added.
    session.commands()[0]->parameters->put("Unknown", 1);
    boxes.clear();
    dialog.sessionList->setCurrentRow(0);
    dialog.add();
    EXPECT_TRUE(boxes.text().startsWith("\n** Critical **\n CmdError\n")) << boxes.text().toStdString();
    EXPECT_EQ(dialog.customCommandCount(), 0);
    EXPECT_EQ(dialog.customList->count(), 0);
}


// Each map is written again from its command before saving: a value changed
// on the command object after "Add" reaches the file.
TEST_F(SessionMacroDialogTest, SaveWritesWhatEachCommandHoldsNow)
{
    SessionMacro session;
    run({"one"});
    SessionMacroDialog dialog(nullptr);
    dialog.show();
    dialog.add();
    ASSERT_EQ(dialog.customCommandCount(), 1);
    auto* record = dynamic_cast<testing::RecordCmd*>(dialog.customCommand(0));
    ASSERT_NE(record, nullptr);
    record->setValue("changed");
    testing::ScriptedFileDialogs files;
    files.answers << "rewritten.tmc";
    dialog.browse();
    BoxLog boxes;
    dialog.save();
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();
    EXPECT_EQ(savedValues(project + "/rewritten.tmc"), QStringList{"Test:Record=changed"});
}

// A variation picked from the session is saved with its values directly under
// the command, as macro files hold them; its script form is the loops.
TEST_F(SessionMacroDialogTest, SavedVariationsAreInTheMacroForm)
{
    const QString macroPath = project + "/vary.tmc";
    QFile macroFile(macroPath);
    ASSERT_TRUE(macroFile.open(QIODevice::WriteOnly));
    macroFile.write(
        testing::recordMacro({"%1"}, "  NumberOfVariables 1\n" + testing::variableBlock(1, "A", "int", "0")));
    macroFile.close();

    SessionMacro session;
    {
        CmdQueue queue;
        queue.parse("Tessaro:VaryMacro {\n  FileName " + macroPath
                        + "\n  ContinueOnError false\n  A:Variation VARY\n  A:ValueList 1,2\n}\n",
                    5, 2);
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    }
    SessionMacroDialog dialog(nullptr);
    dialog.show();
    ASSERT_EQ(dialog.sessionList->count(), 2);
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    for (const char* target : {"custom.py", "custom.tmc"}) {
        dialog.sessionList->setCurrentRow(0);
        dialog.add();
        files.answers << QString::fromLatin1(target);
        dialog.browse();
        dialog.save();
    }
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();
    QFile script(project + "/custom.py");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    EXPECT_TRUE(text.contains("A_values = [u'1', u'2']\n\nfor i in xrange(len(A_values)):\n")) << text.toStdString();

    MacroFile saved;
    saved.load(project + "/custom.tmc");
    EXPECT_FALSE(saved.macroText().contains(makeIdentifierFromFileName(macroPath))) << saved.macroText().toStdString();
    EXPECT_TRUE(saved.macroText().contains("<A>\nValueList 1,2\nVariation VARY\n</A>"))
        << saved.macroText().toStdString();
}

}  // namespace
}  // namespace tessaro
