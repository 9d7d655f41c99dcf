#pragma once

#include "app/commands/Cmd.h"

#include <array>

namespace tessaro {

// "Morvane:Cleanse": removes small components. For materialId -1 every
// component (pore included) of at most minComponentSize voxels with a
// neighbour takes the ID it shares most faces with (the lower ID on a tie),
// all decided on the labels before the cleaning; for an ID 0..15 its small
// components get newMaterialId. Objects are kept as not matching.
class CleanseCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Cleanse"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int materialId = 1;
    int newMaterialId = 2;
    int minComponentSize = 5;
    std::array<bool, 3> periodic{false, false, false};
    // 0: 6 neighbours, 1: 18, 2: 26.
    int neighborhood = 0;
};

}  // namespace tessaro
