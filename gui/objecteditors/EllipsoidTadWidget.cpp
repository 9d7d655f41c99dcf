/*
 * Fits the oriented-object form to ellipsoids: the form works with full diameters, while
 * EllipsoidTAD takes half of each, and the object itself does the reading and writing of settings.
 */
#include "gui/objecteditors/EllipsoidTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/objecteditors/EditorFields.h"
#include "structure/objects/EllipsoidTAD.h"

namespace tessaro {

using editorfields::blockDiameter;

EllipsoidTadWidget::EllipsoidTadWidget(int id) : OrientedTadWidget(id, QStringLiteral("Diameter")) {}

void EllipsoidTadWidget::writeObject(SettingsMap& map, const Vec3<double>& centre, const Vec3<double>& axis1,
                                     const Vec3<double>& axis2, const Vec3<double>& d)
{
    EllipsoidTAD(centre, axis1, axis2, d.x * 0.5, d.y * 0.5, d.z * 0.5).writeToMap(map);
}

// The object reads the map and then writes itself to block, so block holds the sizes under the
// object's own keys, the ones sizesOf looks for.
void EllipsoidTadWidget::readObject(SettingsMap& map, SettingsMap& block)
{
    EllipsoidTAD ellipsoid;
    QString errors;
    ellipsoid.readFromMap(map, errors);
    ellipsoid.writeToMap(block);
}

Vec3<double> EllipsoidTadWidget::sizesOf(SettingsMap& block)
{
    Vec3<double> d;
    for (int i = 0; i < 3; ++i)
        d[i] = blockDiameter(block, QStringLiteral("Radius%1").arg(i + 1), QStringLiteral("Diameter%1").arg(i + 1));
    return d;
}

}  // namespace tessaro
