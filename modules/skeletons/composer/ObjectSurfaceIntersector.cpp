/*
 * Turns polygon facets into scaled triangle surfaces, hands each to the region composer and
 * remembers which object it came from. The composer adds one object region per surface in call
 * order, and the stored indices follow the same order, which is what ties materials to regions at
 * the end. Edge collapsing and the pore space are passed straight on to the composer.
 */
#include "modules/skeletons/composer/ObjectSurfaceIntersector.h"

#include <stdexcept>
#include <string>

namespace tessaro {

void ObjectSurfaceIntersector::addSurface(const PolygonList& facets, double factor, int objectIndex)
{
    ComposerSoup surface;
    for (const Polygon& f : facets) {
        if (f.corners.size() < 3)
            continue;
        const auto scaled = [factor](const Vec3<double>& p) {
            return Vec3<double>(p.x * factor, p.y * factor, p.z * factor);
        };
        surface.addTriangle(ComposerTriangle(scaled(f.corners[0]), scaled(f.corners[1]), scaled(f.corners[2])), -1);
    }
    m_composer.addSurface(surface);
    m_objects.push_back(objectIndex);
}

void ObjectSurfaceIntersector::cutSurfaces(double value)
{
    m_composer.collapseShortEdges(value);
}

void ObjectSurfaceIntersector::buildPoreSpace(const STLmesh<double>& box)
{
    m_composer.createPoreSpace(box);
}

std::unique_ptr<MeshList<double>> ObjectSurfaceIntersector::takeMeshList(const std::vector<int>& materialOfObject,
                                                                         int overlapMaterial) const
{
    // Reorders the materials from object index to region order: with m_objects {2, 0} and
    // materialOfObject {5, 6, 7} the composer gets {7, 5}.
    std::vector<int> materials;
    materials.reserve(m_objects.size());
    for (int k : m_objects) {
        if (k < 0 || static_cast<std::size_t>(k) >= materialOfObject.size())
            throw std::out_of_range("object " + std::to_string(k) + " has no material ID");
        materials.push_back(materialOfObject[static_cast<std::size_t>(k)]);
    }
    return m_composer.toMeshList(materials, overlapMaterial);
}

}  // namespace tessaro
