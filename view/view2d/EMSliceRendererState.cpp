/*
 * Defines the depth and decay settings of the structure layer, with their defaults, their reading
 * from stored settings and their copying.
 */
#include "view/view2d/EMSliceRendererState.h"

namespace tessaro {

EMSliceRendererState::EMSliceRendererState(Vars* parent)
    : RenderVars(QStringLiteral("Structure"), parent),
      depth(QStringLiteral("Depth"), 0, this),
      decay(QStringLiteral("Decay"), 256.0, this)
{
}

void EMSliceRendererState::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        RenderVars::read(map, version);
        return;
    }
    // Below version 4, shown() is read before the name is pushed and the depth under that name.
    shown().read(map, version);
    pushName(map);
    depth.read(map, version);
    popName(map);
    decay.set(256.0);
}

VarBase* EMSliceRendererState::clone() const
{
    auto* copy = new EMSliceRendererState;
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
