/*
 * Tests the tensor glyphs on small synthetic fields whose averages, colours and centres can be
 * worked out by hand. The fixture puts a structure and the six components of a field "T" into the
 * TS singleton, selects that field in its own state and calls computeGlyphs(), which needs no
 * OpenGL context. The last test renders real images instead and compares how many pixels each
 * shape lights. TS outlives a single test, so fields and structure are removed after each one, and
 * the tests that fill it repeatedly also clear the fields between rounds.
 */
#include "view/viewers/tensors/drawable/TensorRenderer.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/tensors/TensorRendererState.h"

#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace tessaro {
namespace {

using Tensor = std::array<double, 6>;  // XX, YY, ZZ, YZ, XZ, XY

class TensorRendererTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

    // A structure and the tensor field "T" (components "TXX" ... "TXY").
    static void makeField(int nx, int ny, int nz, const std::function<Tensor(int, int, int)>& tensor)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        TS::instance().setVG(std::move(vg), 1e-6);
        static const char* const suffix[] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
        // c serves as the index into the Tensor, as the slot in TS and, with 5 added, as the
        // component code that computeGlyphs() sorts by: XX gets 5 and XY gets 10.
        for (int c = 0; c < 6; ++c) {
            auto f = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
            f->setName(QStringLiteral("T") + QLatin1String(suffix[c]));
            f->setComponent(c + 5);
            // x runs fastest in the stored values: in a 3 x 3 x 3 field voxel (1, 2, 0) lies at (0
            // * 3 + 2) * 3 + 1 = 7. The callback runs once per component and voxel, so it has to
            // return the same tensor each time.
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x)
                        f->values[(z * ny + y) * nx + x] = static_cast<float>(tensor(x, y, z)[c]);
            f->updateRange();
            TS::instance().setVolumeField(std::move(f), c);
        }
    }

    std::vector<TensorGlyph> glyphs()
    {
        // Call this after makeField(), because it selects the field by name and dereferences the
        // structure held by TS.
        state.direction.set(QStringLiteral("T"));
        return TensorRenderer::computeGlyphs(state, *TS::instance().getVG());
    }

    // Three clip directions, since computeGlyphs() reads a range for x, y and z.
    TensorRendererState state{3};
};

TEST_F(TensorRendererTest, IsotropicBlocksAreWhiteAndEven)
{
    makeField(3, 3, 3, [](int, int, int) { return Tensor{2, 2, 2, 0, 0, 0}; });
    const std::vector<TensorGlyph> found = glyphs();
    ASSERT_EQ(found.size(), 1u);
    for (int a = 0; a < 3; ++a) {
        // Means of 2, 2, 2 have the norm sqrt(12) = 3.464, so each half-axis is 2 / 3.464 * 0.5 =
        // 0.289. The norm is rounded to float, hence the wider tolerance than for the colour.
        EXPECT_NEAR(found[0].halfAxes[a], 0.5 / std::sqrt(3.0), 1e-6);
        EXPECT_NEAR(found[0].colour[a], 1.0, 1e-12);
        EXPECT_FLOAT_EQ(found[0].centre[a], 1.5f);
    }
}

TEST_F(TensorRendererTest, LinearTensorIsRedAlongXWhateverItsSign)
{
    // Singular values drop the sign, so 4 and -4 both give 4, 0, 0. The linear share is then (4 -
    // 0) / 4 = 1, which leaves the plain direction as the colour.
    for (double xx : {4.0, -4.0}) {
        makeField(3, 3, 3, [xx](int, int, int) { return Tensor{xx, 0, 0, 0, 0, 0}; });
        const std::vector<TensorGlyph> found = glyphs();
        ASSERT_EQ(found.size(), 1u) << xx;
        const TensorGlyph& g = found[0];
        EXPECT_NEAR(g.halfAxes[0], 0.5, 1e-12);
        EXPECT_NEAR(g.halfAxes[1], 0.0, 1e-12);
        EXPECT_NEAR(g.halfAxes[2], 0.0, 1e-12);
        EXPECT_NEAR(g.colour[0], 1.0, 1e-12);
        EXPECT_NEAR(g.colour[1], 0.0, 1e-12);
        EXPECT_NEAR(g.colour[2], 0.0, 1e-12);
        // The principal direction is the x axis (up to its sign).
        EXPECT_NEAR(std::fabs(g.frame[0][0]), 1.0, 1e-12);
        TS::instance().clearVolumeFields();
    }
}

