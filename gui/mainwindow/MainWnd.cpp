/*
 * Builds and runs the main window: menus, toolbars, module panels, a status pane and a stacked
 * view area with a start page, a 2D slice and a 3D scene. Actions are kept in m_actions under
 * their menu text and looked up by it, so createActions has to run before the toolbars and menus
 * are made. Changes of the structure or its fields arrive as signals from TS and lead to
 * updateStructure, updateView or slotVolumeFieldChanged, which enable actions and choose the page.
 * Loading a file means writing its parameters into the current settings and then running a command
 * object that reads them.
 */
#include "gui/mainwindow/MainWnd.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/DeleteCmd.h"
#include "app/generalcommands/CropImageCmd.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/LoadParticlesCmd.h"
#include "app/generalcommands/LoadTsrCmd.h"
#include "app/generalcommands/SaveCmd.h"
#include "app/generalcommands/SaveTUFAsRAWCmd.h"
#include "app/generalcommands/SaveTriangulationCmd.h"
#include "app/generalcommands/SceneExportHost.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/commands/LoadVolumeFieldCmd.h"
#include "structure/grid/ops/VGOperations.h"
#include "app/generalcommands/ChangeProjCmd.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/SessionMacro.h"
#include "app/macros/dialogs/MacroConvertDialog.h"
#include "app/macros/dialogs/MacroExeDialog.h"
#include "app/macros/dialogs/MacroStartDialog.h"
#include "app/macros/dialogs/PreferencesDialog.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/macros/dialogs/SessionMacroDialog.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/results/BuildInfo.h"
#include "core/results/commands/LoadTadCmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/aboutDlg.h"
#include "gui/mainwindow/CoatingTool.h"
#include "gui/mainwindow/ColorsDialog.h"
#include "gui/mainwindow/DebugDialog2D.h"
#include "gui/mainwindow/ExternalTools.h"
#include "gui/mainwindow/ExpertSettingsDialog.h"
#include "gui/mainwindow/HelpAction.h"
#include "gui/mainwindow/LastProjDirMenu.h"
#include "gui/mainwindow/RawVolumeCheck.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/RenderMenu.h"
#include "gui/mainwindow/StatusBox.h"
#include "generators/objectediting/dialogs/TADSelectionDialog.h"
#include "generators/objectediting/dialogs/VoxelSelectionDialog.h"
#include "modules/skeletons/SkeletonGraph.h"
#include "modules/skeletons/Skeletonizer.h"
#include "modules/elasticity/commands/AnalyzeMatrixCmd.h"
#include "modules/import/dialogs/GeoRevDLG.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/materialdb/dialogs/DataBaseDlg.h"
#include "modules/materialdb/dialogs/PhysicsDLG.h"
#include "modules/statistics/commands/ComputeResultNormCmd.h"
#include "modules/statistics/commands/FiberParameterEstimatorCmd.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "modules/statistics/components/Connectivity.h"
#include "solverrun/dialogs/ProgressDialog.h"
#include "structure/fields/commands/DeleteVolumeFieldCmd.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "app/viewcommands/CropSettings.h"
#include "app/viewcommands/OutputOptionsCmd.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewImageCmds.h"
#include "app/viewcommands/dialogs/ResolutionDialog.h"
#include "app/viewcommands/dialogs/ViewDialog.h"
#include "generators/processing/commands/PackResultsCmd.h"
#include "generators/processing/widgets/PackResultsDialog.h"
#include "view/controls/TabWidget2D.h"
#include "view/controls/ViewControl2D.h"
#include "view/controls/ViewControl3D.h"
#include "view/controls/ViewStatusMenu.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/ImageScrollArea.h"
#include "generators/processing/dialogs/EditDialog.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/overlays/drawables/DimBox3D.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/RcScalarKernelState.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/video/KeyFrameDialogx.h"
#include "view/video/widgets/VideoDialog2016.h"
#include "view/video/widgets/VideoDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QTextStream>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace tessaro {

namespace {

// The window that instance() hands out. The constructor sets it, and the destructor clears it only
// if it still points at the window being destroyed.
MainWnd* g_instance = nullptr;

// The 3D view-control pages in tab order; only "Structure" is usable before
// its page's renderer is shown.
const char* const controlPages3D[] = {"Structure", "Raycast",   "Smooth",  "Results", "STL",
                                      "Particles", "Arrows",    "Schlieren", "Tensors", "Streamlines"};

// The module words whose start page carries a heading of their own, split
// into the two coloured parts, with the one-line description.
struct ModuleHeading
{
    // Compared with the module name in splashScreen. The two heading parts need not spell the
    // word: Colamer-Element has a row of its own but is headed "Colamer". A module without a row
    // gets the general text.
    const char* word;
    const char* first;
    const char* second;
    const char* description;
};

// In a description "{...}" marks the key syllable coloured like the heading's
// first part and "[...]" the one coloured like its second part.
const ModuleHeading moduleHeadings[] = {
    {"Imbuvar", "Imbu", "var", "{Imbi}bition and drainage [var]iants: two-phase flow and capillary pressure"},
    {"Lacuvar", "Lacu", "var", "{Lacu}nae of all [var]ieties: pore sizes and pore space analysis"},
    {"Colamer", "Cola", "mer", "{Col}lected particles: filtration in filter [me]dia"},
    {"Colamer-Element", "Cola", "mer", "{Col}lected particles: filtration in filter ele[me]nts"},
    {"Sonivar", "Soni", "var", "{Soni}c waves in [var]ious layers: acoustic absorption of porous materials"},
    {"Tensivar", "Tensi", "var", "{Tensi}le and shear stiffness of [var]ious composites: effective elastic properties"},
    {"Hydrelo", "Hydr", "elo", "{Hydr}aulic permeability at [lo]w Reynolds numbers: flow through porous media"},
    {"Stratavo", "Strata", "vo", "{Strat}ified media and their [vo]ids: particle tracking through layered media"},
};

// Works by plain replacement: in "{Tensi}le" the opening brace becomes a red font tag and the
// closing one its end tag, so only "Tensi" is coloured. Both closing marks give the same end tag,
// and pairs are not checked, so each mark in a description must be closed. The text is not escaped
// either and must hold no characters that HTML treats specially.
QString colourKeySyllables(const char* description)
{
    QString html = QString::fromLatin1(description);
    html.replace(QLatin1Char('{'), QStringLiteral("<font color=\"#C73326\">"));
    html.replace(QLatin1Char('['), QStringLiteral("<font color=\"#808080\">"));
    html.replace(QLatin1Char('}'), QStringLiteral("</font>"));
    html.replace(QLatin1Char(']'), QStringLiteral("</font>"));
    return html;
}

// This text also sets the proportions of the start page: splashScreen measures its width and
// scales the margin and both pictures by it, so a longer tagline widens the whole page.
const char* const tagline = "digital material design";

// Keeps the end of a long title, where a path has its file name. A title of 100 characters becomes
// three dots and its last 70; one of exactly 70 stays as it is.
QString escapeTitle(const QString& title)
{
    return title.size() > 70 ? QStringLiteral("...") + title.right(70) : title;
}

// Pore components count once when poreOnce is set. Without the per-material
// choice the graph knows only pore (colour 0) against the rest.
int countOf(const ComponentGraph& graph, bool perMaterial, bool poreOnce)
{
    return graph.countComponents(poreOnce, perMaterial ? structurePoreIDs() : std::vector<int>{0});
}

QString splashFolder()
{
    return getInstallationFolder() + QStringLiteral("/HtmlSplashScreens");
}

}  // namespace

MainWnd::MainWnd()
{
    // Set first: children created below may already ask for it.
    g_instance = this;
    setMinimumSize(800, 600);
    linkViewStates();
    setContextMenuPolicy(Qt::NoContextMenu);
    setMainCaption();
    connect(&TS::instance(), &TS::StructureFileNameChanged, this, &MainWnd::setMainCaption);
    connect(&TS::instance(), &TS::TitelChanged, this, &MainWnd::setMainCaption);
    // The 2D statistics count components in the slice with the window's options.
    ViewControl2D::setComponentGraphSource([this] { return makeComponentGraph(); });

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setOpaqueResize(false);
    m_splitter->setChildrenCollapsible(false);
    m_leftPane = new QWidget(m_splitter);
    m_leftGrid = new QGridLayout(m_leftPane);
    // Row 0 holds the status box, row 1 the module panel, which takes the spare height, and row 2
    // the logo.
    m_leftGrid->setRowStretch(1, 1);
    m_picture = new QLabel(m_leftPane);
    m_picture->setPixmap(QPixmap(splashFolder() + QStringLiteral("/images/Logo_Tessaro_HQ.png"))
                             .scaledToWidth(panelWidth - 20, Qt::SmoothTransformation));
    m_leftGrid->addWidget(m_picture, 2, 0, Qt::AlignCenter);
    m_leftGrid->setRowMinimumHeight(2, 140);
    m_rightPane = new QWidget(m_splitter);
    m_rightGrid = new QGridLayout(m_rightPane);
    m_splitter->addWidget(m_leftPane);
    m_splitter->addWidget(m_rightPane);
    // Index 1 is the right pane, so extra width of the window goes to the view and not to the
    // module panels.
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);

    // The order of these calls matters. createViewArea makes the edit dialog that the mouse-mode
    // slots use, createModulePanels fills m_panels before createActions connects the entries to
    // them, and createActions fills m_actions before the toolbars and menus look entries up.
    // createToolBars also makes the video and view status menus and both toolbars, which
    // createMenus then inserts.
    createViewArea();
    createStatusBox();
    createModulePanels();
    createActions();
    createToolBars();
    createMenus();

    setMainCaption();
    setSplashScreen(QStringLiteral("Tessaro"), false);
    // Triggers a module entry of the finished menus, whose toggled signal shows the panel. Before
    // createMenus the list of entries would be empty and nothing would open.
    openStartupModule();
    updateView();

    connect(qApp, &QGuiApplication::lastWindowClosed, this, &MainWnd::quit);
    // The slots look up actions, tabs and pages, so they are connected only now that all of these
    // exist.
    connect(&TS::instance(), &TS::VGChanged, this, &MainWnd::updateStructure);
    connect(&TS::instance(), qOverload<>(&TS::VolumeFieldChanged), this, &MainWnd::slotVolumeFieldChanged);
    connect(&TS::instance(), &TS::TADStatsChanged, this, &MainWnd::updateView);
    connect(&TS::instance(), &TS::MaterialsChanged, this, &MainWnd::updateView);

    m_progress = new ProgressDialog(this);
    // The progress dialog is made in any case, since raiseAfterProgress calls it, but only an
    // interactive run lets progress reports open it.
    if (Config::instance().isInteractive())
        connect(&ProgressData::instance(), &ProgressData::changed, m_progress, &ProgressDialog::showProgress);
    setAcceptDrops(true);

    setStructureItemsEnabled(false);
    // Goes through the toggled signal to show2DView, just as a user's choice does. From here on
    // one of the two views is checked, which getCurrentView, showView and fullScreenTarget rely
    // on.
    m_show2D->setChecked(true);
    updateStructure();
    setSplashScreen(QStringLiteral("Tessaro"), false);
    restoreGeometry();

    connect(&Renderer2D::instance().state().slice, qOverload<int>(&VarBase::changed), this,
            qOverload<int>(&MainWnd::update2DStats));

    // The stored output options go to the views, then the stored 3D
    // structure renderer is chosen (other values leave the group as it is).
    // The options are read and run by hand: neither a recording nor the
    // session macro takes this start-up step, and an unreadable block only
    // skips it.
    SettingsMap& current = SettingsStore::instance().current;
    // A map that is already in error is not read, because this step could not tell that error from
    // one of its own and would clear it.
    if (!current.hasError()) {
        outCmd output;
        // The prefix is shared by all users of the current settings, so it is removed right after
        // reading, before the error check and before the command runs.
        current.setPrefix(output.getName());
        const bool read = output.readParameters(current);
        current.resetPrefix();
        // The map keeps a conversion error for whoever reads next: it is
        // this step's, so it ends here.
        if (current.hasError()) {
            logMessage("The output options were not applied: %s", current.errorText().toUtf8().constData());
            current.clearError();
        } else if (read) {
            output.run();
        }
    }
    // A missing key reads as 0, the surface renderer.
    const int index = current.getInt(QStringLiteral("Tessaro:OutputOptions:StructureView3D"));
    // The position in this list is the stored number: 1 picks Raycast. The names must match the
    // ones given to addRenderer in createActions.
    const char* const names[] = {"SurfaceRenderer", "Raycast", "MultiColorSmooth"};
    if (index >= 0 && index < 3)
        Renderer3D::instance().structure.setRenderer(QString::fromLatin1(names[index]));
    // Up to here applyViewOptions, which the output options reach through the window step set in
    // createViewArea, stores its values without calling updateView. From now on it refreshes the
    // view as well.
    m_built = true;
}

// Takes back what the window registered outside itself: the program's main window, the instance
// pointer and the component graph source, whose lambda captures this. A view that is detached for
// full screen first gets the page stack as its parent again, so that it is destroyed with the
// window and does not stay behind on its own.
MainWnd::~MainWnd()
{
    // The full-screen view has no parent while it is detached.
    if (QWidget* target = fullScreenTarget(); target && !target->parent())
        target->setParent(m_pages);
    if (programMainWindow() == this)
        setProgramMainWindow(nullptr);
    // A window created later has put itself and its own graph source in these places, and that
    // registration must outlast this destructor.
    if (g_instance == this) {
        g_instance = nullptr;
        ViewControl2D::setComponentGraphSource(nullptr);
    }
    delete m_viewFeatures;
    delete m_aspectMenu;
    delete m_renderMenu;
}

// The 2D and 3D renderers pick the same fields: a choice on either side
// shows on the other. Setting an equal value emits nothing, so the two
// directions do not echo; the renderers outlive any window, hence unique.
void MainWnd::linkViewStates()
{
    Renderer2D& view2D = Renderer2D::instance();
    Renderer3D& view3D = Renderer3D::instance();
    const std::pair<VarField*, VarField*> links[] = {
        {&view2D.arrowRenderer().direction, &view3D.arrow.direction},
        {&view2D.arrowRenderer().colorField, &view3D.arrow.colorField},
        {&view2D.arrowRenderer().lengthField, &view3D.arrow.lengthField},
        {&view2D.contourView().colorField, &view3D.isosurface().colorField},
    };
    for (const auto& [flat, deep] : links) {
        connect(flat, qOverload<QString>(&VarBase::changed), deep, qOverload<QString>(&VarBase::set),
                Qt::UniqueConnection);
        connect(deep, qOverload<QString>(&VarBase::changed), flat, qOverload<QString>(&VarBase::set),
                Qt::UniqueConnection);
    }
}

MainWnd* MainWnd::instance()
{
    return g_instance;
}

// ---------------------------------------------------------------- layout

void MainWnd::createViewArea()
{
    m_rightGrid->setRowStretch(1, 1);
    m_startPage = new QTextBrowser;
    m_startPage->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_startPage->setMinimumWidth(520);
    m_startPage->setFocusPolicy(Qt::NoFocus);
    m_startPage->setLineWrapMode(QTextEdit::NoWrap);
    m_startPage->setWordWrapMode(QTextOption::NoWrap);
    // The generated start page names its pictures as "images/...", which the browser resolves
    // against the splash folder. The second path lets a page name a picture without the folder.
    m_startPage->setSearchPaths({splashFolder(), splashFolder() + QStringLiteral("/images")});
    // The view cell: start page, 2D and 3D view share it; the view slots
    // choose which one shows.
    m_pages = new QStackedWidget;
    // The first widget added to a stack becomes the current one, so the start page is in front
    // until a view slot picks another.
    m_pages->addWidget(m_startPage);
    m_rightGrid->addWidget(m_pages, 1, 1, 2, 1);
    // The 2D view starts with its scale box and without the logo.
    Renderer2D::instance().logo().shown().set(false);
    Renderer2D::instance().dimBox().shown().set(true);

    m_tabs3D = new QTabWidget(this);
    m_tabs3D->hide();
    m_tabs3D->setMinimumWidth(500);
    m_rightGrid->addWidget(m_tabs3D, 0, 1, Qt::AlignTop);
    m_colorsDialog = new ColorsDialog(this);
    m_viewDialog = new ViewDialog(this);
    // A changed counting choice makes the stored 3D component count unknown.
    const QPointer<MainWnd> guarded(this);
    // Both hooks are stored outside the window and the destructor does not reset them. They hold a
    // QPointer, which turns null when the window is destroyed, where a captured this would dangle.
    ViewDialog::setComponentCountReset([guarded] {
        if (guarded)
            guarded->componentCount = -1;
    });
    outCmd::setWindowStep([guarded](const ViewOptions& options) {
        if (guarded)
            guarded->applyViewOptions(options);
    });
    m_macroExeDialog = new MacroExeDialog(this);
    m_videoDialog = new VideoDialog(this);
    m_voxelSelectionDialog = new VoxelSelectionDialog(this);
    m_tadSelectionDialog = new TADSelectionDialog(this);
    m_videoDialog2016 = new VideoDialog2016(this);
    m_editDialog = new EditDialog(this);
    // The 2D view arrives later through setViewWidgets, so it is looked up at each call. Until
    // then, or with a view of another type, the brush settings go nowhere. The shape comes as a
    // number, of which only zero or non-zero is passed on.
    m_editDialog->setBrushSink([this](bool continuous, int sizeX, int sizeY, int sizeZ, int shape) {
        if (auto* view = qobject_cast<ImageScrollArea*>(m_view2D))
            view->setEditParameters(continuous, sizeX, sizeY, sizeZ, shape != 0);
    });
    connect(m_editDialog, &EditDialog::editFinished, this, &MainWnd::editFinClicked);
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &MainWnd::updateColorSettings);
    connect(&ColorOptions::instance().visibility, &TSVisibility::changed, this, &MainWnd::updateColorSettings);
    m_tabs2D = createViewControlTabs2D(this);
    // Without registered 2D controls an ordinary tab widget with one empty page is made, so that
    // the show slots can use m_tabs2D without a null test. The statistics methods then find no
    // TabWidget2D in it and leave it alone.
    if (!m_tabs2D) {
        m_tabs2D = new QTabWidget(this);
        m_tabs2D->addTab(new QWidget, QStringLiteral("Structure"));
    }
    m_tabs2D->hide();
    m_tabs2D->setMinimumWidth(500);
    // Shares its grid cell with m_tabs3D. Both start hidden, and show2DView and show3DView show
    // one when its view is chosen and hide it when the view is left.
    m_rightGrid->addWidget(m_tabs2D, 0, 1, Qt::AlignTop);
    m_tabs2D->setCurrentIndex(0);
    // The renderer pages belong to the view controls and are registered by
    // the program start; a tab without its page is there but disabled,
    // "Structure" excepted. A page may have added itself to the tabs.
    for (const char* title : controlPages3D) {
        // Other methods rely on the tab order: update3DStats takes tab 0 as the structure page,
        // and to3DAnimView opens tab 5, which is "Particles" in controlPages3D. A new title should
        // therefore go to the end, or those numbers have to change with it.
        QWidget* page = createViewControlPage(QString::fromLatin1(title), m_tabs3D);
        if (page && m_tabs3D->indexOf(page) >= 0)
            continue;
        const int index = m_tabs3D->addTab(page ? page : new QWidget, QString::fromLatin1(title));
        if (!page)
            m_tabs3D->setTabEnabled(index, index == 0);
    }
    m_tabs3D->setCurrentIndex(0);
}

