#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/RenderMenu.h"
#include "gui/mainwindow/StatusBox.h"
#include "view/vars/RenderGroup.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QStackedWidget>
#include <QGroupBox>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QPointer>
#include <QScrollArea>

#include <utility>

namespace tessaro {
namespace {

class MainWndLayoutTest : public testing::ProjectTest
{
};

QStringList texts(const QList<QAction*>& actions)
{
    QStringList list;
    for (QAction* action : actions)
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

TEST_F(MainWndLayoutTest, RegisteredPanelsFillTheirEntriesOthersAreEmptyAndTitled)
{
    registerModulePanel("Hydrelo", [] {
        auto* panel = new QGroupBox("flow panel");
        panel->setObjectName("Registered");
        return panel;
    });
    MainWnd window;
    clearModulePanels();
    EXPECT_EQ(window.modulePanels().size(), 33u);
    EXPECT_EQ(window.modulePanel("Hydrelo")->objectName(), "Registered");
    auto* empty = qobject_cast<QGroupBox*>(window.modulePanel("Colamer-Element"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "Colamer-Element");
    for (QWidget* panel : window.modulePanels())
        EXPECT_GE(panel->minimumWidth(), MainWnd::panelWidth);
    EXPECT_GE(window.statusBox()->minimumWidth(), MainWnd::panelWidth);
}

TEST_F(MainWndLayoutTest, ThePanesHoldStatusPanelsViewCellAndTabs)
{
    MainWnd window;
    auto* left = qobject_cast<QGridLayout*>(window.leftPane()->layout());
    auto* right = qobject_cast<QGridLayout*>(window.rightPane()->layout());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->itemAtPosition(0, 0)->widget(), window.statusBox());
    EXPECT_EQ(left->rowStretch(1), 1);
    EXPECT_EQ(left->rowMinimumHeight(2), 140);
    EXPECT_EQ(right->rowStretch(1), 1);
    EXPECT_EQ(right->itemAtPosition(1, 1)->widget(), static_cast<QWidget*>(window.viewCell()));
    EXPECT_EQ(right->itemAtPosition(2, 1)->widget(), static_cast<QWidget*>(window.viewCell()));
    EXPECT_TRUE(window.tabs3D()->isHidden());
    EXPECT_TRUE(window.tabs2D()->isHidden());
    ASSERT_EQ(window.tabs3D()->count(), 10);
    EXPECT_EQ(window.tabs3D()->tabText(9), "Streamlines");
    EXPECT_TRUE(window.tabs3D()->isTabEnabled(0));
    EXPECT_FALSE(window.tabs3D()->isTabEnabled(9));

    // A registered page takes its tab.
    auto* streamlines = new QWidget;
    registerViewControlPage("Streamlines", [streamlines] { return streamlines; });
    MainWnd withPage;
    clearViewControlPages();
    EXPECT_EQ(withPage.tabs3D()->widget(9), streamlines);
}

TEST_F(MainWndLayoutTest, ModuleEntriesAreExclusiveAcrossMenus)
{
    MainWnd window;
    window.show();
    // The start-up module is the first Modules entry.
    EXPECT_TRUE(window.action("Nemavo")->isChecked());
    EXPECT_TRUE(window.modulePanel("Nemavo")->isVisible());
    window.action("Hydrelo")->trigger();
    EXPECT_FALSE(window.modulePanel("Nemavo")->isVisible());
    EXPECT_TRUE(window.modulePanel("Hydrelo")->isVisible());
    window.action("Case Studies")->trigger();
    EXPECT_FALSE(window.action("Hydrelo")->isChecked());
    int shown = 0;
    for (QWidget* panel : window.modulePanels())
        shown += panel->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWndLayoutTest, StartupModuleIndexCountsSeparatorsAndFallsBackToTheFirst)
{
    struct Case
    {
        int index;
        const char* module;
    };
    // Index 8 is "Solidra" behind the first separator, index 7 that visible
    // separator, which opens no module; 99 is out of range.
    for (const Case& c : {Case{8, "Solidra"}, Case{7, nullptr}, Case{99, "Nemavo"}, Case{-1, "Nemavo"}}) {
        SettingsStore::instance().startupSettings.put("Tessaro:StartupModule", c.index);
        MainWnd window;
        QStringList checked;
        for (QAction* entry : window.menuBar()->actions()[1]->menu()->actions())
            if (entry->isChecked())
                checked << entry->text();
        EXPECT_EQ(checked, c.module ? QStringList{QString::fromLatin1(c.module)} : QStringList()) << c.index;
    }
    SettingsStore::instance().startupSettings.clear();
}

TEST_F(MainWndLayoutTest, MenusStandInTheirOrder)
{
    MainWnd window;
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Modules", "&Interfaces", "&View", "&Options", "Ma&cro", "&Doridudez",
                                   "&About", "&Help"}));
    const QList<QAction*> menus = window.menuBar()->actions();
    EXPECT_EQ(texts(menus[0]->menu()->actions()),
              QStringList({"Open Structure (*.tst, *.tad) ...", "Open Results (*.tsr) ...",
                           "Clean-Up / Pack Results (*.tsr) ...", "Load Volume Field ...", "Load Particles ...",
                           "Choose Project Folder", "-", "Save Structure as...", "Save Image as...", "Save Video as...",
                           "Save Triangulation as...", "Save Volume Field as ...", "-", "Delete Structure",
                           "Delete Volume Field", "Delete STL", "-", "&Quit"}));
    EXPECT_EQ(texts(menus[1]->menu()->actions()),
              QStringList({"Nemavo", "Chartane", "Psammel", "Spumavo", "Textavo", "Cancelo", "Rugavo", "-", "Solidra",
                           "Morvane", "Lamivo", "-", "Filomant", "Lacuvar", "Substrel", "-", "Osmivar", "Caldovar",
                           "Hydrelo", "Tensivar", "-", "Colamer-Media", "Colamer-Element", "Stratavo", "Imbuvar",
                           "Sonivar", "Tervalo"}));
    EXPECT_EQ(texts(menus[2]->menu()->actions()),
              QStringList({"Ingrevo-Base", "Ingrevo-Vol", "Ingrevo-CAD", "-", "Emitrex-Base", "Emitrex-CAD",
                           "Emitrex-Fluent", "Emitrex-Abaqus", "Emitrex-QandO"}));
    EXPECT_EQ(texts(menus[4]->menu()->actions()),
              QStringList({"View Options ...", "Color && Visibility Options ...", "-", "Status Options ...",
                           "Default Options ...", "Edit Expert Settings...", "Edit Material Data Base ...",
                           "Edit Q&&O Data Base ...", "Select Constituent Materials"}));
    EXPECT_EQ(texts(menus[5]->menu()->actions()),
              QStringList({"Session Macro", "Start Macro Recording ...", "End Macro Recording",
                           "Execute Macro/Script (Interactive) ...", "Execute Parameter Macro/Script", "Case Studies",
                           "-", "Sync && Execute Macro remotely...", "-", "Convert Macro to Current Version",
                           "Re-execute last python script"}));
    // The 33 module entries: 24 + 8 + 2, all in one exclusive group.
    EXPECT_EQ(window.moduleGroup()->actions().size(), 33);
    EXPECT_TRUE(window.moduleGroup()->isExclusive());
    // Ctrl+O opens results; the structure entry has no shortcut.
    EXPECT_EQ(window.action("Open Results (*.tsr) ...")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_TRUE(window.action("Open Structure (*.tst, *.tad) ...")->shortcut().isEmpty());
    EXPECT_EQ(window.action("Full Screen")->shortcutContext(), Qt::ApplicationShortcut);
    // Both video panels open outside the 2D view; an entry waiting for its
    // data becomes live once a handler is installed.
    EXPECT_TRUE(window.action("Save Video as... (old version)")->isEnabled());
    EXPECT_TRUE(window.action("Save Video as... (new keyframe version)")->isEnabled());
    EXPECT_FALSE(window.action("Save Triangulation as...")->isEnabled());
    window.installEntry("Save Triangulation as...", [] {});
    EXPECT_TRUE(window.action("Save Triangulation as...")->isEnabled());
    EXPECT_TRUE(window.action("Edit Material Data Base ...")->isEnabled());
}

TEST_F(MainWndLayoutTest, ToolbarsStandInTheirOrder)
{
    MainWnd window;
    const QStringList main = texts(window.mainToolBar()->actions());
    QStringList expected = {"", "-", "Open Structure (*.tst, *.tad) ...", "Open Results (*.tsr) ...", "-",
                            "Save Structure as...", "Save Image as...", "", "-",
                            "Undo changes to the geometry (Ctrl+Z)", "Redo changes to the geometry (Ctrl+Shift+Z)",
                            "-", "2D Cross Section (SEM)", "3D Rendering", "", "-", "Color && Visibility Options ...",
                            "Select Constituent Materials", "-", "Navigate", "Rotate", "Pan", "Zoom", "-",
                            "Light Pos.", "-", "Select Voxels", "Select TADs", "Paint Mode", "-", "Edit Voxels",
                            "Edit TADs", "-"};
    EXPECT_EQ(main, expected);
    EXPECT_EQ(window.mainToolBar()->windowTitle(), "Tessaro Toolbar");
    EXPECT_FALSE(window.mainToolBar()->isMovable());
    const QStringList modules = texts(window.modulesToolBar()->actions());
    EXPECT_EQ(modules.size(), 31);
    EXPECT_EQ(modules.first(), "Case Studies");
    EXPECT_EQ(modules.last(), "Sonivar");
    EXPECT_FALSE(modules.contains("Chartane"));
    EXPECT_FALSE(modules.contains("Filomant"));
    EXPECT_TRUE(window.modulesToolBar()->isHidden());
    EXPECT_EQ(window.toolBarArea(window.modulesToolBar()), Qt::LeftToolBarArea);
}

TEST_F(MainWndLayoutTest, ViewEntriesFollowTheirRendererFlags)
{
    MainWnd window;
    VarBool& axes = Renderer3D::instance().axes.shown();
    axes.set(true);
    EXPECT_TRUE(window.action("Axes")->isChecked());
    axes.set(false);
    EXPECT_FALSE(window.action("Axes")->isChecked());
    window.action("Axes")->setChecked(true);
    EXPECT_TRUE(axes.value());
    // The particle display drives its two entries and follows them.
    auto& particles = ParticleVis::ParticlesState::instance();
    emit particles.signalValidated(true);
    EXPECT_TRUE(window.action("Particle Time")->isEnabled());
    window.action("Particles")->setChecked(false);
    emit particles.signalEnabled(true);
    EXPECT_TRUE(window.action("Particles")->isChecked());

    // A valid triangulation enables its three entries; "Delete STL" drops it.
    STLDrawable meshes(Renderer3D::instance().stl);
    meshes.addMesh(STMesh<double>(), 1.0, 0, 0, 0, false, true);
    for (const char* text : {"STL", "Delete STL", "Save Triangulation as..."})
        EXPECT_TRUE(window.action(text)->isEnabled()) << text;
    window.action("Delete STL")->trigger();
    EXPECT_EQ(meshes.meshList().size(), 0u);
    for (const char* text : {"STL", "Delete STL", "Save Triangulation as..."})
        EXPECT_FALSE(window.action(text)->isEnabled()) << text;

    // The features submenu follows the structure's presence.
    EXPECT_FALSE(window.viewFeaturesMenu()->isEnabled());
    emit TS::instance().hasVG(true);
    EXPECT_TRUE(window.viewFeaturesMenu()->isEnabled());
    emit TS::instance().hasVG(false);
}

TEST_F(MainWndLayoutTest, RenderMenuFollowsTheGroupAndSetsIt)
{
    MainWnd window;
    RenderMenu* menu = window.renderMenu();
    RenderGroup& group = Renderer3D::instance().structure;
    // The group is shared by the whole run: leave whatever an earlier test
    // chose, so that "Raycast" is a change the menu hears of.
    group.setRenderer("SurfaceRenderer");
    group.setRenderer("Raycast");
    EXPECT_TRUE(menu->entry("Raycast")->isChecked());
    menu->entry("SurfaceRenderer")->trigger();
    EXPECT_EQ(group.renderer().value(), "SurfaceRenderer");
    EXPECT_TRUE(menu->entry("SurfaceRenderer")->isChecked());
    EXPECT_FALSE(menu->entry("Raycast")->isChecked());
    menu->changed("NoSuchRenderer");
    EXPECT_EQ(menu->group()->checkedAction(), nullptr);

    // A stored choice selects the renderer when the window is built.
    SettingsStore::instance().current.put("Tessaro:OutputOptions:StructureView3D", 2);
    MainWnd again;
    EXPECT_EQ(group.renderer().value(), "MultiColorSmooth");
    SettingsStore::instance().current.put("Tessaro:OutputOptions:StructureView3D", 7);
    MainWnd unchanged;
    EXPECT_EQ(group.renderer().value(), "MultiColorSmooth");
}

TEST_F(MainWndLayoutTest, NoStoredStructureRendererChoosesTheSurfaceRenderer)
{
    RenderGroup& group = Renderer3D::instance().structure;
    group.setRenderer("MultiColorSmooth");
    SettingsStore::instance().current.remove("Tessaro:OutputOptions:StructureView3D");
    MainWnd window;
    EXPECT_EQ(group.renderer().value(), "SurfaceRenderer");
}

TEST_F(MainWndLayoutTest, RenderMenuGoesWithItsWindow)
{
    QPointer<RenderMenu> menu;
    {
        MainWnd window;
        menu = window.renderMenu();
    }
    EXPECT_TRUE(menu.isNull());
    // The group outlives the window; changing it reaches no menu entry.
    RenderGroup& group = Renderer3D::instance().structure;
    group.setRenderer("Raycast");
    group.setRenderer("SurfaceRenderer");
    EXPECT_EQ(group.renderer().value(), "SurfaceRenderer");
}

TEST_F(MainWndLayoutTest, ViewSubmenusHaveNoParentAndGoWithTheWindow)
{
    QPointer<QMenu> ratio;
    QPointer<QMenu> features;
    {
        MainWnd window;
        QMenu* view = window.menuBar()->actions()[3]->menu();
        for (QAction* entry : view->actions()) {
            if (entry->text() == "3D View Ratio")
                ratio = entry->menu();
        }
        features = window.viewFeaturesMenu();
        ASSERT_FALSE(ratio.isNull());
        ASSERT_FALSE(features.isNull());
        EXPECT_EQ(ratio->parent(), nullptr);
        EXPECT_EQ(features->parent(), nullptr);
        EXPECT_EQ(window.renderMenu()->parent(), nullptr);
        EXPECT_EQ(texts(ratio->actions()), QStringList({"No Fixed Ratio", "1:1", "4:3", "16:9"}));
    }
    EXPECT_TRUE(ratio.isNull());
    EXPECT_TRUE(features.isNull());
}

// Each ratio entry sets its own mode on the 3D view's frame, and only one
// of them is checked at a time.
TEST_F(MainWndLayoutTest, RatioEntriesSetTheAspectModeOfThe3DFrame)
{
    MainWnd window;
    AspectRatioWidget* frame = AspectRatioWidget::instance();
    ASSERT_NE(frame, nullptr);
    window.setViewWidgets(nullptr, frame);
    const char* const ratios[] = {"No Fixed Ratio", "1:1", "4:3", "16:9"};
    EXPECT_TRUE(window.action("No Fixed Ratio")->isChecked());
    const std::pair<const char*, int> cases[] = {{"16:9", 3}, {"1:1", 1}, {"4:3", 2}, {"No Fixed Ratio", 0}};
    for (const auto& [text, mode] : cases) {
        window.action(text)->trigger();
        EXPECT_EQ(frame->getAspectMode(), mode) << text;
        for (const char* other : ratios)
            EXPECT_EQ(window.action(other)->isChecked(), QString(other) == text) << text << " / " << other;
    }
}

TEST_F(MainWndLayoutTest, The2DViewStartsWithItsScaleAndWithoutTheLogo)
{
    Renderer2D& view = Renderer2D::instance();
    view.logo().shown().set(true);
    view.dimBox().shown().set(false);
    MainWnd window;
    EXPECT_FALSE(view.logo().shown().value());
    EXPECT_TRUE(view.dimBox().shown().value());
    EXPECT_FALSE(window.action("Logo")->isChecked());
    EXPECT_TRUE(window.action("Scale")->isChecked());

    // The slice image stands in the middle of its view, not in a corner.
    auto* area = new QScrollArea;
    window.setViewWidgets(area, nullptr);
    EXPECT_EQ(area->alignment(), Qt::AlignCenter);
}

// The entry and the strip's flag follow each other both ways.
TEST_F(MainWndLayoutTest, StatusBarEntryIsBoundToTheStripOfThe2DView)
{
    StatusBar2D& strip = Renderer2D::instance().statusBar();
    strip.shown.set(true);
    MainWnd window;
    QAction* entry = window.action("Status Bar");
    EXPECT_TRUE(entry->isChecked());
    entry->setChecked(false);
    EXPECT_FALSE(strip.shown.value());
    strip.shown.set(true);
    EXPECT_TRUE(entry->isChecked());
}

}  // namespace
}  // namespace tessaro
