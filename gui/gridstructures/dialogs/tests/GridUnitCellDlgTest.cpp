/*
 * Tests the dialog for a user-defined unit cell: how basis vectors, cell numbers and the voxel
 * length make up the domain, and how object materials are numbered. With the rectangular switch
 * on, the lengths follow from whole cells; with it off, basis and lengths are typed freely.
 * Settings are loaded during construction and written by clickedOk, which first runs its checks in
 * a fixed order and stores nothing when one fails. A load that fails reports through a message box
 * as well.
 */
#include "gui/gridstructures/dialogs/GridUnitCellDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/gridstructures/dialogs/tests/SaveRowLayout.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "gui/objecteditors/TadTableWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class GridUnitCellDlgTest : public testing::DefaultsProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }
};

TEST_F(GridUnitCellDlgTest, RectangularDefaultsBuildTheDomainFromWholeCells)
{
    GridUnitCellDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "User Defined Grid Options");
    EXPECT_TRUE(dialog.rectangular->isChecked());
    EXPECT_EQ(dialog.objects->rowCount(), 3);
    // Three cells of 50 micrometres give 0.00015 m, and at 1e-06 m per voxel that makes 150
    // voxels.
    EXPECT_NEAR(dialog.lengths[0]->getValue(), 0.00015, 1e-12);
    EXPECT_NEAR(dialog.lengths[2]->getValue(), 0.0003, 1e-12);
    EXPECT_EQ(dialog.countSpins[0]->value(), 150);
    EXPECT_EQ(dialog.countSpins[1]->value(), 150);
    EXPECT_EQ(dialog.countSpins[2]->value(), 300);
    EXPECT_EQ(dialog.basis[0][0]->text(), "50");
    // A rectangular cell has no off-diagonal components, so these edits stay locked until the
    // switch is cleared.
    EXPECT_FALSE(dialog.basis[0][1]->isEnabled());

    dialog.cellSpins[2]->setValue(2);
    EXPECT_NEAR(dialog.lengths[2]->getValue(), 0.0002, 1e-12);
    EXPECT_EQ(dialog.countSpins[2]->value(), 200);

    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.countLabels[0]->text(), "0.15mm");
    EXPECT_EQ(dialog.basis[0][0]->text(), "0.05");
    EXPECT_EQ(dialog.basisCaptions[1]->text(), "Basis Vector 2 [mm]");

    dialog.rectangular->setChecked(false);
    EXPECT_TRUE(dialog.basis[0][1]->isEnabled());
    EXPECT_TRUE(dialog.cellSpins[0]->isHidden());
    // The length is now free and read in millimetres: 0.1 mm / 0.001 mm = 100 voxels.
    static_cast<QLineEdit*>(dialog.lengths[0])->setText("0.1");
    EXPECT_EQ(dialog.countSpins[0]->value(), 100);
    // The first index is the vector and the second its component, so this tilts vector 2 along x
    // by 1e-05 m and leaves its y part at 5e-05 m.
    dialog.basis[1][0]->setText("0.01");

    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString p = QStringLiteral("Cancelo:UserDefinedGrid:");
    EXPECT_EQ(current().getInt(p + "Unit"), 1);
    EXPECT_FALSE(current().getBool(p + "CubicGrid"));
    const Vec3<double> b2 = current().getVec3(p + "BasisVector2");
    EXPECT_DOUBLE_EQ(b2.x, 1e-05);
    EXPECT_DOUBLE_EQ(b2.y, 5e-05);
    EXPECT_DOUBLE_EQ(current().getDouble(p + "LengthX"), 1e-04);
    // The cell spin boxes are hidden in this mode, but their values are kept and stored.
    EXPECT_EQ(current().getInt(p + "NumberSymCellsZ"), 2);
    EXPECT_EQ(current().getInt(p + "NumberOfObjects"), 3);
    EXPECT_EQ(current().getString(p + "MaterialMode"), "Material");
}

