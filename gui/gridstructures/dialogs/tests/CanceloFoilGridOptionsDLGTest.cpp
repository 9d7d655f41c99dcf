/*
 * Exercises the perforated foil dialog in its periodic and free forms, from the settings it loads
 * on construction to the values clickedOk stores. Edits and selections update the voxel counts at
 * once, while the settings map changes only when OK is accepted. Lengths are entered in the chosen
 * unit but stored in metres, so many checks compare the shown text with the stored number. The
 * last two tests measure the laid-out top row instead.
 */
#include "gui/gridstructures/dialogs/CanceloFoilGridOptionsDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/gridstructures/dialogs/tests/SaveRowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Foil = CanceloFoilGridOptionsDLG;

class CanceloFoilGridOptionsDLGTest : public testing::DefaultsProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }
    // Reads one number below the dialog's settings prefix; lengths come back in metres whatever
    // unit is shown.
    static double stored(const char* key) { return current().getDouble(QStringLiteral("Cancelo:FoilGrid:") + key); }
};

TEST_F(CanceloFoilGridOptionsDLGTest, PeriodicDefaultsCountWholeHoleCells)
{
    Foil dialog;
    EXPECT_EQ(dialog.windowTitle(), "Perforated Foil Options");
    EXPECT_EQ(dialog.foilType->currentIndex(), 1);
    // Two cells of 10 micrometres at a voxel length of 0.25 micrometres: 2 * 10 / 0.25 = 80.
    EXPECT_EQ(dialog.countSpins[0]->value(), 80);
    EXPECT_EQ(dialog.countSpins[1]->value(), 80);
    EXPECT_EQ(dialog.countSpins[2]->value(), 24);
    // 2e-05 m in micrometres.
    EXPECT_EQ(dialog.widthDisplay->text(), "20");
    EXPECT_EQ(dialog.lengthDisplay->text(), "20");
    EXPECT_EQ(dialog.heightDisplay->text(), "6");
    // In the periodic form the domain follows from whole cells, so the free widths, row shift and
    // rotation are hidden and the cell count is shown instead.
    EXPECT_TRUE(dialog.edits[Foil::RowShift]->isHidden());
    EXPECT_TRUE(dialog.rotationEdit->isHidden());
    EXPECT_TRUE(dialog.edits[Foil::WidthX]->isHidden());
    EXPECT_FALSE(dialog.cellsXSpin->isHidden());

    dialog.cellsXSpin->setValue(3);
    // 3 * 10 / 0.25 = 120; the y direction below gives 2 * 12.5 / 0.25 = 100.
    EXPECT_EQ(dialog.countSpins[0]->value(), 120);
    dialog.edits[Foil::SpacingY]->setText("12.5");
    EXPECT_EQ(dialog.countSpins[1]->value(), 100);

    // Index 0 is the free form: the count now comes from the typed width, 50 / 0.25 = 200, and the
    // cell numbers no longer matter.
    dialog.foilType->setCurrentIndex(0);
    EXPECT_EQ(dialog.countSpins[0]->value(), 200);
    EXPECT_EQ(dialog.countSpins[1]->value(), 200);
    EXPECT_EQ(dialog.edits[Foil::WidthX]->text(), "50");
    EXPECT_FALSE(dialog.edits[Foil::WidthX]->isHidden());
    EXPECT_FALSE(dialog.edits[Foil::RowShift]->isHidden());
    EXPECT_TRUE(dialog.cellsXSpin->isHidden());

    dialog.squareHoles->setChecked(true);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:IsPeriodic"), 0);
    // The cell spin box is hidden by now, yet its value is still written, so switching the type
    // loses no input.
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:NumberSymCellsX"), 3);
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:HoleIsSquare"), 1);
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:Unit"), 2);
    EXPECT_EQ(current().getString("Cancelo:FoilGrid:MaterialMode"), "Material");
    EXPECT_DOUBLE_EQ(stored("DeltaY"), 1.25e-05);
    EXPECT_DOUBLE_EQ(stored("LengthX"), 5e-05);
    EXPECT_EQ(current().getString("Cancelo:FoilGrid:FoilMaterial:Name"), "Steel (A36)");
}

TEST_F(CanceloFoilGridOptionsDLGTest, VoxelUnitShowsVoxelsAndStillWritesMetres)
{
    Foil dialog;
    dialog.unitCombo->setCurrentIndex(3);
    // The voxel is its own unit here, so its length reads 1 and is locked below; a spacing of 10
    // micrometres reads 10 / 0.25 = 40.
    EXPECT_EQ(dialog.edits[Foil::Voxel]->text(), "1");
    EXPECT_EQ(dialog.edits[Foil::SpacingX]->text(), "40");
    EXPECT_EQ(dialog.unitLabels[Foil::SpacingX]->text(), "Voxel");
    EXPECT_FALSE(dialog.edits[Foil::Voxel]->isEnabled());
    EXPECT_EQ(dialog.countSpins[0]->value(), 80);
    dialog.clickedOk();
    // The shown 40 and 1 must not be stored as they stand: 40 * 2.5e-07 m = 1e-05 m.
    EXPECT_DOUBLE_EQ(stored("DeltaX"), 1e-05);
    EXPECT_DOUBLE_EQ(stored("VoxelLength"), 2.5e-07);
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:Unit"), 3);

    // Back to millimetres with the same members: no drift.
    dialog.unitCombo->setCurrentIndex(1);
    EXPECT_EQ(dialog.edits[Foil::SpacingX]->text(), "0.01");
    EXPECT_TRUE(dialog.edits[Foil::Voxel]->isEnabled());
    // length() gives metres, so the voxel length must survive the trip through the unit in which
    // it was shown as 1.
    EXPECT_DOUBLE_EQ(dialog.length(Foil::Voxel), 2.5e-07);
}

