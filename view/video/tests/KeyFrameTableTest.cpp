#include "view/video/KeyFrameDialogx.h"
#include "view/video/KeyFrameTable.h"

#include <QCursor>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// With the sample table scrolled to frame -3, frame f sits at x = 160 + 5 f:
// key frames 0, 10, 28, 40 at 160, 210, 300, 360; rows start at y 60, 120,
// 180, 240 ("Banana", "Apple", "Torte", "Kaese").
class KeyFrameTableTest : public testing::Test
{
protected:
    KeyFrameTableTest()
        : table(100)
    {
        table.resize(800, 400);
    }

    static int x(int frame) { return 160 + 5 * frame; }

    void chooseFrame(int frame) { table.pressAt(QPoint(x(frame), 10)), table.release(); }

    void dragMarker(int fromFrame, int toFrame)
    {
        table.pressAt(QPoint(x(fromFrame), 50));
        table.moveTo(QPoint(x(toFrame), 50));
        table.release();
    }

    KeyFrameTable table;
};

TEST_F(KeyFrameTableTest, AddingAtTheCurrentFrameInsertsZeroColumns)
{
    chooseFrame(5);
    EXPECT_EQ(table.currentFrame, 5);
    testing::internal::CaptureStdout();
    table.AddKeyFrame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1");
    EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 5, 10, 28, 40}));
    EXPECT_EQ(table.rows[0].intValues[0], (QList<qint32>{-3, 0, 22, 15, 8}));
    EXPECT_EQ(table.rows[1].realValues, (QList<double>{0.2, 0.0, 1.0, 1.1, 0.3}));
    EXPECT_EQ(table.rows[2].intValues[0], (QList<qint32>{0, 0, 1, 0, 1}));
    for (const QList<qint32>& component : table.rows[3].intValues)
        EXPECT_EQ(component.size(), 5);
    EXPECT_EQ(table.rows[3].intValues[2], (QList<qint32>{43, 0, 24, 11, -2}));

    // Behind the last key frame, too.
    chooseFrame(90);
    testing::internal::CaptureStdout();
    table.AddKeyFrame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "5");
    EXPECT_EQ(table.keyFrames.last(), 90);
}

TEST_F(KeyFrameTableTest, RefusedActionsChangeNothing)
{
    chooseFrame(10);
    testing::internal::CaptureStdout();
    table.AddKeyFrame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: An Keyframe exists already on this place");
    EXPECT_EQ(table.keyFrames.size(), 4);
    EXPECT_EQ(table.rows[0].intValues[0].size(), 4);

    // A ruler click beyond the timeline keeps the current frame.
    table.pressAt(QPoint(x(101), 10));
    EXPECT_EQ(table.currentFrame, 10);

    // Nothing selected, then the first column selected: neither is deleted.
    for (int select : {-1, 0}) {
        table.selectedKey = select;
        testing::internal::CaptureStdout();
        table.DeleteKeyFrame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "No Keyframe selected!");
        EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 10, 28, 40}));
    }
    // Column 0 cannot be dragged in time.
    dragMarker(0, 5);
    EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 10, 28, 40}));
}

TEST_F(KeyFrameTableTest, DeletingASelectedColumnRemovesItsValues)
{
    table.pressAt(QPoint(x(28), 50));  // its marker selects it
    table.release();
    EXPECT_EQ(table.selectedKey, 2);
    table.DeleteKeyFrame();
    EXPECT_EQ(table.selectedKey, -1);
    EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 10, 40}));
    EXPECT_EQ(table.rows[0].intValues[0], (QList<qint32>{-3, 22, 8}));
    EXPECT_EQ(table.rows[1].realValues, (QList<double>{0.2, 1.0, 0.3}));
    EXPECT_EQ(table.rows[3].intValues[1], (QList<qint32>{-3, 22, 8}));
}

