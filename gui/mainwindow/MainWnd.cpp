#include "gui/mainwindow/MainWnd.h"

#include "app/core/TS.h"
#include "app/generalcommands/LoadTsrCmd.h"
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
#include <QPointer>
#include <QStackedWidget>
#include <QTextBrowser>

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

}  // namespace tessaro
