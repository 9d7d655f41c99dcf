// The window as the program's start-up builds it, offscreen: the status
// panel and the 33 module panels with one shown, the views in the view cell.
#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/panels/SpontaGUI.h"
#include "app/main/Startup.h"
#include "core/startup/MessageBox.h"
#include "generators/weaves/panels/TextavoGUI.h"
#include "gui/generatorwidgets/panels/NemavoGUI.h"
#include "gui/generatorwidgets/panels/PsammelGUI.h"
#include "gui/generatorwidgets/panels/SolidraGUI.h"
#include "gui/gridstructures/panels/CanceloGUI.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/StatusBox.h"
#include "gui/mainwindow/panels/CaseStudyGUI.h"
#include "gui/mainwindow/panels/PredefinedBox.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/filtration/panels/ColamerGUI.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/controls/TabWidget2D.h"
#include "view/controls/ViewControl2D.h"
#include "view/controls/ViewControl3D.h"
#include "view/controls/ViewStatusMenu.h"
#include "view/overlays/pages/ArrowViewControl.h"
#include "view/overlays/pages/TensorViewControl.h"
#include "view/overlays/drawables/OverlayDrawables3D.h"
#include "view/vars/RenderGroup.h"
#include "view/viewers/particles/drawable/ParticlesDrawable.h"
#include "view/viewers/streamlines/drawable/StreamLines.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Logo3D.h"
#include "view/view3d/Renderer3D.h"
#include "view/view3d/VGDrawable.h"
#include "view/viewers/lic/drawable/LIC.h"
#include "view/viewers/lic/pages/LICViewControl.h"
#include "view/viewers/mesh/pages/STLViewControl.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/pages/ParticlesControl.h"
#include "view/viewers/streamlines/pages/StreamLinesViewControl.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>
#include <QGroupBox>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTextBrowser>

#include <cstring>
#include <memory>

namespace tessaro {
namespace {

// Each test builds its own main window and owns it through a unique_ptr in the test body. Panels,
// view pages, structure and mode are program-wide and outlive that window, so the fixture resets
// them.
class WindowShellTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Has to come before createMainWindow(), which each test calls in its body, so that the
        // window is built in this mode.
        Config::instance().setMode(true, false);
    }
    void TearDown() override
    {
        clearModulePanels();
        clearViewControlPages();
        TS::instance().deleteVG();
        // The window died with the test body's unique_ptr, before TearDown runs, so the
        // program-wide pointer must not go on naming it.
        setProgramMainWindow(nullptr);
        Config::instance().setMode(false, false);
    }
};

TEST_F(WindowShellTest, StartupBuildsTheStatusPanelAndTheModulePanelsWithOneShown)
{
    // The unique_ptr owns the window; the cast pointer below only borrows it and is valid until
    // the test body ends.
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    // With this attribute Qt treats the window as shown without putting it on a screen. The show()
    // is needed because isVisible() is true only if all parents are shown too; the panel checks
    // below would otherwise see none.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    EXPECT_TRUE(window->statusBox()->isVisible());
    ASSERT_EQ(window->modulePanels().size(), 33u);
    int shown = 0;
    // Counting the visible panels catches a second one left open, which a check of the Nemavo
    // panel alone would miss.
    for (QWidget* panel : window->modulePanels())
        shown += panel->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window->modulePanel("Nemavo")->isVisible());
    // Built panels fill their entries; the others are empty and titled.
    EXPECT_NE(qobject_cast<SpontaGUI*>(window->modulePanel("Execute Parameter Macro/Script")), nullptr);
    auto* flow = qobject_cast<QGroupBox*>(window->modulePanel("Hydrelo"));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->title(), "Hydrelo");
    EXPECT_NE(qobject_cast<Textavo::TextavoGUI*>(window->modulePanel("Textavo")), nullptr);
    EXPECT_NE(qobject_cast<CanceloGUI*>(window->modulePanel("Cancelo")), nullptr);
    EXPECT_NE(qobject_cast<NemavoGUI*>(window->modulePanel("Nemavo")), nullptr);
    EXPECT_NE(qobject_cast<PsammelGUI*>(window->modulePanel("Psammel")), nullptr);
    EXPECT_NE(qobject_cast<SolidraGUI*>(window->modulePanel("Solidra")), nullptr);
    // Both Colamer entries are the same class, so the cast cannot tell them apart; title and
    // process type do that for the element panel.
    auto* media = qobject_cast<ColamerGUI*>(window->modulePanel("Colamer-Media"));
    auto* element = qobject_cast<ColamerGUI*>(window->modulePanel("Colamer-Element"));
    ASSERT_NE(media, nullptr);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->title(), "Colamer-Element");
    EXPECT_EQ(element->currentProcessType(), ColamerGUI::ElementLifeTime);
    // The installed case studies, one page each.
    auto* studies = qobject_cast<CaseStudyGUI*>(window->modulePanel("Case Studies"));
    ASSERT_NE(studies, nullptr);
    // An ASSERT, since the first entry is read next. Only a lower bound is checked, so further
    // case studies may be installed without changing the test, provided 01_EmptyDomain stays
    // first.
    ASSERT_GE(studies->comboBox->comboBox()->count(), 1);
    EXPECT_EQ(studies->comboBox->comboBox()->itemText(0), "01_EmptyDomain");
    auto* page = studies->findChild<PredefinedBox*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->description->toPlainText().startsWith("Getting started"));
    // Triggering a module's action switches panels: the Nemavo panel shown at start has to go as
    // the new one appears.
    window->action("Execute Parameter Macro/Script")->trigger();
    EXPECT_FALSE(window->modulePanel("Nemavo")->isVisible());
    EXPECT_TRUE(window->modulePanel("Execute Parameter Macro/Script")->isVisible());
    // Start page, 2D view and 3D view share the view cell.
    EXPECT_EQ(window->viewCell()->count(), 3);
    EXPECT_EQ(window->currentPage(), window->startPage());
    EXPECT_TRUE(window->windowTitle().endsWith("  --  Tessaro 2017 64 bit Linux"));
}

