#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Emitrex:Avizo": the structure in memory as an AmiraMesh volume at
// "FileName", with the core's voxel length.
class ExportAvizoCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:Avizo"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

}  // namespace tessaro
