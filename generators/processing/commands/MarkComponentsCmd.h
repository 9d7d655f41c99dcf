#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

#include <array>

namespace tessaro {

// "Morvane:MarkComponents": the components of material that touch every
// selected face (allFaces; with none selected every component) or at least
// one (otherwise; with none selected none) get newMaterial. No periodicity;
// the objects are dropped.
class MarkComponentsCmd : public Cmd
{
public:
    // "6", "18", "26", "COUNT", "UNDEF": the index is the stored neighbourhood.
    static const QStringList& neighborhoodNames();

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:MarkComponents"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    // Fails unless "FaceConnected" has six entries.
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int material = 0;
    int newMaterial = 4;
    // x-, x+, y-, y+, z-, z+.
    std::array<bool, 6> faces{false, false, false, false, true, true};
    bool allFaces = true;
    // 0: 6 neighbours, 1: 18, 2: 26; -1 for a text outside the list.
    int neighborhood = 0;
};

}  // namespace tessaro
