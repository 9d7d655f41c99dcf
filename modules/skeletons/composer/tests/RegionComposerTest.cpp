#include "modules/skeletons/composer/RegionComposer.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "structure/mesh/MeshTolerance.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace tessaro {
namespace {

using namespace meshvec;
using V3 = Vec3<double>;

// Icosahedron subdivided `levels` times, projected onto the sphere, outward.
ComposerSoup sphere(const V3& centre, double r, int levels)
{
    const double g = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<V3> p = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                         {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (V3& q : p)
        q.normalize();
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<int, int>, int> mid;
        const auto midpoint = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            if (auto it = mid.find(key); it != mid.end())
                return it->second;
            p.push_back((p[a] + p[b]).normalized());
            return mid[key] = static_cast<int>(p.size()) - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& t : f) {
            const int a = midpoint(t[0], t[1]), b = midpoint(t[1], t[2]), c = midpoint(t[2], t[0]);
            next.push_back({t[0], a, c});
            next.push_back({t[1], b, a});
            next.push_back({t[2], c, b});
            next.push_back({a, b, c});
        }
        f = std::move(next);
    }
    ComposerSoup soup;
    for (const auto& t : f)
        soup.addTriangle(ComposerTriangle(centre + p[t[0]] * r, centre + p[t[1]] * r, centre + p[t[2]] * r), -1);
    return soup;
}

// The twelve outward triangles of the box [lo, hi].
ComposerSoup boxSurface(const V3& lo, const V3& hi)
{
    const auto c = [&](int i) { return V3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    ComposerSoup soup;
    for (const auto& q : quads) {
        soup.addTriangle(ComposerTriangle(c(q[0]), c(q[1]), c(q[2])), -1);
        soup.addTriangle(ComposerTriangle(c(q[0]), c(q[2]), c(q[3])), -1);
    }
    return soup;
}

double soupVolume(const ComposerSoup& soup)
{
    double v = 0.0;
    for (const ComposerTriangle& t : soup.triangles)
        v += dot(t.p0, cross(t.p1, t.p2)) / 6.0;
    return v;
}

double meshVolume(const ComposerMesh& m)
{
    return soupVolume(m.toSTLmesh());
}

// Every edge has a twin running back, no edge is used twice.
void expectClosed(const ComposerMesh& m, const char* what)
{
    ASSERT_GT(m.faceCount(), 0u) << what;
    for (std::size_t i = 0; i < m.edgeCount(); ++i) {
        const ST_Edge<double>& e = m.edges[i];
        ASSERT_GE(e.twin, 0) << what << ": edge " << i << " is open";
        const ST_Edge<double>& t = m.edges[static_cast<std::size_t>(e.twin)];
        EXPECT_EQ(t.twin, static_cast<std::int64_t>(i)) << what;
        EXPECT_EQ(t.start, e.endPoint()) << what;
    }
    EXPECT_EQ(m.repeatedEdgeCount, 0u) << what;
}

// Volume of the lens of two spheres of radius r whose centres are d apart.
double lensVolume(double r, double d)
{
    return std::numbers::pi * (4.0 * r + d) * (2.0 * r - d) * (2.0 * r - d) / 12.0;
}

const V3 kCentreA(0.0, 0.0, 0.0);
const V3 kCentreB(0.93, 0.11, 0.07);

TEST(RegionComposerTest, FirstInsertionBecomesObjectRegionZero)
{
    RegionComposer c;
    const ComposerSoup a = sphere(kCentreA, 1.0, 2);
    c.addSurface(a);
    EXPECT_EQ(c.objectCounter(), 1);
    ASSERT_EQ(c.regions(0).size(), 1u);
    EXPECT_EQ(c.regions(1).size(), 0u);
    EXPECT_EQ(c.regions(0).getMesh(0)->faceCount(), a.triangles.size());
    EXPECT_NEAR(meshVolume(*c.regions(0).getMesh(0)), soupVolume(a), 1e-12);
}

TEST(RegionComposerTest, DisjointAndNestedObjectsMakeNoOverlap)
{
    struct Case
    {
        const char* name;
        V3 centre;
        double radius;
    };
    const Case cases[] = {{"disjoint", V3(3.0, 0.2, 0.0), 1.0}, {"nested", V3(0.1, 0.0, 0.05), 0.4}};
    for (const Case& k : cases) {
        RegionComposer c;
        c.addSurface(sphere(kCentreA, 1.0, 2));
        const ComposerSoup b = sphere(k.centre, k.radius, 2);
        c.addSurface(b);
        EXPECT_EQ(c.regions(0).size(), 2u) << k.name;
        EXPECT_EQ(c.regions(1).size(), 0u) << k.name;
        EXPECT_TRUE(c.regionMap().empty()) << k.name;
        EXPECT_NEAR(meshVolume(*c.regions(0).getMesh(1)), soupVolume(b), 1e-12) << k.name;
    }
}

TEST(RegionComposerTest, AddObjectScalesCoordinates)
{
    const ComposerSoup a = sphere(kCentreA, 1.0, 1);
    std::vector<TriangleListEntry> entries;
    for (const ComposerTriangle& t : a.triangles)
        entries.push_back({{t.p0.x, t.p0.y, t.p0.z, t.p1.x, t.p1.y, t.p1.z, t.p2.x, t.p2.y, t.p2.z}, V3(9, 9, 9)});
    RegionComposer c;
    c.addObject(entries, 17, 2.0);
    EXPECT_NEAR(meshVolume(*c.regions(0).getMesh(0)), 8.0 * soupVolume(a), 1e-9);
}

// Each insertion runs under its own progress level of four steps, titled
// with the number of objects inserted before it.
TEST(RegionComposerTest, InsertionProgressIsTitledWithTheObjectCounter)
{
    const bool suppressed = ProgressData::signalsSuppressed();
    ProgressData::setSignalsSuppressed(false);
    std::vector<std::pair<QString, std::int64_t>> levels;
    ProgressData& data = ProgressData::instance();
    const QMetaObject::Connection watch = QObject::connect(&data, &ProgressData::changed, [&] {
        if (data.levelCount() == 0)
            return;
        const ProgressLevel level = data.level(data.levelCount() - 1);
        if (levels.empty() || levels.back().first != level.title)
            levels.emplace_back(level.title, level.total);
    });
    RegionComposer c;
    for (int k = 0; k < 4; ++k)
        c.addSurface(sphere(V3(3.0 * k, 0.0, 0.0), 1.0, 0));
    QObject::disconnect(watch);
    ProgressData::setSignalsSuppressed(suppressed);
    const std::vector<std::pair<QString, std::int64_t>> expected = {
        {"Object number:0", 4}, {"Object number:1", 4}, {"Object number:2", 4}, {"Object number:3", 4}};
    EXPECT_EQ(levels, expected);
}

// Two overlapping spheres, inserted once for all tests that read the result.
class TwoSpheres : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        a = new ComposerSoup(sphere(kCentreA, 1.0, 3));
        b = new ComposerSoup(sphere(kCentreB, 1.0, 3));
        composer = new RegionComposer;
        composer->addSurface(*a);
        composer->addSurface(*b);
    }
    static void TearDownTestSuite()
    {
        delete composer;
        delete a;
        delete b;
    }
    static ComposerSoup* a;
    static ComposerSoup* b;
    static RegionComposer* composer;
};
ComposerSoup* TwoSpheres::a = nullptr;
ComposerSoup* TwoSpheres::b = nullptr;
RegionComposer* TwoSpheres::composer = nullptr;

