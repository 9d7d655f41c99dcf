/*
 * Checks the geometry, layout and scale helpers of the overlay drawables against numbers worked
 * out by hand, then their wiring to the 3D view state, and last their pixels in a real rendering.
 * Most tests call static helpers or prepare and need no GL context. TS, Renderer3D, GLWidget and
 * ColorOptions are single objects shared by the whole run: the fixture empties TS after each test,
 * but a setting changed on the others stays unless the test puts it back.
 */
#include "view/overlays/drawables/ArrowRenderer.h"
#include "view/overlays/drawables/Axes.h"
#include "view/overlays/drawables/ColorBar3D.h"
#include "view/overlays/drawables/DimBox3D.h"
#include "view/overlays/drawables/DrawableBoundingBox.h"
#include "view/overlays/drawables/MaterialLegend3D.h"
#include "view/overlays/drawables/OverlayDrawables3D.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/vars/TVFColorSettings.h"
#include "view/viewers/colormaps/ColorBar.h"
#include "view/vars/VarField.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tessaro {
namespace {

// Offers a structure and vector fields in TS, where the drawables look for them.
class OverlayDrawablesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Without this a later test would find the fields and the structure of an earlier one; the
        // legend test, for one, starts by expecting no structure.
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

    // Voxels with x below solidColumns get material 1. The count must not exceed nx, as the loop
    // does not check it. Statistics are not gathered here, so tests that depend on voxel counts
    // build their own VG.
    static void makeStructure(int nx, int ny, int nz, int solidColumns = 0)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < solidColumns; ++x)
                    vg->set(x, y, z, 1);
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Fills slots 0 to 2 with the components VX, VY and VZ. The arrow settings name the three
    // together as "V". Slot 3 stays free for the scalar fields of some tests.
    static void setUniformVectors(int nx, int ny, int nz, std::array<float, 3> value)
    {
        for (int c = 0; c < 3; ++c) {
            auto f = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
            f->setName(QStringLiteral("V") + QLatin1Char("XYZ"[c]));
            f->setComponent(c + 1);
            f->fill(value[static_cast<std::size_t>(c)]);
            f->updateRange();
            TS::instance().setVolumeField(std::move(f), c);
        }
    }
};

// The index in the message is the axis, 0 for x. The tolerance of 1e-5 leaves room for float
// rounding in voxel coordinates.
void expectNear(const std::array<float, 3>& a, const std::array<float, 3>& b, const char* what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(k)], 1e-5) << what << " " << k;
}

TEST_F(OverlayDrawablesTest, TheRendererReachesItsScaleBarAndColourBarWhileTheyLive)
{
    Renderer3D& renderer = Renderer3D::instance();
    {
        // The inner block ends the drawables' life before the last two checks, which expect both
        // pointers to be cleared by the destructors.
        const std::unique_ptr<OverlayDrawables3D> overlays = OverlayDrawables3D::createForRenderer3D();
        EXPECT_EQ(renderer.dimBox3D(), &overlays->dimBox());
        EXPECT_EQ(renderer.colorBar3D(), &overlays->colorBar());
        // The live bar explains the isosurface kernel's field in 32 steps.
        EXPECT_EQ(&overlays->colorBar().bar(), &renderer.colorBar);
        EXPECT_EQ(renderer.colorBar.kind(), 3);
        EXPECT_EQ(renderer.colorBar.steps(), 32);
        EXPECT_EQ(renderer.colorBar.colorSettings(), &renderer.isosurface().colorSettings());
        EXPECT_EQ(renderer.colorBar.field(), &renderer.isosurface().colorField);
        // Drawables on other states are not the live view's.
        DimBox3DState otherBox;
        // The states are declared before their drawables, which hold references to them, and so
        // are destroyed after them.
        ColorBar otherBar{3, nullptr, nullptr, 32};
        DimBox3D box(otherBox);
        ColorBar3D bar(otherBar);
        EXPECT_EQ(renderer.dimBox3D(), &overlays->dimBox());
        EXPECT_EQ(renderer.colorBar3D(), &overlays->colorBar());
    }
    EXPECT_EQ(renderer.dimBox3D(), nullptr);
    EXPECT_EQ(renderer.colorBar3D(), nullptr);
}

