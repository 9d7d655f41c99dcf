#include "view/view2d/Renderer2D.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/tests/LogCapture.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "view/state/ColorOptions.h"
#include "view/overlays/ArrowRendererState.h"
#include "view/view2d/RenderModel2D.h"
#include "view/viewers/colormaps/ColorBar2D.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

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
        // Picture only: no legend, logo or status strip around it.
        r.materialLegend().shown().set(false);
        r.logo().shown().set(false);
        for (VarBool* s : {&r.statusBar().userInfoShown, &r.statusBar().dateInfoShown, &r.statusBar().directionInfoShown,
                             &r.statusBar().depthInfoShown, &r.statusBar().structureTitleShown})
            s->set(false);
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
    EXPECT_TRUE(state.slice.checkPreconditions(message));

    makeStructure(100, 50, 20);
    state.direction.set(1);
    Renderer2D& r = Renderer2D::instance();
    EXPECT_EQ(r.imageWidth(), 100);
    EXPECT_EQ(r.imageHeight(), 20);
    state.slice.set(51);
    EXPECT_FALSE(state.slice.checkPreconditions(message));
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

TEST_F(Renderer2DTest, FieldSlicePixelsTakeTheMapColourOfTheirVoxelInEveryDirection)
{
    makeStructure(3, 4, 5);
    auto colour = std::make_unique<VolumeField>(3, 4, 5, VolumeField::CENTERED);
    colour->setName(QStringLiteral("P"));
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                colour->values[static_cast<std::size_t>((z * 4 + y) * 3 + x)] = float(x + 10 * y + 100 * z);
    colour->updateRange();
    TS::instance().setVolumeField(std::move(colour), 0);
    ContourViewRenderer& contour = Renderer2D::instance().contourView();
    contour.colorField.set(QStringLiteral("P"));
    contour.useClipping.set(false);
    contour.colorSettings().setThresholds(0.0, 432.0);
    const int n[3] = {3, 4, 5};
    for (int direction = 0; direction < 3; ++direction) {
        const int a = sliceAxis(direction, 0), u = sliceAxis(direction, 1), v = sliceAxis(direction, 2);
        const int layer = n[a] - 2;
        std::vector<QRgb> pixels(static_cast<std::size_t>(n[u] * n[v]), 0u);
        ASSERT_TRUE(contour.fillContourImage(pixels.data(), direction, layer + 1));
        for (int iv = 0; iv < n[v]; ++iv)
            for (int iu = 0; iu < n[u]; ++iu) {
                int p[3];
                p[a] = layer;
                p[u] = iu;
                p[v] = iv;
                const double value = p[0] + 10 * p[1] + 100 * p[2];
                // The vertical axis runs upwards: row 0 is the top.
                EXPECT_EQ(pixels[static_cast<std::size_t>((n[v] - 1 - iv) * n[u] + iu)],
                          contour.colorSettings().colorAt(value))
                    << "direction " << direction << " voxel " << p[0] << "," << p[1] << "," << p[2];
            }
    }
}

TEST_F(Renderer2DTest, FieldShowsThroughHiddenMaterialsInEveryDirection)
{
    makeStructure(3, 4, 5);
    ColorOptions::instance().visibility.setVisible(0, false);
    auto colour = std::make_unique<VolumeField>(3, 4, 5, VolumeField::CENTERED);
    colour->setName(QStringLiteral("P"));
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                colour->values[static_cast<std::size_t>((z * 4 + y) * 3 + x)] = float(x + 10 * y + 100 * z);
    colour->updateRange();
    TS::instance().setVolumeField(std::move(colour), 0);
    Renderer2D& r = Renderer2D::instance();
    ContourViewRenderer& contour = r.contourView();
    contour.shown().set(true);
    contour.colorField.set(QStringLiteral("P"));
    contour.useClipping.set(false);
    contour.colorSettings().setThresholds(0.0, 432.0);
    const int n[3] = {3, 4, 5};
    for (int direction = 0; direction < 3; ++direction) {
        r.state().direction.set(direction);
        const int a = sliceAxis(direction, 0), u = sliceAxis(direction, 1), v = sliceAxis(direction, 2);
        r.state().slice.set(n[a] - 1);
        const QImage* image = r.getImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->size(), QSize(n[u], n[v])) << direction;
        for (int row = 0; row < n[v]; ++row)
            for (int col = 0; col < n[u]; ++col) {
                int p[3];
                p[a] = n[a] - 2;
                p[u] = col;
                p[v] = n[v] - 1 - row;
                const bool solid = p[0] < 4 - p[1];
                const QRgb expected =
                    solid ? fibre : contour.colorSettings().colorAt(p[0] + 10 * p[1] + 100 * p[2]) | 0xff000000u;
                EXPECT_EQ(image->pixel(col, row), expected)
                    << "direction " << direction << " voxel " << p[0] << "," << p[1] << "," << p[2];
            }
    }
}

