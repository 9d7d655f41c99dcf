/*
 * Drives a main window through its actions and slots and checks what arrives at the pages, the 2D
 * and 3D renderers, the settings store, the log and the message boxes. A typical test sets the
 * mode, builds a window, hands it views, puts a structure into TS and then compares enabled states
 * or values. TS, Config, SettingsStore, ColorOptions and the renderers are shared singletons, so
 * what one test sets can outlive its window and reach the next. The fixture drops the structure
 * after a test; where other leftovers matter, the tests set or restore them themselves.
 */
#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/viewcommands/OutputOptionsCmd.h"
#include "core/startup/tests/LogCapture.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "generators/processing/dialogs/EditDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "solverrun/dialogs/ProgressDialog.h"
#include "view/state/ColorOptions.h"

#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/controls/TabWidget2D.h"
#include "view/controls/ViewControl2D.h"
#include "view/overlays/drawables/DimBox3D.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

using testing::BoxLog;

// Adds to the project fixture the one piece of shared state that most window behaviour hangs on,
// the structure in TS.
class MainWndTest : public testing::ProjectTest
{
protected:
    // Runs after the locals of the test body are destroyed, also when an ASSERT ended the body
    // early. A window declared in the body is therefore gone by now; a test that wants the window
    // to see the removal calls deleteVG itself.
    void TearDown() override { TS::instance().deleteVG(); }
    // Puts a cube of n x n x n cells into TS, which takes ownership. A window that already exists
    // reacts to this call without further help, so its position in a test matters.
    static void setStructure(int n)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
};

// Runs the same push, finish and pop against a window built in either setting. The mode is set
// before the window is constructed, so both passes cover the choice made at construction.
TEST_F(MainWndTest, OwnsTheProgressWindowAndFollowsProgressOnlyWhenInteractive)
{
    for (const bool interactive : {false, true}) {
        Config::instance().setMode(true, interactive);
        MainWnd window;
        EXPECT_EQ(MainWnd::instance(), &window);
        ProgressDialog* progress = window.progressDialog();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->parentWidget(), &window);
        ProgressData::instance().push("Work", 4);
        // finish always signals; a push may be throttled.
        ProgressData::instance().finish();
        // Has to be read before the pop: after it, zero rows are expected in both settings and the
        // difference would be lost.
        EXPECT_EQ(progress->rowCount(), interactive ? 1 : 0) << interactive;
        ProgressData::instance().pop();
        EXPECT_EQ(progress->rowCount(), 0);
    }
    // Leaves the non-interactive mode to later tests, because Config outlives the loop.
    Config::instance().setMode(false, false);
    // The window of the last pass was destroyed at the end of the loop body, and its destruction
    // must clear the instance pointer.
    EXPECT_EQ(MainWnd::instance(), nullptr);
}

// Sets the two flags one at a time, so that an action wired to the wrong flag shows up.
TEST_F(MainWndTest, UndoAndRedoStartDisabledAndFollowTheSession)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    EXPECT_FALSE(window.undoAction()->isEnabled());
    EXPECT_FALSE(window.redoAction()->isEnabled());
    EXPECT_EQ(window.preferencesAction()->text(), "Default Options ...");
    window.setUndoEnabled(true);
    EXPECT_TRUE(window.undoAction()->isEnabled());
    EXPECT_FALSE(window.redoAction()->isEnabled());
    // Redo goes on before undo goes off, which gives the opposite of the state above: undo off,
    // redo on.
    window.setRedoEnabled(true);
    window.setUndoEnabled(false);
    EXPECT_FALSE(window.undoAction()->isEnabled());
    EXPECT_TRUE(window.redoAction()->isEnabled());
}

// Follows the current page through a whole life: no structure, 3D view, 2D view, a module run on
// top, and the structure removed again. The steps build on each other and cannot be reordered.
TEST_F(MainWndTest, ViewsShowOnlyWithAStructureAndAModuleRunShowsItsPageMeanwhile)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    // Plain widgets are enough, since the test compares pages by pointer. Two distinct objects
    // tell the 2D page from the 3D one.
    auto* view2D = new QWidget;
    auto* view3D = new QWidget;
    window.setViewWidgets(view2D, view3D);
    EXPECT_EQ(window.currentPage(), window.startPage());
    // Without a structure the 3D entry only switches the mouse modes.
    window.show3DViewAction()->trigger();
    EXPECT_EQ(window.currentPage(), window.startPage());
    EXPECT_TRUE(window.action("Rotate")->isEnabled());
    EXPECT_FALSE(window.action("Paint Mode")->isEnabled());
    EXPECT_FALSE(window.action("Full Screen")->isEnabled());

    // The 3D entry was triggered while no structure existed; that choice is kept and takes effect
    // now, so the page becomes view3D and not view2D.
    setStructure(8);
    EXPECT_EQ(window.currentPage(), view3D);
    EXPECT_TRUE(window.action("Full Screen")->isEnabled());
    window.show2DViewAction()->trigger();
    EXPECT_EQ(window.currentPage(), view2D);
    EXPECT_FALSE(window.action("Rotate")->isEnabled());
    EXPECT_EQ(window.getCurrentView(), 2);

    // A run pins the start page over the current view. The view in use, here the 2D one, has to be
    // remembered, because ending the run must bring back that page and not the 3D view.
    window.beginModuleRun("Hydrelo");
    EXPECT_EQ(window.currentPage(), window.startPage());
    EXPECT_TRUE(window.startScreenPinned);
    EXPECT_FALSE(window.action("Full Screen")->isEnabled());
    window.endModuleRun("Hydrelo");
    EXPECT_EQ(window.currentPage(), view2D);
    EXPECT_FALSE(window.startScreenPinned);
    EXPECT_TRUE(window.action("Full Screen")->isEnabled());

    // Removing the structure disables the structure items and shows the
    // start page.
    TS::instance().deleteVG();
    EXPECT_EQ(window.currentPage(), window.startPage());
    EXPECT_FALSE(window.action("Full Screen")->isEnabled());
    for (const char* text : {"Save Structure as...", "Save Image as...", "Delete Structure", "Load Particles ..."})
        EXPECT_FALSE(window.action(text)->isEnabled()) << text;
    EXPECT_FALSE(window.videoMenu()->isEnabled());
    EXPECT_FALSE(window.videoButton()->isEnabled());
}

