// The ray-cast renderer in the window the program's start-up builds: its
// three pages, the depth-overlay entry and the view options that reach it.
#include "app/commands/tests/CmdTestSupport.h"
#include "app/main/Startup.h"
#include "app/viewcommands/OutputOptionsCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "view/host/AppViewHost.h"
#include "view/raycaster/SRRenderer.h"
#include "view/vars/RenderGroup.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "view/viewers/raycast/pages/RcViewControl.h"

#include <QAction>
#include <QTabWidget>

#include <memory>

namespace tessaro {
namespace {

class RaycastWindowTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        Config::instance().setMode(true, false);
    }
    void TearDown() override
    {
        clearModulePanels();
        clearViewControlPages();
        TS::instance().deleteVG();
        setProgramMainWindow(nullptr);
        Config::instance().setMode(false, false);
    }
};

TEST_F(RaycastWindowTest, PagesFollowTheirKernelsAndTheOverlayEntryToggles)
{
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    QTabWidget* tabs = window->tabs3D();
    ASSERT_EQ(tabs->count(), 10);
    EXPECT_EQ(tabs->tabText(1), "Raycast");
    EXPECT_EQ(tabs->tabText(2), "Smooth");
    EXPECT_EQ(tabs->tabText(3), "Results");
    EXPECT_NE(qobject_cast<RcVGViewControl*>(tabs->widget(1)), nullptr);
    EXPECT_NE(qobject_cast<RcSmoothViewControl*>(tabs->widget(2)), nullptr);
    EXPECT_NE(qobject_cast<RcScalarViewControl*>(tabs->widget(3)), nullptr);
    RenderGroup& structure = Renderer3D::instance().structure;
    // The pages follow changes of the choice: start from another renderer,
    // whatever an earlier test left chosen.
    structure.setRenderer("SurfaceRenderer");
    structure.setRenderer("Raycast");
    EXPECT_TRUE(tabs->isTabEnabled(1));
    EXPECT_FALSE(tabs->isTabEnabled(2));
    structure.setRenderer("MultiColorSmooth");
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_TRUE(tabs->isTabEnabled(2));
    structure.setRenderer("SurfaceRenderer");

    QAction* overlay = window->action(QStringLiteral("Depth Overlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isEnabled());
    RcInterface* rc = RcInterface::instance();
    EXPECT_FALSE(rc->depthOverlay);
    overlay->trigger();
    EXPECT_TRUE(rc->depthOverlay);
    overlay->trigger();
    EXPECT_FALSE(rc->depthOverlay);
}

// At start-up no structure renderer is chosen and none is shown; the window
// builds its pages first and chooses the renderer of the output options
// last, so the page of that renderer opens usable and the other stays off.
TEST_F(RaycastWindowTest, WindowOpensWithThePageOfTheStartUpRendererEnabled)
{
    struct Case
    {
        int structureView3D;
        const char* renderer;
        bool raycastPage;
        bool smoothPage;
    };
    const Case cases[] = {
        {0, "SurfaceRenderer", false, false},
        {1, "Raycast", true, false},
        {2, "MultiColorSmooth", false, true},
    };
    RenderGroup& structure = Renderer3D::instance().structure;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        // The process-start state, whatever an earlier window chose.
        structure.setRenderer(QString());
        ASSERT_FALSE(structure.findRenderer(QStringLiteral("Raycast"))->isShown());
        ASSERT_FALSE(structure.findRenderer(QStringLiteral("MultiColorSmooth"))->isShown());
        SettingsStore::instance().current.put(QStringLiteral("Tessaro:OutputOptions:StructureView3D"),
                                              c.structureView3D);
        {
            std::unique_ptr<QWidget> built(createMainWindow());
            auto* window = qobject_cast<MainWnd*>(built.get());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(structure.renderer().value(), QString::fromLatin1(c.renderer));
            QTabWidget* tabs = window->tabs3D();
            ASSERT_EQ(tabs->tabText(1), "Raycast");
            ASSERT_EQ(tabs->tabText(2), "Smooth");
            EXPECT_TRUE(tabs->isTabEnabled(0));
            EXPECT_EQ(tabs->isTabEnabled(1), c.raycastPage);
            EXPECT_EQ(tabs->isTabEnabled(2), c.smoothPage);
            // The result page waits for a result field.
            EXPECT_FALSE(tabs->isTabEnabled(3));
        }
        clearModulePanels();
        clearViewControlPages();
    }
}

TEST_F(RaycastWindowTest, ViewOptionsSetShadowsAndLevelOfDetail)
{
    std::unique_ptr<QWidget> built(createMainWindow());
    AppViewHost host;
    ViewHost::install(&host);
    outCmd options;
    options.options.shadows = true;
    options.options.disableLod = true;
    ASSERT_TRUE(options.run());
    RcInterface* rc = RcInterface::instance();
    EXPECT_TRUE(rc->shadows);
    EXPECT_TRUE(rc->renderer().shadows());
    EXPECT_FALSE(rc->lodEnabled);
    options.options.shadows = false;
    options.options.disableLod = false;
    ASSERT_TRUE(options.run());
    EXPECT_FALSE(rc->renderer().shadows());
    EXPECT_TRUE(rc->lodEnabled);
    ViewHost::install(nullptr);
}

}  // namespace
}  // namespace tessaro