// The picture against a voxel-by-voxel reference: odd width, so bytes hold
// pore and fibre side by side; the field shows through hidden pores, the clip
// window leaves part of them in background; one voxel selected; both
// orientations, zoom 1 and 4, every direction; then the same with pores shown.
TEST_F(Renderer2DTest, SlicePictureEqualsAVoxelByVoxelReference)
{
    const int n[3] = {5, 4, 3};
    makeStructure(n[0], n[1], n[2]);
    ColorOptions::instance().visibility.setVisible(0, false);
    const auto valueAt = [](int x, int y, int z) { return float(x + 10 * y + 100 * z); };
    auto colour = std::make_unique<VolumeField>(n[0], n[1], n[2], VolumeField::CENTERED);
    colour->setName(QStringLiteral("P"));
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x)
                colour->values[static_cast<std::size_t>((z * n[1] + y) * n[0] + x)] = valueAt(x, y, z);
    colour->updateRange();
    TS::instance().setVolumeField(std::move(colour), 0);
    Renderer2D& r = Renderer2D::instance();
    ContourViewRenderer& contour = r.contourView();
    contour.shown().set(true);
    contour.colorField.set(QStringLiteral("P"));
    contour.colorSettings().setThresholds(0.0, 234.0);
    contour.useClipping.set(true);
    contour.lowerIsovalue.set(3.0);
    contour.upperIsovalue.set(215.0);
    const VG& vg = *TS::instance().getVG();
    const std::array<std::int32_t, 3> selected{3, 2, 1};
    const QRgb background = qRgb(0, 0, 255);
    for (bool poresShown : {false, true})
        for (int direction = 0; direction < 3; ++direction)
            for (int shift : {0, 2})
                for (int orientation : {0, 1}) {
                    ColorOptions::instance().visibility.setVisible(0, poresShown);
                    r.state().direction.set(direction);
                    r.state().scaleShift.set(shift);
                    r.state().orientation.set(orientation);
                    const int a = sliceAxis(direction, 0), u = sliceAxis(direction, 1), v = sliceAxis(direction, 2);
                    r.state().slice.set(selected[static_cast<std::size_t>(a)] + 1);
                    TS::instance().selectedVoxels = {selected};
                    const QImage* image = r.getImage();
                    TS::instance().selectedVoxels.clear();
                    ASSERT_NE(image, nullptr);
                    const int k = 1 << shift;
                    ASSERT_EQ(image->size(), QSize(n[u] * k, n[v] * k));
                    for (int y = 0; y < image->height(); ++y)
                        for (int x = 0; x < image->width(); ++x) {
                            int p[3];
                            p[a] = selected[static_cast<std::size_t>(a)];
                            p[u] = x / k;
                            p[v] = orientation == 1 ? y / k : n[v] - 1 - y / k;
                            const bool isSelected = p[0] == selected[0] && p[1] == selected[1] && p[2] == selected[2];
                            // The outline lies on the selected cell's border.
                            const int cellX = selected[static_cast<std::size_t>(u)] * k;
                            const int vs = selected[static_cast<std::size_t>(v)];
                            const int cellY = (orientation == 1 ? vs : n[v] - 1 - vs) * k;
                            if (x >= cellX - 1 && x <= cellX + k && y >= cellY - 1 && y <= cellY + k &&
                                !(isSelected && k > 2 && x > cellX && x < cellX + k - 1 && y > cellY &&
                                  y < cellY + k - 1))
                                continue;
                            const float value = valueAt(p[0], p[1], p[2]);
                            QRgb expected = vg.get(p[0], p[1], p[2]) == 1 ? fibre
                                            : poresShown                  ? pore
                                            : value >= 3.0f && value <= 215.0f
                                                ? contour.colorSettings().colorAt(value) | 0xff000000u
                                                : background;
                            if (isSelected)
                                expected = qRgb(int(0.75f * 0 + 0.25f * qRed(expected)),
                                                int(0.75f * 230 + 0.25f * qGreen(expected)),
                                                int(0.75f * 255 + 0.25f * qBlue(expected)));
                            ASSERT_EQ(image->pixel(x, y), expected)
                                << "pores " << poresShown << " direction " << direction << " zoom " << shift
                                << " orientation " << orientation << " pixel " << x << "," << y;
                        }
                }
}

// The field's rows against the map's own lookup, value by value: floats on
// both sides of every step of the index, of the range ends and of the clip
// bounds, far values, the infinities and NaN. Thresholds with inexact
// bounds, inverted, with an offset too large for single precision, and an
// empty range; rows along x and rows along y (read with a stride).
TEST_F(Renderer2DTest, FieldRowsTakeTheMapsEntryOnBothSidesOfEveryStep)
{
    ContourViewRenderer& contour = Renderer2D::instance().contourView();
    const std::vector<std::array<float, 3>> savedColors = contour.colorSettings().colors();
    // Distinct entries, so an index one off shows.
    const int entries = 200;
    std::vector<std::array<float, 3>> table;
    for (int k = 0; k < entries; ++k)
        table.push_back({(k + 0.5f) / 255.0f, 0.5f, float(k % 3) / 2.0f});
    contour.colorSettings().setColors(table);
    for (int id = 0; id < 16; ++id)
        ColorOptions::instance().visibility.setVisible(id, false);
    Renderer2D::instance().colorBar().shown().set(false);
    const QRgb background = qRgb(0, 0, 255);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        double lower, upper;
        bool clip;
        double clipLow, clipHigh;
    } cases[] = {
        {0.0, 432.0, false, 0.0, 0.0},
        {-3.7, 1300.1, true, 17.3, 1000.9},
        {5.0, -5.0, true, -4.9, 4.1},
        {1e7, 1e7 + 3.0, false, 0.0, 0.0},
        {0.25, 0.25, true, 0.2, 0.3},
    };
    for (const auto& c : cases) {
        std::vector<float> values;
        const auto around = [&values](double x) {
            const float f = static_cast<float>(x);
            values.insert(values.end(), {std::nextafter(f, -inf), f, std::nextafter(f, inf)});
        };
        // Every step, and steps beyond both ends.
        for (double k = -3.0; k < entries + 3; k += 1.0)
            around(c.lower + (c.upper - c.lower) * k / (entries - 1));
        for (double k : {-1.5, entries + 0.5})
            around(c.lower + (c.upper - c.lower) * k / (entries - 1));
        for (double x : {c.lower, c.upper, c.clipLow, c.clipHigh})
            around(x);
        values.insert(values.end(), {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f, -0.0f});
        const int n = static_cast<int>(values.size());
        // Direction 2 reads the row along x; direction 0 along y, where the
        // second x column holds values that must not be read.
        for (int direction : {2, 0}) {
            const int nx = direction == 2 ? n : 2;
            const int ny = direction == 2 ? 1 : n;
            makeStructure(nx, ny, 1);
            auto field = std::make_unique<VolumeField>(nx, ny, 1, VolumeField::CENTERED);
            field->setName(QStringLiteral("P"));
            for (int i = 0; i < n; ++i) {
                if (direction == 2) {
                    field->values[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
                } else {
                    field->values[static_cast<std::size_t>(2 * i)] = values[static_cast<std::size_t>(i)];
                    field->values[static_cast<std::size_t>(2 * i + 1)] = 1e9f;
                }
            }
            field->updateRange();
            TS::instance().setVolumeField(std::move(field), 0);
            contour.shown().set(true);
            contour.colorField.set(QStringLiteral("P"));
            contour.colorSettings().setThresholds(c.lower, c.upper);
            contour.useClipping.set(c.clip);
            contour.lowerIsovalue.set(c.clipLow);
            contour.upperIsovalue.set(c.clipHigh);
            Renderer2D::instance().state().direction.set(direction);
            Renderer2D::instance().state().slice.set(1);
            const QImage* image = Renderer2D::instance().getImage();
            ASSERT_NE(image, nullptr);
            // The picture's row over the 70-pixel status strip.
            ASSERT_EQ(image->size(), QSize(n, 1 + 70));
            for (int i = 0; i < n; ++i) {
                const float v = values[static_cast<std::size_t>(i)];
                const QRgb expected = c.clip && !(v >= c.clipLow && v <= c.clipHigh) ? background
                                      : std::isnan(v) ? contour.colorSettings().rgbTable()[0] | 0xff000000u
                                                      : contour.colorSettings().colorAt(v) | 0xff000000u;
                EXPECT_EQ(image->pixel(i, 0), expected)
                    << "range " << c.lower << ".." << c.upper << " direction " << direction << " value "
                    << double(v) << " at " << i;
            }
        }
    }
    contour.colorSettings().setColors(savedColors);
}

