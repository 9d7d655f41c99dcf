#include "app/main/Startup.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/CmdQueueRunner.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/core/TS.h"
#include "app/generalcommands/ChangeProjCmd.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/PreferencesCmd.h"
#include "app/generalcommands/SaveCmd.h"
#include "app/generalcommands/SetExpertSettingsCmd.h"
#include "app/main/CommandLine.h"
#include "app/main/MacroActions.h"
#include "gui/widgets/VoxelStatsComboBox.h"
#include "gui/results/plots/LegacyPlots.h"
#include "gui/results/plots/ResultPlotsWidget.h"
#include "gui/results/postprocessing/PostProcessingWidget.h"
#include "gui/results/viewer/ResultPageBuilders.h"
#include "gui/results/viewer/ResultViewer.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/ModulePanelTable.h"
#include "app/main/View3DSceneHost.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/SessionMacro.h"
#include "app/scripting/PyAPI.h"
#include "app/scripting/ScriptingCommandTable.h"
#include "app/remote/commands/RemoteCommandTable.h"
#include "app/remote/dialogs/CameraPoseInstall.h"
#include "app/widgets/WidgetHosts.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "gui/mainwindow/MainWnd.h"
#include "core/startup/FileDialogs.h"
#include "view/viewers/colormaps/editor/InstallColorDialog.h"
#include "modules/materialdb/dialogs/DataBaseDlg.h"
#include "modules/materialdb/dialogs/SetAllFluidsDialog.h"
#include "gui/mainwindow/UpdateCheck.h"
#include "core/results/commands/LoadTadCmd.h"
#include "gui/results/viewer/ResultViewerWindows.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/mesh/host/STLDrawableHost.h"
#include "view/viewers/particles/pages/ParticlesLoadHost.h"
#include "solverrun/process/ConProgressBar.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/resources/BuiltinDefaults.h"
#include "structure/fields/VolumeFieldLoad.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "view/host/AppViewHost.h"
#include "view/overlays/drawables/OverlayDrawables3D.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"
#include "view/viewers/particles/drawable/ParticlesDrawable.h"
#include "view/viewers/lic/drawable/LIC.h"
#include "view/viewers/streamlines/drawable/StreamLines.h"
#include "view/viewers/tensors/drawable/TensorRenderer.h"
#include "view/view3d/Logo3D.h"
#include "view/view3d/Renderer3D.h"
#include "view/view3d/VGDrawable.h"
#include "view/state/ColorOptions.h"
#include "app/scripting/dialogs/PyDialogHost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QPointer>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>

