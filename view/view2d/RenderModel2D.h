#pragma once

#include "view/overlays/ArrowRendererState.h"
#include "view/overlays/DimBox2DState.h"
#include "view/overlays/LogoState.h"
#include "view/overlays/MaterialColorsVar.h"
#include "view/overlays/MaterialVisibilityVar.h"
#include "view/view2d/ContourViewState.h"
#include "view/view2d/EMSliceRendererState.h"
#include "view/view2d/Renderer2D.h"
#include "view/view2d/StatusBar2D.h"
#include "view/vars/Vars.h"
#include "view/viewers/colormaps/ColorBarState.h"
#include "view/viewers/colormaps/MaterialLegendState.h"
#include "view/viewers/tensors/TensorRendererState.h"

namespace tessaro {

// A free-standing snapshot of the 2D view state: the same groups under the
// same names and in the same order as the 2D renderer, so a map written by
// one reads into the other. The material colours and visibility are copies,
// taken from the program's colour options at construction.
class RenderModel2D : public Vars
{
    Q_OBJECT

public:
    RenderModel2D();

    ContourViewState contourView;
    ArrowRendererState arrows;
    TensorRendererState tensors;
    EMSliceRendererState structure;
    ColorBarState colorBar;
    MaterialLegendState materialLegend;
    DimBox2DState dimBox;
    Logo2D logo;
    StatusBar2D statusBar;
    MaterialColorsVar materialColors;
    MaterialVisibilityVar materialVisibility;
    Renderer2DState state;

    // Both checks in turn; the text says what is wrong.
    bool check(QString& message);
};

}  // namespace tessaro
