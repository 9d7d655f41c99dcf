/*
 * Builds macro folders on disk beside the test program, opens the box on them and reads back its
 * child widgets, the settings and the message boxes. The files are written before a box is
 * constructed, since the checks expect it to list them without a refresh. Registration is tested
 * without a box, through the static calls: defaults come from the macro file, while the start-up
 * and current maps together decide whether the user's values survive. The last test goes one level
 * up, to the panel that holds one such box for each folder with a usable macro.
 */
#include "gui/mainwindow/panels/PredefinedBox.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/panels/CaseStudyGUI.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace tessaro {
namespace {

using testing::BoxLog;

// Two int variables, Gap with default 4 and Size with default 8. The registering test edits this
// text by searching for "NumberOfVariables 2" and the closing line of Variable2, so a change to
// either literal, even to its spaces, would leave its replacements without effect.
const char* macroText = "<Header>\n  Release 2017\n</Header>\n<Description>\n  Plates of a given gap.\n</Description>\n"
                        "<Variables>\n  NumberOfVariables 2\n"
                        "  <Variable1>\n    Name Gap\n    Key Gap\n    Type int\n    BuiltinDefault 4\n  </Variable1>\n"
                        "  <Variable2>\n    Name Size\n    Key Size\n    Type int\n    BuiltinDefault 8\n  </Variable2>\n"
                        "</Variables>\n<Macro>\nTessaro:DeleteStructure {\n}\n</Macro>\n";

// The macros sit in the installation folder, beside the test; each test
// makes its own folder there and removes it again.
class PredefinedBoxTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The process id keeps test programs that run at the same time from sharing, and deleting,
        // one folder.
        folder = QStringLiteral("PredefinedTest%1").arg(QCoreApplication::applicationPid());
        root = QCoreApplication::applicationDirPath() + "/" + folder;
        // A run that was killed before its TearDown can leave files behind, and these would show
        // up as additional entries.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }
    void TearDown() override { QDir(root).removeRecursively(); }
    QString folder;
    QString root;
};

TEST_F(PredefinedBoxTest, AnEmptyFolderDisablesEverything)
{
    PredefinedBox box(folder);
    EXPECT_EQ(box.macroBox->count(), 0);
    EXPECT_FALSE(box.editButton->isEnabled());
    EXPECT_FALSE(box.optionsLabel->isEnabled());
    EXPECT_FALSE(box.computationBox->isEnabled());
    // The box is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the widget itself was hidden.
    EXPECT_TRUE(box.description->isHidden());
    EXPECT_TRUE(box.editCaseStudy->isHidden());
}

TEST_F(PredefinedBoxTest, TheRunBoxGeneratesAndTheTipsNameTheFolder)
{
    PredefinedBox box(folder);
    EXPECT_EQ(box.computationBox->runButton()->text(), QStringLiteral("Generate"));
    const QString tip = "Place your macro in the 'Tessaro installation-folder'/" + folder
                        + " to have it here as predefined.\nTo modify an existing macro create a local copy in your "
                          "project-folder.";
    EXPECT_EQ(box.macroBox->toolTip(), tip);
    EXPECT_EQ(box.optionsLabel->toolTip(), tip);
    EXPECT_EQ(box.editButton->toolTip(), tip);
}

TEST_F(PredefinedBoxTest, ListsBaseNamesShowsTheDescriptionAndRefusesTwins)
{
    // The second dot checks that only the last suffix is cut: "x.y.tmc" is listed as "x.y", not as
    // "x".
    put(root + "/x.y.tmc", macroText);
    put(root + "/twin.tmc", macroText);
    put(root + "/twin.py", "print(1)\n");
    PredefinedBox box(folder);
    QStringList names;
    for (int i = 0; i < box.macroBox->count(); ++i)
        names << box.macroBox->itemText(i);
    EXPECT_EQ(names, QStringList({"twin", "twin", "x.y"}));
    box.macroBox->setCurrentIndex(2);
    EXPECT_TRUE(box.editButton->isEnabled());
    EXPECT_TRUE(box.computationBox->isEnabled());
    EXPECT_EQ(box.description->toPlainText(), "Plates of a given gap.");

    // Entry 0 is one of the twins. Listing them raised no objection; the refusal comes only when
    // the entry is to be run.
    box.macroBox->setCurrentIndex(0);
    BoxLog log;
    box.compute(false);
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Edit Macro",
                                      "A *.tmc and a *.py macro/script exist in the chosen folder. This is not allowed."));
}

