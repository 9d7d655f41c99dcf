/*
 * Checks the glyphs that paintTensorGlyphs2D draws for a tensor field by reading single pixels of
 * small pictures. Most of the tests fill the TS singleton through makeField, set the renderer's
 * state through prepare, paint onto a white image and compare pixels with exact colours. The last
 * one goes through Renderer2D and looks at the finished slice picture instead. Fields and
 * structure live in TS, so the fixture removes them after each test.
 */
#include "view/view2d/Renderer2D.h"
#include "view/view2d/TensorRenderer2D.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

// QRgb is laid out as 0xAARRGGBB. QImage::pixel reports alpha 255 for an RGB32 image, so the
// constants carry ff on top and can be compared as whole numbers.
constexpr QRgb white = 0xffffffffu;
constexpr QRgb blue = 0xff0000ffu;
constexpr QRgb red = 0xffff0000u;

using Tensor = std::array<double, 6>;  // XX, YY, ZZ, YZ, XZ, XY

class TensorRenderer2DTest : public ::testing::Test
{
protected:
    // TS outlives the single test, so a field or structure left behind would be found by the next
    // one.
    void TearDown() override
    {
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

    // A pore structure and the tensor field "T" (components "TXX" ... "TXY").
    static void makeField(int nx, int ny, int nz, const std::function<Tensor(int, int, int)>& tensor)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        TS::instance().setVG(std::move(vg), 1e-6);
        static const char* const suffix[] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
        for (int c = 0; c < 6; ++c) {
            auto f = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
            f->setName(QStringLiteral("T") + QLatin1String(suffix[c]));
            // The codes run from 5 for XX to 10 for XY, in the order of the suffixes and of the
            // Tensor array.
            f->setComponent(c + 5);
            // x runs fastest in the value array: in a 4 x 2 x 1 field voxel (1, 1, 0) has the
            // index (0 * 2 + 1) * 4 + 1 = 5.
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x)
                        f->values[(z * ny + y) * nx + x] = static_cast<float>(tensor(x, y, z)[c]);
            // The loops write straight into the array, so the range is brought up to date once the
            // last value is in.
            f->updateRange();
            // Filled in reverse, so the glyphs must find the components by their codes.
            TS::instance().setVolumeField(std::move(f), 5 - c);
        }
    }

    static void prepare(TensorRendererState& state, int glyph, double maxLength)
    {
        // A spacing of one voxel gives each voxel a glyph of its own, which keeps the expected
        // pixels easy to work out by hand.
        state.spacing.set(std::vector<int>{1, 1, 1});
        state.glyph.set(glyph);
        state.maxLength.set(maxLength);
        // The renderer is given the common prefix of the names; the six fields "TXX" to "TXY"
        // belong to it.
        state.direction.set(QStringLiteral("T"));
    }

    static QImage blank(int w, int h)
    {
        // Serves both as the canvas and, in the tests that expect no glyph, as the picture to
        // compare with.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(white);
        return image;
    }
};