TEST_F(WindowShellTest, StartupFillsTheViewControlsAndHandsThemTheStatistics)
{
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    QTabWidget* tabs3D = window->tabs3D();
    // The checks below address pages by index, so a page added or moved has to be followed here.
    // The count is an ASSERT because widget(i) returns null beyond the last tab.
    ASSERT_EQ(tabs3D->count(), 10);
    auto* structure = qobject_cast<ViewControl3D*>(tabs3D->widget(0));
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(tabs3D->tabText(0), "Structure");
    EXPECT_TRUE(tabs3D->isTabEnabled(0));
    // The arrow page keeps its place and follows its renderer.
    EXPECT_EQ(tabs3D->tabText(6), "Arrows");
    ASSERT_NE(qobject_cast<ArrowViewControl*>(tabs3D->widget(6)), nullptr);
    // A reference to the flag in the shared renderer state, not a copy, so set() reaches whatever
    // listens to it. It is first set to false because that state may hold a value from an earlier
    // test, and put back to false at the end.
    VarBool& arrows = Renderer3D::instance().arrow.shown();
    arrows.set(false);
    EXPECT_FALSE(tabs3D->isTabEnabled(6));
    arrows.set(true);
    EXPECT_TRUE(tabs3D->isTabEnabled(6));
    arrows.set(false);
    // Tab 9 is checked while its own flag is still untouched; the same tab is switched on and off
    // further down.
    EXPECT_FALSE(tabs3D->isTabEnabled(9));
    // The mesh, particle, convolution, tensor and streamline pages sit in
    // their places; each tab waits for its renderer.
    EXPECT_EQ(tabs3D->tabText(4), "STL");
    EXPECT_NE(qobject_cast<STLViewControl*>(tabs3D->widget(4)), nullptr);
    EXPECT_EQ(tabs3D->tabText(5), "Particles");
    EXPECT_NE(qobject_cast<ParticlesControl*>(tabs3D->widget(5)), nullptr);
    EXPECT_EQ(tabs3D->tabText(7), "Schlieren");
    EXPECT_NE(qobject_cast<LICViewControl*>(tabs3D->widget(7)), nullptr);
    EXPECT_EQ(tabs3D->tabText(8), "Tensors");
    EXPECT_NE(qobject_cast<TensorViewControl*>(tabs3D->widget(8)), nullptr);
    EXPECT_EQ(tabs3D->tabText(9), "Streamlines");
    EXPECT_NE(qobject_cast<StreamLinesViewControl*>(tabs3D->widget(9)), nullptr);
    VarBool& streamlines = Renderer3D::instance().streamline.shown();
    streamlines.set(true);
    EXPECT_TRUE(tabs3D->isTabEnabled(9));
    streamlines.set(false);
    EXPECT_FALSE(tabs3D->isTabEnabled(9));
    // The particle tab follows ParticlesState, not a shown() flag of Renderer3D as the arrow and
    // streamline tabs do.
    ParticleVis::ParticlesState::instance().setEnabled(true);
    EXPECT_TRUE(tabs3D->isTabEnabled(5));
    ParticleVis::ParticlesState::instance().setEnabled(false);
    EXPECT_FALSE(tabs3D->isTabEnabled(5));

    auto* tabs2D = qobject_cast<TabWidget2D*>(window->tabs2D());
    ASSERT_NE(tabs2D, nullptr);
    EXPECT_EQ(tabs2D->currentIndex(), 0);
    // isHidden() tells whether the widget itself was hidden. The window is never shown in this
    // test, so isVisible() would be false for its widgets in any case and prove nothing.
    EXPECT_TRUE(tabs2D->isHidden());

    // The saved view states: a submenu of View and the tool button's menu.
    ASSERT_NE(window->viewStatusMenu(), nullptr);
    EXPECT_EQ(window->viewStatusButton()->menu(), window->viewStatusMenu());
    EXPECT_EQ(window->viewStatusMenu()->title(), "View Status Settings");
    EXPECT_EQ(window->viewStatusButton()->toolTip(), "Save / Load View Status");
    EXPECT_TRUE(window->viewStatusButton()->isEnabled());
    // The View menu is found by its position, the fourth in the bar; a menu inserted before it
    // shifts the index.
    QMenu* view = window->menuBar()->actions()[3]->menu();
    EXPECT_TRUE(view->actions().contains(window->viewStatusMenu()->menuAction()));

    // Solid, pore, solid: two solid components and the pore space as one.
    window->componentCountEnabled = true;
    auto vg = std::make_unique<VG>();
    vg->resize(3, 1, 1);
    vg->set(0, 0, 0, 1);
    vg->set(2, 0, 0, 1);
    // Called after the last set(), so the statistics describe the finished grid.
    vg->gatherStatistics();
    ConstituentMaterial pore;
    pore.materialType = 0;
    ConstituentMaterial solid;
    solid.materialType = 1;
    // The position in the vector matches the voxel values used above: 0 is the pore, 1 the solid.
    // The materials are set before the grid that refers to them.
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>{pore, solid});
    // The grid is moved into TS, and vg is null from here on. The window is read right after the
    // call, so its update has to happen within it. The voxels 1 0 1 give two separate solids and
    // one pore space, hence 3.
    TS::instance().setVG(std::move(vg), 1e-6);
    EXPECT_EQ(window->componentCount, 3);
    EXPECT_EQ(structure->components3D->text(), "3");
    EXPECT_EQ(tabs2D->viewControl()->components3D()->text(), "3");
    EXPECT_GT(structure->stats3D->count(), 0);
    EXPECT_GT(tabs2D->viewControl()->stats2D()->count(), 0);
    window->componentCountEnabled = false;
    // The flag is followed by an explicit update, after which the label shows dashes in place of a
    // number.
    window->updateStructure();
    EXPECT_EQ(structure->components3D->text(), "--");
}

