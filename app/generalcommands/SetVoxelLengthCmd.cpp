#include "app/generalcommands/SetVoxelLengthCmd.h"

#include "app/core/TS.h"
#include "app/generalcommands/MapValues.h"

namespace tessaro {

bool SetVoxelLengthCmd::readParameters(SettingsMap& map)
{
    voxelLength = mapvalues::number(map, QStringLiteral("VoxelLength"));
    return true;
}

bool SetVoxelLengthCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    return true;
}

bool SetVoxelLengthCmd::checkPreconditions()
{
    if (voxelLength <= 0.0) {
        m_errorMessage = QStringLiteral("Voxel length has to be a positive.");
        return false;
    }
    return true;
}

bool SetVoxelLengthCmd::run()
{
    TS& core = TS::instance();
    // Rescaling the analytic objects belongs to the object-editing layer; this
    // build takes the documented path for objects that cannot be moved.
    if (core.getTADState() != 2)
        core.clearTAD();
    core.setVoxelLength(voxelLength);
    return true;
}

}  // namespace tessaro