// The counterpart to the run above: a view entry is checked, but there is nothing to show, so
// ending the run must release the pin without switching to the 3D page.
TEST_F(MainWndTest, AModuleRunWithoutAStructureEndsOnTheStartPage)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    auto* view2D = new QWidget;
    auto* view3D = new QWidget;
    window.setViewWidgets(view2D, view3D);
    // Gives endModuleRun a view it could wrongly return to.
    window.show3DViewAction()->setChecked(true);
    window.beginModuleRun("Hydrelo");
    window.endModuleRun("Hydrelo");
    EXPECT_EQ(window.currentPage(), window.startPage());
    EXPECT_FALSE(window.startScreenPinned);
    EXPECT_FALSE(window.action("Full Screen")->isEnabled());
}

// Checks the refresh in both directions. The controls are first set by hand against the state of
// TS, so that correct values afterwards can come from refreshStructureControls alone.
TEST_F(MainWndTest, RefreshingStructureControlsFollowsTheStructureInMemory)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    window.setViewWidgets(new QWidget, new QWidget);
    setStructure(8);
    // Controls left stale by a dialog that held the window meanwhile.
    for (const char* text : {"Save Structure as...", "Delete Structure"})
        window.action(text)->setEnabled(false);
    window.viewFeaturesMenu()->setEnabled(false);
    window.refreshStructureControls();
    for (const char* text : {"Save Structure as...", "Save Image as...", "Delete Structure", "Load Particles ..."})
        EXPECT_TRUE(window.action(text)->isEnabled()) << text;
    EXPECT_TRUE(window.viewFeaturesMenu()->isEnabled());
    EXPECT_TRUE(window.videoMenu()->isEnabled());
    EXPECT_NE(window.currentPage(), window.startPage());

    TS::instance().deleteVG();
    // Deleting the structure has already turned these off, so they are turned on again by hand;
    // otherwise the checks below would pass without the refresh.
    window.action("Delete Structure")->setEnabled(true);
    window.viewFeaturesMenu()->setEnabled(true);
    window.refreshStructureControls();
    EXPECT_FALSE(window.action("Delete Structure")->isEnabled());
    EXPECT_FALSE(window.viewFeaturesMenu()->isEnabled());
    EXPECT_EQ(window.currentPage(), window.startPage());
}

// Shows that switching the 3D view on and switching it off both mark the scale bar's image as
// pending.
TEST_F(MainWndTest, ShowingOrHidingThe3DViewRebuildsTheScaleBar)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    window.setViewWidgets(new QWidget, new QWidget);
    setStructure(8);
    for (const bool on : {true, false}) {
        // A new box per pass starts with no image pending, so a pending one after show3DView stems
        // from that call. The box registers itself with the renderer when built.
        DimBox3D scaleBar(Renderer3D::instance().dimBox);
        ASSERT_EQ(Renderer3D::instance().dimBox3D(), &scaleBar);
        ASSERT_FALSE(scaleBar.isImagePending());
        window.show3DView(on);
        EXPECT_TRUE(scaleBar.isImagePending()) << on;
    }
    // The box of the last pass is destroyed by now and must have taken its pointer out of the
    // renderer, which lives on.
    EXPECT_EQ(Renderer3D::instance().dimBox3D(), nullptr);
}

// Paint mode needs a structure and the 2D view, hence the setup before the action is checked.
TEST_F(MainWndTest, FinishingAnEditLeavesPaintModeForNavigation)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    window.setViewWidgets(new QWidget, new QWidget);
    setStructure(8);
    window.show2DViewAction()->trigger();
    QAction* paint = window.action("Paint Mode");
    ASSERT_TRUE(paint->isEnabled());
    paint->setChecked(true);
    // Checking the paint entry has to uncheck "Navigate" first; without this the final check on
    // "Navigate" would prove nothing.
    ASSERT_FALSE(window.action("Navigate")->isChecked());
    window.editFinClicked();
    EXPECT_TRUE(window.action("Navigate")->isChecked());
    EXPECT_FALSE(paint->isChecked());
}

// The 2D colour bar's title and scale and the 2D material legend are sized
// by the 3D colour bar's TextSize, which the window hands to the 2D view.
TEST_F(MainWndTest, TwoDimensionalLegendTextsFollowTheThreeDimensionalBarsTextSize)
{
    ColorBarState& bar3D = Renderer3D::instance().colorBar;
    ColorBar2D& bar2D = Renderer2D::instance().colorBar();
    const int own = bar2D.textSize.value();
    // Chooses a size that differs from the 2D bar's own: an own size of 17 gives 16, any other
    // gives 17. Equal values after the window is built therefore cannot be a coincidence.
    bar3D.textSize.set(own == 17 ? 16 : 17);
    // Built after the 3D size was set, so the first check covers the value handed over at
    // construction and the later change to 5 covers the live link.
    MainWnd window;
    EXPECT_EQ(bar2D.labelTextSize(), bar3D.textSize.value()) << "the window hands over the 3D bar's size";
    bar3D.textSize.set(5);
    EXPECT_EQ(bar2D.labelTextSize(), 5);
    EXPECT_EQ(bar2D.textSize.value(), own) << "the 2D bar keeps its own size for its range texts";
    // The renderer is shared, so the test's small size of 5 is not left behind for later tests.
    bar3D.textSize.set(12);
}

// Walks through the mouse entries in one sequence and checks the 3D view, the 2D view and the 2D
// view's label after each step. The label is checked separately because it keeps a mode of its
// own.
TEST_F(MainWndTest, EachMouseModeEntrySetsTheModesOfBothViews)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    auto* view2D = new ImageScrollArea;
    // No 3D widget is passed; the test looks the 3D view up through GLWidget::instance() and stops
    // if there is none.
    window.setViewWidgets(view2D, nullptr);
    GLWidget* view3D = GLWidget::instance();
    ASSERT_NE(view3D, nullptr);
    setStructure(4);
    // The picture's label takes the mouse: it follows the view's mode.
    view2D->updatePixmap();
    ASSERT_NE(view2D->label(), nullptr);
    // One step of the sequence: the entry to trigger and the modes expected from it.
    struct Case
    {
        const char* entry;
        int mode3D;
        int mode2D;  // -1: the 2D view keeps its mode
    };
    // Each step from the previous state; the 2D entries from a 2D view
    // and the 3D-only ones from a 3D view, as the window enables them.
    const Case cases[] = {
        {"Select Voxels", GLWidget::SelectVoxel, 1}, {"Navigate", GLWidget::Navigate, 0},
        {"Select TADs", GLWidget::SelectObject, 2},  {"Paint Mode", GLWidget::SelectObject, 3},
        {"Navigate", GLWidget::Navigate, 0},         {"Select TADs", GLWidget::SelectObject, 2},
        {"Rotate", GLWidget::Rotate, -1},            {"Pan", GLWidget::Pan, -1},
        {"Zoom", GLWidget::Zoom, -1},                {"Light Pos.", GLWidget::Light, -1},
    };
    // Carries the 2D mode from step to step, since the steps marked -1 are compared with whatever
    // the view held before them.
    int expected2D = view2D->mode();
    for (const Case& c : cases) {
        QAction* entry = window.action(c.entry);
        // Switches to the view that enables the entry, and does so when it is needed, because a
        // switch alters modes as a side effect.
        if (!entry->isEnabled()) {
            // Switching views checks "Navigate" on its own.
            (c.mode2D < 0 ? window.show3DViewAction() : window.show2DViewAction())->trigger();
            // The switch may have changed the 2D mode. If "Rotate" finds it at 2 and needs the 3D
            // view, the 2 is outdated after the switch, and the value read here is the one that
            // "Rotate" must leave alone.
            expected2D = view2D->mode();
        }
        ASSERT_TRUE(entry->isEnabled()) << c.entry;
        entry->trigger();
        if (c.mode2D >= 0)
            expected2D = c.mode2D;
        EXPECT_EQ(view3D->mouseMode(), c.mode3D) << c.entry;
        EXPECT_EQ(view2D->mode(), expected2D) << c.entry;
        EXPECT_EQ(view2D->label()->mode(), expected2D) << c.entry;
    }
}

