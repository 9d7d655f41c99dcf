#include "view/overlays/DimBox3DState.h"

namespace tessaro {

DimBox3DState::DimBox3DState(Vars* parent)
    : DimBox2DState(QStringLiteral("DimBox3D"), parent),
      resolution(QStringLiteral("Resolution"), 0.0, this),
      orientation(QStringLiteral("Orientation"), 0, this),
      axes(QStringLiteral("Axes"), 0, this)
{
}

// A clone of its own kind: a 2D one would drop Resolution, Orientation and
// Axes from every snapshot of the view.
VarBase* DimBox3DState::clone() const
{
    auto* copy = new DimBox3DState;
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
