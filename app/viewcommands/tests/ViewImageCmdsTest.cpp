/*
 * Checks the commands that save the 2D and 3D views as pictures and those that apply a stored view
 * state. A test fills a SettingsMap block and either calls a command's own methods on it or merges
 * it into the current settings and goes through prepare and execute. The renderers, colours,
 * structure and settings are shared by the whole process, so SetUp fixes a starting state and
 * tests undo further changes by hand. Tests that draw in 3D probe for an OpenGL context first and
 * are skipped without one, unless the environment demands it.
 */
#include "app/viewcommands/ViewImageCmds.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/RenderingSwitch.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/viewcommands/tests/View2dStateReset.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"
#include "view/host/AppViewHost.h"
#include "view/view3d/GLDrawable.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QImage>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tessaro {
namespace {

class ViewImageCmdsTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Has to come before the settings below: it reads a complete stored state into the 2D view
        // and would overwrite them.
        testing::reset2dViewState();
        ViewHost::install(&m_views);
        addViewCommands();
        TSColors& colors = ColorOptions::instance().colors;
        colors.setScheme(QStringLiteral("USER_DEFINED"));
        // The 2D picture test looks for exactly these two colours: material 0 is 10,20,30 and
        // material 1 is 250,200,0.
        colors.userColors[0] = {10, 20, 30};
        colors.userColors[1] = {250, 200, 0};
        for (int id = 0; id < 16; ++id)
            ColorOptions::instance().visibility.setVisible(id, true);
        Renderer2D& r = Renderer2D::instance();
        r.setKeepZoom(true);
        r.contourView().shown().set(false);
        // The bare slice: no legend beside it (the 4-pixel picture has no
        // status strip, and the logo picture is not in the test resources).
        r.materialLegend().shown().set(false);
        // With these three values a voxel becomes one pixel and the slice shows x across and y
        // down, so the 4 x 2 x 1 structure gives a picture of 4 x 2 pixels.
        r.state().scaleShift.set(0);
        r.state().orientation.set(0);
        r.state().direction.set(2);
    }
    void TearDown() override
    {
        // Window mode is switched off here rather than in the tests, because a failed ASSERT or a
        // skip leaves a test early.
        Config::instance().setMode(false, false);
        TS::instance().deleteVG();
        ViewHost::install(nullptr);
    }

    // ViewHost is given only the address, so this member has to outlive the installation that
    // TearDown ends.
    AppViewHost m_views;

    // 4 x 2 x 1: material 1 in the left half.
    static void makeStructure()
    {
        auto vg = std::make_unique<VG>();
        vg->resize(4, 2, 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, 0, x < 2 ? 1 : 0);
        // Ownership of the grid moves to TS; deleteVG in TearDown releases it.
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Reads the command's block from the current settings and runs it.
    static std::unique_ptr<Cmd> prepared(const QString& name, const SettingsMap& block)
    {
        // The prefix puts the block's short keys under the command's name, where the command looks
        // for them: FileName becomes Tessaro:Save2dImage:FileName for the 2D image command.
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(name);
        // merge takes a pointer to a non-const map, which the const block cannot supply.
        SettingsMap copy = block;
        current.merge(&copy);
        // Without this the prefix would still be in force for whoever uses the shared settings
        // next.
        current.resetPrefix();
        return std::unique_ptr<Cmd>(createCmd(name));
    }
};

