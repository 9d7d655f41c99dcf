#pragma once

#include "app/commands/Cmd.h"

#include <array>

namespace tessaro {

// "Morvane:ConnectivityCheck": every component of material (-1: every
// material, pore included) that touches none of the selected faces gets
// newMaterial; faces of periodic axes do not count. Takes no undo back-up.
class ConnectivityCheckCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Morvane:ConnectivityCheck"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    // Fails unless "FaceConnected" has six entries and "NeighborhoodMode" is
    // "6" or "26".
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int material = 0;
    int newMaterial = 0;
    // x-, x+, y-, y+, z-, z+.
    std::array<bool, 6> faces{};
    std::array<bool, 3> periodic{false, false, false};
    // 0: 6 neighbours, 2: 26.
    int neighborhood = 0;
};

}  // namespace tessaro