TEST_F(OverlayDrawablesTest, UniformFieldGivesOneArrowPerBlockAlongIt)
{
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 3, 3);
    makeStructure(10, 10, 10);
    setUniformVectors(10, 10, 10, {2.0f, 0.0f, 0.0f});
    // Ten voxels in steps of 5 give two blocks per axis, 2 x 2 x 2 = 8 arrows of three lines each:
    // the shaft and two head strokes.
    state.spacing.set(std::vector<int>{5, 5, 5});
    state.color.set(std::vector<int>{255, 0, 51});
    std::vector<ArrowSegment> segments;
    EXPECT_FALSE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments)) << "no direction field";

    state.direction.set(QStringLiteral("V"));
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    ASSERT_EQ(segments.size(), 8u * 3u);
    // First block: centre (2.5, 2.5, 2.5), half length 3 / 2 along x; the
    // head in the plane normal to z, n = z x h = +y.
    expectNear(segments[0].from, {1.0f, 2.5f, 2.5f}, "tail");
    // The vector's size of 2 does not count: the shaft is 3 long, from 1 to 4. The head strokes go
    // back a quarter of that, 0.75, and out by a sixth, 0.5.
    expectNear(segments[0].to, {4.0f, 2.5f, 2.5f}, "tip");
    expectNear(segments[1].to, {3.25f, 3.0f, 2.5f}, "head +");
    expectNear(segments[2].to, {3.25f, 2.0f, 2.5f}, "head -");
    expectNear(segments[0].colour, {1.0f, 0.0f, 0.2f}, "colour");
    // The last block, x fastest, z outermost.
    expectNear(segments[21].to, {9.0f, 7.5f, 7.5f}, "last tip");
}

// For a vector along z the product z x h vanishes, so the head has no sideways direction. Both
// strokes must then fall on the shaft, 0.75 behind the tip at 3.5, instead of turning into NaN.
TEST_F(OverlayDrawablesTest, ArrowAlongZHasItsHeadOnTheShaft)
{
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 3, 3);
    makeStructure(4, 4, 4);
    setUniformVectors(4, 4, 4, {0.0f, 0.0f, 1.0f});
    state.spacing.set(std::vector<int>{4, 4, 4});
    state.direction.set(QStringLiteral("V"));
    std::vector<ArrowSegment> segments;
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    ASSERT_EQ(segments.size(), 3u);
    expectNear(segments[0].from, {2.0f, 2.0f, 0.5f}, "tail");
    expectNear(segments[0].to, {2.0f, 2.0f, 3.5f}, "tip");
    expectNear(segments[1].to, {2.0f, 2.0f, 2.75f}, "head");
    expectNear(segments[2].to, {2.0f, 2.0f, 2.75f}, "head");
}

TEST_F(OverlayDrawablesTest, DistanceFilterAndSpacingDecideTheBlocks)
{
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 3, 3);
    // Solid at x = 0; blocks of 6 start at x = 0 and x = 6.
    makeStructure(12, 1, 1, 1);
    setUniformVectors(12, 1, 1, {1.0f, 0.0f, 0.0f});
    state.spacing.set(std::vector<int>{6, 1, 1});
    state.direction.set(QStringLiteral("V"));
    std::vector<ArrowSegment> segments;
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    // Two blocks of three segments each, with the distance filter still off.
    EXPECT_EQ(segments.size(), 6u);
    // MaxDist 5: x = 6 lies 6 voxels from the solid, 36 > 25.
    state.useDistance.set(true);
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    ASSERT_EQ(segments.size(), 3u);
    // The arrow left over is the one of the first block: centred at x = 3, its tip is at 4.5.
    EXPECT_LT(segments[0].to[0], 6.0f);

    // A spacing larger than the structure gives no block on that axis; one
    // below 1 counts as 1.
    state.useDistance.set(false);
    state.spacing.set(std::vector<int>{13, 1, 1});
    // No blocks is not a failure: buildSegments still returns true and must also empty the list
    // filled by the call before.
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    EXPECT_TRUE(segments.empty());
    // 0 and -3 both act as 1, which gives the same two blocks as the spacing {6, 1, 1} above.
    state.spacing.set(std::vector<int>{6, 0, -3});
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    EXPECT_EQ(segments.size(), 6u);
}

