#pragma once

#include "app/commands/Cmd.h"

#include <cstdio>

namespace tessaro {

// "Emitrex:Parasolid": the structure in memory as a Parasolid text transmit
// file of closed solids, without an external converter. ParasolidMode 0
// writes a box per solid voxel, 1 a box per run along z of one material, 3
// one body per analytic object that can describe itself as a solid, any
// other value a box per run along z of solid voxels.
class ExportToParasolidCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:Parasolid"); }
    bool run() override;
    bool checkParameters() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The fixed header of every file, with its empty line.
    static void writeHeader(std::FILE* file);
    // Finds the boxes of the voxel modes and writes the pointer list and
    // their records; false when the user cancelled.
    bool writeVoxelBodies(std::FILE* file);

    QString fileName;
    int parasolidMode = 0;

private:
    void writeObjectBodies(std::FILE* file);
};

}  // namespace tessaro
