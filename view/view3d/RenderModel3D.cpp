#include "view/view3d/RenderModel3D.h"

namespace tessaro {

RenderModel3D::RenderModel3D()
    : Vars(QStringLiteral("RendererData")), writeAllKeys(QStringLiteral("WriteAllKeys"), false)
{
    addChild(&writeAllKeys);
    addChild(&isosurface);
}

bool RenderModel3D::check(QString& message)
{
    return checkValue(message) && checkCondition(message);
}

}  // namespace tessaro
