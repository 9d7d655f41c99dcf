/*
 * Drives the panel with real files in the project and user macro folders and checks the list, the
 * widgets, the settings and the values that the record command saw. A test writes its files first
 * and then shows the panel, because the first show reads the folders and prepares the defaults.
 * File dialog answers, message boxes and view updates go through test helpers that are read back
 * afterwards. Program-wide state, such as the pending flag and the script runner, is set back
 * around each test.
 */
#include "app/macros/panels/SpontaGUI.h"

#include "app/macros/MacroFile.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/macros/dialogs/tests/MacroDialogTestSupport.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

namespace tessaro {
namespace {

using testing::recordLog;

class SpontaGUITest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        testing::addRecordCommands();
        recordLog() = {};
        // Both maps are program-wide, and defaults put there by an earlier test's listing would
        // mix with those this test expects.
        SettingsStore::instance().startupSettings.clear();
        SettingsStore::instance().builtinDefaults.clear();
        userMacros = Config::instance().getUserMacrosFolder();
        QDir(userMacros).removeRecursively();
        QDir().mkpath(userMacros);
        // The flag is global and the first shown panel clears it; without this, a later test's
        // panel would stay empty.
        macroListPending = true;
    }
    void TearDown() override
    {
        // The runner set by a test may hold references to its local variables, which are gone by
        // now.
        setScriptFileRunner(nullptr);
        QDir(userMacros).removeRecursively();
    }

    static QStringList entries(const SpontaGUI& panel)
    {
        QStringList texts;
        for (int i = 0; i < panel.macroBox->count(); ++i)
            texts << panel.macroBox->itemText(i);
        return texts;
    }
    // Variable part for a macro with one string variable V; fallback becomes its built-in default,
    // which listing copies to the settings.
    static QString withVariable(const char* fallback)
    {
        return "  NumberOfVariables 1\n" + testing::variableBlock(1, "V", "qstring", QString::fromLatin1(fallback));
    }

    QString userMacros;
};

TEST_F(SpontaGUITest, ListsProjectMacrosThenUserMacrosThenBrowsedOnes)
{
    put(project + "/Porosity.tmc", testing::recordMacro({"%V%"}, withVariable("p")));
    put(project + "/Model.py", "print(1)\n");
    put(project + "/notes.txt", "not a macro\n");
    put(userMacros + "/Model.tmc", testing::recordMacro({"m"}));
    // Lies in a subfolder, which the listing doesn't search, so it enters the list through browse.
    put(project + "/elsewhere/Extra.py", "print(2)\n");
    SpontaGUI panel;
    EXPECT_EQ(panel.title(), "Execute Parameter Macro");
    EXPECT_EQ(panel.macroBox->count(), 0) << "filled when first shown";
    panel.show();
    EXPECT_FALSE(macroListPending);
    // Model comes before Porosity by name. The user folder's Model.tmc follows last although its
    // name would sort earlier, since each folder is sorted by itself.
    EXPECT_EQ(entries(panel), (QStringList{"Model (*.py)", "Porosity (*.tmc)", "Model (*.tmc)"}));
    EXPECT_EQ(panel.macroPaths()[2], userMacros + "/Model.tmc");
    // Listing prepared the blocks the macro commands read.
    const QString key = "Tessaro:ExecuteMacro:" + makeIdentifierFromFileName(project + "/Porosity.tmc") + ":V";
    EXPECT_EQ(SettingsStore::instance().current.getString(key), "p");

    testing::ScriptedFileDialogs files;
    // Each browse takes the next answer: the first file is listed already, the second is new.
    files.answers << project + "/Porosity.tmc" << project + "/elsewhere/Extra.py";
    panel.browse();
    EXPECT_EQ(files.keys, QStringList{"Macro"});
    EXPECT_EQ(files.filters, QStringList{"Macro / Script (*.tmc *.py)"});
    EXPECT_TRUE(panel.browsedPaths().isEmpty()) << "already listed";
    EXPECT_EQ(panel.macroBox->currentIndex(), 1);
    panel.browse();
    EXPECT_EQ(entries(panel).size(), 4);
    EXPECT_EQ(entries(panel).last(), "Extra (*.py)");
    EXPECT_EQ(panel.macroBox->currentIndex(), 3);

    // A browsed entry stays through a refresh; a file added later appears.
    put(project + "/Added.tmc", testing::recordMacro({"n"}));
    panel.refresh();
    EXPECT_EQ(entries(panel),
              (QStringList{"Added (*.tmc)", "Model (*.py)", "Porosity (*.tmc)", "Model (*.tmc)", "Extra (*.py)"}));
}

