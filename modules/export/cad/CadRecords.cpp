#include "modules/export/cad/CadRecords.h"

#include "core/TSUtilityLib/Logger.h"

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
    if (mode < 0 || mode > 2) {
        logMessage("Error: unknown export mode\n");
        return QLatin1String(kExportModeNames[0]);
    }
    return QLatin1String(kExportModeNames[mode]);
}

}  // namespace tessaro
