#include "view/overlays/drawables/OverlayDrawables3D.h"

#include "view/overlays/drawables/ArrowRenderer.h"
#include "view/overlays/drawables/Axes.h"
#include "view/overlays/drawables/ColorBar3D.h"
#include "view/overlays/drawables/DimBox3D.h"
#include "view/overlays/drawables/DrawableBoundingBox.h"
#include "view/overlays/drawables/MaterialLegend3D.h"
#include "view/view3d/Renderer3D.h"

namespace tessaro {

// The view draws in list order: the outline and the arrows with the scene,
// the scale bar on top of the faces, then the gizmo, the colour bar and the
// material legend in the overlay pass. The colour bar explains the volume
// renderer's scalar field.
OverlayDrawables3D::OverlayDrawables3D(ViewState3D& groups)
    : m_boundingBox(std::make_unique<DrawableBoundingBox>(groups.boundingBox)),
      m_arrows(std::make_unique<ArrowRenderer>(groups.arrow)),
      m_dimBox(std::make_unique<DimBox3D>(groups.dimBox)),
      m_axes(std::make_unique<Axes>(groups.axes)),
      m_colorBar(std::make_unique<ColorBar3D>(groups.colorBar)),
      m_legend(std::make_unique<MaterialLegend3D>(groups.materialLegend, groups.colorBar))
{
}

OverlayDrawables3D::~OverlayDrawables3D() = default;

std::unique_ptr<OverlayDrawables3D> OverlayDrawables3D::createForRenderer3D()
{
    return std::make_unique<OverlayDrawables3D>(Renderer3D::instance());
}

}  // namespace tessaro