TEST_F(PredefinedBoxTest, RegisteringKeepsTheUsersValuesOnlyWhileEveryVariableIsKnown)
{
    put(root + "/plates.tmc", macroText);
    const QString file = root + "/plates.tmc";
    const QString prefix = PredefinedBox::macroPrefix(file);
    SettingsStore& store = SettingsStore::instance();
    // With the start-up map empty both variables count as missing there, which is enough to reset
    // Gap in the current map from 9 to 4.
    store.startupSettings.clear();
    store.current.put(prefix + ":Gap", 9);
    QStringList descriptions;
    ASSERT_TRUE(PredefinedBox::registerMacroVariables(file, prefix, descriptions));
    EXPECT_EQ(descriptions, QStringList({"Gap;Gap;int;;;", "Size;Size;int;;;"}));
    // A variable unknown to the start-up settings: every value starts again
    // from its default, the one the user set as well.
    EXPECT_EQ(store.current.getInt(prefix + ":Gap"), 4);
    EXPECT_EQ(store.current.getInt(prefix + ":Size"), 8);
    EXPECT_EQ(store.startupSettings.getInt(prefix + ":Gap"), 4);
    EXPECT_EQ(store.builtinDefaults.getInt(prefix + ":Size"), 8);

    // With every variable in both maps the user's value stays.
    store.current.put(prefix + ":Gap", 9);
    descriptions.clear();
    ASSERT_TRUE(PredefinedBox::registerMacroVariables(file, prefix, descriptions));
    EXPECT_EQ(store.current.getInt(prefix + ":Gap"), 9);
    // The user's 9 stays in the current map alone; registering does not carry it over to the
    // start-up map.
    EXPECT_EQ(store.startupSettings.getInt(prefix + ":Gap"), 4);

    // A macro that gained a variable takes all its values back to the defaults.
    QString grown = QString::fromLatin1(macroText);
    // The count and the block list are changed together, so the new text announces three variables
    // and holds three.
    grown.replace("NumberOfVariables 2", "NumberOfVariables 3");
    grown.replace("  </Variable2>\n",
                  "  </Variable2>\n  <Variable3>\n    Name Depth\n    Key Depth\n    Type int\n"
                  "    BuiltinDefault 2\n  </Variable3>\n");
    put(file, grown.toUtf8());
    // Emptied so that the size of 3 below counts the entries of this call alone.
    descriptions.clear();
    ASSERT_TRUE(PredefinedBox::registerMacroVariables(file, prefix, descriptions));
    ASSERT_EQ(descriptions.size(), 3);
    EXPECT_EQ(store.current.getInt(prefix + ":Gap"), 4);
    EXPECT_EQ(store.current.getInt(prefix + ":Depth"), 2);
    EXPECT_EQ(store.startupSettings.getInt(prefix + ":Depth"), 2);

    BoxLog log;
    EXPECT_FALSE(PredefinedBox::registerMacroVariables(root + "/gone.tmc", prefix, descriptions));
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Editing predefined does not exist", root + "/gone.tmc"));
}

TEST_F(PredefinedBoxTest, RecordOnlyRecordsTheMacroCommandWithItsFile)
{
    put(root + "/plates.tmc", macroText);
    addGeneralCommands();
    PredefinedBox box(folder);
    BoxLog log;
    // No entry has to be picked first: a combo box makes the first item it receives the current
    // one, and the folder holds a single file.
    box.compute(false);
    EXPECT_EQ(SettingsStore::instance().current.getString("Tessaro:ExecuteMacro:FileName"), root + "/plates.tmc");
    EXPECT_TRUE(log.text().contains("Command successfully recorded as macro.")) << log.text().toStdString();
}

TEST_F(PredefinedBoxTest, CaseStudiesKeepFolderPositionsAsKeys)
{
    // Only this test touches the folder, which the installation does not
    // put beside this test.
    const QString studies = QCoreApplication::applicationDirPath() + "/CaseStudies";
    // The destructor removes the folder even when a failed ASSERT leaves the test early, which a
    // removal at the end of the body would miss.
    struct Removal
    {
        QString folder;
        ~Removal() { QDir(folder).removeRecursively(); }
    } removal{studies};
    // A folder without a macro or script is not listed but still uses up position 0, so the first
    // visible entry has key 1.
    put(studies + "/a_empty/readme.txt", "nothing\n");
    put(studies + "/B_script/run.py", "print(1)\n");
    put(studies + "/c.filter/run.tmc", macroText);
    put(studies + "/d/run.tmc", macroText);
    // The suffixes are compared with their case.
    put(studies + "/e_upper/RUN.TMC", macroText);
    put(studies + "/e_upper/Run.Py", "print(1)\n");
    CaseStudyGUI panel;
    EXPECT_EQ(panel.title(), "Case Studies");
    QComboBox* combo = panel.comboBox->comboBox();
    ASSERT_NE(combo, nullptr);
    // Folders are numbered in name order without case: a_empty 0, B_script 1.
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    // The text drops the suffix of the folder name, "c.filter" becoming "c", while the page's
    // moduleFolder further down keeps the full name.
    EXPECT_EQ(texts, QStringList({"B_script", "c", "d"}));
    EXPECT_FALSE(panel.comboBox->isKeyVisible(0));
    // These are folder positions, not combo indexes: "B_script" is item 0 of the combo but has key
    // 1.
    for (int key : {1, 2, 3})
        EXPECT_TRUE(panel.comboBox->isKeyVisible(key)) << key;
    // Position 4 is e_upper, whose RUN.TMC and Run.Py do not match the lower-case suffixes.
    EXPECT_FALSE(panel.comboBox->isKeyVisible(4));
    QStringList folders;
    for (const PredefinedBox* page : panel.findChildren<PredefinedBox*>()) {
        folders << page->moduleFolder;
        EXPECT_FALSE(page->editCaseStudy->isHidden()) << page->moduleFolder.toStdString();
    }
    // Sorted so that the comparison does not depend on the order in which the pages were created.
    folders.sort();
    EXPECT_EQ(folders, QStringList({"CaseStudies/B_script", "CaseStudies/c.filter", "CaseStudies/d"}));
}

}  // namespace
}  // namespace tessaro
