#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Lacuvar:Minkowski": volume, surface, integral of mean curvature and Euler
// numbers of one material ID (or the volume and surface of all IDs with -1),
// from the 2 x 2 x 2 configurations of the periodic structure. The result is
// an HTML report only.
class LacuvarMinkowskiCmd : public Cmd
{
public:
    LacuvarMinkowskiCmd();

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:Minkowski"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    int material() const { return m_material; }

private:
    int m_material = 1;
};

}  // namespace tessaro