void MainWnd::createStatusBox()
{
    m_statusBox = new StatusBox(m_leftPane);
    m_statusBox->setMinimumWidth(panelWidth);
    m_leftGrid->addWidget(m_statusBox, 0, 0, Qt::AlignTop);
}

void MainWnd::createModulePanels()
{
    // All panels share one grid cell and start hidden; the toggled signals of the module entries
    // decide which one shows. The words are also the keys of m_panels, and createActions walks the
    // same modulePanelOrder() list, so each entry finds its panel.
    for (const ModuleEntry& entry : modulePanelOrder()) {
        QWidget* panel = createModulePanel(entry.word);
        panel->setMinimumWidth(panelWidth);
        m_leftGrid->addWidget(panel, 1, 0);
        panel->hide();
        m_panelList.push_back(panel);
        m_panels.insert(entry.word, panel);
    }
}

// --------------------------------------------------------------- actions

QAction* MainWnd::makeAction(const QString& text, QObject* parent, const char* icon)
{
    auto* entry = icon ? new QAction(QIcon(QPixmap(QString::fromLatin1(icon))), text, parent)
                       : new QAction(text, parent);
    // The exact menu text, with its dots and doubled ampersands, is the key for action(). A later
    // entry with the same text takes the place of the earlier one in the map, though both go on
    // existing in their menus.
    m_actions.insert(text, entry);
    return entry;
}

QAction* MainWnd::pendingEntry(const QString& text, const char* icon)
{
    // Made like any other entry but grey until something enables it, as installEntry or
    // show2DView(false) does.
    QAction* entry = makeAction(text, this, icon);
    entry->setEnabled(false);
    return entry;
}

