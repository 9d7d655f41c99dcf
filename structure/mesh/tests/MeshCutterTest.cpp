#include "structure/mesh/MeshCutter.h"

#include "core/testsupport/TestDir.h"
#include "structure/mesh/MeshFactory.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace meshvec;

TEST(MeshCutterTest, LiftPutsPlanarPointsBackOnThePlane)
{
    const std::vector<Point2> p{{1, 2}};
    EXPECT_EQ(MeshCutter::liftToPlane(p, 5, 0)[0], V(5, 1, 2));
    EXPECT_EQ(MeshCutter::liftToPlane(p, 5, 1)[0], V(1, 5, 2));
    EXPECT_EQ(MeshCutter::liftToPlane(p, 5, 2)[0], V(2, 1, 5));
    MeshCutter cutter(nullptr);
    EXPECT_TRUE(cutter.list.empty());
}

TEST(MeshCutterTest, PlaneIntersectionSetsThePlaneComponentExactly)
{
    EXPECT_EQ(planeIntersection(V(0, 0, 0), V(4, 0, 0), 0, 1.0), V(1, 0, 0));
    // A fraction that does not round exactly still lands on the plane.
    const V p = planeIntersection(V(0.1, -0.3, 0.7), V(2.9, 1.3, -0.6), 2, 0.1);
    EXPECT_EQ(p.z, 0.1);
    const double t = 0.6 / 1.3;
    EXPECT_NEAR(p.x, 0.1 + t * 2.8, 1e-15);
    EXPECT_NEAR(p.y, -0.3 + t * 1.6, 1e-15);
}

