#pragma once

#include "structure/objects/BaseTAD.h"

#include <QString>

#include <array>
#include <vector>

namespace tessaro {

// Per-type running sums of the dyads d d of object directions, row-major.
using DirectionDyadSums = std::vector<std::array<double, 9>>;

// Adds the object's directions to sums[typeIndex] (grown when needed).
// False, with nothing added, for object kinds without a direction.
bool addDirectionDyads(const BaseTAD& object, int typeIndex, DirectionDyadSums& sums);

// xx, yy, zz, xy, xz, yz of sums[typeIndex] divided by its trace; all zero
// when nothing was added.
std::vector<double> normalizeDirectionDyads(const DirectionDyadSums& sums, int typeIndex);

// HTML table of the symmetric tensor under the caption.
QString directionTensorHtmlCell(const QString& caption, const std::vector<double>& entries);

} // namespace tessaro
