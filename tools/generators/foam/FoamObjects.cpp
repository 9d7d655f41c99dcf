#include "tools/generators/foam/FoamObjects.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/objects/VectorOps.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro::foam {

using namespace vecops;

namespace {

constexpr int kRoundedEnd = 2;
constexpr int kThinnedSegments = 10;
// The object reader refuses a fibre radius of 0, which a cavity thicker than
// its strut or a strut thinned to a point at its middle would get: such radii
// are raised to a picometre, which fills or carves no voxel at any voxel
// length in use, so the file stays readable and keeps every object.
constexpr double kReadableRadius = 1e-12;
// Triangles of a face tilted more than this against its mean normal make
// the face too folded to stand for one wall.
constexpr double kMaxFaceTiltDegrees = 60.0;

V3 unitOrZero(const V3& v)
{
    const double l = length(v);
    return l > 0.0 ? v * (1.0 / l) : V3();
}

// The fibre of ten tapered segments; radii r (1 - (1 - q^2) t) - w, not below 0.
std::unique_ptr<BaseTAD> thinnedFibre(const V3& a, const V3& b, double r, double thinning, double wall)
{
    const V3 d = b - a;
    const double len = length(d);
    const V3 u = len > 0.0 ? d * (1.0 / len) : V3();
    auto fibre = std::make_unique<GeneralFiberTAD>(kRoundedEnd, kRoundedEnd, QStringLiteral("Circular"));
    const auto radiusAt = [&](double q) {
        return std::max(kReadableRadius, r * (1.0 - (1.0 - q * q) * thinning) - wall);
    };
    for (int s = 0; s < kThinnedSegments; ++s) {
        const V3 p0 = a + u * (len * s / kThinnedSegments);
        const V3 p1 = a + u * (len * (s + 1) / kThinnedSegments);
        const double q0 = 2.0 * s / kThinnedSegments - 1.0;
        const double q1 = 2.0 * (s + 1) / kThinnedSegments - 1.0;
        fibre->addSegment(p0, p1, std::make_unique<CircularFiberProfile>(radiusAt(q0), radiusAt(q1)));
    }
    return fibre;
}

}  // namespace

ObjectList makeStrutObjects(FoamParameters& p, const Vec3<double>& a, const Vec3<double>& b,
                            const Vec3<double>& offset, std::vector<int>& kinds)
{
    const double d = p.diameter.draw();
    const double w = p.edgeWallThickness.draw();
    const double r = d / 2.0;
    const bool hollow = p.hollow();
    ObjectList objects;
    if (p.edgeThinning == 0.0) {
        objects.push_back(std::make_unique<FiniteFiberTAD>(
            a, b, kRoundedEnd, kRoundedEnd, std::make_unique<CircularFiberProfile>(std::max(kReadableRadius, r))));
        if (hollow)
            objects.push_back(std::make_unique<FiniteFiberTAD>(
                a, b, kRoundedEnd, kRoundedEnd, std::make_unique<CircularFiberProfile>(std::max(kReadableRadius, r - w))));
    } else {
        objects.push_back(thinnedFibre(a, b, r, p.edgeThinning, 0.0));
        if (hollow)
            objects.push_back(thinnedFibre(a, b, r, p.edgeThinning, w));
    }
    for (auto& object : objects)
        object->translate(offset);
    kinds.push_back(StrutOuter);
    if (hollow)
        kinds.push_back(StrutCavity);
    return objects;
}

std::unique_ptr<BaseTAD> makeKelvinFaceObject(FoamParameters& p, Polyline& polygon, const Vec3<double>& offset)
{
    const double t = p.cellWallThickness.draw();
    V3 centre;
    V3 normal;
    V3 reference;
    std::vector<double> distances;
    std::vector<double> angles;
    polygonFrame(polygon, centre, normal, reference, distances, angles);
    auto plate = std::make_unique<PlanarPolyhedronTAD>(centre, normal, reference, t, distances, angles);
    plate->translate(offset);
    return plate;
}

ObjectList makeFaceTriangles(FoamParameters& p, FoamFace&& face, const Domain& domain, bool& accepted)
{
    accepted = true;
    const FoamFace f = std::move(face);
    const std::size_t n = f.nodes.size();
    ObjectList triangles;
    if (n == 0)
        return triangles;

    V3 c;
    const V3 c0 = f.nodes[0].centre;
    for (const FoamNode& node : f.nodes) {
        V3 q = node.centre;
        nearestImage(q, c0, domain);
        c += q;
    }
    c = c * (1.0 / double(n));
    std::vector<V3> d(n);
    for (std::size_t k = 0; k < n; ++k) {
        V3 q = f.nodes[k].centre;
        nearestImage(q, c, domain);
        d[k] = q - c;
    }

    // The mean normal of all corner pairs, each turned to the side of the sum so far.
    V3 sum;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            V3 nij = unitOrZero(cross(d[i], d[j]));
            if (!first && dot(nij, unitOrZero(sum)) < 0.0)
                nij = -nij;
            sum += nij;
            first = false;
        }
    }
    const V3 normal = unitOrZero(sum);

    // Corners by angle about the normal from the first; equal angles keep their order.
    const V3 e0 = unitOrZero(d[0]);
    const V3 side = cross(normal, e0);
    std::vector<std::pair<double, V3>> sorted{{0.0, d[0]}};
    for (std::size_t k = 1; k < n; ++k) {
        const V3 g = unitOrZero(d[k]);
        double theta = std::acos(std::clamp(dot(g, e0), -1.0, 1.0));
        if (dot(g, side) < 0.0)
            theta = 2.0 * std::numbers::pi - theta;
        const auto at = std::upper_bound(sorted.begin(), sorted.end(), theta,
                                         [](double t, const std::pair<double, V3>& e) { return t < e.first; });
        sorted.insert(at, {theta, d[k]});
    }

    const double t = p.cellWallThickness.draw();
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const V3& a = sorted[k].second;
        const V3& b = sorted[(k + 1) % sorted.size()].second;
        const V3 m = (a + b) * (1.0 / 3.0);
        const V3 nt = unitOrZero(cross(a, b));
        if (std::acos(std::min(1.0, std::abs(dot(nt, normal)))) * kDegrees > kMaxFaceTiltDegrees)
            accepted = false;
        triangles.push_back(std::make_unique<TriangleTAD>(c + m, V3() - m, a - m, b - m, t, normal));
    }
    return triangles;
}

}  // namespace tessaro::foam
