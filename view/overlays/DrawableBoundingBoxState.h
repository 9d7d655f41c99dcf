#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The outline of the structure domain in the 3D view: line width and colour.
class DrawableBoundingBoxState : public RenderVars
{
    Q_OBJECT

public:
    explicit DrawableBoundingBoxState(Vars* parent = nullptr);

    Var<double> thickness;
    VarVector<int> color;

    VarBase* clone() const override;
};

}  // namespace tessaro
