/*
 * Registers the outline's width and colour as members of the BoundingBox group; a clone is a
 * parentless default state that then takes over this one's values.
 */
#include "view/overlays/DrawableBoundingBoxState.h"

namespace tessaro {

DrawableBoundingBoxState::DrawableBoundingBoxState(Vars* parent)
    : RenderVars(QStringLiteral("BoundingBox"), parent),
      thickness(QStringLiteral("Thickness"), 0.0, this),
      color(QStringLiteral("Color"), {0, 0, 0}, this)
{
}

VarBase* DrawableBoundingBoxState::clone() const
{
    auto* copy = new DrawableBoundingBoxState;
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
