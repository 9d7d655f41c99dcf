/*
 * Checks how the view options are read from a settings map, written back, and applied by the
 * options command. Tests of the record pass a release number to read and write, since it decides
 * which keys count and in what layout. Tests of the command fill its options directly or through
 * readParameters, call run, and then look at the 2D renderer, the particle display, the control
 * pages and the 3D drawing settings. How far run reaches depends on whether a main window object
 * exists: without one, only the 2D and particle steps take effect. The targets are shared by the
 * whole process, so tests first set values that differ from the expected ones and restore some of
 * them afterwards.
 */
#include "app/viewcommands/OutputOptionsCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/viewcommands/tests/View2dStateReset.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/settings/SettingsMap.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/windowhost/WindowHost.h"
#include "view/controls/TabWidget2D.h"
#include "view/controls/ViewControl2D.h"
#include "view/controls/ViewControl3D.h"
#include "view/host/AppViewHost.h"
#include "structure/grid/VG.h"
#include "app/core/TS.h"
#include "view/view2d/Renderer2D.h"
#include "view/scene/GLCamera.h"
#include "view/view3d/VGDrawable.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

// The 2D renderer is one shared instance, so its state is reset before each test; otherwise the
// outcome would depend on the order of the tests.
class OutputOptionsCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        testing::reset2dViewState();
    }
};

// A main window that only is one: the options then reach the window's pages.
class PlainWindow : public WindowHost
{
public:
    void raiseAfterProgress(QWidget*) override {}
    // Null actions mean this window has no view switch to offer. Merely constructing the object is
    // what takes run out of command-line mode.
    QAction* show2DViewAction() const override { return nullptr; }
    QAction* show3DViewAction() const override { return nullptr; }
    void beginModuleRun(const QString&) override {}
    void endModuleRun(const QString&) override {}
    void refresh() override {}
    void refreshStructureControls() override {}
};

TEST_F(OutputOptionsCmdTest, OlderReleasesFixFontsAndNearPlane)
{
    // One map is read under three releases, so every difference in the fields comes from the
    // release number and not from the stored values.
    SettingsMap map;
    map.put(QStringLiteral("GUIFontSize"), 20);
    map.put(QStringLiteral("ResultFontSize"), 18);
    map.put(QStringLiteral("NearPlane"), 0.5);
    map.put(QStringLiteral("Min2dRenderVol"), 512);
    ViewOptions options;
    options.read(map, 3);  // 2015
    // Up to this release the stored 20, 18 and 0.5 are passed over for the fixed 9, 10 and 0.01.
    EXPECT_EQ(options.guiFontSize, 9);
    EXPECT_EQ(options.resultFontSize, 10);
    EXPECT_DOUBLE_EQ(options.nearPlane, 0.01);
    options.read(map, 5);
    EXPECT_EQ(options.guiFontSize, 20);
    EXPECT_EQ(options.resultFontSize, 18);

    // 2012R1 keeps its near plane and writes it back; later releases do not.
    options.read(map, 0);
    EXPECT_DOUBLE_EQ(options.nearPlane, 0.5);
    SettingsMap old;
    options.write(old, 0);
    EXPECT_DOUBLE_EQ(old.getDouble(QStringLiteral("NearPlane")), 0.5);
    // The record still holds a near plane of 0.5 at this point, so the key is missing because of
    // the release written, not for want of a value.
    SettingsMap present;
    options.write(present, 5);
    EXPECT_FALSE(present.contains(QStringLiteral("NearPlane")));
    EXPECT_FALSE(present.contains(QStringLiteral("Min2dRenderVol")));
}

