#include "app/main/MacroActions.h"

#include "app/macros/dialogs/MacroConvertDialog.h"
#include "app/macros/dialogs/MacroExeDialog.h"
#include "app/macros/dialogs/MacroStartDialog.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/macros/dialogs/SessionMacroDialog.h"
#include "app/remote/dialogs/TCPIPDialog.h"
#include "gui/mainwindow/MainWnd.h"

#include <QAction>
#include <QPointer>

namespace tessaro {

void connectMacroActions(MainWnd& window)
{
    auto* execute = new MacroExeDialog(&window);
    auto* session = new SessionMacroDialog(&window);
    QObject::connect(window.executeMacroAction(), &QAction::triggered, execute, &MacroExeDialog::show);
    QObject::connect(window.sessionMacroAction(), &QAction::triggered, session, &SessionMacroDialog::show);
    QObject::connect(window.startRecordingAction(), &QAction::triggered, &window, [&window] {
        MacroStartDialog dialog(&window);
        if (dialog.exec() == QDialog::Accepted)
            window.macroRecordingStarted();
    });
    QObject::connect(window.convertMacroAction(), &QAction::triggered, &window, [] {
        MacroConvertDialog dialog(nullptr);
        dialog.exec();
    });
    window.setRemoteDialogRunner([](QWidget* parent) { runTCPIPDialog(parent); });
    QPointer<MainWnd> guarded(&window);
    setScriptFileRunner([guarded](const QString& path) {
        if (guarded)
            guarded->runScriptFile(path);
        else
            runScriptShowingErrors(path);
    });
}

}  // namespace tessaro
