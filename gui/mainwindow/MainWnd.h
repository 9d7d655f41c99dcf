#pragma once

#include "gui/windowhost/WindowHost.h"

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QStackedWidget;
class QTextBrowser;

namespace tessaro {

class ProgressDialog;

// The one main window of window mode. It owns the progress window, parents
// the application's boxes and file dialogs, offers the actions that switch
// to its views and tells the panels when macro recording starts or stops.
class MainWnd : public WindowHost
{
    Q_OBJECT

public:
    MainWnd();
    ~MainWnd() override;

    // Null outside window mode.
    static MainWnd* instance();

    ProgressDialog* progressDialog() const { return m_progress; }
    void raiseAfterProgress(QWidget* window) override;
    QAction* show2DViewAction() const override { return m_show2D; }
    QAction* show3DViewAction() const override { return m_show3D; }
    // Undo and Redo of the session macro, "Default Options ..." for the
    // preferences; whoever owns those connects the actions' triggered().
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QAction* preferencesAction() const { return m_preferences; }
    void setUndoEnabled(bool enabled);
    void setRedoEnabled(bool enabled);

    // The macro menu: "Execute Macro/Script (Interactive) ...", "Session
    // Macro", "Start Macro Recording ...", "End Macro Recording", "Convert
    // Macro to Current Version", "Re-execute last python script" and
    // "Sync && Execute Macro remotely...". The dialogs behind the first four
    // are connected at start-up; the others are the window's own slots.
    QMenu* macroMenu() const { return m_macroMenu; }
    QAction* executeMacroAction() const { return m_executeMacro; }
    QAction* sessionMacroAction() const { return m_sessionMacro; }
    QAction* startRecordingAction() const { return m_startRecording; }
    QAction* endRecordingAction() const { return m_endRecording; }
    QAction* convertMacroAction() const { return m_convertMacro; }
    QAction* rerunScriptAction() const { return m_rerunScript; }
    QAction* remoteAction() const { return m_remote; }
    // The absolute path of the last script run; empty before the first.
    const QString& lastScript() const { return m_lastScript; }

    // Opens the remote macro dialog with the window as parent. The remote
    // dialogs sit beside the window's other dialogs, so start-up installs
    // the opener; without one the remote action stays disabled.
    using RemoteDialogRunner = std::function<void(QWidget* parent)>;
    void setRemoteDialogRunner(RemoteDialogRunner runner);
    // The 2D and 3D views as pages beside the start page; the view actions
    // switch to them. The views are made by whoever links them.
    void setViewWidgets(QWidget* view2D, QWidget* view3D);
    // The start page, the 2D or the 3D view.
    QWidget* currentPage() const;
    // Shows the start page while a run goes on.
    QTextBrowser* startPage() const { return m_startPage; }

    // A command's page during its run: the view actions stay disabled until
    // endRunPage puts back what was there.
    void beginRunPage(const QString& pageText) override;
    void endRunPage() override;
    // After a command loaded or replaced the structure: offers to show the
    // hidden solid and porous materials again.
    void refresh() override;

public slots:
    // Opens a result file in the result viewer through the load command.
    bool loadResult(const QString& path);
    // Called by whoever starts or stops a recording.
    void setMacroRecording(bool recording);
    // After the start dialog started a recording: only "End Macro Recording"
    // of the two entries is enabled and the menu shows "Macro (*rec)".
    void macroRecordingStarted();
    // Stops the recording and puts the menu back.
    void endMacroRecording();
    // Ends a recording, then the event loop.
    void quit();
    // A non-empty path becomes the last script; then the last script runs,
    // or a script chosen in a file dialog when it does not exist.
    void runScriptFile(const QString& path);
    void StartTCPIP();

private:
    ProgressDialog* m_progress = nullptr;
    QAction* m_show2D = nullptr;
    QAction* m_show3D = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_preferences = nullptr;
    QMenu* m_macroMenu = nullptr;
    QAction* m_executeMacro = nullptr;
    QAction* m_sessionMacro = nullptr;
    QAction* m_startRecording = nullptr;
    QAction* m_endRecording = nullptr;
    QAction* m_convertMacro = nullptr;
    QAction* m_rerunScript = nullptr;
    QAction* m_remote = nullptr;
    QString m_lastScript;
    RemoteDialogRunner m_remoteRunner;
    QTextBrowser* m_startPage = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_pageBeforeRun = nullptr;
    bool m_pageShown = false;
    QString m_previousPage;
    bool m_was2DEnabled = true;
    bool m_was3DEnabled = true;
};

}  // namespace tessaro
