/*
 * Builds the scale-bar settings under a group name that a derived state can replace, which is how
 * the 3D variant gets its own block. Settings older than version 4 leave the current values
 * untouched.
 */
#include "view/overlays/DimBox2DState.h"

namespace tessaro {

DimBox2DState::DimBox2DState(Vars* parent)
    : DimBox2DState(QStringLiteral("DimBox2D"), parent)
{
}

DimBox2DState::DimBox2DState(const QString& name, Vars* parent)
    : RenderVars(name, parent),
      simple(QStringLiteral("Simple"), false, this),
      align(QStringLiteral("Align"), 0, rangeCheck(0, 3), this)
{
}

void DimBox2DState::read(SettingsMap& map, int version)
{
    if (version >= 4)
        RenderVars::read(map, version);
}

VarBase* DimBox2DState::clone() const
{
    auto* copy = new DimBox2DState;
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
