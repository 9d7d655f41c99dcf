#pragma once

#include "modules/twophase/commands/RelativePropCmd.h"

namespace tessaro {

// "Imbuvar:RelativePermeability": both phases, values relative to the
// reference state.
class RelativePermCmd : public RelativePropCmd
{
public:
    RelativePermCmd()
        : RelativePropCmd({QStringLiteral("Imbuvar:RelativePermeability"), QStringLiteral("Permeability"),
                           QStringLiteral("RelativePermeability"), QStringLiteral("m^2"),
                           QStringLiteral("m") + QChar(0x00B2), QStringLiteral("K"), true, true, false})
    {
    }
};

}  // namespace tessaro
