/*
 * Models a sheet of triangles, each with its own thickness, as a union of simple solid parts. The
 * facets and thicknesses are the real data: reading and the transforms change them first and then
 * build the parts anew. Saving and cloning also work from the facets rather than the parts.
 * Because buildParts appends, clear has to come before it.
 */
#include "structure/objects/SurfaceTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

SurfaceTAD::SurfaceTAD(PolygonList facets, std::vector<double> thicknesses)
    : m_facets(std::move(facets)), m_thicknesses(std::move(thicknesses))
{
    clear();
    buildParts();
}

void SurfaceTAD::buildParts()
{
    // The shorter list decides, so a facet without a thickness gets no part.
    const std::size_t n = std::min(m_facets.size(), m_thicknesses.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = m_facets[i].corners;
        // The corners are passed relative to the centroid, which lies inside the triangle.
        // TriangleTAD::contains depends on this, as it takes the side of its reference point as
        // the inside.
        const V3 g = (c[0] + c[1] + c[2]) * (1.0 / 3.0);
        objects.push_back(std::make_unique<TriangleTAD>(g, c[0] - g, c[1] - g, c[2] - g, m_thicknesses[i],
                                                        m_facets[i].computeNormal()));
    }
    for (std::size_t a = 0; a < n; ++a) {
        // Starting after a looks at each pair once; the work still grows with the square of the
        // facet count.
        for (std::size_t b = a + 1; b < n; ++b) {
            std::vector<V3> shared;
            for (int k = 0; k < 3; ++k) {
                const V3& corner = m_facets[a].corners[k];
                const auto& other = m_facets[b].corners;
                if (corner == other[0] || corner == other[1] || corner == other[2])
                    shared.push_back(corner);
            }
            // Two shared corners make a common edge. One is only a touching tip, and three mean
            // the same triangle twice, so neither gets a fibre.
            if (shared.size() != 2)
                continue;
            // The fibre is as thick as the thicker neighbour: thicknesses 2 and 4 give a radius of
            // 2.
            const double r = 0.5 * std::max(m_thicknesses[a], m_thicknesses[b]);
            objects.push_back(std::make_unique<FiniteFiberTAD>(shared[0], shared[1], Rounded, Rounded,
                                                               std::make_unique<CircularFiberProfile>(r)));
        }
    }
}

QString SurfaceTAD::typeName() const
{
    return QStringLiteral("Surface");
}

bool SurfaceTAD::contains(const Vec3<double>& p) const
{
    for (const auto& part : objects) {
        if (part->contains(p))
            return true;
    }
    return false;
}

bool SurfaceTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    m_facets.clear();
    m_thicknesses.clear();
    clear();
    // A map without the count is read as an empty surface, which is a success.
    const int n = map.contains(QStringLiteral("NumberOfTriangles")) ? map.getInt(QStringLiteral("NumberOfTriangles"))
                                                                     : 0;
    // The loop ends at the first missing block, so a corrupt huge count
    // builds nothing. Within a block a missing key reads as 0.
    for (int i = 1; i <= n; ++i) {
        const QString block = QStringLiteral("Triangle") + QString::number(i);
        // The block is tested before the push, so the early return leaves the map at the level it
        // was on. The lists are emptied so that a failed read leaves no facets behind.
        if (!map.contains(block)) {
            errorText += QLatin1Char(' ') + block + QStringLiteral(" is missing");
            m_facets.clear();
            m_thicknesses.clear();
            return false;
        }
        map.push(block);
        Polygon facet;
        facet.corners = {map.getVec3(QStringLiteral("Point1")), map.getVec3(QStringLiteral("Point2")),
                         map.getVec3(QStringLiteral("Point3"))};
        m_thicknesses.push_back(map.getDouble(QStringLiteral("Thickness")));
        map.pop(1);
        m_facets.push_back(facet);
    }
    buildParts();
    return true;
}

bool SurfaceTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("NumberOfTriangles"), static_cast<int>(m_facets.size()));
    for (std::size_t i = 0; i < m_facets.size(); ++i) {
        map.push(QStringLiteral("Triangle") + QString::number(i + 1));
        map.put(QStringLiteral("Point1"), m_facets[i].corners[0]);
        map.put(QStringLiteral("Point2"), m_facets[i].corners[1]);
        map.put(QStringLiteral("Point3"), m_facets[i].corners[2]);
        // The thickness list may be shorter than the facet list; the 0 keeps each block complete.
        map.put(QStringLiteral("Thickness"), i < m_thicknesses.size() ? m_thicknesses[i] : 0.0);
        map.pop(1);
    }
    return true;
}

std::unique_ptr<BaseTAD> SurfaceTAD::clone() const
{
    return std::make_unique<SurfaceTAD>(m_facets, m_thicknesses);
}

bool SurfaceTAD::isResizable() const
{
    return false;
}

void SurfaceTAD::rebuild()
{
    clear();
    buildParts();
}

void SurfaceTAD::translate(const Vec3<double>& v)
{
    for (Polygon& f : m_facets)
        for (V3& c : f.corners)
            c += v;
    rebuild();
}

void SurfaceTAD::scale(double factor)
{
    // The fixed point is taken once, before the corners move, so that all of them use the same
    // one. With factor 2, a corner 3 away from c0 ends up 6 away.
    const V3 c0 = position();
    for (Polygon& f : m_facets)
        for (V3& c : f.corners)
            c = c0 + (c - c0) * factor;
    for (double& t : m_thicknesses)
        t *= factor;
    rebuild();
}

void SurfaceTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                        const Vec3<double>& centre)
{
    const V3 pivot = inPlace ? position() : centre;
    for (Polygon& f : m_facets)
        for (V3& c : f.corners)
            c = pivot + rotateBy(c - pivot, a1, a2, a3);
    rebuild();
}

}  // namespace tessaro
