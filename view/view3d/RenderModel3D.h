#pragma once

#include "view/view3d/ViewState3D.h"

namespace tessaro {

// A detached snapshot of the 3D view state: the tree of the live renderer
// state with the same names and map layout, touching no view.
class RenderModel3D : public ViewState3D
{
    Q_OBJECT

public:
    RenderModel3D();

    bool check(QString& message);
};

}  // namespace tessaro