TEST_F(OutputOptionsCmdTest, NeighbourhoodFlagsStayExclusive)
{
    SettingsMap map;
    map.put(QStringLiteral("NeighborhoodMode"), 1);
    ViewOptions options;
    options.read(map, 5);
    EXPECT_EQ(options.neighbourhoodMode(), 1);
    // 7 is no valid mode. The reading then leaves the flags alone, so mode 1 from the previous
    // reading stays.
    map.put(QStringLiteral("NeighborhoodMode"), 7);
    options.read(map, 5);
    EXPECT_EQ(options.neighbourhoodMode(), 1);
    // Two flags are set at once by hand, which a reading would not do. The writer still gives a
    // single number, here 2 for flags 0 and 2.
    options.neighbourhood[0] = true;
    options.neighbourhood[1] = false;
    options.neighbourhood[2] = true;
    SettingsMap out;
    options.write(out, 5);
    EXPECT_EQ(out.getInt(QStringLiteral("NeighborhoodMode")), 2);
    // A list with fewer than three numbers is replaced as a whole by the fallback; 1 and 2 are not
    // mixed with the fallback's 9.
    EXPECT_EQ(ViewOptions::colorOr({1, 2}, {7, 8, 9}), (std::vector<int>{7, 8, 9}));
}

// The groups' lines of a written record, in the order written.
QStringList groupLines(const SettingsMap& map)
{
    QStringList lines;
    // A line counts only if the group name is followed by a colon or by "Shown", so other keys
    // that merely begin with such a name stay out.
    for (const QString& line : map.toText(false, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        for (const char* name : {"Logo", "DimBox2D", "DimBox3D", "BoundingBox", "ColorBar"})
            if (line.startsWith(QLatin1String(name) + QLatin1Char(':')) ||
                line.startsWith(QLatin1String(name) + QLatin1String("Shown"))) {
                // Simplifying folds the blanks between key and value into one, so the expected
                // lines need not copy the map's column layout.
                lines << line.simplified();
                break;
            }
    return lines;
}

TEST_F(OutputOptionsCmdTest, GroupsReadAndWriteThemselves)
{
    AppViewHost views;
    ViewHost::install(&views);
    // In the first case DimBox2D:Extra 7 disappears because the shown group writes only its own
    // members, and DimBox3D:Axes 2 goes because that group is hidden. The bounding box has no
    // flag, so even its short colour 1,2 passes through. In the second, DimBox2DShown 0 becomes
    // true, its Align 3 becomes 0, and the colour bar's Align 0 becomes 1.
    const struct
    {
        const char* name;
        // Release the text is read under. Writing uses release 5 in every case, so an older text
        // shows the conversion.
        int release;
        const char* text;
        // Expected group lines. The lists are compared in order, so a group written in the wrong
        // place among the others fails as well.
        QStringList written;
    } cases[] = {
        // Shown groups write their own members in their own forms, a hidden
        // one its flag alone; a block without its flag, as the built-in map
        // has them, stays as it stands.
        {"present", 5,
         "LogoShown 1\nLogo:Align 2\nDimBox2DShown 1\nDimBox2D:Simple 0\nDimBox2D:Align 3\nDimBox2D:Extra 7\n"
         "DimBox3DShown 0\nDimBox3D:Axes 2\nBoundingBox:Thickness 3\nBoundingBox:Color 1,2\n"
         "ColorBarShown 1\nColorBar:Color 1,2,3\nColorBar:Align 0\nColorBar:TextSize 11\nColorBar:Stretch 0.5\n"
         "ColorBar:Background 4,5,6\n",
         {"LogoShown true", "Logo:Align 2", "DimBox2DShown true", "DimBox2D:Simple false", "DimBox2D:Align 3",
          "DimBox3DShown false", "BoundingBox:Thickness 3", "BoundingBox:Color 1,2", "ColorBarShown true",
          "ColorBar:Color 1,2,3",
          "ColorBar:Align 0", "ColorBar:TextSize 11", "ColorBar:Stretch 0.5", "ColorBar:Background 4,5,6"}},
        // Up to release 3 the scale bars kept nothing and the colour bar only
        // its flag: every group converts to the present layout, with the
        // settings of that time.
        {"older", 3, "DimBox2DShown 0\nDimBox2D:Align 3\nColorBarShown 1\nColorBar:Align 0\n",
         {"LogoShown false", "DimBox2DShown true", "DimBox2D:Simple false", "DimBox2D:Align 0",
          "DimBox3DShown true", "DimBox3D:Simple false", "DimBox3D:Align 0", "DimBox3D:Resolution 0",
          "DimBox3D:Orientation 0", "DimBox3D:Axes 0", "BoundingBoxShown false", "ColorBarShown true",
          // The stretch is a float, written through its double.
          "ColorBar:Color 0,0,0", "ColorBar:Align 1", "ColorBar:TextSize 10", "ColorBar:Stretch 0.400000006",
          "ColorBar:Background 128,128,128"}},
    };
    for (const auto& c : cases) {
        SettingsMap map;
        // Pushed before the text is read, so that its short names land in the options block where
        // the record looks for them.
        map.push(QStringLiteral("Tessaro:OutputOptions"));
        map.readString(QString::fromLatin1(c.text));
        ViewOptions options;
        options.read(map, c.release);
        SettingsMap written;
        written.push(QStringLiteral("Tessaro:OutputOptions"));
        options.write(written, 5);
        // Reset and pushed again so that the prefix is known after the writing; the lines and keys
        // below are then relative to the options block.
        written.resetPrefix();
        written.push(QStringLiteral("Tessaro:OutputOptions"));
        EXPECT_EQ(groupLines(written), c.written) << c.name;
        // The scale bars and logo follow the neighbourhood mode, the bounding
        // box the SEM depth, the colour bar the particle depth.
        const QStringList keys = written.keys(false);
        // Gives -1 for a key that is not there. The checks on the bounding box build on this: the
        // maximum picks its flag or its first or last member, whichever was written.
        const auto at = [&keys](const char* key) { return keys.indexOf(QLatin1String(key)); };
        EXPECT_EQ(at("LogoShown"), at("NeighborhoodMode") + 1) << c.name;
        // In the present case the flag is missing and Thickness directly follows EMDepth; in the
        // older case the flag alone does.
        EXPECT_EQ(std::max(at("BoundingBoxShown"), at("BoundingBox:Thickness")), at("EMDepth") + 1) << c.name;
        EXPECT_EQ(std::max(at("BoundingBoxShown"), at("BoundingBox:Color")) + 1, at("ParticleScheme")) << c.name;
        EXPECT_EQ(at("ColorBarShown"), at("ParticleDepth") + 1) << c.name;
        EXPECT_EQ(at("ColorBar:Background") + 1, at("StatusViewVisible")) << c.name;
        // Read back in the present release, the groups write the same.
        ViewOptions back;
        back.read(written, 5);
        // Written without a prefix, which gives the same short names as the map above.
        SettingsMap again;
        back.write(again, 5);
        EXPECT_EQ(groupLines(again), c.written) << c.name;
        // A record assigned from the one read writes the same map.
        ViewOptions copy;
        // The whole text is compared below, not just the groups, so a plain field forgotten in
        // assign would show up here.
        copy.assign(options);
        SettingsMap copied, original;
        copy.write(copied, 5);
        options.write(original, 5);
        EXPECT_EQ(copied.toText(false, false), original.toText(false, false)) << c.name;
    }
    // Taken out while the local host is still alive, so that no pointer to it remains after the
    // test.
    ViewHost::install(nullptr);
}

TEST_F(OutputOptionsCmdTest, BuiltInOptionsApplyToThe2DView)
{
    SettingsMap builtin;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(builtin, error)) << error.toStdString();
    // The command reads short names, so the prefix must stand at the options block before
    // readParameters.
    builtin.push(QStringLiteral("Tessaro:OutputOptions"));
    outCmd cmd;
    cmd.setRelease(5);
    ASSERT_TRUE(cmd.readParameters(builtin));
    // The built-in "UseVoxels" is empty: false, and no conversion error left.
    EXPECT_FALSE(cmd.options.useVoxels);
    EXPECT_FALSE(builtin.hasError()) << builtin.errorText().toStdString();
    EXPECT_FLOAT_EQ(cmd.options.emDecay, 256.0f);
    EXPECT_EQ(cmd.options.emDepth, 400);
    EXPECT_EQ(cmd.options.neighbourhoodMode(), 2);
    EXPECT_EQ(cmd.options.particleFlightColor, (std::vector<int>{0, 255, 0}));

    // Written back, the groups keep their blocks.
    SettingsMap written;
    // This map has no prefix, hence the bare names in the checks.
    cmd.writeParameters(written);
    EXPECT_EQ(written.getInt(QStringLiteral("ColorBar:Align")), 1);
    EXPECT_EQ(written.getString(QStringLiteral("ColorBar:Background")), QStringLiteral("192,192,192"));
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("EMDecay")), 256.0);

    // The built-in block hides the bar, which then keeps its defaults.
    AppViewHost views;
    ViewHost::install(&views);
    Renderer2D& r = Renderer2D::instance();
    // Shown and aligned to 0, the opposite of what is expected, so that the run has to change
    // both.
    r.colorBar().shown().set(true);
    r.colorBar().align.set(0);
    EXPECT_TRUE(cmd.run());
    EXPECT_FALSE(r.colorBar().isShown());
    // The block does hold Align 1, yet a hidden bar ignores it and goes to its default of 3.
    EXPECT_EQ(r.colorBar().align.value(), 3);

    // The same block, now with its flags: the colour bar takes Align 1 and its other members, and
    // the logo its own alignment.
    builtin.put(QStringLiteral("ColorBarShown"), true);
    builtin.put(QStringLiteral("LogoShown"), true);
    ASSERT_TRUE(cmd.readParameters(builtin));
    // Both values differ from those in the map, so the checks cannot pass on leftovers from the
    // first run.
    r.statusBar().userInfoShown.set(false);
    r.structureRenderer().decay.set(10.0);
    EXPECT_TRUE(cmd.run());
    ViewHost::install(nullptr);
    EXPECT_DOUBLE_EQ(r.structureRenderer().decay.value(), 256.0);
    EXPECT_EQ(r.colorBar().align.value(), 1);
    EXPECT_EQ(r.colorBar().textSize.value(), 10);
    EXPECT_EQ(r.colorBar().background.value(), (std::vector<int>{192, 192, 192}));
    EXPECT_TRUE(r.statusBar().userInfoShown.value());
    EXPECT_EQ(r.logo().align.value(), 1);
}

