#pragma once

#include "gui/windowhost/WindowHost.h"

#include <QString>

class QAction;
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

private:
    ProgressDialog* m_progress = nullptr;
    QAction* m_show2D = nullptr;
    QAction* m_show3D = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_preferences = nullptr;
    QTextBrowser* m_startPage = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_pageBeforeRun = nullptr;
    bool m_pageShown = false;
    QString m_previousPage;
    bool m_was2DEnabled = true;
    bool m_was3DEnabled = true;
};

}  // namespace tessaro
