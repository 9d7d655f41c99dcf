/*
 * Keeps one unowned, process-wide host pointer, null until install, so uninstall a host before
 * destroying it.
 */
#include "app/generalcommands/SceneExportHost.h"

namespace tessaro {

namespace {

SceneExportHost* installedHost = nullptr;

}  // namespace

SceneExportHost* SceneExportHost::instance()
{
    return installedHost;
}

void SceneExportHost::install(SceneExportHost* host)
{
    installedHost = host;
}

}  // namespace tessaro
