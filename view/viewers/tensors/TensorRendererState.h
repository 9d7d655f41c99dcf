#pragma once

#include "view/overlays/ArrowRendererState.h"

namespace tessaro {

// The tensor glyph settings: the arrow settings with a six-component
// "Direction" field (XX, YY, ZZ, YZ, XZ, XY) and the glyph shape.
class TensorRendererState : public ArrowRendererState
{
    Q_OBJECT

public:
    // clipDirections: 3 for the 3D view, 2 for the 2D view.
    explicit TensorRendererState(int clipDirections, Vars* parent = nullptr);

    // 0 box, 1 ellipsoid; any other value draws no glyph.
    Var<int> glyph;

    VarBase* clone() const override;
};

}  // namespace tessaro
