#include "modules/acoustics/dialogs/KundtTubeWidget.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace tessaro::Sonivar {
namespace {

// Pixels of one colour in row y between the tube walls.
int countInTube(const QImage& image, int y, QRgb colour)
{
    int n = 0;
    for (int x = 24; x < 176; ++x)
        n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

// 100 mm fill the 280 pixels above the wall; the first layer lies on the
// wall and the next ones stack upwards, a layer of 0 mm taking no room.
TEST(KundtTubeWidgetTest, StacksLayersUpwardsFromTheWall)
{
    KundtTubeWidget tube;
    ASSERT_EQ(tube.size(), QSize(200, 300));
    const QRgb red = QColor(QStringLiteral("Red")).rgb();
    const QRgb green = QColor(QStringLiteral("Green")).rgb();
    const QRgb blue = QColor(QStringLiteral("Blue")).rgb();
    const QRgb black = QColor(Qt::black).rgb();
    tube.addLayer(50.0, QBrush(QColor(QStringLiteral("Red")), Qt::Dense4Pattern));
    tube.addLayer(0.0, QBrush(QColor(QStringLiteral("Green")), Qt::Dense4Pattern));
    tube.addLayer(25.0, QBrush(QColor(QStringLiteral("Blue")), Qt::Dense4Pattern));
    const QImage shown = tube.grab().toImage();

    // The wall layer spans rows 140 to 279, the next one rows 70 to 139.
    for (const int y : {145, 210, 275}) {
        SCOPED_TRACE(y);
        EXPECT_GT(countInTube(shown, y, red), 50);
        EXPECT_EQ(countInTube(shown, y, blue), 0);
    }
    for (const int y : {75, 135}) {
        SCOPED_TRACE(y);
        EXPECT_GT(countInTube(shown, y, blue), 50);
        EXPECT_EQ(countInTube(shown, y, red), 0);
    }
    for (int y = 2; y < 298; ++y)
        ASSERT_EQ(countInTube(shown, y, green), 0) << y;
    // Empty above the stack and open at the top, with walls at both sides.
    for (const int y : {1, 40, 65}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(countInTube(shown, y, red) + countInTube(shown, y, blue) + countInTube(shown, y, black), 0);
        EXPECT_EQ(shown.pixel(20, y), black);
        EXPECT_EQ(shown.pixel(180, y), black);
    }
    // The hatched wall below the tube, and nothing drawn beside it.
    EXPECT_GT(countInTube(shown, 292, black), 10);
    EXPECT_NE(shown.pixel(10, 292), black);
    EXPECT_NE(shown.pixel(190, 292), black);
}

}  // namespace
}  // namespace tessaro::Sonivar
