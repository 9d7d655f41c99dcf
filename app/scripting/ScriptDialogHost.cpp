/*
 * Holds one process-wide pointer to the dialog host, null until install sets it and again after
 * install(nullptr).
 */
#include "app/scripting/ScriptDialogHost.h"

namespace tessaro {

namespace {

ScriptDialogHost* installedHost = nullptr;

}  // namespace

ScriptDialogHost* ScriptDialogHost::instance()
{
    return installedHost;
}

void ScriptDialogHost::install(ScriptDialogHost* host)
{
    installedHost = host;
}

}  // namespace tessaro