TEST_F(TwoSpheres, GiveTwoObjectRegionsAndOneClosedOutwardOverlap)
{
    ASSERT_EQ(composer->regions(0).size(), 2u);
    ASSERT_EQ(composer->regions(1).size(), 1u);
    ASSERT_EQ(composer->regionMap().size(), 1u);
    EXPECT_TRUE((composer->regionMap().begin()->first == RegionId{0, 0}));
    EXPECT_TRUE((composer->regionMap().begin()->second == RegionId{1, 0}));
    expectClosed(*composer->regions(0).getMesh(0), "A only");
    expectClosed(*composer->regions(0).getMesh(1), "B only");
    expectClosed(*composer->regions(1).getMesh(0), "overlap");
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < composer->regions(L).size(); ++i)
            EXPECT_GT(meshVolume(*composer->regions(L).getMesh(static_cast<int>(i))), 0.0);
}

TEST_F(TwoSpheres, PartVolumesSumToTheWholeAndTheLens)
{
    const double onlyA = meshVolume(*composer->regions(0).getMesh(0));
    const double onlyB = meshVolume(*composer->regions(0).getMesh(1));
    const double overlap = meshVolume(*composer->regions(1).getMesh(0));
    const double va = soupVolume(*a), vb = soupVolume(*b);
    EXPECT_NEAR(onlyA + overlap, va, 0.005 * va);
    EXPECT_NEAR(onlyB + overlap, vb, 0.005 * vb);
    const double lens = lensVolume(1.0, length(kCentreB - kCentreA));
    EXPECT_NEAR(overlap, lens, 0.02 * lens);
}

TEST_F(TwoSpheres, MeshioReadsEveryRegionStl)
{
    if (!testing::pythonHas("meshio"))
        GTEST_SKIP() << "python3 meshio is not installed";
    QStringList files;
    std::vector<std::size_t> counts;
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < composer->regions(L).size(); ++i) {
            const QString name = QStringLiteral("region_%1_%2.stl").arg(L).arg(i);
            const ComposerSoup soup = composer->regions(L).getMesh(static_cast<int>(i))->toSTLmesh();
            ASSERT_TRUE(soup.writeSTL(name, true, 1.0, QStringLiteral("test")));
            files << QDir::current().absoluteFilePath(name);
            counts.push_back(soup.triangles.size());
        }
    bool ok = false;
    const std::string out = testing::runPython(
        "import sys, meshio\n"
        "print(' '.join(str(len(meshio.read(f, file_format='stl').cells_dict['triangle'])) for f in sys.argv[1:]))\n",
        files, ok);
    ASSERT_TRUE(ok);
    std::string expected;
    for (std::size_t n : counts)
        expected += (expected.empty() ? "" : " ") + std::to_string(n);
    EXPECT_EQ(out, expected + "\n");
}

double totalVolume(const RegionComposer& c)
{
    double v = 0.0;
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < c.regions(L).size(); ++i)
            v += meshVolume(*c.regions(L).getMesh(static_cast<int>(i)));
    return v;
}

TEST(RegionComposerTest, ThirdObjectCutsAnObjectAndAnOverlapRegion)
{
    RegionComposer c;
    c.addSurface(sphere(kCentreA, 1.0, 3));
    c.addSurface(sphere(kCentreB, 1.0, 3));
    const double before = totalVolume(c);
    // Cuts A only, B only and their overlap.
    const ComposerSoup d = sphere(V3(0.41, 0.83, 0.12), 0.8, 3);
    c.addSurface(d);
    ASSERT_EQ(c.regions(0).size(), 3u);
    ASSERT_EQ(c.regions(1).size(), 4u);
    const std::map<RegionId, RegionId> expected = {{{0, 0}, {1, 1}}, {{0, 1}, {1, 2}}, {{1, 0}, {1, 3}}};
    EXPECT_TRUE(c.regionMap() == expected);
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < c.regions(L).size(); ++i)
            expectClosed(*c.regions(L).getMesh(static_cast<int>(i)), "region");
    // The new object's space is its own region plus the overlaps made for it.
    const double onlyD = meshVolume(*c.regions(0).getMesh(2));
    double newOverlaps = 0.0;
    for (int i = 1; i < 4; ++i)
        newOverlaps += meshVolume(*c.regions(1).getMesh(i));
    const double vd = soupVolume(d);
    EXPECT_NEAR(onlyD + newOverlaps, vd, 0.005 * vd);
    EXPECT_NEAR(totalVolume(c), before + onlyD, 0.005 * before);
}

