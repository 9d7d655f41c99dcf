/*
 * Checks that the state tree of the 3D view keeps its values, its key order and its selection
 * rules when written to a settings map, read back, cloned or assigned. RenderModel3D is a copy
 * with values of its own, while Renderer3D is the live state over shared objects; both must use
 * the same layout. The process-wide flag writeAllViewKeys decides whether hidden and unselected
 * parts are written, and reading a map sets it from that map. The comparisons are therefore made
 * on text written with a known flag.
 */
#include "view/view3d/RenderModel3D.h"
#include "view/view3d/Renderer3D.h"

#include "core/settings/SettingsMap.h"
#include "view/state/ColorOptions.h"
#include "view/viewers/particles/ParticlesState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

// Every test leaves the process-wide flag as it found it.
class ViewState3DTest : public ::testing::Test
{
protected:
    // Reading a map can leave the flag set, and this runs after a failed ASSERT too, so the next
    // test does not inherit it.
    void TearDown() override { writeAllViewKeys = false; }

    static QString text(const SettingsMap& map) { return map.toText(false, false); }

    // Raises the flag for one write and always leaves it false, not at its former value. A test
    // that wants to see the flag left by a read has to look before it calls this.
    static QString writeAll(VarBase& state)
    {
        writeAllViewKeys = true;
        SettingsMap map;
        state.write(map);
        writeAllViewKeys = false;
        return text(map);
    }

    // A value off its default in every child of the tree.
    static void changeEverything(ViewState3D& s)
    {
        // Showing the ray caster also makes it the selected structure renderer and deselects the
        // surface renderer. The surface value set next is still kept and written when the flag is
        // on.
        s.raycast.shown().set(true);
        s.surface.wireFrame.set(true);
        s.raycast.transparencyMethod.set(2);
        // One opacity for each of the 16 materials; 0.25 is exact in binary, so the text form
        // loses nothing.
        s.raycast.transparencies.set(std::vector<double>(16, 0.25));
        s.raycast.clipping[1].set(true);
        s.raycast.clipping[1].set(2, 7);
        s.smooth.color.set(3);
        s.smooth.clipMode.set(QStringLiteral("EQUAL"));
        s.streamline.shown().set(true);
        s.streamline.useStreamlets.set(true);
        s.streamline.spacing.set(std::vector<int>{2, 4, 6});
        s.tensor.shown().set(true);
        s.tensor.glyph.set(2);
        s.arrow.shown().set(true);
        s.arrow.maxLength.set(7.5);
        s.isosurface.shown().set(true);
        s.isosurface.numberOfLines.set(9);
        s.isosurface.colorSettings().setThresholds(0.5, 4.0);
        s.boundingBox.thickness.set(3.5);
        s.logo.shown().set(true);
        s.logo.align.set(2);
        s.dimBox.resolution.set(0.25);
        s.lic.shown().set(true);
        s.lic.direction.set(1);
        // Axes and material legend are shown by default, so here it is false that differs from the
        // default.
        s.axes.shown().set(false);
        s.stl.shown().set(true);
        s.stl.colors.set(5);
        s.colorBar.textSize.set(15);
        s.materialLegend.shown().set(false);
        s.camera.setOrientation(Quaternion::fromEuler(0.5, -0.2, 0.1));
        s.camera.setTranslation({1.0f, 2.0f, -3.0f});
        s.light.setOrientation(Quaternion::fromEuler(-0.5, 0.2, 0.3));
        s.materialColors().backgroundColor = {10, 20, 30};
        s.materialVisibility().setVisible(3, false);
        s.particles().time = 2.5;
    }
};

TEST_F(ViewState3DTest, EveryChildSurvivesAWriteAndRead)
{
    RenderModel3D original;
    changeEverything(original);
    const QString written = writeAll(original);
    SettingsMap map;
    ASSERT_TRUE(map.readString(written));
    ASSERT_TRUE(map.contains(QStringLiteral("WriteAllKeys")));

    RenderModel3D copy;
    copy.read(map, 5);
    // The map's flag governs the read and stays set afterwards.
    EXPECT_TRUE(writeAllViewKeys);
    // Equal text covers each written key without naming it. It would not notice a value lost in
    // the first write, as both texts would lack it, so some members are compared directly below.
    EXPECT_EQ(writeAll(copy), written);
    EXPECT_EQ(copy.structure.renderer().value(), QStringLiteral("Raycast"));
    EXPECT_EQ(copy.smooth.clipMode.index(), RcIsovalueKernel::EQUAL);
    EXPECT_EQ(copy.materialColors().backgroundColor, (RGB{10, 20, 30}));
    EXPECT_DOUBLE_EQ(copy.particles().time, 2.5);
}

