/*
 * Drives the editors for objects made of several parts by filling their fields and clicking their
 * buttons, then checks the tab titles and the written blocks. The central check is a round trip:
 * one editor writes a map, a second one reads it and must write the same text again. Two tabs come
 * before the parts, so part k sits at tab index k + 1.
 */
#include "gui/objecteditors/CombinedTadWidget.h"
#include "gui/objecteditors/IntersectedTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/objecteditors/SphereTadWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Adds a part the way a user does. Type and operation have to be chosen before the click that
// creates the part. An editor without an operation box has a null pointer there, and the argument
// is then ignored; otherwise 0 means add and 1 subtract.
void createPart(CompositeTadWidget& editor, const char* type, int operation)
{
    editor.partTypeBox->setCurrentIndex(CompositeTadWidget::partTypeNames().indexOf(type));
    if (editor.operationBox)
        editor.operationBox->setCurrentIndex(operation);
    editor.createButton->click();
}

TEST(CompositeTadWidgetTest, NewCombinedObjectHoldsOneAddedSphere)
{
    CombinedTadWidget editor(5);
    ASSERT_EQ(editor.subEditors.size(), 1);
    EXPECT_EQ(editor.partTabs->tabText(2), "Ob. 1: Sphere (add)");
    SettingsMap map;
    editor.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "CombinedObject");
    EXPECT_EQ(map.getInt("NumberOfSubObjects"), 1);
    EXPECT_EQ(map.getString("SubObject1:Type"), "Sphere");
    EXPECT_EQ(map.getString("SubObject1:Operation"), "add");
}

TEST(CompositeTadWidgetTest, SubtractedPartsAreMarkedAndRenumbered)
{
    // The number given to the editor is the one its objectEdited signal carries, as checked below
    // with 0.
    CombinedTadWidget editor(0);
    QSignalSpy spy(&editor, &TadSettingsWidget::objectEdited);
    createPart(editor, "Box", 1);
    EXPECT_EQ(editor.partTabs->tabText(3), "Ob. 2: Box (sub.)");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    createPart(editor, "Ellipsoid", 0);
    SettingsMap map;
    editor.writeToMap(map);
    EXPECT_EQ(map.getString("SubObject2:Operation"), "subtract");
    EXPECT_EQ(map.getInt("NumberOfSubObjects"), 3);

    // Deleting part 1 moves the others down: the box goes from 2 to 1 and keeps its subtraction,
    // and the ellipsoid goes from 3 to 2.
    editor.partNumber->setValue(1);
    editor.deleteButton->click();
    ASSERT_EQ(editor.subEditors.size(), 2);
    EXPECT_EQ(editor.partTabs->tabText(2), "Ob. 1: Box (sub.)");
    EXPECT_EQ(editor.partTabs->tabText(3), "Ob. 2: Ellipsoid (add)");
    // Part 1 is deleted both times, since the remaining part takes over that number. Afterwards no
    // part is left: the delete button is disabled, the highest number is 0 and the block is still
    // written, with a count of 0.
    for (int k = 0; k < 2; ++k) {
        editor.partNumber->setValue(1);
        editor.deleteButton->click();
    }
    EXPECT_FALSE(editor.deleteButton->isEnabled());
    EXPECT_EQ(editor.partNumber->maximum(), 0);
    SettingsMap none;
    editor.writeToMap(none);
    EXPECT_EQ(none.getInt("NumberOfSubObjects"), 0);
}

TEST(CompositeTadWidgetTest, BlocksRoundTripWithTheirPartsAndUnits)
{
    // The factor changes what the copy displays. The block must not depend on it, so the text
    // written after the unit change is compared with the source's text as a whole.
    for (double factor : {1.0, 1000.0, 1e6}) {
        CombinedTadWidget source(0);
        createPart(source, "Box", 1);
        createPart(source, "ConvexPolyhedron", 0);
        source.center[0]->setText("1e-6");
        source.direction[2]->setText("1");
        source.rotation->setText("30");
        SettingsMap map;
        source.writeToMap(map);

        CombinedTadWidget copy(0);
        copy.readFromMap(map);
        ASSERT_EQ(copy.subEditors.size(), 3);
        EXPECT_EQ(copy.partTabs->tabText(3), "Ob. 2: Box (sub.)");
        copy.setUnit(factor, "u");
        SettingsMap again;
        copy.writeToMap(again);
        EXPECT_EQ(again.toText(true, true), map.toText(true, true)) << factor;
    }

    IntersectedTadWidget intersected(0);
    createPart(intersected, "Sphere", 0);
    EXPECT_EQ(intersected.partTabs->tabText(3), "Ob. 2: Sphere");
    SettingsMap map;
    intersected.writeToMap(map);
    // An intersection has no add or subtract, so neither the tab title nor the block mentions an
    // operation.
    EXPECT_FALSE(map.contains("SubObject1:Operation"));
    IntersectedTadWidget copy(0);
    copy.readFromMap(map);
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
}