TEST(RegionComposerTest, CollapsedEdgesKeepSharedInterfacesIdentical)
{
    RegionComposer c;
    c.addSurface(sphere(kCentreA, 1.0, 2));
    c.addSurface(sphere(kCentreB, 1.0, 2));
    std::size_t facesBefore = 0, facesAfter = 0;
    ComposerSoup all;
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < c.regions(L).size(); ++i)
            facesBefore += c.regions(L).getMesh(static_cast<int>(i))->faceCount();
    c.collapseShortEdges(0.03);
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < c.regions(L).size(); ++i) {
            const ComposerMesh& m = *c.regions(L).getMesh(static_cast<int>(i));
            facesAfter += m.faceCount();
            expectClosed(m, "collapsed region");
            all.append(m.toSTLmesh(), false);
        }
    EXPECT_LT(facesAfter, facesBefore);
    // Interfaces cancel only when both sides moved alike: what is left is
    // the closed surface of the union.
    const ComposerMesh outer(removeDoubleTriangles(all));
    expectClosed(outer, "union");
    EXPECT_NEAR(meshVolume(outer), totalVolume(c), 1e-9);
}

TEST(RegionComposerTest, PoreSpaceIsTheBoxMinusTheUnion)
{
    RegionComposer c;
    const ComposerSoup a = sphere(kCentreA, 1.0, 2);
    const ComposerSoup b = sphere(kCentreB, 1.0, 2);
    c.addSurface(a);
    c.addSurface(b);
    double united = 0.0;
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < c.regions(L).size(); ++i)
            united += meshVolume(*c.regions(L).getMesh(static_cast<int>(i)));
    const V3 lo(-2.0, -1.5, -1.5), hi(3.0, 2.0, 1.5);
    c.createPoreSpace(boxSurface(lo, hi));
    ASSERT_NE(c.poreSpace(), nullptr);
    const double box = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    EXPECT_NEAR(soupVolume(*c.poreSpace()), box - united, 1e-9 * box);
    const ComposerMesh pore(*c.poreSpace());
    expectClosed(pore, "pore space");

    const auto list = c.toMeshList({7, 8}, 3);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(list->getMesh(0)->material, 7);
    EXPECT_EQ(list->getMesh(1)->material, 8);
    EXPECT_EQ(list->getMesh(2)->material, 3);
    EXPECT_EQ(list->getMesh(3)->material, 0);
}

TEST(RegionComposerTest, PoreSpaceClipsARegionThatLeavesTheBox)
{
    RegionComposer c;
    c.addSurface(sphere(V3(0.0, 0.0, 0.0), 1.0, 3));
    // The plane x = 0.37 cuts the sphere: the cap inside is a segment of height 1.37.
    const V3 lo(-2.0, -2.0, -2.0), hi(0.37, 2.0, 2.0);
    c.createPoreSpace(boxSurface(lo, hi));
    const ComposerMesh& clipped = *c.regions(0).getMesh(0);
    expectClosed(clipped, "clipped region");
    for (const ST_Point<double>& p : clipped.points)
        EXPECT_LE(p.pos.x, 0.37 + 1e-9);
    const double h = 1.37;
    const double segment = std::numbers::pi * h * h * (3.0 - h) / 3.0;
    EXPECT_NEAR(meshVolume(clipped), segment, 0.02 * segment);
    const double box = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    EXPECT_NEAR(soupVolume(*c.poreSpace()), box - meshVolume(clipped), 1e-9 * box);
}

// A region that does not touch the box surface is left as it is and goes
// reversed into the pore space, inside the box or not; without regions the
// pore space is the box.
TEST(RegionComposerTest, PoreSpaceOfRegionsAwayFromTheBoxSurface)
{
    const V3 lo(-2.0, -2.0, -2.0), hi(2.0, 2.0, 2.0);
    const double box = 64.0;
    const struct
    {
        const char* name;
        bool region;
        V3 centre;
    } cases[] = {{"no region", false, V3()}, {"inside", true, V3(0.1, 0.0, 0.0)}, {"outside", true, V3(9.0, 0.0, 0.0)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RegionComposer c;
        double volume = 0.0;
        std::size_t faces = 0;
        if (k.region) {
            c.addSurface(sphere(k.centre, 1.0, 1));
            volume = meshVolume(*c.regions(0).getMesh(0));
            faces = c.regions(0).getMesh(0)->faceCount();
        }
        c.createPoreSpace(boxSurface(lo, hi));
        ASSERT_NE(c.poreSpace(), nullptr);
        EXPECT_EQ(c.poreSpace()->triangles.size(), 12u + faces);
        EXPECT_NEAR(soupVolume(*c.poreSpace()), box - volume, 1e-9 * box);
        ASSERT_EQ(c.regions(0).size(), k.region ? 1u : 0u);
        if (k.region) {
            EXPECT_EQ(c.regions(0).getMesh(0)->faceCount(), faces);
            EXPECT_NEAR(meshVolume(*c.regions(0).getMesh(0)), volume, 1e-12);
        }
    }
}

// A sheet folded along the cut x = 0: the flat half lies 5e-9 above the plane
// of the other surface (not inside), the tilted half rises into it.
TEST(RegionComposerTest, PatchOnTheOtherSurfaceStaysAtRecompositionAndGoesAtClipping)
{
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "clip" : "recompose");
        RegionComposer c;
        c.createPoreSpace(boxSurface(V3(5, 5, 5), V3(6, 6, 6)));
        c.regions(0).addMesh(std::make_unique<ComposerMesh>());
        meshCoordLow = -1.0;
        meshCoordHigh = 1.0;
        const V3 a(-1, 0, 5e-9), b(0, 0, 0), d(0, 1, 0), e(-1, 1, 5e-9), f(1, 0, 1), g(1, 1, 1);
        ComposerSoup sheet;
        sheet.addTriangle(ComposerTriangle(a, b, d), -1);
        sheet.addTriangle(ComposerTriangle(a, d, e), -1);
        sheet.addTriangle(ComposerTriangle(b, f, g), -1);
        sheet.addTriangle(ComposerTriangle(b, g, d), -1);
        ComposerMesh mesh;
        ASSERT_TRUE(mesh.build(sheet, true, -1.0));
        CutLine cut;
        cut.points = {b, d};
        cut.normal = V3(0, 0, 1);
        cut.own = RegionId{-2, -2};
        cut.other = RegionId{0, 0};
        CutLists cuts(mesh.faceCount());
        cuts[0].push_back(cut);
        c.splitAlongCuts(cuts, mesh);
        ASSERT_EQ(mesh.faceGroups.size(), 2u);
        if (clip)
            c.clipRegionToBox(cuts, mesh, 0, 0);
        else
            c.recomposeRegion(cuts, mesh, -2, -2);
        // Only the tilted half reaches the region; recomposition also puts
        // both halves into the pore space, the filed one through the filing.
        const ComposerMesh& region = *c.regions(0).getMesh(0);
        ASSERT_EQ(region.faceCount(), 2u);
        for (const ST_Point<double>& p : region.points)
            EXPECT_GE(p.pos.x, 0.0);
        EXPECT_EQ(c.poreSpace()->triangles.size(), clip ? 12u : 16u);
    }
}

