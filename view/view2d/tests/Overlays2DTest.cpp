/*
 * Checks what is painted over a 2D slice: the scale bar, the dimension box around it, arrows for a
 * vector field, and field values written into pore cells. Most tests draw straight into a QImage
 * and look at the changed pixels, while the last one takes the finished picture from Renderer2D.
 * Expected positions follow from the image size divided by the voxel count, so 200 pixels over 20
 * voxels make 10 pixels a voxel. Fields, structure and voxel length are global in TS, so
 * TearDown() clears or resets them for the next test.
 */
#include "view/view2d/ArrowRenderer2D.h"
#include "view/view2d/ContourViewState.h"
#include "view/view2d/DimBox2D.h"
#include "view/view2d/Renderer2D.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/overlays/ScaleBar.h"
#include "view/state/ColorOptions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tessaro {
namespace {

class Overlays2DTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
        TS::instance().setVoxelLength(1e-6);
    }

    // nx x ny x 1, material 1 where x < solidColumns.
    static void makeSlab(int nx, int ny, int solidColumns)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, 1);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < solidColumns; ++x)
                vg->set(x, y, 0, 1);
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // A uniform vector field "V" (components "VX", "VY", "VZ").
    static void setUniformVectors(int nx, int ny, float vx, float vy)
    {
        const float values[3] = {vx, vy, 0.0f};
        for (int c = 0; c < 3; ++c) {
            auto f = std::make_unique<VolumeField>(nx, ny, 1, VolumeField::CENTERED);
            // The three fields share the stem V, the name the arrow renderer is later given as its
            // direction. Components count from 1, while the slot passed to setVolumeField() starts
            // at 0.
            f->setName(QStringLiteral("V") + QLatin1Char("XYZ"[c]));
            f->setComponent(c + 1);
            f->fill(values[c]);
            f->updateRange();
            TS::instance().setVolumeField(std::move(f), c);
        }
    }

    // Collects the pixels that are no longer opaque white, so an image has to be filled with white
    // before anything is drawn on it.
    static std::set<std::pair<int, int>> painted(const QImage& image)
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != 0xffffffffu)
                    out.insert({x, y});
        return out;
    }
};

TEST_F(Overlays2DTest, ScaleBarLabelsPickTheirUnit)
{
    struct Case
    {
        double perPixel;
        const char16_t* label;
    };
    // The bar is 50 pixels long; 0.1 m is no longer below 0.1.
    const Case cases[] = {{1e-6, u"50.0\u00b5m"}, {2e-3, u"0.10m"},  {1e-9, u"50.0nm"},
                          {1e-5, u"500.0\u00b5m"}, {1e-4, u"5.0mm"}, {10.0, u"0.5km"}};
    // For instance 50 * 1e-4 = 5e-3 m is shown as 5.0mm, and 50 * 10 = 500 m already counts as
    // 0.5km.
    for (const Case& c : cases)
        EXPECT_EQ(scaleBarLabel(50.0 * c.perPixel), QString::fromUtf16(c.label)) << c.perPixel;
}

TEST_F(Overlays2DTest, ScaleBarIsGreyWithItsBarAndFrame)
{
    for (bool simple : {true, false}) {
        QImage image(60, 30, QImage::Format_RGB32);
        paintScaleBar(image, 1e-6, 1, simple);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                const QRgb c = image.pixel(x, y);
                ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x << "," << y;
            }
        // The frame, the bar or line at mid-height, dark around it.
        EXPECT_EQ(image.pixel(30, 0), 0xffffffffu);
        EXPECT_EQ(image.pixel(10, 10), 0xffffffffu) << simple;
        EXPECT_EQ(image.pixel(30, 3), 0xff000000u);
        // Striped: the second field of five is dark inside.
        if (!simple) {
            // Fifty pixels in five fields make ten each, so x = 20 lies one field to the right of
            // x = 10, which was white above.
            EXPECT_EQ(image.pixel(20, 10), 0xff000000u);
        }
    }
}