// Gives an existing entry a handler and enables it. An unknown text or an empty handler changes
// nothing. A second call for the same text adds a further handler and does not replace the first,
// since each call makes a connection of its own.
void MainWnd::installEntry(const QString& text, std::function<void()> handler)
{
    QAction* entry = action(text);
    if (!entry || !handler)
        return;
    connect(entry, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    entry->setEnabled(true);
}

// Couples a checkable entry and a flag in both directions; an entry that already has the value
// emits no toggled, which ends the round trip. The flag is captured by reference and is also the
// context of the connection, so the connection ends with it. Binding alone transfers no value: the
// entry and the flag keep their states until one of them changes.
void MainWnd::bind(QAction* entry, VarBool& flag)
{
    // The drawables only change their flag: the 3D view shows the change at
    // once, not at its next repaint for another reason.
    connect(entry, &QAction::toggled, &flag, [&flag](bool on) {
        flag.set(on);
        if (GLWidget* view = GLWidget::existingInstance())
            view->update();
    });
    connect(&flag, qOverload<bool>(&VarBase::changed), entry, &QAction::setChecked);
}

// Creates each entry once, so that menus and toolbars later show the same QAction and share its
// check mark, enabled state and shortcut. Entries that need a structure, a field or a
// triangulation are switched by the state methods further down, which find them by text.
void MainWnd::createActions()
{
    auto connectTo = [this](QAction* entry, auto slot) { connect(entry, &QAction::triggered, this, slot); };

    // File
    connectTo(makeAction(QStringLiteral("Open Structure (*.tst, *.tad) ..."), this, ":/TSTopenIcon"),
              qOverload<>(&MainWnd::loadStructureFile));
    QAction* openResults = makeAction(QStringLiteral("Open Results (*.tsr) ..."), this, ":/TSRopenIcon");
    openResults->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connectTo(openResults, qOverload<>(&MainWnd::loadResult));
    connectTo(makeAction(QStringLiteral("Clean-Up / Pack Results (*.tsr) ..."), this), &MainWnd::compressTsr);
    connectTo(makeAction(QStringLiteral("Load Volume Field ..."), this), qOverload<>(&MainWnd::loadIsoFile));
    connectTo(makeAction(QStringLiteral("Load Particles ..."), this), &MainWnd::loadPartFileDialog);
    QAction* saveStructure = makeAction(QStringLiteral("Save Structure as..."), this, ":/SaveStructureIcon");
    saveStructure->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connectTo(saveStructure, &MainWnd::saveFiberAs);
    connectTo(makeAction(QStringLiteral("Save Image as..."), this, ":/SaveImageIcon"), &MainWnd::saveImageAs);
    connectTo(makeAction(QStringLiteral("Save Video as... (old version)"), this), &MainWnd::saveVideoAs);
    connectTo(pendingEntry(QStringLiteral("Save Video as... (new keyframe version)")), &MainWnd::ShowVideoDialog2016);
    QAction* saveTriangulation = makeAction(QStringLiteral("Save Triangulation as..."), this);
    saveTriangulation->setEnabled(false);
    connectTo(saveTriangulation, &MainWnd::saveSTLAs);
    QAction* saveField = makeAction(QStringLiteral("Save Volume Field as ..."), this);
    saveField->setEnabled(false);
    connectTo(saveField, &MainWnd::saveTUFAsRaw);
    connectTo(makeAction(QStringLiteral("Delete Structure"), this), &MainWnd::clear);
    QAction* deleteField = makeAction(QStringLiteral("Delete Volume Field"), this);
    deleteField->setEnabled(false);
    connectTo(deleteField, &MainWnd::clearVolumeField);
    QAction* deleteStl = makeAction(QStringLiteral("Delete STL"), this);
    deleteStl->setEnabled(false);
    // The triangulation of the 3D view goes directly, not through a command.
    connect(deleteStl, &QAction::triggered, this, [] {
        Renderer3D& view = Renderer3D::instance();
        if (STLDrawable* drawable = view.stlDrawable())
            drawable->clear();
        else
            view.stl.setValid(false);
        if (GLWidget* widget = GLWidget::existingInstance())
            widget->update();
    });
    m_projectMenu = new LastProjDirMenu(QStringLiteral("Choose Project Folder"), this);

    // Modules: each entry shows its panel while checked.
    m_moduleGroup = new QActionGroup(this);
    // Checking one module unchecks the previous one, and the two toggled signals hide the old
    // panel and show the new one.
    m_moduleGroup->setExclusive(true);
    for (const ModuleEntry& entry : modulePanelOrder()) {
        QAction* module = makeAction(entry.word, m_moduleGroup);
        module->setCheckable(true);
        connect(module, &QAction::toggled, m_panels.value(entry.word), &QWidget::setVisible);
    }
    // The three words must be part of modulePanelOrder(), because the result of action() is used
    // here without a null test.
    action(QStringLiteral("Morvane"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    action(QStringLiteral("Lamivo"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    action(QStringLiteral("Ingrevo-Base"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));

    // View
    m_viewGroup = new QActionGroup(this);
    m_show2D = makeAction(QStringLiteral("2D Cross Section (SEM)"), m_viewGroup, ":/View2DIcon");
    m_show2D->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    m_show3D = makeAction(QStringLiteral("3D Rendering"), m_viewGroup, ":/View3DIcon");
    m_show3D->setShortcut(QKeySequence(QStringLiteral("Ctrl+3")));
    for (QAction* view : {m_show2D, m_show3D})
        view->setCheckable(true);
    // An action group is exclusive by default, so a switch emits toggled twice: each of the two
    // slots is called, one with true and the other with false.
    connect(m_show2D, &QAction::toggled, this, &MainWnd::show2DView);
    connect(m_show3D, &QAction::toggled, this, &MainWnd::show3DView);

    m_aspectGroup = new QActionGroup(this);
    const std::pair<const char*, void (MainWnd::*)()> aspects[] = {
        {"No Fixed Ratio", &MainWnd::set3DAspectRatioToNone},
        {"1:1", &MainWnd::set3DAspectRatioTo1By1},
        {"4:3", &MainWnd::set3DAspectRatioTo4By3},
        {"16:9", &MainWnd::set3DAspectRatioTo16By9},
    };
    for (const auto& [text, slot] : aspects) {
        QAction* aspect = makeAction(QString::fromLatin1(text), this);
        aspect->setCheckable(true);
        m_aspectGroup->addAction(aspect);
        connectTo(aspect, slot);
    }
    // setChecked emits toggled but not triggered, and the aspect slots hang on triggered. The
    // entry is marked without set3DAspectRatioToNone being called.
    action(QStringLiteral("No Fixed Ratio"))->setChecked(true);

    m_fullScreen = makeAction(QStringLiteral("Full Screen"), this);
    m_fullScreen->setCheckable(true);
    m_fullScreen->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    // In full screen the view is a window of its own. The application-wide context lets the
    // shortcut work there too, where a shortcut bound to the main window would not be active.
    m_fullScreen->setShortcutContext(Qt::ApplicationShortcut);
    addAction(m_fullScreen);
    connect(m_fullScreen, &QAction::toggled, this, &MainWnd::switchFullscreenMode);

    // The view objects, each bound to the "Shown" flags of its renderers.
    m_objectGroup = new QActionGroup(this);
    // Not exclusive, as any number of objects may be shown together.
    m_objectGroup->setExclusive(false);
    m_objectGroup->setEnabled(true);
    Renderer3D& view3D = Renderer3D::instance();
    Renderer2D& view2D = Renderer2D::instance();
    view2D.followTextSize(view3D.colorBar.textSize);
    struct Object
    {
        const char* text;
        bool checked;
        bool enabled;
        VarBool* flag3D;
        VarBool* flag2D;
    };
    // A null flag means that the object is not bound in that view: "Streamlines" has only a 3D
    // flag and "Status Bar" only a 2D one. "Particles" and "Particle Time" have neither and are
    // connected to the particle state below the loop. The two truth values are the initial check
    // mark and whether the entry is usable before a structure is loaded.
    const Object objects[] = {
        {"Structure", true, true, &view3D.structure.shown(), &view2D.structureRenderer().shown()},
        {"Results", true, false, &view3D.isosurface().shown(), &view2D.contourView().shown()},
        {"Particles", true, false, nullptr, nullptr},
        {"Arrow Field", false, false, &view3D.arrow.shown(), &view2D.arrowRenderer().shown()},
        {"Streamlines", false, false, &view3D.streamline.shown(), nullptr},
        {"Schlieren (LIC)", false, false, &view3D.lic.shown(), nullptr},
        {"Tensor Field", false, false, &view3D.tensor.shown(), &view2D.tensorRenderer().shown()},
        {"Bounding Box", true, false, &view3D.boundingBox.shown(), nullptr},
        {"Scale", true, false, &view3D.dimBox.shown(), &view2D.dimBox().shown()},
        {"Axes", true, false, &view3D.axes.shown(), nullptr},
        {"STL", view3D.stl.isShown(), false, &view3D.stl.shown(), nullptr},
        {"Result Legend", true, false, &view3D.colorBar.shown(), &view2D.colorBar().shown()},
        {"Material Legend", true, false, &view3D.materialLegend.shown(), &view2D.materialLegend().shown()},
        {"Particle Time", true, false, nullptr, nullptr},
        {"Logo", false, false, &view3D.logo.shown(), &view2D.logo().shown()},
        {"Status Bar", true, false, nullptr, &view2D.statusBar().shown},
    };
    for (const Object& object : objects) {
        QAction* entry = makeAction(QString::fromLatin1(object.text), m_objectGroup);
        entry->setCheckable(true);
        // Done before the flags are bound, so setting the initial check mark does not write into
        // the renderers.
        entry->setChecked(object.checked);
        entry->setEnabled(object.enabled);
        for (VarBool* flag : {object.flag3D, object.flag2D})
            if (flag)
                bind(entry, *flag);
    }
    // The particle display keeps its own flags.
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    QAction* particleEntry = action(QStringLiteral("Particles"));
    QAction* timeEntry = action(QStringLiteral("Particle Time"));
    connect(particleEntry, &QAction::toggled, &particles, &ParticleVis::ParticlesState::setEnabled);
    connect(&particles, &ParticleVis::ParticlesState::signalEnabled, particleEntry, &QAction::setChecked);
    connect(&particles, &ParticleVis::ParticlesState::signalValidated, particleEntry, &QAction::setEnabled);
    connect(timeEntry, &QAction::toggled, &particles, &ParticleVis::ParticlesState::setShowOverlay);
    connect(&particles, &ParticleVis::ParticlesState::signalShowOverlayChanged, timeEntry, &QAction::setChecked);
    connect(&particles, &ParticleVis::ParticlesState::signalValidated, timeEntry, &QAction::setEnabled);
    // The validity of the triangulation switches all three entries that need one: showing it,
    // deleting it and saving it.
    connect(&view3D.stl, &RenderVars::validated, this, [this](bool valid) {
        for (const char* text : {"STL", "Delete STL", "Save Triangulation as..."})
            action(QString::fromLatin1(text))->setEnabled(valid);
    });

    m_renderMenu = new RenderMenu(QStringLiteral("3D Structure Mode"), view3D.structure, this);
    // The first text is the internal name by which a renderer is set, and the constructor uses the
    // same three names for the stored start-up choice. The second text is what the user reads.
    m_renderMenu->addRenderer(QStringLiteral("SurfaceRenderer"), QStringLiteral("Voxel with OpenGL (graphics card)"));
    m_renderMenu->addRenderer(QStringLiteral("Raycast"), QStringLiteral("Voxel with Raycasting (main processor)"));
    m_renderMenu->addRenderer(QStringLiteral("MultiColorSmooth"),
                              QStringLiteral("Smooth with Raycasting (main processor)"));

    // Options
    connectTo(makeAction(QStringLiteral("View Options ..."), this, ":/ViewOptions"), &MainWnd::output_op);
    // A doubled ampersand is shown as a single one. The doubled form is also the key in m_actions,
    // so lookups in the toolbars and menus have to spell it the same way.
    connectTo(makeAction(QStringLiteral("Color && Visibility Options ..."), this, ":/ColorOptionsIcon"),
              &MainWnd::color_op);
    connectTo(makeAction(QStringLiteral("Status Options ..."), this), &MainWnd::editStatusOptions);
    m_preferences = makeAction(QStringLiteral("Default Options ..."), this);
    connectTo(makeAction(QStringLiteral("Edit Expert Settings..."), this), &MainWnd::editExpertSettings);
    connectTo(makeAction(QStringLiteral("Edit Material Data Base ..."), this), &MainWnd::editMaterialDataBase);
    connectTo(makeAction(QStringLiteral("Edit Q&&O Data Base ..."), this), &MainWnd::editQVdataBase);
    connectTo(makeAction(QStringLiteral("Select Constituent Materials"), this, ":/ConstituentMaterialsIcon"),
              &MainWnd::physicParameters);

    // Macro: the dialogs behind the first entries are connected at start-up.
    m_sessionMacro = makeAction(QStringLiteral("Session Macro"), this);
    m_startRecording = makeAction(QStringLiteral("Start Macro Recording ..."), this);
    m_endRecording = makeAction(QStringLiteral("End Macro Recording"), this);
    m_endRecording->setEnabled(false);
    m_executeMacro = makeAction(QStringLiteral("Execute Macro/Script (Interactive) ..."), this);
    m_remote = makeAction(QStringLiteral("Sync && Execute Macro remotely..."), this);
    // Stays grey until setRemoteDialogRunner supplies something that StartTCPIP can call.
    m_remote->setEnabled(false);
    m_convertMacro = makeAction(QStringLiteral("Convert Macro to Current Version"), this);
    m_rerunScript = makeAction(QStringLiteral("Re-execute last python script"), this);
    m_rerunScript->setShortcut(QKeySequence(Qt::Key_F9));
    connect(m_preferences, &QAction::triggered, this, &MainWnd::editMacroOptions);
    connect(m_sessionMacro, &QAction::triggered, this, &MainWnd::ShowSessionMacroDialog);
    connect(m_startRecording, &QAction::triggered, this, &MainWnd::startMacroRecording);
    connect(m_endRecording, &QAction::triggered, this, &MainWnd::endMacroRecording);
    connect(m_executeMacro, &QAction::triggered, this, &MainWnd::executeMacro);
    connect(m_convertMacro, &QAction::triggered, this, &MainWnd::convertMacro);
    connect(m_rerunScript, &QAction::triggered, this, &MainWnd::reExecPython);
    connect(m_remote, &QAction::triggered, this, &MainWnd::StartTCPIP);

    // Mouse modes, edit entries, undo and redo stand on the main toolbar.
    m_mouseGroup = new QActionGroup(this);
    struct Mode
    {
        const char* text;
        const char* icon;
        const char* tip;
        void (MainWnd::*slot)(bool);
    };
    const Mode modes[] = {
        {"Navigate", ":/NaviIcon",
         "Use mouse for navigation.\nLeft mouse button: rotate\nMiddle mouse button: pan\nRight mouse button: zoom",
         &MainWnd::setNaviMode},
        {"Rotate", ":/RotateIcon", "Use left mouse button for rotation.", &MainWnd::setRotateMode},
        {"Pan", ":/PanIcon", "Use left mouse button for panning.", &MainWnd::setPanMode},
        {"Zoom", ":/ZoomIcon", "Use left mouse button for zooming.", &MainWnd::setZoomMode},
        {"Light Pos.", ":/LightPosIcon", "Use left mouse button to change light position.", &MainWnd::setLightMode},
        {"Select Voxels", ":/SelectVoxIcon",
         "Use mouse to select voxels.\nLeft mouse button: sets selection to voxel under cursor\nShift key: adds voxel "
         "to selection\nControl key: removes voxel from selection",
         &MainWnd::setSelectVoxMode},
        {"Select TADs", ":/SelectTADIcon",
         "Use mouse to select analytic objects.\nLeft mouse button: sets selection to object under cursor\nShift key: "
         "adds objects to selection\nControl key: removes objects from selection",
         &MainWnd::setSelectTadMode},
        {"Paint Mode", ":/MousePaintIcon", "", &MainWnd::setMouseModePaint},
    };
    for (const Mode& mode : modes) {
        QAction* entry = makeAction(QString::fromLatin1(mode.text), m_mouseGroup, mode.icon);
        entry->setCheckable(true);
        if (*mode.tip)
            entry->setToolTip(QString::fromLatin1(mode.tip));
        // toggled and not triggered is used, so that checking a mode from code, as show2DView and
        // editFinClicked do, switches the views as well. Each slot is also called with false when
        // its mode is left, which most of them ignore and setMouseModePaint needs.
        connect(entry, &QAction::toggled, this, mode.slot);
    }
    // Calls setNaviMode at once, since the connections exist by now. That slot hides m_editDialog,
    // so createViewArea must have made the dialog before.
    action(QStringLiteral("Navigate"))->setChecked(true);
    m_editGroup = new QActionGroup(this);
    QAction* editVoxels = makeAction(QStringLiteral("Edit Voxels"), m_editGroup, ":/EditSelectedVoxelsIcon");
    editVoxels->setToolTip(QStringLiteral("Edit selected voxels."));
    QAction* editTads = makeAction(QStringLiteral("Edit TADs"), m_editGroup, ":/EditSelectedTADIcon");
    editTads->setToolTip(QStringLiteral("Edit selected analytic objects"));
    connect(editVoxels, &QAction::triggered, this, &MainWnd::showVoxelSelectionDlg);
    connect(editTads, &QAction::triggered, this, &MainWnd::showTADSelectionDlg);

    m_undo = makeAction(QStringLiteral("Undo changes to the geometry (Ctrl+Z)"), this, ":/UndoIcon");
    m_undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    m_redo = makeAction(QStringLiteral("Redo changes to the geometry (Ctrl+Shift+Z)"), this, ":/RedoIcon");
    m_redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    for (QAction* entry : {m_undo, m_redo}) {
        entry->setEnabled(false);
        // Undo and redo stand on the toolbar but in no menu. Being actions of the window as well
        // keeps their shortcuts working while the toolbar is hidden.
        addAction(entry);
    }
    connect(m_undo, &QAction::triggered, this, &MainWnd::Undo);
    connect(m_redo, &QAction::triggered, this, &MainWnd::Redo);
}

void MainWnd::createToolBars()
{
    m_mainToolBar = new QToolBar(QStringLiteral("Tessaro Toolbar"));
    m_mainToolBar->setFloatable(false);
    m_mainToolBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);

    // Wraps a menu in a toolbar button that opens it on a single click. The menu takes over the
    // button's icon, so it carries the same picture where it appears as a submenu.
    auto menuButton = [this](QMenu* menu, const char* icon, const char* tip) {
        auto* button = new QToolButton(m_mainToolBar);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        button->setIcon(QIcon(QPixmap(QString::fromLatin1(icon))));
        button->setToolTip(QString::fromLatin1(tip));
        if (menu)
            menu->setIcon(button->icon());
        return button;
    };
    // One menu serves both the toolbar button and the File menu. The button has an enabled state
    // of its own, which is why setStructureItemsEnabled switches the menu and the button together.
    m_videoMenu = new QMenu(QStringLiteral("Save Video as..."), this);
    m_videoMenu->setIcon(QIcon(QPixmap(QStringLiteral(":/SaveFilmIcon"))));
    m_videoMenu->addAction(action(QStringLiteral("Save Video as... (old version)")));
    m_videoMenu->addAction(action(QStringLiteral("Save Video as... (new keyframe version)")));
    m_videoMenu->setEnabled(false);

    m_mainToolBar->addWidget(menuButton(m_projectMenu, ":/ProjectFolderIcon", "Choose Project Folder"));
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(action(QStringLiteral("Open Structure (*.tst, *.tad) ...")));
    m_mainToolBar->addAction(action(QStringLiteral("Open Results (*.tsr) ...")));
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(action(QStringLiteral("Save Structure as...")));
    m_mainToolBar->addAction(action(QStringLiteral("Save Image as...")));
    m_videoButton = menuButton(m_videoMenu, ":/SaveFilmIcon", "Save Video as...");
    m_videoButton->setEnabled(false);
    m_mainToolBar->addWidget(m_videoButton);
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(m_undo);
    m_mainToolBar->addAction(m_redo);
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(m_show2D);
    m_mainToolBar->addAction(m_show3D);
    m_viewStatusMenu = new ViewStatusMenu(QStringLiteral("View Status Settings"), this);
    m_viewStatusButton = menuButton(m_viewStatusMenu, ":/ViewSettingsIcon", "Save / Load View Status");
    m_mainToolBar->addWidget(m_viewStatusButton);
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(action(QStringLiteral("Color && Visibility Options ...")));
    m_mainToolBar->addAction(action(QStringLiteral("Select Constituent Materials")));
    m_mainToolBar->addSeparator();
    for (const char* text : {"Navigate", "Rotate", "Pan", "Zoom"})
        m_mainToolBar->addAction(action(QString::fromLatin1(text)));
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(action(QStringLiteral("Light Pos.")));
    m_mainToolBar->addSeparator();
    for (const char* text : {"Select Voxels", "Select TADs", "Paint Mode"})
        m_mainToolBar->addAction(action(QString::fromLatin1(text)));
    m_mainToolBar->addSeparator();
    m_mainToolBar->addAction(action(QStringLiteral("Edit Voxels")));
    m_mainToolBar->addAction(action(QStringLiteral("Edit TADs")));
    m_mainToolBar->addSeparator();

    m_modulesToolBar = new QToolBar(QStringLiteral("Modules Toolbar"));
    m_modulesToolBar->setFloatable(false);
    addToolBar(Qt::LeftToolBarArea, m_modulesToolBar);
    m_modulesToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // These are the same actions as in the Modules and Interfaces menus, so a click here checks
    // the entry there too and opens the same panel.
    for (const char* text : {"Case Studies", "Execute Parameter Macro/Script", "Nemavo", "Psammel", "Textavo",
                             "Rugavo", "Cancelo", "Spumavo", "Solidra", "Ingrevo-Base", "Ingrevo-Vol", "Ingrevo-CAD",
                             "Morvane", "Lamivo", "Emitrex-Base", "Emitrex-CAD", "Emitrex-Fluent", "Emitrex-Abaqus",
                             "Emitrex-QandO", "Osmivar", "Caldovar", "Hydrelo", "Tensivar", "Colamer-Element",
                             "Colamer-Media", "Stratavo", "Imbuvar", "Lacuvar", "Substrel", "Tervalo", "Sonivar"})
        m_modulesToolBar->addAction(action(QString::fromLatin1(text)));
    // Hidden at first; its toggleViewAction in the View menu brings it up.
    m_modulesToolBar->hide();
}

void MainWnd::createMenus()
{
    auto* bar = new QMenuBar;
    setMenuBar(bar);
    auto add = [this](QMenu* menu, const char* text) { menu->addAction(action(QString::fromLatin1(text))); };
    // Entries made by the menu itself whose targets this build lacks.
    auto addPending = [this](QMenu* menu, const char* text) {
        QAction* entry = menu->addAction(QString::fromLatin1(text));
        entry->setEnabled(false);
        m_actions.insert(entry->text(), entry);
        return entry;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    for (const char* text : {"Open Structure (*.tst, *.tad) ...", "Open Results (*.tsr) ...",
                             "Clean-Up / Pack Results (*.tsr) ...", "Load Volume Field ...", "Load Particles ..."})
        add(file, text);
    file->addMenu(m_projectMenu);
    file->addSeparator();
    add(file, "Save Structure as...");
    add(file, "Save Image as...");
    file->addMenu(m_videoMenu);
    add(file, "Save Triangulation as...");
    add(file, "Save Volume Field as ...");
    file->addSeparator();
    for (const char* text : {"Delete Structure", "Delete Volume Field", "Delete STL"})
        add(file, text);
    file->addSeparator();
    QAction* quitEntry = file->addAction(QStringLiteral("&Quit"));
    quitEntry->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Closes the windows through their close events, so closeEvent gets to call quit() and the
    // window geometry is stored.
    connect(quitEntry, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    m_actions.insert(quitEntry->text(), quitEntry);

    QMenu* modules = bar->addMenu(QStringLiteral("&Modules"));
    const std::vector<std::vector<const char*>> moduleSections = {
        {"Nemavo", "Chartane", "Psammel", "Spumavo", "Textavo", "Cancelo", "Rugavo"},
        {"Solidra", "Morvane", "Lamivo"},
        {"Filomant", "Lacuvar", "Substrel"},
        {"Osmivar", "Caldovar", "Hydrelo", "Tensivar"},
        {"Colamer-Media", "Colamer-Element", "Stratavo", "Imbuvar", "Sonivar", "Tervalo"},
    };
    // The separators become entries of m_moduleMenuActions too and count in the stored start-up
    // index: Nemavo is 0, Rugavo 6, the first separator 7 and Solidra 8. Moving or adding an entry
    // therefore changes which module an already stored index opens.
    for (std::size_t s = 0; s < moduleSections.size(); ++s) {
        if (s > 0)
            modules->addSeparator();
        for (const char* text : moduleSections[s])
            add(modules, text);
    }
    QMenu* interfaces = bar->addMenu(QStringLiteral("&Interfaces"));
    for (const char* text : {"Ingrevo-Base", "Ingrevo-Vol", "Ingrevo-CAD"})
        add(interfaces, text);
    interfaces->addSeparator();
    for (const char* text : {"Emitrex-Base", "Emitrex-CAD", "Emitrex-Fluent", "Emitrex-Abaqus", "Emitrex-QandO"})
        add(interfaces, text);
    const QList<QAction*> moduleEntries = modules->actions();
    const QList<QAction*> interfaceEntries = interfaces->actions();
    m_moduleMenuActions.assign(moduleEntries.begin(), moduleEntries.end());
    m_interfaceMenuActions.assign(interfaceEntries.begin(), interfaceEntries.end());

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->addAction(m_show2D);
    view->addAction(m_show3D);
    view->addMenu(m_viewStatusMenu);
    view->addSeparator();
    view->addMenu(m_renderMenu);
    // Both submenus are made without a parent; the destructor deletes them.
    m_aspectMenu = new QMenu(QStringLiteral("3D View Ratio"));
    for (QAction* aspect : m_aspectGroup->actions())
        m_aspectMenu->addAction(aspect);
    view->addMenu(m_aspectMenu);
    view->addAction(m_fullScreen);
    view->addSection(QStringLiteral("Objects"));
    for (const char* text :
         {"Structure", "Results", "Particles", "Arrow Field", "Streamlines", "Schlieren (LIC)", "Tensor Field"})
        add(view, text);
    m_viewFeatures = new QMenu(QStringLiteral("View Features"));
    for (const char* text : {"Bounding Box", "Scale", "Axes", "STL", "Result Legend", "Material Legend",
                             "Particle Time", "Logo", "Status Bar"})
        add(m_viewFeatures, text);
    m_viewFeatures->setEnabled(false);
    connect(&TS::instance(), &TS::hasVG, m_viewFeatures, &QMenu::setEnabled);
    view->addMenu(m_viewFeatures);
    view->addSection(QStringLiteral("Toolbars"));
    view->addAction(m_mainToolBar->toggleViewAction());
    view->addAction(m_modulesToolBar->toggleViewAction());

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    add(options, "View Options ...");
    add(options, "Color && Visibility Options ...");
    options->addSeparator();
    add(options, "Status Options ...");
    options->addAction(m_preferences);
    add(options, "Edit Expert Settings...");
    for (const char* text : {"Edit Material Data Base ...", "Edit Q&&O Data Base ...", "Select Constituent Materials"})
        add(options, text);

    m_macroMenu = bar->addMenu(QStringLiteral("Ma&cro"));
    for (QAction* entry : {m_sessionMacro, m_startRecording, m_endRecording, m_executeMacro})
        m_macroMenu->addAction(entry);
    add(m_macroMenu, "Execute Parameter Macro/Script");
    add(m_macroMenu, "Case Studies");
    m_macroMenu->addSeparator();
    m_macroMenu->addAction(m_remote);
    m_macroMenu->addSeparator();
    m_macroMenu->addAction(m_convertMacro);
    m_macroMenu->addAction(m_rerunScript);

    // The tools of this menu come with the modules they test.
    QMenu* doridudez = bar->addMenu(QStringLiteral("&Doridudez"));
    for (const char* text : {"Load Splash Screen", "Label Components ...", "Show Component-Graph ...",
                             "Reset all current settings to start-up settings",
                             "Reset all current settings to built-in settings",
                             "Reset all start-up settings to built-in settings",
                             "Generate built-in code from start-up settings"})
        addPending(doridudez, text);
    const std::vector<std::pair<const char*, std::vector<const char*>>> toolMenus = {
        {"Korvel", {"Add Coating ...", "Add Max. Bubbles ..."}},
        {"Mandri", {"Analyze Matrix"}},
        {"Pektra", {"Compute Result Norm"}},
        {"Fazolt",
         {"Test ComponentGraphNew", "Test FiberParameterEstimatorCmd", "Test Skeletonizer", "Test SkeletonAnalyzer",
          "Removed red components w/o green nbors", "Testfunc"}},
        {"Yurmik", {"Color Dialog", "Key Frame Dialog", "Testfunc", "VideoDialog2016"}},
        {"Ubelon", {}},
        {"Ostrel", {"Depth Overlay"}},
    };
    // addPending makes each entry grey. The ones with a slot are connected and enabled either
    // inside this loop or by the table after it, so a new tool needs a line in one of the two
    // besides its text here.
    for (const auto& [title, entries] : toolMenus) {
        QMenu* tools = doridudez->addMenu(QString::fromLatin1(title));
        for (const char* text : entries) {
            QAction* entry = addPending(tools, text);
            // Two submenus have a "Testfunc"; each keeps its own.
            if (QString::fromLatin1(text) == QLatin1String("Testfunc")) {
                // addPending has stored both under the plain text, where the later one wins. The
                // prefixed keys, such as "Fazolt:Testfunc", reach each of them.
                const QString own = QString::fromLatin1(title) + QStringLiteral(":Testfunc");
                m_actions.insert(own, entry);
                entry->setEnabled(true);
                if (own == QLatin1String("Fazolt:Testfunc"))
                    connect(entry, &QAction::triggered, this, &MainWnd::fazoltTestFunc);
                else
                    connect(entry, &QAction::triggered, this, &MainWnd::yurmikTestFunc);
            }
            if (QString::fromLatin1(text) == QLatin1String("VideoDialog2016")) {
                entry->setEnabled(true);
                connect(entry, &QAction::triggered, this, &MainWnd::ShowVideoDialog2016);
            }
            if (QString::fromLatin1(text) == QLatin1String("Depth Overlay")) {
                entry->setEnabled(true);
                connect(entry, &QAction::triggered, this, &MainWnd::DepthOverlay);
            }
        }
        if (QString::fromLatin1(title) == QLatin1String("Fazolt")) {
            action(QStringLiteral("Test Skeletonizer"))->setEnabled(true);
            connect(action(QStringLiteral("Test Skeletonizer")), &QAction::triggered, this, &MainWnd::testSkeletonizer);
            action(QStringLiteral("Test SkeletonAnalyzer"))->setEnabled(true);
            connect(action(QStringLiteral("Test SkeletonAnalyzer")), &QAction::triggered, this,
                    &MainWnd::testSkeletonAnalyzer);
        }
        if (QString::fromLatin1(title) == QLatin1String("Ubelon")) {
            QAction* session = tools->addAction(QStringLiteral("Session Macro"));
            // Forwards to the entry of the Macro menu, so both open the same dialog. It is not put
            // into m_actions, where its equal text would replace m_sessionMacro.
            connect(session, &QAction::triggered, m_sessionMacro, &QAction::trigger);
            addPending(tools, "STlibTest");
        }
    }
    const std::pair<const char*, void (MainWnd::*)()> tools[] = {
        {"Load Splash Screen", &MainWnd::loadHtmlSplashScreen},
        {"Reset all current settings to start-up settings", &MainWnd::resetAllCurrentToStartup},
        {"Reset all current settings to built-in settings", &MainWnd::resetAllCurrentToBuiltin},
        {"Reset all start-up settings to built-in settings", &MainWnd::resetAllStartupToBuiltin},
        {"Generate built-in code from start-up settings", &MainWnd::writeBuiltinCode},
        {"Add Coating ...", &MainWnd::addCoating},
        {"Add Max. Bubbles ...", &MainWnd::addMaxBubbles},
        {"Label Components ...", &MainWnd::labelComponents},
        {"Show Component-Graph ...", &MainWnd::showComponentGraph},
        {"Compute Result Norm", &MainWnd::testResultNorm},
        {"Analyze Matrix", &MainWnd::analyzeMatrix},
        {"Color Dialog", &MainWnd::ShowColorDialog},
        {"Key Frame Dialog", &MainWnd::ShowKeyFrameDialog},
        {"Test ComponentGraphNew", &MainWnd::testComponentGraphNew},
        {"Test FiberParameterEstimatorCmd", &MainWnd::testFiberParameterEstimatorCmd},
        {"Removed red components w/o green nbors", &MainWnd::removeNonOverlapping},
        {"STlibTest", &MainWnd::STlibTest},
    };
    // Each text must match an entry made above to the letter, because the result of action() is
    // used without a null test.
    for (const auto& [text, slot] : tools) {
        QAction* entry = action(QString::fromLatin1(text));
        connect(entry, &QAction::triggered, this, slot);
        entry->setEnabled(true);
    }

    QMenu* about = bar->addMenu(QStringLiteral("&About"));
    m_actions.insert(QStringLiteral("About Tessaro"),
                     about->addAction(QStringLiteral("About Tessaro"), this, &MainWnd::about));
    m_actions.insert(QStringLiteral("Acknowledgements"),
                     about->addAction(QStringLiteral("Acknowledgements"), this, &MainWnd::tpSoftware));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    const std::pair<const char*, const char*> chapters[] = {
        {"User Guide introduction chapter", "BasicVolume"},
        {"User Guide Tessaro and Excel chapter", "Tabellix"},
        {"User Guide remote computing chapter", "RemoteComputing"},
        {"User Guide tad file format chapter", "TadFormat"},
        {"Download complete zipped User Guide", "CompleteUserGuide"},
    };
    for (const auto& [text, chapter] : chapters) {
        auto* entry = new HelpAction(QString::fromLatin1(text), QString::fromLatin1(chapter), this);
        help->addAction(entry);
        m_actions.insert(entry->text(), entry);
    }
}

// The start-up module: the stored index into the Modules menu, else the first
// checkable visible entry, else the first visible interface entry.
void MainWnd::openStartupModule()
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    const QString key = QStringLiteral("Tessaro:StartupModule");
    int index = startup.contains(key) ? startup.getInt(key) : 0;
    const int count = static_cast<int>(m_moduleMenuActions.size());
    // A stored index outside the present menu falls back to the first entry instead of reaching
    // past the end of the list.
    if (index < 0 || index >= count)
        index = 0;
    // Separators count in the stored index; one found there opens nothing.
    if (count > 0 && m_moduleMenuActions[static_cast<std::size_t>(index)]->isVisible()) {
        m_moduleMenuActions[static_cast<std::size_t>(index)]->trigger();
        return;
    }
    // Reached only if the chosen entry is hidden or the menu is empty. The first visible checkable
    // entry is opened; a visible entry that cannot be checked ends the search with nothing opened.
    // Hidden entries and separators passed on the way are unchecked.
    for (QAction* entry : m_moduleMenuActions) {
        if (entry->isCheckable() && entry->isVisible()) {
            entry->trigger();
            return;
        }
        if (entry->isVisible() && !entry->isCheckable() && !entry->isSeparator())
            return;
        entry->setChecked(false);
    }
    // Last resort, when the Modules menu offers nothing visible: the first visible entry of the
    // Interfaces menu.
    for (QAction* entry : m_interfaceMenuActions) {
        if (entry->isVisible() && !entry->isSeparator()) {
            entry->trigger();
            return;
        }
        entry->setChecked(false);
    }
}

void MainWnd::restoreGeometry()
{
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = shown ? shown->geometry() : QRect(0, 0, 1024, 768);
    const int W = area.width();
    const int H = area.height();
    // Two thirds of the screen, but at least the minimum window size. QRect's right() is left()
    // plus width minus 1, so a 1920 by 1080 screen gives (2 * 1919 + 2) / 3 = 1280 and (2 * 1079 +
    // 2) / 3 = 720.
    const int defaultWidth = std::max(800, (2 * (area.right() - area.left()) + 2) / 3);
    const int defaultHeight = std::max(600, (2 * (area.bottom() - area.top()) + 2) / 3);
    SettingsMap& current = SettingsStore::instance().current;
    auto stored = [&current](const char* key, int fallback) {
        const QString name = QString::fromLatin1(key);
        return current.contains(name) ? current.getInt(name) : fallback;
    };
    int width = stored("GUI:Width", defaultWidth);
    int height = stored("GUI:Height", defaultHeight);
    // A size stored on a larger screen may not fit this one. Width and height are judged
    // separately, so a fitting height is kept even if the width falls back to the default.
    if (width > W)
        width = defaultWidth;
    if (height > H)
        height = defaultHeight;
    resize(width, height);
    int x = stored("GUI:PositionX", 100);
    int y = stored("GUI:PositionY", 100);
    // A window starting beyond the middle of the screen could be largely out of sight, so it goes
    // to 100: at a screen width of 1920 a stored 960 is kept and 961 is replaced. Only this upper
    // limit is checked.
    if (x > W / 2)
        x = 100;
    if (y > H / 2)
        y = 100;
    move(x, y);
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // Comes after resize() and move(), so that the size and position set there are the ones the
    // window returns to when it is no longer maximised.
    if (startup.contains(QStringLiteral("GUI:Maximized")) && startup.getBool(QStringLiteral("GUI:Maximized")))
        showMaximized();
}

// ------------------------------------------------------------ state

void MainWnd::setUndoEnabled(bool enabled)
{
    m_undo->setEnabled(enabled);
}

void MainWnd::setRedoEnabled(bool enabled)
{
    m_redo->setEnabled(enabled);
}

// Takes the views over once they exist. Either may be null, which leaves the view already held.
// Adding a view to the stack makes the stack its parent, so the window owns it from then on. The
// closing updateView brings the new page to the front if a structure is loaded.
void MainWnd::setViewWidgets(QWidget* view2D, QWidget* view3D)
{
    if (view2D) {
        m_view2D = view2D;
        // A slice smaller than the view stands in its middle.
        if (auto* area = qobject_cast<QScrollArea*>(view2D))
            area->setAlignment(Qt::AlignCenter);
        m_pages->addWidget(view2D);
    }
    if (view3D) {
        m_view3D = view3D;
        m_pages->addWidget(view3D);
    }
    updateView();
}

QWidget* MainWnd::currentPage() const
{
    return m_pages->currentWidget();
}

// Returns 1 for the 3D view and 2 for the 2D view, and -1 while neither is checked. The numbers
// are codes and not dimensions, so 1 must not be read as anything flat.
int MainWnd::getCurrentView() const
{
    if (m_show3D->isChecked())
        return 1;
    if (m_show2D->isChecked())
        return 2;
    return -1;
}

// Returns null without a structure. The graph carries the window's component options but is not
// built yet: whoever asks for it must call build() before counting, as applyViewOptions and
// updateStructure do. The 2D controls get their graphs from here as well, through the source set
// in the constructor, so both counts follow the same options.
std::shared_ptr<ComponentGraph> MainWnd::makeComponentGraph()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return nullptr;
    return std::make_shared<ComponentGraph>(*vg, structurePoreIDs(), !componentPerMaterial, componentPeriodicX,
                                            componentPeriodicY, componentPeriodicZ, componentConnectivity);
}

// Takes over the options that the output command hands to the window and counts again.
// componentCount is set to -1, meaning unknown, before anything else, because each of the
// component options can make the old number wrong. It stays -1 if counting is switched off or no
// structure is loaded.
void MainWnd::applyViewOptions(const ViewOptions& options)
{
    componentCount = -1;
    componentCountEnabled = options.countComponents3d;
    sliceComponentCountEnabled = options.countComponents2d;
    poreSpaceAsOneComponent = options.countPoreOnce;
    componentPeriodicX = options.periodic[0];
    componentPeriodicY = options.periodic[1];
    componentPeriodicZ = options.periodic[2];
    componentPerMaterial = options.componentMode == 1;
    componentConnectivity = options.neighbourhoodMode();
    if (componentCountEnabled) {
        if (auto graph = makeComponentGraph()) {
            std::uint64_t bytes = 0;
            graph->build(false, &bytes);
            logMessage("component graph memory used: %4.1fMiB\n", double(bytes) / 1024.0 / 1024.0);
            componentCount = countOf(*graph, componentPerMaterial, poreSpaceAsOneComponent);
        }
    }
    // The slice statistics are refreshed only if they count components; otherwise the changed
    // options do not concern them.
    if (sliceComponentCountEnabled)
        update2DStats(0);
    // The stored options also arrive while the window is still being built;
    // the views are set up once it is.
    if (m_built)
        updateView();
}

// Switches the entries that need a structure in memory. The video menu and its toolbar button are
// separate widgets and are switched together.
void MainWnd::setStructureItemsEnabled(bool enabled)
{
    for (const char* text : {"Save Structure as...", "Delete Structure", "Save Image as...", "Load Particles ..."})
        action(QString::fromLatin1(text))->setEnabled(enabled);
    m_videoMenu->setEnabled(enabled);
    m_videoButton->setEnabled(enabled);
}

// Runs whenever TS announces a changed grid, and once from the constructor. It first returns to
// the state with nothing to show, dropping the component count and the meshes, then counts anew if
// that option is on, and finally lets updateView open what fits the present view. Without a
// structure it ends at the start page.
void MainWnd::updateStructure()
{
    componentCount = -1;
    // A new or changed structure never shows the meshes of the one before.
    if (STLDrawable* meshes = Renderer3D::instance().stlDrawable())
        meshes->clear();
    // All go off first, also those of the view that is not in front. The show slot reached through
    // updateView switches on what its view can draw, showView decides on "Results" by the loaded
    // fields, and "STL" waits for its triangulation to become valid.
    for (const char* text : {"Structure", "Bounding Box", "Axes", "Results", "Scale", "Result Legend", "STL"})
        action(QString::fromLatin1(text))->setEnabled(false);
    m_tabs3D->setCurrentIndex(0);
    const bool present = TS::instance().getVG() != nullptr;
    if (present && componentCountEnabled) {
        if (auto graph = makeComponentGraph()) {
            graph->build(false);
            componentCount = countOf(*graph, componentPerMaterial, poreSpaceAsOneComponent);
        }
    }
    setStructureItemsEnabled(present);
    updateView();
}

// Shows the checked view if there is a structure and the start page is not pinned, and the start
// page otherwise. During a module run the page is pinned, so changes announced by the run do not
// bring the view back early; endModuleRun lifts the pin. The view is made current before the start
// page is hidden, so the stack does not stand empty in between.
void MainWnd::updateView()
{
    if (TS::instance().getVG() && !startScreenPinned) {
        update3DStats();
        update2DStats();
        showView(true);
        showSplash(false);
        m_fullScreen->setEnabled(true);
    } else {
        showView(false);
        showSplash(true);
        m_fullScreen->setEnabled(false);
    }
}

// Exists to fit the slice's changed signal. The number is not used, because the view control knows
// its own slice.
void MainWnd::update2DStats(int)
{
    update2DStats();
}

// The statistics labels belong to the view controls; the window hands them
// its component options.
void MainWnd::update2DStats()
{
    if (auto* tabs = qobject_cast<TabWidget2D*>(m_tabs2D))
        tabs->viewControl()->update2DStats(sliceComponentCountEnabled, poreSpaceAsOneComponent);
}

// Both control tabs show the numbers of the whole structure, so both are updated whichever view is
// in front. A tab without the expected control page is passed over.
void MainWnd::update3DStats()
{
    if (auto* page = qobject_cast<ViewControl3D*>(m_tabs3D->widget(0)))
        page->update3DStats(componentCountEnabled, componentCount);
    if (auto* tabs = qobject_cast<TabWidget2D*>(m_tabs2D))
        tabs->viewControl()->update3DStats(componentCountEnabled, componentCount);
}

// Runs when volume fields are loaded or deleted. Each block asks TS for the name of a suitable
// field, where an empty name means that there is none, hands it to the renderers and sets the
// entry to match. Renderers are not told of an empty name for flow, vector or tensor fields; there
// only the entry goes grey.
void MainWnd::slotVolumeFieldChanged()
{
    // A loaded result is drawn at once: the 2D contours and the 3D volume
    // renderer colour and clip by the scalar field, without contour lines
    // until the user asks for them. Fields without a scalar give the
    // results view nothing to draw.
    const QString scalar = TS::instance().getScalarFieldName();
    const bool fields = !scalar.isEmpty();
    if (fields) {
        Renderer2D::instance().contourView().colorField.set(scalar);
        RcScalarKernelState& volume = Renderer3D::instance().isosurface();
        volume.colorField.set(scalar);
        volume.clipField.set(scalar);
        volume.linesField.set(QString());
    }
    QAction* results = action(QStringLiteral("Results"));
    results->setEnabled(fields);
    // The check mark reaches the Shown flags of both views through bind, so a result appears as
    // soon as it is loaded and disappears when it is deleted.
    results->setChecked(fields);
    for (const char* text : {"Result Legend", "Delete Volume Field", "Save Volume Field as ..."})
        action(QString::fromLatin1(text))->setEnabled(fields);

    // The vector and tensor renderers are handed the loaded fields, so that
    // switching one on draws the result without a pick on its page.
    TS& core = TS::instance();
    Renderer3D& view3D = Renderer3D::instance();
    const QString flow = core.getVectorFieldName();
    if (!flow.isEmpty()) {
        view3D.streamline.colorField.set(scalar);
        view3D.streamline.velocity.set(flow);
    }
    // A flow field only makes the entry usable; drawing streamlines remains the user's choice.
    // When the field is gone the entry is also unchecked, so that the flag behind it does not stay
    // on.
    QAction* streamlines = action(QStringLiteral("Streamlines"));
    streamlines->setEnabled(!flow.isEmpty());
    if (flow.isEmpty())
        streamlines->setChecked(false);

    const QString vector = core.getAnyVectorFieldName();
    if (!vector.isEmpty()) {
        view3D.lic.colorField.set(scalar);
        view3D.lic.velocity.set(vector);
    }
    action(QStringLiteral("Schlieren (LIC)"))->setEnabled(!vector.isEmpty());

    const QString companion = core.getCode4FieldName();
    // Arrows need a direction and a second field that gives both their length and their colour.
    // With only one of the two the entry stays grey and the renderer keeps its former fields.
    const bool arrows = !vector.isEmpty() && !companion.isEmpty();
    if (arrows) {
        view3D.arrow.direction.set(vector);
        view3D.arrow.lengthField.set(companion);
        view3D.arrow.colorField.set(companion);
    }
    action(QStringLiteral("Arrow Field"))->setEnabled(arrows);

    const QString tensor = core.getTensorFieldName();
    if (!tensor.isEmpty()) {
        view3D.tensor.direction.set(tensor);
        Renderer2D::instance().tensorRenderer().direction.set(tensor);
    }
    action(QStringLiteral("Tensor Field"))->setEnabled(!tensor.isEmpty());
}

void MainWnd::updateColorSettings()
{
    updateView();
}

// Reached from closeEvent and from lastWindowClosed, and its own closeAllWindows() leads back here
// through closeEvent. m_quitting ends that circle: the inner call returns at once and the outer
// one finishes. A running macro recording is stopped first, then the window state goes into the
// start-up settings, and only then are the windows closed.
void MainWnd::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    logDebug("MainWnd::quit()\n");
    if (MacroRecorder::isRecording())
        MacroRecorder::instance().stop();
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // A maximised window stores only this flag. The last normal size and position stay in the
    // settings, so the next run can still return to them.
    startup.put(QStringLiteral("GUI:Maximized"), isMaximized());
    if (!isMaximized()) {
        startup.put(QStringLiteral("GUI:Width"), geometry().width());
        startup.put(QStringLiteral("GUI:Height"), geometry().height());
        // The position is taken with the window frame and the size without it, since
        // restoreGeometry hands them to move() and resize(), which expect them in just that form.
        // Mixing the two would shift the window a little at each start.
        startup.put(QStringLiteral("GUI:PositionX"), pos().x());
        startup.put(QStringLiteral("GUI:PositionY"), pos().y());
    }
    QCoreApplication::processEvents();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
    m_quitting = false;
}

// Handles the 3D view's keys while such a view exists; asking for existingInstance() avoids
// creating one just for a key press. Plus and minus change the eye separation by 0.025 a press,
// the page keys change the focus by 0.2 and C resets the camera. These keys end here, and all
// others go on to QMainWindow.
void MainWnd::keyPressEvent(QKeyEvent* event)
{
    GLWidget* view = GLWidget::existingInstance();
    if (view) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            view->setEyeSeparation(view->eyeSeparation() + (event->key() == Qt::Key_Plus ? 0.025 : -0.025));
            view->update();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            view->setFocus(view->focus() + (event->key() == Qt::Key_PageUp ? 0.2 : -0.2));
            view->update();
            return;
        case Qt::Key_C:
            // Announces the change itself.
            view->getCamera().reset();
            view->update();
            return;
        default:
            break;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void MainWnd::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_viewDialog)
        m_viewDialog->setGuiArea(event->size().width(), event->size().height());
}

// The geometry is stored while the window is still open. The event is accepted on the nested call
// from closeAllWindows() too, so no window holds up the end of the program.
void MainWnd::closeEvent(QCloseEvent* event)
{
    quit();
    event->accept();
}

// ------------------------------------------------------- load and save

bool MainWnd::loadTstFile(QString name)
{
    // An empty name means that the user is asked, and only a name from the chooser has its type
    // checked. The return value tells that a command was run, not that the file could be loaded;
    // the outcome of runInGui is not passed on.
    if (name.isEmpty()) {
        name = selectFile(QStringLiteral("LoadTst"), QStringLiteral("Tessaro compressed (*.tst)"), nullptr, this);
        if (name.isEmpty())
            return false;
        if (!name.contains(QLatin1String(".tst"), Qt::CaseInsensitive)) {
            messageBoxWarning(this, QStringLiteral("Opening failed"), QStringLiteral("Unsupported file type"), MsgOk,
                              MsgOk);
            return false;
        }
    }
    // The command takes its file name from the current settings, so this has to be written before
    // it runs.
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadFile:FileName"), name);
    LoadFileCmd cmd;
    Cmd::runInGui(cmd, true, QString());
    return true;
}

bool MainWnd::loadTstFile()
{
    return loadTstFile(QString());
}

// Follows the same pattern as loadTstFile: ask if the name is empty, write it to the settings, run
// the command, and return true whether or not the load succeeded.
bool MainWnd::loadTadFile(QString name)
{
    if (name.isEmpty()) {
        name = selectFile(QStringLiteral("LoadTad"), QStringLiteral("Tessaro Analytic Data(*.tad)"), nullptr, this);
        if (name.isEmpty())
            return false;
        if (!name.contains(QLatin1String(".tad"), Qt::CaseInsensitive)) {
            messageBoxWarning(this, QStringLiteral("Opening failed"), QStringLiteral("Unsupported file type"), MsgOk,
                              MsgOk);
            return false;
        }
    }
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadTadFile:TADFileName"), name);
    LoadTadCmd cmd;
    Cmd::runInGui(cmd, true, QString());
    return true;
}

bool MainWnd::loadTadFile()
{
    return loadTadFile(QString());
}

// One chooser for both structure formats; the extension then picks the loader. Since the name is
// handed on, neither loader asks a second time.
bool MainWnd::loadStructureFile()
{
    const QString name = selectFile(QStringLiteral("LoadTst"),
                                    QStringLiteral("Tessaro structure (*.tst *.tad)") + QStringLiteral(";;Tessaro binary (*.tst)")
                                        + QStringLiteral(";;Tessaro analytic data (*.tad)"),
                                    nullptr, this);
    if (name.isEmpty())
        return false;
    if (name.contains(QLatin1String(".tst"), Qt::CaseInsensitive))
        return loadTstFile(name);
    if (name.contains(QLatin1String(".tad"), Qt::CaseInsensitive))
        return loadTadFile(name);
    messageBoxWarning(this, QStringLiteral("Opening failed"), QStringLiteral("Unsupported file type"), MsgOk, MsgOk);
    return false;
}

bool MainWnd::loadResult(const QString& path)
{
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadTsrFile:FileNames"), path);
    LoadTsrCmd load;
    Cmd::runInGui(load, true, QString());
    return true;
}

// Each chosen file gets a command run of its own, in the order of the dialog's list. A cancelled
// dialog gives an empty list, so nothing runs and the result is still true.
bool MainWnd::loadResult()
{
    const QStringList names = QFileDialog::getOpenFileNames(this, QStringLiteral("Select File"), getProjectFolder(),
                                                            QStringLiteral("Tessaro Result file (*.tsr)"));
    for (const QString& name : names)
        if (!name.isEmpty())
            loadResult(name);
    return true;
}

bool MainWnd::saveFiberAs()
{
    TS& core = TS::instance();
    if (!core.getVG()) {
        messageBoxWarning(this, QStringLiteral("Warning"), QStringLiteral("You need a structure in memory to do this."),
                          MsgOk, MsgOk);
        return false;
    }
    QString filter;
    // Decides which format is offered first. State 0 puts the analytic format before the binary
    // one, state 1 the other way round, and in any other state the analytic format is not offered
    // at all. The remaining formats are appended in each case.
    switch (core.getTADState()) {
    case 0:
        filter = QStringLiteral("Tessaro analytic data (*.tad)") + QStringLiteral(";;Tessaro binary (*.tst)");
        break;
    case 1:
        filter = QStringLiteral("Tessaro binary (*.tst)") + QStringLiteral(";;Tessaro analytic data (*.tad)");
        break;
    default:
        filter = QStringLiteral("Tessaro binary (*.tst)");
    }
    for (const char* more : {";;Tessaro ASCII (*.leS)", ";;PovRay Geometry(*.inc)", ";;Dat Files (1 byte integer) (*.dat)",
                             ";;S-Field Files(*.lbS)", ";;Compressed S-Field Files(*.clbS)",
                             ";;TVS/TVI/TVC 4 Bit Geometry (*.tvs)", ";;TVS/TVI/TVC 16 Bit Stream (*.tvd)",
                             ";;Avizo binary format (*.am)"})
        filter += QString::fromLatin1(more);
    const QString name = selectSaveFileName(QStringLiteral("SaveStructure"), filter, this);
    if (name.isEmpty())
        return false;
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:SaveFile:FileName"), name);
    SaveCmd cmd;
    return Cmd::runInGui(cmd, true, QString());
}

void MainWnd::clear()
{
    DeleteCmd cmd;
    cmd.execute();
}

void MainWnd::clearVolumeField()
{
    DeleteVolumeFieldCmd cmd;
    cmd.execute();
}

// Writes both parameters under the command's name and removes the prefix before the command runs.
// The folder comes from a chooser for existing folders, so CreateIfNotPresent is written as false
// and does not keep a true from an earlier run.
void MainWnd::chooseProjFileDir()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Choose Project Folder"),
                                                             getProjectFolder(),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    ChangeProjCmd cmd;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(cmd.getName());
    current.put(QStringLiteral("FolderName"), folder, QString());
    current.put(QStringLiteral("CreateIfNotPresent"), false);
    current.resetPrefix();
    Cmd::runInGui(cmd, true, QString());
}

void MainWnd::loadIsoFile()
{
    loadIsoFile(QString());
}

namespace {

// Loads the field the current settings name under "Tessaro:LoadVolumeField".
bool runLoadVolumeField()
{
    LoadVolumeFieldCmd load;
    return Cmd::runInGui(load, true, QString());
}

}  // namespace

// Loads a volume field from one of many formats. With an empty name the user is asked; a dropped
// file brings its name along. writeParameters collects everything first, including further
// questions about the file, and returns false on a cancel. No command runs before it has returned
// true, so a cancelled question leaves the structure and the fields as they were.
void MainWnd::loadIsoFile(QString name)
{
    TS& core = TS::instance();
    // A given name is refused without a structure. With an empty name the user may go on, because
    // a raw file brings its own dimensions.
    if (!core.getVG() && !name.isEmpty())
        return;
    SettingsMap& current = SettingsStore::instance().current;
    // The position in the list below, which later branches test by number: 1 is the difference of
    // two moment files, 8 the 2010 volume fractions and 12 the difference of two tuf files. A
    // filter inserted before the end shifts these numbers. A dropped file keeps 0, so none of the
    // special branches applies to it.
    int filterIndex = 0;
    const QStringList filters = {
        QStringLiteral("Flow Files (*.vap *.bin *.mom *.end *.ppc)"),
        QStringLiteral("Difference of two Moments/VAP Files (*.vap *.bin *.mom *.end *.ppc)"),
        QStringLiteral("TSC Files (*.tsc)"), QStringLiteral("HHT Files (*.hht)"), QStringLiteral("RES Files (*.res)"),
        QStringLiteral("RAW Files (*.raw)"), QStringLiteral("Zur Files (*.zur)"), QStringLiteral("Dst Files (*.dst)"),
        QStringLiteral("Tessaro 2010 Volume Fractions File (*.bin)"), QStringLiteral("Volume Fractions File (*.tvf)"),
        QStringLiteral("PAS Files (*.pas)"), QStringLiteral("Tessaro Orientation Files (*.tof)"),
        QStringLiteral("Difference of two Tuf Files (*.vap *.hht *.zur *.dst *.tvf *.tof *.tfr *.est)"),
        QStringLiteral("Electrostatic field (*.est)"), QStringLiteral("All Files (*.*)")};
    if (name.isEmpty()) {
        setRememberedFilter(QStringLiteral("IsoFile"), filters.back());
        name = selectFile(QStringLiteral("IsoFile"), filters.join(QStringLiteral(";;")), &filterIndex, this);
        if (name.isEmpty())
            return;
    }
    // Only noted while the questions are asked. The deletion happens after writeParameters has
    // returned true, so a user who agrees to it and then cancels a later question keeps the
    // structure.
    bool deleteStructure = false;
    // The keys go under the command's prefix, which goes again on every way
    // out, before any command runs.
    const auto writeParameters = [&]() -> bool {
        current.push(QStringLiteral("Tessaro:LoadVolumeField"));
        struct PopPrefix
        {
            SettingsMap& map;
            ~PopPrefix() { map.pop(QStringLiteral("Tessaro:LoadVolumeField")); }
        } popPrefix{current};
        current.put(QStringLiteral("FileName"), name);
        current.put(QStringLiteral("ScalePres"), 1.0);
        current.put(QStringLiteral("ScaleVel"), 1.0);
        // Starting values for five fields, "Field1" to "Field5" with type 0. They overwrite the
        // names of an earlier load, and the branches further down replace them for formats whose
        // fields are known.
        for (int i = 0; i < 5; ++i) {
            current.put(QStringLiteral("FieldName") + QString::number(i), QStringLiteral("Field") + QString::number(i + 1));
            current.put(QStringLiteral("Type") + QString::number(i), 0);
        }
        QString second;
        if (filterIndex == 1 && core.getVG()) {
            second = selectFile(QStringLiteral("IsoFile"), QStringLiteral("Moment File (*.vap *.bin *.mom *.end *.ppc)"),
                                nullptr, this);
            if (second.isEmpty())
                return false;
        } else if (filterIndex == 12) {
            // The second file must be of the same kind as the first: after "a.tvf" the chooser
            // offers "*.tvf".
            const QString suffix = QFileInfo(name).suffix();
            const QString dotted = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
            second = selectFile(QStringLiteral("IsoFile"), QStringLiteral("Tuf File (*") + dotted + QStringLiteral(")"),
                                nullptr, this);
            if (second.isEmpty())
                return false;
        }
        // Written in every case. For a single file the text is empty, which clears a second name
        // left by an earlier load.
        current.put(QStringLiteral("FileName2"), second);

        if (name.endsWith(QLatin1String(".raw")) || name.endsWith(QLatin1String(".vol"))) {
            // A raw file says nothing about its own layout, so header, dimensions and voxel length
            // are asked for. If they do not fit the file, all questions start again; a cancel at
            // any of them leaves the whole load.
            for (;;) {
                bool ok = false;
                const int header = QInputDialog::getInt(this, QStringLiteral("Header"), QStringLiteral("Header size"), 0, 0,
                                                        65536, 1, &ok);
                if (!ok)
                    return false;
                int n[3] = {0, 0, 0};
                for (int axis = 0; axis < 3; ++axis) {
                    n[axis] = QInputDialog::getInt(this, QStringLiteral("Dimensions"),
                                                   QString::fromLatin1(axis == 0 ? "NX" : axis == 1 ? "NY" : "NZ"), 0, 0,
                                                   65536, 1, &ok);
                    if (!ok)
                        return false;
                }
                const double length = QInputDialog::getDouble(this, QStringLiteral("Voxel Length"),
                                                               QStringLiteral("VoxelLength"), 1e-6, 1e-12, 65536, 9, &ok);
                if (!ok)
                    return false;
                const qint64 size = QFileInfo(name).size();
                const VG* vg = core.getVG();
                // The field has to fit the grid. If the sizes differ, the user may give up the
                // present structure; "No", which is also the default, ends the load.
                if (vg && (vg->nx() != n[0] || vg->ny() != n[1] || vg->nz() != n[2])) {
                    if (messageBoxWarning(this, QStringLiteral("Warning"),
                                          QStringLiteral("Dimensions do not fit with the current structure.\nDo you want "
                                                         "to delete the current structure?"),
                                          MsgYes | MsgNo, MsgNo)
                        != MsgYes)
                        return false;
                    deleteStructure = true;
                }
                // Compares the file length with header and dimensions. A length mismatch is
                // reported and asked again, and an unsupported layout is asked again without a
                // message. For the rest the number behind the layout is what gets stored as
                // "Bytes", so the values of the enumeration are part of what the load command
                // reads.
                const RawVolumeLayout layout = rawVolumeLayout(size, header, n[0], n[1], n[2]);
                if (layout == RawVolumeLayout::LengthMismatch) {
                    messageBoxCritical(this, QStringLiteral("Error"),
                                       QStringLiteral("Dimensions do not fit with the file length ") + QString::number(size),
                                       MsgOk, MsgOk);
                    continue;
                }
                if (layout == RawVolumeLayout::Unsupported)
                    continue;
                current.put(QStringLiteral("HeaderSize"), header);
                current.put(QStringLiteral("Bytes"), static_cast<int>(layout));
                current.put(QStringLiteral("NX"), n[0]);
                current.put(QStringLiteral("NY"), n[1]);
                current.put(QStringLiteral("NZ"), n[2]);
                current.put(QStringLiteral("VoxelLength"), length);
                break;
            }
        } else if (name.endsWith(QLatin1String(".mom")) || name.endsWith(QLatin1String(".end"))
                   || name.endsWith(QLatin1String(".ppc")) || name.endsWith(QLatin1String(".mts"))
                   || (name.endsWith(QLatin1String(".bin")) && filterIndex != 8)) {
            if (name.endsWith(QLatin1String(".mts"))) {
                VG* vg = core.getVG();
                // The series adds its time steps as layers in z, so it needs a structure that is
                // just one layer thick.
                if (!vg || vg->nz() != 1) {
                    messageBoxCritical(this, QStringLiteral("Error"),
                                       QStringLiteral("Moment Time Series file is only for NZ = 1 \n"), MsgOk, MsgOk);
                } else {
                    QFile file(name);
                    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(6) : QByteArray();
                    // The number of layers is worked out from the first six bytes. A file that
                    // cannot be opened gives an empty head, and a result below 1 is reported as an
                    // error.
                    const int layers = momentSeriesLayers(head.constData(), head.size());
                    if (layers < 1) {
                        messageBoxCritical(this, QStringLiteral("Error"),
                                           QStringLiteral("Error opening Moment Time Series\n"), MsgOk, MsgOk);
                    } else {
                        // The one layer that exists is counted in, so a series of 10 layers adds
                        // 9. The grid is changed in place, hence the notification that follows.
                        VGOperations(true).extendPeriodically(vg, 0, 0, 0, 0, 0, layers - 1);
                        core.notifyVGModified(false);
                    }
                }
            }
            // These formats have a fixed content. Four entries share the name "Velocity" and
            // differ only in their type, 1 to 4; the fifth is the pressure with type 0. All five
            // starting values from above are replaced.
            for (int i = 0; i < 4; ++i) {
                current.put(QStringLiteral("FieldName") + QString::number(i), QStringLiteral("Velocity"));
                current.put(QStringLiteral("Type") + QString::number(i), i + 1);
            }
            current.put(QStringLiteral("FieldName4"), QStringLiteral("Pressure"));
            current.put(QStringLiteral("Type4"), 0);
        } else if (name.endsWith(QLatin1String(".bin")) && filterIndex == 8) {
            current.put(QStringLiteral("FieldName0"), QStringLiteral("VolumeFraction"));
        }
        return true;
    };
    if (!writeParameters())
        return;
    // The settings prefix is gone by now, so the delete command and the load command that follows
    // both see plain key names.
    if (deleteStructure) {
        DeleteCmd remove;
        remove.execute();
    }
    runLoadVolumeField();
}

bool MainWnd::saveTUFAsRaw()
{
    if (!TS::hasVolumeFields()) {
        messageBoxWarning(this, QStringLiteral("Warning"), QStringLiteral("You need a volume field in memory to do this."),
                          MsgOk, MsgOk);
        return false;
    }
    const QString name = selectSaveFileName(QStringLiteral("SaveVolumeField"), QStringLiteral("raw float data (*.vol)"), this);
    if (name.isEmpty())
        return false;
    QStringList fields;
    // Slots can be empty in between, so the position in the list says nothing about the slot. The
    // user's choice is passed on by field name for that reason.
    for (int slot = 0; slot < 256; ++slot)
        if (VolumeField* field = TS::getVolumeField(slot))
            fields << field->getName();
    bool ok = false;
    const QString field = QInputDialog::getItem(this, QStringLiteral("Select Scalar Field"), QStringLiteral("Field Name"),
                                                fields, 0, false, &ok);
    if (!ok)
        return false;
    SettingsMap& current = SettingsStore::instance().current;
    current.put(QStringLiteral("Tessaro:SaveTUFAsRAW:FileName"), name);
    current.put(QStringLiteral("Tessaro:SaveTUFAsRAW:FieldName"), field);
    SaveTUFAsRAWCmd cmd;
    // The reason for a failure comes from the command itself and is shown here in a box of its
    // own.
    if (!Cmd::runInGui(cmd, true, QString())) {
        messageBoxWarning(this, QStringLiteral("Warning"), cmd.getErrorMessage(), MsgOk, MsgOk);
        return false;
    }
    return true;
}

bool MainWnd::saveSTLAs()
{
    // Asked before the file dialog, so nobody names a file that stays unwritten.
    SceneExportHost* host = SceneExportHost::instance();
    // Without a host there is no 3D scene to take triangles from, which is treated like an empty
    // triangulation.
    if (!host || host->triangulation().empty()) {
        messageBoxWarning(this, QStringLiteral("Warning"), QStringLiteral("You need a triangulation in memory to do this."),
                          MsgOk, MsgOk);
        return false;
    }
    const QString name = selectSaveFileName(QStringLiteral("Save Triangulation"),
                                            QStringLiteral("STL (*.stl);;") + QStringLiteral("VRML (*.wrl);;")
                                                + QStringLiteral("OBJ (*.obj);;"),
                                            this);
    if (name.isEmpty())
        return false;
    int multiple = 0;
    int ascii = 0;
    // Only STL comes in these four variants. For the other formats both numbers stay 0 and no
    // question is asked.
    if (QFileInfo(name).suffix() == QLatin1String("stl")) {
        const QStringList items = {QStringLiteral("Single File Binary"), QStringLiteral("Multiple Files Binary"),
                                   QStringLiteral("Single File ASCII"), QStringLiteral("Multiple Files ASCII")};
        bool ok = false;
        const QString chosen = QInputDialog::getItem(this, QStringLiteral("File Options"), QStringLiteral("Write STL as:"),
                                                     items, 0, false, &ok);
        if (!ok)
            return false;
        // The answer is read from the wording: "Multiple Files ASCII" gives 1 and 1, "Single File
        // Binary" gives 0 and 0. The item texts must therefore keep the words "Single" and
        // "Binary", and a translation would break the choice.
        multiple = chosen.contains(QLatin1String("Single")) ? 0 : 1;
        ascii = chosen.contains(QLatin1String("Binary")) ? 0 : 1;
    }
    SettingsMap& current = SettingsStore::instance().current;
    current.put(QStringLiteral("Tessaro:SaveTriangulationFile:FileName"), name);
    current.put(QStringLiteral("Tessaro:SaveTriangulationFile:WriteMultipleFiles"), multiple);
    current.put(QStringLiteral("Tessaro:SaveTriangulationFile:WriteASCII"), ascii);
    SaveTriangulationCmd cmd;
    return Cmd::runInGui(cmd, true, QString());
}

namespace {

// Puts a command's parameter under its name in the current settings.
template <typename Fill>
void putUnder(const QString& block, Fill fill)
{
    // While fill runs the prefix is in force, so it uses bare key names. The prefix belongs to the
    // shared settings, so fill must not run a command or call putUnder again; commands are run
    // after this has returned.
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(block);
    fill(current);
    current.resetPrefix();
}

}  // namespace

bool MainWnd::saveVideoAs()
{
    m_videoDialog->show();
    m_videoDialog->updateModeLists();
    return true;
}

// Saves the view that is in front. In both cases the state of the view is first written as the
// parameters of a view status command, which runs before the command that saves the image. In 3D
// the resolution dialog comes before the question for the file name, and if cropping was chosen a
// third command works on the image just written.
bool MainWnd::saveImageAs()
{
    const QString filter = QStringLiteral(
        "PNG File (*.png);;XPM File (*.xpm);;XBM File (*.xbm);;Bitmap File (*.bmp);;Portable graymap file "
        "(*.pgm);;Portable pixmap file (*.ppm);;Portable bitmap File (*.pbm)");
    if (m_show2D->isChecked()) {
        const QString name = selectSaveFileName(QStringLiteral("SaveImage"), filter, this);
        if (name.isEmpty())
            return false;
        Set2dViewStatus status;
        putUnder(status.getName(), [](SettingsMap& map) {
            if (const std::unique_ptr<ViewHost::Snapshot> model = get2dRenderModel())
                model->write(map);
        });
        Cmd::runInGui(status, true, QString());
        Save2dImageCmd save;
        putUnder(save.getName(), [&name](SettingsMap& map) { map.put(QStringLiteral("FileName"), name); });
        Cmd::runInGui(save, true, QString());
        return true;
    }
    if (!m_show3D->isChecked())
        return true;
    // Remembers the aspect mode so that each way out below, a cancel included, can put it back. If
    // the 3D view is not such a frame, the mode reads as 0 and restoring does nothing.
    auto* frame = qobject_cast<AspectRatioWidget*>(m_view3D);
    const int aspect = frame ? frame->getAspectMode() : 0;
    const auto restoreAspect = [frame, aspect] {
        if (frame)
            frame->setAspectMode(aspect);
    };
    ResolutionSettings resolution;
    CropSettings crop;
    bool transparency = false;
    // These settings give the dialog its starting values. The dialog receives pointers and changes
    // the three variables in place, so after it they hold the user's choice.
    putUnder(QStringLiteral("SaveImageDialog"), [&](SettingsMap& map) {
        resolution.read(map);
        crop.read(map);
        transparency = map.getBool(QStringLiteral("IncludeTransparency"), false);
    });
    {
        // Stands in a block of its own, so that the dialog is destroyed before the file chooser
        // opens and the image is made.
        ResolutionDialog dialog(&resolution, &crop, &transparency);
        if (dialog.exec() == 0) {
            restoreAspect();
            return false;
        }
    }
    const QString name = selectSaveFileName(QStringLiteral("SaveImage"), filter, this);
    if (name.isEmpty()) {
        restoreAspect();
        return false;
    }
    Set3dViewStatus status;
    putUnder(status.getName(), [](SettingsMap& map) { Renderer3D::instance().write(map); });
    Cmd::runInGui(status, true, QString());
    Save3dImageCmd save;
    putUnder(save.getName(), [&](SettingsMap& map) {
        map.put(QStringLiteral("FileName"), name);
        resolution.write(map);
        map.put(QStringLiteral("IncludeTransparency"), transparency);
    });
    Cmd::runInGui(save, true, QString());
    // Mode 1 is the only one that crops. The background colour is passed along as a list, which is
    // empty if the settings have no such key.
    if (crop.mode == 1) {
        SettingsMap& current = SettingsStore::instance().current;
        const QString backgroundKey = QStringLiteral("Tessaro:ColorOptions:MaterialColors:BackgroundRGB");
        const QStringList background = current.contains(backgroundKey) ? current.getStringList(backgroundKey)
                                                                       : QStringList();
        CropImageCmd cropping;
        putUnder(cropping.getName(), [&](SettingsMap& map) {
            crop.write(map);
            // Source and target are the same file, so the cropped image replaces the full one. The
            // save command must have finished before.
            map.put(QStringLiteral("FileName"), name);
            map.put(QStringLiteral("FileName2"), name);
            map.put(QStringLiteral("Background"), background);
        });
        Cmd::runInGui(cropping, true, QString());
    }
    restoreAspect();
    return true;
}

void MainWnd::compressTsr()
{
    PackResultsDialog dialog(true, this);
    if (dialog.exec() == 0)
        return;
    PackResultsCmd cmd;
    Cmd::runInGui(cmd, true, QString());
}

// Needs a structure and returns without a message if there is none. The flow direction is asked as
// an axis number from 0 to 2, with 2, the z axis, as the suggestion. A cancel at either question
// loads nothing.
void MainWnd::loadPartFileDialog()
{
    if (!TS::instance().getVG())
        return;
    const QString name =
        selectFile(QStringLiteral("Particles"), QStringLiteral("TrajectoryLogFile (*.tpt)"), nullptr, this);
    if (name.isEmpty())
        return;
    bool ok = false;
    const int direction = QInputDialog::getInt(this, QStringLiteral("Flow direction"),
                                               QStringLiteral("Choose the flow direction from (x = 0, y = 1, z = 2)"),
                                               2, 0, 2, 1, &ok);
    if (!ok)
        return;
    LoadParticlesCmd cmd;
    putUnder(cmd.getName(), [&](SettingsMap& map) {
        // The key holds a list of names, so the single file is wrapped into a list of one, and
        // "Mode" says that the list is to be used.
        map.put(QStringLiteral("FileNames"), QStringList{name});
        map.put(QStringLiteral("FlowDirection"), direction);
        map.put(QStringLiteral("Mode"), QStringLiteral("FileList"));
    });
    // A failed load leaves no particles to show.
    if (!Cmd::runInGui(cmd, true, QString()))
        return;
    action(QStringLiteral("Particles"))->setEnabled(true);
    // Switches the display on at the particle state and not at the menu entry; the entry is
    // connected to signalEnabled and takes its check mark from there.
    ParticleVis::ParticlesState::instance().setEnabled(true);
}

void MainWnd::dragEnterEvent(QDragEnterEvent* event)
{
    // Any dragged address is accepted at this point. Whether it is a local file with a known
    // ending is decided only when it is dropped.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Opens the first of the dropped files and ignores the others. The ending picks the command, and a
// file with an unknown ending does nothing.
void MainWnd::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only local files: a remote address has no file name a command can open.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString text = urls.first().toString();
    const QString name = urls.first().toLocalFile();
    SettingsMap& current = SettingsStore::instance().current;
    if (text.endsWith(QLatin1String(".tsr"))) {
        current.put(QStringLiteral("Tessaro:LoadTsrFile:FileNames"), name);
        LoadTsrCmd cmd;
        Cmd::runInGui(cmd, true, QString());
    } else if (text.endsWith(QLatin1String(".tst"))) {
        current.put(QStringLiteral("Tessaro:LoadFile:FileName"), name);
        LoadFileCmd cmd;
        Cmd::runInGui(cmd, true, QString());
    } else if (text.endsWith(QLatin1String(".tad"))) {
        current.put(QStringLiteral("Tessaro:LoadTadFile:TADFileName"), name);
        LoadTadCmd cmd;
        Cmd::runInGui(cmd, true, QString());
    }
    else {
        // A name can match only one of these endings, so at most one load is started. loadIsoFile
        // does nothing with a given name while no structure is loaded.
        for (const char* ending : {".dst", ".mom", ".hht", ".ppc", ".end", ".bin"})
            if (text.endsWith(QLatin1String(ending)))
                loadIsoFile(name);
    }
}

// ------------------------------------------------- title and start page

QString MainWnd::programCaption()
{
    return QStringLiteral("Tessaro") + QLatin1Char(' ') + QString::fromLatin1(BuildInfo::releaseText())
           + QLatin1Char(' ') + QString::fromLatin1(BuildInfo::platform());
}

QString MainWnd::captionFor(const QString& title)
{
    return escapeTitle(title) + QStringLiteral("  --  ") + programCaption();
}

void MainWnd::setMainCaption()
{
    setWindowTitle(captionFor(TS::instance().getTitle()));
}

// Puts the start page for a module together as HTML; a module without a heading of its own gets a
// general description. The text width is measured in m_startPage itself, whose content is saved
// and put back. The measuring leaves the page hidden, which setSplashScreen makes up for.
QString MainWnd::splashScreen(QString module, QString industry)
{
    Q_UNUSED(industry);
    const QString grey = QStringLiteral("rgb(235,235,235)");
    const QString white = QStringLiteral("rgb(255,255,255)");
    const QString text = QStringLiteral("rgb(75,75,75)");

    // The page is laid out around the width of the tagline as the browser
    // sets it.
    QString probe = QStringLiteral("__") + QString::fromLatin1(tagline) + QStringLiteral("_");
    // Underscores take the place of the blanks, so the tagline is measured as a single word with a
    // little room on either side.
    probe.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString saved = m_startPage->toHtml();
    m_startPage->setHtml(QStringLiteral("<font style=\"font-size:16pt; line-height:1.4; color:%1\">%2</font>")
                             .arg(text, probe));
    m_startPage->show();
    const int D = static_cast<int>(m_startPage->document()->idealWidth());
    m_startPage->hide();
    m_startPage->setHtml(saved);
    // P is the width of the empty column on the left and G that of the small picture at the lower
    // right, both in proportion to the tagline: a measured width of 340 gives 340 / 6.8 = 50 and
    // 340 / 5.4, rounded to 63.
    const int P = static_cast<int>(std::lround(D / 6.8));
    const int G = static_cast<int>(std::lround(D / 5.4));

    QString moduleBlock;
    const ModuleHeading* heading = nullptr;
    for (const ModuleHeading& h : moduleHeadings)
        if (module == QLatin1String(h.word))
            heading = &h;
    if (heading) {
        moduleBlock = QStringLiteral("<div style=\"font-weight:bold; font-size:12pt; color:%1; line-height:1.4\">"
                                     "<h3 align=\"left\"><font color=\"#C73326\">%2</font><font color=\"#808080\">%3</font>:"
                                     "<br>%4</h3></div>")
                          .arg(text, QString::fromLatin1(heading->first), QString::fromLatin1(heading->second),
                               colourKeySyllables(heading->description));
    } else {
        moduleBlock = QStringLiteral("<div style=\"font-weight:bold; font-size:12pt; color:%1\">"
                                     "Modelling and simulation of porous and fibrous micro-structures</div>")
                          .arg(text);
    }
    const QString credits =
        QStringLiteral("<div style=\"font-size:9pt; color:%1; line-height:1.4\">Developed by the Tessaro team</div>").arg(text);
    const QString notice = QStringLiteral("<div style=\"font-size:11pt; color:%1\">Voxel-based material design on "
                                          "three-dimensional grids.</div>")
                               .arg(text);
    auto cell = [](const QString& colour, const QString& attributes, const QString& content) {
        return QStringLiteral("<td style=\"background-color:%1\" %2>%3</td>").arg(colour, attributes, content);
    };
    const QString widthP = QStringLiteral("width=\"%1\"").arg(P);
    const QString widthD = QStringLiteral("width=\"%1\"").arg(D + P / 2);
    QString page = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                  "\"http://www.w3.org/TR/html4/loose.dtd\">\n<html><body>"
                                  "<table width=\"100%\" height=\"auto\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
                                  "style=\"font-size:16pt; font-family:verdana, helvetica, geneva, sans-serif; "
                                  "margin-left:-4pt; margin-top:-4pt\">");
    page += QStringLiteral("<tr>") + cell(grey, widthP, QString()) + cell(grey, QStringLiteral("colspan=\"4\""), QStringLiteral("<br>"))
            + QStringLiteral("</tr>");
    page += QStringLiteral("<tr>") + cell(grey, widthP, QString())
            + cell(grey, widthD + QStringLiteral(" valign=\"top\""),
                   QStringLiteral("<img src=\"images/Logo_Tessaro_HQ.png\" width=\"%1\"><div style=\"font-size:55pt\">"
                                  "&nbsp;</div><font style=\"font-size:16pt; color:%2\">%3</font>")
                       .arg(D)
                       .arg(text, QString::fromLatin1(tagline)))
            + cell(grey, QStringLiteral("width=\"150\" colspan=\"3\""), QString()) + QStringLiteral("</tr>");
    page += QStringLiteral("<tr>") + cell(grey, widthP, QString()) + cell(grey, QStringLiteral("colspan=\"4\""), QStringLiteral("<br>"))
            + QStringLiteral("</tr>");
    page += QStringLiteral("<tr>") + cell(white, widthP, QString())
            + cell(white, widthD + QStringLiteral(" valign=\"top\""),
                   QStringLiteral("<br>") + moduleBlock + QStringLiteral("<br><br>") + notice + QStringLiteral("<br>") + credits)
            + cell(white, QString(), QString())
            + cell(white, QStringLiteral("width=\"50\" valign=\"bottom\""),
                   QStringLiteral("<img src=\"images/Logo_Tessaro_HQ.png\" width=\"%1\">").arg(G))
            + cell(white, QString(), QString()) + QStringLiteral("</tr>");
    page += QStringLiteral("<tr>") + cell(white, widthP, QString())
            + cell(white, QStringLiteral("colspan=\"4\""), QStringLiteral("<br>")) + QStringLiteral("</tr>");
    page += QStringLiteral("<tr><td colspan=\"6\"></td></tr></table>");
    page += QStringLiteral("<table valign=\"bottom\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
                           "style=\"margin-left:-4pt; margin-top:-32pt; overflow:hidden\"><tr height=\"100%\">"
                           "<td colspan=\"5\"><img src=\"images/standard_highlight.png\"></td></tr></table>"
                           "</body></html>");
    return page;
}