TEST_F(GridUnitCellDlgTest, TopRowShowsSaveBoxFileNameAndUnitSideBySide)
{
    GridUnitCellDlg dialog;
    testing::expectSaveBoxBesideFileInput(dialog, dialog.saveTad, dialog.fileName);
    const auto rect = [&dialog](const QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    // Relies on the helper call above, which shows the dialog and so gives the widgets their final
    // positions.
    EXPECT_LE(rect(dialog.fileName->button).right(), rect(dialog.unitBox).left());
}

TEST_F(GridUnitCellDlgTest, OkRefusesZeroBasisVectorsAndDomainsInOrder)
{
    const struct
    {
        int row;  // basis row set to zero, or -1
        bool flatDomain;
        bool zeroVoxel;
        // Several cases break more than one rule, and just the first failure may be reported:
        // basis vectors, then domain lengths, then the inputs' own checks.
        const char* message;
    } cases[] = {{1, false, true, "The length of basis-vector 2 must be larger than 0."},
                 {0, true, false, "The length of basis-vector 1 must be larger than 0."},
                 {2, false, false, "The length of basis-vector 3 must be larger than 0."},
                 {-1, true, true, "The domain lengths must be larger than 0."},
                 // The inputs' check keywords come last.
                 {-1, false, true, "'Voxel Length' must be positive.\n"}};
    for (const auto& c : cases) {
        GridUnitCellDlg dialog;
        // Needed before the edits: the rectangular grid locks the off-diagonal components and
        // derives the lengths from the cells.
        dialog.rectangular->setChecked(false);
        // All three components go to zero, since a single one left over would still give the
        // vector a positive length.
        if (c.row >= 0)
            for (QLineEdit* edit : dialog.basis[c.row])
                edit->setText("0");
        if (c.flatDomain)
            static_cast<QLineEdit*>(dialog.lengths[1])->setText("0");
        if (c.zeroVoxel)
            static_cast<QLineEdit*>(dialog.voxelLength)->setText("0");
        testing::BoxLog boxes;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.message;
        EXPECT_EQ(boxes.text(), testing::BoxLog::box("Warning", "Wrong Choice of Parameters", c.message));
        // The switch was cleared in the dialog, so a stored value that is still true proves that
        // the refused OK wrote nothing.
        EXPECT_TRUE(current().getBool("Cancelo:UserDefinedGrid:CubicGrid"));
    }
}

TEST_F(GridUnitCellDlgTest, MaterialIdsFollowTheModeAndTheObjects)
{
    // Matrix, three glass fibres, then the overlap glass ("Overlap" information).
    const struct
    {
        int mode;
        int objectIDs[3];
        int overlapID;
    } cases[] = {{0, {1, 2, 3}, 4}, {1, {1, 1, 1}, 2}};
    GridUnitCellDlg dialog;
    for (const auto& c : cases) {
        // Mode 0 gives each object its own ID. Mode 1 lets the equal fibres share ID 1, while the
        // overlap glass still gets ID 2 because its information differs.
        dialog.idMode->setCurrentIndex(c.mode);
        for (int row = 0; row < 3; ++row) {
            const MaterialChooserInput* chooser = dialog.objects->rowWidget(row)->materialChooser;
            EXPECT_EQ(chooser->label->text(), QStringLiteral("Material (ID %1)").arg(c.objectIDs[row], 2, 10, QLatin1Char('0')))
                << c.mode << " " << row;
            // Label and chooser each hold the number, so both are checked; the label pads it to
            // two digits, 1 as "01".
            EXPECT_EQ(chooser->materialID(), c.objectIDs[row]);
        }
        EXPECT_EQ(dialog.overlapMaterial->label->text(),
                  QStringLiteral("Overlap Material (ID %1)").arg(c.overlapID, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(dialog.overlapMaterial->materialID(), c.overlapID);
    }
    // Deleting an object renumbers the overlap row at once.
    dialog.idMode->setCurrentIndex(0);
    dialog.objects->removeTad(2);
    EXPECT_EQ(dialog.overlapMaterial->label->text(), QStringLiteral("Overlap Material (ID 03)"));
}

TEST_F(GridUnitCellDlgTest, ObjectsTheTableCannotReadFailTheLoad)
{
    current().put("Cancelo:UserDefinedGrid:Object2:Type", "Pyramid");
    // The log has to exist before the dialog, because the warning is raised while the dialog is
    // being constructed.
    testing::BoxLog boxes;
    GridUnitCellDlg dialog;
    EXPECT_EQ(boxes.text(), testing::BoxLog::box("Warning", "Cannot load settings",
                                                 "StringMap is corrupt:\nObject number 2 could not be initialized"));
}

}  // namespace
}  // namespace tessaro
