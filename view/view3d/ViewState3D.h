#pragma once

#include "view/overlays/ArrowRendererState.h"
#include "view/overlays/DimBox3DState.h"
#include "view/overlays/DrawableBoundingBoxState.h"
#include "view/overlays/LogoState.h"
#include "view/overlays/MaterialColorsVar.h"
#include "view/overlays/MaterialVisibilityVar.h"
#include "view/scene/GLMovableState.h"
#include "view/vars/RenderGroup.h"
#include "view/view3d/VGDrawableState.h"
#include "view/viewers/colormaps/ColorBar.h"
#include "view/viewers/colormaps/MaterialLegendState.h"
#include "view/viewers/lic/LICState.h"
#include "view/viewers/mesh/STLState.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/RcVGKernel.h"
#include "view/viewers/raycast/RcVGMultiSmoothKernel.h"
#include "view/viewers/streamlines/StreamLinesState.h"
#include "view/viewers/tensors/TensorRendererState.h"

#include <memory>

namespace tessaro {

namespace ParticleVis {
class ParticlesState;
}
class TSColors;
class TSVisibility;

// The whole 3D view state under "RendererData": the structure renderers,
// the other renderers and overlays, camera, light, material colours and
// visibility, then the particle display. "WriteAllKeys" lies beside the
// block and sets the process-wide flag when read.
class ViewState3D : public Vars
{
    Q_OBJECT

public:
    ~ViewState3D() override;

    RenderGroup structure{QStringLiteral("Structure")};
    VGDrawableState surface;
    RcVGKernel raycast;
    RcVGMultiSmoothKernel smooth;
    StreamLinesState streamline;
    TensorRendererState tensor{3};
    ArrowRendererState arrow{QStringLiteral("ArrowRenderer"), 3, 3};
    // Live, the kernels follow the structure and build the ray caster's
    // data; detached they are plain variables.
    RcScalarKernel isosurface;
    DrawableBoundingBoxState boundingBox;
    LogoState logo;
    DimBox3DState dimBox;
    LICState lic{&isosurface.colorSettings()};
    RenderVars axes{QStringLiteral("Axes")};
    STLState stl;
    // The 3D colour bar explains the isosurface kernel's field; it lives
    // here so that the group is saved and read without a GL view.
    ColorBar colorBar{3, &isosurface.colorSettings(), &isosurface.colorField, 32};
    MaterialLegendState materialLegend{3};
    GLMovableState camera{QStringLiteral("Camera")};
    GLMovableState light{QStringLiteral("Light")};

    TSColors& materialColors() { return m_materialColors.colors(); }
    TSVisibility& materialVisibility() { return m_materialVisibility.visibility(); }
    ParticleVis::ParticlesState& particles() const { return *m_particles; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;

protected:
    // A live state shows the application's colour options and particle
    // display; a detached one owns fresh ones.
    explicit ViewState3D(bool live);

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
    MaterialColorsVar m_materialColors;
    MaterialVisibilityVar m_materialVisibility;
    ParticleVis::ParticlesState* m_particles;
};

}  // namespace tessaro