// Covers the way of the brush from the panel to the 2D view: handed over when paint mode starts,
// again on a change in the panel, and put away by the panel's button.
TEST_F(MainWndTest, PaintModeShowsTheBrushPanelAndHandsItsBrushToThe2DView)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    // A fixed geometry, set before the panel opens, because the panel is placed relative to the
    // window.
    window.setGeometry(100, 80, 1200, 900);
    auto* view2D = new ImageScrollArea;
    window.setViewWidgets(view2D, nullptr);
    setStructure(4);
    view2D->updatePixmap();
    ASSERT_NE(view2D->label(), nullptr);
    EditDialog* panel = window.editDialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), &window);
    EXPECT_FALSE(panel->isVisible());
    Renderer2D& slices = Renderer2D::instance();
    // The middle of the drawn slice: the image's offset plus half its size. From there a brush 4
    // cells wide just covers the 4 x 4 slice; elsewhere part of it would fall outside and the
    // counts would be smaller.
    const QPoint centre = slices.imageOffset() + QPoint(slices.imageWidth() / 2, slices.imageHeight() / 2);
    // Asks the label anew on each call, so the same expression serves before the hand-over, after
    // it and after the change of shape.
    const auto brushCells = [&] { return view2D->label()->brushVoxels(centre).size(); };
    // The view's own brush before the panel hands over: one cell.
    ASSERT_EQ(brushCells(), 1u);

    QAction* paint = window.action("Paint Mode");
    if (!paint->isEnabled())
        window.show2DViewAction()->trigger();
    ASSERT_TRUE(paint->isEnabled());
    paint->trigger();
    EXPECT_TRUE(panel->isVisible());
    // The panel sits inside the top right corner, 15 pixels from the right edge and 25 below the
    // top. With the window at (100, 80) and 1200 wide, x is 1285 minus the panel's width and y is
    // 105.
    EXPECT_EQ(panel->pos(), QPoint(window.x() + window.width() - panel->width() - 15, window.y() + 25));
    EXPECT_EQ(view2D->mode(), 3);
    // The panel starts with a sphere of diameter 4: 12 cells of a slice.
    EXPECT_EQ(brushCells(), 12u);
    // Each later change reaches the view too: a box of 4 x 4.
    panel->shapeInput()->setCurrentIndex(0);
    EXPECT_EQ(brushCells(), 16u);

    // "Close" goes back to navigation and hides the panel.
    QPushButton* close = nullptr;
    // Finds the button by its label among the panel's children; renaming the button in the dialog
    // breaks this test.
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close"))
            close = b;
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(window.action("Navigate")->isChecked());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(view2D->mode(), 0);
    // Removes the structure while the window still exists, unlike the fixture's TearDown.
    TS::instance().deleteVG();
}

// Goes through full screen twice, because leaving it must restore the state completely: the second
// round starts from what the first one left.
TEST_F(MainWndTest, FullScreenTwiceLeavesTheViewInItsCell)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    auto* view2D = new QWidget;
    window.setViewWidgets(view2D, nullptr);
    setStructure(4);
    for (int round = 0; round < 2; ++round) {
        window.action("Full Screen")->setChecked(true);
        // Without a parent the view is a top-level window of its own, which is what lets it cover
        // the screen.
        EXPECT_EQ(view2D->parent(), nullptr);
        // A second shortcut is present during full screen. Two in both rounds means that it does
        // not pile up from one round to the next.
        EXPECT_EQ(window.action("Full Screen")->shortcuts().size(), 2);
        window.action("Full Screen")->setChecked(false);
        // Back in its cell the view must also be the current page again, not merely a child of the
        // cell.
        EXPECT_EQ(view2D->parentWidget(), static_cast<QWidget*>(window.viewCell()));
        EXPECT_EQ(window.currentPage(), view2D);
    }
    EXPECT_EQ(window.action("Full Screen")->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+F")});
    TS::instance().deleteVG();
}

// Checks the caption rule on plain strings first, then that a new core title reaches an open
// window.
TEST_F(MainWndTest, TitleKeepsTheLast70CharactersOfALongCoreTitle)
{
    const QString caption = "  --  Tessaro 2017 64 bit Linux";
    EXPECT_EQ(MainWnd::captionFor("short"), "short" + caption);
    // 100 characters, 30 of one letter and 70 of another, so the result shows that the front is
    // cut and exactly the 30 leading characters give way to the dots.
    const QString title = QString(30, 'a') + QString(70, 'b');
    EXPECT_EQ(MainWnd::captionFor(title), "..." + QString(70, 'b') + caption);
    MainWnd window;
    // Nothing is called on the window: the title has to arrive through the core's own
    // notification.
    TS::instance().setTitle("Plates");
    EXPECT_EQ(window.windowTitle(), "Plates" + caption);
}

