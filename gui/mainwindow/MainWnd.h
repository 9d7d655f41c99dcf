#pragma once

#include "gui/windowhost/WindowHost.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QGridLayout;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QToolButton;

namespace tessaro {

class ColorsDialog;
class EditDialog;
class VideoDialog2016;
class ComponentGraph;
class ViewOptions;
class LastProjDirMenu;
class MacroExeDialog;
class SessionMacroDialog;
class ProgressDialog;
class RenderMenu;
class StatusBox;
class TADSelectionDialog;
class VarBool;
class VideoDialog;
class ViewDialog;
class ViewStatusMenu;
class VoxelSelectionDialog;

// The one main window of window mode. The left pane holds the status panel
// and the module panels stacked in one cell, the right pane the view-control
// tabs above the view cell (start page, 2D view, 3D view). Every user command
// is an action made once; menus and toolbars only arrange them. Entries whose
// dialog or command is not part of this build stay disabled until start-up
// installs a handler for them.
class MainWnd : public WindowHost
{
    Q_OBJECT

public:
    MainWnd();
    ~MainWnd() override;

    // Null outside window mode.
    static MainWnd* instance();

    static constexpr int panelWidth = 250;

    ProgressDialog* progressDialog() const { return m_progress; }
    void raiseAfterProgress(QWidget* window) override;
    QAction* show2DViewAction() const override { return m_show2D; }
    QAction* show3DViewAction() const override { return m_show3D; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QAction* preferencesAction() const { return m_preferences; }
    void setUndoEnabled(bool enabled);
    void setRedoEnabled(bool enabled);

    QMenu* macroMenu() const { return m_macroMenu; }
    QAction* executeMacroAction() const { return m_executeMacro; }
    QAction* sessionMacroAction() const { return m_sessionMacro; }
    QAction* startRecordingAction() const { return m_startRecording; }
    QAction* endRecordingAction() const { return m_endRecording; }
    QAction* convertMacroAction() const { return m_convertMacro; }
    QAction* rerunScriptAction() const { return m_rerunScript; }
    QAction* remoteAction() const { return m_remote; }

    // The script run last (absolute path); empty until one ran.
    QString lastPythonScript;

    using RemoteDialogRunner = std::function<void(QWidget* parent)>;
    void setRemoteDialogRunner(RemoteDialogRunner runner);

    // The 2D and 3D views as pages of the view cell beside the start page.
    // The views are made by whoever links them.
    void setViewWidgets(QWidget* view2D, QWidget* view3D);
    QWidget* currentPage() const;
    QTextBrowser* startPage() const { return m_startPage; }
    QStackedWidget* viewCell() const { return m_pages; }

    // Any action of the window by its text as created (menu notation).
    QAction* action(const QString& text) const { return m_actions.value(text); }
    // An entry whose dialog or command lives above the window: the handler
    // runs on trigger and the entry becomes enabled.
    void installEntry(const QString& text, std::function<void()> handler);
    QWidget* modulePanel(const QString& word) const { return m_panels.value(word); }
    QActionGroup* moduleGroup() const { return m_moduleGroup; }
    const std::vector<QWidget*>& modulePanels() const { return m_panelList; }
    StatusBox* statusBox() const { return m_statusBox; }
    QWidget* leftPane() const { return m_leftPane; }
    QWidget* rightPane() const { return m_rightPane; }
    QTabWidget* tabs3D() const { return m_tabs3D; }
    QTabWidget* tabs2D() const { return m_tabs2D; }
    QToolBar* mainToolBar() const { return m_mainToolBar; }
    QToolBar* modulesToolBar() const { return m_modulesToolBar; }
    QToolButton* videoButton() const { return m_videoButton; }
    RenderMenu* renderMenu() const { return m_renderMenu; }
    LastProjDirMenu* projectFolderMenu() const { return m_projectMenu; }
    QMenu* videoMenu() const { return m_videoMenu; }
    QMenu* viewFeaturesMenu() const { return m_viewFeatures; }
    ColorsDialog* colorsDialog() const { return m_colorsDialog; }
    ViewDialog* viewDialog() const { return m_viewDialog; }
    MacroExeDialog* macroExeDialog() const { return m_macroExeDialog; }
    VideoDialog* videoDialog() const { return m_videoDialog; }
    VoxelSelectionDialog* voxelSelectionDialog() const { return m_voxelSelectionDialog; }
    EditDialog* editDialog() const { return m_editDialog; }
    TADSelectionDialog* tadSelectionDialog() const { return m_tadSelectionDialog; }
    VideoDialog2016* videoDialog2016() const { return m_videoDialog2016; }
    // Made when first shown: the session macro it follows comes after the
    // window at start-up.
    SessionMacroDialog* sessionDialog() const { return m_sessionDialog; }
    ViewStatusMenu* viewStatusMenu() const { return m_viewStatusMenu; }
    QToolButton* viewStatusButton() const { return m_viewStatusButton; }

    // A module command runs: its start page is shown and pinned, the views
    // step aside; afterwards the product page comes back.
    void beginModuleRun(const QString& module) override;
    void endModuleRun(const QString& module) override;
    // After a command loaded or replaced the structure: offers to show an
    // invisible structure and hidden solid and porous materials again.
    void refresh() override;
    void refreshStructureControls() override;

    // The window title for a core title: long titles keep their last 70
    // characters behind "...".
    static QString captionFor(const QString& title);
    static QString programCaption();

    // The component statistics options; the view controls write them.
    bool componentCountEnabled = false;
    int componentCount = -1;
    bool sliceComponentCountEnabled = false;
    bool poreSpaceAsOneComponent = true;
    bool componentPeriodicX = false;
    bool componentPeriodicY = false;
    bool componentPeriodicZ = false;
    bool componentPerMaterial = false;
    int componentConnectivity = 0;
    bool startScreenPinned = false;

    int getCurrentView() const;
    std::shared_ptr<ComponentGraph> makeComponentGraph();
    // The view options' component settings; recounts the 3D components when
    // counting is on and refreshes both views' statistics.
    void applyViewOptions(const ViewOptions& options);

public slots:
    void quit();
    void updateStructure();
    void updateView();
    void update2DStats(int slice);
    void update2DStats();
    void update3DStats();
    void slotVolumeFieldChanged();
    void updateColorSettings();

    bool loadStructureFile();
    bool loadTstFile(QString name);
    bool loadTstFile();
    bool loadTadFile(QString name);
    bool loadTadFile();
    bool loadResult(const QString& path);
    bool loadResult();
    bool saveFiberAs();
    void loadIsoFile(QString name);
    void loadIsoFile();
    bool saveTUFAsRaw();
    bool saveSTLAs();
    bool saveImageAs();
    bool saveVideoAs();
    void compressTsr();
    void loadPartFileDialog();
    void clear();
    void clearVolumeField();
    void chooseProjFileDir();

    void setMainCaption();
    QString splashScreen(QString module, QString industry);
    void setSplashScreen(QString module, bool pinned);
    void setSplashScreen(QString module);
    void showView(bool on);
    void showSplash(bool on);
    void to3DAnimView();
    void to3DView();
    void to2DView();
    void toFullScreen();
    void toNormalScreen();
    void show2DView(bool on);
    void show3DView(bool on);
    void switchFullscreenMode(bool on);
    void setNaviMode(bool on);
    void setRotateMode(bool on);
    void setPanMode(bool on);
    void setZoomMode(bool on);
    void setLightMode(bool on);
    void setSelectVoxMode(bool on);
    void setSelectTadMode(bool on);
    void setMouseModePaint(bool on);

    void set3DAspectRatioToNone();
    void set3DAspectRatioTo1By1();
    void set3DAspectRatioTo4By3();
    void set3DAspectRatioTo16By9();

    void setMacroRecording(bool recording);
    void startMacroRecording();
    void macroRecordingStarted();
    void endMacroRecording();
    void convertMacro();
    void executeMacro();
    void ShowSessionMacroDialog();
    void editMacroOptions();
    // A script path (relative to the working folder) becomes the last script
    // and runs; without one the user is asked for it.
    void execPython(QString path);
    void execPython();
    // The last script again, or the question for one when there is none.
    void reExecPython();
    void StartTCPIP();
    // Structure changes of the session macro back and forth; a failed step
    // shows its reason.
    void Undo();
    void Redo();
    void editFinClicked();
    void output_op();
    void color_op();
    void ShowColorDialog();
    // The key-frame table dialog over frames 0..100, modal.
    void ShowKeyFrameDialog();
    // The window's key-frame video editor, shown without being modal.
    void ShowVideoDialog2016();
    void analyzeMatrix();
    void resetAllCurrentToStartup();
    void resetAllCurrentToBuiltin();
    void resetAllStartupToBuiltin();
    void writeBuiltinCode();
    void loadHtmlSplashScreen();
    void addCoating();
    void addMaxBubbles();
    void editExpertSettings();
    // The material data-base editor, modal.
    void editMaterialDataBase();
    // The manufacturing data-base editor, modal; its errors end in one box.
    void editQVdataBase();
    // The reset-voxel-length dialog, modal.
    void editStatusOptions();
    // The constituent-materials dialog with every property kind, modal.
    void physicParameters();
    void about();
    void tpSoftware();
    void testResultNorm();

    void yurmikTestFunc();
    void STlibTest();
    void labelComponents();
    void showComponentGraph();
    void testComponentGraphNew();
    // Runs the fibre orientation estimation with the current settings.
    void testFiberParameterEstimatorCmd();
    void removeNonOverlapping();
    void fazoltTestFunc();
    // Shown at the window's top right corner whatever the argument.
    void showVoxelSelectionDlg(bool);
    void showTADSelectionDlg(bool);
    void testSkeletonizer();
    void testSkeletonAnalyzer();
    // Toggles the ray-cast renderer's depth overlay and repaints the 3D view.
    void DepthOverlay();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void linkViewStates();
    void createViewArea();
    // The video panel's animation choices follow the shown view.
    void refreshVideoChoices();
    void createStatusBox();
    void createModulePanels();
    void createActions();
    void createToolBars();
    void createMenus();
    void openStartupModule();
    void restoreGeometry();
    QAction* makeAction(const QString& text, QObject* parent, const char* icon = nullptr);
    // Entries of a dialog or command this build lacks: present, disabled.
    QAction* pendingEntry(const QString& text, const char* icon = nullptr);
    void bind(QAction* entry, VarBool& flag);
    void setStructureItemsEnabled(bool enabled);
    QWidget* fullScreenTarget() const;
    // The 2D view's mouse mode; nothing while the 2D view is not the slice view.
    void setMouseMode2D(int mode);
    void stepAsideForRun();

    ProgressDialog* m_progress = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_leftPane = nullptr;
    QWidget* m_rightPane = nullptr;
    QGridLayout* m_leftGrid = nullptr;
    QGridLayout* m_rightGrid = nullptr;
    QGridLayout* m_viewGrid = nullptr;
    QLabel* m_picture = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTextBrowser* m_startPage = nullptr;
    QWidget* m_view2D = nullptr;
    QWidget* m_view3D = nullptr;
    QTabWidget* m_tabs3D = nullptr;
    QTabWidget* m_tabs2D = nullptr;
    StatusBox* m_statusBox = nullptr;
    ColorsDialog* m_colorsDialog = nullptr;
    ViewDialog* m_viewDialog = nullptr;
    MacroExeDialog* m_macroExeDialog = nullptr;
    VoxelSelectionDialog* m_voxelSelectionDialog = nullptr;
    EditDialog* m_editDialog = nullptr;
    TADSelectionDialog* m_tadSelectionDialog = nullptr;
    VideoDialog2016* m_videoDialog2016 = nullptr;
    SessionMacroDialog* m_sessionDialog = nullptr;
    VideoDialog* m_videoDialog = nullptr;
    std::vector<QWidget*> m_panelList;
    QHash<QString, QWidget*> m_panels;

    QHash<QString, QAction*> m_actions;
    QActionGroup* m_moduleGroup = nullptr;
    QActionGroup* m_viewGroup = nullptr;
    QActionGroup* m_mouseGroup = nullptr;
    QActionGroup* m_aspectGroup = nullptr;
    QActionGroup* m_editGroup = nullptr;
    QActionGroup* m_objectGroup = nullptr;
    std::vector<QAction*> m_moduleMenuActions;
    std::vector<QAction*> m_interfaceMenuActions;
    QAction* m_show2D = nullptr;
    QAction* m_show3D = nullptr;
    QAction* m_fullScreen = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_preferences = nullptr;
    QMenu* m_macroMenu = nullptr;
    QMenu* m_videoMenu = nullptr;
    QMenu* m_viewFeatures = nullptr;
    QMenu* m_aspectMenu = nullptr;
    QAction* m_executeMacro = nullptr;
    QAction* m_sessionMacro = nullptr;
    QAction* m_startRecording = nullptr;
    QAction* m_endRecording = nullptr;
    QAction* m_convertMacro = nullptr;
    QAction* m_rerunScript = nullptr;
    QAction* m_remote = nullptr;
    QToolBar* m_mainToolBar = nullptr;
    QToolBar* m_modulesToolBar = nullptr;
    QToolButton* m_videoButton = nullptr;
    QToolButton* m_viewStatusButton = nullptr;
    ViewStatusMenu* m_viewStatusMenu = nullptr;
    bool m_built = false;
    RenderMenu* m_renderMenu = nullptr;
    LastProjDirMenu* m_projectMenu = nullptr;
    RemoteDialogRunner m_remoteRunner;
    bool m_quitting = false;
    bool m_painting = false;
};

}  // namespace tessaro
