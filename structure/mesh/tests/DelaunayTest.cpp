#include "structure/mesh/Delaunay.h"

#include "core/testsupport/TestDir.h"
#include "structure/mesh/DelaunayPredicates.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Polygon = std::vector<Point2>;

double signedArea(const Point2& a, const Point2& b, const Point2& c)
{
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

double totalArea(const std::vector<Point2>& triangles)
{
    double s = 0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        s += signedArea(triangles[i], triangles[i + 1], triangles[i + 2]);
    return s;
}

double polygonArea(const Polygon& p)
{
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % p.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s / 2;
}

bool near(const Point2& a, const Point2& b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9;
}

// Whether the undirected segment a-b is a side of some result triangle.
bool hasSide(const std::vector<Point2>& triangles, const Point2& a, const Point2& b)
{
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const Point2& u = triangles[i + k];
            const Point2& v = triangles[i + (k + 1) % 3];
            if ((near(u, a) && near(v, b)) || (near(u, b) && near(v, a)))
                return true;
        }
    return false;
}

TEST(DelaunayTest, StartRectangleHasFourCornersAndTwoFaces)
{
    Delaunay d;
    d.setBox({-1, -2}, {3, 4});
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_EQ(d.vertices[0], (Point2{-1, 4}));
    EXPECT_EQ(d.vertices[1], (Point2{3, -2}));
    EXPECT_EQ(d.vertices[2], (Point2{-1, -2}));
    EXPECT_EQ(d.vertices[3], (Point2{3, 4}));
    ASSERT_EQ(d.faces.size(), 2u);
    EXPECT_EQ(std::vector<int>({d.faces[0]->c0, d.faces[0]->c1, d.faces[0]->c2}), std::vector<int>({2, 0, 3}));
    EXPECT_EQ(std::vector<int>({d.faces[1]->c0, d.faces[1]->c1, d.faces[1]->c2}), std::vector<int>({2, 1, 3}));
    EXPECT_EQ(d.faces[0]->nb2, d.faces[1].get());
    EXPECT_EQ(d.faces[1]->nb2, d.faces[0].get());
    EXPECT_EQ(d.faces[0]->nb0, nullptr);
    EXPECT_EQ(d.faces[1]->nb1, nullptr);

    // A vertex inside one face splits it in three.
    d.vertices.push_back({0, 0});
    d.insertPoint(4);
    EXPECT_EQ(d.faces.size(), 4u);
    // One face across an edge of the start rectangle's border has no
    // neighbour to split with.
    DelaunayFace* border = d.faces.back().get();
    std::vector<std::unique_ptr<DelaunayFace>> created;
    std::vector<DelaunayFace*> replaced;
    testing::LogCapture log;
    EXPECT_THROW(border->splitEdge(4, nullptr, created, replaced), Error);
    EXPECT_EQ(log.count("Illegal Point Inserted!\n"), 1);
    // Faces that share one vertex only have no common edge.
    const DelaunayFace a(0, 1, 2, &d), b(2, 3, 4, &d);
    std::int32_t first = -1, second = -1;
    EXPECT_THROW(a.GetCommon(b, first, second), Error);
    EXPECT_EQ(log.count("GetCommon ERROR\n"), 1);
}

TEST(DelaunayTest, TopologyErrorsLogTheirLineAndThrowTheFixedText)
{
    struct Case
    {
        const char* line;
        std::function<void(Delaunay&)> run;
    };
    // Face 0 is (2, 0, 3): {0, 1} is no edge of it.
    const std::vector<Case> cases{
        {"GetN Error\n", [](Delaunay& d) { d.faces[0]->GetN(0, 1); }},
        {"SetN Error\n", [](Delaunay& d) { d.faces[0]->SetN(0, 1, nullptr); }},
        {"GetUncommon Error\n", [](Delaunay& d) { d.faces[0]->GetUncommon(0, 1); }},
        {"Delaunay Error: Not Inserted!\n",
         [](Delaunay& d) {
             d.vertices.push_back({5, 5});
             d.insertPoint(4);
         }},
    };
    for (const Case& c : cases) {
        Delaunay d;
        d.setBox({0, 0}, {2, 2});
        testing::LogCapture log;
        try {
            c.run(d);
            ADD_FAILURE() << c.line;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Error in Delaunay. See Debug Command Line for more information.");
        }
        EXPECT_EQ(log.count(c.line), 1) << c.line;
    }
}

