/*
 * Builds the triangles that join and close the outline rings of a fibre, and writes a fibre as a
 * row of beam elements. Both caps go through addCap, which chooses between flat and rounded and
 * passes rings to connectRingsOrFan, and from there to connectRings or a fan. The forward flag
 * carries the winding down this path: false for the start, true for the end. Triangles are
 * appended to the caller's list, and the beam writer shares a running node number with its caller.
 */
#include "structure/fibres/FibreSurface.h"

#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/VectorOps.h"

#include <cmath>

namespace tessaro {

using namespace vecops;

namespace {

void add(PolygonList& list, const V3& a, const V3& b, const V3& c)
{
    if (a == b || b == c || a == c)
        return;
    list.push_back(Polygon{{a, b, c}, V3()});
}

Ring shrunk(const Ring& ring, const V3& e, double factor, const V3& offset)
{
    Ring out;
    out.reserve(ring.size());
    for (const V3& p : ring)
        out.push_back(e + (p - e) * factor + offset);
    return out;
}

void addCap(int endType, const V3& e, const V3& d, double x, const Ring& outer, Ring& inner, PolygonList& list,
            bool forward)
{
    if (endType != Rounded) {
        connectRingsOrFan(outer, inner, e, list, forward);
        return;
    }
    if (inner.empty()) {
        // The rings follow 1 - h * h, with h the share of the cap length: 8/9 at one third, 5/9 at
        // two thirds and 0 at the tip, where the empty ring asks for a fan. An outline of n points
        // gives 2n + 2n + n triangles.
        const Ring ring1 = shrunk(outer, e, 0.88889, d * (x / 3));
        const Ring ring2 = shrunk(outer, e, 0.55556, d * (2 * x / 3));
        connectRingsOrFan(outer, ring1, e, list, forward);
        connectRingsOrFan(ring1, ring2, e, list, forward);
        connectRingsOrFan(ring2, Ring(), e + d * x, list, forward);
        return;
    }
    const double ro = length(outer[0] - e);
    const double ri = length(inner[0] - e);
    const double l = x * std::sqrt(ri / ro);
    // This moves the caller's own ring, so an inner wall that should meet the rim has to be built
    // after the caps.
    for (V3& p : inner)
        p += d * l;
    connectRingsOrFan(outer, inner, e, list, forward);
}

}  // namespace

void connectRings(const Ring& a, const Ring& b, PolygonList& list, bool forward)
{
    const std::size_t n = a.size();
    // Rings of unequal size add nothing, and no error is reported.
    if (n == 0 || b.size() != n)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        const std::size_t prev = (i + n - 1) % n;
        if (forward) {
            // The gap between points 0 and 1 is filled by a0 b0 b1 from i = 0 and b1 a1 a0 from i
            // = 1.
            add(list, a[i], b[i], b[next]);
            add(list, b[i], a[i], a[prev]);
        } else {
            add(list, a[i], b[next], b[i]);
            add(list, b[i], a[prev], a[i]);
        }
    }
}

void connectRingsOrFan(const Ring& a, const Ring& b, const Vec3<double>& c, PolygonList& list, bool forward)
{
    if (!b.empty()) {
        connectRings(a, b, list, forward);
        return;
    }
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        // Same winding as the bands, as if ring b had shrunk to c.
        if (forward)
            add(list, c, a[next], a[i]);
        else
            add(list, c, a[i], a[next]);
    }
}

void addStartCap(int endType, const Vec3<double>& endPoint, const Vec3<double>& axis, double capLength,
                 const Ring& outer, Ring& inner, PolygonList& list)
{
    // The reversed axis makes a rounded start bulge away from the body, and false reverses the
    // winding to match.
    addCap(endType, endPoint, -axis, capLength, outer, inner, list, false);
}

void addEndCap(int endType, const Vec3<double>& endPoint, const Vec3<double>& axis, double capLength,
               const Ring& outer, Ring& inner, PolygonList& list)
{
    addCap(endType, endPoint, axis, capLength, outer, inner, list, true);
}

bool beamMaterialNameFits(const QString& materialName)
{
    return !materialName.contains(QLatin1Char(',')) && !materialName.contains(QLatin1Char('\n')) &&
           !materialName.contains(QLatin1Char('\r'));
}

bool writeBeamRecords(unsigned n, std::uint32_t& nextNode, std::FILE* file, const QString& materialName,
                      const std::vector<Vec3<double>>& points, const QString& sectionType,
                      const QString& sectionData)
{
    // Tested before the first write, so a refused name leaves the file and nextNode unchanged.
    if (!beamMaterialNameFits(materialName))
        return false;
    const unsigned long N = n;
    std::fprintf(file, "** fiber%lu\n", N);
    std::fprintf(file, "*NODE, SYSTEM=R, NSET=fiber%lu\n", N);
    const std::uint32_t first = nextNode;
    for (const V3& p : points) {
        std::fprintf(file, "%lu, %le, %le, %le\n", static_cast<unsigned long>(nextNode), p.x, p.y, p.z);
        ++nextNode;
    }
    std::fprintf(file, "*ELEMENT, TYPE=B31, ELSET=fiber%lu\n", N);
    // An element takes the number of its first node: nodes 5 to 8 give elements 5, 6 and 7, and
    // nextNode stays at 9 for the next fibre.
    for (std::uint32_t i = first; i + 1 < nextNode; ++i)
        std::fprintf(file, "%lu, %lu, %lu\n", static_cast<unsigned long>(i), static_cast<unsigned long>(i),
                     static_cast<unsigned long>(i + 1));
    std::fprintf(file, "*BEAM SECTION, SECTION=%s, ELSET=fiber%lu, MATERIAL=%s\n", sectionType.toLatin1().constData(),
                 N, materialName.toLocal8Bit().constData());
    // sectionData has to end with its own line break, or the closing comment would join its last
    // line.
    std::fprintf(file, "%s", sectionData.toLatin1().constData());
    std::fprintf(file, "** END fiber%lu\n\n", N);
    return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace tessaro