// One tensor at voxel (1, 0) of a 4 x 2 slice drawn 10 pixels a voxel: with
// "MaxLength" 3 a (2, 1) pair of singular values gives half sizes 12 and 3
// pixels about the voxel's middle (15, 15), or (15, 5) when the picture is
// not flipped; all blocks alike colour blue.
TEST_F(TensorRenderer2DTest, GlyphLiesOnItsVoxelAlongThePrincipalDirection)
{
    struct Case
    {
        const char* what;
        Tensor tensor;
        int glyph;
        bool direct;
        std::vector<QPoint> inside;
        std::vector<QPoint> outside;
    };
    // The box along x covers x 3 to 27 and y 12 to 18, so (4, 15) is inside and (2, 15) is not.
    // For the ellipse (26, 17) lies outside although the box holds it: (11/12)^2 + (2/3)^2 is
    // about 1.28, more than 1.
    const Case cases[] = {
        {"box along x", {2, 1, 0, 0, 0, 0}, 0, false, {{15, 15}, {4, 15}, {26, 17}, {15, 13}}, {{15, 10}, {2, 15}, {15, 19}, {15, 5}}},
        {"negative xx is the same glyph", {-2, 1, 0, 0, 0, 0}, 0, false, {{15, 15}, {4, 15}}, {{15, 10}, {2, 15}}},
        {"not flipped", {2, 1, 0, 0, 0, 0}, 0, true, {{15, 5}, {4, 5}}, {{15, 15}, {15, 0}}},
        {"box along y", {1, 2, 0, 0, 0, 0}, 0, false, {{15, 15}, {15, 4}, {13, 15}}, {{4, 15}, {11, 15}, {19, 15}}},
        {"ellipse", {2, 1, 0, 0, 0, 0}, 1, false, {{15, 15}, {4, 15}, {15, 13}}, {{4, 12}, {26, 17}}},
        {"unknown glyph", {2, 1, 0, 0, 0, 0}, 2, false, {}, {{15, 15}, {4, 15}}},
    };
    for (const Case& c : cases) {
        // The other voxels hold a zero tensor, which must leave no mark; a stray glyph there would
        // colour some of the outside points.
        makeField(4, 2, 1, [&](int x, int y, int) { return x == 1 && y == 0 ? c.tensor : Tensor{}; });
        TensorRenderer2D tensors;
        prepare(tensors, c.glyph, 3.0);
        QImage image = blank(40, 20);
        // The last two arguments are the direction, 2 for a slice across z, and the slice, counted
        // from 1.
        paintTensorGlyphs2D(tensors, image, image.rect(), c.direct, 2, 1);
        for (const QPoint& p : c.inside)
            EXPECT_EQ(image.pixel(p), blue) << c.what << " at " << p.x() << "," << p.y();
        for (const QPoint& p : c.outside)
            EXPECT_EQ(image.pixel(p), white) << c.what << " at " << p.x() << "," << p.y();
        TS::instance().clearVolumeFields();
    }
}

TEST_F(TensorRenderer2DTest, ColourRunsFromBlueToRedWithTheBlocksProduct)
{
    // Isotropic 1 and 2: products 1 and 8, the lowest and the highest.
    makeField(2, 1, 1, [](int x, int, int) {
        // The picture is 20 pixels a voxel, so the pixels (10, 10) and (30, 10) checked below are
        // the middles of the two voxels.
        const double s = x == 0 ? 1.0 : 2.0;
        return Tensor{s, s, s, 0, 0, 0};
    });
    TensorRenderer2D tensors;
    prepare(tensors, 0, 3.0);
    QImage image = blank(40, 20);
    paintTensorGlyphs2D(tensors, image, image.rect(), false, 2, 1);
    EXPECT_EQ(image.pixel(10, 10), blue);
    EXPECT_EQ(image.pixel(30, 10), red);
}

TEST_F(TensorRenderer2DTest, ClipRangeKeepsGlyphsThatReachIntoIt)
{
    // Isotropic glyphs of reach 2 voxels on an 8 x 1 slice: the clip range
    // 4..5 along x keeps the blocks centred at 3 to 6.
    makeField(8, 1, 1, [](int, int, int) { return Tensor{1, 1, 1, 0, 0, 0}; });
    TensorRenderer2D tensors;
    prepare(tensors, 0, 3.0);
    tensors.clipping[0].set(4, 5);
    tensors.clipping[0].set(true);
    QImage image = blank(80, 10);
    paintTensorGlyphs2D(tensors, image, image.rect(), false, 2, 1);
    // At 10 pixels a voxel these are the middles of voxels 3 to 6, for example 35 = 3 * 10 + 5.
    // The tensors are all alike, so the glyphs are blue.
    for (int x : {35, 45, 55, 65})
        EXPECT_EQ(image.pixel(x, 5), blue) << x;
    // Voxels 0, 1, 2 and 7: white here means that their own glyphs are gone and that no kept glyph
    // spreads this far.
    for (int x : {5, 15, 25, 75})
        EXPECT_EQ(image.pixel(x, 5), white) << x;
}

