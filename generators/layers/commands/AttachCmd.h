#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Lamivo:Attach": glues a stored structure (a volume file, or a .tad file
// voxelized on the fly) to one side of the structure in memory, which grows
// along that axis. The two other extents must agree; otherwise the run fails
// naming both and the structure stays as it was.
class AttachCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Lamivo:Attach"); }
    bool run() override;
    bool checkPreconditions() override;
    // False (a notice, not a failure) when the file's voxel length differs.
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

private:
    QString m_fileName;
    // 0 X-, 1 Y-, 2 Z-, 3 X+, 4 Y+, 5 Z+.
    int m_direction = 0;
};

}  // namespace tessaro