// The start page: its background and image folders, and a layout whose
// widths all follow from the measured width of the tagline.
TEST_F(MainWndTest, StartPageIsLaidOutByTheMeasuredTaglineWidth)
{
    MainWnd window;
    const QString folder = getInstallationFolder() + "/HtmlSplashScreens";
    EXPECT_EQ(window.startPage()->styleSheet(),
              "QTextEdit {background-image: url(" + QFileInfo(folder + "/images/standard_background.png").absoluteFilePath()
                  + ")}");
    EXPECT_EQ(window.startPage()->searchPaths(), (QStringList{folder, folder + "/images"}));
    EXPECT_FALSE(window.startScreenPinned);
    // The second argument pins the start page, as a module run does; the flag was still false on
    // the line before.
    window.setSplashScreen("Hydrelo", true);
    EXPECT_TRUE(window.startScreenPinned);

    const QString page = window.splashScreen("Hydrelo", "standard");
    EXPECT_TRUE(page.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                "\"http://www.w3.org/TR/html4/loose.dtd\">"));
    // Collects the widths of the logo images in page order. The first one is the base of the
    // layout, the second a smaller copy.
    QList<int> logos;
    for (auto it = QRegularExpression("<img src=\"images/Logo_Tessaro_HQ.png\" width=\"(\\d+)\">").globalMatch(page);
         it.hasNext();)
        logos << it.next().captured(1).toInt();
    ASSERT_EQ(logos.size(), 2);
    // The measured width depends on the fonts of the machine, so it is read from the page and the
    // other widths are checked relative to it. For D = 340, P is 50, the second logo is 63 wide
    // and the column is 340 + 25 = 365.
    const int D = logos[0];
    ASSERT_GT(D, 0);
    // Takes the first table cell of the page that has a width; later cells are not looked at here.
    const QRegularExpressionMatch first = QRegularExpression("<td [^>]*width=\"(\\d+)\"").match(page);
    ASSERT_TRUE(first.hasMatch());
    const int P = first.captured(1).toInt();
    EXPECT_EQ(P, static_cast<int>(std::lround(D / 6.8)));
    EXPECT_EQ(logos[1], static_cast<int>(std::lround(D / 5.4)));
    // P / 2 is an integer division, so an odd P loses its half: P = 51 adds 25.
    EXPECT_TRUE(page.contains(QString("width=\"%1\" valign=\"top\"").arg(D + P / 2)));
    EXPECT_TRUE(page.contains("<font color=\"#C73326\">Hydr</font><font color=\"#808080\">elo</font>:<br>"));
    // The description under the heading colours its key syllables the same way.
    const QRegularExpressionMatch description =
        QRegularExpression(":<br>(.*)</h3>", QRegularExpression::InvertedGreedinessOption).match(page);
    ASSERT_TRUE(description.hasMatch());
    EXPECT_TRUE(description.captured(1).contains("<font color=\"#C73326\">"));
    EXPECT_TRUE(description.captured(1).contains("<font color=\"#808080\">"));
    // Brackets and braces may not be left in the visible text, whatever the source of the
    // description uses to mark its syllables.
    EXPECT_FALSE(description.captured(1).contains(QRegularExpression("[{}\\[\\]]"))) << description.captured(1).toStdString();
    EXPECT_TRUE(page.contains("images/standard_highlight.png"));
    // The product's own page has no module heading.
    EXPECT_FALSE(window.splashScreen("Tessaro", "standard").contains("<h3"));
}

// Compares the core title before and after leaving paint mode, once without having entered it and
// once after. Entering and leaving is enough for the mark here; no cell is painted.
TEST_F(MainWndTest, LeavingPaintModeMarksTheStructureOnlyAfterPainting)
{
    Config::instance().setMode(true, false);
    MainWnd window;
    setStructure(4);
    // The file name is set before the title is read, because the expected marked title is built
    // from that name.
    TS::instance().setStructureFile("plates.tst", project + "/plates.tst");
    const QString title = TS::instance().getTitle();
    window.setMouseModePaint(false);
    EXPECT_EQ(TS::instance().getTitle(), title);
    window.setMouseModePaint(true);
    window.setMouseModePaint(false);
    EXPECT_EQ(TS::instance().getTitle(), TS::instance().getStructureFileName() + " (modified)");
    TS::instance().deleteVG();
}

// The 2D and 3D renderers share their field choices once a window exists:
// a pick on either side shows on the other.
TEST_F(MainWndTest, ArrowAndContourFieldChoicesFollowEachOtherBetweenTheViews)
{
    MainWnd window;
    Renderer2D& view2D = Renderer2D::instance();
    Renderer3D& view3D = Renderer3D::instance();
    // Holds references to the renderers' own strings, not copies, so a set through a pair is a
    // real pick on that side.
    struct Pair
    {
        const char* what;
        VarString& flat;
        VarString& deep;
    };
    const Pair pairs[] = {
        {"arrow direction", view2D.arrowRenderer().direction, view3D.arrow.direction},
        {"arrow colour", view2D.arrowRenderer().colorField, view3D.arrow.colorField},
        {"arrow length", view2D.arrowRenderer().lengthField, view3D.arrow.lengthField},
        {"contour field", view2D.contourView().colorField, view3D.isosurface().colorField},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        // The two directions use different values. With the same value the second check would hold
        // even if the way back from 3D to 2D were missing.
        pair.flat.set(QStringLiteral("Pressure"));
        EXPECT_EQ(pair.deep.value(), QStringLiteral("Pressure"));
        pair.deep.set(QStringLiteral("Velocity"));
        EXPECT_EQ(pair.flat.value(), QStringLiteral("Velocity"));
        // Clears the pair through the same link, so an emptied choice is covered too and the
        // shared renderers are not left with "Velocity".
        pair.flat.set(QString());
        EXPECT_TRUE(pair.deep.value().isEmpty());
    }
}