TEST_F(ViewImageCmdsTest, FileNamesAreCheckedByFolderNameAndFormat)
{
    // Only this folder is created, so "nowhere" in the table below stays a missing one.
    QDir().mkpath(QStringLiteral("images"));
    // An empty error text stands for a name that passes. The type is taken from the last three
    // characters and compared in capitals: a.PNG is accepted, while a.jpeg is reported as PEG.
    const struct
    {
        const char* name;
        const char* error;
    } cases[] = {
        {"images/a.png", ""},
        {"images/a.PNG", ""},
        {"images/a.bmp", ""},
        {"images/a.jpeg", "Unsupported file type PEG"},
        {"", "No file name given."},
        {"nowhere/a.png", "Chosen directory does not exist."},
    };
    for (const auto& c : cases) {
        Save2dImageCmd cmd;
        cmd.fileName = QString::fromLatin1(c.name);
        EXPECT_EQ(cmd.checkParameters(), *c.error == 0) << c.name;
        EXPECT_EQ(cmd.getErrorMessage(), QString::fromLatin1(c.error)) << c.name;
    }
    // No structure has been made in this test, so both commands have to stop at their
    // preconditions.
    Save2dImageCmd cmd;
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("You need a structure in memory to do this."));
    Save3dImageCmd threeD;
    threeD.fileName = QStringLiteral("a.png");
    EXPECT_FALSE(threeD.checkPreconditions());
    EXPECT_EQ(threeD.getErrorMessage(), QStringLiteral("You need a structure in memory to do this."));
}

TEST_F(ViewImageCmdsTest, Save3dImageNeedsRenderingOnTheCommandLine)
{
    Save3dImageCmd cmd;
    cmd.fileName = QStringLiteral("a.png");
    // The name itself is fine; the refusal comes from running outside window mode.
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(),
              QStringLiteral("Tessaro requires option --enable-rendering to save 3D images from the command line."));
    // In window mode the check gets past the rendering option and reaches the file type, then the
    // resolution.
    Config::instance().setMode(true, false);
    cmd.fileName = QStringLiteral("a.jpg");
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Unsupported file type JPG"));
    cmd.fileName = QStringLiteral("a.png");
    // Width and height keep their initial values, which the check for a fixed size does not
    // accept.
    cmd.resolution.mode = ResolutionSettings::Fixed;
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Resolution: Width and Heigth must be positive."));
}

TEST_F(ViewImageCmdsTest, TransparencyKeyIsReadFromNewerMacrosOnly)
{
    SettingsMap block;
    block.put(QStringLiteral("FileName"), QStringLiteral("a.png"));
    block.put(QStringLiteral("IncludeTransparency"), true);
    // One block is read as two releases. Read as 2014, the key is ignored and the flag stays
    // false; read as 2015, it is taken.
    for (const auto& [release, expected] : {std::pair{Release2014, false}, std::pair{Release2015, true}}) {
        Save3dImageCmd cmd;
        // The release must be set before reading, since it decides which keys count.
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(block));
        EXPECT_EQ(cmd.includeTransparency, expected) << release;
    }
}

TEST_F(ViewImageCmdsTest, FixedSizeOfTheViewsOwnRatioLeavesTheViewAlone)
{
    makeStructure();
    GLWidget* view = GLWidget::instance();
    view->setRenderSize(120, 90);
    // The view is 120 x 90, a ratio of 4:3. 240 x 180 has the same ratio, and 241 x 180 is one
    // pixel wider than 4:3 gives for that height, which is tolerated. 200 x 60 is 10:3, so only
    // there must the view take the image's size.
    const struct
    {
        int mode, width, height;
        bool resized;
    } cases[] = {
        {ResolutionSettings::Fixed, 240, 180, false},
        {ResolutionSettings::Fixed, 241, 180, false},  // one pixel off
        {ResolutionSettings::Scaled, 0, 0, false},
        {ResolutionSettings::Fixed, 200, 60, true},
    };
    for (const auto& c : cases) {
        Save3dImageCmd cmd;
        cmd.resolution.mode = c.mode;
        cmd.resolution.scale = 3.0;
        cmd.resolution.fixedWidth = c.width;
        cmd.resolution.fixedHeight = c.height;
        ASSERT_TRUE(cmd.checkPreconditions());
        // savedWidth is -1 as long as the view was left alone; otherwise it holds the width to
        // return to.
        EXPECT_EQ(cmd.savedWidth != -1, c.resized) << c.width << "x" << c.height;
        EXPECT_EQ(view->viewport().size(), c.resized ? QSize(c.width, c.height) : QSize(120, 90));
        // checkPreconditions has already resized the view in the last case, and no run follows
        // here to restore it.
        view->setRenderSize(120, 90);
    }
}

