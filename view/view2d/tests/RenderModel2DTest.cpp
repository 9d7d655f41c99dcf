/*
 * Checks that the 2D view's settings survive the way through a SettingsMap, that bad values are
 * reported, and that maps of older releases and stored colour maps are read as expected. Whole
 * states are compared as text: each is written to a map and flattened to key=value lines. read()
 * takes values in as they are, and a separate check afterwards reports those out of range, so
 * tests call the two in that order. Structure, material colours, stored settings and the flag for
 * writing all keys are global to the process, so what a test changes there can reach later tests
 * unless it is put back.
 */
#include "view/view2d/RenderModel2D.h"
#include "view/view2d/Renderer2D.h"

#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/results/Release.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace tessaro {
namespace {

// Two lists are equal when keys, values and their order agree, so a comparison of flattened maps
// also catches a group written in the wrong place.
QStringList flat(SettingsMap& map)
{
    QStringList lines;
    for (const QString& key : map.keys(false))
        lines << key + QLatin1Char('=') + map.getString(key);
    return lines;
}

// Starts from an empty map, so the lines are what this state writes itself. Taking VarBase lets
// the same comparison serve models, clones and the renderer. A hidden arrow or tensor group writes
// just its flag, so differences inside it do not show here.
QStringList written(VarBase& state)
{
    SettingsMap map;
    state.write(map);
    return flat(map);
}

// Every group away from its defaults.
void spoilAll(RenderModel2D& m)
{
    m.contourView.numberOfLines.set(7);
    m.contourView.colorSettings().setThresholds(0.25, 0.5);
    // Arrows and tensor glyphs are hidden by default and would then write nothing but their flags.
    // They must be shown for the changed values below to reach the map.
    m.arrows.shown().set(true);
    m.arrows.maxLength.set(2.5);
    m.arrows.materialIDs.set(std::vector<int>{1, 2});
    m.arrows.clipping[1].set(false);
    m.tensors.shown().set(true);
    m.tensors.glyph.set(1);
    m.tensors.spacing.set(std::vector<int>{2, 4, 6});
    m.structure.depth.set(4);
    m.structure.decay.set(100.0);
    m.colorBar.align.set(1);
    m.colorBar.stretch.set(0.5f);
    m.colorBar.background.set(std::vector<int>{1, 2, 3});
    m.materialLegend.shown().set(false);
    m.dimBox.simple.set(true);
    m.dimBox.align.set(2);
    m.logo.align.set(3);
    m.statusBar.dateInfoShown.set(false);
    m.materialColors.colors().setScheme(QStringLiteral("USER_DEFINED"));
    // Three different components, so that a mixed-up channel shows: getMaterialColor(2, 1) has to
    // give 20, the green one.
    m.materialColors.colors().userColors[2] = {10, 20, 30};
    m.materialVisibility.visibility().setVisible(5, false);
    m.state.slice.set(3);
    m.state.direction.set(1);
    m.state.orientation.set(1);
    m.state.scaleShift.set(2);
}

class RenderModel2DTest : public ::testing::Test
{
protected:
    // Runs after a test that stopped early at an ASSERT as well. The slice test counts on starting
    // without a structure, since its slice of 1000 passes just because there is nothing to measure
    // against.
    void TearDown() override
    {
        writeAllViewKeys = false;
        TS::instance().deleteVG();
    }
};

TEST_F(RenderModel2DTest, WrittenStateReadsBackIntoAnEqualModel)
{
    RenderModel2D model;
    spoilAll(model);
    SettingsMap map;
    model.write(map);
    const QStringList first = flat(map);

    RenderModel2D copy;
    copy.read(map, Release2017);
    EXPECT_EQ(written(copy), first);
    // Equal text alone would not notice a value that is lost in writing, as it would be missing on
    // both sides. These checks compare some of the values with what spoilAll set.
    EXPECT_EQ(copy.structure.depth.value(), 4);
    EXPECT_EQ(copy.colorBar.background.value(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy.materialColors.colors().getMaterialColor(2, 1), 20);
    EXPECT_FALSE(copy.materialVisibility.visibility().isVisible(5));

    // Assignment and cloning keep every group.
    RenderModel2D assigned;
    assigned.assign(model);
    EXPECT_EQ(written(assigned), first);
    // The clone is owned by the caller, hence the unique_ptr.
    std::unique_ptr<VarBase> clone(model.clone());
    EXPECT_EQ(written(*clone), first);
}

TEST_F(RenderModel2DTest, GroupsFollowTheRendererOrder)
{
    RenderModel2D model;
    model.arrows.shown().set(true);
    model.tensors.shown().set(true);
    SettingsMap map;
    model.write(map);
    // Names of the top level in the order they were written: a group's flag stands before the
    // group, colour maps follow the contour view, the material legend has a flag but no group, and
    // the status bar a group but no flag.
    const QStringList expected = {
        "ContourViewShown", "ContourView", "ColorMaps", "ArrowRendererShown", "ArrowRenderer",
        "TensorGlyphRendererShown", "TensorGlyphRenderer", "StructureShown", "Structure", "ColorBarShown",
        "ColorBar", "MaterialLegendShown", "DimBox2DShown", "DimBox2D", "LogoShown", "Logo", "StatusBar",
        "MaterialColors", "MaterialVisibility", "Slice", "Direction", "Orientation", "ScaleShift"};
    EXPECT_EQ(map.childNames(false), expected);
    EXPECT_EQ(map.getString(QStringLiteral("StatusBar:StructureTitleShown")), QStringLiteral("true"));
    // The default decay is the double 256.0 and is written without decimals.
    EXPECT_EQ(map.getString(QStringLiteral("Structure:Decay")), QStringLiteral("256"));

    // Hidden by default: arrows and tensor glyphs leave only their flags.
    RenderModel2D fresh;
    SettingsMap hidden;
    fresh.write(hidden);
    EXPECT_EQ(hidden.getString(QStringLiteral("ArrowRendererShown")), QStringLiteral("false"));
    EXPECT_FALSE(hidden.childNames(false).contains(QStringLiteral("ArrowRenderer")));
    EXPECT_FALSE(hidden.childNames(false).contains(QStringLiteral("TensorGlyphRenderer")));
}

TEST_F(RenderModel2DTest, RendererAndModelWriteTheSameState)
{
    Renderer2D& renderer = Renderer2D::instance();
    for (const bool all : {false, true}) {
        writeAllViewKeys = all;
        // The renderer is a singleton and the second pass finds it as spoilAll left it through the
        // map, with a maximum arrow length of 2.5. The values are therefore set anew in each pass.
        renderer.arrowRenderer().shown().set(true);
        renderer.arrowRenderer().maxLength.set(4.5);
        renderer.statusBar().userInfoShown.set(false);
        // Other suites leave the logo and the contour view hidden: a hidden
        // logo writes no corner, and a hidden contour view's colour range is
        // written with all keys but read only when shown.
        renderer.logo().shown().set(true);
        renderer.contourView().shown().set(true);
        SettingsMap map;
        renderer.write(map);
        RenderModel2D model;
        model.read(map, Release2017);
        // Compares with the renderer's own map, so the model must write the same keys in the same
        // order, both with and without the flag for all keys.
        EXPECT_EQ(written(model), flat(map));
        EXPECT_DOUBLE_EQ(model.arrows.maxLength.value(), 4.5);

        // And back: the model's map sets the renderer.
        spoilAll(model);
        // A fresh map, so that no key the renderer wrote above can stand in for one the model
        // leaves out.
        SettingsMap back;
        model.write(back);
        renderer.read(back, Release2017);
        EXPECT_EQ(written(renderer), written(model));
        EXPECT_EQ(renderer.tensorRenderer().glyph.value(), 1);
        EXPECT_EQ(renderer.logo().align.value(), 3);
    }
    // The program's colours were changed through the renderer.
    EXPECT_EQ(ColorOptions::instance().colors.userColors[2], (RGB{10, 20, 30}));
    // Reading the spoiled state into the renderer hid material 5 in the global options. TearDown
    // does not restore that, so it is done here.
    ColorOptions::instance().visibility.setVisible(5, true);
}

TEST_F(RenderModel2DTest, OutOfRangeValuesFailWithTheVariablesText)
{
    auto vg = std::make_unique<VG>();
    // Three different extents, so the upper bound in a message tells which axis was used: 4 for
    // the slice normal to x, 6 for the clipping along y.
    vg->resize(4, 6, 8);
    TS::instance().setVG(std::move(vg), 1e-6);
    struct Case
    {
        // The key is the full path in the map, while the message names the variable without its
        // group: ColorBar:TextSize is reported as TextSize.
        QString key;
        int value;
        QString message;
    };
    const std::vector<Case> cases = {
        {"Direction", 3, "Direction = 3 but must be between 0 and 2!"},
        {"Orientation", 2, "Orientation = 2 but must be between 0 and 1!"},
        {"Slice", 5, "Slice = 5 but must be between 1 and 4!"},
        {"ColorBar:TextSize", 30, "TextSize = 30 but must be between 3 and 20!"},
        {"Logo:Align", 4, "Align = 4 but must be between 0 and 3!"},
        {"DimBox2D:Align", -1, "Align = -1 but must be between 0 and 3!"},
        {"ArrowRenderer:ClippingY", 9, "ClippingY:right = 9 but must be between 0 and 6!"},
    };
    // Each case starts from a new model and map, so a bad value of one case cannot make the next
    // one fail.
    for (const Case& c : cases) {
        RenderModel2D model;
        model.arrows.shown().set(true);
        SettingsMap map;
        model.write(map);
        QString message;
        model.read(map, Release2017);
        // The unchanged map has to pass first. The failure below then comes from the one value
        // replaced.
        ASSERT_TRUE(model.check(message)) << message.toStdString();
        // A clipping range is one key holding two numbers. For the value 9 the text is "0,9": the
        // left end 0 is in range, and the message names the right end.
        if (c.key.startsWith(QLatin1String("ArrowRenderer")))
            map.put(c.key, QStringLiteral("0,") + QString::number(c.value));
        else
            map.put(c.key, c.value);
        model.read(map, Release2017);
        EXPECT_FALSE(model.check(message)) << c.key.toStdString();
        EXPECT_EQ(message, c.message);
    }
}

// The allowed slices depend on another variable, the direction, and are looked up when the check
// runs, not when the slice is set.
TEST_F(RenderModel2DTest, SliceCheckFollowsTheDirectionSetLater)
{
    Renderer2DState state;
    QString message;
    // Nothing to measure against without a structure.
    state.slice.set(1000);
    EXPECT_TRUE(state.slice.checkPreconditions(message));

    auto vg = std::make_unique<VG>();
    vg->resize(4, 6, 8);
    TS::instance().setVG(std::move(vg), 1e-6);
    struct Case
    {
        int direction, slice;
        bool passes;
    };
    // Slices count from 1. Each direction is tried at its last slice and one past it; the final
    // case tries 0, just below the lower bound.
    const Case cases[] = {
        {0, 4, true}, {0, 5, false}, {1, 6, true}, {1, 7, false}, {2, 8, true}, {2, 9, false}, {2, 0, false},
    };
    for (const Case& c : cases) {
        state.direction.set(c.direction);
        state.slice.set(c.slice);
        // Drops the text of the previous failure, so the comparison below cannot pass on a stale
        // message.
        message.clear();
        EXPECT_EQ(state.slice.checkPreconditions(message), c.passes) << c.direction << " " << c.slice;
        if (!c.passes) {
            // Gives 4, 6 and 8 for directions 0, 1 and 2, the extents set above. Direction 1 with
            // slice 7 thus expects "Slice = 7 but must be between 1 and 6!".
            const int extent = 4 + 2 * c.direction;
            EXPECT_EQ(message, QStringLiteral("Slice = %1 but must be between 1 and %2!").arg(c.slice).arg(extent));
        }
    }
    // A copy checks against its own direction.
    std::unique_ptr<VarBase> copy(state.clone());
    auto* copied = dynamic_cast<Renderer2DState*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // Both states get slice 6 but different directions: the copy is limited to 4 and must fail,
    // the original to 6 and must pass. A copied slice still tied to the original's direction would
    // pass too.
    copied->direction.set(0);
    copied->slice.set(6);
    state.direction.set(1);
    state.slice.set(6);
    EXPECT_FALSE(copied->slice.checkPreconditions(message));
    EXPECT_TRUE(state.slice.checkPreconditions(message));
}

// One map is read as two releases. As Release2014 the decay, the logo's corner and the flags of
// dimension box and legend are passed over and the defaults stand; as Release2015 the same keys
// count. The depth is taken even from the older one.
TEST_F(RenderModel2DTest, OldReleasesKeepTheirDefaults)
{
    SettingsMap map;
    map.put(QStringLiteral("StructureShown"), true);
    map.put(QStringLiteral("Structure:Depth"), 6);
    map.put(QStringLiteral("Structure:Decay"), 10.0);
    map.put(QStringLiteral("LogoShown"), true);
    map.put(QStringLiteral("Logo:Align"), 3);
    map.put(QStringLiteral("DimBox2DShown"), false);
    map.put(QStringLiteral("MaterialLegendShown"), false);
    RenderModel2D model;
    model.read(map, Release2014);
    EXPECT_EQ(model.structure.depth.value(), 6);
    EXPECT_DOUBLE_EQ(model.structure.decay.value(), 256.0);
    EXPECT_EQ(model.logo.align.value(), 0);
    EXPECT_TRUE(model.dimBox.isShown());
    EXPECT_TRUE(model.materialLegend.isShown());
    model.read(map, Release2015);
    EXPECT_DOUBLE_EQ(model.structure.decay.value(), 10.0);
    EXPECT_EQ(model.logo.align.value(), 3);
    EXPECT_FALSE(model.dimBox.isShown());

    // A state without colour keys leaves the colours alone.
    model.materialColors.colors().setScheme(QStringLiteral("GRAY"));
    model.read(map, Release2017);
    EXPECT_EQ(model.materialColors.colors().schemeIndex(), TSColors::Gray);
}

// Turns a table entry from 0..1 into 0..255. Rounding keeps a product that lands just below a
// whole number from dropping one step. The index is not checked and must lie below the table's
// size.
QColor entryColor(const TVFColorSettings& map, int j)
{
    const std::array<float, 3>& e = map.colors()[std::size_t(j)];
    return QColor(int(std::lround(e[0] * 255)), int(std::lround(e[1] * 255)), int(std::lround(e[2] * 255)));
}

// Compares control points, settings and the resulting tables exactly, without tolerance. The
// ASSERTs on the sizes guard the indexing of both lists; a failing one leaves this helper, while
// the calling test goes on.
void expectSameColorMap(const TVFColorSettings& a, const TVFColorSettings& b)
{
    ASSERT_EQ(a.colorPoints().size(), b.colorPoints().size());
    for (std::size_t i = 0; i < a.colorPoints().size(); ++i) {
        const auto& p = a.colorPoints()[i];
        const auto& q = b.colorPoints()[i];
        EXPECT_EQ(std::tie(p.red, p.green, p.blue, p.position), std::tie(q.red, q.green, q.blue, q.position)) << i;
    }
    ASSERT_EQ(a.opacityPoints().size(), b.opacityPoints().size());
    for (std::size_t i = 0; i < a.opacityPoints().size(); ++i) {
        EXPECT_EQ(a.opacityPoints()[i].position, b.opacityPoints()[i].position) << i;
        EXPECT_EQ(a.opacityPoints()[i].value, b.opacityPoints()[i].value) << i;
    }
    EXPECT_EQ(a.interpolationMode(), b.interpolationMode());
    EXPECT_EQ(a.lowerThreshold(), b.lowerThreshold());
    EXPECT_EQ(a.upperThreshold(), b.upperThreshold());
    EXPECT_EQ(a.colors(), b.colors());
    EXPECT_EQ(a.alphas(), b.alphas());
}

// Empties the global current settings at the end of the scope, also when an ASSERT returns from
// the test early.
struct CurrentSettingsCleared
{
    ~CurrentSettingsCleared() { SettingsStore::instance().current.clear(); }
};

TEST(ContourColorMapTest, ANewStateStartsFromTheStoredMap)
{
    // Needs a name: an unnamed object would be destroyed at the end of this statement and clear
    // the settings too soon.
    const CurrentSettingsCleared cleared;
    SettingsMap& current = SettingsStore::instance().current;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(current, error)) << error.toStdString();
    {
        // The built-in map: blue falling through the hues to red at 0.8,
        // then red, all at 0.8 opacity.
        ContourViewState state;
        const TVFColorSettings& map = state.colorSettings();
        ASSERT_EQ(map.colors().size(), 32u);
        ASSERT_EQ(map.alphas().size(), 32u);
        EXPECT_EQ(entryColor(map, 0), QColor(0, 0, 255));
        // Entry j stands at position j / 32. Entry 25 (0.781) still lies before the red point at
        // 0.8 and entry 26 (0.8125) past it, so the hue falls up to 25 and the loop after this one
        // expects plain red.
        for (int j = 1; j < 26; ++j) {
            const QColor c = entryColor(map, j);
            EXPECT_LT(c.hue(), entryColor(map, j - 1).hue()) << j;
            EXPECT_EQ(c.saturation(), 255) << j;
            EXPECT_EQ(c.value(), 255) << j;
        }
        for (int j = 26; j < 32; ++j)
            EXPECT_EQ(entryColor(map, j), QColor(255, 0, 0)) << j;
        for (float a : map.alphas())
            EXPECT_FLOAT_EQ(a, 0.8f);
        EXPECT_EQ(map.lowerThreshold(), 0.0);
        EXPECT_EQ(map.upperThreshold(), 1.0);
    }
    // A map stored since (black to white) is the one a new view takes.
    ASSERT_TRUE(current.readString(QStringLiteral("Tessaro:ContourColors:NumberOfColors 2\n"
                                                  "Tessaro:ContourColors:Color1RGB 255,255,255\n"
                                                  "Tessaro:ContourColors:Color0RGB 0,0,0\n"
                                                  "Tessaro:ContourColors:InterpolationMode RGB\n"
                                                  "Tessaro:ContourColors:UpperThreshold 4\n")));
    // Must be created after the stored map has changed, because a state takes the map over when it
    // is constructed.
    ContourViewState state;
    const TVFColorSettings& map = state.colorSettings();
    ASSERT_EQ(map.colors().size(), 32u);
    for (int j = 0; j < 32; ++j) {
        // Integer division cuts off: entry 1 is 7 (from 7.97) and entry 31 is 247, so pure white
        // is not reached. As entryColor rounds, the table itself must hold these whole steps.
        const int grey = 255 * j / 32;
        EXPECT_EQ(entryColor(map, j), QColor(grey, grey, grey)) << j;
    }
    EXPECT_EQ(map.upperThreshold(), 4.0);
}

TEST(ContourColorMapTest, TheViewStateKeepsItsColourLists)
{
    SettingsMap block;
    ASSERT_TRUE(block.readString(QStringLiteral("NumberOfColors 3\nColor0RGB 0,0,0\nColor0Pos 0.1\n"
                                                "Color1RGB 10,200,30\nColor1Pos 0.4\nColor2RGB 255,255,0\n"
                                                "Color2Pos 1\nNumberOfOpacities 3\nOpacity0Pos 0\n"
                                                "Opacity0Value 0.2\nOpacity1Pos 0.5\nOpacity1Value 1\n"
                                                "Opacity2Pos 1\nOpacity2Value 0.6\nInterpolationMode LAB\n"
                                                "LowerThreshold 2\nUpperThreshold 9\n")));
    ContourViewState written;
    written.colorSettings().readColorMap(block, 5);
    // The colour range of a hidden contour view is not read back, so the view is shown before
    // writing.
    written.shown().set(true);
    SettingsMap map;
    written.write(map);
    const QString prefix = QStringLiteral("ColorMaps:ContourView_ColorMap:");
    EXPECT_EQ(map.getString(prefix + QStringLiteral("Color1RGB")), QStringLiteral("10,200,30"));
    EXPECT_EQ(map.getString(prefix + QStringLiteral("InterpolationMode")), QStringLiteral("LAB"));
    // The block read above has no such key; the mode is added in writing.
    EXPECT_EQ(map.getString(prefix + QStringLiteral("DataRangeMode")), QStringLiteral("MANUAL"));

    ContourViewState read;
    read.read(map, 5);
    expectSameColorMap(read.colorSettings(), written.colorSettings());
    // Compares with the number in the text, exactly, so the position must come through both
    // readings and the writing without losing digits.
    EXPECT_EQ(read.colorSettings().colorPoints()[0].position, 0.1f);
    const std::unique_ptr<VarBase> copy(written.clone());
    expectSameColorMap(static_cast<ContourViewState&>(*copy).colorSettings(), written.colorSettings());

    // A state of version 4 carries the control points of the bar editor.
    SettingsMap older;
    ASSERT_TRUE(older.readString(QStringLiteral("ContourViewShown true\n"
                                                "ColorMaps:ContourView_ColorMap:NumberOfNibbles 2\n"
                                                "ColorMaps:ContourView_ColorMap:NibbleColorR1 0.999\n"
                                                "ColorMaps:ContourView_ColorMap:NibbleColorG1 1\n"
                                                "ColorMaps:ContourView_ColorMap:NibblePositionX1 480\n"
                                                "ColorMaps:ContourView_ColorMap:NibblePositionY0 -64\n"
                                                "ColorMaps:ContourView_ColorMap:NibblePositionY1 -32\n"
                                                "ColorMaps:ContourView_ColorMap:UpperThreshold 3\n")));
    // Read into the state that still holds three colour points and LAB interpolation, so the older
    // map has to replace the lists instead of adding to them.
    read.read(older, 4);
    const TVFColorSettings& converted = read.colorSettings();
    ASSERT_EQ(converted.colorPoints().size(), 2u);
    // 0.999 * 255 = 254.7 is cut to 254, not rounded to 255.
    EXPECT_EQ(converted.colorPoints()[1].red, 254);
    EXPECT_EQ(converted.colorPoints()[1].green, 255);
    EXPECT_EQ(converted.colorPoints()[1].position, 1.0f);
    // Heights run downwards from 0 to -64: -64 becomes opacity 1 and -32 becomes 0.5. In the same
    // way the horizontal position 480 above becomes 1.
    EXPECT_EQ(converted.opacityPoints()[0].value, 1.0f);
    EXPECT_EQ(converted.opacityPoints()[1].value, 0.5f);
    // The older text names no interpolation, yet the LAB read before must not remain.
    EXPECT_EQ(converted.interpolationMode(), RgbInterpolation);
    EXPECT_EQ(converted.upperThreshold(), 3.0);
}

}  // namespace
}  // namespace tessaro