// Fills the start page for a module and records whether it is to stay in front. It does not choose
// the page itself; that is left to showSplash and updateView, which the callers run afterwards.
void MainWnd::setSplashScreen(QString module, bool pinned)
{
    const QString background = QFileInfo(splashFolder() + QStringLiteral("/images/standard_background.png")).absoluteFilePath();
    m_startPage->setStyleSheet(QStringLiteral("QTextEdit {background-image: url(") + background + QStringLiteral(")}"));
    // Asks the stack and not the widget, since the start page can be the current page while the
    // window as a whole is not shown yet. It has to be read before splashScreen hides the page.
    const bool visible = m_pages->currentWidget() == m_startPage;
    m_startPage->setHtml(splashScreen(module, QStringLiteral("standard")));
    m_startPage->adjustSize();
    // The measuring hides the page; a shown page stays shown.
    m_startPage->setVisible(visible || m_startPage->isVisible());
    // updateView tests this flag: while it is set the start page stays in front even with a
    // structure loaded. beginModuleRun sets it and endModuleRun clears it.
    startScreenPinned = pinned;
}

void MainWnd::setSplashScreen(QString module)
{
    setSplashScreen(module, false);
}

// Switching on makes the start page the current one. Switching off only hides it, so a view has to
// be made current separately, which updateView does through showView. Full screen is possible only
// without the start page.
void MainWnd::showSplash(bool on)
{
    if (on)
        m_pages->setCurrentWidget(m_startPage);
    m_startPage->setVisible(on);
    m_fullScreen->setEnabled(!on);
}