TEST_F(Overlays2DTest, DimensionBoxFollowsVoxelLengthZoomAndCorner)
{
    makeSlab(4, 4, 0);
    TS::instance().setVoxelLength(1e-6);
    DimBox2D box;
    QImage expected(60, 30, QImage::Format_RGB32);
    paintScaleBar(expected, 1e-6, 1, false);
    EXPECT_EQ(box.image(), expected);
    // Zoom 1: two pixels a voxel, half the length per pixel.
    box.updateImage(1);
    paintScaleBar(expected, 5e-7, 1, false);
    EXPECT_EQ(box.image(), expected);

    struct Case
    {
        int align;
        QPoint corner;
    };
    const QRect rect(10, 0, 200, 100);
    // The values 0 to 3 mean bottom left, bottom right, top left and top right. The corners belong
    // to rect and not to the image: the right-hand position is 10 + 200 - 60 = 150 and the lower
    // one 100 - 30 = 70.
    for (const Case& c : {Case{0, {10, 70}}, Case{1, {150, 70}}, Case{2, {10, 0}}, Case{3, {150, 0}}}) {
        box.align.set(c.align);
        QImage image(220, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        drawDimBox2D(box, image, rect);
        EXPECT_EQ(image.copy(QRect(c.corner, QSize(60, 30))), box.image()) << c.align;
    }
    // Less than twice the bar's size: not drawn.
    QImage small(119, 100, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QImage before = small;
    // Twice the width is 120, one pixel more than there is, while the height of 100 would do;
    // being too narrow is enough to leave the box out.
    drawDimBox2D(box, small, small.rect());
    EXPECT_EQ(small, before);
}

TEST_F(Overlays2DTest, UniformArrowsAreStraightAlongTheField)
{
    struct Case
    {
        float vx, vy;
        bool horizontal;
    };
    for (const Case& c : {Case{1.0f, 0.0f, true}, Case{0.0f, 2.0f, false}}) {
        // The clip box follows the structure loaded after it.
        ArrowRenderer2D arrows;
        makeSlab(20, 20, 0);
        setUniformVectors(20, 20, c.vx, c.vy);
        // One arrow for each block of 5 voxels gives 20 / 5 = 4 along an axis. At 10 pixels a
        // voxel a block is 50 pixels wide, which puts the first centre at 25.
        arrows.spacing.set(std::vector<int>{5, 5, 5});
        arrows.color.set(std::vector<int>{255, 0, 0});
        // Set after the fields are in TS, so that the name can be resolved; the assertion below
        // stops the test if it was not.
        arrows.direction.set(QStringLiteral("V"));
        ASSERT_TRUE(arrows.direction.isValid());
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        drawArrows2D(arrows, image, image.rect(), true, 2, 1);
        const std::set<std::pair<int, int>> pixels = painted(image);
        ASSERT_FALSE(pixels.empty());
        // Centres 25, 75, 125, 175 on both axes; half-length 3 / 20 * 200 / 2 = 15.
        // The tail half of every arrow is its shaft alone: one row (column).
        for (auto [x, y] : pixels) {
            EXPECT_EQ(image.pixel(x, y), 0xffff0000u);
            const int along = c.horizontal ? x : y;
            const int across = c.horizontal ? y : x;
            // The remainder is negative left of the first centre, hence the added 50: along = 10
            // gives -15 and then 35, the tail end of an arrow.
            const int fromCentre = ((along - 25) % 50 + 50) % 50;  // 35 .. 49 is -15 .. -1
            if (fromCentre <= 6 || fromCentre >= 35) {
                // Holds just for the centre lines, as in (75 + 25) % 50 = 0. Distances 7 to 34 are
                // left out because the wider head may lie there.
                EXPECT_EQ((across + 25) % 50, 0) << x << "," << y;
            }
        }
        // Every shaft is there, 31 pixels long.
        for (int centre : {25, 75, 125, 175})
            for (int other : {25, 75, 125, 175}) {
                // Looks at the tail end of each arrow, 15 pixels before its centre, so 10 for the
                // centre at 25.
                const int x = c.horizontal ? other - 15 : centre;
                const int y = c.horizontal ? centre : other - 15;
                EXPECT_TRUE(pixels.count({x, y})) << x << "," << y;
            }
    }
}

TEST_F(Overlays2DTest, FlippedArrowsPointUpTheImage)
{
    ArrowRenderer2D arrows;
    makeSlab(10, 10, 0);
    setUniformVectors(10, 10, 0.0f, 1.0f);
    // A spacing as large as the structure leaves one arrow, centred at (50, 50), with its shaft in
    // column 50.
    arrows.spacing.set(std::vector<int>{10, 10, 10});
    arrows.direction.set(QStringLiteral("V"));
    for (bool direct : {true, false}) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        drawArrows2D(arrows, image, image.rect(), direct, 2, 1);
        // The head sits at the end with the larger vertical coordinate: off the
        // shaft column, below the centre row when direct, above it otherwise.
        int above = 0, below = 0;
        for (auto [x, y] : painted(image))
            if (x != 50)
                (y < 50 ? above : below)++;
        // Pixels off the shaft column can only belong to the head, so they must be found on one
        // side of the centre row and be absent on the other.
        EXPECT_GT(direct ? below : above, 0) << direct;
        EXPECT_EQ(direct ? above : below, 0) << direct;
    }
}

TEST_F(Overlays2DTest, ArrowsNeedVisibleBlockCentresAndADirectionField)
{
    ArrowRenderer2D arrows;
    makeSlab(20, 20, 10);
    setUniformVectors(20, 20, 1.0f, 0.0f);
    QSignalSpy spy(&arrows, &ArrowRenderer2D::signalImageChanged);
    arrows.spacing.set(std::vector<int>{0, 5, 5});  // below 1 counts as 1
    arrows.spacing.set(std::vector<int>{5, 5, 5});
    // Each change of the spacing announces a new picture, the one with a value below 1 included.
    EXPECT_EQ(spy.count(), 2);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    drawArrows2D(arrows, image, image.rect(), true, 2, 1);
    EXPECT_TRUE(painted(image).empty()) << "no direction field chosen";

    arrows.direction.set(QStringLiteral("V"));
    // The image is still white, so the pixels found now come from this call alone. The solid half
    // ends at pixel 100, and the bound of 100 - 15 would allow for an arrow centred right on that
    // edge.
    drawArrows2D(arrows, image, image.rect(), true, 2, 1);
    // Only pore (ID 0) counts: no arrow centre in the solid left half.
    for (auto [x, y] : painted(image))
        EXPECT_GE(x, 100 - 15) << x << "," << y;
    EXPECT_FALSE(painted(image).empty());
}

TEST_F(Overlays2DTest, NumbersShowOnlyInPores)
{
    // The image below gives each voxel 160 / 4 = 40 pixels, so the solid columns 0 and 1 end at
    // pixel 80 and columns 2 and 3 are pore.
    makeSlab(4, 4, 2);
    auto field = std::make_unique<VolumeField>(4, 4, 1, VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    field->fill(7.5f);
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 0);
    ContourViewState state;
    state.colorField.set(QStringLiteral("P"));
    // Turning the picture over must fill the same cells, because neither the pores nor the field
    // vary along y.
    for (bool direct : {true, false}) {
        QImage image(160, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        drawContourNumbers(state, image, image.rect(), direct, 2, 1);
        const std::set<std::pair<int, int>> pixels = painted(image);
        EXPECT_FALSE(pixels.empty());
        for (auto [x, y] : pixels)
            EXPECT_GE(x, 80) << x << "," << y;
        // Each of the eight pore cells holds its number.
        for (int cx : {2, 3})
            for (int cy : {0, 1, 2, 3}) {
                bool any = false;
                for (auto [x, y] : pixels)
                    any = any || (x / 40 == cx && y / 40 == cy);
                EXPECT_TRUE(any) << cx << "," << cy;
            }
    }
}

TEST_F(Overlays2DTest, SlicePictureCarriesTheScaleBar)
{
    // At one pixel a voxel the picture is 200 x 100, more than twice the 60 x 30 of the bar, so
    // the bar is not left out for lack of room.
    makeSlab(200, 100, 0);
    TSColors& colors = ColorOptions::instance().colors;
    colors.setScheme(QStringLiteral("USER_DEFINED"));
    colors.userColors[0] = {200, 0, 0};
    ColorOptions::instance().visibility.setVisible(0, true);
    Renderer2D& r = Renderer2D::instance();
    r.setKeepZoom(true);
    r.state().direction.set(2);
    r.state().slice.set(1);
    r.state().scaleShift.set(0);
    r.contourView().shown().set(false);
    r.structureRenderer().shown().set(true);
    // Picture only: no legend, logo or status strip around it; with the
    // strip hidden the scale bar lies over the picture.
    r.materialLegend().shown().set(false);
    r.logo().shown().set(false);
    r.statusBar().shown.set(false);
    r.structureRenderer().depth.set(0);
    r.dimBox().shown().set(true);
    r.dimBox().align.set(0);
    const QImage* image = r.getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(200, 100));
    // Bottom left starts at row 100 - 30 = 70. Images of different formats never compare equal in
    // Qt, so the bar is first converted to the format of the picture.
    EXPECT_EQ(image->copy(QRect(0, 70, 60, 30)), r.dimBox().image().convertToFormat(image->format()));
    EXPECT_EQ(image->pixel(100, 10), qRgb(200, 0, 0));

    r.dimBox().shown().set(false);
    // Fetched again, since the earlier picture was made with the bar. Pixel (30, 71) lay under it
    // and must now show the material.
    image = r.getImage();
    EXPECT_EQ(image->pixel(30, 71), qRgb(200, 0, 0));
    // The renderer is shared, so the strip hidden above is shown again for later tests.
    r.statusBar().shown.set(true);
}

}  // namespace
}  // namespace tessaro