namespace tessaro {

namespace {

// Removes this run's expert settings files on every way out.
struct OwnExpertSettingsRemoval
{
    OwnExpertSettingsRemoval() = default;
    ~OwnExpertSettingsRemoval() { Config::instance().removeOwnExpertSettings(); }
    OwnExpertSettingsRemoval(const OwnExpertSettingsRemoval&) = delete;
    OwnExpertSettingsRemoval& operator=(const OwnExpertSettingsRemoval&) = delete;
};

// The 3D view's export host for the run (and the colour tables of the CAD
// export and the structure save in every run), uninstalled on every way out.
class SceneHostInstall
{
public:
    explicit SceneHostInstall(bool install)
    {
        // The CAD export colours the materials as the views do, also in a
        // run without a window.
        CadExportHost::installMaterialColors([](int material, int channel) {
            return int(ColorOptions::instance().colors.getMaterialColor(material, channel));
        });
        // So do the colour files of the structure save.
        SaveCmd::installMaterialColors([](int material, int channel) {
            return int(ColorOptions::instance().colors.getMaterialColor(material, channel));
        });
        if (install) {
            SceneExportHost::install(&m_host);
            MeshDisplayHost::install(&m_host);
            CadExportHost::install(&m_host);
        }
    }
    ~SceneHostInstall()
    {
        if (SceneExportHost::instance() == &m_host)
            SceneExportHost::install(nullptr);
        if (MeshDisplayHost::instance() == &m_host)
            MeshDisplayHost::install(nullptr);
        if (CadExportHost::instance() == &m_host)
            CadExportHost::install(nullptr);
        CadExportHost::installMaterialColors({});
        SaveCmd::installMaterialColors({});
    }
    SceneHostInstall(const SceneHostInstall&) = delete;
    SceneHostInstall& operator=(const SceneHostInstall&) = delete;

private:
    View3DSceneHost m_host;
};

// Installs the result windows in the core for the run and, on every way out,
// closes them while the application still exists.
class ResultWindowsInstall
{
public:
    ResultWindowsInstall(TS& core, bool windowMode)
        : m_core(core)
    {
        if (windowMode)
            m_core.setResultViewerFactory(&m_windows);
    }
    ~ResultWindowsInstall()
    {
        m_core.clearResults();
        m_core.setResultViewerFactory(nullptr);
        // The viewers go deferred, and the event loop has ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ResultWindowsInstall(const ResultWindowsInstall&) = delete;
    ResultWindowsInstall& operator=(const ResultWindowsInstall&) = delete;

private:
    TS& m_core;
    ResultViewerWindows m_windows;
};

// The main window's Undo and Redo follow the session's stacks.
void connectSessionActions(MainWnd& window, SessionMacro& session)
{
    QObject::connect(&session, &SessionMacro::undoEnabledChanged, &window, &MainWnd::setUndoEnabled);
    QObject::connect(&session, &SessionMacro::redoEnabledChanged, &window, &MainWnd::setRedoEnabled);
    window.setUndoEnabled(session.isUndoEnabled());
    window.setRedoEnabled(session.isRedoEnabled());
}

std::function<QWidget*()>& mainWindowFactory()
{
    static std::function<QWidget*()> factory;
    return factory;
}

void print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The old desktop style is gone from current Qt: Fusion is its stand-in.
void setPlastiqueStyle()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void setGuiFont(QApplication& app)
{
    QFont font;
    font.setStyleStrategy(QFont::PreferMatch);
    font.fromString(QStringLiteral("Sans,-1,10,5,50,0,0,0,0,0"));
    int size = 9;
    SettingsMap& current = SettingsStore::instance().current;
    const QString key = QStringLiteral("Tessaro:OutputOptions:GUIFontSize");
    if (current.contains(key))
        size = std::clamp(current.getInt(key), 6, 20);
    logDebug("The GUI font size is %d.\n", size);
    font.setPointSize(size);
    app.setFont(font);
}

bool sameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(QDir(a).absolutePath()))
           == QDir::cleanPath(QDir::fromNativeSeparators(QDir(b).absolutePath()));
}

// A platform that shows nothing (offscreen, minimal). The toolkit's OpenGL
// widget is unsupported there even where a context can be made (offscreen
// reaches GLX through a display named in DISPLAY), so a context probe does
// not tell whether a shown window is safe.
bool headlessPlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

void setMainWindowFactory(std::function<QWidget*()> factory)
{
    mainWindowFactory() = std::move(factory);
}

// The plot pages and post-processing panels live above the viewer's library.
void installResultPageBuilders()
{
    ResultPageBuilders& builders = ResultPageBuilders::instance();
    builders.plots = [](const SettingsMap& map) -> QWidget* { return new ResultPlotsWidget(map); };
    builders.legacyPlots = [](ResultViewer* viewer, const ResultPage& page) {
        return buildLegacyPlots(viewer, page);
    };
    builders.postProcessingPanel = [](const ResultPage& page) -> QWidget* {
        PostProcessingWidget* panel = createPostProcessingWidget(page);
        if (panel) {
            SettingsMap map = page.postProcessingMap;
            panel->loadParameters(map);
        }
        return panel;
    };
}

QWidget* createMainWindow()
{
    registerModulePanels();
    registerViewControls();
    QWidget* window = mainWindowFactory() ? mainWindowFactory()() : nullptr;
    if (!window)
        window = new MainWnd;
    setProgramMainWindow(window);
    if (auto* main = qobject_cast<MainWnd*>(window)) {
        main->setViewWidgets(ImageScrollArea::instance(), AspectRatioWidget::instance());
        // A statistics box refreshes the view controls' status: 3D, then slice.
        const QPointer<MainWnd> guarded(main);
        VoxelStatsComboBox::setStatusRefresh([guarded] {
            if (guarded) {
                guarded->update3DStats();
                guarded->update2DStats();
            }
        });
        installColorDialog();
    }
    return window;
}

ViewDrawables3D::ViewDrawables3D()
    : surface(std::make_unique<VGDrawable>(Renderer3D::instance().surface)),
      overlays(OverlayDrawables3D::createForRenderer3D()),
      meshes(std::make_unique<STLDrawable>(Renderer3D::instance().stl)),
      tensors(std::make_unique<TensorRenderer>(Renderer3D::instance().tensor)),
      particles(std::make_unique<ParticleVis::ParticlesDrawable>(ParticleVis::ParticlesState::instance())),
      streamlines(std::make_unique<StreamLines>(Renderer3D::instance().streamline)),
      lic(std::make_unique<LIC>(Renderer3D::instance().lic)),
      logo(std::make_unique<Logo3D>(Renderer3D::instance().logo))
{
}

ViewDrawables3D::~ViewDrawables3D() = default;

bool loadStartupStructure(const QString& path)
{
    LoadFileCmd cmd;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(cmd.getName());
    current.put(QStringLiteral("FileName"), path);
    current.resetPrefix();
    if (cmd.prepare(true) && cmd.execute())
        return true;
    logMessage("%s\n", cmd.getErrorMessage().toUtf8().constData());
    return false;
}

bool loadStartupObjects(const QString& path)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.push(QStringLiteral("Tessaro:LoadTadFile"));
    current.put(QStringLiteral("TADFileName"), path);
    current.pop(2);
    LoadTadCmd cmd;
    if (cmd.prepare(true) && cmd.execute())
        return true;
    logMessage("%s\n", cmd.getErrorMessage().toUtf8().constData());
    return false;
}