// Passes the request to the slot of the checked view without touching the check marks. With false,
// the controls of that view are hidden and the stack goes back to the start page, and the choice
// between 2D and 3D survives for the next time.
void MainWnd::showView(bool on)
{
    action(QStringLiteral("Results"))->setEnabled(TS::hasVolumeFields());
    if (m_show3D->isChecked())
        show3DView(on);
    else if (m_show2D->isChecked())
        show2DView(on);
    m_fullScreen->setEnabled(on);
    refreshVideoChoices();
}

void MainWnd::refreshVideoChoices()
{
    if (m_videoDialog)
        m_videoDialog->updateModeLists();
}

void MainWnd::to3DAnimView()
{
    if (!m_show3D->isChecked())
        m_show3D->trigger();
    logDebug("in MainWnd::to3DAnimView()\n");
    action(QStringLiteral("Particles"))->setEnabled(true);
    ParticleVis::ParticlesState::instance().setEnabled(true);
    // Tab 5 is "Particles" in the order of controlPages3D.
    m_tabs3D->setCurrentIndex(5);
}

void MainWnd::to3DView()
{
    m_show3D->trigger();
}

void MainWnd::to2DView()
{
    m_show2D->trigger();
}

void MainWnd::toFullScreen()
{
    m_fullScreen->trigger();
}

