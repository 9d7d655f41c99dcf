#include "gui/mainwindow/MainWnd.h"

#include "app/core/TS.h"
#include "app/generalcommands/LoadTsrCmd.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"
#include "gui/windowhost/RunInGui.h"
#include "solverrun/dialogs/ProgressDialog.h"
#include "view/state/ColorOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>

#include <utility>

namespace tessaro {

namespace {

MainWnd* g_instance = nullptr;

}  // namespace

MainWnd::MainWnd()
{
    // Set first: children created below may already ask for it.
    g_instance = this;
    setWindowTitle(QStringLiteral("Tessaro 2017"));

    m_pages = new QStackedWidget(this);
    m_startPage = new QTextBrowser(m_pages);
    m_startPage->setReadOnly(true);
    m_pages->addWidget(m_startPage);
    setCentralWidget(m_pages);

    auto* views = new QActionGroup(this);
    m_show2D = new QAction(QStringLiteral("2D View"), views);
    m_show3D = new QAction(QStringLiteral("3D View"), views);
    for (QAction* action : {m_show2D, m_show3D}) {
        action->setCheckable(true);
        addAction(action);
    }

    // Nothing to undo or redo before the first structure change.
    m_undo = new QAction(QStringLiteral("Undo"), this);
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = new QAction(QStringLiteral("Redo"), this);
    m_redo->setShortcut(QKeySequence::Redo);
    m_preferences = new QAction(QStringLiteral("Default Options ..."), this);
    for (QAction* action : {m_undo, m_redo}) {
        action->setEnabled(false);
        addAction(action);
    }
    addAction(m_preferences);

    m_macroMenu = menuBar()->addMenu(QStringLiteral("Macro"));
    m_executeMacro = m_macroMenu->addAction(QStringLiteral("Execute Macro/Script (Interactive) ..."));
    m_sessionMacro = m_macroMenu->addAction(QStringLiteral("Session Macro"));
    m_macroMenu->addSeparator();
    m_startRecording = m_macroMenu->addAction(QStringLiteral("Start Macro Recording ..."));
    m_endRecording = m_macroMenu->addAction(QStringLiteral("End Macro Recording"));
    m_endRecording->setEnabled(false);
    m_convertMacro = m_macroMenu->addAction(QStringLiteral("Convert Macro to Current Version"));
    m_macroMenu->addSeparator();
    m_rerunScript = m_macroMenu->addAction(QStringLiteral("Re-execute last python script"));
    m_remote = m_macroMenu->addAction(QStringLiteral("Sync && Execute Macro remotely..."));
    m_remote->setEnabled(false);
    connect(m_endRecording, &QAction::triggered, this, &MainWnd::endMacroRecording);
    connect(m_rerunScript, &QAction::triggered, this, [this] { runScriptFile(QString()); });
    connect(m_remote, &QAction::triggered, this, &MainWnd::StartTCPIP);

    m_progress = new ProgressDialog(this);
    if (Config::instance().isInteractive())
        connect(&ProgressData::instance(), &ProgressData::changed, m_progress, &ProgressDialog::showProgress);
}

MainWnd::~MainWnd()
{
    if (programMainWindow() == this)
        setProgramMainWindow(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

MainWnd* MainWnd::instance()
{
    return g_instance;
}

void MainWnd::setUndoEnabled(bool enabled)
{
    m_undo->setEnabled(enabled);
}

void MainWnd::setRedoEnabled(bool enabled)
{
    m_redo->setEnabled(enabled);
}

void MainWnd::setViewWidgets(QWidget* view2D, QWidget* view3D)
{
    const std::pair<QAction*, QWidget*> views[] = {{m_show2D, view2D}, {m_show3D, view3D}};
    for (const auto& [action, view] : views) {
        if (!view)
            continue;
        m_pages->addWidget(view);
        connect(action, &QAction::triggered, m_pages, [this, view = QPointer<QWidget>(view)] {
            if (view)
                m_pages->setCurrentWidget(view);
        });
    }
}

QWidget* MainWnd::currentPage() const
{
    return m_pages->currentWidget();
}

void MainWnd::beginRunPage(const QString& pageText)
{
    m_pageShown = true;
    m_pageBeforeRun = m_pages->currentWidget();
    m_pages->setCurrentWidget(m_startPage);
    m_previousPage = m_startPage->toHtml();
    m_was2DEnabled = m_show2D->isEnabled();
    m_was3DEnabled = m_show3D->isEnabled();
    m_show2D->setEnabled(false);
    m_show3D->setEnabled(false);
    m_startPage->setHtml(pageText);
}

void MainWnd::endRunPage()
{
    if (!m_pageShown)
        return;
    m_pageShown = false;
    m_startPage->setHtml(m_previousPage);
    if (m_pageBeforeRun && m_pages->indexOf(m_pageBeforeRun) >= 0)
        m_pages->setCurrentWidget(m_pageBeforeRun);
    m_show2D->setEnabled(m_was2DEnabled);
    m_show3D->setEnabled(m_was3DEnabled);
}

void MainWnd::refresh()
{
    TSVisibility& visibility = ColorOptions::instance().visibility;
    QString text;
    for (int id = 1; id < TS::MaterialCount; ++id)
        if (!TS::instance().isPoreMaterial(id) && !visibility.isVisible(id))
            text += QStringLiteral("Solid/Porous material with ID ") + twoDigitMaterialID(id)
                    + QStringLiteral(" is invisible.\n\n");
    if (text.isEmpty())
        return;
    text += QStringLiteral("Should it be set to visible?");
    if (messageBoxQuestion(this, QStringLiteral("Visibility Options"), text, MsgYes | MsgNo, MsgNo) == MsgYes)
        for (int id = 1; id < TS::MaterialCount; ++id)
            visibility.setVisible(id, true);
}

void MainWnd::raiseAfterProgress(QWidget* window)
{
    m_progress->raiseAfterProgress(window);
}

bool MainWnd::loadResult(const QString& path)
{
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadTsrFile:FileNames"), path);
    LoadTsrCmd load;
    runInGui(load, true, QString());
    return true;
}

void MainWnd::setMacroRecording(bool recording)
{
    emit MacroRecording(recording);
}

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

void MainWnd::quit()
{
    MacroRecorder::instance().stop();
    QCoreApplication::quit();
}

void MainWnd::runScriptFile(const QString& path)
{
    if (!path.isEmpty())
        m_lastScript = QFileInfo(path).absoluteFilePath();
    if (m_lastScript.isEmpty() || !QFileInfo::exists(m_lastScript)) {
        const QString chosen = selectFile(QStringLiteral("Python"), QStringLiteral("Python script (*.py)"), nullptr, this);
        if (chosen.isEmpty())
            return;
        m_lastScript = QFileInfo(chosen).absoluteFilePath();
    }
    runScriptShowingErrors(m_lastScript);
}

void MainWnd::setRemoteDialogRunner(RemoteDialogRunner runner)
{
    m_remoteRunner = std::move(runner);
    m_remote->setEnabled(static_cast<bool>(m_remoteRunner));
}

void MainWnd::StartTCPIP()
{
    if (m_remoteRunner)
        m_remoteRunner(this);
}

}  // namespace tessaro