int assembleQueue(const StartupOptions& options, CmdQueue& queue)
{
    if (options.macroFiles.isEmpty())
        return 0;
    const int checkLevel = options.checkOnly ? 1 : 2;
    int exitCode = 0;
    try {
        for (const QString& file : options.macroFiles) {
            if (file.endsWith(QLatin1String(".tmc"), Qt::CaseInsensitive)
                || file.endsWith(QLatin1String(".inc"), Qt::CaseInsensitive)) {
                MacroFile macro;
                macro.load(file);
                logMessage("executing tmc file %s\n", file.toUtf8().constData());
                queue.parse(macro.expandWithDefaults(), macro.release(), checkLevel);
            } else if (file.endsWith(QLatin1String(".py"))) {
                SettingsMap map;
                map.put(QStringLiteral("FileName"), file);
                map.push(makeIdentifierFromFileName(file));
                SettingsMap variables = options.variables;
                variables.resetPrefix();
                map.merge(&variables);
                map.pop(1);
                queue.addCommand(QStringLiteral("Tessaro:ExecutePython"), map, checkLevel);
            } else {
                logMessage("\nUnexpected file '%s' in macro exection (not .tmc, .inc or .py)\n",
                           file.toUtf8().constData());
                exitCode = 1;
            }
        }
        if (!options.createStructureFile.isEmpty()) {
            SettingsMap map;
            map.put(QStringLiteral("FileName"), options.createStructureFile);
            queue.addCommand(QStringLiteral("Tessaro:SaveFile"), map, checkLevel);
        }
    } catch (const CmdError& error) {
        printCommandLineError(error, QStringLiteral("ERR_CHECK"), QStringLiteral("Macro check terminated with error:"));
        exitCode = 2;
        queue.clear();
    }
    if (exitCode != 0 || options.checkOnly)
        queue.clear();
    return exitCode;
}

