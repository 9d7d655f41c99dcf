#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Lamivo:Add": places a stored structure at an integer voxel offset (which
// may be negative) into the structure in memory; the grid grows to the box
// holding both. Voxels solid in both become "OverlapMaterialID" in mode
// "Material", the bitwise OR of the two IDs in mode "MaterialID".
class AddVolumeCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Lamivo:Add"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    // Blocks before release 2015 carry no material rule: "MaterialID", 15.
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

private:
    QString m_materialMode;
    int m_overlapMaterialId = 0;
    QString m_fileName;
    int m_offset[3] = {0, 0, 0};
};

}  // namespace tessaro