TEST_F(ViewState3DTest, MapFollowsTheLayoutOrder)
{
    RenderModel3D model;
    writeAllViewKeys = true;
    SettingsMap map;
    model.write(map);
    QStringList order;
    for (const QString& key : map.keys(false)) {
        QStringList parts = key.split(QLatin1Char(':'));
        // The part below "RendererData" names the entry: "RendererData:Raycast:Color" would give
        // "Raycast", while "WriteAllKeys" has one part and stands for itself.
        const QString entry = parts.size() > 1 ? parts[1] : parts[0];
        // Only neighbouring repeats are dropped. A block written in two separate places would be
        // listed twice and fail the comparison.
        if (order.isEmpty() || order.back() != entry)
            order << entry;
    }
    // Axes and MaterialLegend appear with their flag alone, as they have no members to write. The
    // three structure renderers appear without a flag, since StructureRenderer names the chosen
    // one.
    const QStringList expected = {
        "WriteAllKeys",     "StructureShown",     "StructureRenderer",        "SurfaceRenderer",
        "Raycast",          "MultiColorSmooth",   "StreamlineShown",          "Streamline",
        "TensorGlyphRendererShown", "TensorGlyphRenderer", "ArrowRendererShown", "ArrowRenderer",
        "IsosurfaceShown",  "Isosurface",         "ColorMaps",                "BoundingBoxShown",
        "BoundingBox",      "LogoShown",          "Logo",                     "DimBox3DShown",
        "DimBox3D",         "LICShown",           "LIC",                      "AxesShown",
        "STLShown",         "STL",                "ColorBarShown",            "ColorBar",
        "MaterialLegendShown", "Camera",          "Light",                    "MaterialColors",
        "MaterialVisibility", "ParticlesShown",   "Particles"};
    EXPECT_EQ(order, expected);
}

TEST_F(ViewState3DTest, HiddenRenderersAndUnselectedStructureRenderersWriteOnlyTheirFlags)
{
    RenderModel3D model;
    // Selects the ray caster among the structure renderers, so below only its block may appear,
    // not those of the other two.
    model.raycast.shown().set(true);
    model.arrow.shown().set(false);
    SettingsMap some;
    model.write(some);
    EXPECT_EQ(some.getString(QStringLiteral("WriteAllKeys")), QStringLiteral("false"));
    EXPECT_EQ(some.getString(QStringLiteral("RendererData:ArrowRendererShown")), QStringLiteral("false"));
    EXPECT_FALSE(some.contains(QStringLiteral("RendererData:ArrowRenderer:MaxLength")));
    EXPECT_EQ(some.getString(QStringLiteral("RendererData:StructureRenderer")), QStringLiteral("Raycast"));
    EXPECT_TRUE(some.contains(QStringLiteral("RendererData:Raycast:TransparencyMethod")));
    EXPECT_FALSE(some.contains(QStringLiteral("RendererData:SurfaceRenderer:WireFrame")));
    EXPECT_FALSE(some.contains(QStringLiteral("RendererData:MultiColorSmooth:Color")));
    // The alternatives have no flags of their own.
    EXPECT_FALSE(some.contains(QStringLiteral("RendererData:RaycastShown")));

    // The same model is written again with nothing but the flag changed, so the extra keys come
    // from the flag alone.
    writeAllViewKeys = true;
    SettingsMap all;
    model.write(all);
    EXPECT_EQ(all.getString(QStringLiteral("WriteAllKeys")), QStringLiteral("true"));
    for (const char* key : {"RendererData:ArrowRenderer:MaxLength", "RendererData:SurfaceRenderer:WireFrame",
                            "RendererData:MultiColorSmooth:Color", "RendererData:Isosurface:ColorMap",
                            "RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold"})
        EXPECT_TRUE(all.contains(QLatin1String(key))) << key;
}

