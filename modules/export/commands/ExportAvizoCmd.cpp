/*
 * Passes the voxel grid held by the TS singleton to VolumeFileAM; the file name is the one
 * setting. run dereferences the grid without a test, so checkPreconditions must have succeeded
 * before it.
 */
#include "modules/export/commands/ExportAvizoCmd.h"

#include "app/core/TS.h"
#include "structure/files/VolumeFileAM.h"
#include "structure/grid/VG.h"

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
    // The writer's result is the command's; it leaves no message of its own.
    VolumeFileAM writer(fileName);
    // A voxel count alone has no physical size, so the voxel length goes along.
    return writer.writeStructure(*TS::instance().getVG(), TS::instance().getVoxelLength());
}

}  // namespace tessaro