void MainWnd::toNormalScreen()
{
    // Tested first, because a toggle from the normal state would enter full screen.
    if (m_fullScreen->isChecked())
        m_fullScreen->toggle();
}

// Slot of the 2D entry, and also called directly by showView. With true and a structure it opens
// the view and its controls; with false it hides them. With true but no structure only the mouse
// modes are adjusted and the start page stays.
void MainWnd::show2DView(bool on)
{
    // Painting belongs to the 2D view and goes on through a refresh of the page. Any other mode
    // falls back to navigation, because the 3D modes that are disabled next could otherwise remain
    // checked.
    if (!action(QStringLiteral("Paint Mode"))->isChecked())
        action(QStringLiteral("Navigate"))->setChecked(true);
    for (const char* text : {"Rotate", "Pan", "Zoom", "Light Pos."})
        action(QString::fromLatin1(text))->setEnabled(false);
    action(QStringLiteral("Paint Mode"))->setEnabled(true);
    const bool structure = TS::instance().getVG() != nullptr;
    if (on && structure) {
        action(QStringLiteral("Structure"))->setEnabled(true);
        action(QStringLiteral("Bounding Box"))->setEnabled(false);
        action(QStringLiteral("Axes"))->setEnabled(false);
        for (const char* text : {"Scale", "Result Legend", "Material Legend", "Logo", "Status Bar"})
            action(QString::fromLatin1(text))->setEnabled(true);
        if (m_view2D)
            m_pages->setCurrentWidget(m_view2D);
        m_tabs2D->show();
        // The keyframe entry is offered only while the 2D view is not shown, and a dialog that is
        // still open is hidden along with it.
        action(QStringLiteral("Save Video as... (new keyframe version)"))->setEnabled(false);
        if (m_videoDialog2016)
            m_videoDialog2016->hide();
    } else if (!on) {
        m_tabs2D->hide();
        action(QStringLiteral("Save Video as... (new keyframe version)"))->setEnabled(true);
        // Goes back to the start page only if this view is still in front. If the other view has
        // already taken its place, that page must stay.
        if (m_view2D && m_pages->currentWidget() == m_view2D)
            m_pages->setCurrentWidget(m_startPage);
    }
}