TEST(RegionComposerTest, WithoutPoreSpaceNoMaterialZeroMeshAndMissingIdThrows)
{
    RegionComposer c;
    c.addSurface(sphere(kCentreA, 1.0, 1));
    c.addSurface(sphere(V3(4.0, 0.0, 0.0), 1.0, 1));
    const auto list = c.toMeshList({5, 6}, 2);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->getMesh(0)->material, 5);
    EXPECT_EQ(list->getMesh(1)->material, 6);
    EXPECT_THROW(c.toMeshList({5}, 2), std::runtime_error);
}

TEST(RegionComposerTest, FailedTriangulationIsDumpedAndTheFaceDropped)
{
    RegionComposer c;
    c.addSurface(sphere(kCentreA, 1.0, 1));
    c.setTriangulator([](std::vector<std::vector<Point2>>, const std::vector<unsigned char>&, bool) -> std::vector<Point2> {
        throw std::runtime_error("forced");
    });
    const ComposerSoup b = sphere(kCentreB, 1.0, 1);
    c.addSurface(b);
    const QStringList dumps = QDir::current().entryList({QStringLiteral("error_tri_*")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(dumps.isEmpty());
    EXPECT_TRUE(dumps.filter(QStringLiteral("error_tri_-1_-1_1_")).size() > 0) << dumps.join(' ').toStdString();
    EXPECT_TRUE(dumps.filter(QStringLiteral("error_tri_0_0_1_")).size() > 0) << dumps.join(' ').toStdString();
    for (const QString& name : dumps.filter(QStringLiteral(".cf"))) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readLine().startsWith("Typ Constraind Delauny input\n"));
        EXPECT_TRUE(QFile::exists(QString(name).replace(QStringLiteral(".cf"), QStringLiteral(".stl"))));
    }
    // The cut faces are gone: fewer faces than the two spheres had.
    std::size_t faces = 0;
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < c.regions(L).size(); ++i)
            faces += c.regions(L).getMesh(static_cast<int>(i))->faceCount();
    EXPECT_LT(faces, 2 * b.triangles.size());
}

TEST(RegionComposerTest, ClosedCutAroundADiscSplitsOffOnePatch)
{
    meshCoordLow = 0.0;
    meshCoordHigh = 4.0;
    ComposerSoup grid;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const V3 a(i, j, 0), b(i + 1, j, 0), c(i + 1, j + 1, 0), d(i, j + 1, 0);
            grid.addTriangle(ComposerTriangle(a, b, c), -1);
            grid.addTriangle(ComposerTriangle(a, c, d), -1);
        }
    ComposerMesh mesh;
    ASSERT_TRUE(mesh.build(grid, true, -1.0));
    mesh.labelComponents();
    mesh.groupFacesByComponent();
    ASSERT_EQ(mesh.faceGroups.size(), 1u);
    // The loop around the 2 x 2 cells in the middle, along grid edges.
    CutLine loop;
    loop.points = {V3(1, 1, 0), V3(2, 1, 0), V3(3, 1, 0), V3(3, 2, 0), V3(3, 3, 0), V3(2, 3, 0), V3(1, 3, 0),
                   V3(1, 2, 0)};
    loop.closed = 1;
    CutLists cuts(mesh.faceCount());
    cuts[0].push_back(loop);
    RegionComposer c;
    testing::LogCapture log;
    c.splitAlongCuts(cuts, mesh);
    EXPECT_EQ(log.count("decomposing a loop\n"), 1);
    ASSERT_EQ(mesh.faceGroups.size(), 2u);
    EXPECT_EQ(mesh.faceGroups[0].size() + mesh.faceGroups[1].size(), 32u);
    EXPECT_TRUE(mesh.faceGroups[0].size() == 8u || mesh.faceGroups[1].size() == 8u);
}

TEST(RegionComposerTest, OpenCutsUntwinTheirEdgesAlsoFromABorderAndMissingOnesAreReported)
{
    meshCoordLow = 0.0;
    meshCoordHigh = 3.0;
    // The star of a border point is walked only part way round: the edge from
    // (1, 0) up to (1, 1) is found from its inner end.
    ComposerSoup grid;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const V3 a(i, j, 0), b(i + 1, j, 0), c(i + 1, j + 1, 0), d(i, j + 1, 0);
            grid.addTriangle(ComposerTriangle(a, b, c), -1);
            grid.addTriangle(ComposerTriangle(a, c, d), -1);
        }
    ComposerMesh mesh;
    ASSERT_TRUE(mesh.build(grid, true, -1.0));
    const auto twinned = [&mesh] {
        int n = 0;
        for (const auto& e : mesh.edges)
            n += e.twin != -1;
        return n;
    };
    const int before = twinned();
    CutLine inner, fromBorder, notAnEdge, offMesh;
    inner.points = {V3(1, 1, 0), V3(2, 1, 0)};
    fromBorder.points = {V3(1, 0, 0), V3(1, 1, 0)};
    notAnEdge.points = {V3(1, 2, 0), V3(2, 1, 0)};
    offMesh.points = {V3(5, 5, 0), V3(1, 1, 0)};
    CutLists cuts(mesh.faceCount());
    cuts[0] = {inner, notAnEdge};
    cuts[3] = {offMesh, fromBorder};
    RegionComposer c;
    ::testing::internal::CaptureStdout();
    c.splitAlongCuts(cuts, mesh);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Edge not found\nPoint not found\n");
    EXPECT_EQ(twinned(), before - 4);
    // One cut side leaves the faces joined around its end.
    EXPECT_EQ(mesh.faceGroups.size(), 1u);
}

