#include "view/viewers/colormaps/MaterialLegend2D.h"

#include "view/viewers/colormaps/ColorBarState.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tessaro {
namespace {

// The picture: (widest row + 6) x (g rows + 6), filled with Background and
// outlined in Color up to (width - 2, height - 2); a coloured row carries a
// square as high as a capital I, its corner at (3, baseline - c - 1).
TEST(MaterialLegend2DTest, PictureHoldsOneRowPerLineWithColourSquares)
{
    ColorBarState bar(2);
    bar.background.set(std::vector<int>{10, 20, 30});
    bar.color.set(std::vector<int>{200, 0, 0});
    const std::vector<LegendRow> rows{{QStringLiteral("Material Information:"), std::nullopt},
                                      {QStringLiteral("ID 01: Fibre"), QColor(0, 255, 0)}};
    MaterialLegend2D legend;
    const QImage picture = legend.image(rows, bar, 12);

    const QFontMetrics metrics(QFont(QStringLiteral("Verdana"), 12));
    const int g = metrics.lineSpacing();
    const int widest = std::max(metrics.horizontalAdvance(rows[0].text), metrics.horizontalAdvance(rows[1].text) + g);
    ASSERT_EQ(picture.size(), QSize(widest + 6, 2 * g + 6));
    const QRgb fill = qRgb(10, 20, 30), pen = qRgb(200, 0, 0);
    EXPECT_EQ(picture.pixel(0, picture.height() / 2), pen);
    EXPECT_EQ(picture.pixel(picture.width() - 2, picture.height() / 2), pen);
    EXPECT_EQ(picture.pixel(picture.width() - 1, picture.height() - 1), fill);
    EXPECT_EQ(picture.pixel(1, picture.height() - 3), fill);

    const int c = metrics.boundingRect(QLatin1Char('I')).height();
    ASSERT_GE(c, 3);
    const int top = metrics.ascent() + 2 + g - c - 1;
    EXPECT_EQ(picture.pixel(3, top + c / 2), pen);
    EXPECT_EQ(picture.pixel(3 + c / 2, top + c / 2), qRgb(0, 255, 0));
    EXPECT_EQ(picture.pixel(2, top + c / 2), fill);
}

// On the slice: the rectangle last reported is filled with Background and
// the picture goes 2 pixels in; without three Background values nothing.
TEST(MaterialLegend2DTest, SlicePanelTakesTheReportedSize)
{
    ColorBarState bar(2);
    bar.background.set(std::vector<int>{10, 20, 30});
    MaterialLegend2D legend;
    legend.position = QPoint(5, 7);
    legend.updateColorBarSize(40, 50, 9);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    QImage slice(100, 100, QImage::Format_RGB32);
    slice.fill(Qt::white);
    legend.drawOnSlice(slice, picture, bar);
    EXPECT_EQ(slice.pixel(5, 7), qRgb(10, 20, 30));
    EXPECT_EQ(slice.pixel(44, 56), qRgb(10, 20, 30));
    EXPECT_EQ(slice.pixel(45, 56), qRgb(255, 255, 255));
    EXPECT_EQ(slice.pixel(44, 57), qRgb(255, 255, 255));
    EXPECT_EQ(slice.pixel(7, 9), qRgb(1, 2, 3));
    EXPECT_EQ(slice.pixel(6, 9), qRgb(10, 20, 30));

    bar.background.set(std::vector<int>{10, 20});
    slice.fill(Qt::white);
    legend.drawOnSlice(slice, picture, bar);
    EXPECT_EQ(slice.pixel(7, 9), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace tessaro
