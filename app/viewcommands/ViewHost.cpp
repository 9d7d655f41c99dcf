/*
 * Keeps the installed host in a plain pointer that it never deletes.
 */
#include "app/viewcommands/ViewHost.h"

namespace tessaro {

namespace {

ViewHost* g_host = nullptr;

}  // namespace

ViewHost* ViewHost::instance()
{
    return g_host;
}

void ViewHost::install(ViewHost* host)
{
    g_host = host;
}

}  // namespace tessaro