TEST(RegionComposerTest, FilingForARegionWithoutOverlapThrows)
{
    RegionComposer c;
    CutLine cut;
    cut.own = RegionId{0, 5};
    cut.other = RegionId{-1, -1};
    ComposerSoup patch;
    patch.addTriangle(ComposerTriangle(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)), -1);
    try {
        c.filePatch(cut, patch);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

TEST(RegionComposerTest, SegmentAgainstTriangle)
{
    meshCoordLow = 0.0;
    meshCoordHigh = 1.0;
    const ComposerTriangle t(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0));
    struct Case
    {
        const char* name;
        V3 s, e;
        bool hit;
        int edge;
    };
    const Case cases[] = {
        {"inside", V3(0.2, 0.2, -1), V3(0.2, 0.2, 1), true, -1},
        {"parallel in the plane", V3(-1, 0.2, 0), V3(2, 0.2, 0), false, 0},
        {"ends on the plane", V3(0.2, 0.2, 1), V3(0.2, 0.2, 0), true, -1},
        {"stops short", V3(0.2, 0.2, 1), V3(0.2, 0.2, 1e-6), false, 0},
        {"side t0-t1", V3(0.5, 0, -1), V3(0.5, 0, 1), true, 3},
        {"side t2-t0", V3(0, 0.5, -1), V3(0, 0.5, 1), true, 2},
        {"side t1-t2", V3(0.5, 0.5, -1), V3(0.5, 0.5, 1), true, 1},
        {"corner t2", V3(0, 1, -1), V3(0, 1, 1), true, 1},
        {"outside", V3(0.8, 0.8, -1), V3(0.8, 0.8, 1), false, 0},
    };
    for (const Case& k : cases) {
        V3 p;
        int edge = 0;
        ASSERT_EQ(segmentHitsTriangle(t, k.s, k.e, p, edge), k.hit) << k.name;
        if (k.hit) {
            EXPECT_EQ(edge, k.edge) << k.name;
        }
    }
}

TEST(RegionComposerTest, TrianglesCutRules)
{
    meshCoordLow = -1.0;
    meshCoordHigh = 1.0;
    const ComposerTriangle a(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0));
    // Pierces a's interior.
    EXPECT_TRUE(trianglesCut(a, ComposerTriangle(V3(0.2, 0.2, -1), V3(0.3, 0.2, 1), V3(0.2, 0.3, 1))));
    // Shares only a's corner t0: no cut.
    EXPECT_FALSE(trianglesCut(a, ComposerTriangle(V3(0, 0, 0), V3(-1, 0, 1), V3(0, -1, 1))));
    // Coplanar and overlapping: never a cut.
    EXPECT_FALSE(trianglesCut(a, ComposerTriangle(V3(0.1, 0.1, 0), V3(2, 0.1, 0), V3(0.1, 2, 0))));
    // b's corner touches a's interior: a cut.
    EXPECT_TRUE(trianglesCut(a, ComposerTriangle(V3(0.2, 0.2, 0), V3(0.2, 0.2, 1), V3(0.3, 0.3, 1))));
}

// The hit search skips a region whose box a triangle only touches, but not
// one whose box intervals equal the triangle's on some axes.
TEST(RegionComposerTest, BoxesThatOnlyTouchDoNotOverlap)
{
    const BoundingBox region = BoundingBox::fromCorners(V3(0, 0, 0), V3(1, 1, 1));
    struct Case
    {
        const char* name;
        V3 lo, hi;
        bool overlaps;
    };
    const Case cases[] = {
        {"flat triangle in the top plane", V3(0.2, 0.2, 1), V3(0.8, 0.8, 1), false},
        {"flat triangle in the bottom plane", V3(0.2, 0.2, 0), V3(0.8, 0.8, 0), false},
        {"box sharing one corner", V3(1, 1, 1), V3(2, 2, 2), false},
        {"equal intervals on y and z, overlap on x", V3(0.5, 0, 0), V3(1.5, 1, 1), true},
        {"flat triangle inside", V3(0.2, 0.2, 0.5), V3(0.8, 0.8, 0.5), true},
        {"the same box", V3(0, 0, 0), V3(1, 1, 1), true},
    };
    for (const Case& k : cases) {
        const BoundingBox other = BoundingBox::fromCorners(k.lo, k.hi);
        EXPECT_EQ(region.overlaps(other), k.overlaps) << k.name;
        EXPECT_EQ(other.overlaps(region), k.overlaps) << k.name;
    }
}

// A strip standing in the triangle's interior: the walk from the start face
// reaches the strip's open border and stops there with the points found so
// far; the cut's normal is the start face's stored normal, negated.
TEST(RegionComposerTest, WalkStopsAtAnOpenBorderWithTheStoredNormalOfTheStartFace)
{
    meshCoordLow = -1.0;
    meshCoordHigh = 2.0;
    const V3 a(0.2, 0.1, -1), b(0.2, 0.3, -1), c(0.2, 0.3, 1), d(0.2, 0.1, 1);
    ComposerSoup strip;
    strip.addTriangle(ComposerTriangle(a, b, c), -1);
    strip.addTriangle(ComposerTriangle(a, c, d), -1);
    ComposerMesh m;
    m.build(strip, false, -1.0);
    ASSERT_EQ(m.faceCount(), 2u);
    // A stored normal other than the corners give.
    m.faces[0].normal = V3(0, 1, 0);
    const ComposerTriangle t(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0));
    std::vector<std::uint8_t> visited(m.faceCount(), 0);
    RegionComposer composer;
    const CutLine cut = composer.traceCut(m, 0, t, visited, -1, V3(0.2, 0.2, 0));
    ASSERT_EQ(cut.points.size(), 2u);
    EXPECT_TRUE(isEqual(cut.points[0], V3(0.2, 0.2, 0)));
    EXPECT_TRUE(isEqual(cut.points[1], V3(0.2, 0.3, 0)));
    EXPECT_TRUE(isEqual(cut.normal, V3(0, -1, 0))) << cut.normal.x << " " << cut.normal.y << " " << cut.normal.z;
    EXPECT_EQ(visited[0], 1);
}

