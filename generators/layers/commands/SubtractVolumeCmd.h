#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Lamivo:Subtract": clears in the structure in memory the ID bits of a
// stored structure placed at an integer voxel offset (new = old AND NOT
// input). The grid keeps its extents; input voxels at negative positions or
// beyond the structure are ignored.
class SubtractVolumeCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Lamivo:Subtract"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

private:
    QString m_fileName;
    int m_offset[3] = {0, 0, 0};
};

}  // namespace tessaro