TEST_F(CanceloFoilGridOptionsDLGTest, StoredVoxelUnitOpensWithTheVoxelLengthLocked)
{
    // Must precede the construction: the lock has to come from loading the stored unit, not from a
    // change of the combo box.
    current().put(QStringLiteral("Cancelo:FoilGrid:Unit"), 3);
    Foil dialog;
    EXPECT_EQ(dialog.unitCombo->currentIndex(), 3);
    EXPECT_EQ(dialog.edits[Foil::SpacingX]->text(), "40");
    EXPECT_EQ(dialog.unitLabels[Foil::Voxel]->text(), "Voxel");
    EXPECT_FALSE(dialog.captions[Foil::Voxel]->isEnabled());
    EXPECT_FALSE(dialog.edits[Foil::Voxel]->isEnabled());
    EXPECT_FALSE(dialog.unitLabels[Foil::Voxel]->isEnabled());
}

// One stored flag decides between the two hole shapes, both ways.
TEST_F(CanceloFoilGridOptionsDLGTest, HoleShapeAndWallsRoundTripThroughOneFlagEach)
{
    {
        // The inner scope ends this dialog before the flags change, so the second one shows what
        // loading alone does.
        Foil dialog;
        EXPECT_TRUE(dialog.roundHoles->isChecked());
        EXPECT_FALSE(dialog.squareHoles->isChecked());
        EXPECT_TRUE(dialog.curvedWalls->isChecked());
    }
    current().put(QStringLiteral("Cancelo:FoilGrid:HoleIsSquare"), 1);
    current().put(QStringLiteral("Cancelo:FoilGrid:SlopeIsCurved"), 0);
    Foil dialog;
    EXPECT_TRUE(dialog.squareHoles->isChecked());
    EXPECT_FALSE(dialog.roundHoles->isChecked());
    EXPECT_FALSE(dialog.curvedWalls->isChecked());
    dialog.roundHoles->setChecked(true);
    EXPECT_FALSE(dialog.squareHoles->isChecked()) << "the two shapes exclude each other";
    dialog.clickedOk();
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:HoleIsSquare"), 0);
    // The second flag was loaded as 0 and never touched, so OK has to write the unchecked state
    // back unchanged.
    EXPECT_EQ(current().getInt("Cancelo:FoilGrid:SlopeIsCurved"), 0);
}

TEST_F(CanceloFoilGridOptionsDLGTest, OkRefusesHoleSpacingsThatAreNotPositive)
{
    const struct
    {
        const char* x;
        const char* y;
        const char* message;
    } cases[] = {{"0", "10", "The 'Hole Spacing in X' must be positive."},
                 {"10", "-1", "The 'Hole Spacing in Y' must be positive."},
                 {"-2", "-1", "The 'Hole Spacing in X' must be positive."}};
    for (const auto& c : cases) {
        // A fresh dialog for each case starts from the defaults again, because a refused OK stores
        // nothing.
        Foil dialog;
        dialog.edits[Foil::SpacingX]->setText(c.x);
        dialog.edits[Foil::SpacingY]->setText(c.y);
        testing::BoxLog boxes;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(boxes.text(), testing::BoxLog::box("Warning", "Wrong Choice of Parameters", c.message));
        EXPECT_DOUBLE_EQ(stored("DeltaX"), 1e-05);
        EXPECT_DOUBLE_EQ(stored("DeltaY"), 1e-05);
    }
}

// The file input stands beside the save check box, not over its text.
TEST_F(CanceloFoilGridOptionsDLGTest, TopRowShowsSaveBoxAndFileNameSideBySide)
{
    Foil dialog;
    testing::expectSaveBoxBesideFileInput(dialog, dialog.saveTad, dialog.fileName);
}

// The top row spans the whole grid: the file name is readable in full and the
// browse button reaches the right block, rather than the name being squeezed
// into the gap column between the two blocks.
TEST_F(CanceloFoilGridOptionsDLGTest, TopRowSpansTheWholeGrid)
{
    Foil dialog;
    dialog.show();
    // Widget sizes and positions are settled only once the dialog is shown and its pending events
    // have run.
    QApplication::processEvents();
    const FileInput* file = dialog.fileName;
    // Fatal on purpose: the width check below measures this text and would prove little if it were
    // empty.
    ASSERT_EQ(file->text(), "foil.tad");
    EXPECT_GE(file->width(), file->fontMetrics().horizontalAdvance(file->text()) + 8) << file->width();
    // The compared widgets may have different parents, so both edges are mapped into dialog
    // coordinates first.
    const int buttonRight = file->button->mapTo(&dialog, QPoint(file->button->width(), 0)).x();
    const int rightUnitLeft = dialog.unitLabels[Foil::SpacingX]->mapTo(&dialog, QPoint(0, 0)).x();
    EXPECT_GT(buttonRight, rightUnitLeft);
}

}  // namespace
}  // namespace tessaro
