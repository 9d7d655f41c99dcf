/*
 * Keeps the installed host in a file-local pointer, which stays null until install sets it and is
 * not deleted here.
 */
#include "structure/materials/ConstituentMaterialsHost.h"

namespace tessaro {

namespace {

ConstituentMaterialsHost* installedHost = nullptr;

}  // namespace

ConstituentMaterialsHost* ConstituentMaterialsHost::instance()
{
    return installedHost;
}

void ConstituentMaterialsHost::install(ConstituentMaterialsHost* host)
{
    installedHost = host;
}

}  // namespace tessaro
