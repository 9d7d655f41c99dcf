#include "view/viewers/colormaps/widgets/HistogramEditor.h"

#include "gui/widgets/LineDoubleSliderBox.h"
#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessaro {
namespace {

struct Selection
{
    std::size_t values;
    int size;
    double from;
    double to;
};

Selection lastSelection(const QSignalSpy& spy)
{
    const QList<QVariant> args = spy.last();
    return {args.at(0).value<std::vector<float>>().size(), args.at(1).toInt(), args.at(2).toDouble(),
            args.at(3).toDouble()};
}

// 480 pixels wide; the handles' grab squares start at the shared margin.
struct Histogram
{
    Histogram() { editor.resize(480, 100); }
    void press(int x) { QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(x, handleRow())); }
    void move(int x) { QTest::mouseMove(&editor, QPoint(x, handleRow())); }
    void release(int x) { QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(x, handleRow())); }
    static int handleRow() { return ColorInterpolationPicker::margin() + 5; }
    HistogramEditor editor;
};

TEST(HistogramEditorTest, NewEditorSelectsAllOfItsEqualBars)
{
    Histogram h;
    QSignalSpy spy(&h.editor, &HistogramEditor::SelectionChanged);
    h.editor.ForceSelectionUpdate();
    ASSERT_EQ(spy.count(), 1);
    const Selection s = lastSelection(spy);
    EXPECT_EQ(s.values, 32u);
    EXPECT_EQ(s.size, 32);
    EXPECT_DOUBLE_EQ(s.from, 0.0);
    EXPECT_DOUBLE_EQ(s.to, 100.0);
    EXPECT_FLOAT_EQ(h.editor.histogram()[31], 0.2f);
}

TEST(HistogramEditorTest, HandlesSelectARunOfBinsAndNeverCross)
{
    Histogram h;
    QSignalSpy spy(&h.editor, &HistogramEditor::SelectionChanged);
    h.editor.setRange(0.0, 1.0);
    EXPECT_EQ(spy.count(), 1);
    h.editor.setRange(0.0, 1.0);
    EXPECT_EQ(spy.count(), 1);
    h.editor.setData(std::vector<float>(512, 0.5f), 512);
    // The lower handle to a quarter of the width.
    h.press(2);
    h.move(120);
    Selection s = lastSelection(spy);
    EXPECT_EQ(s.values, 384u);
    EXPECT_DOUBLE_EQ(s.from, 0.25);
    EXPECT_DOUBLE_EQ(s.to, 1.0);
    // Onto the upper handle's boundary: ignored.
    const int before = int(spy.count());
    h.move(480);
    EXPECT_EQ(spy.count(), before);
    EXPECT_EQ(h.editor.lower(), 128);
    h.release(480);

    // Where both grab squares hold the press, the upper handle moves.
    h.editor.setData(std::vector<float>(64, 0.5f), 64);
    h.press(475);
    h.move(8);
    h.release(8);
    ASSERT_EQ(h.editor.upper(), 1);
    h.press(2);
    h.move(100);
    EXPECT_EQ(h.editor.lower(), 0);
    EXPECT_EQ(h.editor.upper(), 13);
    h.editor.grab();
}

// The grab square starts 12 pixels left of the handle column, rounded down:
// with 512 bins the lower handle at boundary 1 stands at column 0.9375, its
// square runs from -12 to 12 and a press at 12 misses it.
TEST(HistogramEditorTest, GrabSquareStartsTwelvePixelsLeftOfTheHandleRoundedDown)
{
    Histogram h;
    h.editor.setData(std::vector<float>(512, 0.5f), 512);
    h.press(2);
    h.move(1);
    h.release(1);
    ASSERT_EQ(h.editor.lower(), 1);
    h.press(12);
    h.move(100);
    h.release(100);
    EXPECT_EQ(h.editor.lower(), 1);
    h.press(11);
    h.move(100);
    h.release(100);
    EXPECT_EQ(h.editor.lower(), 106);
}

