/*
 * Checks two polyhedron editors through their public input fields: grid positions, start values,
 * and the way typed text travels into a SettingsMap and back. The tests set fields, call
 * writeToMap, then look up keys or load the map into a second editor and compare the text of both
 * maps. A signal spy on objectEdited proves that a unit change or a read from a map is not
 * reported as an edit. The lookup helpers turn a missing layout entry, label or header item into
 * -1 cells, a null pointer or an empty string, so that a test can report it.
 */
#include "gui/objecteditors/ConvexPolyhedronTadWidget.h"
#include "gui/objecteditors/PlanarPolyhedronTadWidget.h"

#include "core/settings/SettingsMap.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <array>

namespace tessaro {
namespace {

// Row, column, row span and column span of a widget in the editor's grid.
std::array<int, 4> cellOf(const QWidget* editor, const QWidget* part)
{
    auto* grid = qobject_cast<QGridLayout*>(editor->layout());
    std::array<int, 4> cell{-1, -1, -1, -1};
    if (!grid)
        return cell;
    const int index = grid->indexOf(part);
    // indexOf gives -1 for a widget that is not an item of this grid. The cell then keeps its four
    // -1 values, which equal no expected position, so the comparison fails with a readable result.
    if (index >= 0)
        grid->getItemPosition(index, &cell[0], &cell[1], &cell[2], &cell[3]);
    return cell;
}

// Searches nested children too and returns the first label whose text matches exactly, unit
// included. The result may be null, so callers assert on it before they use it.
const QLabel* caption(const QWidget* editor, const QString& text)
{
    for (const QLabel* label : editor->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

QString rowLabel(const QTableWidget* table, int row)
{
    // A table has no header item for a row until one is set, so null is a normal answer here and
    // becomes an empty string.
    const QTableWidgetItem* item = table->verticalHeaderItem(row);
    return item ? item->text() : QString();
}

// Captions span the first two columns where a single input takes the other
// two; the list edits take any text, the number edits only numbers.
TEST(PolyhedronTadWidgetsTest, GridsPlaceCaptionsAndInputsByRow)
{
    PlanarPolyhedronTadWidget planar(0);
    // Building the degree sign from its code point keeps the comparison independent of the
    // encoding of this source file.
    const QString degree(QChar(0x00B0));
    const struct
    {
        QString text;
        std::array<int, 4> cell;
    } captions[] = {
        {"Center [m]", {0, 0, 1, 1}},
        {"Direction", {1, 0, 1, 1}},
        {"Thickness [m]", {2, 0, 1, 2}},
        {"Ray Lengths [m]", {3, 0, 1, 2}},
        {"Ray Angles [" + degree + "]", {4, 0, 1, 2}},
        {"Rotation about Direction [" + degree + "]", {5, 0, 1, 2}},
        {"Perpendicular", {6, 0, 1, 1}},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.text.toStdString());
        const QLabel* label = caption(&planar, c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(cellOf(&planar, label), c.cell);
        // The perpendicular is a derived value, so its caption is greyed out together with its
        // three inputs, which are checked below.
        EXPECT_EQ(label->isEnabled(), c.text != "Perpendicular");
    }
    // Column 0 holds the caption, so component i sits in column i + 1: x in 1, y in 2, z in 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cellOf(&planar, planar.center[i]), (std::array<int, 4>{0, i + 1, 1, 1}));
        EXPECT_EQ(cellOf(&planar, planar.direction[i]), (std::array<int, 4>{1, i + 1, 1, 1}));
        EXPECT_EQ(cellOf(&planar, planar.perpendicular[i]), (std::array<int, 4>{6, i + 1, 1, 1}));
        EXPECT_FALSE(planar.perpendicular[i]->isEnabled());
        EXPECT_EQ(planar.direction[i]->text(), i == 0 ? "1" : "0");
    }
    EXPECT_EQ(cellOf(&planar, planar.thickness), (std::array<int, 4>{2, 2, 1, 2}));
    EXPECT_EQ(cellOf(&planar, planar.rayLengths), (std::array<int, 4>{3, 2, 1, 2}));
    EXPECT_EQ(cellOf(&planar, planar.rayAngles), (std::array<int, 4>{4, 2, 1, 2}));
    EXPECT_EQ(cellOf(&planar, planar.rotation), (std::array<int, 4>{5, 2, 1, 2}));
    // The start value is the text "1e-5". A number that has been read from a map shows as "1e-05"
    // instead, as the next test expects, so the two spellings are not interchangeable in text
    // comparisons.
    EXPECT_EQ(planar.thickness->text(), "1e-5");
    EXPECT_EQ(planar.rotation->text(), "0");
    EXPECT_NE(qobject_cast<const QDoubleValidator*>(planar.thickness->validator()), nullptr);
    EXPECT_EQ(planar.rayLengths->validator(), nullptr);
    EXPECT_EQ(planar.rayAngles->validator(), nullptr);

    ConvexPolyhedronTadWidget convex(0);
    const QLabel* center = caption(&convex, "Center [m]");
    const QLabel* count = caption(&convex, "Number of Points");
    ASSERT_NE(center, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(cellOf(&convex, center), (std::array<int, 4>{0, 0, 1, 1}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cellOf(&convex, convex.center[i]), (std::array<int, 4>{0, i + 1, 1, 1}));
    EXPECT_EQ(cellOf(&convex, count), (std::array<int, 4>{1, 0, 1, 2}));
    EXPECT_EQ(cellOf(&convex, convex.pointCount), (std::array<int, 4>{1, 2, 1, 2}));
    EXPECT_EQ(cellOf(&convex, convex.table), (std::array<int, 4>{2, 0, 1, 4}));
    EXPECT_EQ(convex.pointCount->minimum(), 1);
    EXPECT_EQ(convex.pointCount->maximum(), 1000);
    ASSERT_EQ(convex.table->columnCount(), 3);
    // Indexing the UTF-16 literal yields one code unit per column, so columns 0, 1 and 2 must be
    // headed X, Y and Z.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(convex.table->horizontalHeaderItem(c)->text(), QString(QChar(u"XYZ"[c])));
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
    // Five rays need four stored angles: 4 * 72 = 288 degrees, which leaves 360 - 288 = 72 for the
    // gap back to the first ray.
    for (int i = 1; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("RayAngle%1").arg(i)), 72.0);

    PlanarPolyhedronTadWidget copy(1);
    copy.readFromMap(map);
    EXPECT_EQ(copy.rayLengths->text(), "1e-05,1e-05,1e-05,1e-05,1e-05");
    EXPECT_EQ(copy.rayAngles->text(), "72,72,72,72");
    EXPECT_EQ(copy.perpendicular[1]->text(), "-1");
    SettingsMap again;
    copy.writeToMap(again);
    // Comparing the whole text also catches a key that is added or lost, which the single lookups
    // above would miss.
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
}

TEST(PolyhedronTadWidgetsTest, RayListsSkipEmptyPartsAndCountTextAsZero)
{
    PlanarPolyhedronTadWidget editor(0);
    // Splitting at the commas gives four parts, two of them empty. Dropping the empty ones leaves
    // 1e-5 and 2e-5, hence two rays, and 2e-5 moves up to RayLength2.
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
    // The fallback of -1 separates a stored 0 from an absent key; with a fallback of 0 both would
    // pass.
    EXPECT_EQ(zero.getDouble("RayLength2", -1.0), 0.0);
}

TEST(PolyhedronTadWidgetsTest, PlanarUnitConvertsLengthsButNotAngles)
{
    PlanarPolyhedronTadWidget editor(0);
    QSignalSpy spy(&editor, &TadSettingsWidget::objectEdited);
    // The factor is the number of shown units per metre: 1e-5 m * 1000 = 0.01 mm. Angles keep
    // their 72 because the factor applies to lengths.
    editor.setUnit(1000, "mm");
    EXPECT_EQ(editor.rayLengths->text(), "0.01,0.01,0.01,0.01,0.01");
    EXPECT_EQ(editor.thickness->text(), "0.01");
    EXPECT_EQ(editor.rayAngles->text(), "72,72,72,72");
    EXPECT_EQ(editor.thicknessLabel->text(), "Thickness [mm]");
    EXPECT_EQ(editor.rayLengthsLabel->text(), "Ray Lengths [mm]");
    EXPECT_EQ(editor.centerLabel->text(), "Center [mm]");
    EXPECT_EQ(spy.count(), 0);
    // The spy was checked before this edit, so signals caused by the new rotation do not matter.
    editor.rotation->setText("90");
    // At 90 degrees the y part is minus the cosine. Pi / 2 is not exact in a double, so the result
    // is about -6.1e-17 instead of 0, and the field shows it unrounded.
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

    // Changing the count resizes the table at once. The two added rows must already hold readable
    // zeros, because points() is called next and its last entry is compared with the origin.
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
    // A new editor starts with the same defaults, so one value is changed to make sure that the
    // copy really takes it from the map.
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

    // The copy still holds the points of the first read, so this shows what a block without keys
    // does to a filled editor.
    SettingsMap empty;
    copy.readFromMap(empty);
    EXPECT_EQ(copy.table->rowCount(), 0);
    EXPECT_EQ(copy.pointCount->value(), 1);
}

}  // namespace
}  // namespace tessaro
