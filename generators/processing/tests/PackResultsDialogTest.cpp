/*
 * Checks that a choice made in the dialog travels through the settings into the command and takes
 * effect on disk. A test puts files beside a tsr file, names that file in the settings store and
 * only then builds the dialog, which lists the suffixes it finds. clickedOk stores the choice
 * under Tessaro:PackResults, and commandFromSettings reads that block into a fresh command. The
 * store is the link between the two, so the command can run after the dialog is gone.
 */
#include "generators/processing/widgets/PackResultsDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "generators/processing/ResultArchive.h"
#include "generators/processing/commands/PackResultsCmd.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/results/widgets/FileTypeList.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>

#include <memory>

namespace tessaro {
namespace {

using testing::BoxLog;

// Searches the labels at every depth, keeps those with "(*." in their text and drops hidden ones,
// so the result is the rows a user would see. The order is that of the child search, hence the
// sort in the caller.
QStringList rowTexts(const FileTypeList* list)
{
    QStringList texts;
    for (const QLabel* label : list->findChildren<QLabel*>())
        if (label->text().contains("(*.") && !label->isHidden())
            texts << label->text();
    return texts;
}

class PackResultsDialogTest : public testing::ProjectTest
{
protected:
    // The command as the executor makes it from the block the dialog stored.
    static std::unique_ptr<PackResultsCmd> commandFromSettings()
    {
        // The prefix is state of the shared store. It is set just long enough to cut out the block
        // and reset at once, because the tests address the store with full keys.
        SettingsMap& settings = SettingsStore::instance().current;
        settings.setPrefix("Tessaro:PackResults");
        std::unique_ptr<SettingsMap> block = settings.makeSubMap();
        settings.resetPrefix();
        auto cmd = std::make_unique<PackResultsCmd>();
        // A null block short-circuits the check, so it is reported as a failed expectation instead
        // of being dereferenced.
        EXPECT_TRUE(block && cmd->readParameters(*block));
        return cmd;
    }

    static int rowOf(const PackResultsDialog& dialog, const char* suffix)
    {
        // indexOf gives -1 for a suffix that is not listed. The expectation names the suffix, but
        // it is not fatal and -1 still reaches the caller.
        const int row = static_cast<int>(dialog.fileTypes->fileTypes().indexOf(suffix));
        EXPECT_GE(row, 0) << suffix;
        return row;
    }

    // Takes the list by value, so the sort leaves the caller's list alone and the comparisons do
    // not depend on the order in which files were found.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
};

TEST_F(PackResultsDialogTest, ListsTheFolderTypesAndWritesTheChosenOnes)
{
    // Two files share vap, and e.raw lies two levels down. Only log, txt and vap are expected as
    // rows, since the scan stops at the direct subfolders.
    for (const char* file : {"r/a.vap", "r/b.log", "r/s/c.txt", "r/s/d.vap", "r/s/deep/e.raw"})
        put(project + "/" + file, "x");
    put(project + "/r.tsr", "x");
    SettingsMap& settings = SettingsStore::instance().current;
    settings.put("Tessaro:PackResults:TSRFileName", project + "/r.tsr");

    PackResultsDialog dialog(false);
    EXPECT_EQ(dialog.windowTitle(), "Clean-Up / Pack Results");
    QStringList rows = rowTexts(dialog.fileTypes);
    rows.sort();
    EXPECT_EQ(rows, QStringList({"Solver log output (*.log)", FileTypeList::description("txt") + " (*.txt)",
                                 "Velocity and pressure field (*.vap)"}));
    EXPECT_TRUE(dialog.deleteAfterPack->isHidden());

    // Mark "vap" for deletion; the question is answered with its default Yes.
    const QStringList suffixesBefore = dialog.fileTypes->suffixesToDelete();
    EXPECT_TRUE(suffixesBefore.isEmpty());
    SettingsMap marks;
    marks.put("SuffixesToDelete", QStringList{"vap"});
    // Reads the mark from a map, the way stored settings would supply it, so no button has to be
    // pressed.
    dialog.fileTypes->read(marks);
    EXPECT_EQ(dialog.fileTypes->suffixesToDelete(), QStringList({"vap"}));
    {
        BoxLog log;
        dialog.clickedOk();
        EXPECT_TRUE(log.text().contains("Do you want to permanently delete the chosen files?"));
    }
    Config::instance().setMode(false, false);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.getString("Tessaro:PackResults:PackResultsMode"), "CleanUp");
    EXPECT_EQ(settings.getStringList("Tessaro:PackResults:SuffixesToDelete"), QStringList({"vap"}));
    EXPECT_EQ(settings.getString("Tessaro:PackResults:TSRFileName"), project + "/r.tsr");

    // Pack mode: ticked rows, its own title and the delete-after-pack switch.
    dialog.packMode->setCurrentIndex(1);
    EXPECT_EQ(dialog.fileTypes->title(), "Pack Result Folder");
    EXPECT_FALSE(dialog.deleteAfterPack->isHidden());
    // All of log, txt and vap start ticked, and the vap deletion mark from the clean-up mode no
    // longer counts here.
    EXPECT_EQ(dialog.fileTypes->suffixesToPack().size(), 3);
    EXPECT_TRUE(dialog.fileTypes->suffixesToDelete().isEmpty());