TEST_F(ViewImageCmdsTest, Save2dImageWritesTheSliceInMaterialColours)
{
    makeStructure();
    SettingsMap block;
    block.put(QStringLiteral("FileName"), QStringLiteral("slice.PNG"));
    std::unique_ptr<Cmd> cmd = prepared(QStringLiteral("Tessaro:Save2dImage"), block);
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(cmd->usesView());
    ASSERT_TRUE(cmd->prepare(true)) << cmd->getErrorMessage().toStdString();
    ASSERT_TRUE(cmd->execute()) << cmd->getErrorMessage().toStdString();
    QImage image(QStringLiteral("slice.PNG"), "PNG");
    ASSERT_EQ(image.size(), QSize(4, 2));
    // Columns 0 and 1 are material 1, columns 2 and 3 material 0. Both rows are alike, so a swap
    // of left and right would be noticed, but not one of top and bottom.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, y), x < 2 ? qRgb(250, 200, 0) : qRgb(10, 20, 30)) << x << "," << y;
}

TEST_F(ViewImageCmdsTest, OldTwoDStateWithContourShownAppliesTheThresholds)
{
    makeStructure();
    // Starting from 0 and 1 makes sure that 0.25 and 0.75 can only have come from the block.
    Renderer2D::instance().contourView().colorSettings().setThresholds(0.0, 1.0);
    SettingsMap block;
    block.put(QStringLiteral("ContourShown"), true);
    block.put(QStringLiteral("ColorMaps:ContourView_ColorMap:LowerThreshold"), 0.25);
    block.put(QStringLiteral("ColorMaps:ContourView_ColorMap:UpperThreshold"), 0.75);
    // Older blocks put the contour keys below Contour; the present form of this one is
    // ContourView:NumberOfLines, and the flag is now ContourViewShown.
    block.put(QStringLiteral("Contour:ContourView:NumberOfLines"), 9);
    block.put(QStringLiteral("Slice"), 1);
    block.put(QStringLiteral("Direction"), 1);
    Set2dViewStatus cmd;
    cmd.setRelease(Release2014);
    ASSERT_TRUE(cmd.readParameters(block));
    EXPECT_TRUE(cmd.contourShown);
    ASSERT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run());
    ContourViewRenderer& contour = Renderer2D::instance().contourView();
    EXPECT_TRUE(contour.isShown());
    EXPECT_EQ(contour.numberOfLines.value(), 9);
    // No key in the block asks for clipping, yet it has to be on after the run.
    EXPECT_TRUE(contour.useClipping.value());
    EXPECT_DOUBLE_EQ(contour.colorSettings().lowerThreshold(), 0.25);
    EXPECT_DOUBLE_EQ(contour.colorSettings().upperThreshold(), 0.75);
    EXPECT_EQ(Renderer2D::instance().state().direction.value(), 1);

    // The same keys in a present-day block name the flag differently.
    Set2dViewStatus present;
    present.setRelease(Release2017);
    present.readParameters(block);
    EXPECT_FALSE(present.contourShown);

    // A slice outside the structure fails the check with the variable's text.
    block.put(QStringLiteral("Slice"), 3);
    // The limits follow the structure and the direction: along direction 1, which is y, the 4 x 2
    // x 1 structure has 2 slices, so 1 and 2 are valid and 3 is not.
    Set2dViewStatus outside;
    outside.setRelease(Release2014);
    outside.readParameters(block);
    EXPECT_FALSE(outside.checkPreconditions());
    EXPECT_EQ(outside.getErrorMessage(), QStringLiteral("Slice = 3 but must be between 1 and 2!"));
}

