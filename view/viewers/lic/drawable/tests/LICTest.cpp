#include "view/viewers/lic/drawable/LIC.h"
#include "view/viewers/lic/drawable/tests/StreakOrientation.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/vars/TVFColorSettings.h"

#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tessaro {
namespace {

// A 12 x 8 x 3 structure with a scalar "C" and a swirl "V" loaded.
class LICTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto vg = std::make_unique<VG>();
        vg->resize(12, 8, 3);
        TS::instance().setVG(std::move(vg), 1e-6);
        int slot = 0;
        auto add = [&](const QString& name, int component, const std::function<float(int, int)>& f) {
            auto field = std::make_unique<VolumeField>(12, 8, 3, VolumeField::CENTERED);
            field->setName(name);
            field->setComponent(component);
            for (int z = 0; z < 3; ++z)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 12; ++x)
                        field->values[std::size_t((z * 8 + y) * 12 + x)] = f(x, y);
            field->updateRange();
            TS::instance().setVolumeField(std::move(field), slot++);
        };
        add(QStringLiteral("C"), 0, [](int x, int) { return float(x); });
        add(QStringLiteral("VX"), 1, [](int, int y) { return 4.0f - y; });
        add(QStringLiteral("VY"), 2, [](int x, int) { return x - 6.0f; });
        add(QStringLiteral("VZ"), 3, [](int, int) { return 0.0f; });
    }
    void TearDown() override
    {
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

    static void choose(LIC& lic)
    {
        lic.state.position.set(1);
        lic.state.colorField.set(QStringLiteral("C"));
        lic.state.velocity.set(QStringLiteral("V"));
        lic.state.shown().set(true);
    }
};

TEST_F(LICTest, ShownWithBothFieldsMakesTheTextureOfTheSlice)
{
    TVFColorSettings colors(QStringLiteral("Tessaro:TestColors"));
    colors.setColors({{1.0f, 0.0f, 0.0f}});
    LIC lic(&colors);
    lic.state.shown().set(false);
    EXPECT_TRUE(lic.colorImage().empty());
    choose(lic);
    EXPECT_EQ(lic.extents(), (std::array<int, 3>{12, 8, 3}));
    ASSERT_EQ(lic.colorImage().size(), 12u * 8u * 4u);
    // A one-entry red map: green and blue stay 0, red follows the image.
    for (std::size_t i = 0; i < lic.filteredImage().size(); ++i) {
        EXPECT_EQ(lic.colorImage()[4 * i], static_cast<unsigned char>(lic.filteredImage()[i] * 255.0f)) << i;
        EXPECT_EQ(lic.colorImage()[4 * i + 1], 0) << i;
        EXPECT_EQ(lic.colorImage()[4 * i + 3], 255) << i;
    }

    // Resolution 3: four texels per voxel on both slice axes.
    lic.state.resolution.set(3);
    EXPECT_EQ(lic.texelWidth(), 48);
    EXPECT_EQ(lic.texelHeight(), 32);
    EXPECT_EQ(lic.colorImage().size(), 48u * 32u * 4u);

    // Type 7 filters nothing through: black, opaque.
    lic.state.type.set(7);
    for (std::size_t i = 0; i < lic.colorImage().size(); i += 4) {
        ASSERT_EQ(lic.colorImage()[i], 0) << i;
        ASSERT_EQ(lic.colorImage()[i + 3], 255) << i;
    }

    // Colorize off is white; a new position keeps the noise.
    lic.state.type.set(0);
    lic.state.colorize.set(false);
    const std::vector<float> noise = lic.noise();
    lic.state.position.set(2);
    EXPECT_EQ(lic.noise(), noise);
    for (std::size_t i = 0; i < lic.filteredImage().size(); ++i)
        ASSERT_EQ(lic.colorImage()[4 * i + 1], static_cast<unsigned char>(lic.filteredImage()[i] * 255.0f)) << i;
    // A new direction draws the noise anew, seeded with the current position.
    lic.state.direction.set(1);
    EXPECT_EQ(lic.noise(), licNoise(2, licNoiseSize({12, 8, 3}, 3)));
    EXPECT_NE(lic.noise(), noise);
}

