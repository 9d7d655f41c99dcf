#include "view/overlays/drawables/ArrowRenderer.h"
#include "view/overlays/drawables/Axes.h"
#include "view/overlays/drawables/DimBox3D.h"
#include "view/overlays/drawables/DrawableBoundingBox.h"
#include "view/overlays/drawables/OverlayDrawables3D.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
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

class OverlayDrawablesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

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

void expectNear(const std::array<float, 3>& a, const std::array<float, 3>& b, const char* what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(k)], 1e-5) << what << " " << k;
}

TEST_F(OverlayDrawablesTest, UniformFieldGivesOneArrowPerBlockAlongIt)
{
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 3, 3);
    makeStructure(10, 10, 10);
    setUniformVectors(10, 10, 10, {2.0f, 0.0f, 0.0f});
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
    expectNear(segments[0].to, {4.0f, 2.5f, 2.5f}, "tip");
    expectNear(segments[1].to, {3.25f, 3.0f, 2.5f}, "head +");
    expectNear(segments[2].to, {3.25f, 2.0f, 2.5f}, "head -");
    expectNear(segments[0].colour, {1.0f, 0.0f, 0.2f}, "colour");
    // The last block, x fastest, z outermost.
    expectNear(segments[21].to, {9.0f, 7.5f, 7.5f}, "last tip");
}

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
    EXPECT_EQ(segments.size(), 6u);
    // MaxDist 5: x = 6 lies 6 voxels from the solid, 36 > 25.
    state.useDistance.set(true);
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_LT(segments[0].to[0], 6.0f);

    // A spacing larger than the structure gives no block on that axis; one
    // below 1 counts as 1.
    state.useDistance.set(false);
    state.spacing.set(std::vector<int>{13, 1, 1});
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    EXPECT_TRUE(segments.empty());
    state.spacing.set(std::vector<int>{6, 0, -3});
    ASSERT_TRUE(ArrowRenderer::buildSegments(state, *TS::instance().getVG(), segments));
    EXPECT_EQ(segments.size(), 6u);
}

TEST_F(OverlayDrawablesTest, BoxEdgesRunAlongXThenYThenZ)
{
    const std::vector<std::array<float, 3>> e = DrawableBoundingBox::edges(2, 3, 4);
    ASSERT_EQ(e.size(), 24u);
    for (std::size_t i = 0; i < 24; i += 2) {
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
    EXPECT_NEAR(c[1][0] - c[0][0], 49.92, 1e-4);
    EXPECT_EQ(box.image().size(), QSize(256, 128));

    state.resolution.set(0.0);
    EXPECT_FALSE(box.prepare(1e-6, 100, 100, 100));
    EXPECT_EQ(box.corners()[0], box.corners()[3]);
    EXPECT_FALSE(box.prepare(0.0, 100, 100, 100)) << "voxel length 0";

    // Drawn without a current context it refuses.
    try {
        box.draw();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "DimBox3D::updateImage(): Current context does not exist or is not valid!");
    }
}

TEST_F(OverlayDrawablesTest, DrawablesSitOnTheLiveGroupsAndFollowTheirShownFlags)
{
    Renderer3D& groups = Renderer3D::instance();
    const std::size_t before = GLWidget::instance()->drawables().size();
    {
        const std::unique_ptr<OverlayDrawables3D> drawables = OverlayDrawables3D::createForRenderer3D();
        const std::vector<GLDrawable*>& list = GLWidget::instance()->drawables();
        ASSERT_EQ(list.size(), before + 4);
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
    }
    EXPECT_EQ(GLWidget::instance()->drawables().size(), before);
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
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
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
    drawables->dimBox().updateImage();

    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 64;
    fixed.fixedHeight = 48;
    groups.axes.shown().set(false);
    // Strongly red pixels of the picture, or of its lower left quarter.
    const auto redPixels = [&](bool cornerOnly = false) {
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int count = 0;
        for (int y = cornerOnly ? image.height() / 2 : 0; y < image.height(); ++y)
            for (int x = 0; x < (cornerOnly ? image.width() / 2 : image.width()); ++x)
                count += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 80 ? 1 : 0;
        return count;
    };
    int shown = 0;
    try {
        shown = redPixels();
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_GT(shown, 0) << "the outline is drawn";
    EXPECT_FALSE(drawables->arrows().isRebuildPending()) << "the arrows compiled";
    EXPECT_FALSE(drawables->dimBox().isImagePending()) << "the scale bar texture was made";
    groups.boundingBox.shown().set(false);
    groups.arrow.shown().set(false);
    EXPECT_EQ(redPixels(), 0);
    groups.dimBox.shown().set(false);
    // The gizmo's red x arrow sits in the lower left corner.
    groups.axes.shown().set(true);
    EXPECT_GT(redPixels(true), 0);
}

}  // namespace
}  // namespace tessaro