// Counterpart of show2DView, with the same three cases. With true but no structure it returns
// early, after the mouse modes are set, and the video choices and the scale bar are not refreshed.
void MainWnd::show3DView(bool on)
{
    // Leaves whatever mode was active, unlike show2DView. If that was painting, the exclusive
    // group calls setMouseModePaint(false), which hides the brush dialog and announces the painted
    // changes.
    action(QStringLiteral("Navigate"))->setChecked(true);
    for (const char* text : {"Rotate", "Pan", "Zoom", "Light Pos."})
        action(QString::fromLatin1(text))->setEnabled(true);
    action(QStringLiteral("Paint Mode"))->setEnabled(false);
    const bool structure = TS::instance().getVG() != nullptr;
    if (on && !structure)
        return;
    if (on) {
        for (const char* text : {"Structure", "Bounding Box", "Axes", "Scale", "Result Legend", "Material Legend", "Logo"})
            action(QString::fromLatin1(text))->setEnabled(true);
        action(QStringLiteral("Status Bar"))->setEnabled(false);
        m_tabs3D->show();
        if (m_view3D) {
            m_pages->setCurrentWidget(m_view3D);
            m_view3D->update();
        }
    } else {
        m_tabs3D->hide();
        if (m_view3D && m_pages->currentWidget() == m_view3D)
            m_pages->setCurrentWidget(m_startPage);
    }
    refreshVideoChoices();
    if (DimBox3D* scaleBar = Renderer3D::instance().dimBox3D())
        scaleBar->updateImage();
}

QWidget* MainWnd::fullScreenTarget() const
{
    if (m_show3D->isChecked())
        return m_view3D;
    if (m_show2D->isChecked())
        return m_view2D;
    return nullptr;
}

// Takes the view out of the page stack and makes it a window without a parent, as only a top-level
// window can fill the screen. Going back returns it to the stack as the current page. Without a
// checked view or without its widget nothing happens.
void MainWnd::switchFullscreenMode(bool on)
{
    QWidget* target = fullScreenTarget();
    if (!target)
        return;
    if (on) {
        // A fixed ratio would keep the picture from filling the screen.
        set3DAspectRatioToNone();
        m_pages->removeWidget(target);
        target->setParent(nullptr);
        target->showFullScreen();
        // Escape is a second shortcut only during full screen. Setting the single shortcut on the
        // way back removes it, so the key is free again in the normal window.
        m_fullScreen->setShortcuts({QKeySequence(QStringLiteral("Ctrl+F")), QKeySequence(Qt::Key_Escape)});
    } else {
        target->showNormal();
        // addWidget makes the stack the parent again, which ends the life as a separate window.
        // The view may land at another index than before, so pages are picked by pointer and not
        // by number.
        m_pages->addWidget(target);
        m_pages->setCurrentWidget(target);
        m_fullScreen->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    }
    target->show();
}

namespace {

void setMouseMode3D(int mode)
{
    if (GLWidget* view = GLWidget::existingInstance())
        view->setMouseMode(mode);
}

// The 2D view's modes: 0 navigate, 1 select voxels, 2 select objects, 3 paint.
enum MouseMode2D { Navigate2D = 0, SelectVoxel2D = 1, SelectObject2D = 2, Paint2D = 3 };

}  // namespace

void MainWnd::setMouseMode2D(int mode)
{
    if (auto* view = qobject_cast<ImageScrollArea*>(m_view2D))
        view->setMode(mode);
}

void MainWnd::setNaviMode(bool on)
{
    // Being left needs no action here: the mode that takes over sets its own values.
    if (!on)
        return;
    setMouseMode3D(GLWidget::Navigate);
    setMouseMode2D(Navigate2D);
    m_editDialog->hide();
}

// Rotating, panning, zooming and moving the light concern the 3D view alone, so these four slots
// leave the mode of the 2D view unchanged.
void MainWnd::setRotateMode(bool on)
{
    if (on)
        setMouseMode3D(GLWidget::Rotate);
}

void MainWnd::setPanMode(bool on)
{
    if (on)
        setMouseMode3D(GLWidget::Pan);
}

void MainWnd::setZoomMode(bool on)
{
    if (on)
        setMouseMode3D(GLWidget::Zoom);
}

void MainWnd::setLightMode(bool on)
{
    if (on)
        setMouseMode3D(GLWidget::Light);
}

void MainWnd::setSelectVoxMode(bool on)
{
    if (!on)
        return;
    setMouseMode3D(GLWidget::SelectVoxel);
    setMouseMode2D(SelectVoxel2D);
}

void MainWnd::setSelectTadMode(bool on)
{
    if (!on)
        return;
    setMouseMode3D(GLWidget::SelectObject);
    setMouseMode2D(SelectObject2D);
}

// Does its real work on being left. Entering shows the brush dialog and sets m_painting; leaving
// hides the dialog and, if painting was on, marks the title as modified and announces the changed
// grid, so that counts and views are brought up to date once and not after each stroke.
void MainWnd::setMouseModePaint(bool on)
{
    if (on) {
        m_painting = true;
        setMouseMode2D(Paint2D);
        m_editDialog->show();
        // Places the dialog inside the upper right corner of the window, 15 pixels from the edge:
        // with the window at 100, a width of 1200 and a dialog of 300 its left side is at 985. It
        // is shown first, so that its width is settled.
        m_editDialog->move(x() + width() - m_editDialog->width() - 15, y() + 25);
        m_editDialog->updateBrush();
        return;
    }
    m_editDialog->hide();
    // Only a painting that took place changed the structure in place.
    if (!m_painting)
        return;
    // Cleared before the change is announced. The notification refreshes the view and can lead
    // back into the mouse modes, and a second call must find nothing left to do.
    m_painting = false;
    TS& core = TS::instance();
    if (!core.getStructureFileName().isEmpty())
        core.setTitle(core.getStructureFileName() + QStringLiteral(" (modified)"));
    core.notifyVGModified(false);
}

void MainWnd::resetAllCurrentToStartup()
{
    SettingsStore& store = SettingsStore::instance();
    store.current = store.startupSettings;
}

void MainWnd::resetAllCurrentToBuiltin()
{
    SettingsStore& store = SettingsStore::instance();
    store.current = store.builtinDefaults;
}

void MainWnd::resetAllStartupToBuiltin()
{
    SettingsStore& store = SettingsStore::instance();
    store.startupSettings = store.builtinDefaults;
}

void MainWnd::writeBuiltinCode()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Choose File Name"),
                                                      QStringLiteral("BuiltinDefaults.map"),
                                                      QStringLiteral("map Files (*.map)"));
    if (name.isEmpty())
        return;
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    if (!startup.writeFile(name, true, true))
        messageBoxWarning(this, QStringLiteral("Warning"),
                          QStringLiteral("Could not write ") + name + QStringLiteral(": ") + startup.errorText(), MsgOk,
                          MsgOk);
}

// Shows a page and background of the user's choice until setSplashScreen fills the page again.
// Both files are chosen before anything is changed, so a cancel at either leaves the present page
// alone.
void MainWnd::loadHtmlSplashScreen()
{
    const QString page = selectFile(QStringLiteral("HtmlScreen"), QStringLiteral("Html files (*.html)"), nullptr, this);
    if (page.isEmpty())
        return;
    const QString picture =
        selectFile(QStringLiteral("BackgroundImage"), QStringLiteral("Background image (*.png)"), nullptr, this);
    if (picture.isEmpty())
        return;
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logDebug("Could not open .html file\n");
        return;
    }
    const QString html = QTextStream(&file).readAll();
    file.close();
    logDebug("Opened file '%s'\n", page.toUtf8().constData());
    // Relative picture names in the loaded page are looked up in the page's own folder.
    m_startPage->setSearchPaths({QFileInfo(page).absolutePath()});
    m_startPage->setStyleSheet(QStringLiteral("QTextEdit {background-image: url(") + picture
                               + QStringLiteral("); font-size: 12px}"));
    m_startPage->setHtml(html);
}

// Works out how thick a coating must be to reach the wanted share of the weight, and writes it as
// two structure files: the shells needed in full, and the next shell, of which only a part is
// needed. That part is printed as a fraction. The structure in memory is read but not changed.
void MainWnd::addCoating()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    bool ok = false;
    const double percent = QInputDialog::getDouble(this, QStringLiteral("Add PTFE Coating"),
                                                   QStringLiteral("Desired weight percentage:"), 50, 1, 99, 2, &ok);
    if (!ok)
        return;
    const QString stem = QInputDialog::getText(this, QStringLiteral("Add PTFE Coating"), QStringLiteral("Filename:"),
                                               QLineEdit::Normal, QStringLiteral("sample1"), &ok);
    if (!ok)
        return;
    // The dialog takes percent and the search works with fractions, so an input of 50 becomes 0.5.
    const double target = percent / 100.0;
    NewDistanceMap<unsigned char> distances(1);
    distances.compute(vg, {false, false, false}, NonZero<unsigned char>());
    const CoatingShells shells = searchCoatingShells(coatingHistogram(distances), vg->voxelCount(1), vg->voxelCount(2), target);
    if (shells.beyondRange)
        messageBoxInformation(this, QStringLiteral("Add PTFE Coating"),
                              QStringLiteral("The desired weight percentage is not reached within a squared "
                                             "distance of 199 voxels; the files hold the coating up to there."),
                              MsgOk, MsgOk);
    const int nx = vg->nx();
    const int ny = vg->ny();
    const int nz = vg->nz();
    // The first file takes all shells from 1 up to rmin, the second just the shell rmax. With rmin
    // 4 and rmax 5, voxels at distances 1 to 4 go into the first file and those at 5 into the
    // second. The test for d > 0 leaves distance 0, the solid itself, out of the first. Both
    // numbers become part of the file names.
    const std::pair<QString, std::function<bool(unsigned int)>> files[] = {
        {stem + QStringLiteral("_rmin%1.tst").arg(shells.rmin),
         [&shells](unsigned int d) { return d > 0 && d <= static_cast<unsigned int>(shells.rmin); }},
        {stem + QStringLiteral("_rmax%1.tst").arg(shells.rmax),
         [&shells](unsigned int d) { return d == static_cast<unsigned int>(shells.rmax); }},
    };
    for (const auto& [name, coated] : files) {
        // Each file gets a new grid of the same size that holds the coating alone, as material 4.
        VG grid;
        grid.resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (coated(distances.get(x, y, z)))
                        grid.set(x, y, z, 4);
        std::unique_ptr<VolumeFile> file = VolumeFile::create(name);
        if (!file || !file->writeStructure(grid, 1.0))
            messageBoxWarning(this, QStringLiteral("Warning"), QStringLiteral("Could not write ") + name, MsgOk, MsgOk);
    }
    // Interpolates how much of the outermost shell is needed. With a target of 0.5, a share of 0.4
    // without the shell and 0.6 with it, the result is 1 - 0.1 / 0.2 = 0.5, half of the shell. If
    // the shell adds nothing, the division would have a zero denominator, and 1 is used.
    const double share = shells.share > shells.previousShare
                             ? 1.0 - (shells.share - target) / (shells.share - shells.previousShare)
                             : 1.0;
    std::printf("percentage needed of rmax: %f\n", share);
    std::fflush(stdout);
}

void MainWnd::addMaxBubbles() {}

// ------------------------------------------------- structure and mesh tools

namespace {

// All 16 material IDs as colours of their own, no periodicity, 26 neighbours.
std::unique_ptr<ComponentGraph> toolGraph(VG& vg, bool countContacts)
{
    // Comes back already built, unlike the result of makeComponentGraph, and ignores the window's
    // component options. showComponentGraph and removeNonOverlapping ask for the contacts; the
    // latter reads the neighbours of each component from them.
    auto graph = std::make_unique<ComponentGraph>(vg, false, false, false, 2);
    graph->build(countContacts);
    return graph;
}

}  // namespace

void MainWnd::yurmikTestFunc()
{
    logDebug("FIXME: OnPlane Triangles rechts links einsortieren je nach orientierung\n");
    DebugDialog2D dialog(this);
    dialog.exec();
}

// Checks the meshes shown in the 3D view one after the other, with a message box for each. Only if
// the view has none is the user asked for an STL file, whose single mesh is checked instead.
// Nothing is added to the view.
void MainWnd::STlibTest()
{
    const STLDrawable* drawable = Renderer3D::instance().stlDrawable();
    if (drawable && drawable->meshList().size() > 0) {
        const MeshList<double>& meshes = drawable->meshList();
        const int count = static_cast<int>(meshes.size());
        for (int i = 0; i < count; ++i) {
            const STMesh<double>& mesh = *meshes.getMesh(i);
            if (mesh.checkConsistency())
                messageBoxInformation(this, QStringLiteral("STMesh%1check").arg(i), QStringLiteral("Success! %1").arg(i));
            else
                messageBoxCritical(this, QStringLiteral("STMesh check"),
                                   QStringLiteral("Check failed! for Mesh: %1of%2\nNumber of Vertices: %3")
                                       .arg(i)
                                       .arg(count)
                                       .arg(mesh.pointCount()));
        }
        return;
    }
    const QString name = selectFile(QStringLiteral("STL"), QStringLiteral("STL File (*.stl)"), nullptr, this);
    if (name.isEmpty())
        return;
    // An STL file is a loose list of triangles, so a connected mesh has to be built from it before
    // its consistency can be checked.
    STLmesh<double> soup;
    soup.readSTL(name);
    STMesh<double> mesh;
    mesh.build(soup, true, -1.0);
    if (mesh.checkConsistency())
        messageBoxInformation(this, QStringLiteral("STMesh check"), QStringLiteral("Success!"));
    else
        messageBoxCritical(this, QStringLiteral("STMesh check"),
                           QStringLiteral("Check failed!\nNumber of Vertices: %1").arg(mesh.pointCount()));
}