TEST_F(LICTest, NothingIsDrawnWithoutStructureOrWithAnInvalidField)
{
    TVFColorSettings colors(QStringLiteral("Tessaro:TestColors"));
    LIC lic(&colors);
    choose(lic);
    ASSERT_FALSE(lic.colorImage().empty());
    lic.state.velocity.set(QStringLiteral("C"));
    EXPECT_TRUE(lic.colorImage().empty());
    EXPECT_EQ(lic.extents(), (std::array<int, 3>{0, 0, 0}));

    lic.state.velocity.set(QStringLiteral("V"));
    ASSERT_FALSE(lic.colorImage().empty());
    TS::instance().clearVolumeFields();
    TS::instance().deleteVG();
    emit TS::instance().GeometryChanged();
    EXPECT_TRUE(lic.colorImage().empty());
}

// Needs an OpenGL context: skips without one, must draw under the virtual
// display run.
TEST_F(LICTest, DrawsTheSliceUnderAContext)
{
    if (!GLWidget::existingInstance()) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
    TVFColorSettings colors(QStringLiteral("Tessaro:TestColors"));
    colors.setColors({{1.0f, 0.0f, 0.0f}});
    LIC lic(&colors);
    // The clip ranges follow the structure from its next change on.
    emit TS::instance().GeometryChanged();
    lic.state.type.set(0);
    choose(lic);
    ASSERT_FALSE(lic.colorImage().empty());
    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 96;
    fixed.fixedHeight = 64;
    const auto redPixels = [&] {
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qRed(image.pixel(x, y)) > 40 && qGreen(image.pixel(x, y)) < 20 ? 1 : 0;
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
    EXPECT_GT(shown, 0) << "the slice texture is drawn";
    lic.state.shown().set(false);
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(LICTest, TheDrawableOfAViewStateFollowsThatState)
{
    TVFColorSettings colors(QStringLiteral("Tessaro:TestColors"));
    colors.setColors({{1.0f, 0.0f, 0.0f}});
    LICState viewState(&colors);
    viewState.position.set(1);
    viewState.colorField.set(QStringLiteral("C"));
    viewState.velocity.set(QStringLiteral("V"));
    viewState.shown().set(true);
    // Read before the drawable was made: the slice is there from the start.
    LIC lic(viewState);
    EXPECT_EQ(&lic.state, &viewState);
    ASSERT_EQ(lic.colorImage().size(), 12u * 8u * 4u);
    EXPECT_TRUE(lic.isVisible());
    viewState.resolution.set(2);
    EXPECT_EQ(lic.colorImage().size(), 24u * 16u * 4u);
    viewState.shown().set(false);
    EXPECT_FALSE(lic.isVisible());
    EXPECT_TRUE(lic.colorImage().empty());
}

// The structure's box, which the view fits the picture to; the structure
// itself is not drawn.
class StructureBox : public GLDrawable
{
public:
    explicit StructureBox(float size) : m_size(size) {}
    void draw() override {}
    bool getBoundingBox(float min[3], float max[3]) override
    {
        for (int i = 0; i < 3; ++i) {
            min[i] = 0.0f;
            max[i] = i == 2 ? 3.0f : m_size;
        }
        return true;
    }

private:
    float m_size;
};

// The 3D view state's slice of an n x n x 3 structure with velocity (vx, vy)
// at the voxel centres, seen from above through the view state's group
// (Length 25, Type 0, white): the picture read back from the frame, and
// the box of its pixels brighter than the background. Needs an OpenGL
// context, as above: the picture is null without one.
class LICViewTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Renderer3D::instance().lic.shown().set(false);
        TS::instance().clearVolumeFields();
        TS::instance().deleteVG();
    }

    void render(int n, int pixels, const std::function<std::array<float, 2>(float, float)>& velocity)
    {
        // The view state is there before the structure, as in the program.
        LICState& state = Renderer3D::instance().lic;
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, 3);
        TS::instance().setVG(std::move(vg), 1e-6);
        for (int slot = 0; slot < 4; ++slot) {
            const char* names[] = {"S", "UX", "UY", "UZ"};
            auto field = std::make_unique<VolumeField>(n, n, 3, VolumeField::CENTERED);
            field->setName(QString::fromLatin1(names[slot]));
            field->setComponent(slot);
            for (int z = 0; z < 3; ++z)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x) {
                        const std::array<float, 2> v = velocity(x + 0.5f, y + 0.5f);
                        field->values[(std::size_t(z) * n + y) * n + x] = slot == 1 ? v[0] : slot == 2 ? v[1] : 0.0f;
                    }
            field->updateRange();
            TS::instance().setVolumeField(std::move(field), slot);
        }
        if (!GLWidget::existingInstance()) {
            QSurfaceFormat format = QSurfaceFormat::defaultFormat();
            format.setVersion(2, 1);
            format.setProfile(QSurfaceFormat::CompatibilityProfile);
            QSurfaceFormat::setDefaultFormat(format);
        }
        ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
        ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
        emit TS::instance().GeometryChanged();

        const StructureBox box{float(n)};
        lic = std::make_unique<LIC>(state);
        state.direction.set(2);
        state.position.set(1);
        state.length.set(25);
        state.type.set(0);
        state.resolution.set(1);
        state.colorize.set(false);
        state.colorField.set(QStringLiteral("S"));
        state.velocity.set(QStringLiteral("U"));
        state.shown().set(true);
        ASSERT_EQ(lic->colorImage().size(), std::size_t(n) * n * 4);
        // Seen from above: x to the right, y up.
        GLCamera& camera = GLWidget::instance()->getCamera();
        camera.setOrientation(Quaternion());
        camera.setLocalRotation({0.0f, 0.0f, 0.0f});

        ResolutionSettings fixed;
        fixed.mode = ResolutionSettings::Fixed;
        fixed.fixedWidth = pixels;
        fixed.fixedHeight = pixels;
        try {
            image = GLWidget::instance()->renderImage(fixed, false);
        } catch (const std::logic_error&) {
            if (std::getenv("TESSARO_REQUIRE_GL"))
                FAIL() << "no OpenGL context under the virtual display";
            return;
        }
        x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 8) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
    }

    std::unique_ptr<LIC> lic;
    QImage image;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// A uniform flow along x on a 256 x 256 slice: streaks along x.