// Where the colour and lines fields are smaller than the structure, the
// columns and rows past them repeat their last one; lines darken the clip's
// background too. The picture against the field's pixel-by-pixel filling,
// along x with an odd width (bytes of one shown and one hidden voxel) and
// along y.
TEST_F(Renderer2DTest, FieldRowsPastTheFieldsExtentAndUnderLinesEqualThePixelReference)
{
    ColorOptions::instance().visibility.setVisible(0, false);
    Renderer2D& r = Renderer2D::instance();
    r.colorBar().shown().set(false);
    ContourViewRenderer& contour = r.contourView();
    const QRgb background = qRgb(0, 0, 255);
    const int w = 11;
    const int h = 4;
    const struct
    {
        int direction;
        std::array<int, 3> grid, colourField, linesField;
    } cases[] = {
        {2, {w, h, 1}, {7, h, 1}, {8, h + 1, 1}},
        {0, {2, w, h}, {2, 6, h}, {2, 8, h - 1}},
    };
    for (const auto& c : cases) {
        // In-plane (i, j) is voxel (i, j, 0) or (0, i, j); fibre on a
        // diagonal pattern.
        const auto voxel = [&c](int i, int j) {
            return c.direction == 2 ? std::array<int, 3>{i, j, 0} : std::array<int, 3>{0, i, j};
        };
        auto vg = std::make_unique<VG>();
        vg->resize(c.grid[0], c.grid[1], c.grid[2]);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const std::array<int, 3> p = voxel(i, j);
                vg->set(p[0], p[1], p[2], (3 * i + j) % 4 == 0 ? 1 : 0);
            }
        TS::instance().setVG(std::move(vg), 1e-6);
        const auto makeField = [](const QString& name, const std::array<int, 3>& n, auto value) {
            auto field = std::make_unique<VolumeField>(n[0], n[1], n[2], VolumeField::CENTERED);
            field->setName(name);
            for (int z = 0; z < n[2]; ++z)
                for (int y = 0; y < n[1]; ++y)
                    for (int x = 0; x < n[0]; ++x)
                        field->values[static_cast<std::size_t>((z * n[1] + y) * n[0] + x)] = value(x, y, z);
            field->updateRange();
            return field;
        };
        TS::instance().setVolumeField(
            makeField(QStringLiteral("P"), c.colourField, [](int x, int y, int z) { return 3.0f * x + 7.0f * y + 5.0f * z + 0.5f; }),
            0);
        TS::instance().setVolumeField(
            makeField(QStringLiteral("L"), c.linesField, [](int x, int y, int z) { return 0.37f * float(x * x + y + z); }),
            1);
        contour.shown().set(true);
        contour.colorField.set(QStringLiteral("P"));
        contour.linesField.set(QStringLiteral("L"));
        contour.numberOfLines.set(3);
        contour.colorSettings().setThresholds(1.0, 50.0);
        contour.useClipping.set(true);
        contour.lowerIsovalue.set(4.5);
        contour.upperIsovalue.set(40.0);
        r.state().direction.set(c.direction);
        r.state().slice.set(1);
        const QImage* image = r.getImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->size(), QSize(w, h));
        std::vector<QRgb> reference(static_cast<std::size_t>(w * h), background);
        ASSERT_TRUE(contour.fillContourImage(reference.data(), c.direction, 1));
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const std::array<int, 3> p = voxel(col, h - 1 - row);
                const bool solid = TS::instance().getVG()->get(p[0], p[1], p[2]) == 1;
                const QRgb field = reference[static_cast<std::size_t>(row * w + col)] | 0xff000000u;
                EXPECT_EQ(image->pixel(col, row), solid ? fibre : field)
                    << "direction " << c.direction << " pixel " << col << "," << row;
            }
        contour.linesField.set(QString());
    }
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

