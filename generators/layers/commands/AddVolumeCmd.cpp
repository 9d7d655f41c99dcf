/*
 * Merges a stored structure into the one in memory at a voxel offset. The parameters travel
 * between a settings map and the members, the checks turn down a missing structure, a missing file
 * or an unknown material mode, and the run has LayerInput provide a readable path that
 * VGOperations then combines with the core's grid. A step that fails leaves its text in
 * m_errorMessage and returns false.
 */
#include "generators/layers/commands/AddVolumeCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "generators/layers/commands/LayerInput.h"
#include "structure/grid/ops/VGOperations.h"

#include <QFileInfo>

namespace tessaro {

bool AddVolumeCmd::checkPreconditions()
{
    if (!structurePresent(m_errorMessage))
        return false;
    // An empty name gets its own message here; the existence test below would report a file named
    // ''.
    if (m_fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given");
        return false;
    }
    if (!QFileInfo::exists(m_fileName)) {
        m_errorMessage = QStringLiteral("The file '%1' does not exist.").arg(m_fileName);
        return false;
    }
    return true;
}

bool AddVolumeCmd::adjustParameters()
{
    return sameVoxelLength(m_fileName, getRelease(), m_errorMessage);
}

bool AddVolumeCmd::checkParameters()
{
    // The comparison is case-sensitive, so "material" is refused.
    if (m_materialMode == QLatin1String("MaterialID") || m_materialMode == QLatin1String("Material"))
        return true;
    m_errorMessage = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
    return false;
}

bool AddVolumeCmd::readParameters(SettingsMap& map)
{
    // For these blocks the map's own entries are not looked at: a 2014 block holding "Material"
    // and 4 still ends up with "MaterialID" and 15.
    if (getRelease() < Release2015) {
        m_materialMode = QStringLiteral("MaterialID");
        m_overlapMaterialId = 15;
    } else {
        m_materialMode = map.getString("MaterialMode");
        m_overlapMaterialId = map.getInt("OverlapMaterialID");
    }
    m_fileName = map.getString("FileName");
    m_offset[0] = map.getInt("OffsetX");
    m_offset[1] = map.getInt("OffsetY");
    m_offset[2] = map.getInt("OffsetZ");
    return true;
}

bool AddVolumeCmd::writeParameters(SettingsMap& map)
{
    map.put("MaterialMode", m_materialMode);
    map.put("OverlapMaterialID", m_overlapMaterialId);
    map.put("FileName", m_fileName);
    map.put("OffsetX", m_offset[0]);
    map.put("OffsetY", m_offset[1]);
    map.put("OffsetZ", m_offset[2]);
    return true;
}

bool AddVolumeCmd::run()
{
    TS& core = TS::instance();
    LayerInput input(m_fileName);
    if (!input.prepare(getRelease(), core.getVoxelLength(), m_errorMessage))
        return false;
    // checkParameters admits two modes only, so false here stands for "MaterialID", the bitwise
    // OR.
    const bool overlapId = m_materialMode == QLatin1String("Material");
    if (!VGOperations(true).addFile(core.getVG(), input.path(), m_offset[0], m_offset[1], m_offset[2], overlapId,
                                    m_overlapMaterialId)) {
        m_errorMessage = QStringLiteral("Could not read the structure file '%1'.").arg(m_fileName);
        return false;
    }
    core.notifyVGModified(false);
    return true;
}

}  // namespace tessaro
