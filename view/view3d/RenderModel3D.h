#pragma once

#include "view/view3d/Renderer3D.h"
#include "view/vars/Vars.h"

namespace tessaro {

// A free-standing snapshot of the 3D view state, with the groups of the 3D
// renderer under the same names.
class RenderModel3D : public Vars
{
    Q_OBJECT

public:
    RenderModel3D();

    // Carried over from a recorded state: the renderer then writes every key.
    VarBool writeAllKeys;
    IsosurfaceState isosurface;

    bool check(QString& message);
};

}  // namespace tessaro