TEST_F(TensorRendererTest, BlocksFollowTheSpacingAndTheClipRange)
{
    // The tensor grows with x, but only the number, order and position of the blocks are checked,
    // and these do not depend on its values.
    makeField(10, 10, 10, [](int x, int, int) { return Tensor{1.0 + x, 1, 1, 0, 0, 0}; });
    state.spacing.set(std::vector<int>{3, 3, 3});
    std::vector<TensorGlyph> found = glyphs();
    // 3 x 3 x 3 blocks; the tenth layer gets none.
    ASSERT_EQ(found.size(), 27u);
    EXPECT_FLOAT_EQ(found[0].centre[0], 1.5f);
    EXPECT_FLOAT_EQ(found[1].centre[0], 4.5f);
    EXPECT_FLOAT_EQ(found[2].centre[0], 7.5f);
    EXPECT_FLOAT_EQ(found[3].centre[1], 4.5f);  // x fastest, then y
    // The index is (k * 3 + j) * 3 + i, so 9 is the first block of the second z layer.
    EXPECT_FLOAT_EQ(found[9].centre[2], 4.5f);

    // Clip 0..4 on x: only blocks centred at 1 (4 is not below 4).
    state.clipping[0].set(true);
    state.clipping[0].set(0, 4);
    // Makes sure the range took the upper bound as given; with another one the count below would
    // mean nothing.
    ASSERT_EQ(state.clipping[0].hi(), 4);
    found = glyphs();
    // One block along x times 3 along y and 3 along z.
    ASSERT_EQ(found.size(), 9u);
    for (const TensorGlyph& g : found)
        EXPECT_FLOAT_EQ(g.centre[0], 1.5f);
}

