#include "app/main/View3DSceneHost.h"

#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

namespace tessaro {

bool View3DSceneHost::writeSceneInclude(const QString& path)
{
    return GLWidget::instance()->writeSceneInclude(path);
}

SceneExportHost::Triangulation& View3DSceneHost::triangulation()
{
    return Renderer3D::instance().meshList();
}

int View3DSceneHost::materialColor(int material, int channel) const
{
    return Renderer3D::instance().materialColors().getMaterialColor(material, channel);
}

}  // namespace tessaro
