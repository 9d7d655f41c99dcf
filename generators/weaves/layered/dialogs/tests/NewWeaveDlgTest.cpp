/*
 * Drives the dialog the way a user would, through table cells, mouse clicks and OK, and checks
 * what arrives in the model and in the stored parameter block. The fixture supplies the default
 * settings the dialog opens with. The click test closes the loop by reading the stored block back
 * with the command that will run it.
 */
#include "generators/weaves/layered/dialogs/NewWeaveDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/commands/NewWeaveCmd.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingWidget.h"
#include "generators/weaves/layered/widgets/LayerWidget.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

class NewWeaveDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    static QString cellText(LayerWidget* w, int layer, int column)
    {
        // The table shows the top layer first, so layer 0 is in the last row: with three layers it
        // is row 2, and layer 2 is row 0.
        return w->table()->item(w->table()->rowCount() - 1 - layer, column)->text();
    }
};

TEST_F(NewWeaveDlgTest, OpensWithTheBuiltInWeave)
{
    NewWeaveDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Weave"));
    EXPECT_EQ(cellText(dialog.weftLayers(), 0, 2), QStringLiteral("2"));
    EXPECT_EQ(cellText(dialog.weftLayers(), 0, 3), QStringLiteral("15.00"));
    // The table works in cm and mm: 15 threads per cm give 10 / 15 = 0.6667 mm between threads.
    EXPECT_EQ(cellText(dialog.weftLayers(), 0, 4), QStringLiteral("0.6667"));
    EXPECT_EQ(cellText(dialog.warpLayers(), 0, 4), QStringLiteral("0.5000"));
    const BindingModel& m = *dialog.model();
    // In the plain weave the warp is raised where row and column differ.
    EXPECT_EQ(m.getMatrixEntry(0, 1), 1);
    EXPECT_EQ(m.getMatrixEntry(1, 0), 1);
    EXPECT_DOUBLE_EQ(m.getWeftModel()->getThreadType(0).width, 4e-4);
    EXPECT_DOUBLE_EQ(m.getWarpModel()->getThreadType(0).width, 2e-4);
}

TEST_F(NewWeaveDlgTest, KeepsTheModelWhileYarnsDoNotDivide)
{
    NewWeaveDlg dialog;
    QTableWidget* t = dialog.weftLayers()->table();
    // Neither edit gives a valid layer: 2 yarns do not divide by density 4, and neither do 6. The
    // model therefore stays as it was throughout.
    t->item(0, 1)->setText(QStringLiteral("4"));
    t->item(0, 2)->setText(QStringLiteral("6"));
    EXPECT_EQ(dialog.weftLayers()->messageLabel()->text(), QStringLiteral("Layer 1: Yarn count not\ndivisable by density"));
    // The untouched layer in model units: 15 picks per cm are 1500 per metre.
    EXPECT_EQ(dialog.model()->getWeftModel()->getLayers(), (std::vector<Layer>{{1, 2, 1500.0}}));
}

TEST_F(NewWeaveDlgTest, ClicksAndOkWriteTheBlock)
{
    NewWeaveDlg dialog;
    dialog.resize(1200, 900);
    // The dialog is sized and shown first, so that the cell rectangles used for the clicks come
    // from a real layout.
    dialog.show();
    BindingMatrix* matrix = dialog.bindingWidget()->matrix();
    // The current cell is the bottom-left one: row 0, column 0 at level 0.
    const QPoint at = matrix->visualRect(matrix->model()->index(1, 0)).center();
    QTest::mouseClick(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(dialog.model()->getMatrixEntry(0, 0), 1);
    // W = 1: a second raise stays at 1, a lower goes back to 0 and stays.
    QTest::mouseClick(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(dialog.model()->getMatrixEntry(0, 0), 1);
    QTest::mouseClick(matrix->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseClick(matrix->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(dialog.model()->getMatrixEntry(0, 0), 0);
    // Raised once more so that the saved entry differs from the built-in 0; otherwise the check
    // after OK would pass even if nothing had been stored.
    QTest::mouseClick(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    dialog.clickedOk();
    SettingsMap& current = SettingsStore::instance().current;
    // The store is shared, so the prefix is set just for this read and reset right after it.
    current.setPrefix(QStringLiteral("Textavo:NewWeave"));
    NewWeaveCmd cmd;
    ASSERT_TRUE(cmd.readParameters(current));
    current.resetPrefix();
    EXPECT_EQ(cmd.model().getMatrixEntry(0, 0), 1);
    EXPECT_EQ(cmd.model().getMatrixEntry(0, 1), 1);
    // The thread types come back from their inputs as the dialog opened them.
    EXPECT_DOUBLE_EQ(cmd.model().getWeftModel()->getThreadType(0).width, 4e-4);
    EXPECT_DOUBLE_EQ(cmd.model().getWarpModel()->getThreadType(0).width, 2e-4);
    // Slot D is used by no thread of this weave, yet its type has to be saved as well.
    EXPECT_DOUBLE_EQ(cmd.model().getWarpModel()->getThreadType(3).height, 1e-3);
    SettingsMap written;
    dialog.model()->writeKeys(written);
    SettingsMap again;
    cmd.writeParameters(again);
    EXPECT_EQ(again.toText(true, false), written.toText(true, false));
}

TEST_F(NewWeaveDlgTest, ExampleDataFillsLayersAndMatrix)
{
    NewWeaveDlg dialog;
    dialog.loadExampleData();
    // Density 2 doubles both numbers of the third layer: 12 yarns and 1300 per metre instead of 6
    // and 650.
    EXPECT_EQ(dialog.model()->getWeftModel()->getLayers(),
              (std::vector<Layer>{{1, 6, 650.0}, {1, 6, 650.0}, {2, 12, 1300.0}}));
    EXPECT_EQ(dialog.model()->getWarpModel()->getLayers(), (std::vector<Layer>{{1, 6, 1600.0}, {1, 6, 1600.0}}));
    EXPECT_EQ(dialog.model()->rowCount(), 12u);
    // With three weft layers 3 is the highest level: this warp passes over all of them.
    EXPECT_EQ(dialog.model()->getMatrixEntry(11, 10), 3);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
