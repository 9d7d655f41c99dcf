#include "view/viewers/lic/drawable/LIC.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/vars/TVFColorSettings.h"

#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace tessaro
