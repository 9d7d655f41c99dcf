/*
 * Checks the editors of box, sphere, ellipsoid, hollow sphere and triangle by typing into their
 * fields and examining the SettingsMap they write. The orientation tests follow a chain: a
 * direction edit resets the rotation, and direction and rotation together give the shown
 * perpendicular. Other tests cover unit changes, text that is no number, and maps that are read
 * and written again. Whether a sphere-like object stores radii or diameters depends on a static
 * switch in BaseTAD, so the tests either accept both keys or set the switch and put it back.
 */
#include "gui/objecteditors/BoxTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/objecteditors/EllipsoidTadWidget.h"
#include "gui/objecteditors/HollowSphereTadWidget.h"
#include "gui/objecteditors/SphereTadWidget.h"
#include "gui/objecteditors/TriangleTadWidget.h"
#include "structure/objects/BaseTAD.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Texts = std::array<QString, 3>;

// Collects the raw field texts rather than numbers, so a change in number formatting also fails a
// test.
Texts texts(const editorfields::Edits3& edits)
{
    return {edits[0]->text(), edits[1]->text(), edits[2]->text()};
}

// Sets the fields one after the other, so the editor reacts to each changed text. Going from (1,
// 0, 0) to (0, 0, 1) passes through (0, 0, 0), which the editor must survive.
void type(const editorfields::Edits3& edits, const Texts& values)
{
    for (int i = 0; i < 3; ++i)
        edits[i]->setText(values[i]);
}

TEST(SolidTadWidgetsTest, NewBoxWritesItsDefaults)
{
    BoxTadWidget box(0);
    EXPECT_EQ(texts(box.perpendicular), (Texts{"0", "-1", "0"}));
    EXPECT_EQ(box.rotation->text(), "0");
    SettingsMap map;
    box.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "Box");
    EXPECT_DOUBLE_EQ(map.getDouble("Length1"), 1e-5);
    EXPECT_DOUBLE_EQ(map.getDouble("Length2"), 2e-5);
    EXPECT_DOUBLE_EQ(map.getDouble("Length3"), 3e-5);
    EXPECT_EQ(map.getVec3("Axis1"), (Vec3<double>{1, 0, 0}));
    EXPECT_EQ(map.getVec3("Axis2"), (Vec3<double>{0, -1, 0}));
    EXPECT_EQ(map.getDouble("CornerRadius"), 0.0);
    EXPECT_EQ(map.getInt("CornerMode"), 0);
}

TEST(SolidTadWidgetsTest, PerpendicularFollowsDirectionAndRotation)
{
    struct Case
    {
        Texts direction;
        QString rotation;
        Texts perpendicular;
    };
    // For direction x the perpendicular is (0, -cos, -sin) of the rotation. At 180 degrees that
    // gives 1 and -1.22465e-16, the rounding left over from pi in a double.
    const Case cases[] = {
        {{"1", "0", "0"}, "90", {"0", "-6.12323e-17", "-1"}},
        {{"1", "0", "0"}, "180", {"0", "1", "-1.22465e-16"}},
        {{"0", "0", "1"}, "0", {"0", "1", "0"}},
        {{"0", "0", "-1"}, "0", {"0", "-1", "0"}},
        // A zero direction has no perpendicular at any angle, and never NaN.
        {{"0", "0", "0"}, "45", {"0", "0", "0"}},
    };
    for (const Case& c : cases) {
        BoxTadWidget box(3);
        type(box.direction, c.direction);
        // The rotation has to come after the direction, because a direction edit sets it back to
        // 0.
        box.rotation->setText(c.rotation);
        EXPECT_EQ(texts(box.perpendicular), c.perpendicular) << c.rotation.toStdString();
    }
}

TEST(SolidTadWidgetsTest, DirectionEditResetsRotationAndReportsTheObject)
{
    BoxTadWidget box(7);
    // Set before the spy exists, so that this edit is not counted among the signals below.
    box.rotation->setText("30");
    QSignalSpy spy(&box, &TadSettingsWidget::objectEdited);
    box.direction[1]->setText("1");
    EXPECT_EQ(box.rotation->text(), "0");
    // Once for the direction, once for the reset rotation.
    ASSERT_EQ(spy.count(), 2);
    // The first signal argument is the id given to the constructor, which tells a host which
    // object changed.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 7);
}

TEST(SolidTadWidgetsTest, StoredTurnedBoxReadsBackUnchanged)
{
    BoxTadWidget source(0);
    source.rotation->setText("-30");
    SettingsMap stored;
    source.writeToMap(stored);

    BoxTadWidget box(1);
    QSignalSpy spy(&box, &TadSettingsWidget::objectEdited);
    box.readFromMap(stored);
    EXPECT_EQ(spy.count(), 0);
    // The field shows 30 although -30 was typed, yet the block written below must equal the stored
    // one. The written axis therefore has to come from the stored block, not from the shown angle.
    EXPECT_EQ(box.rotation->text(), "30");
    SettingsMap again;
    box.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), stored.toText(true, true));
}

TEST(SolidTadWidgetsTest, EmptyBlockShowsTheDefaultBox)
{
    BoxTadWidget box(0);
    SettingsMap empty;
    box.readFromMap(empty);
    EXPECT_EQ(texts(box.direction), (Texts{"1", "0", "0"}));
    // The fallback axis of a read is +y, whereas a new box starts at -y. The rotation is counted
    // from -y, so the field shows 180.
    EXPECT_EQ(texts(box.perpendicular), (Texts{"0", "1", "0"}));
    EXPECT_EQ(box.rotation->text(), "180");
}

