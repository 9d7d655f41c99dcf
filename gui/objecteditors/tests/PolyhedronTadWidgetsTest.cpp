#include "gui/objecteditors/ConvexPolyhedronTadWidget.h"
#include "gui/objecteditors/PlanarPolyhedronTadWidget.h"

#include "core/settings/SettingsMap.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QString rowLabel(const QTableWidget* table, int row)
{
    const QTableWidgetItem* item = table->verticalHeaderItem(row);
    return item ? item->text() : QString();
}

TEST(PolyhedronTadWidgetsTest, PlanarDefaultsWriteARegularPentagon)
{
    PlanarPolyhedronTadWidget editor(0);
    SettingsMap map;
    editor.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "PlanarPolyhedron");
    EXPECT_EQ(map.getInt("Rays"), 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("RayLength%1").arg(i)), 1e-5);
    for (int i = 1; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("RayAngle%1").arg(i)), 72.0);

    PlanarPolyhedronTadWidget copy(1);
    copy.readFromMap(map);
    EXPECT_EQ(copy.rayLengths->text(), "1e-05,1e-05,1e-05,1e-05,1e-05");
    EXPECT_EQ(copy.rayAngles->text(), "72,72,72,72");
    EXPECT_EQ(copy.perpendicular[1]->text(), "-1");
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
}

TEST(PolyhedronTadWidgetsTest, RayListsSkipEmptyPartsAndCountTextAsZero)
{
    PlanarPolyhedronTadWidget editor(0);
    editor.rayLengths->setText("1e-5,,2e-5,");
    editor.rayAngles->setText("120");
    SettingsMap map;
    editor.writeToMap(map);
    EXPECT_EQ(map.getInt("Rays"), 2);
    EXPECT_DOUBLE_EQ(map.getDouble("RayLength2"), 2e-5);

    // Text that is no number gives a ray of length 0.
    editor.rayLengths->setText("1e-5,abc");
    SettingsMap zero;
    editor.writeToMap(zero);
    EXPECT_EQ(zero.getInt("Rays", 0), 2);
    EXPECT_EQ(zero.getDouble("RayLength2", -1.0), 0.0);
}

TEST(PolyhedronTadWidgetsTest, PlanarUnitConvertsLengthsButNotAngles)
{
    PlanarPolyhedronTadWidget editor(0);
    QSignalSpy spy(&editor, &TadSettingsWidget::objectEdited);
    editor.setUnit(1000, "mm");
    EXPECT_EQ(editor.rayLengths->text(), "0.01,0.01,0.01,0.01,0.01");
    EXPECT_EQ(editor.thickness->text(), "0.01");
    EXPECT_EQ(editor.rayAngles->text(), "72,72,72,72");
    EXPECT_EQ(editor.thicknessLabel->text(), "Thickness [mm]");
    EXPECT_EQ(editor.rayLengthsLabel->text(), "Ray Lengths [mm]");
    EXPECT_EQ(editor.centerLabel->text(), "Center [mm]");
    EXPECT_EQ(spy.count(), 0);
    editor.rotation->setText("90");
    EXPECT_EQ(editor.perpendicular[1]->text(), "-6.12323e-17");
    EXPECT_EQ(editor.perpendicular[2]->text(), "-1");
}

TEST(PolyhedronTadWidgetsTest, ConvexDefaultsAndPointRows)
{
    ConvexPolyhedronTadWidget editor(0);
    EXPECT_EQ(editor.pointCount->value(), 4);
    ASSERT_EQ(editor.table->rowCount(), 4);
    EXPECT_EQ(rowLabel(editor.table, 0), "Point1 [m]");
    EXPECT_EQ(rowLabel(editor.table, 3), "Point4 [m]");
    EXPECT_EQ(editor.table->item(0, 2)->text(), "1e-05");

    editor.pointCount->setValue(6);
    ASSERT_EQ(editor.table->rowCount(), 6);
    EXPECT_EQ(rowLabel(editor.table, 5), "Point6 [m]");
    const std::vector<Vec3<double>> points = editor.points();
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[5], (Vec3<double>{0, 0, 0}));

    editor.setUnit(1000, "mm");
    EXPECT_EQ(editor.table->item(1, 0)->text(), "0.01");
    EXPECT_EQ(rowLabel(editor.table, 0), "Point1 [mm]");
    EXPECT_EQ(editor.centerLabel->text(), "Center [mm]");
}

TEST(PolyhedronTadWidgetsTest, ConvexRoundTripsAndAnEmptyBlockLeavesOnePointRow)
{
    ConvexPolyhedronTadWidget editor(0);
    editor.center[0]->setText("3e-6");
    SettingsMap map;
    editor.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "ConvexPolyhedron");
    EXPECT_EQ(map.getInt("NumberOfPoints"), 4);

    ConvexPolyhedronTadWidget copy(0);
    QSignalSpy spy(&copy, &TadSettingsWidget::objectEdited);
    copy.readFromMap(map);
    EXPECT_EQ(spy.count(), 0);
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));

    SettingsMap empty;
    copy.readFromMap(empty);
    EXPECT_EQ(copy.table->rowCount(), 0);
    EXPECT_EQ(copy.pointCount->value(), 1);
}

}  // namespace
}  // namespace tessaro
