/*
 * Composes the label text once, by scanning the material IDs of the current structure.
 */
#include "gui/inputs/PoreMaterialInfo.h"

#include "app/core/TS.h"
#include "core/text/TextFormat.h"
#include "structure/grid/VG.h"

#include <QStringList>

namespace tessaro {

PoreMaterialInfo::PoreMaterialInfo()
{
    QStringList ids;
    if (const VG* vg = TS::instance().getVG()) {
        for (int id = 0; id < TS::MaterialCount; ++id) {
            if (vg->voxelCount(id) >= 1 && structureMaterial(id).materialType == 0)
                ids << QStringLiteral(" ID ") + twoDigitNumber(id);
        }
    }
    // Entries bring their own leading space, so a bare comma is enough; no structure and no
    // matching ID both give "(Pore Material IDs: none)".
    const QString list = ids.isEmpty() ? QStringLiteral(" none") : ids.join(QLatin1Char(','));
    setText(QStringLiteral("(Pore Material IDs:") + list + QStringLiteral(")"));
}

}  // namespace tessaro