// Lengths and colours scale over the field's value range; a range of width
// 0 counts as width 1, so a flat field gives zero-length arrows, not NaN.
TEST_F(OverlayDrawablesTest, LengthAndColourFieldsScaleOverTheirValueRange)
{
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 3, 3);
    makeStructure(8, 1, 1);
    setUniformVectors(8, 1, 1, {1.0f, 0.0f, 0.0f});
    auto scalar = std::make_unique<VolumeField>(8, 1, 1, VolumeField::CENTERED);
    scalar->setName(QStringLiteral("L"));
    // The range is 1 to 3. Block 0 scales to (1 - 1) / 2 = 0 and block 1 to (3 - 1) / 2 = 1, the
    // two ends of length and colour.
    for (int i = 0; i < 8; ++i)
        scalar->values.get()[i] = i < 4 ? 1.0f : 3.0f;
    scalar->updateRange();
    TS::instance().setVolumeField(std::move(scalar), 3);
    state.spacing.set(std::vector<int>{4, 1, 1});
    state.direction.set(QStringLiteral("V"));
    state.lengthField.set(QStringLiteral("L"));
    state.colorField.set(QStringLiteral("L"));
    std::vector<ArrowSegment> segments;
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    ASSERT_EQ(segments.size(), 6u);
    // Block 0 holds the minimum: no length, colour (0, 1, 0); block 1 the
    // maximum: the full 3 voxels around x = 6, colour (1, 0, 0).
    expectNear(segments[0].from, {2.0f, 0.5f, 0.5f}, "short tail");
    expectNear(segments[0].to, {2.0f, 0.5f, 0.5f}, "short tip");
    expectNear(segments[0].colour, {0.0f, 1.0f, 0.0f}, "low colour");
    expectNear(segments[3].from, {4.5f, 0.5f, 0.5f}, "long tail");
    expectNear(segments[3].to, {7.5f, 0.5f, 0.5f}, "long tip");
    expectNear(segments[3].colour, {1.0f, 0.0f, 0.0f}, "high colour");

    // The field is changed in place in slot 3. With both limits at 2 the scale is (2 - 2) / 1 = 0,
    // so the second arrow shrinks to its centre at x = 6 and takes the low colour.
    VolumeField* flat = TS::getVolumeField(3);
    ASSERT_NE(flat, nullptr);
    flat->fill(2.0f);
    flat->min = flat->max = 2.0f;
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    ASSERT_EQ(segments.size(), 6u);
    expectNear(segments[3].from, {6.0f, 0.5f, 0.5f}, "flat tail");
    expectNear(segments[3].to, {6.0f, 0.5f, 0.5f}, "flat tip");
    expectNear(segments[3].colour, {0.0f, 1.0f, 0.0f}, "flat colour");
}

