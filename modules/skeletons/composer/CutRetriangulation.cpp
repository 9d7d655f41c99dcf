// Constrained retriangulation of the faces crossed by cut lines, and the dumps
// of a face whose triangulation fails.

#include "modules/skeletons/composer/RegionComposer.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/Delaunay.h"
#include "structure/mesh/MeshTolerance.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace tessaro {

using namespace meshvec;

namespace {

// Rows e1 and e2 of the face's plane frame.
struct PlaneFrame
{
    Vec3<double> origin;
    Vec3<double> e1;
    Vec3<double> e2;
};

// Drops the part of p along the face normal; lengths within the plane are kept because e1 and e2
// are perpendicular unit vectors.
Point2 projectTo2D(const PlaneFrame& m, const Vec3<double>& p)
{
    const Vec3<double> d = p - m.origin;
    return {dot(m.e1, d), dot(m.e2, d)};
}

// Undoes projectTo2D for points in the face's plane; a point off the plane comes back as its foot
// on it.
Vec3<double> projectTo3D(const PlaneFrame& m, const Point2& p)
{
    return m.origin + m.e1 * p.x + m.e2 * p.y;
}

bool samePoint2D(const Point2& a, const Point2& b)
{
    return isEqual(a.x, b.x) && isEqual(a.y, b.y);
}

double distance2D(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Each end of every cut polyline that lies on a boundary side, and is no
// corner of it, becomes a boundary point between the side's ends.
void insertCutEndsIntoBoundary(std::vector<std::vector<Point2>>& polylines)
{
    // Entry 0 must be the face outline; the entries after it are cut lines.
    std::vector<Point2>& boundary = polylines[0];
    for (std::size_t k = 1; k < polylines.size(); ++k) {
        if (polylines[k].size() < 2)
            continue;
        const Point2 ends[2] = {polylines[k].front(), polylines[k].back()};
        for (const Point2& e : ends) {
            const std::size_t n = boundary.size();
            for (std::size_t j = 0; j < n; ++j) {
                // The modulo adds the side from the last point back to the first. With three
                // points and j = 2, the end goes in at index 3, behind the last point.
                const Point2 a = boundary[j], b = boundary[(j + 1) % n];
                if (!pointOnSegment2D(a, b, e))
                    continue;
                if (!samePoint2D(e, a) && !samePoint2D(e, b))
                    boundary.insert(boundary.begin() + static_cast<std::ptrdiff_t>(j + 1), e);
                // Stopping at the first side that holds the end keeps it from being inserted
                // twice, and n, taken before the insertion, is not used again. A second cut ending
                // at the same point then meets it as a corner and adds nothing.
                break;
            }
        }
    }
}

std::vector<Point2> delaunayTriangulation(std::vector<std::vector<Point2>> polylines,
                                          const std::vector<unsigned char>& closed, bool reversed)
{
    Delaunay d;
    return d.triangulate(std::move(polylines), closed.data(), reversed);
}

}  // namespace

// Compares the way from a to b through p with the direct one. For a = (0,0) and b = (4,0), p =
// (2,0) gives 2 + 2 - 4 = 0 and lies on the segment, while p = (5,0) gives 5 + 1 - 4 = 2 and does
// not.
bool pointOnSegment2D(const Point2& a, const Point2& b, const Point2& p)
{
    const double gap = distance2D(a, p) + distance2D(p, b) - distance2D(a, b);
    return isZeroWithinTolerance(gap);
}

ConstrainedTriangulator defaultTriangulator()
{
    return delaunayTriangulation;
}

// Copies uncut faces as they are; a cut face is laid out in its plane, triangulated there together
// with its cut lines, lifted back and compared with the original bounds. A face whose
// triangulation throws or fails that comparison is left out of the result, and the loop goes on.
// cuts needs one entry per face of mesh.
ComposerSoup RegionComposer::retriangulateCutFaces(const ComposerMesh& mesh, CutLists cuts, RegionId owner) const
{
    ComposerSoup out;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        ComposerTriangle tri;
        mesh.getTriangle(f, tri.p0, tri.p1, tri.p2);  // c3, c1, c2
        const std::vector<CutLine>& lines = cuts[f];
        if (lines.empty()) {
            out.addTriangle(tri, -1);
            continue;
        }
        const Vec3<double> c3 = tri.p0, c1 = tri.p1, c2 = tri.p2;
        const Vec3<double> n = cross(c2 - c1, c3 - c1).normalized();

        // Origin at the corner nearest the coordinate origin, e1 towards the
        // farthest, so that both faces of a shared edge pick alike.
        const Vec3<double> corner[3] = {c3, c1, c2};
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = dot(corner[k], corner[k]);
        // The values are squared distances, which order the corners just as distances do. With 0,
        // 4 and 9 the first corner becomes the origin and the third the far one; among equal
        // values the last match wins.
        const double dmin = std::min({d[0], d[1], d[2]}), dmax = std::max({d[0], d[1], d[2]});
        int origin = 0;
        for (int k = 0; k < 3; ++k)
            if (isEqual(d[k], dmin))
                origin = k;
        // Starts at a corner other than the origin, and the loop skips the origin too, so e1 does
        // not join a corner to itself.
        int far = origin == 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            if (k != origin && isEqual(d[k], dmax))
                far = k;
        PlaneFrame frame;
        frame.origin = corner[origin];
        frame.e1 = (corner[far] - corner[origin]).normalized();
        // n is perpendicular to e1, so e2 has unit length, and the outline c3, c1, c2 runs
        // counterclockwise in the frame.
        frame.e2 = cross(n, frame.e1);

        std::vector<std::vector<Point2>> polylines(1);
        // closed runs parallel to polylines, one flag per entry; the outline in entry 0 is closed.
        std::vector<unsigned char> closed{1};
        for (const Vec3<double>& c : corner)
            polylines[0].push_back(projectTo2D(frame, c));
        bool reversed = false;
        const auto sq = [](const Point2& p) { return p.x * p.x + p.y * p.y; };
        // The outline has to start at whichever of its two end corners is nearer the frame origin.
        // With the origin at c2 it becomes c2, c1, c3, which turns clockwise, so the triangulator
        // is told through reversed.
        if (sq(polylines[0].front()) > sq(polylines[0].back())) {
            std::reverse(polylines[0].begin(), polylines[0].end());
            reversed = true;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A line repeats an earlier one when both have as many points and it starts at the
            // other's first or last point, which also catches the same cut walked backwards.
            bool repeated = false;
            for (std::size_t j = 0; j < i && !repeated; ++j)
                repeated = lines[j].points.size() == lines[i].points.size() && !lines[i].points.empty() &&
                           (isEqual(lines[i].points.front(), lines[j].points.front()) ||
                            isEqual(lines[i].points.front(), lines[j].points.back()));
            if (repeated)
                continue;
            std::vector<Point2> poly;
            for (const Vec3<double>& p : lines[i].points)
                poly.push_back(projectTo2D(frame, p));
            polylines.push_back(std::move(poly));
            closed.push_back(lines[i].closed);
        }
        // Has to follow the loop above, since it needs all cut lines in place, and precede the
        // triangulation, so that the outline has a vertex where a cut meets a side.
        insertCutEndsIntoBoundary(polylines);

        std::vector<Point2> plane;
        try {
            // polylines is not moved here because the handler writes it to the dump files.
            plane = m_triangulate(polylines, closed, reversed);
        } catch (const std::exception&) {
            std::printf("Delauny did not work for triangle %d in Object %d\n", static_cast<int>(f), m_objectCounter);
            std::fflush(stdout);
            // The owner in the name keeps dumps of parallel retriangulations apart.
            const std::string base = "error_tri_" + std::to_string(owner.list) + "_" + std::to_string(owner.index) +
                                     "_" + std::to_string(m_objectCounter) + "_" + std::to_string(f);
            writeDelaunayInputText(base + ".cf", polylines);
            writeDelaunayInputSTL(polylines, base + ".stl");
            continue;
        }
        ComposerSoup lifted;
        // plane is a flat list with three points per triangle; an incomplete group at its end is
        // ignored.
        for (std::size_t k = 0; k + 2 < plane.size(); k += 3)
            lifted.addTriangle(ComposerTriangle(projectTo3D(frame, plane[k]), projectTo3D(frame, plane[k + 1]),
                                                projectTo3D(frame, plane[k + 2])),
                               -1);
        // The pieces together must span the same bounding box as the face, which shows a lost
        // corner or a point outside the box. The test for no triangles comes first, so bounds are
        // not asked of an empty soup.
        if (lifted.triangles.empty() || !isEqual(lifted.getMin(), tri.minCorner()) ||
            !isEqual(lifted.getMax(), tri.maxCorner())) {
            logDebug("Error: delaunay deliverd result outside of BB for it %d, triangle %d\n", m_objectCounter,
                     static_cast<int>(f));
            continue;
        }
        out.append(std::move(lifted), true);
    }
    return out;
}

