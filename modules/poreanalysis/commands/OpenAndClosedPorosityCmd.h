#pragma once

#include "app/commands/Cmd.h"

#include <array>

namespace tessaro {

// "Lacuvar:OpenAndClosedPorosity": the pore space split into connected pores
// (face, face-or-edge or face-edge-or-vertex neighbours, periodic per axis);
// a pore is open when it touches one of the chosen inflow planes and closed
// otherwise. Reports the porosities in volume percent and the pore counts;
// writes the structure with open and closed pores as two free material IDs
// ("pores.tst") and a 32-bit label grid with one number per pore
// ("pores.t32") on request.
class OpenAndClosedPorosityCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:OpenAndClosedPorosity"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    static const std::array<const char*, 6>& inflowKeys();

private:
    bool m_periodic[3] = {false, false, false};
    int m_neighborhoodMode = 0;
    std::array<bool, 6> m_inflow{};
    bool m_writeFile = true;
    bool m_writeVG32 = false;
};

}  // namespace tessaro