TEST(SolidTadWidgetsTest, UnitChangeConvertsLengthsSilently)
{
    SphereTadWidget sphere(0);
    QSignalSpy spy(&sphere, &TadSettingsWidget::objectEdited);
    sphere.setUnit(1000, "mm");
    EXPECT_EQ(sphere.diameter->text(), "0.01");
    EXPECT_EQ(sphere.diameterLabel->text(), "Diameter [mm]");
    EXPECT_EQ(sphere.centerLabel->text(), "Center [mm]");
    EXPECT_EQ(spy.count(), 0);
    SettingsMap map;
    sphere.writeToMap(map);
    // The sphere may be stored by radius or by diameter. The absent key counts as 0, so either
    // 5e-6 + 0 or 0 + 1e-5 / 2 gives the same radius.
    EXPECT_DOUBLE_EQ(map.getDouble("Radius", 0.0) + map.getDouble("Diameter", 0.0) / 2.0, 5e-6);

    BoxTadWidget box(0);
    // A length of 2 shows that the typed direction is neither normalised nor scaled by the unit
    // factor.
    type(box.direction, {"0", "2", "0"});
    box.setUnit(1e6, "µm");
    EXPECT_EQ(texts(box.sizes), (Texts{"10", "20", "30"}));
    // The direction has no unit.
    EXPECT_EQ(texts(box.direction), (Texts{"0", "2", "0"}));
}

TEST(SolidTadWidgetsTest, TextThatIsNoNumberCountsAsZero)
{
    SphereTadWidget sphere(0);
    // "1e" is the unfinished start of a number such as 1e-5, a state the field can hold in the
    // middle of typing.
    sphere.center[0]->setText("1e");
    SettingsMap map;
    sphere.writeToMap(map);
    EXPECT_EQ(map.getVec3("Position").x, 0.0);
}

TEST(SolidTadWidgetsTest, EllipsoidWritesSemiAxesAndSharesTheOrientation)
{
    EllipsoidTadWidget ellipsoid(0);
    ellipsoid.rotation->setText("90");
    EXPECT_EQ(texts(ellipsoid.perpendicular), (Texts{"0", "-6.12323e-17", "-1"}));
    EXPECT_EQ(ellipsoid.sizesLabel->text(), "Diameter [m]");
    SettingsMap map;
    ellipsoid.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "Ellipsoid");
    // Whichever key the ellipsoid writes, the value is brought to a diameter: 3e-5 directly or 2 *
    // 1.5e-5.
    const double d3 = map.contains("Diameter3") ? map.getDouble("Diameter3") : 2.0 * map.getDouble("Radius3");
    EXPECT_DOUBLE_EQ(d3, 3e-5);

    EllipsoidTadWidget copy(1);
    copy.readFromMap(map);
    EXPECT_EQ(texts(copy.sizes), (Texts{"1e-05", "2e-05", "3e-05"}));
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
}

TEST(SolidTadWidgetsTest, HollowSphereWritesItsRadiiAsTyped)
{
    for (bool diameters : {true, false}) {
        // The switch is shared by the whole process, so its old value is kept and restored at the
        // end of the pass. The checks in between are EXPECT, which do not leave the loop early.
        const bool before = BaseTAD::useDiameter();
        BaseTAD::setUseDiameter(diameters);
        HollowSphereTadWidget sphere(0);
        SettingsMap map;
        sphere.writeToMap(map);
        HollowSphereTadWidget copy(0);
        copy.readFromMap(map);
        EXPECT_EQ(copy.diameter->text(), "2e-05");
        EXPECT_EQ(copy.innerDiameter->text(), "1.5e-05");

        // An inner diameter above the outer one is the object's business.
        sphere.innerDiameter->setText("3e-5");
        SettingsMap wrong;
        sphere.writeToMap(wrong);
        const double inner =
            diameters ? wrong.getDouble("InnerDiameter") : 2.0 * wrong.getDouble("InnerRadius");
        EXPECT_DOUBLE_EQ(inner, 3e-5);
        BaseTAD::setUseDiameter(before);
    }
}

TEST(SolidTadWidgetsTest, TriangleUnitLeavesTheNormal)
{
    TriangleTadWidget triangle(0);
    // Typed before the unit change, so a normal wrongly treated as a length would show 2000000
    // instead of 2.
    triangle.normal[0]->setText("2");
    triangle.setUnit(1e6, "um");
    EXPECT_EQ(texts(triangle.center), (Texts{"20", "20", "20"}));
    EXPECT_EQ(texts(triangle.points[1]), (Texts{"20", "-20", "0"}));
    EXPECT_EQ(triangle.thickness->text(), "4");
    EXPECT_EQ(texts(triangle.normal), (Texts{"2", "0", "1"}));
    EXPECT_EQ(triangle.lengthLabels[4]->text(), "Thickness [um]");
    SettingsMap map;
    triangle.writeToMap(map);
    // The shown 4 um must return to metres on writing: 4 / 1e6 = 4e-6.
    EXPECT_DOUBLE_EQ(map.getDouble("Thickness"), 4e-6);

    TriangleTadWidget copy(0);
    copy.readFromMap(map);
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
}

}  // namespace
}  // namespace tessaro
