/*
 * Registers the view's groups as children of one variable tree, then seeds its two material groups
 * from the program's current colour options.
 */
#include "view/view2d/RenderModel2D.h"

#include "view/state/ColorOptions.h"

namespace tessaro {

RenderModel2D::RenderModel2D()
    : Vars(QString()),
      arrows(QStringLiteral("ArrowRenderer"), 2, 3),
      tensors(2),
      colorBar(2),
      materialLegend(2)
{
    for (VarBase* child : std::initializer_list<VarBase*>{&contourView, &arrows, &tensors, &structure, &colorBar,
                                                          &materialLegend, &dimBox, &logo, &statusBar,
                                                          &materialColors, &materialVisibility, &state})
        add(child);
    // A state without colour keys then leaves the program's colours as they are.
    MaterialColorsVar current(&ColorOptions::instance().colors);
    // The temporary wraps the program's own colours; assigning from it leaves this member unbound
    // to them.
    materialColors.assign(current);
    MaterialVisibilityVar visible(&ColorOptions::instance().visibility);
    materialVisibility.assign(visible);
}

bool RenderModel2D::check(QString& message)
{
    // Short-circuits: preconditions are tested only once the parameters pass, so a parameter
    // failure keeps its own message.
    return checkParameters(message) && checkPreconditions(message);
}

}  // namespace tessaro