// Removal from a list unlinks the face from its neighbours and keeps the
// order of the others.
TEST(DelaunayTest, RemovingAFaceClearsTheLinksToItAndKeepsTheOrder)
{
    Delaunay d;
    d.setBox({0, 0}, {2, 2});
    d.vertices.push_back({1.5, 0.5});
    d.insertPoint(4);
    ASSERT_EQ(d.faces.size(), 4u);
    std::vector<DelaunayFace*> before;
    for (const auto& f : d.faces)
        before.push_back(f.get());
    DelaunayFace* gone = before[1];
    const std::array<DelaunayFace*, 3> around{gone->nb0, gone->nb1, gone->nb2};
    d.removeFace(d.faces, gone);
    ASSERT_EQ(d.faces.size(), 3u);
    EXPECT_EQ(d.faces[0].get(), before[0]);
    EXPECT_EQ(d.faces[1].get(), before[2]);
    EXPECT_EQ(d.faces[2].get(), before[3]);
    int neighbours = 0;
    for (DelaunayFace* g : around)
        if (g) {
            ++neighbours;
            EXPECT_NE(g->nb0, gone);
            EXPECT_NE(g->nb1, gone);
            EXPECT_NE(g->nb2, gone);
        }
    EXPECT_GE(neighbours, 1);
}

