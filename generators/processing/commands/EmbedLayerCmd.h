#pragma once

#include "app/commands/Cmd.h"
#include "generators/processing/commands/ProcessingSupport.h"

namespace tessaro {

// "Morvane:Embed": adds the margins as layers of materialId (pore for 0)
// around the structure and drops the objects; with useTad and matching
// objects the enlarged domain is voxelized again instead, and margins of a
// solid material then leave the objects not matching.
class EmbedLayerCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Embed"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    // "UseTAD" and "MaterialID" from 2015 on, "UseTAD" and "Material" in
    // 2014; older parameter sets embed pore without objects.
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int xPlus = 0;
    int xMinus = 0;
    int yPlus = 0;
    int yMinus = 0;
    int zPlus = 0;
    int zMinus = 0;
    bool useTad = false;
    int materialId = 0;
};

}  // namespace tessaro
