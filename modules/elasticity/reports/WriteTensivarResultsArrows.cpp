/*
 * Draws each of two axis systems as three arrows and writes one STL file per system. An arrow is a
 * fibre of three segments that is triangulated and added to a common mesh, with all positions in
 * voxels. Problems are logged and not returned to the caller.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/mesh/STLmesh.h"
#include "structure/objects/Domain.h"
#include "structure/objects/Polygon.h"
#include "structure/voxelizer/StructureHost.h"

#include <algorithm>
#include <memory>

namespace tessaro {

namespace {

// Shaft, collar and tip of an arrow of length L through c along d, in voxels.
std::unique_ptr<GeneralFiberTAD> arrow(const Vec3<double>& c, const Vec3<double>& d, double length)
{
    // d is not normalised here, so its length scales the arrow. With a unit d and length 100, the
    // shaft runs from -50 to 50 with profile value 2, widens to 4 at 50.05 and tapers to 0 at 60.
    const auto at = [&](double t) { return Vec3<double>(c.x + t * d.x, c.y + t * d.y, c.z + t * d.z); };
    const double half = 0.5 * length, shaft = length / 50.0, head = length / 25.0;
    auto fibre = std::make_unique<GeneralFiberTAD>(QStringLiteral("Circular"));
    fibre->addSegment(at(-half), at(half), std::make_unique<CircularFiberProfile>(shaft, shaft));
    fibre->addSegment(at(half), at(1.001 * half), std::make_unique<CircularFiberProfile>(shaft, head));
    fibre->addSegment(at(1.001 * half), at(1.2 * half), std::make_unique<CircularFiberProfile>(head, 0.0));
    return fibre;
}

}  // namespace

void WriteTensivarResults::writeAxesArrows(const std::array<AxesMatrix, 2>& bases, const QString& resultFolder) const
{
    const Domain* domain = StructureHost::current().getDomain();
    if (!domain) {
        logMessage("Warning: the principal axes cannot be drawn: there is no structure domain.\n");
        return;
    }
    const double h = domain->voxelLength();
    // The smallest side sets the size: 200 x 200 x 100 voxels give length 75 and a tip 45 voxels
    // from the centre, within the half side of 50.
    const double length = 0.75 * double(std::min({domain->getNX(), domain->getNY(), domain->getNZ()}));
    const Vec3<double> world = domain->center();
    const Vec3<double> centre(world.x / h, world.y / h, world.z / h);
    const char* const files[2] = {"PMA_StrainEquivalence.stl", "PMA_EnergyEquivalence.stl"};
    for (std::size_t e = 0; e < 2; ++e) {
        AxesMatrix b = bases[e];
        // Pads a short basis with zeros, so the fixed indices below stay in range.
        b.resize(9, 0.0);
        const QString path = resultFolder + QLatin1Char('/') + QLatin1String(files[e]);
        STLmesh<float> mesh;
        for (int k = 0; k < 3; ++k) {
            // The third axis first, the first axis last.
            const std::size_t column = std::size_t(2 - k);
            // The axes are the columns of a matrix stored by rows: column 2 takes entries 2, 5 and
            // 8.
            const Vec3<double> d(b[column], b[3 + column], b[6 + column]);
            PolygonList polygons;
            arrow(centre, d, length)->triangulate(polygons, 16);
            for (const Polygon& p : polygons) {
                // Fan out any facet with more than three corners.
                for (std::size_t i = 2; i < p.corners.size(); ++i) {
                    const auto f = [](const Vec3<double>& v) {
                        return Vec3<float>(float(v.x), float(v.y), float(v.z));
                    };
                    // Four corners give the triangles 0-1-2 and 0-2-3, which keep the winding.
                    mesh.addTriangle(Triangle<float>(f(p.corners[0]), f(p.corners[i - 1]), f(p.corners[i])), k);
                }
            }
        }
        if (!mesh.writeSTL(path, false, 1.0f, QStringLiteral("written by Tessaro")))
            logMessage("Warning: the principal axes could not be written to '%s'.\n", path.toUtf8().constData());
    }
}

}  // namespace tessaro
