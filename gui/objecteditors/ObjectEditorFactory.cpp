#include "gui/objecteditors/ObjectEditorFactory.h"

#include "gui/objecteditors/BoxTadWidget.h"
#include "gui/objecteditors/CombinedTadWidget.h"
#include "gui/objecteditors/ConvexPolyhedronTadWidget.h"
#include "gui/objecteditors/EllipsoidTadWidget.h"
#include "gui/objecteditors/HollowSphereTadWidget.h"
#include "gui/objecteditors/IntersectedTadWidget.h"
#include "gui/objecteditors/PlanarPolyhedronTadWidget.h"
#include "gui/objecteditors/SphereTadWidget.h"
#include "gui/objecteditors/TriangleTadWidget.h"

namespace tessaro {

TadSettingsWidget* createObjectEditor(const QString& typeName, int id)
{
    if (typeName == QLatin1String("Sphere"))
        return new SphereTadWidget(id);
    if (typeName == QLatin1String("HollowSphere"))
        return new HollowSphereTadWidget(id);
    if (typeName == QLatin1String("Ellipsoid"))
        return new EllipsoidTadWidget(id);
    if (typeName == QLatin1String("Box"))
        return new BoxTadWidget(id);
    if (typeName == QLatin1String("PlanarPolyhedron"))
        return new PlanarPolyhedronTadWidget(id);
    if (typeName == QLatin1String("ConvexPolyhedron"))
        return new ConvexPolyhedronTadWidget(id);
    if (typeName == QLatin1String("Triangle"))
        return new TriangleTadWidget(id);
    if (typeName == QLatin1String("CombinedObject"))
        return new CombinedTadWidget(id);
    if (typeName == QLatin1String("IntersectedObject"))
        return new IntersectedTadWidget(id);
    return nullptr;
}

}  // namespace tessaro