TEST_F(SpontaGUITest, ABrowsedProjectRelativeNameIsResolvedInTheProjectFolder)
{
    // While a macro is recorded with relative paths the file dialog answers
    // relative to the project folder, wherever the working folder is.
    put(project + "/elsewhere/Extra.py", "print(2)\n");
    SpontaGUI panel;
    panel.show();
    // With the working folder one level above the project, resolving the name against it would
    // give a different path than the one expected below.
    QDir::setCurrent(QDir(project).filePath(".."));
    testing::ScriptedFileDialogs files;
    files.answers << "elsewhere/Extra.py";
    panel.browse();
    EXPECT_EQ(panel.browsedPaths(), QStringList{project + "/elsewhere/Extra.py"});
    EXPECT_EQ(panel.macroBox->currentText(), "Extra (*.py)");
}

TEST_F(SpontaGUITest, MissingDefaultsAreResetForTheWholeMacro)
{
    put(project + "/m.tmc",
        testing::recordMacro({"%A%%B%"}, "  NumberOfVariables 2\n" + testing::variableBlock(1, "A", "qstring", "a")
                                              + testing::variableBlock(2, "B", "qstring", "b")));
    const QString prefix = "Tessaro:ExecuteMacro:" + makeIdentifierFromFileName(project + "/m.tmc") + ":";
    SettingsStore& store = SettingsStore::instance();
    // Both maps get the user's values, so the later checks can tell a reset value from a kept one
    // in either of them.
    for (SettingsMap* map : {&store.startupSettings, &store.current}) {
        map->put(prefix + "A", QStringLiteral("userA"));
        map->put(prefix + "B", QStringLiteral("userB"));
    }
    {
        SpontaGUI panel;
        panel.show();
    }
    EXPECT_EQ(store.current.getString(prefix + "A"), "userA") << "every key present: values kept";
    // One missing key is enough: A still holds userA at this point, but the next listing sets A
    // and B back to a and b.
    store.current.remove(prefix + "B");
    macroListPending = true;
    SpontaGUI panel;
    panel.show();
    EXPECT_EQ(store.current.getString(prefix + "A"), "a");
    EXPECT_EQ(store.startupSettings.getString(prefix + "A"), "a");
    EXPECT_EQ(store.current.getString(prefix + "B"), "b");
}