TEST_F(WindowShellTest, StatisticsFollowAStructureReplacedDuringAModuleRun)
{
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    auto* structure = qobject_cast<ViewControl3D*>(window->tabs3D()->widget(0));
    ASSERT_NE(structure, nullptr);
    window->componentCountEnabled = true;
    ConstituentMaterial pore;
    pore.materialType = 0;
    ConstituentMaterial solid;
    solid.materialType = 1;
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>{pore, solid});
    // Solid only, then solid, pore, solid: one component, then three.
    const auto row = [](const char* materials) {
        auto vg = std::make_unique<VG>();
        // One voxel along x per character, and the digit is the material index: "101" gives a 3 x
        // 1 x 1 grid with '1' - '0' = 1 at both ends and 0 in the middle.
        const int n = int(std::strlen(materials));
        vg->resize(n, 1, 1);
        for (int x = 0; x < n; ++x)
            vg->set(x, 0, 0, materials[x] - '0');
        vg->gatherStatistics();
        return vg;
    };
    // Three joined solid voxels and no pore: one component.
    TS::instance().setVG(row("111"), 1e-6);
    ASSERT_EQ(structure->components3D->text(), "1");
    // The entry texts are copied now, as the combo box is refilled when the structure changes.
    const QStringList before = [&] {
        QStringList entries;
        for (int i = 0; i < structure->stats3D->count(); ++i)
            entries << structure->stats3D->itemText(i);
        return entries;
    }();

    // A module run (a case study's macro, say) shows its start page while
    // the structure is replaced; the statistics follow once it ends.
    window->beginModuleRun("Nemavo");
    TS::instance().setVG(row("101"), 1e-6);
    window->endModuleRun("Nemavo");
    EXPECT_EQ(structure->components3D->text(), "3");
    QStringList after;
    for (int i = 0; i < structure->stats3D->count(); ++i)
        after << structure->stats3D->itemText(i);
    // Compares the texts, not just the number of entries: a box still showing the old grid's
    // figures would have the right length but fail here.
    EXPECT_NE(after, before);
    window->componentCountEnabled = false;
}

