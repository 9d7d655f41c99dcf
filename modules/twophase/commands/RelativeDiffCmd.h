#pragma once

#include "modules/twophase/commands/RelativePropCmd.h"

namespace tessaro {

// "Imbuvar:RelativeDiffusivity": both phases, absolute values only.
class RelativeDiffCmd : public RelativePropCmd
{
public:
    RelativeDiffCmd()
        : RelativePropCmd({QStringLiteral("Imbuvar:RelativeDiffusivity"), QStringLiteral("Diffusivity"),
                           QStringLiteral("RelativeDiffusivity"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("D"), false, true, false})
    {
    }
};

}  // namespace tessaro
