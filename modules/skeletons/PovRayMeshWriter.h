#pragma once

#include "modules/skeletons/QuadTable.h"

#include <QTextStream>

#include <array>
#include <functional>

namespace tessaro {

// One POV-Ray mesh2 object per material with quads, in integer voxel-corner
// coordinates and the material's display colour (0..255 per channel, from
// the caller, which knows the colour options); nothing around them.
using MaterialColor = std::function<std::array<int, 3>(int material)>;
void writePovRayMeshes(const QuadTable& table, QTextStream& stream, const MaterialColor& color);

}  // namespace tessaro
