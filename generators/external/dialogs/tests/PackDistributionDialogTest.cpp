/*
 * Opens the distribution editor on two diameter and probability pairs, edits its table and
 * material directly, and checks what the accessors return after OK.
 */
#include "generators/external/dialogs/PackDistributionDialog.h"

#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QTableWidgetItem>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

ConstituentMaterial solid(const QString& name)
{
    ConstituentMaterial m;
    m.makeSolid(name);
    return m;
}

// Of the five rows at the end, row 0 lacks a probability and rows 2 and 4 are empty, so rows 1 and
// 3 are returned, in table order.
TEST(PackDistributionDialogTest, ShowsThePairsAndReturnsOnlyCompleteRows)
{
    PackDistributionDialog dialog({1.0, 2.0, 3.0}, {0.25, 0.75}, solid("Glass"), "mm", "Volume Probability");
    EXPECT_EQ(dialog.windowTitle(), "Edit Sphere Distribution");
    // Fatal on failure, because the cell reads below need both rows.
    ASSERT_EQ(dialog.table->numberOfRows, 2);
    EXPECT_EQ(dialog.table->getCellText(1, 0), "2");
    EXPECT_EQ(dialog.table->getCellText(1, 1), "0.75");
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(0)->text(), "Diameter [mm]");
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(1)->text(), "Volume Probability");
    EXPECT_EQ(dialog.materialChooser->getMaterial().solidName, "Glass");

    // Five rows; the new ones stay empty, the first loses its probability.
    dialog.table->changeRowNumber(5);
    dialog.table->setCellText(0, 1, "");
    dialog.table->setCellText(3, 0, "0.5");
    dialog.table->setCellText(3, 1, "1");
    // The dialog opened with solid Glass, so the type 2 expected at the end has to come from this
    // porous material.
    ConstituentMaterial porous;
    porous.setManualPorous();
    dialog.materialChooser->setMaterial(porous);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.diameters(), (std::vector<double>{2.0, 0.5}));
    EXPECT_EQ(dialog.probabilities(), (std::vector<double>{0.75, 1.0}));
    EXPECT_EQ(dialog.material().materialType, 2);
}

} // namespace
} // namespace tessaro