// Loads sets of volume fields one after another into the same window and checks which entries
// become available and which names the renderers receive. Components are stored as single fields,
// and the renderers get the shared stem: "Velocity" for VelocityX, VelocityY and VelocityZ,
// "Stress" for the six stress fields.
TEST_F(MainWndTest, LoadedFieldsReachTheirRenderersAndEnableTheirEntries)
{
    MainWnd window;
    setStructure(2);
    TS& core = TS::instance();
    Renderer2D& view2D = Renderer2D::instance();
    Renderer3D& view3D = Renderer3D::instance();
    // What the test sets on a VolumeField before handing it to the core.
    struct Field
    {
        const char* name;
        int component;
        int mainDirection;
    };
    const std::vector<Field> pressure{{"Pressure", 0, -1}};
    // The same three components as in the flow below, but with main direction -1. In the cases
    // this is what separates a vector good for LIC alone from one that also gives streamlines and
    // arrows.
    const std::vector<Field> plainVector{{"VelocityX", 1, -1}, {"VelocityY", 2, -1}, {"VelocityZ", 3, -1}};
    const std::vector<Field> flow{{"VelocityX", 1, 0}, {"VelocityY", 2, 0}, {"VelocityZ", 3, 0}, {"Speed", 4, -1}};
    const std::vector<Field> stress{{"StressXX", 5, -1}, {"StressYY", 6, -1}, {"StressZZ", 7, -1},
                                    {"StressYZ", 8, -1}, {"StressXZ", 9, -1}, {"StressXY", 10, -1}};
    // The fields to load and the entries expected to be enabled afterwards. The groups take
    // consecutive slots from firstSlot on: pressure in slot 0 puts the four flow fields into slots
    // 1 to 4.
    struct Case
    {
        const char* what;
        std::vector<std::vector<Field>> fields;
        bool results, streamlines, lic, arrows, tensor;
        int firstSlot;
    };
    const Case cases[] = {
        {"scalar only", {pressure}, true, false, false, false, false, 0},
        {"vector without main direction", {pressure, plainVector}, true, false, true, false, false, 0},
        {"flow with its companion scalar", {pressure, flow}, true, true, true, true, false, 0},
        {"tensor", {pressure, stress}, true, false, false, false, true, 0},
        {"nothing loaded", {}, false, false, false, false, false, 0},
        // Fields without a scalar and slot 0 empty: nothing for the results view.
        {"vector alone behind an empty first slot", {plainVector}, false, false, true, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries left checked by an earlier load.
        window.action("Results")->setChecked(true);
        // The fields of the previous case would otherwise keep their entries enabled.
        core.clearVolumeFields();
        int slot = c.firstSlot;
        for (const std::vector<Field>& group : c.fields)
            for (const Field& f : group) {
                // The field is filled in completely before it moves to the core, which owns it
                // from then on. The window is not called here, so it has to follow the core by
                // itself.
                auto field = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
                field->name = f.name;
                field->setComponent(f.component);
                field->mainDirection = f.mainDirection;
                core.setVolumeField(std::move(field), slot++);
            }
        // A streamline entry left on goes off when no flow is loaded.
        if (c.fields.empty()) {
            window.action("Streamlines")->setChecked(true);
            window.slotVolumeFieldChanged();
            EXPECT_FALSE(window.action("Streamlines")->isChecked());
        }
        EXPECT_EQ(window.action("Results")->isEnabled(), c.results);
        EXPECT_EQ(window.action("Results")->isChecked(), c.results);
        for (const char* text : {"Result Legend", "Delete Volume Field", "Save Volume Field as ..."})
            EXPECT_EQ(window.action(text)->isEnabled(), c.results) << text;
        EXPECT_EQ(window.action("Streamlines")->isEnabled(), c.streamlines);
        EXPECT_EQ(window.action("Schlieren (LIC)")->isEnabled(), c.lic);
        EXPECT_EQ(window.action("Arrow Field")->isEnabled(), c.arrows);
        EXPECT_EQ(window.action("Tensor Field")->isEnabled(), c.tensor);
        if (c.results) {
            // "Pressure" is the scalar in the first slot and becomes the colour field in both
            // views and the clip field in 3D; the field for the lines stays unset.
            EXPECT_EQ(view2D.contourView().colorField.value(), "Pressure");
            EXPECT_EQ(view3D.isosurface().colorField.value(), "Pressure");
            EXPECT_EQ(view3D.isosurface().clipField.value(), "Pressure");
            EXPECT_TRUE(view3D.isosurface().linesField.value().isEmpty());
        }
        if (c.streamlines) {
            EXPECT_EQ(view3D.streamline.colorField.value(), "Pressure");
            EXPECT_EQ(view3D.streamline.velocity.value(), "Velocity");
        }
        if (c.lic) {
            // The last case has a vector but no result scalar. Earlier cases left "Pressure" in
            // this shared renderer, so the window must actively clear the name.
            EXPECT_EQ(view3D.lic.colorField.value(), c.results ? "Pressure" : "");
            EXPECT_EQ(view3D.lic.velocity.value(), "Velocity");
        }
        if (c.arrows) {
            EXPECT_EQ(view3D.arrow.direction.value(), "Velocity");
            // Length and colour of the arrows come from the scalar that belongs to the flow, not
            // from the pressure, although that sits in the first slot.
            EXPECT_EQ(view3D.arrow.lengthField.value(), "Speed");
            EXPECT_EQ(view3D.arrow.colorField.value(), "Speed");
        }
        if (c.tensor) {
            EXPECT_EQ(view3D.tensor.direction.value(), "Stress");
            EXPECT_EQ(view2D.tensorRenderer().direction.value(), "Stress");
        }
    }
}

// Counts the connected components of a single row of cells, first in the window, then in the 2D
// statistics, with the row chosen so that the options give different numbers.
TEST_F(MainWndTest, ComponentCountIsComputedOnlyWhenEnabled)
{
    MainWnd window;
    // The order in the vector given to setConstituentMaterials counts: cell value 0 means the pore
    // entry, cell value 1 the solid one.
    ConstituentMaterial pore;
    pore.materialType = 0;
    ConstituentMaterial solid;
    solid.materialType = 1;
    auto vg = std::make_unique<VG>();
    vg->resize(6, 1, 1);
    // Solid runs at 0-1 and 4, pore at 2-3 and 5: pore joins across x = 5|0
    // only when periodic, which is off.
    for (int x : {0, 1, 4})
        vg->set(x, 0, 0, 1);
    TS::instance().setVG(std::move(vg), 1e-6);
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>{pore, solid});
    // -1 stands for an unknown count, which differs from a count of zero.
    EXPECT_EQ(window.componentCount, -1);
    // The stored view options an earlier test left are not this test's.
    window.poreSpaceAsOneComponent = true;
    window.componentPeriodicX = window.componentPeriodicY = window.componentPeriodicZ = false;
    window.componentPerMaterial = false;
    window.componentConnectivity = 0;
    // The flags are plain members; changing them counts nothing until updateStructure runs.
    window.componentCountEnabled = true;
    window.updateStructure();
    // Two solid components and two pore ones counted as one.
    EXPECT_EQ(window.componentCount, 3);
    window.poreSpaceAsOneComponent = false;
    window.updateStructure();
    // Row 1 1 0 0 1 0: two solid runs and two pore runs give 4. With the pores taken as one it was
    // 2 + 1 = 3.
    EXPECT_EQ(window.componentCount, 4);

    // The 2D statistics count with the window's graph: the z slice of this
    // row holds all four components; the window's options decide.
    TabWidget2D tabs(nullptr);
    ViewControl2D* control = tabs.viewControl();
    // Index 2 selects slices along z. The structure is one cell thick in z, so this slice contains
    // the whole row and the 2D numbers can be compared with the 3D ones.
    control->directionCombo()->setCurrentIndex(2);
    Renderer2D::instance().state().slice.set(1);
    control->update2DStats(true, false);
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("4"));
    // The second argument decides about the pores: the window's own flag is still false here, and
    // the count nevertheless drops from 4 to 3.
    control->update2DStats(true, true);
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("3"));
    TS::instance().deleteVG();
}