    // A name without a dot is a file type of its own, the empty suffix;
    // repeated suffixes are listed once.
    put(project + "/r/README", "x");
    put(project + "/r/s/NOTES", "x");
    dialog.updateTable(project + "/r.tsr");
    EXPECT_EQ(sorted(dialog.fileTypes->fileTypes()), QStringList({"", "log", "txt", "vap"}));
}

TEST_F(PackResultsDialogTest, TheCommandPacksOrDeletesWhatTheDialogChose)
{
    // The folder s.b has a dot in its name to show how it is archived, and f.vap has a wanted
    // suffix at a depth the command does not reach.
    for (const char* file : {"r/a.vap", "r/b.log", "r/c.tst", "r/s.b/d.vap", "r/s.b/e.txt", "r/s.b/deep/f.vap"})
        put(project + "/" + file, file);
    put(project + "/r.tsr", "x");
    SettingsMap& settings = SettingsStore::instance().current;
    settings.put("Tessaro:PackResults:TSRFileName", project + "/r.tsr");

    {
        // Pack everything but the logs; nothing is deleted, so no question.
        PackResultsDialog dialog(true);
        EXPECT_EQ(sorted(dialog.fileTypes->fileTypes()), QStringList({"log", "tst", "txt", "vap"}));
        dialog.packMode->setCurrentIndex(1);
        // Unticking this one row leaves tst, txt and vap, the list the command must receive.
        dialog.fileTypes->packBox(rowOf(dialog, "log"))->setChecked(false);
        BoxLog log;
        dialog.clickedOk();
        EXPECT_EQ(log.text(), "");
        Config::instance().setMode(false, false);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The dialog is already destroyed here, so whatever the command knows comes from the stored
    // block.
    std::unique_ptr<PackResultsCmd> pack = commandFromSettings();
    EXPECT_EQ(pack->packMode, "Pack");
    EXPECT_EQ(pack->resultFile, project + "/r.tsr");
    EXPECT_EQ(sorted(pack->suffixesToPack), QStringList({"tst", "txt", "vap"}));
    EXPECT_TRUE(pack->suffixesToDelete.isEmpty());
    EXPECT_FALSE(pack->deleteAfterPack);
    ASSERT_TRUE(pack->checkParameters());
    ASSERT_TRUE(pack->checkPreconditions()) << pack->getErrorMessage().toStdString();
    ASSERT_TRUE(pack->run()) << pack->getErrorMessage().toStdString();
    QStringList entries;
    QString error;
    ASSERT_TRUE(zipEntryNames(project + "/r.zip", entries, error)) << error.toStdString();
    // The subfolder loses the part after its dot: r/s.b/d.vap on disk becomes the entry r/s/d.vap.
    for (const char* packed : {"r/a.vap", "r/c.tst", "r/s/d.vap", "r/s/e.txt", "r.tsr"})
        EXPECT_TRUE(entries.contains(packed)) << packed;
    // b.log was unticked. f.vap has a packed suffix but lies below a subfolder.
    for (const char* left : {"r/b.log", "r/s/deep/f.vap"})
        EXPECT_FALSE(entries.contains(left)) << left;
    EXPECT_TRUE(QFileInfo::exists(project + "/r/a.vap"));

    {
        // Clean-up: delete the fields and structures, keep the rest.
        PackResultsDialog dialog(true);
        // Index 0 stands for CleanUp and 1 for Pack. The store still holds the first dialog's
        // block, so the mode is chosen explicitly.
        dialog.packMode->setCurrentIndex(0);
        EXPECT_TRUE(dialog.deleteAfterPack->isHidden());
        dialog.fileTypes->deleteButton(rowOf(dialog, "vap"))->setChecked(true);
        dialog.fileTypes->deleteButton(rowOf(dialog, "tst"))->setChecked(true);
        BoxLog log;
        dialog.clickedOk();
        EXPECT_TRUE(log.text().contains("Do you want to permanently delete the chosen files?"));
        Config::instance().setMode(false, false);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    std::unique_ptr<PackResultsCmd> cleanUp = commandFromSettings();
    EXPECT_EQ(cleanUp->packMode, "CleanUp");
    EXPECT_EQ(sorted(cleanUp->suffixesToDelete), QStringList({"tst", "vap"}));
    // The first round's pack list must not linger in the block once clean-up is stored.
    EXPECT_TRUE(cleanUp->suffixesToPack.isEmpty());
    ASSERT_TRUE(cleanUp->checkParameters());
    ASSERT_TRUE(cleanUp->checkPreconditions()) << cleanUp->getErrorMessage().toStdString();
    ASSERT_TRUE(cleanUp->run()) << cleanUp->getErrorMessage().toStdString();
    for (const char* gone : {"r/a.vap", "r/c.tst", "r/s.b/d.vap"})
        EXPECT_FALSE(QFileInfo::exists(project + "/" + gone)) << gone;
    // The log and txt files were not marked, and f.vap is out of reach although its suffix was.
    for (const char* kept : {"r/b.log", "r/s.b/e.txt", "r/s.b/deep/f.vap"})
        EXPECT_TRUE(QFileInfo::exists(project + "/" + kept)) << kept;
}

}  // namespace
}  // namespace tessaro
