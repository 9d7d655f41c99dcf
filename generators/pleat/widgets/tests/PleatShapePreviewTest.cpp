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

}  // namespace
}  // namespace tessaro