// Sends the settings through the options command instead of setting the window's members, and
// checks both the members and the count that follows from them.
TEST_F(MainWndTest, ViewOptionsCarryTheComponentSettingsAndRecount)
{
    MainWnd window;
    ConstituentMaterial pore;
    pore.materialType = 0;
    ConstituentMaterial solid;
    solid.materialType = 1;
    auto vg = std::make_unique<VG>();
    vg->resize(6, 1, 1);
    // Pore 0 | solid 1-2 | pore 3 | solid 4 | pore 5: the outer pores join
    // only across the periodic x border.
    for (int x : {1, 2, 4})
        vg->set(x, 0, 0, 1);
    TS::instance().setVG(std::move(vg), 1e-6);
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>{pore, solid});

    // The command is given no window; it has to reach the open one by itself. The same object is
    // run several times with single options changed in between.
    outCmd options;
    options.options.countComponents3d = true;
    options.options.countComponents2d = true;
    options.options.countPoreOnce = false;
    options.options.periodic[0] = true;
    // The neighbourhood is a set of flags and the window stores a number: with flag 0 off and flag
    // 2 on, componentConnectivity becomes 2.
    options.options.neighbourhood[0] = false;
    options.options.neighbourhood[2] = true;
    {
        // The capture lives for one run, so the message found in it belongs to this run and not to
        // an earlier one.
        testing::LogCapture log;
        EXPECT_TRUE(options.run());
        EXPECT_TRUE(log.qtext().contains("component graph memory used: ")) << log.text();
    }
    EXPECT_TRUE(window.componentCountEnabled);
    EXPECT_TRUE(window.sliceComponentCountEnabled);
    EXPECT_FALSE(window.poreSpaceAsOneComponent);
    EXPECT_TRUE(window.componentPeriodicX);
    EXPECT_FALSE(window.componentPeriodicY);
    EXPECT_EQ(window.componentConnectivity, 2);
    // Row 0 1 1 0 1 0: two solid runs and three pore runs. The periodic x border joins the pores
    // at 0 and 5, which gives 2 + 2 = 4.
    EXPECT_EQ(window.componentCount, 4);

    // Without the periodic border the outer pores are separate: 2 + 3 = 5. Taking all pores as one
    // afterwards gives 2 + 1 = 3.
    options.options.periodic[0] = false;
    EXPECT_TRUE(options.run());
    EXPECT_EQ(window.componentCount, 5);
    options.options.countPoreOnce = true;
    EXPECT_TRUE(options.run());
    EXPECT_EQ(window.componentCount, 3);

    // Counting switched off: the count is unknown and nothing is built.
    options.options.countComponents3d = false;
    {
        testing::LogCapture log;
        EXPECT_TRUE(options.run());
        EXPECT_FALSE(log.qtext().contains("component graph memory used")) << log.text();
    }
    EXPECT_FALSE(window.componentCountEnabled);
    EXPECT_EQ(window.componentCount, -1);
    TS::instance().deleteVG();
}

// The 2D statistics borrow the component graph from the window. Once the window is gone they must
// show no number and must not use the old graph.
TEST_F(MainWndTest, TheWindowsComponentGraphLeavesWithTheWindow)
{
    setStructure(2);
    // Declared outside the inner block on purpose: the control has to outlive the window.
    TabWidget2D tabs(nullptr);
    {
        MainWnd window;
        tabs.viewControl()->update2DStats(true, true);
        // The exact number does not matter here. It merely has to be a real one, so that the
        // dashes below mark a change.
        EXPECT_NE(tabs.viewControl()->components2D()->text(), QStringLiteral("--"));
    }
    tabs.viewControl()->update2DStats(true, true);
    EXPECT_EQ(tabs.viewControl()->components2D()->text(), QStringLiteral("--"));
}

// Writes size and position into the settings, builds a window and compares. Expected values are
// computed from the actual screen, so the test holds on different displays.
TEST_F(MainWndTest, GeometryFollowsTheStoredKeysWithinTheScreen)
{
    // The sizes come from whatever screen the platform offers.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int W = screen.width();
    const int H = screen.height();
    // Two thirds of the screen, but at least 800 x 600. A screen of 1920 x 1080 gives 1280 x 720;
    // one of 1024 x 768 would give 682 x 512 and so falls back to 800 x 600.
    const int defaultWidth = std::max(800, 2 * W / 3);
    const int defaultHeight = std::max(600, 2 * H / 3);
    struct Case
    {
        int width, height, x, y;
        int expectedWidth, expectedHeight, expectedX, expectedY;
    };
    // The cases sit on the limits. On 1920 x 1080 a width of 1921 is refused and becomes 1280,
    // while 1920 is accepted; a position of x = 961 is refused and becomes 100, while 960, half
    // the screen, is accepted. Size and position are judged separately: the first case keeps its
    // position.
    const Case cases[] = {
        {W + 1, H + 1, 10, 20, defaultWidth, defaultHeight, 10, 20},
        {W, H, W / 2 + 1, H / 2 + 1, std::max(800, W), std::max(600, H), 100, 100},
        {810, 610, W / 2, H / 2, 810 <= W ? 810 : defaultWidth, 610 <= H ? 610 : defaultHeight, W / 2, H / 2},
    };
    for (const Case& c : cases) {
        // The keys have to be stored before the window is built, since it reads them at
        // construction.
        SettingsMap& current = SettingsStore::instance().current;
        current.put("GUI:Width", c.width);
        current.put("GUI:Height", c.height);
        current.put("GUI:PositionX", c.x);
        current.put("GUI:PositionY", c.y);
        MainWnd window;
        EXPECT_EQ(window.width(), c.expectedWidth) << c.width;
        EXPECT_EQ(window.height(), c.expectedHeight) << c.height;
        EXPECT_EQ(window.pos(), QPoint(c.expectedX, c.expectedY)) << c.x;
    }
    // Without stored keys the defaults apply. Clearing also keeps the values of the last case away
    // from later tests.
    SettingsStore::instance().current.clear();
    MainWnd window;
    EXPECT_EQ(window.size(), QSize(defaultWidth, defaultHeight));
    EXPECT_EQ(window.pos(), QPoint(100, 100));
}

