/*
 * Keeps one installed editor host as a bare pointer, null until install() runs and again after
 * install(nullptr).
 */
#include "modules/materialdb/widgets/DataBaseEditorHost.h"

namespace tessaro {

namespace {

DataBaseEditorHost*& installed()
{
    static DataBaseEditorHost* host = nullptr;
    return host;
}

}  // namespace

DataBaseEditorHost* DataBaseEditorHost::instance()
{
    return installed();
}

void DataBaseEditorHost::install(DataBaseEditorHost* host)
{
    installed() = host;
}

}  // namespace tessaro