TEST_F(KeyFrameTableTest, DraggedMarkerReordersColumnsWithTheirValues)
{
    dragMarker(28, 5);
    EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 5, 10, 40}));
    EXPECT_EQ(table.rows[0].intValues[0], (QList<qint32>{-3, 15, 22, 8}));
    EXPECT_EQ(table.rows[1].realValues, (QList<double>{0.2, 1.1, 1.0, 0.3}));
    EXPECT_EQ(table.rows[2].intValues[0], (QList<qint32>{0, 0, 1, 1}));
    EXPECT_EQ(table.rows[3].intValues[2], (QList<qint32>{43, 11, 24, -2}));
    EXPECT_EQ(table.selectedKey, 1);

    // Onto an occupied frame: refused.
    dragMarker(5, 10);
    EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 5, 10, 40}));
    // Past its right neighbour.
    dragMarker(5, 60);
    EXPECT_EQ(table.keyFrames, (QList<qint32>{0, 10, 40, 60}));
    EXPECT_EQ(table.rows[0].intValues[0], (QList<qint32>{-3, 22, 8, 15}));
}

TEST_F(KeyFrameTableTest, BooleanHandlesToggleTheirSegment)
{
    // "Torte" column 1 (value 1) spans x 210..300: its handle is centred at 255.
    QSignalSpy bools(&table, &KeyFrameTable::BoolSet);
    table.pressAt(QPoint(255, 180 + 15));
    EXPECT_EQ(table.rows[2].intValues[0][1], 0);
    EXPECT_EQ(table.selectedRow, 2);
    EXPECT_EQ(table.selectedKey, 1);
    ASSERT_FALSE(bools.isEmpty());
    EXPECT_FALSE(bools.last().at(0).toBool());
    table.release();
    table.pressAt(QPoint(255, 180 + 45));
    EXPECT_EQ(table.rows[2].intValues[0][1], 1);
    EXPECT_TRUE(bools.last().at(0).toBool());
    // The upper half of a 0 segment has no handle.
    table.pressAt(QPoint(x(28) + 30, 180 + 15));
    EXPECT_EQ(table.rows[2].intValues[0][2], 0);
}

TEST_F(KeyFrameTableTest, ValueDragAboveTheBandGrowsTheScale)
{
    // "Banana" column 1 holds 22 on the scale -4..23: drawn at y 60 + 6.
    QSignalSpy ints(&table, &KeyFrameTable::IntSet);
    table.pressAt(QPoint(x(10), 66));
    EXPECT_EQ(table.draggedKey, 1);
    EXPECT_EQ(table.selectedKey, 1);
    ASSERT_FALSE(ints.isEmpty());
    EXPECT_EQ(ints.last().at(0).toInt(), 22);
    table.moveTo(QPoint(x(10), 65));  // the band's top edge
    EXPECT_EQ(table.rows[0].intValues[0][1], 23);
    table.moveTo(QPoint(x(10), 40));
    EXPECT_EQ(table.rows[0].intValues[0][1], 24);
    table.moveTo(QPoint(x(10), 105));  // the band's bottom: the minimum - 1
    EXPECT_EQ(table.rows[0].intValues[0][1], -4);
    table.release();
    table.moveTo(QPoint(x(10), 40));
    EXPECT_EQ(table.rows[0].intValues[0][1], -4);

    // Reals follow the scale of 0.1 around their range: top of "Apple" is 1.2.
    table.pressAt(QPoint(x(10), 120 + 10));
    ASSERT_EQ(table.draggedKey, 1);
    table.moveTo(QPoint(x(10), 125));
    EXPECT_NEAR(table.rows[1].realValues[1], 1.2, 1e-12);
    table.moveTo(QPoint(x(10), 145));  // halfway down: 0.1 + 1.1 / 2
    EXPECT_NEAR(table.rows[1].realValues[1], 0.1 + 1.2 * 0.5, 1e-12);
}

