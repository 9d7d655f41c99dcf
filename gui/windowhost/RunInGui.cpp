#include "app/commands/Cmd.h"

#include "app/generalcommands/LoadTsrCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/windowhost/WindowHost.h"

namespace tessaro {

namespace {

bool fail(Cmd& cmd)
{
    messageBoxCritical(WindowHost::instance(), cmd.getModuleName(), cmd.getErrorMessage(), MsgOk, MsgOk);
    return false;
}

}  // namespace

bool Cmd::runInGui(Cmd& cmd, bool execute, const QString& module)
{
    if (!cmd.prepare(execute))
        return fail(cmd);

    if (!execute) {
        if (!cmd.readSettings(true))
            return fail(cmd);
        messageBoxInformation(WindowHost::instance(), cmd.getModuleName(),
                              QStringLiteral("Command successfully recorded as macro.\n No results calculated yet!"),
                              MsgOk, MsgOk);
        // A recorded load goes on as a successful one: it offers to show an
        // invisible structure. Nothing ran, so no result file is opened.
        if (WindowHost* window = WindowHost::instance(); window && cmd.modifiesStructure() == 2)
            window->refresh();
        return true;
    }

    WindowHost* window = WindowHost::instance();
    const bool withPage = window && !module.isEmpty();
    if (withPage)
        window->beginModuleRun(module);
    const bool ok = cmd.execute();
    if (withPage)
        window->endModuleRun(module);
    if (!ok)
        return fail(cmd);

    if (window && cmd.modifiesStructure() == 2)
        window->refresh();
    if (cmd.getResultFileState() == 1) {
        SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadTsrFile:FileNames"),
                                              cmd.getResultFileName());
        // The load command writes no result file, so this nests only once;
        // its failure shows its own box.
        LoadTsrCmd load;
        Cmd::runInGui(load, true, QString());
    }
    return true;
}

}  // namespace tessaro