TEST(CompositeTadWidgetTest, FrameOrientationAndUnit)
{
    CombinedTadWidget editor(0);
    // With the axis along +z the reference perpendicular is (0, 1, 0). Turning it by 90 degrees
    // about z gives (-1, 0, 0), hence the -1 expected in X below.
    editor.direction[0]->setText("0");
    editor.direction[2]->setText("1");
    EXPECT_EQ(editor.perpendicular[1]->text(), "1");
    editor.rotation->setText("90");
    EXPECT_EQ(editor.perpendicular[0]->text(), "-1");

    editor.center[0]->setText("0.001");
    SettingsMap map;
    editor.writeToMap(map);
    CombinedTadWidget copy(0);
    copy.readFromMap(map);
    // The stored 0.001 m is shown as 1 in mm and has to be written back as 0.001.
    copy.setUnit(1000, "mm");
    EXPECT_EQ(copy.center[0]->text(), "1");
    EXPECT_EQ(copy.centerLabel->text(), "Center [mm]");
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_DOUBLE_EQ(again.getVec3("Position").x, 0.001);
}

// The rotation shown for a stored second axis is its angle to the reference
// perpendicular, 0 to 180 degrees: the sign of a turn is lost.
TEST(CompositeTadWidgetTest, StoredSecondAxisShowsItsAngleToTheReference)
{
    CombinedTadWidget source(0);
    source.direction[0]->setText("0");
    source.direction[2]->setText("1");
    SettingsMap stored;
    source.writeToMap(stored);
    const Vec3<double> direction(0, 0, 1);
    const Vec3<double> reference = source.referencePerpendicular;
    const double pi = 3.141592653589793;
    struct Case
    {
        Vec3<double> second;
        const char* rotation;
    };
    // The turn by -90 degrees shows as 90, because the angle between two vectors has no sign. The
    // reversed reference gives the upper end of the range, 180.
    const Case cases[] = {
        {Vec3<double>(-reference.x, -reference.y, -reference.z), "180"},
        {rotatePerpendicular(direction, reference, -pi / 2), "90"},
        {rotatePerpendicular(direction, reference, pi / 6), "30"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same stored block and replaces the second axis alone.
        SettingsMap map = stored;
        map.put("Axis2", c.second);
        CombinedTadWidget copy(0);
        copy.readFromMap(map);
        EXPECT_EQ(copy.rotation->text().toStdString(), c.rotation);
        EXPECT_EQ(copy.partTabs->tabText(2).toStdString(), "Ob. 1: Sphere (add)");
    }
}

// A block whose reading fails at a part (here an operation word the object
// refuses) shows what the object read before it: the frame and the parts
// before the failing one, not an empty default.
TEST(CompositeTadWidgetTest, FailedPartKeepsTheFrameAndTheEarlierParts)
{
    CombinedTadWidget source(0);
    createPart(source, "Box", 1);
    source.center[0]->setText("0.25");
    source.direction[0]->setText("0");
    source.direction[1]->setText("1");
    source.scalingFactor->setText("2");
    SettingsMap map;
    source.writeToMap(map);
    // push opens the group of the second part, so this entry lands in "SubObject2:Operation"; pop
    // closes the group again. The word is neither add nor subtract, so reading stops at part 2 and
    // the sphere before it remains.
    map.push("SubObject2");
    map.put("Operation", "merge");
    map.pop(1);

    CombinedTadWidget copy(0);
    copy.readFromMap(map);
    ASSERT_EQ(copy.subEditors.size(), 1);
    EXPECT_EQ(copy.partTabs->tabText(2).toStdString(), "Ob. 1: Sphere (add)");
    EXPECT_EQ(copy.center[0]->text().toStdString(), "0.25");
    EXPECT_EQ(copy.direction[1]->text().toStdString(), "1");
    EXPECT_EQ(copy.scalingFactor->text().toStdString(), "2");
}

}  // namespace
}  // namespace tessaro