TEST_F(ViewImageCmdsTest, TwoDStateWithKeysOfEveryGroupChecksAndApplies)
{
    makeStructure();
    Renderer2D& renderer = Renderer2D::instance();
    SettingsMap all;
    // With this global flag on, write puts out the full set of keys. It has to go off again at
    // once, because it affects every later write, including the one that fills block below.
    writeAllViewKeys = true;
    renderer.write(all);
    writeAllViewKeys = false;
    const QStringList known = all.keys(false);

    SettingsMap block;
    // The block starts as the view's present state, and the changes are then laid over it.
    renderer.write(block);
    // The values are given as text, the way a macro holds them. Slice 1 goes with direction 1,
    // where slices 1 and 2 exist.
    const std::vector<std::pair<QString, QString>> changes = {
        {"ContourViewShown", "true"},
        {"ContourView:NumberOfLines", "8"},
        {"ArrowRendererShown", "true"},
        {"ArrowRenderer:MaxLength", "6"},
        {"ArrowRenderer:UseClippingX", "false"},
        {"TensorGlyphRendererShown", "true"},
        {"TensorGlyphRenderer:Glyph", "1"},
        {"Structure:Depth", "3"},
        {"ColorBar:Align", "2"},
        {"ColorBar:Background", "1,2,3"},
        {"MaterialLegendShown", "false"},
        {"DimBox2D:Align", "1"},
        {"Logo:Align", "2"},
        {"StatusBar:UserInfoShown", "false"},
        {"MaterialColors:Material01RGB", "1,2,3"},
        {"MaterialVisibility:Material03Visible", "false"},
        {"Slice", "1"},
        {"Direction", "1"},
    };
    for (const auto& [key, value] : changes) {
        // Only keys the full view state has are valid in a view state.
        EXPECT_TRUE(known.contains(key)) << key.toStdString();
        block.put(key, value);
    }
    std::unique_ptr<Cmd> cmd = prepared(QStringLiteral("Tessaro:Set2dViewStatus"), block);
    ASSERT_TRUE(cmd);
    ASSERT_TRUE(cmd->prepare(true)) << cmd->getErrorMessage().toStdString();
    ASSERT_TRUE(cmd->execute()) << cmd->getErrorMessage().toStdString();
    EXPECT_EQ(renderer.contourView().numberOfLines.value(), 8);
    EXPECT_DOUBLE_EQ(renderer.arrowRenderer().maxLength.value(), 6.0);
    // The X in the key is index 0 of the clipping ranges.
    EXPECT_FALSE(renderer.arrowRenderer().clipping[0].isUsed());
    EXPECT_EQ(renderer.tensorRenderer().glyph.value(), 1);
    EXPECT_EQ(renderer.structureRenderer().depth.value(), 3);
    EXPECT_EQ(renderer.colorBar().align.value(), 2);
    EXPECT_EQ(renderer.colorBar().background.value(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(renderer.materialLegend().isShown());
    EXPECT_EQ(renderer.dimBox().align.value(), 1);
    EXPECT_EQ(renderer.logo().align.value(), 2);
    EXPECT_FALSE(renderer.statusBar().userInfoShown.value());
    // The number in a material key is the material ID: Material01RGB sets entry 1, and
    // Material03Visible sets ID 3.
    EXPECT_EQ(ColorOptions::instance().colors.userColors[1], (RGB{1, 2, 3}));
    EXPECT_FALSE(ColorOptions::instance().visibility.isVisible(3));
    EXPECT_EQ(renderer.state().direction.value(), 1);

    // A value out of its range fails with the variable's text.
    block.put(QStringLiteral("Direction"), 3);
    std::unique_ptr<Cmd> bad = prepared(QStringLiteral("Tessaro:Set2dViewStatus"), block);
    ASSERT_TRUE(bad);
    // The range is checked in prepare, so a bad block is refused before anything of it is
    // executed.
    EXPECT_FALSE(bad->prepare(true));
    EXPECT_TRUE(bad->getErrorMessage().contains(QLatin1String("Direction = 3 but must be between 0 and 2!")))
        << bad->getErrorMessage().toStdString();
    // These lines are for fixtures that use the same 2D view without calling reset2dViewState.
    renderer.arrowRenderer().shown().set(false);
    renderer.tensorRenderer().shown().set(false);
    renderer.materialLegend().shown().set(true);
    renderer.statusBar().userInfoShown.set(true);
}

// The main window records the 2D view through its render model: the model
// writes the view's own keys and values, and stays as it was taken.
TEST_F(ViewImageCmdsTest, TwoDRenderModelIsACopyOfTheViewsState)
{
    makeStructure();
    Renderer2D& r = Renderer2D::instance();
    // Several groups are changed, so a model filled with starting values could not pass the
    // comparison below.
    r.state().orientation.set(1);
    r.state().scaleShift.set(2);
    r.dimBox().shown().set(false);
    r.statusBar().depthInfoShown.set(false);
    SettingsMap live;
    r.write(live);
    const std::unique_ptr<ViewHost::Snapshot> model = get2dRenderModel();
    ASSERT_NE(model, nullptr);
    SettingsMap taken;
    model->write(taken);
    // Comparing the whole text covers every key that is written, not just the two looked up next.
    EXPECT_EQ(taken.toText(true, false), live.toText(true, false));
    EXPECT_EQ(taken.getInt(QStringLiteral("ScaleShift")), 2);
    EXPECT_EQ(taken.getString(QStringLiteral("StatusBar:DepthInfoShown")), QStringLiteral("false"));

    // The live view goes back to 0 while the model must still write 1; a model that only referred
    // to the view would fail here.
    r.state().orientation.set(0);
    SettingsMap later;
    model->write(later);
    EXPECT_EQ(later.getInt(QStringLiteral("Orientation")), 1);
    r.statusBar().depthInfoShown.set(true);
    r.dimBox().shown().set(true);

    // Without a host there is no view to copy, and the caller gets a null pointer it has to test
    // for.
    ViewHost::install(nullptr);
    EXPECT_EQ(get2dRenderModel(), nullptr);
}

TEST_F(ViewImageCmdsTest, Set3dViewStatusActsOnlyInWindowMode)
{
    Renderer3D& renderer = Renderer3D::instance();
    // Hidden at first, so the block's IsosurfaceShown tells whether the run touched the renderer.
    renderer.isosurface().shown().set(false);
    SettingsMap block;
    block.put(QStringLiteral("RendererData:IsosurfaceShown"), true);
    block.put(QStringLiteral("RendererData:WriteAllKeys"), true);
    block.put(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold"), 2.0);
    Set3dViewStatus cmd;
    ASSERT_TRUE(cmd.readParameters(block));
    EXPECT_TRUE(cmd.isosurfaceShown);
    EXPECT_DOUBLE_EQ(cmd.lowerThreshold, 2.0);
    // Outside window mode the run reports success but leaves the renderer as it was, so a console
    // macro can go on past this command.
    EXPECT_TRUE(cmd.run());
    EXPECT_FALSE(renderer.isosurface().isShown());

    Config::instance().setMode(true, false);
    // In window mode the state is applied first and the fields are checked afterwards. The run
    // fails, but the isosurface is already shown: a failed run does not take the state back.
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Isosurface:ColorField or Isosurface:ClipField has no legal value."));
    EXPECT_TRUE(renderer.isosurface().isShown());
    // The block asked for all keys, but that request must not stay behind in the renderer.
    EXPECT_FALSE(renderer.writeAllKeys());
    // SetUp resets the 2D view only, so the 3D renderer has to be put back by hand.
    renderer.isosurface().shown().set(false);
}

TEST_F(ViewImageCmdsTest, Set3dViewStatusWritesTheViewStateFirstAndThresholdsAfterIt)
{
    for (const bool shown : {false, true}) {
        SettingsMap block;
        block.put(QStringLiteral("RendererData:IsosurfaceShown"), shown);
        block.put(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:UpperThreshold"), 3.0);
        Set3dViewStatus cmd;
        ASSERT_TRUE(cmd.readParameters(block));
        SettingsMap out;
        ASSERT_TRUE(cmd.writeParameters(out));
        const QStringList keys = out.keys(false);
        ASSERT_FALSE(keys.isEmpty());
        // The layout of a view state: its flag first, then the renderers.
        EXPECT_EQ(keys.front(), QStringLiteral("WriteAllKeys")) << shown;
        // The threshold is written only for a shown isosurface. With shown false the key is
        // missing and getDouble returns its fallback of 0.0, although 3.0 was read.
        EXPECT_EQ(out.getDouble(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:UpperThreshold"), 0.0),
                  shown ? 3.0 : 0.0);
    }
}

TEST_F(ViewImageCmdsTest, Set3dViewStatusParametersSurviveARoundTrip)
{
    SettingsMap block;
    block.put(QStringLiteral("RendererData:Camera:HDG"), 37.0);
    // The isosurface has to be shown, or the two thresholds would not be written and the second
    // command could not read them.
    block.put(QStringLiteral("RendererData:IsosurfaceShown"), true);
    block.put(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold"), 1.5);
    block.put(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:UpperThreshold"), 4.5);
    Set3dViewStatus first;
    ASSERT_TRUE(first.readParameters(block));
    SettingsMap written;
    ASSERT_TRUE(first.writeParameters(written));

    Set3dViewStatus second;
    ASSERT_TRUE(second.readParameters(written));
    EXPECT_TRUE(second.isosurfaceShown);
    EXPECT_DOUBLE_EQ(second.lowerThreshold, 1.5);
    EXPECT_DOUBLE_EQ(second.upperThreshold, 4.5);
    SettingsMap again;
    ASSERT_TRUE(second.writeParameters(again));
    // The fallback of -1 would give away a heading lost on the way.
    EXPECT_DOUBLE_EQ(again.getDouble(QStringLiteral("RendererData:Camera:HDG"), -1.0), 37.0);
    // Writing what was just read must give the same text, so repeated saving cannot drift.
    EXPECT_EQ(again.toText(true, false), written.toText(true, false));
}

// Notes whether the views rendered while it ran.
class ViewProbeCmd : public Cmd
{
public:
    // Static because the queue works on an instance it creates itself, which the test cannot
    // reach.
    static inline int runs = 0;
    // Starts as true, so the test cannot pass merely because the command never ran.
    static inline bool renderedDuringRun = true;
    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Test:ViewProbe"); }
    bool run() override
    {
        ++runs;
        // One renderer left on is enough to count: the 3D switch and the 2D view's own switch both
        // have to be off.
        renderedDuringRun = isRenderingEnabled() || Renderer2D::instance().isRenderingEnabled();
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

TEST_F(ViewImageCmdsTest, QueueRunsViewCommandsWithRenderingOff)
{
    // Static storage keeps the entries valid after the test has returned, whether or not the table
    // is copied.
    static const CmdTableEntry probe[] = {{"Test:ViewProbe", [] { return static_cast<Cmd*>(new ViewProbeCmd); },
                                           false}};
    addCommandTable(probe, 1);
    ViewProbeCmd::runs = 0;
    // Both statics are set again, since an earlier repetition in the same process would leave its
    // results in them.
    ViewProbeCmd::renderedDuringRun = true;
    Config::instance().setMode(true, false);
    // Rendering has to be on beforehand, or finding it off during the run would prove nothing.
    ASSERT_TRUE(isRenderingEnabled());
    CmdQueue queue;
    queue.addCommand(QStringLiteral("Test:ViewProbe"), SettingsMap(), 0);
    queue.executeAll(QStringLiteral("Executing Macro ..."));
    EXPECT_EQ(ViewProbeCmd::runs, 1);
    EXPECT_FALSE(ViewProbeCmd::renderedDuringRun);
    // The queue must turn both switches back on after the command, or the views would stay frozen.
    EXPECT_TRUE(isRenderingEnabled());
    EXPECT_TRUE(Renderer2D::instance().isRenderingEnabled());

    // Outside window mode nothing is switched.
    Config::instance().setMode(false, false);
    EXPECT_FALSE(isRenderingEnabled());
}

TEST_F(ViewImageCmdsTest, Save3dImageRendersTheRequestedSize)
{
    makeStructure();
    Config::instance().setMode(true, false);
    GLWidget* view = GLWidget::instance();
    view->setRenderSize(120, 90);
    SettingsMap block;
    block.put(QStringLiteral("FileName"), QStringLiteral("view.png"));
    // 80 x 30 is 8:3 against the view's 4:3, so this size forces the view to be resized.
    block.put(QStringLiteral("Resolution:Mode"), QStringLiteral("FIXED"));
    block.put(QStringLiteral("Resolution:Width"), 80);
    block.put(QStringLiteral("Resolution:Height"), 30);
    block.put(QStringLiteral("IncludeTransparency"), true);
    std::unique_ptr<Cmd> cmd = prepared(QStringLiteral("Tessaro:Save3dImage"), block);
    ASSERT_TRUE(cmd);
    // The probe comes before prepare, because prepare resizes the view and a skip after it would
    // leave the shared view at 80 x 30. A missing context shows up as a logic_error from
    // renderImage.
    try {
        ResolutionSettings probe;
        view->renderImage(probe, false);
    } catch (const std::logic_error&) {
        // The run under a virtual display must draw.
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    ASSERT_TRUE(cmd->prepare(true)) << cmd->getErrorMessage().toStdString();
    // Another aspect ratio: the view takes the image's size while rendering.
    EXPECT_EQ(view->viewport().size(), QSize(80, 30));
    ASSERT_TRUE(cmd->execute()) << cmd->getErrorMessage().toStdString();
    // execute gives the view back the size that was noted during prepare.
    EXPECT_EQ(view->viewport().size(), QSize(120, 90));
    QImage image(QStringLiteral("view.png"));
    ASSERT_EQ(image.size(), QSize(80, 30));
    EXPECT_TRUE(image.hasAlphaChannel());
    // A pixel near the corner is background, which has to be fully transparent when transparency
    // is included.
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

// A red triangle in the middle plane of its box, facing the camera at rest:
// edge-on once the camera has turned a quarter about the vertical axis.
class TriangleDrawable : public GLDrawable
{
public:
    void draw() override
    {
        QOpenGLFunctions_2_1* gl = glFunctions();
        // Lighting would shade the red, and redPixels counts only nearly pure red. It is turned on
        // again for whatever is drawn next.
        gl->glDisable(GL_LIGHTING);
        gl->glColor3f(1.0f, 0.0f, 0.0f);
        gl->glBegin(GL_TRIANGLES);
        gl->glVertex3f(0.0f, 0.0f, 2.0f);
        gl->glVertex3f(4.0f, 0.0f, 2.0f);
        gl->glVertex3f(0.0f, 4.0f, 2.0f);
        gl->glEnd();
        gl->glEnable(GL_LIGHTING);
    }
    bool getBoundingBox(float min[3], float max[3]) override
    {
        // A cube from 0 to 4 on each axis; the triangle lies at z = 2, halfway through it.
        for (int i = 0; i < 3; ++i) {
            min[i] = 0.0f;
            max[i] = 4.0f;
        }
        return true;
    }
};

int redPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison adds 1 or 0. The limits leave some room for blended edges: 230,40,40
            // counts, 128,0,0 does not.
            n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return n;
}

TEST_F(ViewImageCmdsTest, Save3dImageShowsTheCameraThatSet3dViewStatusApplied)
{
    makeStructure();
    Config::instance().setMode(true, false);
    GLWidget* view = GLWidget::instance();
    view->setRenderSize(120, 120);
    // Nothing hands the triangle to the view: constructing it is what adds it to the picture, so
    // it has to live until both images are saved.
    TriangleDrawable triangle;
    // The fallback of -1 differs from every heading used here, so a missing key cannot pass for a
    // match.
    const auto headingOf = [](SettingsMap& state) {
        return state.getDouble(QStringLiteral("RendererData:Camera:HDG"), -1.0);
    };
    // Failures are only noted here, as the lambda returns an image. If nothing could be saved, the
    // image is null, has no red pixels and fails the count at the end.
    const auto applyAndSave = [&](double heading, const QString& file) {
        SettingsMap status;
        status.put(QStringLiteral("RendererData:Camera:HDG"), heading);
        std::unique_ptr<Cmd> set = prepared(QStringLiteral("Tessaro:Set3dViewStatus"), status);
        EXPECT_TRUE(set && set->prepare(true) && set->execute()) << (set ? set->getErrorMessage().toStdString() : "");
        SettingsMap save;
        save.put(QStringLiteral("FileName"), file);
        std::unique_ptr<Cmd> image = prepared(QStringLiteral("Tessaro:Save3dImage"), save);
        EXPECT_TRUE(image && image->prepare(true) && image->execute())
            << (image ? image->getErrorMessage().toStdString() : "");
        return QImage(file);
    };

    // What the view draws with is what the live state reads back.
    const double headings[] = {90.0, 0.0};
    for (double heading : headings) {
        SettingsMap status;
        status.put(QStringLiteral("RendererData:Camera:HDG"), heading);
        Set3dViewStatus set;
        ASSERT_TRUE(set.readParameters(status));
        ASSERT_TRUE(set.run()) << set.getErrorMessage().toStdString();
        double h = 0.0, a = 0.0, b = 0.0;
        Quaternion::toEuler(view->getCamera().getOrientation(), h, a, b);
        // The camera works in radians and the state in degrees: a quarter turn of 1.5708 becomes
        // 90.
        EXPECT_NEAR(h * 180.0 / 3.141592653589793, heading, 1e-4);
        SettingsMap back;
        m_views.writeViewState(true, back, false);
        EXPECT_NEAR(headingOf(back), heading, 1e-4);
    }
    // A turn of the view itself (a drag, the rotation video) reaches the
    // state that key frames record.
    view->getCamera().setOrientation(Quaternion::fromEuler(0.5, 0.0, 0.0));
    SettingsMap turned;
    m_views.writeViewState(true, turned, false);
    // 0.5 radians are about 28.65 degrees. No command ran since the turn, so the value can only
    // come from the camera itself.
    EXPECT_NEAR(headingOf(turned), 0.5 * 180.0 / 3.141592653589793, 1e-4);

    try {
        ResolutionSettings probe;
        view->renderImage(probe, false);
    } catch (const std::logic_error&) {
        // The camera still has the turn of 0.5 from above, and both ways out of this block leave
        // the test.
        view->getCamera().reset();
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    const QImage front = applyAndSave(0.0, QStringLiteral("front.png"));
    const QImage side = applyAndSave(90.0, QStringLiteral("side.png"));
    // Reset before the next ASSERT, which could end the test and leave the shared camera turned by
    // 90 degrees.
    view->getCamera().reset();
    ASSERT_EQ(front.size(), side.size());
    // Face on the triangle covers a good part of the picture; edge on, a line.
    EXPECT_GT(redPixels(front), 1000);
    // The limit is relative to the front view, whatever its exact count: with 3000 red pixels
    // there, the side view may have at most 299.
    EXPECT_LT(redPixels(side), redPixels(front) / 10);
}

}  // namespace
}  // namespace tessaro
