#pragma once

#include "modules/twophase/commands/RelativePropCmd.h"

namespace tessaro {

// The two conductivities: "Imbuvar:RelativeConductivity" (thermal, absolute
// values only) and, with electric set, "Imbuvar:RelativeElectricConductivity"
// with relative values and the resistivity index. Only the wetting phase is
// computed.
class RelativeConductCmd : public RelativePropCmd
{
public:
    explicit RelativeConductCmd(bool electric)
        : RelativePropCmd(electric ? Property{QStringLiteral("Imbuvar:RelativeElectricConductivity"),
                                              QStringLiteral("ElectricalConductivity"),
                                              QStringLiteral("RelativeConductivity"), QStringLiteral("S/m"),
                                              QStringLiteral("S/m"), QStringLiteral("Beta"), true, false, true}
                                   : Property{QStringLiteral("Imbuvar:RelativeConductivity"),
                                              QStringLiteral("ThermalConductivity"),
                                              QStringLiteral("RelativeConductivity"), QStringLiteral("W/(m K)"),
                                              QStringLiteral("W/(m K)"), QStringLiteral("Beta"), false, false,
                                              false})
    {
    }
};

}  // namespace tessaro
