/*
 * Collects the mean direction tensor of objects per type: addDirectionDyads adds the dyad of each
 * direction of an object to its type's sum, normalizeDirectionDyads turns a sum into six tensor
 * entries, and directionTensorHtmlCell prints them. Directions are normalized before they are
 * added, so the trace of a sum is the number of directions in it and serves as the divisor. A
 * direction and its reverse count alike, as d and -d have the same dyad.
 */
#include "generators/objectediting/ObjectDirections.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

namespace tessaro {

namespace {

using namespace vecops;

void addDyad(Vec3<double> d, std::array<double, 9>& sum)
{
    // d is a copy, so normalizing it leaves the caller's vector alone. A direction (0, 0, 2) adds
    // 1 to sum[8] and nothing elsewhere.
    normalize(d);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            sum[3 * r + c] += d[r] * d[c];
}

// The first local axis, read back through the object's orientation.
bool firstAxis(const BaseTAD& object, Vec3<double>& axis)
{
    double phi = 0.0, theta = 0.0, psi = 0.0;
    if (!object.orientationAt(object.position(), phi, theta, psi))
        return false;
    Vec3<double> v, w;
    eulerAnglesToAxes(phi, theta, psi, axis, v, w);
    return true;
}

} // namespace

bool addDirectionDyads(const BaseTAD& object, int typeIndex, DirectionDyadSums& sums)
{
    if (typeIndex < 0)
        return false;
    std::vector<Vec3<double>> directions;
    if (const auto* f = dynamic_cast<const FiniteFiberTAD*>(&object)) {
        directions.push_back(f->direction());
    } else if (const auto* inf = dynamic_cast<const InfiniteFiberTAD*>(&object)) {
        directions.push_back(inf->direction());
    } else if (const auto* chain = dynamic_cast<const FiberChainTAD*>(&object)) {
        // Each segment counts once whatever its length, so a chain of ten segments weighs as much
        // as ten straight fibres.
        for (int s = 0; s < chain->numberOfSegments(); ++s)
            directions.push_back(chain->segment(s).direction());
    } else if (dynamic_cast<const CombinedObjectTAD*>(&object) ||
               dynamic_cast<const IntersectedObjectTAD*>(&object)) {
        // A composite's own frame: the orientation at its position would be
        // that of a part there, or none where no part is.
        SettingsMap block;
        object.writeToMap(block);
        if (!block.contains(QStringLiteral("Axis1")))
            return false;
        const Vec3<double> axis = block.getVec3(QStringLiteral("Axis1"));
        if (isZero(axis))
            return false;
        directions.push_back(axis);
    } else if (dynamic_cast<const EllipsoidTAD*>(&object) || dynamic_cast<const BoxTAD*>(&object) ||
               dynamic_cast<const PlanarPolyhedronTAD*>(&object)) {
        Vec3<double> axis;
        if (!firstAxis(object, axis))
            return false;
        directions.push_back(axis);
    } else {
        return false;
    }
    // Grown only now, when the kind is known to have a direction, so a false return leaves sums as
    // they were. New entries start at zero.
    if (sums.size() <= static_cast<std::size_t>(typeIndex))
        sums.resize(static_cast<std::size_t>(typeIndex) + 1, std::array<double, 9>{});
    for (const auto& d : directions)
        addDyad(d, sums[static_cast<std::size_t>(typeIndex)]);
    return true;
}

std::vector<double> normalizeDirectionDyads(const DirectionDyadSums& sums, int typeIndex)
{
    std::vector<double> t(6, 0.0);
    if (typeIndex < 0 || static_cast<std::size_t>(typeIndex) >= sums.size())
        return t;
    const auto& s = sums[static_cast<std::size_t>(typeIndex)];
    const double trace = s[0] + s[4] + s[8];
    // An entry that was created by growing but not filled has trace 0 and yields zeros instead of
    // a division by it.
    if (!(trace > 0.0))
        return t;
    // Picks the upper triangle of the row-major matrix. One direction along x and one along z give
    // a trace of 2 and the entries 0.5, 0, 0.5, 0, 0, 0.
    t = {s[0] / trace, s[4] / trace, s[8] / trace, s[1] / trace, s[2] / trace, s[5] / trace};
    return t;
}

QString directionTensorHtmlCell(const QString& caption, const std::vector<double>& entries)
{
    std::vector<double> e = entries;
    e.resize(6, 0.0);
    auto num = [](double v) { return QString::number(v, 'f', 4); };
    const QString dash = QStringLiteral("-");
    // Row by row, with xy and xz taken from entries 3 and 4; the mirrored entries below the
    // diagonal show a dash.
    const QStringList cells{num(e[0]), num(e[3]), num(e[4]), dash, num(e[1]), num(e[5]), dash, dash, num(e[2])};
    return QStringLiteral("<div style=\"float:left;width=1%\">") + caption + QStringLiteral(":") +
           makeHtmlTable(3, 3, cells, true, 1, 5) + QStringLiteral("</div>");
}

} // namespace tessaro
