/*
 * Creates the three switches of the surface renderer as children of the "SurfaceRenderer" group,
 * all starting as off.
 */
#include "view/view3d/VGDrawableState.h"

namespace tessaro {

VGDrawableState::VGDrawableState(Vars* parent)
    : RenderVars(QStringLiteral("SurfaceRenderer"), parent),
      wireFrame(QStringLiteral("WireFrame"), false, this),
      backFaces(QStringLiteral("BackFaces"), false, this),
      highQuality(QStringLiteral("HighQuality"), false, this)
{
}

}  // namespace tessaro