TEST_F(Renderer2DTest, SelectedVoxelIsTintedAndOutlinedInItsSliceOnly)
{
    makeStructure(3, 2, 2);
    Renderer2D& r = Renderer2D::instance();
    r.state().scaleShift.set(2);  // 4 x 4 pixels a voxel
    TS& ts = TS::instance();
    // (0, 1, 0) in this slice, (1, 0, 1) in the next one, and a stale entry
    // of a larger structure that must be skipped.
    ts.selectedVoxels = {{0, 1, 0}, {1, 0, 1}, {7, 9, 0}};
    const QImage* image = r.getImage();
    ts.selectedVoxels.clear();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(12, 8));
    // trunc(0.75 * (0, 230, 255) + 0.25 * (0, 200, 0)) = (0, 222, 191).
    EXPECT_EQ(image->pixel(1, 1), qRgb(0, 222, 191));
    EXPECT_EQ(image->pixel(2, 2), qRgb(0, 222, 191));
    // The outline runs along the voxel's pixel border.
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 3), QPoint(4, 4)})
        EXPECT_EQ(image->pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    // Untouched voxels of this slice.
    EXPECT_EQ(image->pixel(6, 6), fibre);
    EXPECT_EQ(image->pixel(10, 2), pore);

    r.state().slice.set(2);
    ts.selectedVoxels = {{0, 1, 0}};
    image = r.getImage();
    ts.selectedVoxels.clear();
    EXPECT_EQ(image->pixel(1, 1), fibre);
    EXPECT_EQ(image->pixel(0, 0), fibre);
}

// Each selected object that holds a voxel's centre tints the voxel once
// more: where two selected spheres overlap it is tinted twice.
TEST_F(Renderer2DTest, EverySelectedObjectHoldingAVoxelTintsIt)
{
    makeStructure(3, 2, 1);
    TS& ts = TS::instance();
    const Vec3<double> centre(0.5e-6, 0.5e-6, 0.5e-6);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(centre, 0.4e-6));  // voxel (0, 0) only
    objects.push_back(std::make_unique<SphereTAD>(centre, 1.2e-6));  // and its two face neighbours
    ts.setTADObjects(std::move(objects));
    ts.setTADState(0);
    ts.selectedTadObjects = {0, 1};
    const QImage* image = Renderer2D::instance().getImage();
    ts.selectedTadObjects.clear();
    ts.clearTAD();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(3, 2));
    // Once: trunc(0.75 (0, 230, 255) + 0.25 (0, 200, 0)) = (0, 222, 191);
    // twice: trunc(0.75 (0, 230, 255) + 0.25 (0, 222, 191)) = (0, 228, 239).
    EXPECT_EQ(image->pixel(0, 1), qRgb(0, 228, 239));
    EXPECT_EQ(image->pixel(1, 1), qRgb(0, 222, 191));
    EXPECT_EQ(image->pixel(0, 0), qRgb(0, 222, 191));
    EXPECT_EQ(image->pixel(1, 0), pore);
}

// Object voxels are found with the voxel length the structure was taken
// with at the last geometry change, not one a later domain brings along.
TEST_F(Renderer2DTest, ObjectTintUsesTheVoxelLengthOfTheLastGeometryChange)
{
    makeStructure(3, 2, 1);
    TS& ts = TS::instance();
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Holds the centre of voxel (0, 0) at 1 um, no voxel centre at 2 um.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(0.5e-6, 0.5e-6, 0.5e-6), 0.4e-6));
    ts.setTADObjects(std::move(objects));
    ts.setTADState(0);
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), 3, 2, 1, 2e-6, {false, false, false});
    ts.setDomain(std::move(domain));
    ASSERT_DOUBLE_EQ(ts.getVoxelLength(), 2e-6);
    ts.selectedTadObjects = {0};
    const QImage* image = Renderer2D::instance().getImage();
    ts.selectedTadObjects.clear();
    ts.clearTAD();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), QSize(3, 2));
    EXPECT_EQ(image->pixel(0, 1), qRgb(0, 222, 191));
    EXPECT_EQ(image->pixel(1, 1), fibre);
}

TEST_F(Renderer2DTest, SliceToVoxelPlacesTheNormalCoordinate)
{
    makeStructure(4, 4, 4);
    Renderer2D& r = Renderer2D::instance();
    r.state().slice.set(3);
    const struct
    {
        int direction;
        std::array<int, 3> voxel;
    } cases[] = {{0, {2, 1, 0}}, {1, {1, 2, 0}}, {2, {1, 0, 2}}};
    for (const auto& c : cases) {
        r.state().direction.set(c.direction);
        EXPECT_EQ(r.sliceToVoxel(1, 0), c.voxel) << c.direction;
    }
}

TEST_F(Renderer2DTest, StatusStripAndLegendFrameThePicture)
{
    // Every switch of the strip is off: the strip still stands below a
    // picture of 100 pixels or more.
    Renderer2D& r = Renderer2D::instance();
    makeStructure(99, 2, 1);
    EXPECT_EQ(r.statusBarHeight(), 0);
    const QImage* image = r.getImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(99, 2));

    makeStructure(100, 2, 1);
    EXPECT_EQ(r.statusBarHeight(), 70);
    image = r.getImage();
    ASSERT_EQ(image->size(), QSize(100, 72));
    EXPECT_EQ(r.imageRect(), QRect(0, 0, 100, 2));
    EXPECT_EQ(image->pixel(0, 1), fibre);

    // The legend stands left of the picture; the strip below spans both.
    r.materialLegend().shown().set(true);
    r.colorBar().background.set(std::vector<int>{10, 20, 30});
    image = r.getImage();
    const int legend = image->width() - 100;
    EXPECT_GT(legend, 4);
    EXPECT_EQ(image->height(), 72);
    EXPECT_EQ(r.imageOffset(), QPoint(legend, 0));
    EXPECT_EQ(image->pixel(legend, 1), fibre);
    EXPECT_EQ(image->pixel(legend - 1, 1), qRgb(10, 20, 30));

    // The window's entry hides the strip whatever its switches say.
    r.statusBar().shown.set(false);
    EXPECT_EQ(r.statusBarHeight(), 0);
    EXPECT_EQ(r.getImage()->height(), 2);
    r.statusBar().shown.set(true);
    EXPECT_EQ(r.getImage()->height(), 72);
}