TEST_F(OverlayDrawablesTest, BoxEdgesRunAlongXThenYThenZ)
{
    const std::vector<std::array<float, 3>> e = DrawableBoundingBox::edges(2, 3, 4);
    ASSERT_EQ(e.size(), 24u);
    for (std::size_t i = 0; i < 24; i += 2) {
        // Points 2k and 2k + 1 bound one edge. Eight points belong to each axis, so i / 8 is the
        // axis of the edge, and the two ends may differ in that coordinate alone.
        const int axis = static_cast<int>(i / 8);
        for (int k = 0; k < 3; ++k) {
            const bool differs = e[i][static_cast<std::size_t>(k)] != e[i + 1][static_cast<std::size_t>(k)];
            EXPECT_EQ(differs, k == axis) << i << " " << k;
        }
    }
    EXPECT_EQ(e[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(e[23], (std::array<float, 3>{2, 3, 4}));
}

TEST_F(OverlayDrawablesTest, ScaleBarRectangleSitsOnTheChosenFace)
{
    DimBox3DState state;
    state.axes.set(4);  // +z face
    struct Case
    {
        int align;
        float x0, y0;
    };
    // Alignment 0 starts at the origin. Alignment 3 sets both bits and starts at 1 - 0.5 and 1 -
    // 0.25 of the edges, which is (50, 75).
    for (const Case& c : {Case{0, 0.0f, 0.0f}, Case{3, 50.0f, 75.0f}}) {
        state.align.set(c.align);
        const std::array<Corner3, 4> r = placeDimBox3D(state, 100, 100, 100, 0.5);
        // u = 0.5 of the edge, v = 0.5 * 0.5; lifted by 100 / 1600.
        expectNear(r[0], {c.x0, c.y0, 100.0625f}, "corner 0");
        expectNear(r[1], {c.x0 + 50.0f, c.y0, 100.0625f}, "corner 1");
        expectNear(r[3], {c.x0 + 50.0f, c.y0 + 25.0f, 100.0625f}, "corner 3");
    }
    // Values outside the tables draw as 0.
    state.align.set(0);
    state.axes.set(0);
    state.orientation.set(0);
    // A box with three different sizes makes a mix-up of faces or axes show in the comparison.
    const std::array<Corner3, 4> first = placeDimBox3D(state, 10, 20, 30, 0.3);
    state.axes.set(9);
    state.orientation.set(-2);
    EXPECT_EQ(placeDimBox3D(state, 10, 20, 30, 0.3), first);
    // +x face, starting at corner 5 (nx, 0, nz).
    expectNear(first[0], {10.0f + 10.0f / 1600.0f, 0.0f, 30.0f}, "+x face");
}

TEST_F(OverlayDrawablesTest, ScaleBarLengthIsRoundedDownAndZeroResolutionIsEmpty)
{
    makeStructure(100, 100, 100);
    DimBox3DState state;
    state.axes.set(4);
    state.resolution.set(0.5);
    DimBox3D box(state);
    ASSERT_TRUE(box.prepare(1e-6, 100, 100, 100));
    // 50 voxels of 1 um at 50/60 give 41.666 um, cut to 41.6 um: 49.92 voxels.
    const auto& c = box.corners();
    // The cut factor is 41.6 / 41.666 = 0.9984, and 50 voxels times that are 49.92.
    EXPECT_NEAR(c[1][0] - c[0][0], 49.92, 1e-4);
    EXPECT_EQ(box.image().size(), QSize(256, 128));

    state.resolution.set(0.0);
    EXPECT_FALSE(box.prepare(1e-6, 100, 100, 100));
    // A resolution of 0 makes both fractions 0, so all corners fall on one point and prepare
    // reports that there is nothing to show.
    EXPECT_EQ(box.corners()[0], box.corners()[3]);
    EXPECT_FALSE(box.prepare(0.0, 100, 100, 100)) << "voxel length 0";

    // Drawn without a current context it refuses.
    try {
        // This holds only while no valid context is current, which is why the test that renders
        // stands last in the file.
        box.draw();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "DimBox3D::updateImage(): Current context does not exist or is not valid!");
    }
}

TEST_F(OverlayDrawablesTest, DrawablesSitOnTheLiveGroupsAndFollowTheirShownFlags)
{
    Renderer3D& groups = Renderer3D::instance();
    // Counted first, because the shared view may already hold other drawables; the checks below
    // are relative to it.
    const std::size_t before = GLWidget::instance()->drawables().size();
    {
        const std::unique_ptr<OverlayDrawables3D> drawables = OverlayDrawables3D::createForRenderer3D();
        const std::vector<GLDrawable*>& list = GLWidget::instance()->drawables();
        // Making a drawable enters it in the view's list, in the order OverlayDrawables3D declares
        // its members: outline, arrows, scale bar, gizmo, colour bar, legend. That order is also
        // the drawing order, so the indices below guard it.
        ASSERT_EQ(list.size(), before + 6);
        EXPECT_EQ(list[before], &drawables->boundingBox());
        EXPECT_EQ(list[before + 3], &drawables->axes());
        EXPECT_EQ(&drawables->arrows().state(), &groups.arrow);
        // Arrows start hidden.
        EXPECT_FALSE(drawables->arrows().isVisible());
        groups.arrow.shown().set(true);
        EXPECT_TRUE(drawables->arrows().isVisible());
        groups.arrow.shown().set(false);
        groups.dimBox.shown().set(false);
        EXPECT_FALSE(drawables->dimBox().isVisible());
        groups.dimBox.shown().set(true);
        EXPECT_TRUE(drawables->dimBox().isVisible());
        // A setting change marks the arrows for a rebuild.
        groups.arrow.maxLength.set(4.0);
        EXPECT_TRUE(drawables->arrows().isRebuildPending());
        // Colour bar and legend follow the shown flags of their states.
        EXPECT_EQ(list[before + 4], &drawables->colorBar());
        EXPECT_EQ(list[before + 5], &drawables->materialLegend());
        // The flag's start value is remembered and set back, so the check works from either state.
        const bool barShown = groups.colorBar.isShown();
        groups.colorBar.shown().set(!barShown);
        EXPECT_EQ(drawables->colorBar().isVisible(), !barShown);
        groups.colorBar.shown().set(barShown);
        groups.materialLegend.shown().set(false);
        EXPECT_FALSE(drawables->materialLegend().isVisible());
        groups.materialLegend.shown().set(true);
        EXPECT_TRUE(drawables->materialLegend().isVisible());
    }
    // The destructors must take the drawables out of the view's list again, or it would keep
    // dangling pointers.
    EXPECT_EQ(GLWidget::instance()->drawables().size(), before);
}

TEST_F(OverlayDrawablesTest, ColourBarScaleUsesNiceNumbers)
{
    struct Nice
    {
        double x;
        bool round;
        double expected;
    };
    // With rounding the limits are 1.5, 3 and 7, and a value on a limit goes up. Without it the
    // result is the next larger step, even for an exact one: 1.0 gives 2 and 5.0 gives 10. 230 is
    // 2.3 times 100 and becomes 500.
    for (const Nice& c : {Nice{1.4, true, 1}, Nice{1.5, true, 2}, Nice{2.9, true, 2}, Nice{3.0, true, 5},
                          Nice{6.9, true, 5}, Nice{7.0, true, 10}, Nice{0.9, false, 1}, Nice{1.0, false, 2},
                          Nice{2.0, false, 5}, Nice{5.0, false, 10}, Nice{230.0, false, 500}, Nice{0.031, true, 0.05}})
        EXPECT_NEAR(ColorBar3D::niceNumber(c.x, c.round), c.expected, 1e-12) << c.x << " " << c.round;

    // 0..1 in about 6 ticks: step nice(nice(1, no rounding) / 5) = nice(0.4) = 0.5.
    const std::vector<double> ticks = ColorBar3D::tickValues(0.0, 1.0, 6);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[1], 0.5);
    // The first candidate -0.5 lies below -0.3..0.7 and is left out.
    const std::vector<double> shifted = ColorBar3D::tickValues(-0.3, 0.7, 6);
    ASSERT_EQ(shifted.size(), 2u);
    EXPECT_NEAR(shifted.front(), 0.0, 1e-12);
    EXPECT_NEAR(shifted.back(), 0.5, 1e-12);
    // A range of width 0 has no step, so no ticks are given.
    EXPECT_TRUE(ColorBar3D::tickValues(1.0, 1.0, 5).empty());

    // The stretch as the bar stores it (a float): 640 and 1280 pixels at 0.4
    // need exactly 256 and 512.
    ColorBarState stored(3);
    const float S = stored.stretch.value();
    EXPECT_EQ(ColorBar3D::gradientLength(600, S), 256);
    EXPECT_EQ(ColorBar3D::gradientLength(640, S), 256);
    // 641 * 0.4 is 256.4, just past 256, so the next power of two is taken.
    EXPECT_EQ(ColorBar3D::gradientLength(641, S), 512);
    EXPECT_EQ(ColorBar3D::gradientLength(800, S), 512);
    EXPECT_EQ(ColorBar3D::gradientLength(1280, S), 512);
    EXPECT_EQ(ColorBar3D::gradientLength(5000, S), 2);
    // Eight pixels of a four-entry table: two pixels per entry.
    const std::vector<QRgb> pixels = ColorBar3D::gradient(
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}, 8);
    ASSERT_EQ(pixels.size(), 8u);
    EXPECT_EQ(pixels[1], qRgb(255, 0, 0));
    // Pixel 2 takes entry floor(2 * 4 / 8) = 1, and pixel 7 takes floor(7 * 4 / 8) = 3, the last
    // one.
    EXPECT_EQ(pixels[2], qRgb(0, 255, 0));
    EXPECT_EQ(pixels[7], qRgb(255, 255, 255));
}