// Quits once from a normal window and once from a maximized one and looks at what is written to
// the startup settings.
TEST_F(MainWndTest, QuittingStoresTheGeometryOnlyWhenNotMaximized)
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.clear();
    {
        MainWnd window;
        window.resize(810, 620);
        window.move(40, 50);
        window.quit();
        EXPECT_FALSE(startup.getBool("GUI:Maximized"));
        EXPECT_EQ(startup.getInt("GUI:Width"), 810);
        EXPECT_EQ(startup.getInt("GUI:PositionX"), 40);
    }
    // A marker that no window here has as its width. If it is still there after quitting
    // maximized, the stored size was left alone, so the normal size survives for a later start.
    startup.put("GUI:Width", 1234);
    {
        MainWnd window;
        window.showMaximized();
        window.quit();
        EXPECT_TRUE(startup.getBool("GUI:Maximized"));
        EXPECT_EQ(startup.getInt("GUI:Width"), 1234);
    }
    startup.clear();
}

// The scripted dialogs replace the real file choosers and record the key and filters of each
// question. With no answer queued, a question counts as cancelled, so the first call ends after
// one dialog.
TEST_F(MainWndTest, VolumeFieldChooserStartsOnAllFiles)
{
    MainWnd window;
    setStructure(2);
    testing::ScriptedFileDialogs files;
    window.loadIsoFile();
    EXPECT_EQ(files.rememberedFilters, QStringList{"IsoFile|All Files (*.*)"});
    ASSERT_EQ(files.keys, QStringList{"IsoFile"});
    EXPECT_TRUE(files.filters[0].endsWith(";;All Files (*.*)"));

    // The difference of two files asks for a second one of the first one's
    // suffix, dot included; a name without a suffix gives no dot.
    for (const auto& [first, filter] : {std::pair<QString, QString>{"a.hht", "Tuf File (*.hht)"},
                                        std::pair<QString, QString>{"plain", "Tuf File (*)"}}) {
        // Drops the questions recorded so far, so the key list below holds just the two of this
        // round.
        files.forgetQuestions();
        files.answers << project + "/" + first;
        // The scripted filter choice that goes with the difference of two files. One answer is
        // queued for two questions, so the second dialog is cancelled and nothing has to be
        // loaded.
        files.filterIndexes << 12;
        window.loadIsoFile();
        ASSERT_EQ(files.keys, (QStringList{"IsoFile", "IsoFile"})) << first.toStdString();
        EXPECT_EQ(files.filters[1], filter);
    }
}

// Checks the parameters that loading and dropping leave in the settings, not the loaded data.
// Message boxes are caught by the BoxLog so that no box blocks the test.
TEST_F(MainWndTest, FlowFilesGetTheirFieldNamesAndDropsTakeLocalFilesOnly)
{
    // dropEvent is protected in the window; the using declaration makes it callable from the test
    // without altering it.
    struct DropWindow : MainWnd
    {
        using MainWnd::dropEvent;
    } window;
    setStructure(2);
    SettingsMap& current = SettingsStore::instance().current;
    BoxLog log;
    window.loadIsoFile(project + "/flow.mom");
    EXPECT_EQ(current.getString("Tessaro:LoadVolumeField:FileName"), project + "/flow.mom");
    EXPECT_EQ(current.getString("Tessaro:LoadVolumeField:FieldName2"), "Velocity");
    EXPECT_EQ(current.getInt("Tessaro:LoadVolumeField:Type3"), 4);
    EXPECT_EQ(current.getString("Tessaro:LoadVolumeField:FieldName4"), "Pressure");
    EXPECT_EQ(current.getString("Tessaro:LoadVolumeField:FileName2"), "");
    // The names are stored under a prefix. It has to be taken off again, or later keys would be
    // written below it.
    EXPECT_EQ(current.currentPrefix(), "");

    // A moment time series with a structure of more than one layer.
    window.loadIsoFile(project + "/series.mts");
    EXPECT_TRUE(log.text().contains("Moment Time Series file is only for NZ = 1")) << log.text().toStdString();

    // Only a local file's ending counts, case-sensitively.
    current.clear();
    // Each address breaks one condition alone: the first has the right ending but is remote, the
    // second is local but has its ending in capitals. The file chooser, in contrast, accepts such
    // an ending.
    for (const char* url : {"http://host/a.tst", "file:///tmp/A.TST"}) {
        QMimeData data;
        data.setUrls({QUrl(url)});
        // The event is built by hand and passed straight to the handler. It refers to the mime
        // data without owning it, so the data is declared first and lives longer.
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        window.dropEvent(&drop);
        EXPECT_FALSE(current.contains("Tessaro:LoadFile:FileName")) << url;
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(project + "/a.tst")});
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    window.dropEvent(&drop);
    EXPECT_EQ(current.getString("Tessaro:LoadFile:FileName"), project + "/a.tst");
}

// Goes through the save and load entries with scripted dialogs and a box log, checking which
// questions and warnings appear in which state.
TEST_F(MainWndTest, StructureFileEntriesCheckTheirNamesAndTheState)
{
    MainWnd window;
    SettingsMap& current = SettingsStore::instance().current;
    testing::ScriptedFileDialogs files;
    BoxLog boxes;

    // Saving without a structure warns before any dialog.
    EXPECT_FALSE(window.saveFiberAs());
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "Warning", "You need a structure in memory to do this."));
    EXPECT_TRUE(files.asked().isEmpty());

    // The chooser's extension test ignores case; an unknown type is refused.
    files.answers << project + "/A.TST" << project + "/a.txt";
    EXPECT_TRUE(window.loadStructureFile());
    EXPECT_EQ(current.getString("Tessaro:LoadFile:FileName"), project + "/A.TST");
    EXPECT_EQ(files.asked(), QStringList{"LoadTst|Tessaro structure (*.tst *.tad);;Tessaro binary (*.tst);;"
                                         "Tessaro analytic data (*.tad)"});
    // Clears the log, so that the comparison after the refused file sees the messages of that call
    // alone.
    boxes.clear();
    EXPECT_FALSE(window.loadStructureFile());
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "Opening failed", "Unsupported file type"));

    // The first filters follow the state of the analytic objects.
    setStructure(2);
    // The part of the filter list that is the same in all three states; what changes stands in
    // front of it.
    const QString rest = ";;Tessaro ASCII (*.leS);;PovRay Geometry(*.inc);;Dat Files (1 byte integer) (*.dat)"
                         ";;S-Field Files(*.lbS);;Compressed S-Field Files(*.clbS);;TVS/TVI/TVC 4 Bit Geometry (*.tvs)"
                         ";;TVS/TVI/TVC 16 Bit Stream (*.tvd);;Avizo binary format (*.am)";
    // In state 0 the analytic format leads and in state 1 the binary one; in state 2 the analytic
    // format is not offered at all. The order matters because the first filter is the one
    // preselected.
    const struct
    {
        int state;
        QString first;
    } cases[] = {{0, "Tessaro analytic data (*.tad);;Tessaro binary (*.tst)"},
                 {1, "Tessaro binary (*.tst);;Tessaro analytic data (*.tad)"},
                 {2, "Tessaro binary (*.tst)"}};
    for (const auto& c : cases) {
        TS::instance().setTADState(c.state);
        // No answer is queued, so the save ends as cancelled after the dialog was asked, and no
        // file is written.
        files.forgetQuestions();
        EXPECT_FALSE(window.saveFiberAs()) << "cancelled";
        EXPECT_EQ(files.asked(), QStringList{"SaveStructure|" + c.first + rest}) << c.state;
    }
    // TS keeps the state beyond this test, so it ends on a defined value.
    TS::instance().setTADState(2);
}