TEST_F(TensorRenderer2DTest, SliceAcrossXUsesTheFieldAlongTheViewsAxes)
{
    // Direction 0 shows (y, z); a tensor long along z at (x 0, y 1, z 0)
    // stands upright over that voxel, and the other layer shows nothing.
    makeField(2, 4, 2, [](int x, int y, int z) { return x == 0 && y == 1 && z == 0 ? Tensor{0, 1, 2, 0, 0, 0} : Tensor{}; });
    TensorRenderer2D tensors;
    prepare(tensors, 0, 3.0);
    QImage image = blank(40, 20);
    paintTensorGlyphs2D(tensors, image, image.rect(), false, 0, 1);
    // Voxel y 1, z 0 has its middle at (15, 15), since z grows upwards. The long half size of 12
    // pixels reaches up past (15, 4), while (4, 15) would be blue only if the glyph lay along y.
    EXPECT_EQ(image.pixel(15, 15), blue);
    EXPECT_EQ(image.pixel(15, 4), blue);
    EXPECT_EQ(image.pixel(4, 15), white);

    // Slice 2 is the layer x = 1, where the tensors are zero, so the whole picture has to stay
    // white.
    QImage other = blank(40, 20);
    paintTensorGlyphs2D(tensors, other, other.rect(), false, 0, 2);
    EXPECT_EQ(other, blank(40, 20));
}

TEST_F(TensorRenderer2DTest, NothingWithoutTheSixComponentsOrAStructure)
{
    makeField(4, 2, 1, [](int, int, int) { return Tensor{2, 1, 0, 0, 0, 0}; });
    TensorRenderer2D tensors;
    prepare(tensors, 0, 3.0);
    tensors.direction.set(QStringLiteral("U"));
    QImage image = blank(40, 20);
    paintTensorGlyphs2D(tensors, image, image.rect(), false, 2, 1);
    EXPECT_EQ(image, blank(40, 20));

    // The name is valid again, so the missing structure is the only reason left for an empty
    // picture. The same image can be used because the first call left it blank.
    tensors.direction.set(QStringLiteral("T"));
    TS::instance().deleteVG();
    paintTensorGlyphs2D(tensors, image, image.rect(), false, 2, 1);
    EXPECT_EQ(image, blank(40, 20));
}

TEST_F(TensorRenderer2DTest, SlicePictureCarriesTheShownGlyphs)
{
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    // Green for colour 0 cannot be mistaken for the blue of the glyph.
    ColorOptions::instance().colors.userColors[0] = {0, 200, 0};
    Renderer2D& r = Renderer2D::instance();
    r.setKeepZoom(true);
    r.contourView().shown().set(false);
    r.structureRenderer().shown().set(true);
    r.materialLegend().shown().set(false);
    r.logo().shown().set(false);
    // With the texts, legend, logo and dimension box off, the picture is the bare slice: 4 x 2
    // voxels at 8 pixels give the 32 x 16 asserted below.
    for (VarBool* s : {&r.statusBar().userInfoShown, &r.statusBar().dateInfoShown, &r.statusBar().directionInfoShown,
                       &r.statusBar().depthInfoShown, &r.statusBar().structureTitleShown})
        s->set(false);
    r.dimBox().shown().set(false);
    r.state().orientation.set(0);
    r.state().direction.set(2);
    r.state().slice.set(1);
    makeField(4, 2, 1, [](int x, int y, int) { return x == 1 && y == 0 ? Tensor{2, 1, 0, 0, 0, 0} : Tensor{}; });
    r.slotGeometryChanged();
    r.state().scaleShift.set(3);  // 8 pixels a voxel
    prepare(r.tensorRenderer(), 0, 3.0);

    r.tensorRenderer().shown().set(false);
    const QImage* image = r.getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(32, 16));
    // Read before the glyphs are switched on, as the colour of the bare structure to compare with
    // afterwards.
    const QRgb structure = image->pixel(12, 12);

    r.tensorRenderer().shown().set(true);
    image = r.getImage();
    ASSERT_NE(image, nullptr);
    // Voxel (1, 0) lies in pixels 8..15 of the lower row.
    EXPECT_EQ(image->pixel(12, 12), blue);
    // Voxel (1, 1) lies above the glyph's voxel. At 8 pixels a voxel the glyph's short half size
    // is 2.4 pixels about row 12, so row 4 keeps the structure's colour.
    EXPECT_EQ(image->pixel(12, 4), structure);
    // The renderer is a singleton, so the glyphs are hidden again for whatever uses it next.
    r.tensorRenderer().shown().set(false);
}

}  // namespace
}  // namespace tessaro
