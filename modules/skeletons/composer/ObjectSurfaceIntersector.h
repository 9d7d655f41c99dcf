#pragma once

#include "modules/skeletons/composer/RegionComposer.h"
#include "structure/objects/Polygon.h"

#include <memory>
#include <vector>

namespace tessaro {

// The object export's side of the region composer: object surfaces are added
// one by one, each cut against the regions of those before it, and at the end
// the domain box gives the pore space. The result holds one region per added
// object, the overlap regions and, once built, the pore space.
class ObjectSurfaceIntersector
{
public:
    // The first three corners of every facet (facets with fewer are passed
    // over), scaled by factor, inserted as one closed surface. Throws when
    // the cut against the earlier regions fails.
    void addSurface(const PolygonList& facets, double factor, int objectIndex);
    // Collapses the edges shorter than value times their triangle's perimeter
    // in all regions, interfaces alike on both sides.
    void cutSurfaces(double value);
    // Clips the regions to the closed outward box surface and builds the
    // pore space. Throws when the cut triangles do not allow it; regions and
    // pore space may then be left in part, so a caller that goes on without
    // the pore space takes the list before calling this.
    void buildPoreSpace(const STLmesh<double>& box);

    // One mesh per region: region i takes the material materialOfObject[k] of
    // the object index k it was added with, every overlap region
    // overlapMaterial, the pore space (once built) 0. An object index outside
    // the list throws std::out_of_range.
    std::unique_ptr<MeshList<double>> takeMeshList(const std::vector<int>& materialOfObject,
                                                   int overlapMaterial) const;

    const std::vector<int>& objectIndices() const { return m_objects; }

private:
    RegionComposer m_composer;
    std::vector<int> m_objects;
};

}  // namespace tessaro
