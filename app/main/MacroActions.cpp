#include "app/main/MacroActions.h"

#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/remote/dialogs/TCPIPDialog.h"
#include "gui/mainwindow/MainWnd.h"

#include <QAction>
#include <QPointer>

namespace tessaro {

void connectMacroActions(MainWnd& window)
{
    // The macro dialogs are the window's own; the remote dialog and the
    // script runner live above it.
    window.setRemoteDialogRunner([](QWidget* parent) { runTCPIPDialog(parent); });
    QPointer<MainWnd> guarded(&window);
    setScriptFileRunner([guarded](const QString& path) {
        if (guarded)
            guarded->execPython(path);
        else
            runScriptShowingErrors(path);
    });
}

}  // namespace tessaro