TEST_F(OutputOptionsCmdTest, ParticleColoursAndSchemeReachTheParticleDisplay)
{
    // Command-line mode: the particle display takes them all the same.
    AppViewHost views;
    ViewHost::install(&views);
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    // Scheme 0 first, so that the 2 found later comes from the run.
    particles.setColor(0);
    outCmd cmd;
    cmd.options.particleScheme = 2;
    cmd.options.particleFlightColor = {255, 51, 0};
    cmd.options.particleDepositedColor = {0, 0, 102};
    EXPECT_TRUE(cmd.run());
    EXPECT_EQ(particles.color, 2);
    // The options hold 0 to 255, the display 0 to 1: 255 becomes 1.0, 51 / 255 is 0.2 and 102 /
    // 255 is 0.4.
    EXPECT_FLOAT_EQ(particles.flightColor[0], 1.0f);
    EXPECT_FLOAT_EQ(particles.flightColor[1], 0.2f);
    EXPECT_FLOAT_EQ(particles.flightColor[2], 0.0f);
    EXPECT_FLOAT_EQ(particles.depositedColor[2], 0.4f);

    // Lists too short for a colour ("NONE") take the built-in colours.
    cmd.options.particleFlightColor.clear();
    // One list is empty and the other has a single number; both are short of the three a colour
    // needs.
    cmd.options.particleDepositedColor = {7};
    EXPECT_TRUE(cmd.run());
    ViewHost::install(nullptr);
    // The fallback for particles in flight is 0,255,0, so green is 1 and red 0; deposited ones
    // fall back to 128 / 255.
    EXPECT_FLOAT_EQ(particles.flightColor[1], 1.0f);
    EXPECT_FLOAT_EQ(particles.flightColor[0], 0.0f);
    EXPECT_FLOAT_EQ(particles.depositedColor[0], 128.0f / 255.0f);
}