// The two faces at the start rectangle's diagonal split at a vertex on it:
// four faces in the order and with the links of the edge split, the old
// faces listed other first; a vertex inside a face splits it in three. A
// vertex found on that edge by the location takes the three-way split
// instead; with the diagonal a polygon edge no flip removes its face of zero
// area, which every orientation pass turns over.
TEST(DelaunayTest, SplittingMakesThreeFacesOrFourAtAnEdgeAndAVertexOnItOneOfZeroArea)
{
    Delaunay d;
    d.setBox({0, 0}, {2, 2});
    d.vertices.push_back({1, 1});
    DelaunayFace* f0 = d.faces[0].get();
    DelaunayFace* f1 = d.faces[1].get();
    std::vector<std::unique_ptr<DelaunayFace>> created;
    std::vector<DelaunayFace*> replaced;
    f0->splitEdge(4, f1, created, replaced);
    ASSERT_EQ(created.size(), 4u);
    const std::array<std::array<int, 3>, 4> corners{{{4, 1, 3}, {4, 3, 0}, {4, 0, 2}, {4, 2, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const DelaunayFace& f = *created[i];
        EXPECT_EQ((std::array<int, 3>{f.c0, f.c1, f.c2}), corners[i]) << i;
        EXPECT_EQ(f.nb0, created[(i + 3) % 4].get()) << i;
        EXPECT_EQ(f.nb1, nullptr) << i;
        EXPECT_EQ(f.nb2, created[(i + 1) % 4].get()) << i;
    }
    EXPECT_EQ(replaced, (std::vector<DelaunayFace*>{f1, f0}));

    // A vertex strictly inside (2, 0, 3) splits it in three, (k, c0, c1),
    // (k, c1, c2), (k, c2, c0), the old diagonal partner now facing the last.
    Delaunay g;
    g.setBox({0, 0}, {2, 2});
    g.vertices.push_back({0.5, 1.5});
    DelaunayFace* inner = g.faces[0].get();
    DelaunayFace* partner = g.faces[1].get();
    created.clear();
    replaced.clear();
    inner->split(4, created, replaced);
    ASSERT_EQ(created.size(), 3u);
    const std::array<std::array<int, 3>, 3> thirds{{{4, 2, 0}, {4, 0, 3}, {4, 3, 2}}};
    const std::array<DelaunayFace*, 3> outer{nullptr, nullptr, partner};
    for (std::size_t i = 0; i < 3; ++i) {
        const DelaunayFace& f = *created[i];
        EXPECT_EQ((std::array<int, 3>{f.c0, f.c1, f.c2}), thirds[i]) << i;
        EXPECT_EQ(f.nb0, created[(i + 2) % 3].get()) << i;
        EXPECT_EQ(f.nb1, outer[i]) << i;
        EXPECT_EQ(f.nb2, created[(i + 1) % 3].get()) << i;
    }
    EXPECT_EQ(partner->nb2, created[2].get());
    EXPECT_EQ(replaced, (std::vector<DelaunayFace*>{inner}));
    EXPECT_EQ(inner->nb2, nullptr);

    Delaunay e;
    e.setBox({0, 0}, {2, 2});
    e.shapes = {{2, 3}};
    e.vertices.push_back({1, 1});
    e.insertPoint(4);
    ASSERT_EQ(e.faces.size(), 4u);
    std::vector<std::array<int, 3>> flat;
    for (const auto& f : e.faces)
        if (signedArea(e.vertex(f->c0), e.vertex(f->c1), e.vertex(f->c2)) == 0.0)
            flat.push_back({f->c0, f->c1, f->c2});
    ASSERT_EQ(flat.size(), 1u);
    for (int pass = 1; pass <= 2; ++pass) {
        e.orientFaces();
        std::vector<std::array<int, 3>> now;
        for (const auto& f : e.faces) {
            const double area = signedArea(e.vertex(f->c0), e.vertex(f->c1), e.vertex(f->c2));
            if (area == 0.0)
                now.push_back({f->c0, f->c1, f->c2});
            else
                EXPECT_GT(area, 0.0);
        }
        ASSERT_EQ(now.size(), 1u);
        const std::array<int, 3> turned{flat[0][1], flat[0][0], flat[0][2]};
        EXPECT_EQ(now[0], pass == 1 ? turned : flat[0]) << pass;
    }
}

TEST(DelaunayTest, SquareKeepsItsInsideOrOutsideByItsOrientation)
{
    const Polygon square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    {
        Delaunay d;
        const auto t = d.triangulate({square}, nullptr);
        EXPECT_EQ(t.size(), 6u);
        EXPECT_NEAR(totalArea(t), 4.0, 1e-12);
    }
    {
        // Clockwise: the start rectangle, (-2 .. 4)^2, outside the square.
        Delaunay d;
        const Polygon clockwise(square.rbegin(), square.rend());
        const auto t = d.triangulate({clockwise}, nullptr);
        EXPECT_NEAR(totalArea(t), 36.0 - 4.0, 1e-9);
    }
    {
        Delaunay d;
        const auto t = d.triangulate({square}, nullptr, true);
        EXPECT_NEAR(totalArea(t), 36.0 - 4.0, 1e-9);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(hasSide(t, square[k], square[(k + 1) % 4]));
    }
    {
        // A repeated closing point and repeated points count once.
        Delaunay d;
        const auto t = d.triangulate({{{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}}, nullptr);
        EXPECT_EQ(t.size(), 6u);
        EXPECT_EQ(d.shapes[0], (std::vector<std::int32_t>{4, 5, 6, 7}));
    }
}

TEST(DelaunayTest, PolygonWithHoleKeepsEveryConstraintEdge)
{
    // A comb: long thin teeth whose sides a plain Delaunay triangulation of
    // the corners would cut across.
    Polygon outer{{0, 0}, {10, 0}, {10, 6}};
    for (int k = 4; k >= 0; --k) {
        const double x = 2.0 * k;
        outer.push_back({x + 1.6, 6});
        outer.push_back({x + 1.6, 1.2});
        outer.push_back({x + 0.4, 1.2});
        outer.push_back({x + 0.4, 6});
    }
    outer.erase(outer.end() - 1);
    outer.push_back({0, 6});
    const Polygon hole{{4.5, 0.3}, {4.5, 0.9}, {5.5, 0.9}, {5.5, 0.3}};  // clockwise
    ASSERT_GT(polygonArea(outer), 0);
    ASSERT_LT(polygonArea(hole), 0);
    Delaunay d;
    const auto t = d.triangulate({outer, hole}, nullptr);
    EXPECT_NEAR(totalArea(t), polygonArea(outer) + polygonArea(hole), 1e-9);
    for (std::size_t i = 0; i < t.size(); i += 3)
        EXPECT_GT(signedArea(t[i], t[i + 1], t[i + 2]), 0.0) << i / 3;
    for (const Polygon* p : {static_cast<const Polygon*>(&outer), &hole})
        for (std::size_t k = 0; k < p->size(); ++k)
            EXPECT_TRUE(hasSide(t, (*p)[k], (*p)[(k + 1) % p->size()])) << k;
    EXPECT_FALSE(std::filesystem::exists("delaunyerror.cf"));
}

// An open polyline inside the outline adds its edges but not its closing
// one: (1, 1)-(1, 3) is no Delaunay edge here (every circle through its ends
// that misses (1.2, 2) holds an outline corner), so only forcing makes it.
TEST(DelaunayTest, OpenPolylineAddsNoClosingEdge)
{
    const Polygon outline{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Polygon hook{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const Polygon point{{1.2, 2}};
    for (const unsigned char hookFlag : {0, 1}) {
        const unsigned char flags[3] = {1, hookFlag, 1};
        Delaunay d;
        const auto t = d.triangulate({outline, hook, point}, flags, false);
        EXPECT_NEAR(totalArea(t), 16.0, 1e-9);
        for (std::size_t k = 0; k + 1 < hook.size(); ++k)
            EXPECT_TRUE(hasSide(t, hook[k], hook[k + 1])) << k;
        EXPECT_EQ(hasSide(t, hook.back(), hook.front()), hookFlag != 0);
    }
}

TEST(DelaunayTest, EdgeThroughAVertexIsDumpedAndLeftOut)
{
    std::filesystem::remove("delaunyerror.cf");
    // The bottom (0, 0)-(4, 0) runs through the vertex (2, 0), inserted first
    // so that its sides to both ends are edges before the bottom is forced. The
    // point is given twice, which gives the scale 8 / 8 = 1, so every
    // intersection stays exact.
    const Polygon rectangle{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    const Polygon point{{2, 0}, {2, 0}};
    Delaunay d;
    std::vector<Point2> t;
    ASSERT_NO_THROW(t = d.triangulate({point, rectangle}, nullptr));
    ASSERT_TRUE(std::filesystem::exists("delaunyerror.cf"));
    const std::string dump = testing::readFile("delaunyerror.cf");
    EXPECT_EQ(dump.rfind("Typ Delaunay\n[Vertecies]\n{-4.000000e+00;0.000000e+00;7.000000e+00}\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("[/Vertecies]\n[Faces]\n{"), std::string::npos);
    EXPECT_NE(dump.find("[/Connections]\n<Shape0>\nwraparound 1\n[Points]\n[/Points]\n</Shape0>\n"
                        "<Shape1>\nwraparound 1\n[Points]\n5\n6\n7\n8\n[/Points]\n</Shape1>\n"),
              std::string::npos)
        << dump;
    EXPECT_FALSE(hasSide(t, {0, 0}, {4, 0}));
    EXPECT_TRUE(hasSide(t, {4, 0}, {4, 3}));
}

// Every log line as written (with its level prefix), for exact comparison.
class ExactLog : public ILogCall
{
public:
    ExactLog()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ExactLog(const ExactLog&) = delete;
    ExactLog& operator=(const ExactLog&) = delete;
    ~ExactLog()
    {
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
    }
    void call(const char* text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;

private:
    int m_id = 0;
};

// The walk along a segment leaves a face through the side whose ends lie on
// either side of the segment's line; an entry side not crossed, or a previous
// face that is no neighbour, is a topology error with its own debug line.
TEST(DelaunayTest, WalkLeavesThroughTheOtherCrossedSide)
{
    // The segment runs from vertex 3 to vertex 4 along y = 0 towards +x, so a
    // corner is right of it (R) below the axis and not right (N) above or on it.
    Delaunay d;
    d.vertices = {{0, 0}, {1, 0}, {2, 0}, {-10, 0}, {10, 0}};
    DelaunayFace face(0, 1, 2, &d), n0(0, 0, 0, &d), n1(0, 0, 0, &d), n2(0, 0, 0, &d), stranger(0, 0, 0, &d);
    face.nb0 = &n0;
    face.nb1 = &n1;
    face.nb2 = &n2;
    const DelaunayFace* sides[3] = {&n0, &n1, &n2};
    struct Case
    {
        int entry;
        const char* corners;
        int exit;  // -1: the error line
        const char* error;
    };
    const Case cases[] = {
        {0, "RNN", 2, nullptr},  {0, "RNR", 1, nullptr},  {0, "NRN", 1, nullptr},  {0, "NRR", 2, nullptr},
        {0, "RRR", -1, "Next_Error0"}, {0, "RRN", -1, "Next_Error1"}, {0, "NNR", -1, "Next_Error2"},
        {0, "NNN", -1, "Next_Error3"},
        {1, "NRN", 0, nullptr},  {1, "NNR", 2, nullptr},  {1, "RRN", 2, nullptr},  {1, "RNR", 0, nullptr},
        {1, "RRR", -1, "Next_Error4"}, {1, "RNN", -1, "Next_Error5"}, {1, "NRR", -1, "Next_Error6"},
        {1, "NNN", -1, "Next_Error7"},
        {2, "RNN", 0, nullptr},  {2, "RRN", 1, nullptr},  {2, "NNR", 1, nullptr},  {2, "NRR", 0, nullptr},
        {2, "RRR", -1, "Next_Error8"}, {2, "RNR", -1, "Next_Error9"}, {2, "NRN", -1, "Next_Error10"},
        {2, "NNN", -1, "Next_Error11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("entry nb") + char('0' + c.entry) + " " + c.corners);
        for (int k = 0; k < 3; ++k)
            d.vertices[std::size_t(k)] = {double(k), c.corners[k] == 'R' ? -1.0 : 1.0};
        ExactLog log;
        if (c.exit >= 0) {
            EXPECT_EQ(d.Next(&face, 3, 4, sides[c.entry]), sides[c.exit]);
            EXPECT_TRUE(log.texts.empty());
            continue;
        }
        EXPECT_THROW(d.Next(&face, 3, 4, sides[c.entry]), std::runtime_error);
        EXPECT_EQ(log.texts, std::vector<std::string>{std::string("[DEBUG] ") + c.error});
    }

    // Without a previous face: the side opposite the start vertex.
    EXPECT_EQ(d.Next(&face, 0, 4, nullptr), &n1);
    EXPECT_EQ(d.Next(&face, 1, 4, nullptr), &n2);
    EXPECT_EQ(d.Next(&face, 2, 4, nullptr), &n0);
    const std::pair<const DelaunayFace*, const char*> errors[] = {{nullptr, "NextERROR_n0"},
                                                                  {&stranger, "Delaunay::Next(): Wrong Case!"}};
    for (const auto& [previous, line] : errors) {
        ExactLog log;
        EXPECT_THROW(d.Next(&face, 3, 4, previous), std::runtime_error);
        EXPECT_EQ(log.texts, std::vector<std::string>{std::string("[DEBUG] ") + line});
    }
}

// Points of different polygons at one place are one vertex, and the corners
// of the start rectangle count among the vertices searched: with all points
// on one vertical line the rectangle has no width and the line's ends are
// corners 0 and 1.
TEST(DelaunayTest, CoincidingPointsShareOneVertex)
{
    {
        const Polygon left{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const Polygon right{{1, 0}, {2, 0}, {2, 1}, {1, 1}};
        Delaunay d;
        const auto t = d.triangulate({left, right}, nullptr);
        EXPECT_EQ(d.vertices.size(), 4u + 6u);
        EXPECT_EQ(d.shapes[0], (std::vector<std::int32_t>{4, 5, 6, 7}));
        EXPECT_EQ(d.shapes[1], (std::vector<std::int32_t>{5, 8, 9, 6}));
        EXPECT_NEAR(totalArea(t), 2.0, 1e-12);
        EXPECT_TRUE(hasSide(t, {1, 0}, {1, 1}));
    }
    {
        std::filesystem::remove("delaunyerror.cf");
        Delaunay d;
        // What becomes of faces without area is not the point here: the
        // intake is.
        try {
            d.triangulate({{{0, 0}, {0, 2}}}, nullptr);
        } catch (const std::runtime_error&) {
        }
        ASSERT_EQ(d.vertices.size(), 4u);
        EXPECT_EQ(d.vertex(0).x, d.vertex(2).x);
        EXPECT_EQ(d.vertex(1).x, d.vertex(3).x);
        EXPECT_EQ(d.vertex(0).x, d.vertex(1).x);
        ASSERT_EQ(d.shapes.size(), 1u);
        EXPECT_EQ(d.shapes[0], (std::vector<std::int32_t>{1, 0}));
        std::filesystem::remove("delaunyerror.cf");
    }
}

// A whole turn without an ear ends the clipping instead of looping.
TEST(DelaunayTest, EarClippingCoversSimplePolygonsAndGivesUpOnOthers)
{
    const std::vector<Point2> v{{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};
    for (bool reversed : {false, true}) {
        std::vector<std::int32_t> poly{0, 1, 2, 3, 4};
        if (reversed)
            std::reverse(poly.begin(), poly.end());
        const auto triples = earClipIndices(poly, v);
        ASSERT_EQ(triples.size(), 3u);
        double area = 0;
        for (const auto& t : triples)
            area += std::abs(signedArea(v[std::size_t(t[0])], v[std::size_t(t[1])], v[std::size_t(t[2])]));
        EXPECT_NEAR(area, 4 * 3 - 0.5 * 4 * 2, 1e-12);
    }
    // The three corners left come first, then the ears in the order cut.
    const std::vector<Point2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto quad = earClipIndices({0, 1, 2, 3}, square);
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0], (std::array<std::int32_t, 3>{2, 1, 0}));
    EXPECT_EQ(quad[1], (std::array<std::int32_t, 3>{0, 3, 2}));
    // A self-crossing pentagon on which every corner is rejected in turn.
    const std::vector<Point2> crossing{{3, 3}, {4, 6}, {6, 0}, {5, 3}, {2, 5}};
    EXPECT_THROW(earClipIndices({0, 1, 2, 3, 4}, crossing), PolygonTriangulationError);
}

TEST(DelaunayTest, PredicatesOfTheTriangulation)
{
    EXPECT_TRUE(pointInTriangle({0, 0}, {1, 0}, {0, 1}, {0.5, 0}));    // on A-B: inside
    EXPECT_TRUE(pointInTriangle({0, 0}, {1, 0}, {0, 1}, {0, 0.5}));    // on A-C: inside
    EXPECT_FALSE(pointInTriangle({0, 0}, {1, 0}, {0, 1}, {0.5, 0.5})); // on B-C: outside
    const Point2 c = circumcentre({0, 0}, {2, 0}, {0, 2});
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 1, 1e-12);
    EXPECT_EQ(circumcentre({0, 0}, {1, 1}, {2, 2}), (Point2{-1, -1}));
    bool parallel = false;
    const Point2 x = lineIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, parallel);
    EXPECT_FALSE(parallel);
    EXPECT_NEAR(x.x, 1, 1e-12);
    lineIntersection({0, 0}, {1, 0}, {0, 1}, {1, 1}, parallel);
    EXPECT_TRUE(parallel);
    EXPECT_TRUE(isRightOf({0, 0}, {1, 0}, {0.5, -1}));
    EXPECT_FALSE(isRightOf({0, 0}, {1, 0}, {0.5, 0}));
    EXPECT_TRUE(onSegment({0, 0}, {2, 0}, {1, 0}));
    EXPECT_FALSE(onSegment({0, 0}, {2, 0}, {1, 0.01}));
    EXPECT_TRUE(isDegenerate({0, 0}, {1, 0}, {2, 0}));
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_TRUE(segmentsIntersect({0, 0}, {2, 0}, {1, 0}, {1, 1}));  // touching
    EXPECT_FALSE(segmentsIntersect({0, 0}, {1, 0}, {2, 0}, {3, 1}));
    // On one line, meeting only at a shared end: the end counts as within.
    EXPECT_TRUE(segmentsIntersect({0, 0}, {1, 0}, {1, 0}, {2, 0}));
    EXPECT_FALSE(segmentsIntersect({0, 0}, {1, 0}, {1.5, 0}, {2, 0}));
    EXPECT_FALSE(segmentsIntersect({0, 0}, {1, 0}, {0, 1}, {1, 1}));  // parallel, apart
}

TEST(DelaunayTest, RandomPointsGiveTheDelaunayTriangulationOfScipy)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() ||
        QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import scipy.spatial")}) != 0)
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    // The square's sides are hull edges of its points, so forcing them keeps
    // the triangulation inside unconstrained; the points come one to a polygon.
    std::vector<Polygon> points{{{-0.5, -0.5}, {10.5, -0.5}, {10.5, 10.5}, {-0.5, 10.5}}};
    for (int i = 0; i < 60; ++i)
        points.push_back({{u(rng), u(rng)}});
    Delaunay d;
    const auto t = d.triangulate(points, nullptr);

    // Vertices of the result (the points and the start rectangle's corners).
    std::vector<Point2> vertices;
    std::vector<std::array<int, 3>> mine;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        std::array<int, 3> tri{};
        for (int k = 0; k < 3; ++k) {
            int found = -1;
            for (std::size_t q = 0; q < vertices.size() && found < 0; ++q)
                if (near(vertices[q], t[i + k]))
                    found = int(q);
            if (found < 0) {
                found = int(vertices.size());
                vertices.push_back(t[i + k]);
            }
            tri[std::size_t(k)] = found;
        }
        EXPECT_GT(signedArea(t[i], t[i + 1], t[i + 2]), 0.0);
        std::sort(tri.begin(), tri.end());
        mine.push_back(tri);
    }
    ASSERT_EQ(vertices.size(), 64u);
    // 2n - 2 - h triangles with the square as hull (h = 4).
    EXPECT_EQ(mine.size(), 2u * 64 - 2 - 4);
    // No vertex inside any circumcircle.
    for (const auto& tri : mine) {
        const Point2 c = circumcentre(vertices[std::size_t(tri[0])], vertices[std::size_t(tri[1])],
                                      vertices[std::size_t(tri[2])]);
        const double r = std::hypot(c.x - vertices[std::size_t(tri[0])].x, c.y - vertices[std::size_t(tri[0])].y);
        for (std::size_t q = 0; q < vertices.size(); ++q) {
            if (int(q) != tri[0] && int(q) != tri[1] && int(q) != tri[2]) {
                EXPECT_GT(std::hypot(c.x - vertices[q].x, c.y - vertices[q].y), r * (1 - 1e-9));
            }
        }
    }

    std::ostringstream in;
    in.precision(17);
    for (const Point2& p : vertices)
        in << p.x << " " << p.y << "\n";
    testing::writeFile(testing::testDir() / "points.txt", in.str());
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, numpy as np\n"
                                          "from scipy.spatial import Delaunay\n"
                                          "p = np.loadtxt(sys.argv[1])\n"
                                          "for s in sorted(sorted(int(i) for i in t) for t in Delaunay(p).simplices):\n"
                                          "    print(*s)\n"),
                           QString::fromStdString((testing::testDir() / "points.txt").string())});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::sort(mine.begin(), mine.end());
    std::ostringstream expected;
    for (const auto& tri : mine)
        expected << tri[0] << " " << tri[1] << " " << tri[2] << "\n";
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), expected.str());
}

}  // namespace
}  // namespace tessaro
