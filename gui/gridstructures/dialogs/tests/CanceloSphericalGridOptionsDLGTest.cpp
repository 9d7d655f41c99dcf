/*
 * Checks the sphere grid dialog against sphereLatticeGeometry, the routine that supplies the
 * expected voxel length and counts. The packing, cell numbers and inlet go in through the inputs,
 * and the derived sizes are compared in the dialog and, after clickedOk, in the settings map. The
 * packing also decides how many sphere material rows are shown, though hidden rows are stored too.
 * The voxel unit is tried both by switching to it and by loading it.
 */
#include "gui/gridstructures/dialogs/CanceloSphericalGridOptionsDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "generators/grids/SphereLattice.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class CanceloSphericalGridOptionsDLGTest : public testing::DefaultsProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand to reach slots connected to it.
    static void pick(ComboInput* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Counts by isHidden because the dialog is never shown, which would make isVisible false for
    // each row.
    static int shownRows(const CanceloSphericalGridOptionsDLG& dialog)
    {
        int shown = 0;
        for (MaterialChooserInput* row : dialog.sphereMaterials)
            shown += row->label->isHidden() ? 0 : 1;
        return shown;
    }
};

TEST_F(CanceloSphericalGridOptionsDLGTest, DefaultsDeriveTheLatticeGeometry)
{
    CanceloSphericalGridOptionsDLG dialog;
    EXPECT_EQ(dialog.windowTitle(), "Sphere Grid Options");
    EXPECT_EQ(dialog.packing->currentIndex(), 2);
    for (UintInput* n : {dialog.nx, dialog.ny, dialog.nz})
        EXPECT_EQ(n->value(), 49);
    // The packing number is the combo index plus one, so index 2 becomes 3. It is followed by a
    // length in metres, 49 voxels, the cells in x, y and z, then inlet and outlet.
    const SphereLattice fcc = sphereLatticeGeometry(3, 8.66025e-05, 49, 1, 1, 1, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(fcc.voxelLength, 2.4994781639880813e-06);
    // Shown with six significant digits in micrometres.
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.voxelLength)->text(), "2.49948");
    // The tolerances leave room for rounding to the shown digits: 2.49948e-06 differs from the
    // exact value by about 2e-12.
    EXPECT_NEAR(dialog.voxelLength->getValue(), fcc.voxelLength, 1e-11);
    EXPECT_NEAR(dialog.lengthX->getValue(), 49 * fcc.voxelLength, 1e-9);

    // Two cells in y and an inlet: the counts follow the geometry routine.
    dialog.cellsY->setValue(2);
    // The shown unit is micrometres, so 10 is the 1e-5 m passed as inlet below.
    static_cast<QLineEdit*>(dialog.inlet)->setText("10");
    const SphereLattice wider = sphereLatticeGeometry(3, 8.66025e-05, 49, 1, 2, 1, 1e-5, 0.0);
    EXPECT_EQ(dialog.ny->value(), wider.ny);
    EXPECT_EQ(dialog.nz->value(), wider.nz);
    // Guards the comparison above: it would also hold if both sides ignored the inlet.
    EXPECT_GT(dialog.nz->value(), 49);

    dialog.clickedOk();
    EXPECT_EQ(current().getString("Cancelo:SphereGrid:MaterialMode"), "Material");
    EXPECT_EQ(current().getInt("Cancelo:SphereGrid:Unit"), 2);
    // The stored length is the whole voxel count times the voxel length.
    EXPECT_NEAR(current().getDouble("Cancelo:SphereGrid:LengthY"), wider.ny * wider.voxelLength, 1e-9);
    EXPECT_EQ(current().getInt("Cancelo:SphereGrid:NumberSymCellsY"), 2);
}

TEST_F(CanceloSphericalGridOptionsDLGTest, PackingShowsItsMaterialRowsAndAllAreWritten)
{
    CanceloSphericalGridOptionsDLG dialog;
    const struct
    {
        int index;
        int rows;
        const char* firstLabel;
        int nxPerCell;
    } cases[] = {{0, 1, "Corner-Object Material (ID 01)", 49},
                 {1, 2, "Center-Object Material (ID 01)", 49},
                 {2, 4, "x-Object Material (ID 01)", 49},
                 {3, 4, "Object 1 Layer 1 Material (ID 01)", 49}};
    for (const auto& c : cases) {
        pick(dialog.packing, c.index);
        EXPECT_EQ(shownRows(dialog), c.rows) << c.index;
        EXPECT_EQ(dialog.sphereMaterials[0]->label->text(), c.firstLabel) << c.index;
        EXPECT_EQ(dialog.nx->value(), c.nxPerCell) << c.index;
        // The expected counts are worked out anew for each packing, since only the 49 voxels in x
        // are the same for all four.
        const SphereLattice lattice = sphereLatticeGeometry(c.index + 1, 8.66025e-05, 49, 1, 1, 1, 0.0, 0.0);
        EXPECT_EQ(dialog.ny->value(), lattice.ny) << c.index;
        EXPECT_EQ(dialog.nz->value(), lattice.nz) << c.index;
    }
    pick(dialog.packing, 0);
    // Packing 0 shows one row, so the fourth is hidden. With its entry removed, finding "Glass"
    // after OK proves that hidden rows are written as well.
    current().remove("Cancelo:SphereGrid:SphereMaterial4");
    dialog.clickedOk();
    EXPECT_EQ(current().getString("Cancelo:SphereGrid:SphereMaterial4:Name"), "Glass");
    EXPECT_EQ(current().getInt("Cancelo:SphereGrid:PackingMode"), 0);
}

TEST_F(CanceloSphericalGridOptionsDLGTest, VoxelUnitShowsTheVoxelLengthReadOnlyInMetres)
{
    CanceloSphericalGridOptionsDLG dialog;
    dialog.unitBox->setCurrentIndex(4);
    EXPECT_TRUE(dialog.voxelLength->isHidden());
    EXPECT_FALSE(dialog.voxelLengthCopy->isHidden());
    // In voxels the length would always read 1, so a second field takes its place and keeps
    // metres.
    EXPECT_NEAR(dialog.voxelLengthCopy->getValue(), 2.49948e-06, 1e-11);
    EXPECT_NEAR(static_cast<QLineEdit*>(dialog.lengthX)->text().toDouble(), 49.0, 1e-3);
    dialog.unitBox->setCurrentIndex(0);
    EXPECT_FALSE(dialog.voxelLength->isHidden());
    EXPECT_TRUE(dialog.voxelLengthCopy->isHidden());

    // The first dialog was never accepted, so the second one sees the defaults plus this unit.
    current().put("Cancelo:SphereGrid:Unit", 4);
    CanceloSphericalGridOptionsDLG voxels;
    EXPECT_TRUE(voxels.voxelLength->isHidden());
    EXPECT_NEAR(static_cast<QLineEdit*>(voxels.lengthZ)->text().toDouble(), 49.0, 1e-3);
}

}  // namespace
}  // namespace tessaro
