#include "generators/pleat/widgets/PleatShapePreview.h"

#include "generators/pleat/PleatShapeOutline.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

PleatShape millimetreShape()
{
    PleatShape s;
    s.layerThicknesses = {0.2, 0.2};
    s.thickness = 0.4;
    s.height = 8.0;
    s.bottomRadius = 1.0;
    s.topRadius = 0.5;
    s.topLength = 0.5;
    s.openingAngle = 10.0;
    s.voxelLength = 0.04;
    return s;
}

// Draws the widget into an image so that the paint code runs as on screen.
void paint(PleatShapePreview& preview)
{
    preview.resize(300, 400);
    QImage image(preview.size(), QImage::Format_ARGB32);
    preview.render(&image);
}

TEST(PleatShapePreviewTest, StartsWithThePlaceholderAndMetreCaptions)
{
    PleatShapePreview preview;
    ASSERT_EQ(preview.curveCount(), 1);
    EXPECT_EQ(preview.curve(0), GraphWidget::Curve({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_TRUE(preview.autoX());
    EXPECT_TRUE(preview.autoY());
    EXPECT_FALSE(preview.noteShown());
    EXPECT_EQ(preview.xCaption(), "width [m]");
    EXPECT_EQ(preview.yCaption(), "height [m]");
    preview.setUnitText(QStringLiteral("mm"));
    EXPECT_EQ(preview.xCaption(), "width [mm]");
    EXPECT_EQ(preview.yCaption(), "height [mm]");
}

TEST(PleatShapePreviewTest, OutlineIsTheOnlyCurveInFixedRangesAndTheNoteReplacesIt)
{
    PleatShapePreview preview;
    const PleatShape s = millimetreShape();
    const auto outline = computeShapeOutline(s, 1.0);
    const double width = s.voxelCountX() * s.voxelLength;
    preview.showOutline(outline, width, s.height, width / s.height);
    paint(preview);
    ASSERT_EQ(preview.curveCount(), 1);
    ASSERT_EQ(preview.curve(0).size(), outline.size());
    EXPECT_EQ(preview.curve(0)[100][0], outline[100].first);
    EXPECT_EQ(preview.curve(0)[100][1], outline[100].second);
    EXPECT_FALSE(preview.autoX());
    EXPECT_FALSE(preview.autoY());
    EXPECT_EQ(preview.xMax(), width);
    EXPECT_EQ(preview.yMax(), s.height);
    EXPECT_FALSE(preview.noteShown());

    preview.showNotPossible();
    paint(preview);
    EXPECT_TRUE(preview.noteShown());
    EXPECT_EQ(preview.curve(0), GraphWidget::Curve({{0, 0}, {0, 1}, {0, 0}}));
    EXPECT_EQ(preview.xMax(), 1.0);
    EXPECT_EQ(preview.yMax(), 1.0);

    // Correcting the values brings the outline back without the note.
    preview.showOutline(outline, width, s.height, width / s.height);
    EXPECT_FALSE(preview.noteShown());
    EXPECT_EQ(preview.curve(0).size(), outline.size());
}

// Pixels of the red note in the widget drawn at the given size.
int redPixels(PleatShapePreview& preview, QSize size)
{
    preview.resize(size);
    QImage image(preview.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    preview.render(&image);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 100 && c.blue() < 100)
                ++count;
        }
    return count;
}

TEST(PleatShapePreviewTest, TheWholeNoteFitsIntoTheSmallestPreview)
{
    PleatShapePreview preview;
    const PleatShape s = millimetreShape();
    const double width = s.voxelCountX() * s.voxelLength;
    preview.showOutline(computeShapeOutline(s, 1.0), width, s.height, width / s.height);
    preview.showNotPossible();
    // Black captions, so that only the note is red; grid lines under it
    // move with the size and change a few of its pixels.
    preview.setUnitText(QStringLiteral("mm"));
    const int whole = redPixels(preview, QSize(800, 400));
    ASSERT_GT(whole, 0);
    // A layout never gives the graph less than its minimum size.
    EXPECT_GT(redPixels(preview, preview.minimumSize()), 0.9 * whole);
}

}  // namespace
}  // namespace tessaro
