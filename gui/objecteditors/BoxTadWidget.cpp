/*
 * Supplies the box-specific steps of the oriented object editor: building a BoxTAD from the
 * entered values, and reading one back into a block of settings from which the side lengths are
 * taken.
 */
#include "gui/objecteditors/BoxTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/BoxTAD.h"

namespace tessaro {

BoxTadWidget::BoxTadWidget(int id) : OrientedTadWidget(id, QStringLiteral("Side Length")) {}

void BoxTadWidget::writeObject(SettingsMap& map, const Vec3<double>& centre, const Vec3<double>& axis1,
                               const Vec3<double>& axis2, const Vec3<double>& s)
{
    BoxTAD(centre, axis1, axis2, s.x, s.y, s.z, 0.0, 0).writeToMap(map);
}

void BoxTadWidget::readObject(SettingsMap& map, SettingsMap& block)
{
    // Passing the settings through a BoxTAD means the block holds the keys that the object itself
    // writes.
    BoxTAD box;
    QString errors;
    box.readFromMap(map, errors);
    box.writeToMap(block);
}

// Expects a block laid out as readObject fills it, with Length1 to Length3 becoming x, y and z.
Vec3<double> BoxTadWidget::sizesOf(SettingsMap& block)
{
    return {block.getDouble(QStringLiteral("Length1")), block.getDouble(QStringLiteral("Length2")),
            block.getDouble(QStringLiteral("Length3"))};
}

}  // namespace tessaro