// Vertical quads (a, b, c), (a, c, d) from (u, -1) to (v, -1) to (v, 1) to
// (u, 1), each quad's b-c edge the next one's d-a edge.
ComposerMesh verticalBand(const std::vector<std::pair<double, double>>& corners, bool closed)
{
    ComposerSoup soup;
    const std::size_t quads = closed ? corners.size() : corners.size() - 1;
    for (std::size_t k = 0; k < quads; ++k) {
        const auto [ux, uy] = corners[k];
        const auto [vx, vy] = corners[(k + 1) % corners.size()];
        const V3 a(ux, uy, -1), b(vx, vy, -1), c(vx, vy, 1), d(ux, uy, 1);
        soup.addTriangle(ComposerTriangle(a, b, c), -1);
        soup.addTriangle(ComposerTriangle(a, c, d), -1);
    }
    ComposerMesh m;
    m.build(soup, false, -1.0);
    return m;
}

// T = (0,0,0), (4,0,0), (0,4,0). A wall in the plane x = 1, listed from its
// far end (y = 5) down to y = -1, crosses T from the hypotenuse (1, 3, 0) to
// the edge t0-t1 at (1, 0, 0); the cut runs from the end nearer the origin.
// A prism around (1, 1) pierces T's interior: one loop through its three
// side edges and three diagonals, without a repeated end point.
TEST(RegionComposerTest, TriangleCutsAreOpenFromTheNearerEndOrClosedLoops)
{
    meshCoordLow = -1.0;
    meshCoordHigh = 5.0;
    const ComposerTriangle t(V3(0, 0, 0), V3(4, 0, 0), V3(0, 4, 0));
    const RegionId own{0, 2};
    const RegionId other{1, 0};
    RegionComposer composer;

    const ComposerMesh wall = verticalBand({{1, 5}, {1, 3}, {1, 1}, {1, -1}}, false);
    ASSERT_EQ(wall.faceCount(), 6u);
    const std::vector<CutLine> open = composer.traceTriangleCuts(wall, t, own, other);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].closed, 0);
    EXPECT_EQ(open[0].own, own);
    EXPECT_EQ(open[0].other, other);
    const std::vector<V3> along = {V3(1, 0, 0), V3(1, 1, 0), V3(1, 2, 0), V3(1, 3, 0)};
    ASSERT_EQ(open[0].points.size(), along.size());
    for (std::size_t i = 0; i < along.size(); ++i)
        EXPECT_TRUE(isEqual(open[0].points[i], along[i])) << i;

    const ComposerMesh prism = verticalBand({{0.9, 0.9}, {1.2, 0.9}, {0.9, 1.2}}, true);
    ASSERT_EQ(prism.faceCount(), 6u);
    const std::vector<CutLine> loops = composer.traceTriangleCuts(prism, t, own, other);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].closed, 1);
    const std::vector<V3>& ring = loops[0].points;
    ASSERT_EQ(ring.size(), 6u);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        EXPECT_NEAR(ring[i].z, 0.0, 1e-12) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(isEqual(ring[i], ring[j])) << i << " " << j;
    }
}

// The wall x = 1 crossing T from (1, 0, 0) to (1, 3, 0), listed once from the
// far end and once from the near end. Stored normals are set to (0, 0, 1),
// unlike the corners' (-1, 0, 0) or (1, 0, 0), to tell the two sources apart:
// a reversed cut takes the corner normal of the face it left T through, a cut
// kept in walk order the stored normal of its start face, both negated.
TEST(RegionComposerTest, OpenCutNormalFollowsTheReversal)
{
    meshCoordLow = -1.0;
    meshCoordHigh = 5.0;
    const ComposerTriangle t(V3(0, 0, 0), V3(4, 0, 0), V3(0, 4, 0));
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        V3 normal;
    };
    const Case cases[] = {
        {"walked from the far end", {{1, 5}, {1, 3}, {1, 1}, {1, -1}}, V3(1, 0, 0)},
        {"walked from the near end", {{1, -1}, {1, 1}, {1, 3}, {1, 5}}, V3(0, 0, -1)},
    };
    RegionComposer composer;
    for (const Case& k : cases) {
        ComposerMesh wall = verticalBand(k.corners, false);
        for (auto& f : wall.faces)
            f.normal = V3(0, 0, 1);
        const std::vector<CutLine> cuts = composer.traceTriangleCuts(wall, t, RegionId{0, 0}, RegionId{1, 0});
        ASSERT_EQ(cuts.size(), 1u) << k.name;
        ASSERT_EQ(cuts[0].points.size(), 4u) << k.name;
        EXPECT_TRUE(isEqual(cuts[0].points.front(), V3(1, 0, 0))) << k.name;
        EXPECT_TRUE(isEqual(cuts[0].points.back(), V3(1, 3, 0))) << k.name;
        EXPECT_TRUE(isEqual(cuts[0].normal, k.normal))
            << k.name << ": " << cuts[0].normal.x << " " << cuts[0].normal.y << " " << cuts[0].normal.z;
    }
}

TEST(RegionComposerTest, RemoveDoubleTrianglesDropsEveryCopy)
{
    meshCoordLow = 0.0;
    meshCoordHigh = 3.0;
    const ComposerTriangle t(V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0));
    const ComposerTriangle u(V3(2, 0, 0), V3(3, 0, 0), V3(2, 1, 0));
    const ComposerTriangle w(V3(0, 0, 2), V3(1, 0, 2), V3(0, 1, 2));
    ComposerSoup soup;
    soup.addTriangle(u, -1);
    soup.addTriangle(t, -1);
    soup.addTriangle(w, -1);
    soup.addTriangle(t.flipped(), -1);
    const ComposerSoup out = removeDoubleTriangles(soup);
    ASSERT_EQ(out.triangles.size(), 2u);
    EXPECT_TRUE(sameTriangle(out.triangles[0], u));
    EXPECT_TRUE(sameTriangle(out.triangles[1], w));
    EXPECT_TRUE(hasCornerPair(t, t.p1, t.p1));
}

