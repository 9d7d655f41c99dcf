#include "modules/export/commands/ExportAvizoCmd.h"

#include "app/core/TS.h"
#include "structure/files/VolumeFileAM.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

namespace tessaro {

bool ExportAvizoCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    return true;
}

bool ExportAvizoCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    return true;
}

bool ExportAvizoCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry to export.");
        return false;
    }
    return true;
}

bool ExportAvizoCmd::run()
{
    VolumeFileAM writer(fileName);
    if (!writer.writeStructure(*TS::instance().getVG(), TS::instance().getVoxelLength())) {
        // The writer has no message of its own; a silent failure would read as success.
        m_errorMessage =
            QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
