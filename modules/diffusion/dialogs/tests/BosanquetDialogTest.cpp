/*
 * Drives the dialog through scripted file choosers and logged message boxes instead of real
 * windows. Result files carrying a chosen command name are written first, then offered to the two
 * browse actions in a fixed order, so that each action sees one file of the wrong command and one
 * of the right one. The final OK shows which values reach the shared settings.
 */
#include "modules/diffusion/dialogs/BosanquetDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class BosanquetDialogTest : public testing::DefaultsProjectTest
{
protected:
    // Writes a result file that carries the given command name, without running any solver. The
    // absolute path is returned because the edits are later compared with the chosen path as full
    // text.
    static QString writeResult(const QString& commandName, const QString& file)
    {
        testing::FakeCmd source(commandName);
        source.setResultFileName(file);
        SettingsMap results;
        source.writeResultFile(results, "page");
        return QFileInfo(file).absoluteFilePath();
    }
};

TEST_F(BosanquetDialogTest, BrowseTakesOnlyResultsOfItsOwnCommand)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Osmivar:BosanquetApproximation:LaplaceFileName", "old.tsr");
    BosanquetDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Bosanquet Approximation");
    EXPECT_EQ(dialog.laplaceEdit->text(), "old.tsr");
    const QString laplace = writeResult("Osmivar:LaplaceDiffusion", "bulk.tsr");
    const QString walk = writeResult("Osmivar:KnudsenDiffusion", "walk.tsr");
    testing::ScriptedFileDialogs files;
    BoxLog log;
    // Answers are used up in this order, two per browse action: browseLaplace gets the walk
    // (refused) and then the bulk file, browseFreeMol gets the bulk file (refused) and then the
    // walk.
    files.answers << walk << laplace << laplace << walk;
    dialog.browseLaplace();
    EXPECT_EQ(dialog.laplaceEdit->text(), "old.tsr");
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Osmivar", "Choose a result file of Osmivar:LaplaceDiffusion"));
    dialog.browseLaplace();
    EXPECT_EQ(dialog.laplaceEdit->text(), laplace);
    // Clearing the log keeps the first refusal out of the next comparison, which expects exactly
    // one box.
    log.clear();
    dialog.browseFreeMol();
    EXPECT_EQ(dialog.knudsenEdit->text(), "");
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Osmivar", "Choose a result file of Osmivar:KnudsenDiffusion"));
    dialog.browseFreeMol();
    EXPECT_EQ(dialog.knudsenEdit->text(), walk);
    EXPECT_EQ(files.asked(), (QStringList{"BrowseLaplace|Tessaro Result file (*.tsr)",
                                          "BrowseLaplace|Tessaro Result file (*.tsr)",
                                          "BrowseFreeMol|Tessaro Result file (*.tsr)",
                                          "BrowseFreeMol|Tessaro Result file (*.tsr)"}));
    // A cancelled chooser changes nothing.
    dialog.browseFreeMol();
    EXPECT_EQ(dialog.knudsenEdit->text(), walk);

    dialog.clickedOk();
    EXPECT_EQ(current.getString("Osmivar:BosanquetApproximation:LaplaceFileName"), laplace);
    EXPECT_EQ(current.getString("Osmivar:BosanquetApproximation:KnudsenFileName"), walk);
    // No step of this test enters a velocity, so 464.0 has to come from the settings already in
    // place; the fallback of 0.0 would expose a missing entry.
    EXPECT_DOUBLE_EQ(current.getDouble("Osmivar:BosanquetApproximation:MeanThermalVelocity", 0.0), 464.0);
}

}  // namespace
}  // namespace tessaro