TEST_F(OutputOptionsCmdTest, WindowPagesTakeQuaternionFieldsAndTheDepthRange)
{
    AppViewHost views;
    ViewHost::install(&views);
    // Without a window the run would stay in command-line mode and not reach the pages.
    PlainWindow window;
    TabWidget2D tabs2d;
    QTabWidget tabs3d;
    // Declared after its parent widget, so it is destroyed first; otherwise the parent would try
    // to delete an object on the stack.
    ViewControl3D page3d(&tabs3d);
    // Creating the widgets makes them the current pages, which is how they can be found without
    // being passed to the command.
    ASSERT_EQ(ViewControl2D::current(), tabs2d.viewControl());
    ASSERT_EQ(ViewControl3D::current(), &page3d);
    QSignalSpy depthChanges(tabs2d.viewControl()->depthSlider(), &EditSliderBox::signalValueChanged);

    outCmd cmd;
    cmd.options.displayQuaternion = true;
    cmd.options.emDepth = 250;
    EXPECT_TRUE(cmd.run());
    // isHidden reports an explicit hide. isVisible would be false for every field, since these
    // widgets are never shown on screen.
    EXPECT_FALSE(page3d.quaternion[0]->isHidden());
    EXPECT_TRUE(page3d.angles[0]->isHidden());
    // The SEM depth of the options becomes the upper end of the depth slider.
    EXPECT_EQ(tabs2d.viewControl()->depthSlider()->spinBox()->maximum(), 250);
    EXPECT_EQ(depthChanges.count(), 0) << "the range is set without signals";

    cmd.options.displayQuaternion = false;
    EXPECT_TRUE(cmd.run());
    ViewHost::install(nullptr);
    EXPECT_TRUE(page3d.quaternion[0]->isHidden());
    EXPECT_FALSE(page3d.angles[0]->isHidden());
}