void writeDelaunayInputText(const std::string& path, std::vector<std::vector<Point2>> polylines)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "Typ Constraind Delauny input\n");
    for (std::size_t k = 0; k < polylines.size(); ++k) {
        std::fprintf(file, "[Vertecies%d]\n", static_cast<int>(k));
        // The plane's second coordinate goes into the third column and the middle one is zero: (2,
        // 3) is written as 2, 0, 3 in exponent form.
        for (const Point2& p : polylines[k])
            std::fprintf(file, "{%le;%le;%le}\n", p.x, 0.0, p.y);
        std::fprintf(file, "[/Vertecies%d]\n", static_cast<int>(k));
    }
    std::fclose(file);
}

void writeDelaunayInputSTL(std::vector<std::vector<Point2>> polylines, const std::string& path)
{
    ComposerSoup soup;
    // STL holds triangles and no lines, so a segment becomes a thin triangle whose third corner
    // stands 1e-5 above its start.
    const auto sliver = [&soup](const Point2& a, const Point2& b) {
        soup.addTriangle(ComposerTriangle(Vec3<double>(a.x, a.y, 0.0), Vec3<double>(b.x, b.y, 0.0),
                                          Vec3<double>(a.x, a.y, 1e-5)),
                         -1);
    };
    for (const std::vector<Point2>& line : polylines)
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            sliver(line[i], line[i + 1]);
    // The outline is stored without repeating its first point, so its last side needs a sliver of
    // its own.
    if (!polylines.empty() && !polylines[0].empty())
        sliver(polylines[0].back(), polylines[0].front());
    soup.writeSTL(QString::fromStdString(path), true, 1.0, QStringLiteral("written by Tessaro"));
}

}  // namespace tessaro
