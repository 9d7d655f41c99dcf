/*
 * Clears the ID bits of a stored structure from the one in memory. Parameters come from a settings
 * map, the checks need a structure and an existing file, and the run passes the path provided by
 * LayerInput to VGOperations, with voxel counts printed on either side of the change.
 */
#include "generators/layers/commands/SubtractVolumeCmd.h"

#include "app/core/TS.h"
#include "generators/layers/commands/LayerInput.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"

#include <QFileInfo>

namespace tessaro {

bool SubtractVolumeCmd::checkPreconditions()
{
    if (!structurePresent(m_errorMessage))
        return false;
    if (m_fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given");
        return false;
    }
    if (!QFileInfo::exists(m_fileName)) {
        m_errorMessage = QStringLiteral("The file \"%1\" does not exist.").arg(m_fileName);
        return false;
    }
    return true;
}

bool SubtractVolumeCmd::adjustParameters()
{
    // A file whose voxel length comes back as 0 gets the notice too, unless the structure's is 0
    // as well.
    return sameVoxelLength(m_fileName, getRelease(), m_errorMessage);
}

bool SubtractVolumeCmd::readParameters(SettingsMap& map)
{
    m_fileName = map.getString("FileName");
    m_offset[0] = map.getInt("OffsetX");
    m_offset[1] = map.getInt("OffsetY");
    m_offset[2] = map.getInt("OffsetZ");
    return true;
}

bool SubtractVolumeCmd::writeParameters(SettingsMap& map)
{
    map.put("FileName", m_fileName);
    map.put("OffsetX", m_offset[0]);
    map.put("OffsetY", m_offset[1]);
    map.put("OffsetZ", m_offset[2]);
    return true;
}

bool SubtractVolumeCmd::run()
{
    TS& core = TS::instance();
    LayerInput input(m_fileName);
    if (!input.prepare(getRelease(), core.getVoxelLength(), m_errorMessage))
        return false;
    // The grid is changed in place, so the old counts have to be printed before subtractFile. When
    // the subtraction fails, they stand without a matching print afterwards.
    core.getVG()->printVoxelCountsBefore(name());
    if (!VGOperations(true).subtractFile(core.getVG(), input.path(), m_offset[0], m_offset[1], m_offset[2])) {
        m_errorMessage = QStringLiteral("Could not read the structure file '%1'.").arg(m_fileName);
        return false;
    }
    core.notifyVGModified(false);
    core.getVG()->printVoxelCountsAfter(name());
    return true;
}

}  // namespace tessaro
