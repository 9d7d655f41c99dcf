#include "view/viewers/tensors/TensorRendererState.h"

namespace tessaro {

TensorRendererState::TensorRendererState(int clipDirections, Vars* parent)
    : ArrowRendererState(QStringLiteral("TensorGlyphRenderer"), clipDirections, 6, parent),
      glyph(QStringLiteral("Glyph"), 0, this)
{
}

VarBase* TensorRendererState::clone() const
{
    auto* copy = new TensorRendererState(clipAxes());
    // The values go with the copy: a clone of the variable framework is a deep copy.
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
