/*
 * Holds one process-wide host pointer in a function-local static, null until the first install;
 * install overwrites it and instance reads it.
 */
#include "modules/materialdb/panels/SetAllFluidsHost.h"

namespace tessaro {

namespace {

SetAllFluidsHost*& installedSetAllFluidsHost()
{
    static SetAllFluidsHost* host = nullptr;
    return host;
}

}  // namespace

SetAllFluidsHost* SetAllFluidsHost::instance()
{
    return installedSetAllFluidsHost();
}

void SetAllFluidsHost::install(SetAllFluidsHost* host)
{
    installedSetAllFluidsHost() = host;
}

}  // namespace tessaro
