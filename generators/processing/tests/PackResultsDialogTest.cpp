#include "generators/processing/widgets/PackResultsDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/results/widgets/FileTypeList.h"

#include <QLabel>
#include <QRadioButton>

namespace tessaro {
namespace {

using testing::BoxLog;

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
};

TEST_F(PackResultsDialogTest, ListsTheFolderTypesAndWritesTheChosenOnes)
{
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
    EXPECT_EQ(dialog.fileTypes->suffixesToPack().size(), 3);
    EXPECT_TRUE(dialog.fileTypes->suffixesToDelete().isEmpty());
}

}  // namespace
}  // namespace tessaro