// Four bars of heights 0.5, 1, 0 and 0.25 on 480 x 100 pixels (120 a bar),
// the lower handle dragged to boundary 1: pixels where the bar, tint and
// handle formulas put them, with the pointer outside the widget.
TEST(HistogramEditorTest, PaintsBarsTintAndHandlesWhereTheirFormulasPlaceThem)
{
    Histogram h;
    QCursor::setPos(5000, 5000);
    h.editor.setData({0.5f, 1.0f, 0.0f, 0.25f}, 4);
    h.press(2);
    h.move(130);
    ASSERT_EQ(h.editor.lower(), 1);
    const QImage image = h.editor.grab().toImage();
    const int L = QFontMetrics(h.editor.font()).ascent();
    ASSERT_EQ(ColorInterpolationPicker::margin(), L);
    const int H = 100;
    const auto rgb = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::array<int, 3>{c.red(), c.green(), c.blue()};
    };
    const std::array<int, 3> black{0, 0, 0}, background{240, 240, 240};
    // Green (0, 255, 0) at alpha 50 over the background and over a bar.
    const auto tint = [](int under, int over) { return under + (over - under) * 50 / 255; };
    const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(a[k] - b[k]) > 2)
                return false;
        return true;
    };
    const int top0 = 2 * L + (H - 4 * L) / 2;
    const int top3 = 2 * L + int(std::floor((H - 4 * L) * 0.75));
    // Bar 1 reaches the row 2L, over 121 columns (120 to 240); bar 2 is empty.
    EXPECT_EQ(rgb(180, 2 * L), black);
    EXPECT_EQ(rgb(240, 2 * L + 3), black);
    EXPECT_EQ(rgb(300, H - 2 * L - 3), background);
    EXPECT_EQ(rgb(420, top3), black);
    EXPECT_EQ(rgb(420, top3 - 1), background);
    EXPECT_EQ(rgb(420, H - 1 - 2 * L), black);
    EXPECT_EQ(rgb(420, H - 2 * L), background);
    // Left of the lower handle (column 120) the bars and background are tinted
    // from row L to row H - 1 - L.
    EXPECT_TRUE(near(rgb(60, top0 + 2), {0, tint(0, 255), 0}));
    EXPECT_TRUE(near(rgb(60, top0 - 2), {tint(240, 0), tint(240, 255), tint(240, 0)}));
    EXPECT_TRUE(near(rgb(100, L), {tint(240, 0), tint(240, 255), tint(240, 0)}));
    EXPECT_EQ(rgb(100, L - 1), background);
    // The dragged lower handle: black 8 x 8 from column 116, row L, with a
    // white 4 x 4 inside; the upper handle at column 476 is black throughout.
    EXPECT_EQ(rgb(116, L), black);
    EXPECT_EQ(rgb(123, L + 7), black);
    EXPECT_EQ(rgb(118, L + 2), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(121, L + 5), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(478, L + 3), black);
    EXPECT_EQ(rgb(479, L + 7), black);
    h.release(130);
}

// Empty bars on 480 x 100 pixels, so that only labels mark the bottom rows.
// The fixed labels take the widget's text colour (red here); with the
// pointer within w of the quarter column that label is left out and the
// black pointer label, "25" as well, stands in its place.
TEST(HistogramEditorTest, ValueLabelsTakeTheTextColourAndThePointerLabelIsBlack)
{
    Histogram h;
    QPalette palette = h.editor.palette();
    palette.setColor(h.editor.foregroundRole(), QColor(255, 0, 0));
    h.editor.setPalette(palette);
    h.editor.setData(std::vector<float>(32, 0.0f), 32);
    const QFontMetrics metrics(h.editor.font());
    const int L = metrics.ascent();
    const int w = metrics.horizontalAdvance(QStringLiteral("-0.000999"));
    const int W = 480, H = 100;
    // Red and neutral dark pixels in the quarter label's rectangle.
    const auto quarterPixels = [&](int& red, int& dark) {
        const QImage image = h.editor.grab().toImage();
        red = dark = 0;
        for (int y = H - 2 * L - 2; y < H; ++y)
            for (int x = W / 4 - w / 2; x < W / 4 - w / 2 + w; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() - c.green() > 100)
                    ++red;
                else if (c.red() < 120 && std::abs(c.red() - c.green()) < 10)
                    ++dark;
            }
    };
    int red = 0, dark = 0;
    QCursor::setPos(5000, 5000);
    quarterPixels(red, dark);
    EXPECT_GT(red, 0);
    EXPECT_EQ(dark, 0);

    QCursor::setPos(W / 4 + 2, H / 2);
    ASSERT_EQ(h.editor.mapFromGlobal(QCursor::pos()), QPoint(W / 4 + 2, H / 2));
    quarterPixels(red, dark);
    EXPECT_EQ(red, 0);
    EXPECT_GT(dark, 0);
    QCursor::setPos(5000, 5000);
}

TEST(LinkedLineDoubleSliderBoxTest, TheBoxesPushEachOtherAndSettingTheSamePairIsQuiet)
{
    QWidget parent;
    auto* layout = new QGridLayout(&parent);
    LinkedLineDoubleSliderBox pair(QStringLiteral("Lower"), QStringLiteral("Upper"), layout, 0, 0, 0.0, true,
                                   &parent, true);
    pair.setRange(-10.0, 10.0);
    pair.setValues(0.0, 1.0);
    QSignalSpy spy(&pair, &LinkedLineDoubleSliderBox::signalValueChanged);
    pair.lowerBox()->setValue(5.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy.last().at(0).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(spy.last().at(1).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(pair.upperBox()->value(), 5.0);
    pair.setValues(5.0, 5.0);
    EXPECT_EQ(spy.count(), 1);
    // The upper value below the lower one pulls it down.
    pair.upperBox()->setValue(-2.0);
    EXPECT_DOUBLE_EQ(pair.lowerBox()->value(), -2.0);
    EXPECT_EQ(spy.count(), 2);
    pair.lowerBox()->setValue(0.5);
    EXPECT_EQ(pair.lowerBox()->edit()->text(), "5.00000e-01");
    // Ordered: the lower box in the given row, the upper one below.
    int row = -1, column = -1, rows = 0, columns = 0;
    layout->getItemPosition(layout->indexOf(pair.lowerBox()->edit()), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 0);
    layout->getItemPosition(layout->indexOf(pair.upperBox()->edit()), &row, &column, &rows, &columns);
    EXPECT_EQ(row, 1);
}

}  // namespace
}  // namespace tessaro
