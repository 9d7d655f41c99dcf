/*
 * Drives the cylinder grid dialog through its inputs and reads back the voxel counts, captions and
 * row visibility it derives, then the settings map it writes. The dialog loads the project
 * settings while it is constructed, so a stored value must be put there before the dialog object
 * is created. clickedOk carries data the other way, turning the shown unit into metres, and only
 * if the inputs pass their check.
 */
#include "gui/gridstructures/dialogs/CanceloCylindricalGridOptionsDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/gridstructures/dialogs/tests/SaveRowLayout.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class CanceloCylindricalGridOptionsDLGTest : public testing::DefaultsProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }
    // Sets the text through the QLineEdit base, so the number counts in the unit shown at that
    // moment, as if typed.
    static void typeLength(DoubleInput* input, const char* text)
    {
        static_cast<QLineEdit*>(input)->setText(QString::fromLatin1(text));
    }
};

TEST_F(CanceloCylindricalGridOptionsDLGTest, CountsTheVoxelsOfTheDomainInTheShownUnit)
{
    current().put("Cancelo:CylinderGrid:Unit", 0);
    CanceloCylindricalGridOptionsDLG dialog;
    EXPECT_EQ(dialog.windowTitle(), "Cylinder Grid Options");
    EXPECT_EQ(dialog.counts[0]->value(), 200);
    // 200 voxels of 1e-06 m cover 0.0002 m.
    EXPECT_EQ(dialog.coveredLengths[0]->text(), "0.0002 m");
    EXPECT_EQ(dialog.counts[2]->value(), 100);
    // 10.5 voxels round half away from zero.
    typeLength(dialog.lengthY, "1.05e-05");
    EXPECT_EQ(dialog.counts[1]->value(), 11);
    // The covered length comes from the rounded count, not from the typed text: 11 * 1e-06 m,
    // although 1.05e-05 was entered.
    EXPECT_EQ(dialog.coveredLengths[1]->text(), "1.1e-05 m");

    dialog.unitBox->setCurrentIndex(2);
    EXPECT_EQ(dialog.coveredLengths[0]->text(), "200 " + dialog.unitBox->getCurrentUnitName());
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.lengthX)->text(), "200");
}

TEST_F(CanceloCylindricalGridOptionsDLGTest, ProfileChoosesCaptionAndShownInputs)
{
    CanceloCylindricalGridOptionsDLG dialog;
    const struct
    {
        int index;
        const char* caption;
        bool orientation;
        bool edges;
    } cases[] = {{1, "Side Length", true, false}, {2, "Diameter", true, true}, {0, "Diameter", false, false}};
    // Index 0 comes last, so it also proves that the rows shown for index 2 are hidden again.
    for (const auto& c : cases) {
        dialog.profile->setCurrentIndex(c.index);
        EXPECT_TRUE(dialog.diameter->label->text().startsWith(c.caption)) << c.index;
        // isHidden works here although the dialog is never shown; isVisible would be false for
        // every child.
        EXPECT_EQ(!dialog.orientation->label->isHidden(), c.orientation) << c.index;
        EXPECT_EQ(!dialog.edges->label->isHidden(), c.edges) << c.index;
    }
    dialog.edges->setValue(12);
    EXPECT_EQ(dialog.edges->value(), 10);
}

TEST_F(CanceloCylindricalGridOptionsDLGTest, OkChecksTheInputsAndWritesMetres)
{
    CanceloCylindricalGridOptionsDLG dialog;
    typeLength(dialog.diameter, "0");
    BoxLog boxes;
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "Wrong Choice of Parameters", "'Diameter' must be positive.\n"));
    // A refused OK must leave the stored diameter at its default.
    EXPECT_DOUBLE_EQ(current().getDouble("Cancelo:CylinderGrid:Diameter"), 2e-05);

    typeLength(dialog.diameter, "30");
    // Switching the unit after typing converts the value: 30 micrometres become 0.03 mm and are
    // stored as 3e-05 m.
    dialog.unitBox->setCurrentIndex(1);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(current().getDouble("Cancelo:CylinderGrid:Diameter"), 3e-05);
    EXPECT_EQ(current().getInt("Cancelo:CylinderGrid:Unit"), 1);
    EXPECT_EQ(current().getString("Cancelo:CylinderGrid:MaterialMode"), "Material");

    current().put("Cancelo:CylinderGrid:Unit", 4);
    CanceloCylindricalGridOptionsDLG voxels;
    // Index 4 counts in voxels: 0.0002 m / 1e-06 m = 200.
    EXPECT_EQ(static_cast<QLineEdit*>(voxels.lengthX)->text(), "200");
    EXPECT_TRUE(voxels.voxelLength->isHidden());
    EXPECT_FALSE(voxels.voxelLengthCopy->isHidden());
}

// The file input stands beside the save check box, not over its text.
TEST_F(CanceloCylindricalGridOptionsDLGTest, TopRowShowsSaveBoxAndFileNameSideBySide)
{
    CanceloCylindricalGridOptionsDLG dialog;
    testing::expectSaveBoxBesideFileInput(dialog, dialog.saveTad, dialog.fileName);
}

}  // namespace
}  // namespace tessaro