int runApplication(int argc, char** argv)
{
    StartupOptions options;
    allocateConsole();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.isEmpty()) {
        if (const auto info = handleInfoOptions(arguments.first())) {
            // The help text stays in the terminal the program was started
            // from, so no pause is needed to keep a console window readable.
            print(info->text);
            return info->exitCode;
        }
    }
    if (const auto error = parseCommandLine(arguments, options)) {
        print(error->text);
        return error->exitCode;
    }

    std::unique_ptr<QCoreApplication> app;
    if (options.gui) {
        app = std::make_unique<QApplication>(argc, argv);
        setPlastiqueStyle();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    // The message boxes and file dialogs that every layer asks for are Qt's
    // from here to the end of the run.
    struct WidgetHostsInstall
    {
        WidgetHostsInstall() { installWidgetHosts(); }
        ~WidgetHostsInstall() { uninstallWidgetHosts(); }
    } widgetHosts;

    Config& config = Config::instance();
    config.setMode(options.gui, options.interactive);
    if (!config.folderErrorText().isEmpty()) {
        print(config.folderErrorText());
        return 1;
    }
    config.checkStartupSettings();
    if (!SettingsStore::instance().load())
        return BuiltinDefaults::corruptExitCode;
    if (options.gui)
        setGuiFont(*static_cast<QApplication*>(app.get()));
    PythonInterpreter::instance();

    config.openLogFile(options.logFile);
    logMessage("## interactive mode = %s\n", options.interactive ? "true" : "false");
    for (const char* folder : {"UMAT", "UDF", "SonivarDataBase", "MaterialDataBase"})
        config.syncDataFolder(QString::fromLatin1(folder));
    config.syncUserMacros();
    config.syncDataFolder(QStringLiteral("ExpertSettings"));
    config.syncDataFolder(QStringLiteral("ViewSettings"));
    config.removeOldExpertSettings();
    // The run's expert settings file lives as long as the run.
    const OwnExpertSettingsRemoval expertSettingsRemoval;

    addEveryCommand();

    // The core reads its materials from the settings loaded above; from now on
    // the structure layer reaches it through its two host interfaces.
    TS& core = TS::instance();
    ConstituentMaterialsHost::install(&core);
    core.setParticlesClearer([] { ParticleVis::ParticlesState::instance().clear(); });
    setCurrentVolumeFieldHost(&core);
    // The view commands and the scripting module reach the views through it.
    static AppViewHost views;
    ViewHost::install(&views);
    // Only a window has a 3D view to export from.
    const SceneHostInstall sceneHost(options.gui);
    // The pose command reaches a camera only where there is a window.
    if (options.gui)
        installCameraPoseHost();
    // Scripts build dialogs only where a window can show them.
    static PyDialogHost scriptDialogs;
    ScriptDialogHost::install(options.gui ? &scriptDialogs : nullptr);
    // The material chooser edits the data base only where a window can show the editor.
    static DataBaseDlgHost materialEditor;
    DataBaseEditorHost::install(options.gui ? &materialEditor : nullptr);
    // The materials panel's "Set all Fluids to ..." asks through a dialog.
    static SetAllFluidsDialogHost setAllFluids;
    SetAllFluidsHost::install(options.gui ? &setAllFluids : nullptr);
    // The load command fills the particle display only where a window shows it.
    static ParticlesLoadHost particleLoader(ParticleVis::ParticlesState::instance(), [] {
        if (auto* window = dynamic_cast<MainWnd*>(WindowHost::instance()))
            window->to3DAnimView();
    });
    ParticleLoadHost::install(options.gui ? &particleLoader : nullptr);
    // The STL commands show surfaces only where a window has the 3D view.
    static STLDrawableHost stlSurfaces;
    StlSurfaceHost::install(options.gui ? &stlSurfaces : nullptr);

    // Step 16: their success is ignored.
    auto preferences = std::make_unique<PreferencesCmd>();
    preferences->execute();
    auto expertSettings = std::make_unique<SetExpertSettingsCmd>();
    expertSettings->execute();

    core.initProjectFolder();
    if (!options.structureFile.isEmpty() || !options.objectFile.isEmpty() || !options.resultFilePath.isEmpty()
        || !options.macroFiles.isEmpty()) {
        const QString folder = sameFolder(config.getStartFolder(), getInstallationFolder())
                                   ? config.getDefaultProjectFolder()
                                   : config.getStartFolder();
        setProjectFolder(folder);
        QDir::setCurrent(folder);
    }
    if (options.stereoMode != -1)
        SettingsStore::instance().current.put(QStringLiteral("Tessaro:OutputOptions:Stereo"), options.stereoMode);

    // Result windows exist only in window mode; without the factory the core
    // keeps null viewer entries.
    ResultWindowsInstall resultWindows(core, options.gui);
    installResultPageBuilders();

    std::unique_ptr<QWidget> mainWindow;
    // The 3D drawables draw into the window's view: they go before it.
    std::unique_ptr<ViewDrawables3D> viewDrawables;
    if (options.gui) {
        QWidget* window = createMainWindow();
        mainWindow.reset(window);
        viewDrawables = std::make_unique<ViewDrawables3D>();
        // On a headless platform, with or without OpenGL, Qt's compositor
        // crashes flushing a shown window that holds the 3D view: the window
        // stays off the screen there, as without interaction, and the view
        // goes on without a context.
        if (!options.interactive || headlessPlatform())
            window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        QObject::connect(static_cast<QApplication*>(app.get()), &QGuiApplication::lastWindowClosed, app.get(),
                         &QCoreApplication::quit);
    }

    auto updateCheck = std::make_unique<UpdateCheck>(nullptr);
    const QString checkKey = QStringLiteral("Tessaro:Preferences:Update:CheckForUpdates");
    SettingsMap& settings = SettingsStore::instance().current;
    if (options.gui && settings.contains(checkKey) && settings.getBool(checkKey))
        updateCheck->check();

    config.removeOldSessionMacros();
    // The session macro with undo and redo exists in window mode only; it
    // registers itself with the command framework.
    std::unique_ptr<SessionMacro> session;
    if (options.gui) {
        session = std::make_unique<SessionMacro>();
        session->setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true, QString()); });
        if (MainWnd* window = MainWnd::instance()) {
            connectSessionActions(*window, *session);
            connectMacroActions(*window);
        }
    }

    if (!options.structureFile.isEmpty() && !loadStartupStructure(options.structureFile))
        return 1;
    if (!options.objectFile.isEmpty() && !loadStartupObjects(options.objectFile))
        return 1;
    if (!options.resultFilePath.isEmpty()) {
        // Without a window there is no viewer to show it in: the core keeps
        // the page only.
        if (MainWnd* window = MainWnd::instance())
            window->loadResult(options.resultFilePath);
        else
            openResultFile(options.resultFilePath);
    }

    auto queue = std::make_unique<CmdQueue>();
    const int queueCode = assembleQueue(options, *queue);

    std::unique_ptr<ConProgressBar> progressBar;
    if (options.progressBars && !(options.gui && options.interactive)) {
        progressBar = std::make_unique<ConProgressBar>();
        QObject::connect(&ProgressData::instance(), &ProgressData::changed, progressBar.get(),
                         &ConProgressBar::showProgress);
    }
    if (!options.interactive)
        queue->addCommand(QStringLiteral("Tessaro:Terminate"), SettingsMap(), Release2015, 2);

    auto* runner = new CmdQueueRunner(std::move(queue), true);
    QTimer::singleShot(0, runner, &CmdQueueRunner::run);
    const int loopCode = app->exec();
    // However the loop ended, a recording gets its closing lines.
    if (MacroRecorder::isRecording())
        MacroRecorder::instance().stop();

    progressBar.reset();
    updateCheck.reset();
    session.reset();
    setProgramMainWindow(nullptr);
    VoxelStatsComboBox::setStatusRefresh(nullptr);
    viewDrawables.reset();
    mainWindow.reset();
    preferences.reset();
    expertSettings.reset();
    core.clearResults();
    setCurrentVolumeFieldHost(nullptr);
    ConstituentMaterialsHost::install(nullptr);
    ViewHost::install(nullptr);
    uninstallCameraPoseHost();
    ScriptDialogHost::install(nullptr);
    DataBaseEditorHost::install(nullptr);
    SetAllFluidsHost::install(nullptr);
    ParticleLoadHost::install(nullptr);
    StlSurfaceHost::install(nullptr);
    return queueCode != 0 ? queueCode : loopCode;
}

}  // namespace tessaro