// One cut face beside one face without cuts. Each cut from the middle of an
// edge to a corner adds only its edge point to the boundary (two corners, so
// that one of them is the far end of the first side it lies on), the repeat
// of the first cut (same point count, starting at its end) is dropped, the
// closed loop goes in as it is; a triangulation that leaves the face's box
// drops the face.
TEST(RegionComposerTest, CutFaceGetsBoundaryCutsAndBoxCheck)
{
    // The composer's insertion sets the tolerance from the coordinates; here the test does.
    struct Range
    {
        double low = meshCoordLow, high = meshCoordHigh;
        ~Range() { meshCoordLow = low, meshCoordHigh = high; }
    } saved;
    meshCoordLow = 0.0;
    meshCoordHigh = 11.0;
    ComposerSoup soup;
    soup.addTriangle(ComposerTriangle(V3(0, 0, 0), V3(4, 0, 0), V3(0, 4, 0)), -1);
    soup.addTriangle(ComposerTriangle(V3(10, 0, 0), V3(11, 0, 0), V3(10, 1, 0)), -1);
    const ComposerMesh mesh(soup);
    ASSERT_EQ(mesh.faceCount(), 2u);
    CutLists cuts(2);
    const auto line = [](std::vector<V3> points, std::uint8_t closed) {
        CutLine c;
        c.points = std::move(points);
        c.closed = closed;
        return c;
    };
    cuts[0] = {line({V3(2, 0, 0), V3(0, 4, 0)}, 0), line({V3(0, 4, 0), V3(1, 1, 0)}, 0),
               line({V3(0, 2, 0), V3(4, 0, 0)}, 0), line({V3(0.5, 0.5, 0), V3(1, 0.5, 0), V3(0.5, 1, 0)}, 1)};

    std::vector<std::vector<Point2>> seen;
    std::vector<unsigned char> seenClosed;
    bool leaveTheBox = false;
    RegionComposer c;
    // A fan over the boundary covers the face exactly.
    c.setTriangulator([&](std::vector<std::vector<Point2>> polylines, const std::vector<unsigned char>& closed,
                          bool) {
        seen = polylines;
        seenClosed = closed;
        std::vector<Point2> out;
        const std::vector<Point2>& b = polylines[0];
        for (std::size_t i = 1; i + 1 < b.size(); ++i)
            out.insert(out.end(), {b[0], b[i], b[i + 1]});
        if (leaveTheBox)
            out[0] = Point2{out[0].x * 2.0 - 1.0, out[0].y * 2.0 - 1.0};
        return out;
    });

    ComposerTriangle kept;
    mesh.getTriangle(1, kept.p0, kept.p1, kept.p2);
    const ComposerSoup out = c.retriangulateCutFaces(mesh, cuts, RegionId{});
    ASSERT_EQ(seen.size(), 4u) << "the repeated cut is dropped";
    EXPECT_EQ(seenClosed, (std::vector<unsigned char>{1, 0, 0, 1}));
    const std::vector<Point2>& boundary = seen[0];
    ASSERT_EQ(boundary.size(), 5u) << "only the edge ends are inserted";
    const auto count = [&](const Point2& p) {
        return std::count_if(boundary.begin(), boundary.end(),
                             [&](const Point2& q) { return q.x == p.x && q.y == p.y; });
    };
    for (int k : {1, 2}) {
        EXPECT_EQ(count(seen[k].front()), 1);
        EXPECT_EQ(count(seen[k].back()), 1);
    }
    for (const Point2& p : seen[3])
        EXPECT_EQ(count(p), 0);
    // Three fan triangles for the cut face, then the plain face as given.
    ASSERT_EQ(out.triangles.size(), 4u);
    double area = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const ComposerTriangle& t = out.triangles[i];
        area += 0.5 * length(cross(t.p1 - t.p0, t.p2 - t.p0));
        for (const V3& p : {t.p0, t.p1, t.p2})
            EXPECT_NEAR(p.z, 0.0, 1e-12);
    }
    EXPECT_NEAR(area, 8.0, 1e-12);
    EXPECT_TRUE(isEqual(out.triangles[3].p0, kept.p0) && isEqual(out.triangles[3].p1, kept.p1) &&
                isEqual(out.triangles[3].p2, kept.p2));

    leaveTheBox = true;
    const ComposerSoup dropped = c.retriangulateCutFaces(mesh, cuts, RegionId{});
    ASSERT_EQ(dropped.triangles.size(), 1u);
    EXPECT_TRUE(isEqual(dropped.triangles[0].p0, kept.p0));

    // A triangulation that throws drops the face, says so on standard output
    // and leaves the face's constraints in two dump files.
    c.setTriangulator([](std::vector<std::vector<Point2>>, const std::vector<unsigned char>&,
                         bool) -> std::vector<Point2> { throw std::runtime_error("no triangulation"); });
    ::testing::internal::CaptureStdout();
    const ComposerSoup failed = c.retriangulateCutFaces(mesh, cuts, RegionId{3, 7});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Delauny did not work for triangle 0 in Object 0\n");
    ASSERT_EQ(failed.triangles.size(), 1u);
    EXPECT_TRUE(isEqual(failed.triangles[0].p0, kept.p0));
    EXPECT_TRUE(QFile::exists(QStringLiteral("error_tri_3_7_0_0.cf")));
    EXPECT_TRUE(QFile::exists(QStringLiteral("error_tri_3_7_0_0.stl")));
}

// The composer's own triangulation: a straight cut across a face splits it
// into triangles of the face's plane and facing, with the cut as an edge.
TEST(RegionComposerTest, StraightCutBecomesAnEdgeOfTheNewTriangles)
{
    struct Range
    {
        double low = meshCoordLow, high = meshCoordHigh;
        ~Range() { meshCoordLow = low, meshCoordHigh = high; }
    } saved;
    meshCoordLow = 0.0;
    meshCoordHigh = 4.0;
    ComposerSoup soup;
    soup.addTriangle(ComposerTriangle(V3(0, 0, 1), V3(4, 0, 1), V3(0, 4, 1)), -1);
    const ComposerMesh mesh(soup);
    CutLists cuts(1);
    CutLine cut;
    cut.points = {V3(2, 0, 1), V3(0, 2, 1)};
    cut.closed = 0;
    cuts[0] = {cut};
    const ComposerSoup out = RegionComposer().retriangulateCutFaces(mesh, cuts, RegionId{});
    ASSERT_GE(out.triangles.size(), 3u);
    double area = 0.0;
    int withCut = 0;
    for (const ComposerTriangle& t : out.triangles) {
        const V3 n = cross(t.p1 - t.p0, t.p2 - t.p0);
        EXPECT_GT(n.z, 0.0) << "faces the way of the face it replaces";
        area += 0.5 * length(n);
        int ends = 0;
        for (const V3& p : {t.p0, t.p1, t.p2}) {
            EXPECT_NEAR(p.z, 1.0, 1e-12);
            ends += isEqual(p, cut.points[0]) || isEqual(p, cut.points[1]) ? 1 : 0;
        }
        withCut += ends == 2 ? 1 : 0;
    }
    EXPECT_NEAR(area, 8.0, 1e-9);
    EXPECT_EQ(withCut, 2) << "the cut segment is the edge of two triangles";
}