TEST_F(SpontaGUITest, ModesFollowTheMacroAndRunsGoThroughTheCommands)
{
    put(project + "/a.tmc", testing::recordMacro({"plain"}));
    put(project + "/b.tmc", testing::recordMacro({"%V%"}, withVariable("v")));
    SpontaGUI panel;
    panel.show();
    ASSERT_EQ(panel.macroBox->count(), 2);

    // Without variables: no modes, run as a fixed macro.
    EXPECT_FALSE(panel.fixed->isVisibleTo(&panel));
    EXPECT_FALSE(panel.editFixed->isVisibleTo(&panel));
    EXPECT_FALSE(panel.continueOnError->isVisibleTo(&panel));
    EXPECT_EQ(panel.modeGroup->checkedId(), 0);

    // The index change reaches macroChanged by signal, which shows the modes for b.tmc.
    panel.macroBox->setCurrentIndex(1);
    EXPECT_TRUE(panel.fixed->isVisibleTo(&panel));
    EXPECT_TRUE(panel.varying->isVisibleTo(&panel));
    EXPECT_FALSE(panel.continueOnError->isVisibleTo(&panel));
    panel.varying->setChecked(true);
    EXPECT_TRUE(panel.continueOnError->isVisibleTo(&panel));
    EXPECT_TRUE(panel.editVarying->isEnabled());
    EXPECT_FALSE(panel.editFixed->isEnabled());
    panel.fixed->setChecked(true);
    EXPECT_FALSE(panel.continueOnError->isVisibleTo(&panel));

    // Window mode with boxes printed: the views stop for the run.
    testing::BoxLog boxes;
    Config::instance().setMode(true, false);
    testing::RenderingProbe views;
    const QString identifier = makeIdentifierFromFileName(project + "/b.tmc");
    SettingsMap& current = SettingsStore::instance().current;
    // Overwrites the default v that listing stored, so the recorded value shows that the run read
    // the settings block and not the macro file.
    current.put("Tessaro:ExecuteMacro:" + identifier + ":V", QStringLiteral("fixed"));
    panel.run(true);
    EXPECT_EQ(recordLog().values, std::vector<QString>{"fixed"});
    EXPECT_EQ(recordLog().renderingDuringRun, std::vector<bool>{false});
    // The false comes from the start of run and the true from its end, when the suspension goes
    // out of scope.
    EXPECT_EQ(views.calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(currentMacroFolder(), QFileInfo(project).canonicalFilePath());

    panel.varying->setChecked(true);
    panel.continueOnError->setChecked(false);
    current.put("Tessaro:VaryMacro:" + identifier + ":V:Variation", QStringLiteral("VARY"));
    // The second value fails. Without continueOnError the run ends at bad, and with it q runs as
    // well, so the record grows from one entry to three and then to six.
    current.put("Tessaro:VaryMacro:" + identifier + ":V:ValueList", QStringLiteral("p,bad,q"));
    panel.run(true);
    EXPECT_EQ(recordLog().values, (std::vector<QString>{"fixed", "p", "bad"}));
    EXPECT_TRUE(boxes.text().contains("refused bad")) << boxes.text().toStdString();
    panel.continueOnError->setChecked(true);
    panel.run(true);
    EXPECT_EQ(recordLog().values, (std::vector<QString>{"fixed", "p", "bad", "p", "bad", "q"}));
    EXPECT_TRUE(views.enabled);
    // The mode is program-wide and is put back for the tests that follow.
    Config::instance().setMode(false, false);
}

TEST_F(SpontaGUITest, AnUnreadableMacroIsListedAndReportedWhenChosen)
{
    put(project + "/a.tmc", testing::recordMacro({"%V%"}, withVariable("v")));
    put(project + "/b.tmc", "no macro here\n");
    SpontaGUI panel;
    panel.show();
    ASSERT_EQ(entries(panel), (QStringList{"a (*.tmc)", "b (*.tmc)"}));
    const QString description = panel.description->toPlainText();
    testing::BoxLog boxes;
    panel.macroBox->setCurrentIndex(1);
    EXPECT_TRUE(boxes.text().startsWith("\n** Critical **\n Reading File\n ")) << boxes.text().toStdString();
    // The panel stays as the readable macro left it.
    EXPECT_EQ(panel.description->toPlainText(), description);
    EXPECT_EQ(panel.macroBox->toolTip(), project + "/a.tmc");
    EXPECT_TRUE(panel.fixed->isVisibleTo(&panel));
    boxes.clear();
    // The edit slot loads the file anew, so it reports the same error instead of opening a dialog.
    panel.editFixed->click();
    EXPECT_TRUE(boxes.text().contains(" Reading File\n ")) << boxes.text().toStdString();
}

TEST_F(SpontaGUITest, EditOpensTheDialogOfTheCheckedMode)
{
    put(project + "/b.tmc", testing::recordMacro({"%V%"}, withVariable("v")));
    SpontaGUI panel;
    panel.show();
    const QString identifier = makeIdentifierFromFileName(project + "/b.tmc");
    QStringList opened;
    // exec blocks the click until the dialog closes. A zero timer queued before the click fires
    // inside the dialog's own event loop, where the dialog is the active modal widget and can be
    // noted and rejected.
    auto closeNext = [&opened] {
        QTimer::singleShot(0, [&opened] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            opened << QString::fromLatin1(dialog->metaObject()->className()) + "|" + dialog->commandName() + "|"
                          + dialog->windowTitle();
            dialog->reject();
        });
    };
    closeNext();
    panel.editFixed->click();
    // Checking varying enables its button; click on a disabled button does nothing, and the timer
    // would then find no dialog.
    panel.varying->setChecked(true);
    closeNext();
    panel.editVarying->click();
    EXPECT_EQ(opened, (QStringList{"tessaro::SimpleDialog|Tessaro:ExecuteMacro:" + identifier + "|b (*.tmc) parameters",
                                   "tessaro::VaryTvmDialog|Tessaro:VaryMacro:" + identifier + "|b (*.tmc) parameters"}));
}

TEST_F(SpontaGUITest, ScriptsRunThroughTheScriptRunner)
{
    put(project + "/s.py", "print(1)\n");
    QStringList ran;
    // Takes the place of the window's runner, so the script is noted by its path and isn't
    // executed.
    setScriptFileRunner([&ran](const QString& path) { ran << path; });
    SpontaGUI panel;
    panel.show();
    ASSERT_EQ(panel.macroBox->count(), 1);
    EXPECT_FALSE(panel.varying->isVisibleTo(&panel));
    EXPECT_FALSE(panel.fixed->isVisibleTo(&panel)) << "the script declares no variables";
    panel.run(true);
    EXPECT_EQ(ran, QStringList{project + "/s.py"});
}

}  // namespace
}  // namespace tessaro
