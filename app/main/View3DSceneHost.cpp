#include "app/main/View3DSceneHost.h"

#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "structure/mesh/STMesh.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

namespace tessaro {

bool View3DSceneHost::writeSceneInclude(const QString& path)
{
    return GLWidget::instance()->writeSceneInclude(path);
}

SceneExportHost::Triangulation& View3DSceneHost::triangulation()
{
    // Without a 3D view there is no triangulation: an empty list stands in.
    static Triangulation none;
    STLDrawable* drawable = Renderer3D::instance().stlDrawable();
    return drawable ? drawable->meshList().meshes : none;
}

void View3DSceneHost::showMesh(std::unique_ptr<STMesh<float>> mesh, bool labelColours)
{
    // Colour choice 5 draws facet labels, 1 the plain object colouring.
    Renderer3D& renderer = Renderer3D::instance();
    STLDrawable* drawable = renderer.stlDrawable();
    if (!drawable || !mesh)
        return;
    // Labelled meshes are in voxel units already: scale 1, origin 0.
    drawable->addMesh(*mesh, 1.0, 0.0, 0.0, 0.0, labelColours, true);
    drawable->showCurvatureFrames = false;
    drawable->curvatureRangeFixed = false;
    STLState& display = renderer.stl;
    display.colors.set(labelColours ? 5 : 1);
    for (VarCondRange& clip : display.clipping)
        clip.set(false);
    display.shown().set(true);
}

void View3DSceneHost::previewMeshes(MeshList<double> meshes, double scale)
{
    // Colour choice 7 takes each part's material from the list's table.
    Renderer3D& renderer = Renderer3D::instance();
    STLDrawable* drawable = renderer.stlDrawable();
    if (!drawable)
        return;
    drawable->setMeshList(meshes, scale, 0.0, 0.0, 0.0, false);
    STLState& display = renderer.stl;
    display.colors.set(7);
    display.shown().set(true);
}

int View3DSceneHost::materialColor(int material, int channel) const
{
    return Renderer3D::instance().materialColors().getMaterialColor(material, channel);
}

}  // namespace tessaro
