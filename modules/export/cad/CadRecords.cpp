#include "modules/export/cad/CadRecords.h"

namespace tessaro {

namespace {

const char* const kExportModeNames[3] = {"Unprocessed", "CutToDomain", "PartitionOfUnity"};

}  // namespace

bool matchesExportModeName(int mode, const QString& text)
{
    return mode >= 0 && mode <= 2 && text == QLatin1String(kExportModeNames[mode]);
}

QString exportModeName(int mode)
{
    return QLatin1String(kExportModeNames[mode >= 0 && mode <= 2 ? mode : 0]);
}

}  // namespace tessaro
