#pragma once

#include "structure/objects/Polygon.h"

#include <cstdio>

namespace tessaro {

// The first three corners of every polygon as one triangle mesh, merged into
// an indexed mesh and written as one VRML shape with the colour and every
// coordinate multiplied by scale, then an empty line. False when the stream
// reports an error.
bool writePolygonsVrml(std::FILE* file, double red, double green, double blue, const PolygonList& list,
                       double scale);

}  // namespace tessaro