// Each straddling triangle becomes pieces on both sides that keep its
// winding and together cover its area; a corner on the plane is shared.
TEST(MeshCutterTest, CutTriangleKeepsWindingAndAreaOnBothSides)
{
    struct Case
    {
        const char* name;
        Triangle<double> t;
        std::size_t below, above;
    };
    const Case cases[] = {
        {"one corner on the plane", {V(0, 0, 0), V(1, 0, -1), V(0, 1, 2)}, 1, 1},
        {"on the plane, last corner", {V(1, 0, 1), V(0, 1, -2), V(0, 0, 0)}, 1, 1},
        {"two below, one above", {V(0, 0, -1), V(2, 0, 1), V(0, 3, -2)}, 2, 1},
        {"two above, one below", {V(0, 0, 1), V(2, 0, -1), V(0, 3, 2)}, 1, 2},
    };
    const auto area = [](const Triangle<double>& t) { return length(cross(t.p1 - t.p0, t.p2 - t.p0)) / 2; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STLmesh<double> lower, upper;
        CutTriangle(0.0, 2, c.t, 7, lower, upper);
        ASSERT_EQ(lower.triangles.size(), c.below);
        ASSERT_EQ(upper.triangles.size(), c.above);
        const V n = cross(c.t.p1 - c.t.p0, c.t.p2 - c.t.p0);
        double total = 0;
        for (const STLmesh<double>* soup : {&lower, &upper})
            for (std::size_t i = 0; i < soup->triangles.size(); ++i) {
                const Triangle<double>& piece = soup->triangles[i];
                EXPECT_GT(dot(cross(piece.p1 - piece.p0, piece.p2 - piece.p0), n), 0.0);
                EXPECT_EQ(soup->labels[i], 7);
                for (const V& p : {piece.p0, piece.p1, piece.p2})
                    EXPECT_TRUE(soup == &lower ? p.z <= 0 : p.z >= 0) << p.z;
                total += area(piece);
            }
        EXPECT_NEAR(total, area(c.t), 1e-12);
    }

    // Not finite crossings fail with the step's text; a triangle that does
    // not straddle is refused.
    const double inf = INFINITY;
    STLmesh<double> lower, upper;
    const auto message = [&](const Triangle<double>& t) {
        try {
            CutTriangle(0.0, 2, t, -1, lower, upper);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message({V(0, 0, -1), V(inf, 0, 1), V(1, 0, -1)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/NormalCase");
    EXPECT_EQ(message({V(0, 0, 1), V(0, 0, 0), V(inf, 0, -1)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/2");
    EXPECT_EQ(message({V(inf, 0, -1), V(0, 0, 1), V(0, 0, 0)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/3");
    EXPECT_EQ(message({V(0, 0, 0), V(inf, 0, -1), V(0, 0, 1)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/1");
    EXPECT_TRUE(lower.triangles.empty() && upper.triangles.empty());
    EXPECT_THROW(CutTriangle(0.0, 2, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 1)}, -1, lower, upper), std::invalid_argument);
}

// Loops of a box: one closed square for a plane through it, in every axis,
// through faces and through corners of its triangles alike; none for a
// plane beside it. An open box stops the trace with its dumps.
TEST(MeshCutterTest, LoopsOfAClosedAndAnOpenBox)
{
    auto box = createBoxMesh<double>(0, 0, 0, 1, 2, 3);
    for (int axis = 0; axis < 3; ++axis)
        for (double c : {0.25, 0.5}) {
            SCOPED_TRACE(::testing::Message() << axis << " " << c);
            const auto loops = GetLoops(*box, c, axis);
            ASSERT_EQ(loops.size(), 1u);
            EXPECT_GE(loops[0].size(), 4u);
            // The section of the box: a rectangle of the other two sides,
            // solid on the left of the loop, so counter-clockwise.
            double twiceArea = 0;
            for (std::size_t k = 0; k < loops[0].size(); ++k) {
                const Point2& p = loops[0][k];
                const Point2& q = loops[0][(k + 1) % loops[0].size()];
                twiceArea += p.x * q.y - q.x * p.y;
            }
            const double sides[3] = {1, 2, 3};
            EXPECT_NEAR(twiceArea / 2, sides[(axis + 1) % 3] * sides[(axis + 2) % 3], 1e-12);
        }
    EXPECT_TRUE(GetLoops(*box, 3.5, 2).empty());
    EXPECT_TRUE(buildCutCap(*box, -1.0, 1).triangles.empty());

    // Without one triangle of the side x = 0 the section of z = 1.5 is open.
    STLmesh<double> soup = box->toSTLmesh();
    std::size_t side = 0;
    while (!(soup.triangles[side].p0.x == 0 && soup.triangles[side].p1.x == 0 && soup.triangles[side].p2.x == 0))
        ++side;
    soup.removeTriangle(side);
    STMesh<double> open;
    open.build(soup, true, -1.0);
    try {
        GetLoops(open, 1.5, 2);
        ADD_FAILURE() << "an open section was traced";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Standard Case");
    }
    EXPECT_EQ(testing::readFile("dbg.cf").rfind("Typ STL\n[Vertecies]\n", 0), 0u);
    EXPECT_EQ(testing::readFile("bugThrow.stl").size(), 84u + 50u * 11u);
}

// A convex solid from its corners and faces (corner indices), each face
// turned to face away from the corners' centroid.
void addConvex(STLmesh<double>& soup, const std::vector<V>& corners, const std::vector<std::array<int, 3>>& faces)
{
    V centre;
    for (const V& p : corners)
        centre = centre + p * (1.0 / double(corners.size()));
    for (const auto& f : faces) {
        V a = corners[f[0]], b = corners[f[1]], c = corners[f[2]];
        if (dot(cross(b - a, c - a), (a + b + c) * (1.0 / 3) - centre) < 0)
            std::swap(b, c);
        soup.addTriangle(Triangle<double>(a, b, c), -1);
    }
}

// The octahedron with its corners at centre +- (1, 0, 0) (the first two) and
// the four corners of the square of the other two axes' points given.
void addOctahedron(STLmesh<double>& soup, const V& a, const V& b, const std::array<V, 4>& ring)
{
    addConvex(soup, {a, b, ring[0], ring[1], ring[2], ring[3]},
              {{0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 2}, {1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2}});
}

void addTetrahedron(STLmesh<double>& soup, const V& a, const V& b, const V& c, const V& d)
{
    addConvex(soup, {a, b, c, d}, {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}});
}

// The triangular prism over the triangle (p, q, r) of the y-z plane from x0 to x1.
void addPrism(STLmesh<double>& soup, double x0, double x1, const Point2& p, const Point2& q, const Point2& r)
{
    std::vector<V> corners;
    for (double x : {x0, x1})
        for (const Point2& t : {p, q, r})
            corners.emplace_back(x, t.x, t.y);
    addConvex(soup, corners, {{0, 1, 2}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}});
}

void addBox(STLmesh<double>& soup, const V& lo, const V& size, int nx = 1, int ny = 1, int nz = 1, bool cavity = false)
{
    auto box = createSubdividedBoxMesh<double>(lo.x, lo.y, lo.z, size.x, size.y, size.z, nx, ny, nz);
    if (cavity)
        box->flipOrientation();
    const STLmesh<double> part = box->toSTLmesh();
    for (const Triangle<double>& t : part.triangles)
        soup.addTriangle(t, -1);
}

// The solid between two cones over one rim, counter-clockwise seen from +z:
// from the lower apex and from the upper one, both over the same fan.
void addDoubleCone(STLmesh<double>& soup, const V& lower, const V& upper, const std::vector<V>& rim)
{
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const V& a = rim[i];
        const V& b = rim[(i + 1) % rim.size()];
        soup.addTriangle(Triangle<double>(lower, b, a), -1);
        soup.addTriangle(Triangle<double>(upper, a, b), -1);
    }
}

// The prism over a counter-clockwise profile of (x, z) points from y0 to
// y1, its ends fanned from the profile's first point (which must see the
// whole profile).
void addExtrusion(STLmesh<double>& soup, const std::vector<Point2>& profile, double y0, double y1)
{
    const auto at = [](const Point2& p, double y) { return V(p.x, y, p.y); };
    const std::size_t n = profile.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& p = profile[i];
        const Point2& q = profile[(i + 1) % n];
        soup.addTriangle(Triangle<double>(at(p, y0), at(q, y1), at(q, y0)), -1);
        soup.addTriangle(Triangle<double>(at(p, y0), at(p, y1), at(q, y1)), -1);
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        soup.addTriangle(Triangle<double>(at(profile[0], y0), at(profile[i], y0), at(profile[i + 1], y0)), -1);
        soup.addTriangle(Triangle<double>(at(profile[0], y1), at(profile[i + 1], y1), at(profile[i], y1)), -1);
    }
}

// The surface of a set of unit cells (lower corners given), each exposed
// side as two triangles split along the same diagonal of its own axes.
void addCells(STLmesh<double>& soup, const std::vector<std::array<int, 3>>& cells)
{
    const auto has = [&](std::array<int, 3> p) { return std::find(cells.begin(), cells.end(), p) != cells.end(); };
    for (const auto& cell : cells)
        for (int a = 0; a < 3; ++a)
            for (int dir : {-1, 1}) {
                std::array<int, 3> n = cell;
                n[a] += dir;
                if (has(n))
                    continue;
                const int b = (a + 1) % 3, c = (a + 2) % 3;
                const auto corner = [&](int u, int v) {
                    double p[3] = {double(cell[0]), double(cell[1]), double(cell[2])};
                    p[a] += dir > 0 ? 1 : 0;
                    p[b] += u;
                    p[c] += v;
                    return V(p[0], p[1], p[2]);
                };
                const V p00 = corner(0, 0), p10 = corner(1, 0), p11 = corner(1, 1), p01 = corner(0, 1);
                if (dir > 0) {
                    soup.addTriangle(Triangle<double>(p00, p10, p01), -1);
                    soup.addTriangle(Triangle<double>(p10, p11, p01), -1);
                } else {
                    soup.addTriangle(Triangle<double>(p00, p01, p10), -1);
                    soup.addTriangle(Triangle<double>(p10, p01, p11), -1);
                }
            }
}

// The soup with its z axis turned onto the axis (cyclically, so that the
// winding stays), as a half-edge mesh.
std::unique_ptr<STMesh<double>> alongAxis(const STLmesh<double>& soup, int axis)
{
    const auto turn = [axis](const V& p) { return axis == 2 ? p : axis == 0 ? V(p.z, p.x, p.y) : V(p.y, p.z, p.x); };
    STLmesh<double> turned;
    for (const Triangle<double>& t : soup.triangles)
        turned.addTriangle(Triangle<double>(turn(t.p0), turn(t.p1), turn(t.p2)), -1);
    auto mesh = std::make_unique<STMesh<double>>();
    mesh->build(turned, true, -1.0);
    return mesh;
}

double signedArea(const std::vector<Point2>& loop)
{
    double twice = 0;
    for (std::size_t k = 0; k < loop.size(); ++k) {
        const Point2& p = loop[k];
        const Point2& q = loop[(k + 1) % loop.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2;
}

// Sections through corners and along edges of the surface, by hand: the
// walk gives one loop per curve, with its points and the area it bounds
// (solid on the left: outlines positive, cavities negative), whichever axis
// the plane is on. Touching the plane at a corner or along an edge gives
// nothing. The cut halves are closed by a cap of the section's area.
TEST(MeshCutterTest, LoopsThroughCornersAndAlongEdgesOfTheSurface)
{
    struct Loop
    {
        std::size_t points;
        double area;
    };
    struct Case
    {
        const char* name;
        STLmesh<double> soup;
        std::vector<Loop> loops;  // in any order
    };
    std::vector<Case> cases;
    {
        // Every face has an edge in the plane z = 0: the square of the four
        // middle corners, diagonals 2.
        Case c{"along edges only", {}, {{4, 2.0}}};
        addOctahedron(c.soup, V(0, 0, 1), V(0, 0, -1), {V(1, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, -1, 0)});
        cases.push_back(std::move(c));
    }
    {
        // Every face that meets z = 0 has one corner on it: (+-1, 0, 0) and
        // the crossings (0, +-1, 0), a rhombus with diagonals 2.
        Case c{"through corners only", {}, {{4, 2.0}}};
        addOctahedron(c.soup, V(1, 0, 0), V(-1, 0, 0), {V(0, 1, 1), V(0, -1, 1), V(0, -1, -1), V(0, 1, -1)});
        cases.push_back(std::move(c));
    }
    {
        // Two tetrahedra joined at the origin only: two triangles sharing
        // that corner, base 1 and height 2 each.
        Case c{"two loops sharing a corner", {}, {{3, 1.0}, {3, 1.0}}};
        addTetrahedron(c.soup, V(0, 0, 0), V(2, -1, -1), V(2, 1, -1), V(2, 0, 1));
        addTetrahedron(c.soup, V(0, 0, 0), V(-2, 1, -1), V(-2, -1, -1), V(-2, 0, 1));
        cases.push_back(std::move(c));
    }
    {
        // First in face order: a prism resting on its edge (faces above on
        // both sides of an edge in the plane), one hanging from its edge, a
        // tetrahedron touching from below with a corner; then a 2 x 3 box
        // through the plane, the only section (its sides' corners and
        // diagonals crossed).
        Case c{"touching an edge or a corner", {}, {{8, 6.0}}};
        addPrism(c.soup, 10, 11, {0, 0}, {-1, 1}, {1, 1});
        addPrism(c.soup, 20, 21, {0, 0}, {1, -1}, {-1, -1});
        addTetrahedron(c.soup, V(30, 0, 0), V(31, 0, -1), V(30, 1, -1), V(29, -1, -1));
        addBox(c.soup, V(0, 0, -1), V(2, 3, 2));
        cases.push_back(std::move(c));
    }
    {
        // From the section's corner at the origin an edge in the plane runs
        // to (0, 1, 0) between two faces above: a crease touching the plane,
        // passed over while turning about the corner. The section is
        // (-1, -1/4), (0, 0), (1, -1/4) and the crossings (+-5/6, -5/6) of
        // the upper cone's sides: area 95/72.
        Case c{"a crease touching at a corner of the section", {}, {{5, 95.0 / 72.0}}};
        addDoubleCone(c.soup, V(0, 0, 0), V(0, 0, 5),
                      {V(-1, -1, -1), V(1, -1, -1), V(1, 0.5, 1), V(0, 1, 0), V(-1, 0.5, 1)});
        cases.push_back(std::move(c));
    }
    {
        // A 3 x 3 x 2 block of 1-cells with a unit cavity, both cut where
        // their sides have edges: the outline through the twelve side
        // corners, the cavity's square turning the other way.
        Case c{"nested loops along edges", {}, {{12, 9.0}, {4, -1.0}}};
        addBox(c.soup, V(0, 0, 0), V(3, 3, 2), 3, 3, 2);
        addBox(c.soup, V(1, 1, 0.5), V(1, 1, 1), 1, 1, 2, true);
        cases.push_back(std::move(c));
    }
    {
        // The same with the cavity cut through its faces and a tetrahedron
        // standing on the plane with a corner inside it.
        Case c{"nested loops, a corner touching inside", {}, {{12, 9.0}, {4, -1.0}}};
        addBox(c.soup, V(0, 0, 0), V(3, 3, 2), 3, 3, 2);
        addBox(c.soup, V(0.8, 0.8, 0.6), V(1.4, 1.4, 0.8), 1, 1, 1, true);
        addTetrahedron(c.soup, V(1.5, 1.5, 1), V(1.4, 1.4, 1.1), V(1.6, 1.4, 1.1), V(1.5, 1.6, 1.1));
        c.loops[1] = {8, -1.96};
        cases.push_back(std::move(c));
    }
    {
        // Two triangular prisms with rectangles apart, then a box with a
        // cavity whose outline's rectangle overlaps both triangles' (it is
        // capped once) and whose cavity's is apart from them (it is still
        // the outline's hole). Sides split into two triangles are crossed at
        // corners and diagonals.
        Case c{"a hole beside another loop's rectangle", {}, {{6, 1.805}, {6, 1.805}, {8, 4.0}, {8, -0.36}}};
        for (const double x : {0.0, 4.0}) {
            const double tip = x == 0 ? 1.9 : 2.1;
            addConvex(c.soup, {V(x, 0.1, -1), V(tip, 2, -1), V(x, 2, -1), V(x, 0.1, 1), V(tip, 2, 1), V(x, 2, 1)},
                      {{0, 1, 2}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}});
        }
        addBox(c.soup, V(1, -1, -1), V(2, 2, 2));
        addBox(c.soup, V(2.2, -0.8, -0.5), V(0.6, 0.6, 1), 1, 1, 1, true);
        cases.push_back(std::move(c));
    }
    {
        // Stepped solids of depth 1 whose step face lies in the plane, solid
        // above it (hanging) or below it (standing). The face bounds only
        // one half; the cut opens the solid where it runs through the plane,
        // the unit square under the narrow part: its corners and the
        // crossing (0, 1/2, 0) of the side x = 0's diagonal.
        Case hanging{"a step's face in the plane, solid above", {}, {{5, 1.0}}};
        addExtrusion(hanging.soup, {{1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, -1}, {1, -1}}, 0, 1);
        cases.push_back(std::move(hanging));
        Case standing{"a step's face in the plane, solid below", {}, {{5, 1.0}}};
        addExtrusion(standing.soup, {{1, 0}, {1, 1}, {0, 1}, {0, -1}, {2, -1}, {2, 0}}, 0, 1);
        cases.push_back(std::move(standing));
        // A 2 x 2 slab on three cells of an L: the slab's face over the
        // missing cell lies in the plane, solid above, and the section's
        // outline turns at its corner (1, 1, 0), whose triangle holds both
        // sides there. The L of three unit squares through the eight cell
        // corners on it.
        Case corner{"an overhang at a corner of the section", {}, {{8, 3.0}}};
        addCells(corner.soup, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}});
        cases.push_back(std::move(corner));
    }
    {
        // A 4 x 4 box with an octahedral cavity whose section, the rhombus
        // (0, 2), (2, 1), (4, 2), (2, 3), touches the box's sides where
        // their diagonals cross the plane: the cavity's rectangle spans the
        // outline's along one axis, and it is still the outline's hole.
        Case c{"a hole touching its outline's rectangle", {}, {{8, 16.0}, {4, -4.0}}};
        addBox(c.soup, V(0, 0, -1), V(4, 4, 2));
        STLmesh<double> cavity;
        addOctahedron(cavity, V(0, 2, 0), V(4, 2, 0), {V(2, 1, 0), V(2, 2, 0.5), V(2, 3, 0), V(2, 2, -0.5)});
        for (const Triangle<double>& t : cavity.triangles)
            c.soup.addTriangle(Triangle<double>(t.p0, t.p2, t.p1), -1);
        cases.push_back(std::move(c));
    }
    const double planes[3] = {0, 0, 0};
    for (const Case& c : cases)
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(::testing::Message() << c.name << ", axis " << axis);
            const auto mesh = alongAxis(c.soup, axis);
            const double plane = std::string(c.name).rfind("nested", 0) == 0 ? 1.0 : planes[axis];
            std::vector<std::vector<Point2>> loops;
            try {
                loops = GetLoops(*mesh, plane, axis);
            } catch (const std::runtime_error& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            ASSERT_EQ(loops.size(), c.loops.size());
            std::vector<bool> matched(c.loops.size(), false);
            for (const auto& loop : loops) {
                const double area = signedArea(loop);
                bool found = false;
                for (std::size_t k = 0; k < c.loops.size() && !found; ++k)
                    if (!matched[k] && loop.size() == c.loops[k].points && std::abs(area - c.loops[k].area) < 1e-12) {
                        matched[k] = true;
                        found = true;
                    }
                EXPECT_TRUE(found) << loop.size() << " points, area " << area;
            }

            // Both halves closed by the cap, their volumes adding up to the
            // whole, the cap as large as the section.
            std::unique_ptr<STMesh<double>> lower, upper;
            try {
                MeshCutter(mesh.get()).cutAndCap(plane, axis, lower, upper);
            } catch (const std::runtime_error& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            for (const STMesh<double>* half : {lower.get(), upper.get()}) {
                std::size_t open = 0;
                for (const auto& e : half->edges)
                    open += e.twin < 0 ? 1 : 0;
                EXPECT_EQ(open, 0u);
            }
            const double whole = testing::signedVolume(*mesh);
            EXPECT_NEAR(testing::signedVolume(*lower) + testing::signedVolume(*upper), whole, 1e-12 * std::abs(whole));
            double section = 0, cap = 0;
            for (const Loop& l : c.loops)
                section += l.area;
            for (const Triangle<double>& t : buildCutCap(*mesh, plane, axis).triangles)
                cap += length(cross(t.p1 - t.p0, t.p2 - t.p0)) / 2;
            EXPECT_NEAR(cap, section, 1e-12);
        }
}

// Where the curve goes on about a corner but the surface ends, and where a
// crossing met there is not finite, the walk stops with the step's text.
TEST(MeshCutterTest, WalkAboutACornerStopsAtAnOpenSurfaceOrAnInfiniteCrossing)
{
    // The corner (0, y, -1) moves to infinity along x.
    const auto message = [](const STLmesh<double>& soup, double y = 0) {
        STMesh<double> mesh;
        mesh.build(soup, true, -1.0);
        for (ST_Point<double>& p : mesh.points)
            if (p.pos == V(0, y, -1))
                p.pos.x = INFINITY;
        try {
            GetLoops(mesh, 0.0, 2);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    STLmesh<double> whole;
    addOctahedron(whole, V(1, 0, 0), V(-1, 0, 0), {V(0, 1, 1), V(0, -1, 1), V(0, -1, -1), V(0, 1, -1)});
    ASSERT_EQ(message(whole), "no error");

    // Without the face above the plane at (1, 0, 0) the turn about that
    // corner finds no neighbour.
    STLmesh<double> open = whole;
    std::size_t above = 0;
    while (!(open.triangles[above].p0.x == 1 || open.triangles[above].p1.x == 1 || open.triangles[above].p2.x == 1) ||
           std::min({open.triangles[above].p0.z, open.triangles[above].p1.z, open.triangles[above].p2.z}) < 0)
        ++above;
    open.removeTriangle(above);
    EXPECT_EQ(message(open), "Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Rotating Case");

    // The walk starts at the crossing edge of the first face whose crossing
    // runs upwards, next to (0, 1, -1), and meets the other one's, next to
    // (0, -1, -1), turning about a corner: a crossing that is not finite
    // fails where it is met.
    EXPECT_EQ(message(whole, 1.0), "Coordinates NaN on ExportToCADCmd/CutDomain/GetLoops/Standard Case");
    const std::string text = message(whole, -1.0);
    EXPECT_EQ(text, "Coordinates NaN on ExportToCADCmd/CutDomain/GetLoops/Rotating Case");
}

// Links that do not agree (an edge's neighbour without a face, an edge
// naming a face it is not in, a neighbour link that leads the walk round in
// a circle) stop the walk with its text instead of reading past the face
// list or running on.
TEST(MeshCutterTest, WalkRefusesBrokenLinks)
{
    enum Break { NeighbourWithoutFace, ForeignFace, Circle };
    const auto message = [](Break kind) {
        auto box = createBoxMesh<double>(0, 0, 0, 1, 2, 3);
        const auto z = [&](std::int64_t p) { return box->points[std::size_t(p)].pos.z; };
        // The walk starts in the first face that a crossing edge leaves
        // upwards, through that edge, into the face across it.
        for (std::size_t f = 0; f < box->faceCount(); ++f)
            for (std::int64_t e : {box->faces[f].edge1, box->faces[f].edge2, box->faces[f].edge3}) {
                ST_Edge<double>& edge = box->edges[std::size_t(e)];
                if (!(z(edge.start) < 1.5 && z(edge.endPoint()) > 1.5))
                    continue;
                const std::int64_t twin = edge.twin;
                const ST_Face<double>& next = box->faces[std::size_t(box->edges[std::size_t(twin)].face)];
                if (kind == NeighbourWithoutFace)
                    box->edges[std::size_t(twin)].face = -1;
                else if (kind == ForeignFace)
                    edge.face = std::int64_t((f + 6) % box->faceCount());
                else
                    // The way out of the next face leads back into it.
                    for (std::int64_t out : {next.edge1, next.edge2, next.edge3}) {
                        ST_Edge<double>& o = box->edges[std::size_t(out)];
                        if (out != twin && (z(o.start) - 1.5) * (z(o.endPoint()) - 1.5) < 0)
                            o.twin = twin;
                    }
                try {
                    GetLoops(*box, 1.5, 2);
                } catch (const std::runtime_error& error) {
                    return std::string(error.what());
                }
                return std::string("no error");
            }
        return std::string("no start");
    };
    EXPECT_EQ(message(NeighbourWithoutFace), "No OldFace on ExportToCADCmd/CutDomain/GetLoops");
    EXPECT_EQ(message(ForeignFace), "foreign OldFace on ExportToCADCmd/CutDomain/GetLoops");
    EXPECT_EQ(message(Circle), "Curve does not close on ExportToCADCmd/CutDomain/GetLoops");
}

// The cap of a ball of radius r whose height is h.
double capVolume(double r, double h)
{
    return M_PI * h * h * (3 * r - h) / 3;
}

TEST(MeshCutterTest, CutSphereGivesTwoClosedHalvesOfTheCapVolumes)
{
    const double r = 2.0;
    const V centre(0.3, -0.2, 0.1);
    auto sphere = createSphereMesh<double>(centre.x, centre.y, centre.z, r, 4);
    sphere->updateNormals();
    const double whole = testing::signedVolume(*sphere);
    struct Case
    {
        int axis;
        double offset;  // from the centre
    };
    // Offset 0 runs along the sphere's equator or a meridian: edges lying
    // in the plane all round.
    for (const Case& c : {Case{2, 0.61}, Case{2, -1.23}, Case{0, 0.37}, Case{1, -0.71}, Case{2, 0.0}, Case{1, 0.0}}) {
        SCOPED_TRACE(::testing::Message() << c.axis << " " << c.offset);
        MeshCutter cutter(sphere.get());
        std::unique_ptr<STMesh<double>> lower, upper;
        cutter.cutAndCap(centre[c.axis] + c.offset, c.axis, lower, upper);
        testing::expectClosedSphereTopology(*lower);
        testing::expectClosedSphereTopology(*upper);
        const double vl = testing::signedVolume(*lower), vu = testing::signedVolume(*upper);
        EXPECT_NEAR((vl + vu) / whole, 1.0, 1e-9);
        const double ball = 4.0 / 3.0 * M_PI * r * r * r;
        EXPECT_NEAR(vl / ball, capVolume(r, r + c.offset) / ball, 0.01);
        EXPECT_NEAR(vu / ball, capVolume(r, r - c.offset) / ball, 0.01);
        EXPECT_NEAR(testing::angleDeficitSum(*lower), 4 * M_PI, 1e-9);
        EXPECT_NEAR(testing::angleDeficitSum(*upper), 4 * M_PI, 1e-9);
        EXPECT_EQ(sphere->faceCount(), 2048u);  // the cut mesh stays
    }
}

TEST(MeshCutterTest, CubeHalvesAndPlanesBesideTheMesh)
{
    auto cube = createBoxMesh<double>(0, 0, 0, 1, 1, 1);
    MeshCutter cutter(cube.get());
    std::unique_ptr<STMesh<double>> lower, upper;
    cutter.cutAndCap(0.5, 0, lower, upper);
    testing::expectClosedSphereTopology(*lower);
    testing::expectClosedSphereTopology(*upper);
    EXPECT_NEAR(testing::signedVolume(*lower), 0.5, 1e-12);
    EXPECT_NEAR(testing::signedVolume(*upper), 0.5, 1e-12);
    EXPECT_NEAR(lower->getMax().x - lower->getMin().x, 0.5, 1e-12);
    // A mesh without labels gives every piece and cap triangle the no-label
    // value as a label of its own.
    ASSERT_FALSE(cube->hasLabels);
    for (const STMesh<double>* half : {lower.get(), upper.get()}) {
        ASSERT_TRUE(half->hasLabels);
        ASSERT_EQ(half->labels.size(), half->faceCount());
        for (std::uint16_t l : half->labels)
            EXPECT_EQ(l, 65535);
    }
    const STLmesh<double> cap = buildCutCap(*cube, 0.5, 0);
    ASSERT_TRUE(cap.labelsInUse());
    ASSERT_FALSE(cap.triangles.empty());
    for (std::size_t i = 0; i < cap.triangles.size(); ++i)
        EXPECT_EQ(cap.getLabel(i), 65535);

    // A plane below the mesh: an empty lower half that is kept, no cap.
    cutter.cutAndCap(-1.0, 2, lower, upper);
    EXPECT_EQ(lower->faceCount(), 0u);
    EXPECT_EQ(upper->faceCount(), 12u);
    EXPECT_TRUE(buildCutCap(*cutter.mesh, -1.0, 2).triangles.empty());

    // A sliver below: the lower half is dropped and the upper one stays open.
    cutter.cutAndCap(5e-5, 2, lower, upper);
    EXPECT_EQ(lower->faceCount(), 0u);
    EXPECT_EQ(lower->pointCount(), 0u);
    std::size_t open = 0;
    for (const auto& e : upper->edges)
        open += e.twin == -1 ? 1 : 0;
    EXPECT_GT(open, 0u);
}

// A face lying in the plane stays only with the solid it bounds: a cube cut
// at its bottom or top face is one closed half and an empty one, and no
// loop runs round the face.
TEST(MeshCutterTest, FaceInThePlaneStaysWithTheSolidItBounds)
{
    auto cube = createBoxMesh<double>(0, 0, 0, 1, 1, 1);
    struct Case
    {
        int axis;
        double c;
        std::size_t below, above;
    };
    for (const Case& c : {Case{2, 0.0, 0, 12}, Case{2, 1.0, 12, 0}, Case{0, 0.0, 0, 12}, Case{1, 1.0, 12, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.axis << " " << c.c);
        std::unique_ptr<STMesh<double>> lower, upper;
        splitMeshAtPlane(*cube, c.c, c.axis, lower, upper);
        EXPECT_EQ(lower->faceCount(), c.below);
        EXPECT_EQ(upper->faceCount(), c.above);
        testing::expectClosedSphereTopology(c.below != 0 ? *lower : *upper);
        EXPECT_TRUE(GetLoops(*cube, c.c, c.axis).empty());
        EXPECT_TRUE(buildCutCap(*cube, c.c, c.axis).triangles.empty());
    }
}

TEST(MeshCutterTest, CapCoversTheSectionOfAHollowBox)
{
    // A box with a box-shaped hole: the section at z = 0.5 is a square ring.
    auto outer = createBoxMesh<double>(0, 0, 0, 3, 3, 1);
    auto inner = createBoxMesh<double>(1, 1, -0.5, 1, 1, 2);
    inner->flipOrientation();
    outer->merge(*inner);
    outer->updateNormals();
    const STLmesh<double> cap = buildCutCap(*outer, 0.5, 2);
    double area = 0;
    for (const auto& t : cap.triangles) {
        const V n = meshvec::cross(meshvec::operator-(t.p1, t.p0), meshvec::operator-(t.p2, t.p0));
        EXPECT_LT(n.z, 0.0);  // faces -z for the z axis
        area += -n.z / 2;
        EXPECT_DOUBLE_EQ(t.p0.z, 0.5);
    }
    EXPECT_NEAR(area, 9.0 - 1.0, 1e-9);
}

}  // namespace
}  // namespace tessaro
