#pragma once

#include "modules/poreanalysis/commands/PoreSizeCmd.h"

namespace tessaro {

// "Lacuvar:GeometricPSD" and its post-processing twin.
class LacuvarPSDCmd : public PoreSizeCmd
{
public:
    QString name() override { return QStringLiteral("Lacuvar:GeometricPSD"); }

protected:
    QString kind() const override { return QStringLiteral("PSD"); }
};

}  // namespace tessaro
