/*
 * Turns the polygon list into a triangle mesh and lets that mesh write itself as VRML.
 */
#include "structure/objects/PolygonVrml.h"

#include "structure/mesh/MeshFactory.h"

namespace tessaro {

bool writePolygonsVrml(std::FILE* file, double red, double green, double blue, const PolygonList& list,
                       double scale)
{
    const auto mesh = polygonsToSTMesh(list);
    return mesh->writeVrml(file, red, green, blue, scale);
}

}  // namespace tessaro
