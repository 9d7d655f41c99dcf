#include "modules/export/cad/CadExportHost.h"

namespace tessaro {

namespace {

CadExportHost* g_cadExportHost = nullptr;

}  // namespace

CadExportHost* CadExportHost::instance()
{
    return g_cadExportHost;
}

void CadExportHost::install(CadExportHost* host)
{
    g_cadExportHost = host;
}

}  // namespace tessaro