TEST_F(WindowShellTest, TheSliceStatisticsCountTheComponentsOfTheShownSlice)
{
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    auto* tabs2D = qobject_cast<TabWidget2D*>(window->tabs2D());
    ASSERT_NE(tabs2D, nullptr);
    // z = 0 (rows y = 0, 1, 2):  1 0 1 / 1 1 1 / 0 1 0: one solid, three
    // pores, two of them joined across x when x is periodic. z = 1: solid.
    auto vg = std::make_unique<VG>();
    vg->resize(3, 3, 2);
    const char* rows[] = {"101", "111", "010"};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // The string index is x and the row index is y. Layer z = 1 is filled with solid, so
            // counting the wrong layer would give 1 and not pass for the right one.
            vg->set(x, y, 0, rows[y][x] == '1' ? 1 : 0);
            vg->set(x, y, 1, 1);
        }
    vg->gatherStatistics();
    ConstituentMaterial pore;
    pore.materialType = 0;
    ConstituentMaterial solid;
    solid.materialType = 1;
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>{pore, solid});
    // Hands the grid over before the view is set up; the slice, its direction and the flags are
    // then chosen on the loaded structure.
    TS::instance().setVG(std::move(vg), 1e-6);

    // The label shows the count of the view's slice when counting is on.
    ViewControl2D* control = tabs2D->viewControl();
    // Index 2 gives slices across z: the expected counts fit only the x-y layer drawn above. The
    // slice value counts from one, so 1 means the layer z = 0.
    control->directionCombo()->setCurrentIndex(2);
    Renderer2D::instance().state().slice.set(1);
    window->sliceComponentCountEnabled = true;
    window->poreSpaceAsOneComponent = false;
    window->update2DStats();
    // One solid plus three pores. The two pores in the corners of row y = 2 count separately;
    // joined across a periodic x they would make the total 3.
    EXPECT_EQ(control->components2D()->text(), "4");
    window->poreSpaceAsOneComponent = true;
    window->update2DStats();
    // The three pores now count as one, next to the one solid: 1 + 1 = 2.
    EXPECT_EQ(control->components2D()->text(), "2");
    window->sliceComponentCountEnabled = false;
    window->update2DStats();
    EXPECT_EQ(control->components2D()->text(), "--");
}

TEST_F(WindowShellTest, TheViewDrawsTheSurfaceFirstAndTheLogoLast)
{
    // Not used again by name, but it must live to the end of the test, since the view fetched next
    // belongs to this window.
    std::unique_ptr<QWidget> built(createMainWindow());
    GLWidget* view = GLWidget::existingInstance();
    ASSERT_NE(view, nullptr);
    // The view may already hold drawables, so all positions and sizes below are relative to this
    // count.
    const std::size_t before = view->drawables().size();
    {
        // The inner scope sets the lifetime: creating the object adds its drawables to the view,
        // and leaving the scope has to take them out again.
        ViewDrawables3D drawables;
        const std::vector<GLDrawable*>& list = view->drawables();
        // The surface, the six overlays (with colour bar and legend), the
        // meshes, the tensor glyphs, the particles, the streamlines, the LIC
        // slice, the logo.
        ASSERT_EQ(list.size(), before + 13);
        EXPECT_EQ(list[before], drawables.surface.get());
        // Places near the end are counted from the back. Of the 13 new entries, numbered from 0,
        // the particles are 9, the streamlines 10, the LIC slice 11 and the logo 12.
        EXPECT_EQ(list[list.size() - 4], drawables.particles.get());
        EXPECT_EQ(list[list.size() - 3], drawables.streamlines.get());
        EXPECT_EQ(list[list.size() - 2], drawables.lic.get());
        // The slice is that of the view state's group, which its page edits.
        EXPECT_EQ(&drawables.lic->state, &Renderer3D::instance().lic);
        // The shared renderer state keeps a plain pointer to the streamline drawable, which the
        // last check of this test expects to be null once the drawable is gone.
        EXPECT_EQ(Renderer3D::instance().streamLines(), drawables.streamlines.get());
        EXPECT_EQ(list.back(), drawables.logo.get());
        // The surface shows while it is the structure's renderer.
        RenderGroup& structure = Renderer3D::instance().structure;
        // Visibility follows the renderer chosen by name: SurfaceRenderer shows the surface, and
        // another name, here Raycast, hides it.
        structure.setRenderer("SurfaceRenderer");
        EXPECT_TRUE(drawables.surface->isVisible());
        structure.setRenderer("Raycast");
        EXPECT_FALSE(drawables.surface->isVisible());
        // The logo follows its flag.
        Renderer3D::instance().logo.shown().set(true);
        EXPECT_TRUE(drawables.logo->isVisible());
        Renderer3D::instance().logo.shown().set(false);
        EXPECT_FALSE(drawables.logo->isVisible());
    }
    // Back to the old count: each of the 13 has left the list, so the view keeps no pointer to a
    // destroyed drawable.
    EXPECT_EQ(view->drawables().size(), before);
    EXPECT_EQ(Renderer3D::instance().streamLines(), nullptr);
}

}  // namespace
}  // namespace tessaro
