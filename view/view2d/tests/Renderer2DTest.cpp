#include "view/view2d/Renderer2D.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/RenderModel2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// A fresh structure in memory with chosen colours: pore red, fibre green.
class Renderer2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSColors& colors = ColorOptions::instance().colors;
        colors.setScheme(QStringLiteral("USER_DEFINED"));
        colors.userColors[0] = {200, 0, 0};
        colors.userColors[1] = {0, 200, 0};
        colors.backgroundColor = {0, 0, 255};
        for (int id = 0; id < 16; ++id)
            ColorOptions::instance().visibility.setVisible(id, true);
        Renderer2D& r = Renderer2D::instance();
        r.setKeepZoom(true);
        r.contourView().shown().set(false);
        r.structureRenderer().shown().set(true);
        r.state().scaleShift.set(0);
        r.state().orientation.set(0);
        r.state().direction.set(2);
        r.state().slice.set(1);
    }
    void TearDown() override
    {
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

    // nx x ny x nz, material 1 where x < ny - y (a triangle in each z-layer).
    static void makeStructure(int nx, int ny, int nz)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, x < ny - y ? 1 : 0);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
};

constexpr QRgb pore = 0xffc80000u;
constexpr QRgb fibre = 0xff00c800u;

TEST_F(Renderer2DTest, SliceShowsMaterialColoursWithTheHighestRowOnTop)
{
    makeStructure(3, 2, 1);
    const QImage* image = Renderer2D::instance().getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(3, 2));
    // Top row is y = 1: fibre only at x = 0; bottom row y = 0: x = 0, 1.
    const QRgb expected[2][3] = {{fibre, pore, pore}, {fibre, fibre, pore}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image->pixel(x, y), expected[y][x]) << x << "," << y;

    Renderer2D::instance().state().orientation.set(1);
    image = Renderer2D::instance().getImage();
    EXPECT_EQ(image->pixel(1, 0), fibre);
    EXPECT_EQ(image->pixel(1, 1), pore);

    // A hidden material shows the background.
    ColorOptions::instance().visibility.setVisible(1, false);
    image = Renderer2D::instance().getImage();
    EXPECT_EQ(image->pixel(0, 0), 0xff0000ffu);
}

TEST_F(Renderer2DTest, DirectionZoomAndSliceRangeFollowTheStructure)
{
    EXPECT_EQ(Renderer2D::instance().getImage(), nullptr);
    Renderer2DState& state = Renderer2D::instance().state();
    state.slice.set(1000);
    QString message;
    EXPECT_TRUE(state.slice.checkCondition(message));

    makeStructure(100, 50, 20);
    state.direction.set(1);
    Renderer2D& r = Renderer2D::instance();
    EXPECT_EQ(r.imageWidth(), 100);
    EXPECT_EQ(r.imageHeight(), 20);
    state.slice.set(51);
    EXPECT_FALSE(state.slice.checkCondition(message));
    EXPECT_EQ(message, QStringLiteral("Slice = 51 but must be between 1 and 50!"));

    state.direction.set(2);
    state.scaleShift.set(1);
    EXPECT_EQ(r.imageWidth(), 200);
    state.scaleShift.set(-1);
    makeStructure(5, 4, 1);
    EXPECT_EQ(r.imageWidth(), 2);
    const QImage* image = r.getImage();
    ASSERT_NE(image, nullptr);
    // Pixels show voxels 0 and 2 of the top row kept (y = 3): x < 1 is fibre.
    EXPECT_EQ(image->pixel(0, 0), fibre);
    EXPECT_EQ(image->pixel(1, 0), pore);
}

TEST_F(Renderer2DTest, ContourLinesDarkenByTheDistanceToTheNearestLevel)
{
    makeStructure(2, 1, 1);
    // Hidden materials let the field show through.
    ColorOptions::instance().visibility.setVisible(0, false);
    ColorOptions::instance().visibility.setVisible(1, false);
    auto colour = std::make_unique<VolumeField>(2, 1, 1, VolumeField::CENTERED);
    colour->setName(QStringLiteral("P"));
    colour->values[0] = 0.0f;
    colour->values[1] = 1.0f;
    colour->updateRange();
    auto lines = std::make_unique<VolumeField>(2, 1, 1, VolumeField::CENTERED);
    lines->setName(QStringLiteral("L"));
    lines->values[0] = 0.0f;  // on a level: black
    lines->values[1] = 0.5f;  // halfway with one interval: 1 - e^-1
    lines->updateRange();
    lines->max = 1.0f;
    TS::instance().setVolumeField(std::move(colour), 0);
    TS::instance().setVolumeField(std::move(lines), 1);

    ContourViewRenderer& contour = Renderer2D::instance().contourView();
    contour.shown().set(true);
    contour.colorField.set(QStringLiteral("P"));
    contour.linesField.set(QStringLiteral("L"));
    contour.numberOfLines.set(1);
    contour.useClipping.set(false);
    contour.colorSettings().setThresholds(0.0, 1.0);
    const QImage* image = Renderer2D::instance().getImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel(0, 0), 0xff000000u);
    const QRgb top = contour.colorSettings().colorAt(1.0);
    const double k = 1.0 - std::exp(-1.0);
    EXPECT_EQ(qRed(image->pixel(1, 0)), static_cast<int>(qRed(top) * k));
    EXPECT_EQ(qGreen(image->pixel(1, 0)), static_cast<int>(qGreen(top) * k));

    // Only values in the window are coloured; the rest keeps the structure
    // image, here the background of the hidden material.
    contour.linesField.set(QString());
    contour.useClipping.set(true);
    contour.lowerIsovalue.set(0.0);
    contour.upperIsovalue.set(0.0);
    image = Renderer2D::instance().getImage();
    EXPECT_EQ(image->pixel(0, 0), contour.colorSettings().colorAt(0.0) | 0xff000000u);
    EXPECT_EQ(image->pixel(1, 0), 0xff0000ffu);
}

TEST_F(Renderer2DTest, SnapshotReadsWhatTheRendererWrites)
{
    Renderer2DState& state = Renderer2D::instance().state();
    state.direction.set(1);
    state.slice.set(7);
    SettingsMap map;
    Renderer2D::instance().write(map);
    EXPECT_EQ(map.getInt(QStringLiteral("Slice")), 7);
    EXPECT_TRUE(map.contains(QStringLiteral("StructureShown")));
    EXPECT_TRUE(map.contains(QStringLiteral("ContourViewShown")));

    RenderModel2D model;
    model.read(map, 5);
    EXPECT_EQ(model.state.direction.value(), 1);
    EXPECT_EQ(model.state.slice.value(), 7);
    QString message;
    EXPECT_TRUE(model.check(message));
    model.state.direction.set(3);
    EXPECT_FALSE(model.check(message));
    EXPECT_EQ(message, QStringLiteral("Direction = 3 but must be between 0 and 2!"));
}

}  // namespace
}  // namespace tessaro