TEST_F(OverlayDrawablesTest, ColourBarLayoutFollowsItsAlignment)
{
    // TextSize 10 and Stretch 0.4: h = 0.03, a strip 0.03 wide starting
    // 1.5 h below the top of the box when vertical, h below it when horizontal.
    ColorBarState bar(3);
    bar.textSize.set(10);
    const float h = float(bar.textSize.value()) * 0.003f;
    const float S = bar.stretch.value();
    struct Case
    {
        int align;
        std::array<float, 8> expected; // x1, x2, y1, y2, strip x0, x1, y0, y1
    };
    // The bar is centred, so a length of 0.4 runs from 0.3 to 0.7. A vertical strip starts at 0.3
    // + 1.5 * 0.03 = 0.345, and a horizontal one at the top starts at 0.02 + 0.03 = 0.05.
    for (const Case& c : {Case{0, {0.02f, 0.3f, 0.3f, 0.7f, 0.02f, 0.05f, 0.345f, 0.7f}},
                          Case{1, {0.7f, 0.98f, 0.3f, 0.7f, 0.95f, 0.98f, 0.345f, 0.7f}},
                          Case{2, {0.3f, 0.7f, 0.02f, 0.1f, 0.3f, 0.7f, 0.05f, 0.08f}},
                          Case{3, {0.3f, 0.7f, 0.85f, 0.94f, 0.3f, 0.7f, 0.88f, 0.91f}}}) {
        const ColorBar3D::Layout l = ColorBar3D::layout(c.align, h, S);
        const std::array<float, 8> got{l.x1, l.x2, l.y1, l.y2, l.sx0, l.sx1, l.sy0, l.sy1};
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << "align " << c.align << " entry " << i;
    }
}