// With all five switches off the strip keeps the slice number at its
// third line, the product text and the scale bar at its right end.
TEST_F(Renderer2DTest, StripWithEverySwitchOffKeepsSliceProductAndScaleBar)
{
    Renderer2D& r = Renderer2D::instance();
    makeStructure(400, 2, 1);
    r.dimBox().shown().set(true);
    ASSERT_EQ(r.statusBarHeight(), 70);
    const QImage image = r.getImage()->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(400, 72));
    const auto lit = [&image](QRect area, auto&& test) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixel(x, y)))
                    return true;
        return false;
    };
    const auto anyLight = [](QRgb p) { return qGray(p) > 128; };
    // The third line ("   Slice:   1") ends at baseline 64 of the strip; the
    // user and date lines above it stay dark.
    EXPECT_TRUE(lit(QRect(2, 2 + 50, 100, 15), anyLight));
    EXPECT_FALSE(lit(QRect(0, 2, 60, 40), anyLight));
    const QImage box = r.dimBox().image().convertToFormat(QImage::Format_RGB32);
    const QPoint boxAt(400 - 16 - box.width(), 2 + (70 - box.height()) / 2);
    EXPECT_EQ(image.copy(QRect(boxAt, box.size())), box);
    // The product text's first part in red, between the line and the box.
    EXPECT_TRUE(lit(QRect(60, 2, boxAt.x() - 60, 70),
                    [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }));
    r.dimBox().shown().set(false);
}

// The third line grows piece by piece only while it fits: once a piece is
// too wide, no later piece follows, even a narrower one that would fit.
TEST_F(Renderer2DTest, StripLineStopsAtThePieceThatNoLongerFits)
{
    Renderer2D& r = Renderer2D::instance();
    const QFontMetrics metrics(QFont(QStringLiteral("Arial"), 8));
    const QString direction = QStringLiteral("Direction: X");
    const QString slice = QStringLiteral("   Slice: 10000");
    const QString depth =
        QStringLiteral("   Depth: ") + QString::number(r.structureRenderer().depth.value()).rightJustified(3);
    const int withDepth = metrics.horizontalAdvance(direction + depth) + 2;
    // The five-digit slice number is wider than the depth piece.
    ASSERT_LT(withDepth, metrics.horizontalAdvance(direction + slice) + 2);
    const int w = std::max(withDepth, 100);
    ASSERT_LT(w, metrics.horizontalAdvance(direction + slice) + 2);

    // Direction 0: the slice runs along x, the picture is ny wide, nz high.
    makeStructure(10000, w, 1);
    r.state().direction.set(0);
    r.state().slice.set(10000);
    r.statusBar().directionInfoShown.set(true);
    r.statusBar().depthInfoShown.set(true);
    ASSERT_EQ(r.statusBarHeight(), 70);
    const QImage image = r.getImage()->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(w, 71));

    // Nothing else fits the narrow strip: it holds the line alone.
    QImage expected(w, 70, QImage::Format_RGB32);
    expected.fill(0u);
    {
        QPainter p(&expected);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Arial"), 8));
        p.drawText(2, 64, direction);
    }
    EXPECT_TRUE(image.copy(0, 1, w, 70) == expected);
    r.statusBar().directionInfoShown.set(false);
    r.statusBar().depthInfoShown.set(false);
}

// The strip's fixed pieces come from a kept picture between slices; the
// strip drawn whole (as under overlays) gives the same pixels, slice after
// slice, and the slice number changes what it shows.
TEST_F(Renderer2DTest, KeptStripEqualsTheStripDrawnWhole)
{
    Renderer2D& r = Renderer2D::instance();
    makeStructure(400, 2, 3);
    r.statusBar().userInfoShown.set(true);
    r.statusBar().directionInfoShown.set(true);
    ASSERT_EQ(r.statusBarHeight(), 70);
    std::vector<QImage> strips;
    for (int slice : {1, 2, 3, 1}) {
        r.state().slice.set(slice);
        r.arrowRenderer().shown().set(false);
        const QImage kept = *r.getImage();
        r.arrowRenderer().shown().set(true);
        const QImage whole = *r.getImage();
        r.arrowRenderer().shown().set(false);
        ASSERT_EQ(kept.size(), QSize(400, 72));
        EXPECT_TRUE(kept == whole) << "slice " << slice;
        strips.push_back(kept.copy(0, 2, 400, 70));
    }
    EXPECT_FALSE(strips[0] == strips[1]);
    EXPECT_FALSE(strips[1] == strips[2]);
    EXPECT_TRUE(strips[0] == strips[3]);
    QImage black(400, 70, QImage::Format_RGB32);
    black.fill(0u);
    EXPECT_FALSE(strips[0] == black);
    r.statusBar().userInfoShown.set(false);
    r.statusBar().directionInfoShown.set(false);
}

