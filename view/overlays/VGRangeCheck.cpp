/*
 * Compares a value with the extent of the structure that is in memory at the time of the call,
 * writing the message only on failure.
 */
#include "view/overlays/VGRangeCheck.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <algorithm>

namespace tessaro {

bool valueInStructureRange(int minimum, int axis, const QString& name, int value, QString& message)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return true;
    const int a = std::clamp(axis, 0, 2);
    const int count = a == 0 ? vg->nx() : a == 1 ? vg->ny() : vg->nz();
    // The count itself passes, as a full clip range ends there: 7 voxels accept 7, not 8.
    if (value >= minimum && value <= count)
        return true;
    message = name + QStringLiteral(" = ") + QString::number(value) + QStringLiteral(" but must be between ")
              + QString::number(minimum) + QStringLiteral(" and ") + QString::number(count) + QStringLiteral("!");
    return false;
}

}  // namespace tessaro
