/*
 * Checks parameters first and tests the preconditions only when those pass.
 */
#include "view/view3d/RenderModel3D.h"

namespace tessaro {

RenderModel3D::RenderModel3D()
    : ViewState3D(false)
{
}

bool RenderModel3D::check(QString& message)
{
    return checkParameters(message) && checkPreconditions(message);
}

}  // namespace tessaro