// The picture kept between requests (strip, bar, reused rows) after one
// layer changed equals a fresh render of the same state, and its slice
// equals the voxel-by-voxel reference: rows wider than the vector passes,
// an odd width, shown and hidden materials in one row.
TEST_F(Renderer2DTest, PictureAfterALayerChangeEqualsAFreshRender)
{
    const int nx = 301, ny = 6, nz = 3;
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    const auto idAt = [](int x, int y, int z) { return (x * 7 + y * 3 + z) % 5 % 3; };
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(idAt(x, y, z)));
    TS::instance().setVG(std::move(vg), 1e-6);
    const auto valueAt = [](int x, int y, int z) { return float(x + 1000 * y + 7000 * z) * 0.37f; };
    auto field = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                field->values[static_cast<std::size_t>((z * ny + y) * nx + x)] = valueAt(x, y, z);
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 0);
    Renderer2D& r = Renderer2D::instance();
    ContourViewRenderer& contour = r.contourView();
    contour.shown().set(true);
    contour.colorField.set(QStringLiteral("P"));
    contour.colorSettings().setThresholds(-10.0, 7000.0);
    contour.useClipping.set(false);
    r.colorBar().shown().set(true);
    r.colorBar().align.set(1);
    r.logo().shown().set(true);
    // The pixels checked below lie right of a logo in the top-left corner.
    r.logo().align.set(0);
    r.statusBar().directionInfoShown.set(true);
    r.statusBar().depthInfoShown.set(true);
    // Nothing else draws into the strip, so it is kept between pictures.
    r.arrowRenderer().shown().set(false);
    r.tensorRenderer().shown().set(false);
    TSVisibility& visibility = ColorOptions::instance().visibility;
    visibility.setVisible(0, false);
    visibility.setVisible(2, false);
    const TSColors& colors = ColorOptions::instance().colors;

    // A fresh render: a new picture size drops every kept piece.
    const auto fresh = [&r] {
        r.state().scaleShift.set(1);
        r.getImage();
        r.state().scaleShift.set(0);
        return *r.getImage();
    };
    const std::function<void()> changes[] = {
        [&] { r.state().slice.set(2); },
        [&] { r.state().slice.set(3); },
        [&] { r.state().slice.set(1); },
        [&] { r.statusBar().depthInfoShown.set(false); },
        [&] { visibility.setVisible(1, false); },
        [&] { visibility.setVisible(2, true); },
        [&] { r.colorBar().align.set(3); },
        [&] { r.logo().shown().set(false); },
    };
    r.getImage();
    int step = 0;
    for (const auto& change : changes) {
        change();
        const QImage kept = *r.getImage();
        ASSERT_TRUE(kept == fresh()) << "change " << step;
        const int z = r.state().slice.value() - 1;
        ASSERT_EQ(r.imageOffset(), QPoint(0, 0));
        // Right of the logo, which takes a third of the width.
        for (int y = 0; y < ny; ++y)
            for (int x = kept.width() / 3 + 1; x < nx; ++x) {
                const int vy = ny - 1 - y;
                const int id = idAt(x, vy, z);
                const QRgb expected =
                    visibility.isVisible(id)
                        ? qRgb(colors.getMaterialColor(id, 0), colors.getMaterialColor(id, 1),
                               colors.getMaterialColor(id, 2))
                        : contour.colorSettings().colorAt(valueAt(x, vy, z)) | 0xff000000u;
                ASSERT_EQ(kept.pixel(x, y), expected) << "change " << step << " pixel " << x << "," << y;
            }
        ++step;
    }
    r.statusBar().directionInfoShown.set(false);
    r.statusBar().depthInfoShown.set(false);
    r.colorBar().align.set(1);
}

TEST_F(Renderer2DTest, ColourBarBesideOneFieldTakesItsSide)
{
    makeStructure(200, 160, 1);
    auto field = std::make_unique<VolumeField>(200, 160, 1, VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    field->values[0] = 1.0f;
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 0);
    Renderer2D& r = Renderer2D::instance();
    r.contourView().shown().set(true);
    r.contourView().colorField.set(QStringLiteral("P"));
    ColorBar2D& bar = r.colorBar();
    bar.shown().set(true);
    bar.align.set(1);
    bar.stretch.set(0.2f);
    r.sizeChanged();
    EXPECT_EQ(bar.length(), 32);  // 160 * 0.2 rounded down to a multiple of 32
    ASSERT_TRUE(r.colorBarFits());
    r.materialLegend().shown().set(true);
    const QImage* image = r.getImage();
    ASSERT_NE(image, nullptr);
    const int legend = r.imageOffset().x();
    EXPECT_GT(legend, 4);
    EXPECT_EQ(bar.position, QPoint(legend + 200, 0));
    EXPECT_EQ(image->width(), legend + 200 + bar.image().width());
    EXPECT_EQ(image->height(), 160 + 70);

    // A bar longer than the picture's side does not fit.
    bar.align.set(3);
    bar.stretch.set(1.0f);
    r.sizeChanged();
    EXPECT_EQ(bar.length(), 192);
    EXPECT_GT(bar.image().width(), 200);
    EXPECT_FALSE(r.colorBarFits());
    image = r.getImage();
    EXPECT_EQ(image->size(), QSize(legend + 200, 160 + 70));
    r.contourView().colorField.set(QString());
    bar.shown().set(false);
}