TEST_F(KeyFrameTableTest, RowsReorderByDraggingTheirName)
{
    QSignalSpy nothing(&table, &KeyFrameTable::NothingSet);
    table.pressAt(QPoint(60, 90));
    EXPECT_EQ(table.draggedRow, 0);
    EXPECT_EQ(table.selectedKey, -1);
    EXPECT_EQ(nothing.count(), 1);
    table.moveTo(QPoint(60, 200));
    EXPECT_EQ(table.draggedRow, 2);
    QStringList names;
    for (const KeyFrameTableRow& row : table.rows)
        names << row.name;
    EXPECT_EQ(names, (QStringList{"Apple", "Torte", "Banana", "Kaese"}));
    table.release();
    EXPECT_EQ(table.draggedRow, -1);
    EXPECT_EQ(table.selectedRow, 2);
}

TEST_F(KeyFrameTableTest, TripleRowExpandsIntoComponentBands)
{
    QSignalSpy scroll(&table, &KeyFrameTable::ScrollVertical);
    table.pressAt(QPoint(110, 240 + 30));
    EXPECT_TRUE(table.rows[3].expanded);
    EXPECT_EQ(table.rows[3].height, 240);
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_EQ(scroll.last().at(0).toInt(), 0);
    EXPECT_EQ(scroll.last().at(1).toInt(), 60 + 420 + 60 - 400);

    // Component 2 column 1 (22 on -4..23) in the band from 360: its handle
    // grabs the value and emits nothing.
    QSignalSpy ints(&table, &KeyFrameTable::IntSet);
    QSignalSpy nothing(&table, &KeyFrameTable::NothingSet);
    table.pressAt(QPoint(x(10), 360 + 6));
    EXPECT_EQ(table.draggedComponent, 1);
    EXPECT_EQ(table.selectedComponent, 1);
    EXPECT_EQ(ints.count(), 0);
    table.moveTo(QPoint(x(10), 360));
    EXPECT_EQ(table.rows[3].intValues[1][1], 23);
    table.release();

    table.pressAt(QPoint(110, 240 + 30));
    EXPECT_FALSE(table.rows[3].expanded);
    EXPECT_EQ(table.rows[3].height, 60);
}

TEST_F(KeyFrameTableTest, MarkersAreFilledEllipsesWithinTheirBoxes)
{
    table.pressAt(QPoint(x(28), 50));
    table.release();
    ASSERT_EQ(table.selectedKey, 2);
    const QImage image = table.grab().toImage();
    // The black marker covers x-5..x+4, y 51..58, and no more.
    EXPECT_EQ(image.pixelColor(x(28) - 6, 54), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(x(28) + 5, 54), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(x(28) - 1, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(x(28) - 4, 54), QColor(Qt::black));
    // The selected marker's inner ellipse, x-3..x+2, y 53..56, is white at
    // alpha 220 over the black one.
    for (const QPoint q : {QPoint(x(28) - 2, 54), QPoint(x(28) + 1, 55), QPoint(x(28) - 1, 54)})
        EXPECT_EQ(image.pixelColor(q), QColor(220, 220, 220)) << q.x() << "," << q.y();
    // Its frame number still shows above it.
    int dark = 0;
    for (int y = 38; y <= 50; ++y)
        for (int px = x(28) - 10; px <= x(28) + 9; ++px)
            dark += image.pixelColor(px, y).value() < 128 ? 1 : 0;
    EXPECT_GT(dark, 0);
}

TEST_F(KeyFrameTableTest, PaintsHeaderMarkersAndBooleanBars)
{
    QImage image = table.grab().toImage();
    ASSERT_EQ(image.size(), QSize(800, 400));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));             // header corner
    EXPECT_EQ(image.pixelColor(x(28) - 1, 54), QColor(Qt::black));    // key-frame marker
    EXPECT_EQ(image.pixelColor(x(20), 54), QColor(Qt::white));        // none at 20
    EXPECT_EQ(image.pixelColor(x(0), 25), QColor(Qt::black));         // current frame 0
    EXPECT_EQ(image.pixelColor(400, 61), QColor(Qt::black));          // header rule
    // "Torte": 1 from frame 10 on (upper half), 0 before (lower half).
    EXPECT_EQ(image.pixelColor(230, 185), QColor(200, 200, 200));
    EXPECT_EQ(image.pixelColor(230, 225), QColor(240, 240, 240));
    EXPECT_EQ(image.pixelColor(170, 225), QColor(200, 200, 200));
    EXPECT_EQ(image.pixelColor(170, 185), QColor(240, 240, 240));

    // An expanded triple row paints its component bands, numbered, below it.
    auto darkInFirstBandNumber = [](const QImage& picture) {
        int dark = 0;
        for (int y = 305; y < 355; ++y)
            for (int x = 72; x < 99; ++x)
                dark += picture.pixelColor(x, y).value() < 128 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(darkInFirstBandNumber(image), 0);
    table.pressAt(QPoint(110, 240 + 30));
    EXPECT_GT(darkInFirstBandNumber(table.grab().toImage()), 0);
}

