#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:SavetoTrw": a TRW1 container, its text header describing
// the voxel data that follow it.
class SavetoTrwCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("ImageProcessing:SavetoTrw"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    QString imageName;
};

}  // namespace tessaro