// Uses the real file dialog instead of a scripted one, and reads the order of the loads from the
// log.
TEST_F(MainWndTest, ResultChooserRunsOneLoadPerChosenFileInItsOrder)
{
    MainWnd window;
    // The names are deliberately not in alphabetical order, neither here nor in the selection, so
    // that any sorting on the way would show.
    for (const char* name : {"b.tsr", "a.tsr", "c.tsr"})
        put(project + "/" + name, "");
    QStringList seen;
    // loadResult blocks in the modal dialog. The timer is therefore set beforehand and fires
    // inside the dialog's own event loop; called after loadResult, it would come too late.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        seen << chooser->windowTitle() << chooser->directory().absolutePath() << chooser->nameFilters();
        // Several files go into the name field as one string of quoted names separated by spaces.
        chooser->selectFile("\"b.tsr\" \"a.tsr\" \"c.tsr\"");
        // accept is protected in QFileDialog, so it is called by name through the meta object.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    testing::LogCapture log;
    EXPECT_TRUE(window.loadResult());
    EXPECT_EQ(seen, (QStringList{"Select File", QFileInfo(project).absoluteFilePath(), "Tessaro Result file (*.tsr)"}));
    // One command per file, each with its own name, in the dialog's order.
    QStringList loaded;
    // Takes what follows the marker in each matching log line, which gives the file names in the
    // order in which the commands ran.
    for (const QString& line : log.qtext().split('\n'))
        if (line.contains("FileNames "))
            loaded << line.section("FileNames ", 1).trimmed();
    EXPECT_EQ(loaded, (QStringList{project + "/b.tsr", project + "/a.tsr", project + "/c.tsr"}))
        << log.text();
    EXPECT_EQ(log.qtext().count("--- Start Tessaro:LoadTsrFile ---"), 3);
}

// One signal is expected per call, with the new state as its first argument.
TEST_F(MainWndTest, AnnouncesRecordingChanges)
{
    MainWnd window;
    QSignalSpy spy(&window, &MainWnd::MacroRecording);
    window.setMacroRecording(true);
    window.setMacroRecording(false);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

// Hides chosen materials and compares the question that refresh asks: first answered No, then with
// nothing to ask, then answered Yes.
TEST_F(MainWndTest, RefreshAsksAboutHiddenSolidMaterialsOnly)
{
    MainWnd window;
    TSVisibility& visibility = ColorOptions::instance().visibility;
    // The visibility flags belong to a shared object, so all 16 are set first; a material hidden
    // earlier would add a line to the question.
    for (int id = 0; id < 16; ++id)
        visibility.setVisible(id, true);
    // Material 0 is hidden too but must be absent from the text below, which names 03 and 07.
    visibility.setVisible(0, false);
    visibility.setVisible(3, false);
    visibility.setVisible(7, false);
    BoxLog log;
    window.refresh();
    // Answered with the default No: nothing changes.
    EXPECT_EQ(log.text(), BoxLog::box("Question", "Visibility Options",
                                      "Solid/Porous material with ID 03 is invisible.\n\n"
                                      "Solid/Porous material with ID 07 is invisible.\n\n"
                                      "Should it be set to visible?"));
    EXPECT_FALSE(visibility.isVisible(3));

    // Starts at 1, so material 0 stays hidden. The empty log then shows that it alone does not
    // lead to a question.
    for (int id = 1; id < 16; ++id)
        visibility.setVisible(id, true);
    log.clear();
    window.refresh();
    EXPECT_EQ(log.text(), "");

    // Both structure renderings off: one line for that; Yes turns them on.
    VarBool& shown3D = Renderer3D::instance().structure.shown();
    VarBool& shown2D = Renderer2D::instance().structureRenderer().shown();
    shown3D.set(false);
    shown2D.set(false);
    visibility.setVisible(5, false);
    // A message box host that answers Yes and keeps the text it was shown. The BoxLog cannot serve
    // here, since it answers with the default No.
    struct YesHost : MessageBoxHost
    {
        bool canShowBox() const override { return true; }
        unsigned int showBox(int, QWidget*, const QString&, const QString& shown, unsigned int, unsigned int,
                             bool) override
        {
            text = shown;
            return MsgYes;
        }
        QWidget* mainWindow() const override { return nullptr; }
        void setMainWindow(QWidget*) override {}
        QString text;
    } yes;
    // The host in place is remembered and installed again after the refresh. This must happen
    // before the local host goes out of scope, or the installed pointer would refer to a destroyed
    // object.
    MessageBoxHost* saved = MessageBoxHost::instance();
    MessageBoxHost::install(&yes);
    // Interactive mode is switched on for this one refresh and off again straight after it, before
    // the checks.
    Config::instance().setMode(true, true);
    window.refresh();
    Config::instance().setMode(false, false);
    MessageBoxHost::install(saved);
    EXPECT_TRUE(yes.text.startsWith("The structure is set to be invisible.\n\nSolid/Porous material with ID 05"))
        << yes.text.toStdString();
    // One Yes covers the whole question: the structure in both views and the hidden material
    // become visible together.
    EXPECT_TRUE(shown3D.value());
    EXPECT_TRUE(shown2D.value());
    EXPECT_TRUE(visibility.isVisible(5));
}

}  // namespace
}  // namespace tessaro
