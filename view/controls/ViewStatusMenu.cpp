/*
 * Stores the state of a view in a macro file and restores it by running that file. Saving collects
 * the renderer's settings in a map, wraps them in one command and hands the queue to the macro
 * writer. Loading parses the file into a queue and runs it only if that one command is a view
 * state command. The static functions do the work without dialogs; the slots ask for the file name
 * and turn exceptions and result codes into message boxes.
 */
#include "view/controls/ViewStatusMenu.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <exception>

namespace tessaro {

namespace {

const QString caption = QStringLiteral("Choose File Name");
const QString filter = QStringLiteral("Macro File (*.tmc)");

}  // namespace

// mkpath also creates missing parent folders and does nothing if the folder exists, so this can be
// called before each dialog.
QString ViewStatusMenu::startFolder()
{
    const QString folder = Config::instance().settingsFolder() + QStringLiteral("/ViewSettings");
    QDir().mkpath(folder);
    return folder;
}

ViewStatusMenu::ViewStatusMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    connect(addAction(QStringLiteral("Save Settings ...")), &QAction::triggered, this,
            &ViewStatusMenu::slotSaveSettings);
    connect(addAction(QStringLiteral("Load Settings ...")), &QAction::triggered, this,
            &ViewStatusMenu::slotLoadSettings);
}

// Only the part after the last dot counts, and case matters: "view.1" becomes "view.1.tmc",
// "view.tmc" stays, and "view.TMC" becomes "view.TMC.tmc".
QString ViewStatusMenu::macroFileName(const QString& name)
{
    return QFileInfo(name).suffix() == QStringLiteral("tmc") ? name : name + QStringLiteral(".tmc");
}

void ViewStatusMenu::saveViewState(const QString& path, bool threeD)
{
    SettingsMap state;
    if (threeD)
        Renderer3D::instance().write(state);
    else
        Renderer2D::instance().write(state);
    CmdQueue queue;
    // The name has to fit the renderer whose state was written above, and loadViewState accepts
    // just these two names.
    queue.addCommand(threeD ? QStringLiteral("Tessaro:Set3dViewStatus") : QStringLiteral("Tessaro:Set2dViewStatus"),
                     state, 0);
    MacroRecorder::writeMacroFile(queue, path, false, false, MacroRecorder::recordingTemplate());
}

// The try block spans reading, parsing and running, so a std::exception from any of these steps
// ends as result 2 with its text. message is left untouched for results 0 and 1.
int ViewStatusMenu::loadViewState(const QString& path, QString& message)
{
    try {
        MacroFile file;
        file.load(path);
        CmdQueue queue;
        queue.parse(file.macroText(), file.release(), 1);
        const QStringList names = queue.commandNames();
        // The size is tested first, so names[0] is not read from an empty list. A macro with a
        // view command and a second command is refused as a whole, before anything runs.
        if (names.size() != 1
            || (names[0] != QStringLiteral("Tessaro:Set2dViewStatus")
                && names[0] != QStringLiteral("Tessaro:Set3dViewStatus")))
            return 1;
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
        return 2;
    }
    return 0;
}

void ViewStatusMenu::slotSaveSettings()
{
    QString name = QFileDialog::getSaveFileName(this, caption, startFolder(), filter);
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    name = macroFileName(name);
    // existingInstance may give null when there is no 3D view; the 2D state is saved then, as it
    // is for a hidden 3D view.
    GLWidget* view = GLWidget::existingInstance();
    try {
        saveViewState(name, view && view->isVisible());
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("Saving Settings failed"), QString::fromUtf8(error.what()));
    }
}

// Result 1 is shown as information, since the file was read but holds something else; result 2 is
// an error and carries the exception's text. Success shows nothing.
void ViewStatusMenu::slotLoadSettings()
{
    const QString name = QFileDialog::getOpenFileName(this, caption, startFolder(), filter);
    if (name.isEmpty())
        return;
    QString message;
    const int result = loadViewState(name, message);
    if (result == 1)
        messageBoxInformation(this, QStringLiteral("Information"),
                              QStringLiteral("It is not possible to load a .tmc file which does not contain saved "
                                             "view settings."));
    else if (result == 2)
        messageBoxCritical(this, QStringLiteral("Reading Settings failed"),
                           QStringLiteral("There was an error while trying to load your settings!\n\nThe error "
                                          "was:\n")
                               + message);
}

}  // namespace tessaro