TEST_F(ViewState3DTest, StructureRendererIsSelectedOnRead)
{
    RenderModel3D model;
    SettingsMap map;
    map.put(QStringLiteral("RendererData:StructureShown"), true);
    map.put(QStringLiteral("RendererData:StructureRenderer"), QStringLiteral("MultiColorSmooth"));
    map.put(QStringLiteral("RendererData:MultiColorSmooth:Color"), 4);
    // Offered although another renderer is chosen; the value 2 differs from the default 0, so
    // reading it by mistake would show.
    map.put(QStringLiteral("RendererData:Raycast:TransparencyMethod"), 2);
    model.read(map, 5);
    // The map has no WriteAllKeys entry, which counts as false.
    EXPECT_FALSE(writeAllViewKeys);
    EXPECT_TRUE(model.smooth.isShown());
    EXPECT_FALSE(model.raycast.isShown());
    EXPECT_FALSE(model.surface.isShown());
    EXPECT_EQ(model.smooth.color.value(), 4);
    // Not selected: its block is not read.
    EXPECT_EQ(model.raycast.transparencyMethod.value(), 0);

    map.put(QStringLiteral("RendererData:StructureShown"), false);
    model.read(map, 5);
    EXPECT_FALSE(model.smooth.isShown());
    // Hiding the structure leaves no renderer shown but keeps the choice, so showing it again can
    // return to the same one.
    EXPECT_EQ(model.structure.renderer().value(), QStringLiteral("MultiColorSmooth"));
}

TEST_F(ViewState3DTest, CloneAndAssignCopyTheWholeTree)
{
    RenderModel3D original;
    changeEverything(original);
    writeAllViewKeys = true;
    SettingsMap expected;
    // The qualified call runs the write of the base group Vars and bypasses an override in
    // RenderModel3D, so the texts compare the tree itself.
    original.Vars::write(expected);

    // The caller owns the clone. It is assigned from the original right away, so the test relies
    // on both calls together, not on clone alone, to carry the values.
    std::unique_ptr<VarBase> clone(original.clone());
    clone->assign(original);
    SettingsMap cloned;
    clone->write(cloned);
    // As std::string, a mismatch is printed by the test framework in readable form.
    EXPECT_EQ(text(cloned).toStdString(), text(expected).toStdString());

    RenderModel3D assigned;
    assigned.assign(original);
    SettingsMap fromAssign;
    assigned.Vars::write(fromAssign);
    EXPECT_EQ(text(fromAssign).toStdString(), text(expected).toStdString());
    // The selection has to come along as well: the ray caster shown and the surface renderer,
    // which a new model would not have deselected this way, hidden.
    EXPECT_TRUE(assigned.raycast.isShown());
    EXPECT_FALSE(assigned.surface.isShown());
}

TEST_F(ViewState3DTest, LiveStateReadsAndWritesTheSnapshotLayout)
{
    RenderModel3D model;
    changeEverything(model);
    const QString written = writeAll(model);
    SettingsMap map;
    ASSERT_TRUE(map.readString(written));

    Renderer3D& renderer = Renderer3D::instance();
    // Reads into the shared instance, so the colours, particles and other values stay changed in
    // the process after this test.
    renderer.read(map, 5);
    EXPECT_TRUE(renderer.writeAllKeys());
    EXPECT_EQ(writeAll(renderer), written);
    EXPECT_EQ(renderer.materialColors().backgroundColor, (RGB{10, 20, 30}));
    // Addresses are compared, not values: the live state must hand out the shared objects
    // themselves, or a change made through it would not reach their other users.
    EXPECT_EQ(&renderer.materialColors(), &ColorOptions::instance().colors);
    EXPECT_EQ(&renderer.particles(), &ParticleVis::ParticlesState::instance());
    // The renderer's switch and the process-wide flag are one and the same, so clearing it here
    // shows in writeAllViewKeys.
    renderer.clearWriteAllKeys();
    EXPECT_FALSE(writeAllViewKeys);
}