TEST_F(LICViewTest, TheSliceOfTheViewStateShowsStreaksAlongTheFlow)
{
    ASSERT_NO_FATAL_FAILURE(render(256, 512, [](float, float) { return std::array<float, 2>{1.0f, 0.0f}; }));
    if (image.isNull())
        GTEST_SKIP() << "no OpenGL context on this platform";
    ASSERT_GT(x1 - x0, 256) << "the slice is drawn";
    ASSERT_GT(y1 - y0, 256) << "the slice is drawn";
    // Inside it, neighbours along x differ far less than along y.
    const int mx = (x1 - x0) / 8;
    const int my = (y1 - y0) / 8;
    double alongX = 0.0, alongY = 0.0;
    for (int y = y0 + my; y < y1 - my; ++y)
        for (int x = x0 + mx; x < x1 - mx; ++x) {
            const int g = qGreen(image.pixel(x, y));
            alongX += std::abs(qGreen(image.pixel(x + 1, y)) - g);
            alongY += std::abs(qGreen(image.pixel(x, y + 1)) - g);
        }
    EXPECT_GT(alongY, 0.0);
    EXPECT_LT(alongX, 0.3 * alongY) << alongX << " against " << alongY;
}

// A rotation about the centre of a 256 x 256 slice: circles, the streaks
// along the tangent on 90 % of the pixels from 20 texels off the centre to
// 10 from the border.
TEST_F(LICViewTest, TheSliceOfTheViewStateShowsCirclesAboutTheCentre)
{
    constexpr int n = 256;
    ASSERT_NO_FATAL_FAILURE(render(n, 512, [](float x, float y) {
        return std::array<float, 2>{-(y - 0.5f * n), x - 0.5f * n};
    }));
    if (image.isNull())
        GTEST_SKIP() << "no OpenGL context on this platform";
    ASSERT_GT(x1 - x0, n) << "the slice is drawn";
    ASSERT_NEAR(x1 - x0, y1 - y0, 2) << "seen from straight above";
    const double scale = double(x1 - x0 + 1) / n;  // pixels a texel
    const testing::StreakCount count = testing::tangentialStreaks(
        [&](int r, int c) { return double(qGreen(image.pixel(c, r))); }, image.width(), image.height(),
        0.5 * (x0 + x1 + 1), 0.5 * (y0 + y1 + 1), 20.0 * scale, (0.5 * n - 10.0) * scale);
    ASSERT_GT(count.checked, 5000);
    EXPECT_GT(count.aligned, 0.9 * count.checked) << count.aligned << " of " << count.checked << " at " << scale
                                                  << " pixels a texel";
}

}  // namespace
}  // namespace tessaro
