/*
 * Keeps one process-wide pointer to the mesh display, null until a host is installed.
 */
#include "modules/statistics/commands/MeshDisplayHost.h"

namespace tessaro {

namespace {

MeshDisplayHost* installedHost = nullptr;

}  // namespace

MeshDisplayHost* MeshDisplayHost::instance()
{
    return installedHost;
}

void MeshDisplayHost::install(MeshDisplayHost* host)
{
    installedHost = host;
}

}  // namespace tessaro