TEST_F(KeyFrameTableTest, HandleShowsItsDotWhereverItsHitBoxReaches)
{
    // "Banana" column 1 holds 22, drawn at y 66: its handle grabs from y 60
    // on, the band's top line, and its dot (y 64..67) says so.
    const QPoint before = QCursor::pos();
    QCursor::setPos(table.mapToGlobal(QPoint(x(10), 60)));
    ASSERT_EQ(table.mapFromGlobal(QCursor::pos()), QPoint(x(10), 60));
    const QImage image = table.grab().toImage();
    EXPECT_EQ(image.pixelColor(x(10), 65), QColor(200, 200, 200));
    QCursor::setPos(before);
    table.pressAt(QPoint(x(10), 60));
    EXPECT_EQ(table.draggedKey, 1);
}

TEST(KeyFrameDialogxTest, FrameScrollBarsAndButtons)
{
    KeyFrameDialogx dialog(100);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Key Frames"));
    EXPECT_EQ(dialog.minimumSize(), QSize(600, 550));
    ASSERT_NE(dialog.table, nullptr);
    EXPECT_EQ(dialog.table->lastFrame, 100);
    EXPECT_EQ(dialog.horizontalScrollBar->minimum(), -3);
    EXPECT_EQ(dialog.horizontalScrollBar->maximum(), 80);
    EXPECT_EQ(dialog.horizontalScrollBar->value(), -3);

    dialog.horizontalScrollBar->setValue(20);
    EXPECT_EQ(dialog.table->firstFrame, 20);
    dialog.ScrollVertical(500, 140);
    EXPECT_EQ(dialog.verticalScrollBar->maximum(), 140);
    EXPECT_EQ(dialog.verticalScrollBar->value(), 140);
    EXPECT_EQ(dialog.table->verticalOffset, 140);
    dialog.ScrollVertical(-20, 140);
    EXPECT_EQ(dialog.table->verticalOffset, 0);

    // A wheel step reaches the scroll bar through the table's request; rows
    // shorter than the view give a negative range, which the bar then holds.
    dialog.table->resize(800, 400);
    dialog.table->wheelAt(QPoint(400, 30), -120);
    EXPECT_EQ(dialog.verticalScrollBar->maximum(), 60 + 240 + 60 - 400);
    EXPECT_EQ(dialog.table->verticalOffset, -40);
    dialog.table->rows[3].height = 240;  // as if "Kaese" were expanded
    dialog.table->wheelAt(QPoint(400, 30), -120);
    EXPECT_EQ(dialog.verticalScrollBar->maximum(), 140);
    EXPECT_EQ(dialog.table->verticalOffset, 0);  // back inside 0..140

    dialog.table->currentFrame = 50;
    QPushButton* add = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Add Keyframe"))
            add = button;
    ASSERT_NE(add, nullptr);
    testing::internal::CaptureStdout();
    add->click();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialog.table->keyFrames, (QList<qint32>{0, 10, 28, 40, 50}));

    // OK leaves the dialog as it is.
    dialog.show();
    dialog.clickedOk();
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace tessaro