TEST_F(OverlayDrawablesTest, ColourBarIsMarkedForRebuildByItsSources)
{
    TVFColorSettings colors(QStringLiteral("Tessaro:TestColors"));
    VarField field(QStringLiteral("ColorField"), 1);
    // The bar refers to both sources and the drawable refers to the bar, so they are declared in
    // this order and destroyed in reverse.
    ColorBar state(3, &colors, &field, 32);
    ColorBar3D bar(state);
    EXPECT_EQ(&bar.bar(), &state);
    EXPECT_TRUE(state.isDirty());
    EXPECT_EQ(bar.isVisible(), state.isShown());
    state.shown().set(false);
    EXPECT_FALSE(bar.isVisible());
    // Nothing to draw without a loaded field: the overlay pass leaves it.
    bar.drawOverlay();
    EXPECT_TRUE(state.isDirty());
    // The flag is cleared by hand, so that the next check proves the signal has set it again.
    state.markRebuilt();
    emit colors.vfColorsChanged();
    EXPECT_TRUE(state.isDirty());
}

TEST_F(OverlayDrawablesTest, MaterialLegendListsPresentMaterialsAwayFromTheBar)
{
    EXPECT_EQ(MaterialLegend3D::rows().size(), 1u) << "the heading alone without a structure";
    auto vg = std::make_unique<VG>();
    vg->resize(4, 1, 1);
    vg->set(0, 0, 0, 1);
    // rows asks for voxel counts, which are gathered here before the structure is handed over.
    // Material 1 has one voxel and material 0 the other three, hence two rows besides the heading.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    const std::vector<MaterialLegend3D::Row> rows = MaterialLegend3D::rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, QStringLiteral("Material Information:"));
    EXPECT_FALSE(rows[0].color.has_value());
    EXPECT_TRUE(rows[1].text.startsWith(QStringLiteral("ID 00: ")));
    EXPECT_TRUE(rows[2].text.startsWith(QStringLiteral("ID 01: ")));
    ASSERT_TRUE(rows[2].color.has_value());
    EXPECT_FALSE(rows[2].text.endsWith(QStringLiteral(" [invis.]")));
    TSVisibility& visibility = ColorOptions::instance().visibility;
    visibility.setVisible(1, false);
    const std::vector<MaterialLegend3D::Row> hidden = MaterialLegend3D::rows();
    // Set back before the assertions, since a failed ASSERT leaves the test at once and would
    // leave the material hidden for later ones.
    visibility.setVisible(1, true);
    ASSERT_EQ(hidden.size(), 3u) << "a hidden material is still listed";
    EXPECT_TRUE(hidden[2].text.endsWith(QStringLiteral(" [invis.]")));
    EXPECT_FALSE(hidden[1].text.endsWith(QStringLiteral(" [invis.]")));

    // Texts 0.01 wide per character; rows with a colour add one row height.
    const auto width = [](const QString& text) { return 0.01f * float(text.size()); };
    ColorBarState bar(3);
    bar.textSize.set(10);
    struct Case
    {
        bool shown;
        int align;
        bool right;
        bool lowered;
    };
    // Just a shown bar on the left or at the top moves the legend; the last two cases prove that a
    // hidden one leaves it in place.
    for (const Case& c : {Case{true, 0, true, false}, Case{true, 1, false, false}, Case{true, 2, false, true},
                          Case{true, 3, false, false}, Case{false, 0, false, false}, Case{false, 2, false, false}}) {
        bar.shown().set(c.shown);
        bar.align.set(c.align);
        const MaterialLegend3D::Layout l = MaterialLegend3D::layout(rows, bar, width);
        EXPECT_FLOAT_EQ(l.h, 0.03f);
        // The row of ID 00 is not part of this maximum, so the check holds only while that row is
        // not the widest.
        const float widest = std::max(width(rows[0].text), width(rows[2].text) + 0.03f);
        EXPECT_FLOAT_EQ(l.width, widest);
        EXPECT_FLOAT_EQ(l.x, c.right ? 1.0f - widest - 0.02f : 0.02f) << c.shown << c.align;
        // Six row heights of 0.03 give 0.18.
        EXPECT_FLOAT_EQ(l.y, c.lowered ? 0.18f : 0.02f) << c.shown << c.align;
    }
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Needs an OpenGL context: skips without one, must draw under the virtual
// display run.
TEST_F(OverlayDrawablesTest, DrawsUnderAContext)
{
    // The drawables speak the 2.1 compatibility functions; a context that
    // only reports 2.0 offers none.
    if (!GLWidget::existingInstance()) {
        // The default format reaches only contexts made after it is set, so it is changed only
        // while there is no view.
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    // On black, a strongly red pixel can come only from something drawn.
    ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
    Renderer3D& groups = Renderer3D::instance();
    const std::unique_ptr<OverlayDrawables3D> drawables = OverlayDrawables3D::createForRenderer3D();
    makeStructure(1, 1, 1);
    setUniformVectors(1, 1, 1, {1.0f, 0.0f, 0.0f});
    groups.boundingBox.color.set(std::vector<int>{255, 0, 0});
    groups.boundingBox.thickness.set(3.0);
    groups.boundingBox.shown().set(true);
    groups.arrow.spacing.set(std::vector<int>{1, 1, 1});
    groups.arrow.direction.set(QStringLiteral("V"));
    groups.arrow.shown().set(true);
    groups.dimBox.resolution.set(0.5);
    groups.dimBox.shown().set(true);
    // A new scale bar has no rebuild pending, and settings that already had these values may not
    // report a change, so the rebuild is asked for directly.
    drawables->dimBox().updateImage();

    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 64;
    fixed.fixedHeight = 48;
    // The gizmo has a red arrow of its own and would spoil the counts, so it is hidden until its
    // turn.
    groups.axes.shown().set(false);
    groups.materialLegend.shown().set(false);
    // Strongly red pixels of the picture, or of its lower left quarter.
    const auto redPixels = [&](bool cornerOnly = false) {
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int count = 0;
        // QImage counts rows from the top, so the lower half starts at height / 2. Asking for
        // little green as well keeps white text and outlines out of the count.
        for (int y = cornerOnly ? image.height() / 2 : 0; y < image.height(); ++y)
            for (int x = 0; x < (cornerOnly ? image.width() / 2 : image.width()); ++x)
                count += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 80 ? 1 : 0;
        return count;
    };
    int shown = 0;
    try {
        // The first rendering is where a missing context shows, because the scale bar's draw
        // throws then. That skips the test, or fails it when TESSARO_REQUIRE_GL is set.
        shown = redPixels();
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_GT(shown, 0) << "the outline is drawn";
    // These flags are cleared by the draws themselves, so they prove that both drawables ran even
    // where the red count cannot tell them apart.
    EXPECT_FALSE(drawables->arrows().isRebuildPending()) << "the arrows compiled";
    EXPECT_FALSE(drawables->dimBox().isImagePending()) << "the scale bar texture was made";
    groups.boundingBox.shown().set(false);
    groups.arrow.shown().set(false);
    // The scale bar is still shown here and must not add any red.
    EXPECT_EQ(redPixels(), 0);
    groups.dimBox.shown().set(false);
    // The gizmo's red x arrow sits in the lower left corner.
    groups.axes.shown().set(true);
    EXPECT_GT(redPixels(true), 0);

    // The legend's panel and rows fill the upper left corner, in white on
    // the black background.
    groups.axes.shown().set(false);
    // The legend takes its pen from the colour bar's state, so the colour is set there.
    groups.colorBar.color.set(std::vector<int>{255, 255, 255});
    const auto upperLeft = [&] {
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        // At 64 x 48 this is a piece of 21 x 12 pixels, enough for the legend's corner at 0.02.
        return image.copy(0, 0, image.width() / 3, image.height() / 4);
    };
    // Taken before the legend is shown, with the same settings otherwise, so that a difference can
    // come only from the legend.
    const QImage without = upperLeft();
    groups.materialLegend.shown().set(true);
    EXPECT_NE(upperLeft(), without);
    groups.materialLegend.shown().set(false);

    // The colour bar of the volume renderer's field: a red map at the bottom.
    auto field = std::make_unique<VolumeField>(1, 1, 1, VolumeField::CENTERED);
    field->setName(QStringLiteral("C"));
    field->fill(1.0f);
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 3);
    // One entry for each of the live bar's 32 steps, all red, so that the strip can be counted
    // wherever it falls.
    groups.isosurface().colorSettings().setColors(std::vector<std::array<float, 3>>(32, std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    groups.isosurface().colorSettings().setThresholds(0.0, 2.0);
    groups.colorBar.align.set(3);
    groups.colorBar.shown().set(false);
    // The red map alone must not colour anything while the bar is hidden; this is the zero that
    // the next count is compared with.
    EXPECT_EQ(redPixels(), 0);
    groups.isosurface().colorField.set(QStringLiteral("C"));
    groups.colorBar.shown().set(true);
    EXPECT_GT(redPixels(), 0) << "the strip is drawn";
    // Drawing has rebuilt the strip, which clears the dirty flag and takes the title from the
    // selected field.
    EXPECT_FALSE(drawables->colorBar().bar().isDirty());
    EXPECT_EQ(drawables->colorBar().bar().title(), QStringLiteral("C []"));
    groups.colorBar.shown().set(false);
    // The selection lives on in the shared renderer state, while the fixture removes the field it
    // names, so it is cleared here.
    groups.isosurface().colorField.set(QString());
}

}  // namespace
}  // namespace tessaro
