/*
 * Simplifies the curved fibres of a geometry by calling coarsen on each of them until it returns
 * false, with the progress counted per object; objects of other types are passed over.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"

namespace tessaro {

void TadGeometry::coarsenFibers(bool useLength, bool useAngle, bool useTorsion, double length, double angle,
                                double torsion)
{
    ProgressScope scope(QStringLiteral("Coarsen Fibers"), static_cast<std::int64_t>(objects.size()));
    ProgressData& progress = ProgressData::instance();
    progress.setValue(0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i + 1));
        const QString type = objects[i]->typeName();
        // The two prefixes exclude each other, since a name that starts with GeneralCurved does
        // not start with Curved, so the order of the branches is free. The torsion limit reaches
        // the second kind only.
        if (type.startsWith(QStringLiteral("Curved"))) {
            if (auto* fibre = dynamic_cast<CurvedFiberTAD*>(objects[i].get()))
                while (fibre->coarsen(length, angle, useLength, useAngle)) {
                }
        } else if (type.startsWith(QStringLiteral("GeneralCurved"))) {
            if (auto* fibre = dynamic_cast<GeneralFiberTAD*>(objects[i].get()))
                while (fibre->coarsen(length, angle, torsion, useLength, useAngle, useTorsion)) {
                }
        }
    }
    progress.finish();
}

}  // namespace tessaro
