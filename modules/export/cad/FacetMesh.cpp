#include "modules/export/cad/FacetMesh.h"

#include "structure/mesh/STLmesh.h"

namespace tessaro {

std::unique_ptr<STMesh<double>> fromFacets(FacetList&& facets)
{
    STLmesh<double> soup;
    soup.triangles.reserve(facets.size());
    soup.normals.reserve(facets.size());
    for (const Facet& f : facets)
        soup.addTriangle(Triangle<double>(f.corners[0], f.corners[1], f.corners[2]), -1);
    FacetList().swap(facets);
    auto mesh = std::make_unique<STMesh<double>>();
    mesh->build(soup, true, -1.0);
    return mesh;
}

}  // namespace tessaro
