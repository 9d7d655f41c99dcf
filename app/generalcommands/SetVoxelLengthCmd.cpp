/*
 * Changes the voxel length of the structure in memory and keeps the core's analytic objects in
 * step with it. run rebuilds those objects for the new length or, where that cannot be done,
 * clears them; in TAD state 2 it leaves them untouched. The core's own voxel length is set last on
 * each path.
 */
#include "app/generalcommands/SetVoxelLengthCmd.h"

#include "app/core/TS.h"
#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <memory>
#include <vector>

namespace tessaro {

bool SetVoxelLengthCmd::readParameters(SettingsMap& map)
{
    voxelLength = mapvalues::number(map, keys::VoxelLength);
    return true;
}

bool SetVoxelLengthCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::VoxelLength, voxelLength);
    return true;
}

bool SetVoxelLengthCmd::checkPreconditions()
{
    // A missing key was read as 0 and is refused here.
    if (voxelLength <= 0.0) {
        m_errorMessage = QStringLiteral("Voxel length has to be a positive.");
        return false;
    }
    return true;
}

bool SetVoxelLengthCmd::run()
{
    TS& core = TS::instance();
    const int state = core.getTADState();
    if (state != 2 && core.getDomain()) {
        // The objects keep their voxel positions: they scale with the voxel.
        const std::vector<BaseTAD*> current = core.getTADObjects();
        TadGeometry geometry(*core.getDomain(), core.getTADMaterialIDs(),
                             std::vector<const BaseTAD*>(current.begin(), current.end()));
        // The statistics are copied before setAsCurrent replaces the geometry, and go back in with
        // the former state.
        std::unique_ptr<VoxelStacks> statistics = TadGeometry::copyCoreStats();
        QString unused;
        if (geometry.changeVoxelLength(voxelLength, unused))
            geometry.setAsCurrent(state, std::move(statistics));
        else
            core.clearTAD();
    } else if (state != 2) {
        core.clearTAD();
    }
    core.setVoxelLength(voxelLength);
    return true;
}

}  // namespace tessaro