// Two loaded fields of the colour field's name are no single field: the
// slice shows the structure alone and no colour bar is added.
TEST_F(Renderer2DTest, TwoFieldsOfOneNameGiveNoOverlayAndNoColourBar)
{
    makeStructure(200, 160, 1);
    ColorOptions::instance().visibility.setVisible(0, false);
    ColorOptions::instance().visibility.setVisible(1, false);
    Renderer2D& r = Renderer2D::instance();
    r.statusBar().shown.set(false);
    const QImage plain = r.getImage()->copy();
    for (int slot = 0; slot < 2; ++slot) {
        auto field = std::make_unique<VolumeField>(200, 160, 1, VolumeField::CENTERED);
        field->setName(QStringLiteral("P"));
        for (std::size_t i = 0; i < 200 * 160; ++i)
            field->values[i] = float(i % 200);
        field->updateRange();
        TS::instance().setVolumeField(std::move(field), slot);
        r.contourView().shown().set(true);
        r.contourView().colorField.set(QString());
        r.contourView().colorField.set(QStringLiteral("P"));
        r.contourView().useClipping.set(false);
        r.contourView().colorSettings().setThresholds(0.0, 199.0);
        r.colorBar().shown().set(true);
        r.colorBar().align.set(1);
        r.colorBar().stretch.set(0.2f);
        r.sizeChanged();
        const QImage* image = r.getImage();
        ASSERT_NE(image, nullptr);
        if (slot == 0) {
            // One field: it shows through the hidden materials, the bar beside.
            EXPECT_TRUE(r.colorBarFits());
            EXPECT_GT(image->width(), 200);
            EXPECT_NE(image->copy(0, 0, 200, 160), plain);
        } else {
            EXPECT_FALSE(r.colorBarFits());
            EXPECT_EQ(image->copy(), plain);
        }
    }
    r.contourView().colorField.set(QString());
    r.colorBar().shown().set(false);
    r.statusBar().shown.set(true);
}

// The bar shows the colour map's range, which follows the field's rounded
// range (0.3..4.2 gives 0..6): ticks from the nice numbers of that range
// with the wanted count of the bar's length, the title the field's name and
// unit, and no two texts on top of each other on any side.
TEST_F(Renderer2DTest, ColourBarTicksFollowTheMapsRangeAndTextsStayApart)
{
    const int n = 640;
    makeStructure(n, n, 1);
    auto field = std::make_unique<VolumeField>(n, n, 1, VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    field->setUnit(QStringLiteral("bar"));
    for (int i = 0; i < n * n; ++i)
        field->values[i] = 0.3f + 3.9f * static_cast<float>(i) / static_cast<float>(n * n - 1);
    field->updateRange();
    field->computeDisplayRange();
    TS::instance().setVolumeField(std::move(field), 0);
    Renderer2D& r = Renderer2D::instance();
    r.contourView().shown().set(true);
    r.contourView().colorField.set(QStringLiteral("P"));
    ColorBar2D& bar = r.colorBar();
    bar.shown().set(true);
    bar.stretch.set(0.4f);
    bar.textSize.set(12);

    const auto values = [&bar] {
        std::vector<double> v;
        for (const ColorBar2D::Label& l : bar.labels())
            v.push_back(l.value);
        return v;
    };
    const auto apart = [&bar](int align) {
        std::vector<QRect> texts{bar.rangeRect(), bar.titleRect()};
        for (const ColorBar2D::Label& l : bar.labels())
            texts.push_back(l.rect);
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].intersects(texts[j]))
                    << "align " << align << ": texts " << i << " and " << j << " overlap";
        EXPECT_TRUE(QRect(QPoint(0, 0), bar.image().size()).contains(bar.rangeRect())) << "align " << align;
    };

    // Horizontal: wanted max(3, 256 / label width / 2) = 3, step
    // niceNumber(niceNumber(6) / 2) = 5. Vertical: wanted 256 / 24 / 2 = 5,
    // step niceNumber(10 / 4) = 2.
    struct Case
    {
        int align;
        std::vector<double> ticks;
    };
    for (const Case& c : {Case{3, {0, 5, 10}}, Case{2, {0, 5, 10}}, Case{0, {0, 2, 4, 6}}, Case{1, {0, 2, 4, 6}}}) {
        bar.align.set(c.align);
        r.sizeChanged();
        ASSERT_EQ(bar.length(), 256) << "align " << c.align;
        bar.image();
        EXPECT_EQ(values(), c.ticks) << "align " << c.align;
        EXPECT_EQ(bar.minText(), QStringLiteral("min: 0.00e+00"));
        EXPECT_EQ(bar.maxText(), QStringLiteral("max: 6.00e+00"));
        EXPECT_EQ(bar.title(), QStringLiteral("P [bar]"));
        ASSERT_FALSE(bar.labels().empty());
        EXPECT_EQ(bar.labels().front().text, QStringLiteral(" 0.00e+00"));
        apart(c.align);
    }

    // 0.12..0.87: the candidates 0 and 1 stay, beyond the strip's ends.
    bar.align.set(3);
    r.contourView().colorSettings().setThresholds(0.12, 0.87);
    r.contourView().colorSettings().update();
    bar.image();
    ASSERT_EQ(values(), (std::vector<double>{0.0, 0.5, 1.0}));
    const auto centre = [](const QRect& rect) { return rect.left() + rect.width() / 2; };
    EXPECT_LT(centre(bar.labels()[0].rect), bar.stripRect().left());
    EXPECT_GT(centre(bar.labels()[2].rect), bar.stripRect().right());
    EXPECT_EQ(bar.labels()[1].text, QStringLiteral(" 5.00e-01"));
    apart(3);

    r.contourView().colorField.set(QString());
    bar.shown().set(false);
}

