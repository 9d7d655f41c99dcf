/*
 * Checks how the unit boxes and the number inputs work together. A box sends a unit name and a
 * factor through unitChanged; an input connected to it shows its base value times that factor, and
 * write() returns the value in the base unit. The tests cover the fallback for indexes out of
 * range, factors and voxel lengths that must be refused, and LengthLineEdit, which carries its own
 * unit box and converts between voxels and metres.
 */
#include "gui/inputs/DensityUnitBox.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/Vector3dInput.h"
#include "gui/inputs/DoubleVecInput.h"
#include "gui/inputs/LengthLineEdit.h"
#include "gui/inputs/LengthUnitBox.h"

#include "core/settings/SettingsMap.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Built from code points, so the expected texts do not depend on the encoding the source file is
// read in.
const QString micro = QString(QChar(0x00B5));
const QString cubed = QString(QChar(0x00B3));

TEST(UnitBoxTest, LengthUnitsWithVoxelOnly)
{
    LengthUnitBox box(true, false);
    ASSERT_EQ(box.count(), 5);
    EXPECT_EQ(box.itemText(2), micro + "m");
    EXPECT_EQ(box.itemText(4), "Voxel");
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(box.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    EXPECT_DOUBLE_EQ(box.getFactor(4), 1e6);  // voxel length never set: 1e-6 m
    EXPECT_EQ(box.getUnitName(5), "m");
    EXPECT_EQ(box.getFactor(-1), 1.0);

    DoubleInput input("Length", "L", "m", "", "");
    QObject::connect(&box, &LengthUnitBox::unitChanged, &input, &DoubleInput::setUnit);
    SettingsMap map;
    map.put("L", 1e-5);
    input.read(map);
    QSignalSpy spy(&box, &LengthUnitBox::unitChanged);
    // The current unit is still metres, so a new voxel length alters no shown value and no signal
    // is expected.
    box.setVoxelLength(2e-6);
    EXPECT_EQ(spy.count(), 0);
    box.setCurrentIndex(4);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Voxel");
    // With 2e-6 m per voxel a metre holds 1 / 2e-6 = 500000 voxels, so the 1e-5 m read above show
    // as 5.
    EXPECT_DOUBLE_EQ(spy.at(0).at(1).toDouble(), 500000.0);
    EXPECT_EQ(input.text(), "5");
    EXPECT_EQ(input.label->text(), "Length [Voxel]");
    box.setCurrentIndex(1);
    EXPECT_EQ(input.text(), "0.01");
    input.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble("L"), 1e-5);
}

