#include "view/view3d/Renderer3D.h"

#include "view/scene/GLLighting.h"

namespace tessaro {

Renderer3D& Renderer3D::instance()
{
    static Renderer3D* renderer = new Renderer3D;
    return *renderer;
}

Renderer3D::Renderer3D()
    : ViewState3D(true)
{
    // The view starts with its frame overlays; data renderers appear once
    // something is loaded for them.
    RenderVars* const hidden[] = {&arrow, &tensor, &streamline, &lic, &stl, &logo, &isosurface()};
    for (RenderVars* group : hidden)
        group->shown().set(false);
    // The light is the view's, which starts turned away from the camera.
    light.assign(GLLighting());
}

Renderer3D::~Renderer3D() = default;

}  // namespace tessaro