// The picture composed on several threads, its strip and bar drawn while
// the slice is filled, equals the one composed on one thread with the strip
// and bar drawn after the slice: in every direction (rows along x read as
// packed pairs, rows across the memory order read with a stride), zoomed
// with a lines field, the bar below and the legend, and with a selected
// voxel. Slices large enough to take four threads, fields that change from
// row to row in every direction.
TEST_F(Renderer2DTest, PictureOnSeveralThreadsEqualsThePictureOnOne)
{
    const int nx = 1025, ny = 129, nz = 128;
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    // Blocks of materials 0 to 2, written byte by byte.
    const auto idAt = [](int x, int y, int z) { return (x / 9 + y / 7 + z / 5) % 3; };
    unsigned char* data = vg->data();
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            unsigned char* row = data + ((y * vg->rowStride() + z * vg->planeStride()) >> 1);
            for (int x = 0; x < nx; x += 2)
                row[x / 2] = static_cast<unsigned char>(idAt(x, y, z) | (x + 1 < nx ? idAt(x + 1, y, z) << 4 : 0));
        }
    TS::instance().setVG(std::move(vg), 1e-6);
    ASSERT_EQ(TS::instance().getVG()->get(10, 8, 6), idAt(10, 8, 6));
    const auto makeField = [&](const QString& name, float scale, int slot) {
        auto field = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
        field->setName(name);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    field->values[(static_cast<std::size_t>(z) * ny + y) * nx + x] = scale * float(x / 3 + 2 * y + 3 * z);
        field->updateRange();
        TS::instance().setVolumeField(std::move(field), slot);
    };
    makeField(QStringLiteral("P"), 0.37f, 0);
    makeField(QStringLiteral("L"), 0.011f, 1);
    Renderer2D& r = Renderer2D::instance();
    ContourViewRenderer& contour = r.contourView();
    contour.shown().set(true);
    contour.colorField.set(QStringLiteral("P"));
    contour.colorSettings().setThresholds(10.0, 500.0);
    contour.useClipping.set(false);
    r.colorBar().shown().set(true);
    r.colorBar().align.set(1);
    // A short bar, which in small print fits with its title beside the 128
    // rows normal to x.
    const float stretch = r.colorBar().stretch.value();
    const int textSize = r.colorBar().textSize.value();
    r.colorBar().stretch.set(0.3f);
    r.logo().shown().set(true);
    r.statusBar().directionInfoShown.set(true);
    r.statusBar().depthInfoShown.set(true);
    TSVisibility& visibility = ColorOptions::instance().visibility;
    visibility.setVisible(0, false);
    visibility.setVisible(2, false);
    const int threads = getNumberOfThreads();

    const struct
    {
        int shift;
        bool lines;
        int barAlign;
        bool selected;
    } cases[] = {{0, false, 1, false}, {1, true, 3, false}, {0, false, 1, true}};
    for (int direction = 0; direction < 3; ++direction)
        for (const auto& c : cases) {
            r.state().direction.set(direction);
            r.state().scaleShift.set(c.shift);
            r.state().slice.set(2);
            contour.linesField.set(c.lines ? QStringLiteral("L") : QString());
            r.colorBar().align.set(c.barAlign);
            r.colorBar().textSize.set(c.barAlign == 1 ? 8 : textSize);
            r.materialLegend().shown().set(c.barAlign == 3);
            const int a = sliceAxis(direction, 0), u = sliceAxis(direction, 1), v = sliceAxis(direction, 2);
            std::array<std::int32_t, 3> voxel{};
            voxel[static_cast<std::size_t>(a)] = 1;
            voxel[static_cast<std::size_t>(u)] = 100;
            voxel[static_cast<std::size_t>(v)] = 50;
            TS::instance().selectedVoxels.clear();
            if (c.selected)
                TS::instance().selectedVoxels = {voxel};
            // One thread; the arrows, with nothing to draw, make the strip
            // and the bar come after the slice.
            setNumberOfThreads(1);
            r.arrowRenderer().shown().set(true);
            const QImage one = *r.getImage();
            setNumberOfThreads(4);
            r.arrowRenderer().shown().set(false);
            const QImage several = *r.getImage();
            ASSERT_EQ(one.size(), several.size());
            // Below the 129 columns normal to x the bar's numbers find no room.
            ASSERT_EQ(r.colorBarFits(), direction != 0 || c.barAlign == 1) << "direction " << direction;
            EXPECT_TRUE(one == several) << "direction " << direction << " zoom " << c.shift << " lines " << c.lines
                                        << " bar " << c.barAlign << " selected " << c.selected;
            // Field colours and a shown material in the slice.
            QSet<QRgb> colours;
            for (int y = 0; y < r.imageRect().height(); y += 3)
                for (int x = 0; x < r.imageRect().width(); x += 3)
                    colours.insert(one.pixel(r.imageRect().topLeft() + QPoint(x, y)));
            EXPECT_TRUE(colours.contains(fibre)) << "direction " << direction;
            EXPECT_GT(colours.size(), 30) << "direction " << direction;
        }
    setNumberOfThreads(threads);
    TS::instance().selectedVoxels.clear();
    contour.linesField.set(QString());
    r.arrowRenderer().shown().set(false);
    r.colorBar().shown().set(false);
    r.colorBar().align.set(1);
    r.colorBar().stretch.set(stretch);
    r.colorBar().textSize.set(textSize);
    r.materialLegend().shown().set(false);
    r.statusBar().directionInfoShown.set(false);
    r.statusBar().depthInfoShown.set(false);
}

// A zoom whose picture cannot fit the free memory is lowered with the
// system's warning box: in command-line mode it is logged and answered at
// once, not shown by the toolkit (which would wait for a click).
TEST_F(Renderer2DTest, ZoomBeyondTheFreeMemoryIsLoweredWithALoggedWarning)
{
    makeStructure(2, 2, 2);
    Config::instance().setMode(false, false);
    Renderer2D& r = Renderer2D::instance();
    testing::LogCapture log;
    // 2 voxels at 2^20 pixels each way: some 16 TB of picture. The new zoom
    // fits the picture at once.
    r.state().scaleShift.set(20);
    Config::instance().setMode(true, true);
    EXPECT_LT(r.state().scaleShift.value(), 20);
    EXPECT_NE(log.text().find("** Warning **\n Memory Warning\n Not enough memory available"), std::string::npos)
        << log.text();
    r.state().scaleShift.set(0);
}

}  // namespace
}  // namespace tessaro
