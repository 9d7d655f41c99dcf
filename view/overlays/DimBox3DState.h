#pragma once

#include "view/overlays/DimBox2DState.h"

namespace tessaro {

// The scale bar shown as a texture on a face of the 3D domain: the 2D
// settings plus its size fraction, rotation and face.
class DimBox3DState : public DimBox2DState
{
    Q_OBJECT

public:
    explicit DimBox3DState(Vars* parent = nullptr);

    Var<double> resolution;
    Var<int> orientation;
    Var<int> axes;

    // A 3D state, so that its own members survive an assignment.
    VarBase* clone() const override;
};

}  // namespace tessaro
