#pragma once

#include "modules/poreanalysis/commands/PoreSizeCmd.h"

namespace tessaro {

// "Lacuvar:PorosimetryPSD" and its post-processing twin.
class LacuvarMIPCmd : public PoreSizeCmd
{
public:
    QString name() override { return QStringLiteral("Lacuvar:PorosimetryPSD"); }

protected:
    QString kind() const override { return QStringLiteral("MIP"); }
};

}  // namespace tessaro