// Linear tensors on 10^3 in blocks of 3: 27 glyphs at the block centres
// 1.5, 4.5, 7.5, each coloured by its principal direction and turned to it:
// red for xx only, and the frame's first axis on n for n n^T.
TEST_F(TensorRendererTest, BlocksOfLinearTensorsTakeTheColourAndFrameOfTheirAxis)
{
    // For n = (sqrt(0.5), sqrt(0.5), 0) every non-zero product in n n^T is 0.5: XX, YY and XY, the
    // last entry of the Tensor. Its singular values are 1, 0, 0, so the colour is n itself.
    const double h = 0.5;
    const double n[3] = {std::sqrt(0.5), std::sqrt(0.5), 0.0};
    const struct
    {
        const char* name;
        Tensor tensor;
        std::array<double, 3> colour;
    } cases[] = {
        {"xx only", Tensor{3, 0, 0, 0, 0, 0}, {1.0, 0.0, 0.0}},
        {"uniaxial along (1, 1, 0)", Tensor{h, h, 0, 0, 0, h}, {n[0], n[1], 0.0}},
    };
    state.spacing.set(std::vector<int>{3, 3, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tensor t = c.tensor;
        makeField(10, 10, 10, [t](int, int, int) { return t; });
        const std::vector<TensorGlyph> found = glyphs();
        ASSERT_EQ(found.size(), 27u);
        std::set<std::array<float, 3>> centres;
        for (const TensorGlyph& g : found) {
            // The set drops duplicates. Each coordinate can take only three values, so 27
            // different centres mean that every block position occurs exactly once.
            centres.insert(g.centre);
            for (int a = 0; a < 3; ++a) {
                EXPECT_TRUE(g.centre[a] == 1.5f || g.centre[a] == 4.5f || g.centre[a] == 7.5f) << g.centre[a];
                EXPECT_NEAR(g.colour[a], c.colour[a], 1e-6) << a;
            }
            // The first axis is column 0 of the frame.
            const double axis[3] = {g.frame[0][0], g.frame[1][0], g.frame[2][0]};
            // The expected colour is also the expected unit direction, as its components are not
            // negative. The product with the axis is then 1 or -1 when both are parallel, and fabs
            // accepts either sign.
            const double along = c.colour[0] * axis[0] + c.colour[1] * axis[1] + c.colour[2] * axis[2];
            EXPECT_NEAR(std::fabs(along), 1.0, 1e-6);
            EXPECT_NEAR(g.halfAxes[0], 0.5, 1e-9);
            EXPECT_NEAR(g.halfAxes[1], 0.0, 1e-9);
        }
        EXPECT_EQ(centres.size(), 27u) << "one glyph per block";
        TS::instance().clearVolumeFields();
    }
}

TEST_F(TensorRendererTest, NothingWithoutTheTensorField)
{
    makeField(3, 3, 3, [](int, int, int) { return Tensor{1, 1, 1, 0, 0, 0}; });
    state.direction.set(QStringLiteral("Missing"));
    EXPECT_TRUE(TensorRenderer::computeGlyphs(state, *TS::instance().getVG()).empty());
    // Off before the drawable exists, so that switching it on below is a change it is told about.
    state.shown().set(false);
    TensorRenderer drawable(state);
    EXPECT_FALSE(drawable.isVisible());
    state.shown().set(true);
    EXPECT_TRUE(drawable.isVisible());
    // Cleared by hand because nothing is built here. The glyph change then has to set it again
    // through clear(), which returns before any OpenGL call while there is no list.
    drawable.needsRebuild = false;
    state.glyph.set(1);
    EXPECT_TRUE(drawable.needsRebuild);
}

// Drawing needs a context: offscreen it is skipped, under the virtual
// display it must run. One isotropic glyph: the ellipsoid inscribed in the
// box covers between pi / (4 sqrt 3) (box seen along a diagonal) and pi / 4
// (face on) of the box's picture; an unknown shape draws nothing.
TEST_F(TensorRendererTest, GlyphShapeSwitchesBetweenBoxAndInscribedEllipsoid)
{
    // The default format applies only to contexts created later, so it is set just when the view
    // does not exist yet. Display lists and glBegin need the compatibility profile.
    if (!GLWidget::existingInstance()) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    // With a black background and the other view elements switched off, each lit pixel belongs to
    // the glyph.
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
    makeField(3, 3, 3, [](int, int, int) { return Tensor{2, 2, 2, 0, 0, 0}; });
    Renderer3D& groups = Renderer3D::instance();
    for (RenderVars* other : {static_cast<RenderVars*>(&groups.axes), static_cast<RenderVars*>(&groups.materialLegend),
                              static_cast<RenderVars*>(&groups.boundingBox), static_cast<RenderVars*>(&groups.dimBox)})
        other->shown().set(false);
    state.direction.set(QStringLiteral("T"));
    TensorRenderer drawable(state);
    // Must follow the construction of the drawable, which starts hidden and becomes visible only
    // through this signal.
    state.shown().set(true);

    // A fixed image size keeps the pixel counts independent of the window.
    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 160;
    fixed.fixedHeight = 120;
    const auto lit = [&](int glyph) {
        state.glyph.set(glyph);
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts as lit when its brightest channel exceeds 20, so the glyph's
                // colour does not matter.
                n += std::max({qRed(p), qGreen(p), qBlue(p)}) > 20 ? 1 : 0;
            }
        return n;
    };
    int box = 0;
    // Only the first picture is guarded: once it succeeds, a context exists for the others. FAIL
    // and GTEST_SKIP stand here rather than in the lambda because they return without a value,
    // while the lambda returns int.
    try {
        box = lit(0);
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_GT(box, 100) << "the box is drawn";
    // Shows that draw() ran and buildGlyphs() reached its end.
    EXPECT_FALSE(drawable.needsRebuild);
    const int ellipsoid = lit(1);
    // The exact limits are about 0.453 and 0.785 of the box; 0.4 and 0.85 leave room for pixels at
    // the outline.
    EXPECT_GT(ellipsoid, 0.4 * box);
    EXPECT_LT(ellipsoid, 0.85 * box);
    // For shape 2 the list still sets colours and matrices but contains no vertices, so the
    // picture stays black.
    EXPECT_EQ(lit(2), 0);
    state.shown().set(false);
}

}  // namespace
}  // namespace tessaro