// The plane frame of a cut face: the origin is the last corner (in the order
// c3, c1, c2) nearest the coordinate origin, e1 points to the last farthest
// other corner, e2 = n x e1; the boundary c3, c1, c2 is reversed, and the
// flag set, when c3 lies farther from the origin in the plane than c2.
TEST(RegionComposerTest, CutFacePlaneFrameAndBoundaryDirection)
{
    struct Range
    {
        double low = meshCoordLow, high = meshCoordHigh;
        ~Range() { meshCoordLow = low, meshCoordHigh = high; }
    } saved;
    meshCoordLow = 0.0;
    meshCoordHigh = 4.0;
    const double r5 = std::sqrt(5.0), r10 = std::sqrt(10.0);
    struct Case
    {
        V3 c3, c1, c2;
        bool reversed;
        std::vector<Point2> boundary;
    };
    const Case cases[] = {
        // c3 and c1 tie nearest: the origin is c1; e1 towards c2.
        {V3(1, 0, 0), V3(0, 1, 0), V3(2, 2, 0), false, {{1 / r5, 3 / r5}, {0, 0}, {r5, 0}}},
        // c1 and c2 tie farthest: e1 towards c2; n = +z, so e2 = -x.
        {V3(0, 0, 0), V3(4, 0, 0), V3(0, 4, 0), false, {{0, 0}, {0, -4}, {4, 0}}},
        // The origin is c2, so the boundary runs c2, c1, c3.
        {V3(3, 0, 0), V3(0, 2, 0), V3(0, 0, 1), true, {{0, 0}, {1 / r10, 7 / r10}, {r10, 0}}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        const Case& k = cases[n];
        ComposerSoup soup;
        soup.addTriangle(ComposerTriangle(k.c1, k.c2, k.c3), -1);
        const ComposerMesh mesh(soup);
        ComposerTriangle corners;
        mesh.getTriangle(0, corners.p0, corners.p1, corners.p2);
        ASSERT_TRUE(corners.p0 == k.c3 && corners.p1 == k.c1 && corners.p2 == k.c2);
        // A short cut strictly inside the face: it adds no boundary point.
        const V3 centre = (k.c1 + k.c2 + k.c3) * (1.0 / 3.0);
        CutLine cut;
        cut.points = {centre, centre + (k.c1 - centre) * 0.2};
        CutLists cuts(1);
        cuts[0] = {cut};
        std::vector<Point2> boundary;
        bool reversed = !k.reversed;
        RegionComposer c;
        c.setTriangulator([&](std::vector<std::vector<Point2>> polylines, const std::vector<unsigned char>&,
                              bool flag) {
            boundary = polylines[0];
            reversed = flag;
            const std::vector<Point2>& b = polylines[0];
            return std::vector<Point2>{b[0], b[1], b[2]};
        });
        const ComposerSoup out = c.retriangulateCutFaces(mesh, cuts, RegionId{});
        EXPECT_EQ(reversed, k.reversed);
        ASSERT_EQ(boundary.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(boundary[i].x, k.boundary[i].x, 1e-12) << i;
            EXPECT_NEAR(boundary[i].y, k.boundary[i].y, 1e-12) << i;
        }
        // Lifted back, the one triangle lies on the face's corners.
        ASSERT_EQ(out.triangles.size(), 1u);
        for (const V3& p : {out.triangles[0].p0, out.triangles[0].p1, out.triangles[0].p2})
            EXPECT_TRUE(isEqual(p, k.c3) || isEqual(p, k.c1) || isEqual(p, k.c2));
    }
}

TEST(RegionComposerTest, DelaunayInputDumps)
{
    const std::vector<std::vector<Point2>> input = {{{0, 0}, {1, 0}, {0, 1}}, {{0.2, 0.2}}};
    writeDelaunayInputText("dump.cf", input);
    QFile f(QStringLiteral("dump.cf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(),
              "Typ Constraind Delauny input\n[Vertecies0]\n"
              "{0.000000e+00;0.000000e+00;0.000000e+00}\n{1.000000e+00;0.000000e+00;0.000000e+00}\n"
              "{0.000000e+00;0.000000e+00;1.000000e+00}\n[/Vertecies0]\n"
              "[Vertecies1]\n{2.000000e-01;0.000000e+00;2.000000e-01}\n[/Vertecies1]\n");
    writeDelaunayInputSTL(input, "dump.stl");
    ComposerSoup read;
    ASSERT_TRUE(read.readSTL(QStringLiteral("dump.stl")));
    // Two segment slivers and the closing one from the last point back to the
    // first, each standing 1e-5 over its start; the one-point polyline adds none.
    const ComposerTriangle slivers[] = {
        {V3(0, 0, 0), V3(1, 0, 0), V3(0, 0, 1e-5)},
        {V3(1, 0, 0), V3(0, 1, 0), V3(1, 0, 1e-5)},
        {V3(0, 1, 0), V3(0, 0, 0), V3(0, 1, 1e-5)},
    };
    ASSERT_EQ(read.triangles.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        for (const auto& [got, want] : {std::pair{read.triangles[i].p0, slivers[i].p0},
                                        std::pair{read.triangles[i].p1, slivers[i].p1},
                                        std::pair{read.triangles[i].p2, slivers[i].p2}})
            EXPECT_LT(length(got - want), 1e-12) << "triangle " << i;
    QFile stl(QStringLiteral("dump.stl"));
    ASSERT_TRUE(stl.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stl.readAll().endsWith("\n  endfacet\nendsolid 0 written by Tessaro"));
}

}  // namespace
}  // namespace tessaro