TEST_F(OutputOptionsCmdTest, VertexArraysFollowOnlyAQuickBuildAndNothingThreeDOnTheCommandLine)
{
    AppViewHost views;
    ViewHost::install(&views);
    // Both presets are the opposite of what the options ask for, so a step that is left out can be
    // told from one that ran.
    VGDrawable::setUseVertexArray(false);
    GLCamera::setNearClippingDistance(0.5f);
    outCmd cmd;
    cmd.options.buildQuick = true;
    cmd.options.useVertexArray = true;
    cmd.options.nearPlane = 0.01;
    // Command-line mode: the 2D and particle steps only.
    EXPECT_TRUE(cmd.run());
    EXPECT_FALSE(VGDrawable::useVertexArray());
    EXPECT_FLOAT_EQ(GLCamera::nearClippingDistance(), 0.5f);

    PlainWindow window;
    EXPECT_TRUE(cmd.run());
    EXPECT_TRUE(VGDrawable::useVertexArray());
    EXPECT_FLOAT_EQ(GLCamera::nearClippingDistance(), 0.01f);
    // Without a quick build the switch stays as it was.
    cmd.options.buildQuick = false;
    // Asks for the switch to go off, so finding it still on proves that the value was not passed
    // on.
    cmd.options.useVertexArray = false;
    EXPECT_TRUE(cmd.run());
    EXPECT_TRUE(VGDrawable::useVertexArray());
    ViewHost::install(nullptr);
    // The switch is static and outlives the test, so it is left on.
    VGDrawable::setUseVertexArray(true);
}

TEST_F(OutputOptionsCmdTest, BoxelLengthsScaleTheSurfaceAxesWhileSwitchedOn)
{
    AppViewHost views;
    ViewHost::install(&views);
    PlainWindow window;
    auto vg = std::make_unique<VG>();
    vg->resize(2, 2, 2);
    // The voxel length of 1e-6 is what the boxel lengths are divided by.
    TS::instance().setVG(std::move(vg), 1e-6);

    outCmd cmd;
    cmd.options.useBoxels = true;
    cmd.options.boxelLength[0] = 2e-6f;
    cmd.options.boxelLength[1] = 1e-6f;
    cmd.options.boxelLength[2] = 3e-6f;
    EXPECT_TRUE(cmd.run());
    const std::array<double, 3> scaled = VGDrawable::axisScale();
    // 2e-6, 1e-6 and 3e-6 over 1e-6 give 2, 1 and 3. The lengths are floats, hence the tolerance.
    EXPECT_NEAR(scaled[0], 2.0, 1e-6);
    EXPECT_NEAR(scaled[1], 1.0, 1e-6);
    EXPECT_NEAR(scaled[2], 3.0, 1e-6);

    cmd.options.useBoxels = false;
    EXPECT_TRUE(cmd.run());
    ViewHost::install(nullptr);
    // Switching boxels off sets the scale back to exactly 1, although the three lengths are still
    // in the options.
    EXPECT_EQ(VGDrawable::axisScale(), (std::array<double, 3>{1.0, 1.0, 1.0}));
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
