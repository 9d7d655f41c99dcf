#pragma once

#include "view/view2d/ContourViewState.h"
#include "view/view2d/Renderer2D.h"
#include "view/vars/Vars.h"

namespace tessaro {

// A free-standing snapshot of the 2D view state: the same groups under the
// same names and in the same order as the 2D renderer, so a map written by
// one reads into the other.
class RenderModel2D : public Vars
{
    Q_OBJECT

public:
    RenderModel2D();

    ContourViewState contourView;
    RenderVars structure;
    Renderer2DState state;

    // Both checks in turn; the text says what is wrong.
    bool check(QString& message);
};

}  // namespace tessaro