void MainWnd::labelComponents()
{
    // Through the application's chooser, so the remembered folder applies.
    const QString name = selectSaveFileName(QStringLiteral("LabelComponents"), QStringLiteral("TST Files (*.tst)"), this,
                                            QStringLiteral("labeled.tst"));
    VG* vg = TS::instance().getVG();
    if (name.isEmpty() || !vg)
        return;
    // The labels go into a grid of their own, which is written to the file and then dropped; the
    // structure in memory keeps its materials.
    const std::unique_ptr<VG> labelled = toolGraph(*vg, false)->colourComponents();
    std::unique_ptr<VolumeFile> file = VolumeFile::create(name);
    if (!labelled || !file || !file->writeStructure(*labelled, 1.0))
        messageBoxWarning(this, QStringLiteral("Warning"), QStringLiteral("Could not write ") + name, MsgOk, MsgOk);
}

// Writes the graph as a dot file, has it laid out as PostScript and opens a viewer. Each step runs
// only while failure is still empty, so the box at the end shows the first thing that went wrong.
// The file names are relative and therefore lie in the working folder. The layout is waited for,
// up to the default limit of runGraphLayout, and the window does not react meanwhile.
void MainWnd::showComponentGraph()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    const QString dot = QStringLiteral("component_graph_tmp.dot");
    const QString ps = QStringLiteral("component_graph_tmp.ps");
    const TSColors& colors = ColorOptions::instance().colors;
    const auto colourOf = [&colors](int material) {
        return std::array<int, 3>{colors.getMaterialColor(material, 0), colors.getMaterialColor(material, 1),
                                  colors.getMaterialColor(material, 2)};
    };
    QString failure;
    if (!toolGraph(*vg, true)->writeGraphviz(dot.toStdString(), colourOf))
        failure = QStringLiteral("Could not write ") + dot;
    if (failure.isEmpty())
        failure = runGraphLayout(dot, ps);
    if (failure.isEmpty())
        failure = openPostScriptViewer(ps);
    if (!failure.isEmpty())
        messageBoxWarning(this, QStringLiteral("Show Component-Graph"), failure, MsgOk, MsgOk);
}

void MainWnd::testComponentGraphNew()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    std::array<bool, 16> fluid{};
    // Only material 0 counts as fluid here; the other 15 entries stay false from the
    // initialisation.
    fluid[0] = true;
    int closedPoresId = -1;
    checkConnectivityMarkClosed(*vg, {1, 1, 1, 1, 4, 5}, fluid, 0, closedPoresId);
    // The statistics are gathered before the change is announced, so that whatever the
    // notification refreshes finds the new numbers. The other tools that edit the grid here and
    // call gatherStatistics() keep the same order.
    vg->gatherStatistics();
    TS::instance().notifyVGModified(false);
}

void MainWnd::testFiberParameterEstimatorCmd()
{
    FiberParameterEstimatorCmd cmd;
    Cmd::runInGui(cmd, true, QString());
}

// Sets each component of material 1 that touches no component of material 2 back to material 0.
// The menu text calls them red and green, but the code goes by the numbers and not by the colours
// on the screen. The grid is changed in place, and the number of removed components goes to the
// log.
void MainWnd::removeNonOverlapping()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    const std::unique_ptr<ComponentGraph> graph = toolGraph(*vg, true);
    logDebug("graph computed\n");
    const std::vector<ComponentGraph::Component>& components = graph->getComponents();
    int removed = 0;
    for (const ComponentGraph::Component& c : components) {
        if (c.colour != 1)
            continue;
        // The first part of a neighbour entry is an index into the component list. Entries with a
        // negative index or one past the end name no component and are passed over.
        const bool touchesGreen = std::any_of(c.neighbours.begin(), c.neighbours.end(), [&components](const auto& n) {
            return n.first >= 0 && static_cast<std::size_t>(n.first) < components.size()
                   && components[static_cast<std::size_t>(n.first)].colour == 2;
        });
        if (!touchesGreen) {
            graph->assignComponent(c, 0, nullptr);
            ++removed;
        }
    }
    logMessage("%d components removed\n", removed);
    vg->gatherStatistics();
    TS::instance().notifyVGModified(false);
}

void MainWnd::showVoxelSelectionDlg(bool)
{
    m_voxelSelectionDialog->show();
    m_voxelSelectionDialog->move(x() + width() - m_voxelSelectionDialog->width() - 15, y() + 25);
}

void MainWnd::showTADSelectionDlg(bool)
{
    m_tadSelectionDialog->show();
    m_tadSelectionDialog->move(x() + width() - m_tadSelectionDialog->width() - 15, y() + 25);
}

void MainWnd::testSkeletonizer()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    Skeletonizer(*vg).thin();
    TS::instance().notifyVGModified(false);
}

void MainWnd::testSkeletonAnalyzer()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    // Edges of at least 5 interior voxels replace the structure, nodes left out.
    std::shared_ptr<VG> edges;
    {
        // The graph ends with this block, before copyFrom overwrites the grid it was built on. The
        // rendered edges are held by a shared pointer and live on.
        SkeletonGraph graph(*vg);
        graph.build();
        edges = graph.renderEdges(5);
    }
    // The thinning inside the build announced a change; the grid may have been replaced.
    if (VG* current = TS::instance().getVG()) {
        current->copyFrom(*edges);
        current->gatherStatistics();
        TS::instance().notifyVGModified(false);
    }
}

// Keeps the one component that contains the voxel 26, 68, 18 and sets all others to material 0. If
// no component contains that voxel, for example because the grid is smaller, everything is set to
// 0. The voxels of each component are collected for the test, so large structures take time.
void MainWnd::fazoltTestFunc()
{
    VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    const std::unique_ptr<ComponentGraph> graph = toolGraph(*vg, false);
    logDebug("graph computed\n");
    const std::array<std::uint16_t, 3> kept{26, 68, 18};
    for (const ComponentGraph::Component& c : graph->getComponents()) {
        const std::vector<std::array<std::uint16_t, 3>> voxels = graph->collectVoxels(c);
        if (std::find(voxels.begin(), voxels.end(), kept) == voxels.end())
            graph->assignComponent(c, 0, nullptr);
    }
    vg->gatherStatistics();
    TS::instance().notifyVGModified(false);
}

void MainWnd::testResultNorm()
{
    ComputeResultNormCmd cmd;
    SettingsMap& current = SettingsStore::instance().current;
    // Under the command's own name ("Substrel:ComputeResultNorm"): that is
    // where it reads its parameters, so a "Doridudez:" key would be ignored.
    current.setPrefix(cmd.getName());
    current.put(QStringLiteral("ResultFileName"), QStringLiteral("results.tsr"));
    current.resetPrefix();
    Cmd::runInGui(cmd, true, QString());
}

void MainWnd::output_op()
{
    // Loads the current settings into the widgets, then shows (not modal).
    m_viewDialog->show();
}

void MainWnd::color_op()
{
    m_colorsDialog->show();
}

void MainWnd::ShowColorDialog()
{
    // The colour-map editor on the map of the 2D result view.
    std::unique_ptr<QDialog> dialog(newColorDialog(Renderer2D::instance().contourView().colorSettings(), this));
    dialog->setWindowTitle(QStringLiteral("Color Dialog"));
    dialog->exec();
}

void MainWnd::ShowVideoDialog2016()
{
    m_videoDialog2016->show();
}

void MainWnd::ShowKeyFrameDialog()
{
    KeyFrameDialogx dialog(100);
    dialog.exec();
}

void MainWnd::analyzeMatrix()
{
    const QString file =
        selectFile(QStringLiteral("Analyze File"), QStringLiteral("Kestrane Result Files (*.krf)"), nullptr, this);
    if (file.isEmpty())
        return;
    AnalyzeMatrixCmd command(file);
    Cmd::runInGui(command, true, QString());
}

void MainWnd::editStatusOptions()
{
    GeoRevDLG dialog(QStringLiteral("StatusBox:REVDialog"), QStringLiteral("Reset Voxel Length"));
    dialog.exec();
}

void MainWnd::physicParameters()
{
    // Every property kind; no chosen fluid and no porous fluids outside a simulation.
    PhysicsDLG dialog(true, true, true, true, true, true, true, false, false);
    dialog.exec();
}

void MainWnd::editMaterialDataBase()
{
    DataBaseDlg dialog(this);
    dialog.exec();
}

void MainWnd::editQVdataBase()
{
    // Whatever leaves the editor (command errors are standard exceptions
    // too) closes it, as it goes with this scope, and is reported here.
    try {
        QV_DBdialog dialog(this);
        dialog.exec();
    } catch (const std::exception& e) {
        messageBoxCritical(this, QStringLiteral("DataBaseError"), QStringLiteral("Error in Database. Check debug Output."),
                           MsgOk, MsgOk);
        logDebug("%s\n", e.what());
    }
}

void MainWnd::editExpertSettings()
{
    ExpertSettingsDialog dialog(this);
    dialog.exec();
}

void MainWnd::about()
{
    aboutDlg dialog(false, this, true);
    dialog.exec();
}

// Uses the same dialog as about(); the first argument selects the acknowledgements.
void MainWnd::tpSoftware()
{
    aboutDlg dialog(true, this, true);
    dialog.exec();
}

// Checking "Navigate" unchecks "Paint Mode" in the exclusive mouse group. The rest, hiding the
// dialog and announcing the change, is then done by setMouseModePaint(false).
void MainWnd::editFinClicked()
{
    logDebug("Edit Finished Clicked.\n");
    action(QStringLiteral("Navigate"))->setChecked(true);
}

void MainWnd::set3DAspectRatioToNone()
{
    // Mode 0 stands for no fixed ratio, and 1, 2 and 3 for 1:1, 4:3 and 16:9 in the slots that
    // follow. If the 3D view is not set yet or is no such frame, the call has no effect.
    if (auto* frame = qobject_cast<AspectRatioWidget*>(m_view3D))
        frame->setAspectMode(0);
}

void MainWnd::set3DAspectRatioTo1By1()
{
    if (auto* frame = qobject_cast<AspectRatioWidget*>(m_view3D))
        frame->setAspectMode(1);
}

void MainWnd::set3DAspectRatioTo4By3()
{
    if (auto* frame = qobject_cast<AspectRatioWidget*>(m_view3D))
        frame->setAspectMode(2);
}

void MainWnd::set3DAspectRatioTo16By9()
{
    if (auto* frame = qobject_cast<AspectRatioWidget*>(m_view3D))
        frame->setAspectMode(3);
}

// ----------------------------------------------------------- running

void MainWnd::stepAsideForRun()
{
    // Brings the start page forward and hides the controls of the checked view. The check mark
    // itself stays, so endModuleRun can return to the same view.
    showSplash(true);
    m_fullScreen->setEnabled(false);
    action(QStringLiteral("Results"))->setEnabled(TS::hasVolumeFields());
    if (m_show3D->isChecked())
        show3DView(false);
    else if (m_show2D->isChecked())
        show2DView(false);
    m_fullScreen->setEnabled(false);
    refreshVideoChoices();
}

// The page is pinned before the view steps aside, so that view updates caused by the run leave it
// in front. Each call needs its endModuleRun, which is what removes the pin.
void MainWnd::beginModuleRun(const QString& module)
{
    setSplashScreen(module, true);
    stepAsideForRun();
}

void MainWnd::endModuleRun(const QString&)
{
    setSplashScreen(QStringLiteral("Tessaro"), false);
    if (TS::instance().getVG()) {
        // The pinned start page kept the statistics of a structure that the
        // run may have replaced.
        update3DStats();
        update2DStats();
        showSplash(false);
        m_fullScreen->setEnabled(true);
        showView(true);
    } else {
        stepAsideForRun();
    }
}

// Collects everything that is hidden into one question, so the user is asked once and not for each
// item. If nothing is hidden there is no box.
void MainWnd::refresh()
{
    VarBool& shown3D = Renderer3D::instance().structure.shown();
    VarBool& shown2D = Renderer2D::instance().structureRenderer().shown();
    TSVisibility& visibility = ColorOptions::instance().visibility;
    QString text;
    // The structure counts as invisible only if both views hide it; one hidden view is taken as a
    // choice and not mentioned.
    if (!shown3D.value() && !shown2D.value())
        text += QStringLiteral("The structure is set to be invisible.\n\n");
    // Starts at 1, so material 0 is not looked at, and pore materials are left out as well, since
    // it is normal for them not to be drawn.
    for (int id = 1; id < TS::MaterialCount; ++id)
        if (!TS::instance().isPoreMaterial(id) && !visibility.isVisible(id))
            text += QStringLiteral("Solid/Porous material with ID ") + twoDigitMaterialID(id)
                    + QStringLiteral(" is invisible.\n\n");
    if (text.isEmpty())
        return;
    text += QStringLiteral("Should it be set to visible?");
    if (messageBoxQuestion(this, QStringLiteral("Visibility Options"), text, MsgYes | MsgNo, MsgNo) != MsgYes)
        return;
    // A yes makes every material from 1 up visible, pore materials included, and not only the ones
    // listed in the question.
    for (int id = 1; id < TS::MaterialCount; ++id)
        visibility.setVisible(id, true);
    shown3D.set(true);
    shown2D.set(true);
}

// Brings the entries in line with whether a structure is there. Unlike updateStructure it keeps
// the component count, the meshes and the selected tab.
void MainWnd::refreshStructureControls()
{
    const bool present = TS::instance().getVG() != nullptr;
    setStructureItemsEnabled(present);
    m_viewFeatures->setEnabled(present);
    updateView();
}

void MainWnd::raiseAfterProgress(QWidget* window)
{
    m_progress->raiseAfterProgress(window);
}

// ------------------------------------------------------------- macros

void MainWnd::setMacroRecording(bool recording)
{
    emit MacroRecording(recording);
}

// Only displays a recording that is already running: the two entries change places and the menu
// title and status line are marked. endMacroRecording, by contrast, stops the recorder itself
// before it turns the display back.
void MainWnd::macroRecordingStarted()
{
    m_endRecording->setEnabled(true);
    m_startRecording->setEnabled(false);
    m_macroMenu->setTitle(QStringLiteral("Macro (*rec)"));
    statusBar()->showMessage(QStringLiteral("Macro (*rec)"));
    setMacroRecording(true);
}

void MainWnd::endMacroRecording()
{
    MacroRecorder::instance().stop();
    m_endRecording->setEnabled(false);
    m_startRecording->setEnabled(true);
    m_macroMenu->setTitle(QStringLiteral("Macro"));
    statusBar()->clearMessage();
    setMacroRecording(false);
}

void MainWnd::startMacroRecording()
{
    // The dialog starts the recording itself when accepted.
    MacroStartDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        macroRecordingStarted();
}

void MainWnd::convertMacro()
{
    // A window of its own, not one of the main window's.
    MacroConvertDialog dialog(nullptr);
    dialog.exec();
}

void MainWnd::executeMacro()
{
    // Its show refreshes the lists first.
    m_macroExeDialog->show();
}

void MainWnd::ShowSessionMacroDialog()
{
    // Made at the first use and kept from then on, so later calls show the same window again.
    if (!m_sessionDialog)
        m_sessionDialog = new SessionMacroDialog(this);
    // Refills from the session macro, then shows.
    m_sessionDialog->show();
}

void MainWnd::editMacroOptions()
{
    PreferencesDialog dialog(this);
    dialog.exec();
}

void MainWnd::execPython(QString path)
{
    if (path.isEmpty())
        return;
    // Kept as an absolute path, so that running the script again still finds it after the working
    // folder has changed.
    lastPythonScript = QFileInfo(path).absoluteFilePath();
    reExecPython();
}

void MainWnd::execPython()
{
    const QString chosen = selectFile(QStringLiteral("Python"), QStringLiteral("Python script (*.py)"), nullptr, this);
    if (chosen.isEmpty())
        return;
    lastPythonScript = QFileInfo(chosen).absoluteFilePath();
    // A chosen file that is not there would only ask again.
    if (QFileInfo::exists(lastPythonScript))
        runScriptShowingErrors(lastPythonScript);
}

// Runs the last script again and asks for one if there is none or its file is gone. execPython()
// starts the chosen script itself and does not come back here, so the two cannot call each other
// in a circle.
void MainWnd::reExecPython()
{
    if (lastPythonScript.isEmpty() || !QFileInfo::exists(lastPythonScript)) {
        execPython();
        return;
    }
    runScriptShowingErrors(lastPythonScript);
}

namespace {

// Replaying the session may fail (a file it reads is gone): the user learns why.
void sessionStep(QWidget* parent, const QString& what, void (SessionMacro::*step)())
{
    // Without a session macro there is nothing to step through, and the click has no effect.
    SessionMacro* session = SessionMacro::instance();
    if (!session)
        return;
    try {
        (session->*step)();
    } catch (const std::exception& error) {
        messageBoxWarning(parent, what, QString::fromUtf8(error.what()), MsgOk, MsgOk);
    }
}

}  // namespace

void MainWnd::Undo()
{
    sessionStep(this, QStringLiteral("Undo"), &SessionMacro::undo);
}

void MainWnd::Redo()
{
    sessionStep(this, QStringLiteral("Redo"), &SessionMacro::redo);
}

void MainWnd::setRemoteDialogRunner(RemoteDialogRunner runner)
{
    m_remoteRunner = std::move(runner);
    // An empty runner greys the entry again. The member is tested because the parameter has been
    // moved from.
    m_remote->setEnabled(static_cast<bool>(m_remoteRunner));
}

void MainWnd::StartTCPIP()
{
    if (m_remoteRunner)
        m_remoteRunner(this);
}

void MainWnd::DepthOverlay()
{
    RcInterface* rc = RcInterface::instance();
    rc->depthOverlay = !rc->depthOverlay;
    // Changing the flag alone repaints nothing, so the 3D view is told to update.
    GLWidget::instance()->slotUpdate();
}

}  // namespace tessaro