TEST_F(ViewState3DTest, ChecksCoverShownRenderersOnly)
{
    SettingsMap map;
    map.put(QStringLiteral("RendererData:StructureShown"), true);
    map.put(QStringLiteral("RendererData:StructureRenderer"), QStringLiteral("Raycast"));
    // The fourth value is out of range. Reading accepts it, and only check refuses it, naming the
    // entry by its index from zero, 3.
    map.put(QStringLiteral("RendererData:Raycast:Transparencies"),
            QStringLiteral("0.5,0.5,0.5,1.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5"));
    map.put(QStringLiteral("RendererData:Raycast:TransparencyScaling"), 0.1);
    map.put(QStringLiteral("RendererData:IsosurfaceShown"), true);
    map.put(QStringLiteral("RendererData:Isosurface:NumberOfLines"), 7);
    map.put(QStringLiteral("RendererData:Camera:HDG"), 90.0);
    map.put(QStringLiteral("RendererData:ColorBarShown"), true);
    map.put(QStringLiteral("RendererData:ColorBar:TextSize"), 14);
    RenderModel3D model;
    model.read(map, 5);
    QString message;
    EXPECT_FALSE(model.check(message));
    EXPECT_EQ(message, QStringLiteral("Transparencies[3] = 1.5 but must be between 0 and 1!"));

    map.put(QStringLiteral("RendererData:Raycast:Transparencies"), QStringLiteral("0.5"));
    model.read(map, 5);
    message.clear();
    EXPECT_TRUE(model.check(message)) << message.toStdString();
    // A short list is filled up to one opacity per material.
    EXPECT_EQ(model.raycast.transparencies.value().size(), 16u);
    EXPECT_EQ(model.isosurface.numberOfLines.value(), 7);
    EXPECT_EQ(model.colorBar.textSize.value(), 14);
    // A heading of 90 degrees is a turn about y, and a quaternion holds the sine of half the
    // angle: sin(45 degrees) = sqrt(0.5).
    EXPECT_NEAR(model.camera.getOrientation().y, std::sqrt(0.5), 1e-12);

    // A hidden renderer passes whatever it holds.
    map.put(QStringLiteral("RendererData:Raycast:Transparencies"), QStringLiteral("2"));
    model.read(map, 5);
    // Hidden after the read, so the value 2 is already in the list and it is the flag alone that
    // makes check pass it over.
    model.structure.shown().set(false);
    EXPECT_TRUE(model.check(message));
}

TEST_F(ViewState3DTest, KernelsFollowTheReleaseOfTheMap)
{
    SettingsMap map;
    // The kernels are read on their own here, without the tree around them, so their keys stand at
    // the top level and not below "RendererData".
    for (const char* shown : {"RaycastShown", "MultiColorSmoothShown", "STLShown"})
        map.put(QLatin1String(shown), true);
    map.put(QStringLiteral("Raycast:DrawHalo"), true);
    map.put(QStringLiteral("Raycast:DepthDarkening"), true);
    map.put(QStringLiteral("MultiColorSmooth:GlobalLight"), true);
    map.put(QStringLiteral("MultiColorSmooth:ClipMode"), QStringLiteral("SMALLER"));
    map.put(QStringLiteral("STL:FixedColorRGB"), QStringLiteral("1,2,3"));
    RcVGKernel raycast;
    RcVGMultiSmoothKernel smooth;
    STLState stl;
    // The same objects are read twice, so release 4 must come first: its check expects the
    // defaults, which a read as release 5 would already have replaced.
    for (int release : {4, 5}) {
        raycast.read(map, release);
        smooth.read(map, release);
        stl.read(map, release);
        EXPECT_TRUE(raycast.depthDarkening.value());
        EXPECT_EQ(raycast.drawHalo.value(), release == 5) << release;
        EXPECT_EQ(smooth.globalLight.value(), release == 5) << release;
        // For release 4 the colour in the map is passed over and the default red stays; for
        // release 5 it is taken.
        EXPECT_EQ(stl.fixedColorRGB.value(), release == 5 ? std::vector<int>({1, 2, 3}) : std::vector<int>({255, 0, 0}));
    }
    EXPECT_EQ(smooth.clipMode.value(), QStringLiteral("SMALLER"));
    // An unknown name is kept as text but has no index, so code that uses the index must expect
    // -1.
    EXPECT_EQ(smooth.clipMode.index(), -1);
}

}  // namespace
}  // namespace tessaro