TEST(UnitBoxTest, UnusableFactorsAndVoxelLengthsKeepTheShownValues)
{
    LengthUnitBox box(true, false);
    box.setVoxelLength(2e-6);
    for (double length : {0.0, -1e-6, std::nan("")})
        box.setVoxelLength(length);
    EXPECT_DOUBLE_EQ(box.getFactor(4), 500000.0);

    DoubleInput scalar("Length", "L", "m", "", "");
    DoubleVecInput list("Lengths", "Ls", "m", "", "");
    Vector3dInput vector("Size", "S", "m", "", "");
    SettingsMap map;
    map.put("L", 2.0);
    map.put("Ls", std::vector<double>{1.0, 3.0});
    map.put("S", Vec3<double>(1.0, 2.0, 3.0));
    scalar.read(map);
    list.read(map);
    vector.read(map);
    // Zero, negative, NaN and infinite factors could not be undone when writing; each input has to
    // keep its old unit, label and value.
    for (double factor : {0.0, -1000.0, std::nan(""), HUGE_VAL}) {
        scalar.setUnit("bad", factor);
        list.setUnit("bad", factor);
        vector.setUnit("bad", factor);
    }
    EXPECT_EQ(scalar.label->text(), "Length [m]");
    SettingsMap out;
    scalar.write(out);
    list.write(out);
    vector.write(out);
    EXPECT_DOUBLE_EQ(out.getDouble("L"), 2.0);
    EXPECT_EQ(out.getDoubleVector("Ls"), (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(out.getString("S"), map.getString("S"));
    // A usable factor still works after the refused ones: 2 m times 1000 shows 2000, so the stored
    // value was not touched.
    scalar.setUnit("mm", 1000);
    EXPECT_EQ(scalar.text(), "2000");
}

TEST(UnitBoxTest, LengthUnitsWithInchAndVoxel)
{
    LengthUnitBox box(true, true);
    ASSERT_EQ(box.count(), 6);
    // The inch takes index 4 here and moves Voxel to 5, so the index of Voxel depends on the
    // constructor flags.
    EXPECT_EQ(box.getUnitName(4), "Inch");
    EXPECT_EQ(box.getFactor(4), 39.37007874015748);
    EXPECT_EQ(box.getUnitName(5), "Voxel");
    box.setCurrentIndex(3);
    EXPECT_EQ(box.getCurrentUnitName(), "nm");
    EXPECT_EQ(box.getCurrentFactor(), 1e9);

    LengthUnitBox plain(false, false);
    EXPECT_EQ(plain.count(), 4);
    EXPECT_EQ(plain.getUnitName(4), "m");
    EXPECT_EQ(plain.getFactor(4), 1.0);
}

TEST(UnitBoxTest, DensityUnits)
{
    DensityUnitBox box;
    EXPECT_EQ(box.itemText(0), "kg/m" + cubed);
    EXPECT_EQ(box.itemText(1), "g/cm" + cubed);
    DoubleInput input("Density", "D", "kg/m" + cubed, "", "");
    QObject::connect(&box, &DensityUnitBox::unitChanged, &input, &DoubleInput::setUnit);
    // Entered while kg/m³ is the unit: 1000 times 0.001 becomes 1 in g/cm³.
    input.setValue(1000);
    box.setCurrentIndex(1);
    EXPECT_EQ(input.text(), "1");
    EXPECT_EQ(box.getCurrentFactor(), 0.001);
    EXPECT_EQ(box.getUnitName(7), "kg/m" + cubed);
    EXPECT_EQ(box.getFactor(7), 1.0);
}

TEST(UnitBoxTest, LengthLineEditConvertsBetweenVoxelsAndMetres)
{
    LengthLineEdit edit;
    EXPECT_EQ(edit.unitBox->currentText(), "m");
    LengthValue ten;
    ten.set(10, LengthValue::Voxels, 1e-6);
    edit.setLength(ten);
    EXPECT_EQ(edit.unitBox->currentText(), "Voxels");
    EXPECT_EQ(edit.edit->text(), "10");

    edit.unitBox->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so the
    // test sends it itself to start the conversion.
    emit edit.unitBox->activated(1);
    EXPECT_EQ(edit.edit->text(), "1e-05");
    EXPECT_EQ(edit.length().unit, LengthValue::Metres);
    EXPECT_DOUBLE_EQ(edit.length().value, 1e-5);

    edit.unitBox->setCurrentIndex(0);
    emit edit.unitBox->activated(0);
    EXPECT_EQ(edit.edit->text(), "10");

    // The voxel length of 1e-6 m given with setLength() must outlive both conversions: 4 voxels
    // are 4e-6 m.
    edit.edit->setText("4");
    EXPECT_EQ(edit.length().unit, LengthValue::Voxels);
    EXPECT_DOUBLE_EQ(edit.length().inMetres(), 4e-6);

    // A zero keeps its text; the unit still follows the choice.
    edit.edit->setText("0");
    edit.unitBox->setCurrentIndex(1);
    emit edit.unitBox->activated(1);
    edit.unitBox->setCurrentIndex(0);
    emit edit.unitBox->activated(0);
    EXPECT_EQ(edit.edit->text(), "0");
    EXPECT_EQ(edit.length().unit, LengthValue::Voxels);
}

}  // namespace
}  // namespace tessaro
