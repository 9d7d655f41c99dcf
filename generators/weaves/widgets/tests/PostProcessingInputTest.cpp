/*
 * Drives PostProcessingInput through the line edits in its point, shift and added-point tables and
 * compares the result with the records from edits(). The tests cover captions and sizes, the
 * display of deleted points, and typing in a converted unit. Tables are addressed by thread index
 * from 0, while captions count from 1, and records stay in metres whatever unit is shown.
 */
#include "generators/weaves/widgets/PostProcessingInput.h"

#include "core/startup/tests/LogCapture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::PostProcessingInput;

ThreadPoint at(double x, double y, double z)
{
    ThreadPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

QString text(QTableWidget* table, int row, int column)
{
    auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(row, column));
    // The cells hold line edits as cell widgets, not table items. The marker keeps a missing
    // editor distinguishable from an empty one.
    return edit ? edit->text() : QStringLiteral("<none>");
}

// Two threads in one layer: three curve points each, point 1 of thread 0
// deleted, one added point on thread 1.
struct Filled
{
    PostProcessingInput input{nullptr, QStringLiteral("Warp Thread"), QStringLiteral("WarpThread")};
    Filled()
    {
        ThreadPointEdits a, b;
        a.resizeShifts(3);
        // Three different values, so that a mixed-up column would show.
        a.pointShiftZ = {1e-4, 2e-4, 3e-4};
        a.deletedPoints = {1};
        b.resizeShifts(3);
        b.addedPointsX = {5e-4};
        b.addedPointsY = {6e-4};
        b.addedPointsZ = {7e-4};
        input.setData({{at(0.0012, 0, 1e-4), at(0.0024, 0, 2e-4), at(0.0036, 0, 3e-4)},
                       {at(0, 0.001, 0), at(0, 0.002, 0), at(0, 0.003, 0)}},
                      {a, b});
    }
};

TEST(PostProcessingInputTest, CaptionsNameThreadAndLayer)
{
    PostProcessingInput input(nullptr, QStringLiteral("Weft Thread"), QStringLiteral("WeftThread"));
    EXPECT_EQ(input.pointTable(0)->verticalHeaderItem(0)->text(), QStringLiteral("1 X [m]"));
    EXPECT_EQ(input.shiftTable(1)->verticalHeaderItem(2)->text(), QStringLiteral("2 Z [m]"));
    // With two layers the captions name two numbers, and table 3 is the last of four. Four threads
    // at 400 pixels each make the height of 1600.
    input.setThreadCount(2, 2);
    EXPECT_EQ(input.addedTable(3)->verticalHeaderItem(0)->text(), QStringLiteral("2,2 X [m]"));
    EXPECT_EQ(input.height(), 1600);
    // Empty tables until data come: a column of empty cells, no added point.
    EXPECT_EQ(input.pointTable(0)->columnCount(), 1);
    EXPECT_EQ(input.shiftTable(0)->columnCount(), 1);
    EXPECT_EQ(input.addedTable(0)->columnCount(), 0);
    EXPECT_FALSE(input.pointTable(0)->isEnabled());
}

TEST(PostProcessingInputTest, ShowsPointsShiftsAndDeletions)
{
    Filled f;
    QTableWidget* points = f.input.pointTable(0);
    QTableWidget* shifts = f.input.shiftTable(0);
    ASSERT_EQ(points->columnCount(), 3);
    EXPECT_EQ(text(points, 0, 0), QStringLiteral("0.0012"));
    EXPECT_EQ(text(shifts, 2, 2), QStringLiteral("0.0003"));
    // Column 1 is the deleted point. Its record carries a Z shift of 2e-4, yet dashes stand in all
    // three rows.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(text(points, r, 1), QStringLiteral("   -"));
        EXPECT_EQ(text(shifts, r, 1), QStringLiteral("   -"));
        EXPECT_FALSE(shifts->cellWidget(r, 1)->isEnabled());
    }
    EXPECT_EQ(text(f.input.addedTable(1), 1, 0), QStringLiteral("0.0006"));
    // Three columns: 105 * 3 + 100 pixels; 400 per thread.
    EXPECT_EQ(f.input.width(), 415);
    EXPECT_EQ(f.input.height(), 800);
}

TEST(PostProcessingInputTest, TypedCellsRereadEveryTable)
{
    Filled f;
    f.input.setUnit(QStringLiteral("mm"), 1000.0);
    EXPECT_EQ(text(f.input.pointTable(0), 0, 0), QStringLiteral("1.2"));
    EXPECT_EQ(text(f.input.pointTable(0), 0, 2), QStringLiteral("3.6"));
    EXPECT_EQ(text(f.input.pointTable(0), 0, 1), QStringLiteral("   -"));
    EXPECT_EQ(f.input.pointTable(0)->verticalHeaderItem(0)->text(), QStringLiteral("1 X [mm]"));
    QSignalSpy shifted(&f.input, &PostProcessingInput::shiftChanged);
    QSignalSpy added(&f.input, &PostProcessingInput::addChanged);
    auto* edit = qobject_cast<QLineEdit*>(f.input.shiftTable(0)->cellWidget(0, 2));
    ASSERT_NE(edit, nullptr);
    // Both spies are already listening, so the count of 1 below shows that clearing by program
    // emits nothing and the one key emits one signal.
    edit->clear();
    testing::LogCapture log;
    QTest::keyClicks(edit, QStringLiteral("5"));
    EXPECT_EQ(shifted.count(), 1);
    EXPECT_NE(log.text().find("A value in the shift table is changed\n"), std::string::npos) << log.text();
    const std::vector<ThreadPointEdits> e = f.input.edits();
    // The typed 5 is in millimetres: 5 / 1000 = 0.005.
    EXPECT_DOUBLE_EQ(e[0].pointShiftX[2], 0.005);
    // The deleted point's "   -" reads as no shift; the others keep theirs.
    EXPECT_EQ(e[0].pointShiftZ[1], 0.0);
    EXPECT_DOUBLE_EQ(e[0].pointShiftZ[0], 1e-4);
    auto* addedCell = qobject_cast<QLineEdit*>(f.input.addedTable(1)->cellWidget(2, 0));
    // Selecting first makes the typed text replace the old value instead of extending it.
    addedCell->selectAll();
    QTest::keyClicks(addedCell, QStringLiteral("0.25"));
    // One signal for each of the four typed characters of "0.25", which ends up as 0.25 / 1000 =
    // 0.00025 in the record.
    EXPECT_EQ(added.count(), 4);
    EXPECT_DOUBLE_EQ(f.input.edits()[1].addedPointsZ[0], 0.00025);
    // A unit change alone changes no record.
    f.input.setUnit(QStringLiteral("m"), 1.0);
    EXPECT_EQ(shifted.count(), 1);
    EXPECT_DOUBLE_EQ(f.input.edits()[0].pointShiftX[2], 0.005);
}

}  // namespace
}  // namespace tessaro
