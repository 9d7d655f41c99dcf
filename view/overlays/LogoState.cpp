#include "view/overlays/LogoState.h"

namespace tessaro {

LogoState::LogoState(Vars* parent)
    : RenderVars(QStringLiteral("Logo"), parent),
      align(QStringLiteral("Align"), 0, rangeCheck(0, 3), this)
{
}

VarBase* LogoState::clone() const
{
    auto* copy = new LogoState;
    copy->copyFrom(*this);
    return copy;
}

Logo2D::Logo2D(Vars* parent)
    : LogoState(parent)
{
}

void Logo2D::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        LogoState::read(map, version);
        return;
    }
    shown().read(map, version);
    align.set(0);
}

VarBase* Logo2D::clone() const
{
    auto* copy = new Logo2D;
    copy->copyFrom(*this);
    return copy;
}

}  // namespace tessaro
