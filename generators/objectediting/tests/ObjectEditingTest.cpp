#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/ObjectDirections.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace tessaro;

namespace {

Domain box(bool periodicX)
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1.0, {periodicX, false, false});
    return d;
}

std::unique_ptr<BaseTAD> fibre(Vec3<double> a, Vec3<double> b, int e1 = 2, int e2 = 2)
{
    return std::make_unique<FiniteFiberTAD>(a, b, e1, e2, std::make_unique<CircularFiberProfile>(0.5));
}

const FiniteFiberTAD& asFibre(const std::unique_ptr<BaseTAD>& o)
{
    return dynamic_cast<const FiniteFiberTAD&>(*o);
}

void expectNear(Vec3<double> a, Vec3<double> b)
{
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

} // namespace

TEST(TadGeometry, KeepsDeepCopiesInOrder)
{
    std::vector<std::unique_ptr<BaseTAD>> source;
    source.push_back(std::make_unique<SphereTAD>(Vec3<double>(1, 2, 3), 1.5));
    source.push_back(fibre({1, 1, 1}, {4, 1, 1}));
    TadGeometry g(box(false), {3, 5}, source);
    source.clear(); // the geometry must not depend on the originals
    ASSERT_EQ(g.getObjects().size(), 2u);
    EXPECT_NE(dynamic_cast<const SphereTAD*>(g.getObjects()[0].get()), nullptr);
    expectNear(g.getObjects()[0]->position(), {1, 2, 3});
    expectNear(asFibre(g.getObjects()[1]).getEndPoint(), {4, 1, 1});
    EXPECT_EQ(g.materialIds, (std::vector<int>{3, 5}));
}

TEST(TadGeometry, CutFibresAtTheDomainBox)
{
    // Inside: same end points and end types. Periodic crossing: two pieces,
    // the outer one wrapped to end at the upper face. Non-periodic: only the
    // inner part. Completely outside: gone with its ID. Spheres stay put.
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(fibre({2, 5, 5}, {7, 5, 5}, 1, 2));
    src.push_back(fibre({-2, 5, 5}, {3, 5, 5}));
    src.push_back(std::make_unique<SphereTAD>(Vec3<double>(5, 5, 5), 1.0));
    src.push_back(fibre({2, 15, 5}, {7, 15, 5}));

    TadGeometry periodic(box(true), {1, 2, 3, 4}, src);
    periodic.cutFibersToDomain();
    const auto& p = periodic.getObjects();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(periodic.materialIds, (std::vector<int>{1, 2, 2, 3}));
    expectNear(asFibre(p[0]).getStartPoint(), {2, 5, 5});
    expectNear(asFibre(p[0]).getEndPoint(), {7, 5, 5});
    EXPECT_EQ(asFibre(p[0]).endType1(), 1);
    EXPECT_EQ(asFibre(p[0]).endType2(), 2);
    expectNear(asFibre(p[1]).getStartPoint(), {8, 5, 5});
    expectNear(asFibre(p[1]).getEndPoint(), {10, 5, 5});
    EXPECT_EQ(asFibre(p[1]).endType1(), 2);
    EXPECT_EQ(asFibre(p[1]).endType2(), 0);
    expectNear(asFibre(p[2]).getStartPoint(), {0, 5, 5});
    expectNear(asFibre(p[2]).getEndPoint(), {3, 5, 5});
    EXPECT_EQ(asFibre(p[2]).endType1(), 0);
    EXPECT_EQ(asFibre(p[2]).endType2(), 2);
    EXPECT_NE(dynamic_cast<const SphereTAD*>(p[3].get()), nullptr);

    TadGeometry closed(box(false), {1, 2, 3, 4}, src);
    closed.cutFibersToDomain();
    ASSERT_EQ(closed.getObjects().size(), 3u);
    EXPECT_EQ(closed.materialIds, (std::vector<int>{1, 2, 3}));
    expectNear(asFibre(closed.getObjects()[1]).getStartPoint(), {0, 5, 5});
    expectNear(asFibre(closed.getObjects()[1]).getEndPoint(), {3, 5, 5});
}

TEST(TadGeometry, BoundaryCrossingsAreTheLatticePlanesBetweenTheEnds)
{
    // The 10^3 box of unit voxels; planes every 10 along each axis.
    struct Case
    {
        Vec3<double> a, b;
        std::vector<Vec3<double>> crossings;
    };
    const Case cases[] = {
        {{2, 5, 5}, {7, 5, 5}, {}},
        {{-2, 5, 5}, {3, 5, 5}, {{0, 5, 5}}},
        {{-2, 5, 5}, {23, 5, 5}, {{0, 5, 5}, {10, 5, 5}, {20, 5, 5}}},
        // Through an edge: the two planes meet there, one crossing.
        {{5, 5, 5}, {15, 15, 5}, {{10, 10, 5}}},
        // Ends on a face or starting on one: the face is no crossing.
        {{5, 5, 5}, {10, 5, 5}, {}},
        {{10, 5, 5}, {15, 5, 5}, {}},
        // Two axes, in the order along the segment: z = 10 at t = 5/11, then
        // y = 10 at t = 5/7.
        {{9, 5, 5}, {9, 12, 16}, {{9, 90.0 / 11.0, 10}, {9, 10, 90.0 / 7.0}}},
    };
    TadGeometry g(box(true), {}, std::vector<std::unique_ptr<BaseTAD>>{});
    for (const Case& c : cases) {
        const std::vector<Vec3<double>> found = g.boundaryCrossings(c.a, c.b);
        ASSERT_EQ(found.size(), c.crossings.size()) << c.a.x << " " << c.b.x;
        for (std::size_t k = 0; k < found.size(); ++k)
            for (int ax = 0; ax < 3; ++ax)
                EXPECT_NEAR(found[k][ax], c.crossings[k][ax], 1e-12) << k << " " << ax;
    }
}

TEST(TadGeometry, PeriodicCellKeepsAnUpperFaceInTheLowerCell)
{
    // The box is closed on both faces: a point on the plane x = k L (k > 0)
    // lies on the upper face of cell k - 1, one on x = -k L on the lower face
    // of cell -k.
    struct Case
    {
        double x;
        int cell;
        double wrapped;
    };
    const Case cases[] = {
        {10, 0, 10}, {20, 1, 10}, {30, 2, 10}, {25, 2, 5}, {0, 0, 0}, {-10, -1, 0}, {-25, -3, 5},
    };
    TadGeometry g(box(true), {}, std::vector<std::unique_ptr<BaseTAD>>{});
    for (const Case& c : cases) {
        Vec3<double> p(c.x, 5, 5);
        const std::array<int, 3> cell = g.periodicCell(p);
        EXPECT_EQ(cell[0], c.cell) << c.x;
        EXPECT_EQ(cell[1], 0) << c.x;
        EXPECT_DOUBLE_EQ(p.x, c.wrapped) << c.x;
    }
}

TEST(TadGeometry, CutsAnInfiniteFibreIntoTheBox)
{
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(std::make_unique<InfiniteFiberTAD>(Vec3<double>(0, 4, 6), Vec3<double>(1, 0, 0),
                                                     std::make_unique<CircularFiberProfile>(0.5)));
    TadGeometry g(box(false), {7}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 1u);
    const auto& f = asFibre(g.getObjects()[0]);
    expectNear(f.getStartPoint(), {0, 4, 6});
    expectNear(f.getEndPoint(), {10, 4, 6});
    EXPECT_EQ(g.materialIds, std::vector<int>{7});
}

TEST(TadGeometry, InfiniteFibreBecomesAStraightFibreThroughTheBox)
{
    const InfiniteFiberTAD infinite(Vec3<double>(0, 4, 6), Vec3<double>(1, 0, 0),
                                    std::make_unique<CircularFiberProfile>(0.5));
    const TadGeometry g(box(false), {}, std::vector<std::unique_ptr<BaseTAD>>{});
    // (0, 4, 6) lies on the face; the first point strictly inside is half a
    // voxel further, and the fibre reaches t = 10 both ways from there.
    const std::unique_ptr<FiniteFiberTAD> f = g.infiniteToFiniteFiber(infinite);
    ASSERT_TRUE(f);
    expectNear(f->getStartPoint(), {-9.5, 4, 6});
    expectNear(f->getEndPoint(), {10.5, 4, 6});
    EXPECT_EQ(f->endType1(), 0);
    EXPECT_EQ(f->endType2(), 0);
    EXPECT_DOUBLE_EQ(f->profile().maxRadius(), 0.5);
}

TEST(ObjectDirections, CompositesGiveTheFirstAxisOfTheirOwnFrame)
{
    // The frame points along z; the one part, a fibre along x, lies away
    // from the frame's position.
    CombinedObjectTAD combined(Vec3<double>(5, 5, 5), 1.0, Vec3<double>(0, 0, 1), Vec3<double>(1, 0, 0));
    combined.addObject(fibre({3, 0, 0}, {4, 0, 0}), true);
    DirectionDyadSums sums;
    ASSERT_TRUE(addDirectionDyads(combined, 0, sums));
    const std::vector<double> t = normalizeDirectionDyads(sums, 0);
    const std::vector<double> expected{0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(t[i], expected[i], 1e-12) << i;
}

TEST(ObjectDirections, TensorsOfKnownObjects)
{
    DirectionDyadSums sums;
    auto x = fibre({0, 0, 0}, {3, 0, 0});
    ASSERT_TRUE(addDirectionDyads(*x, 0, sums));
    const std::vector<double> t = normalizeDirectionDyads(sums, 0);
    const std::vector<double> expected{1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(t[i], expected[i], 1e-12);

    // One fibre along x and one along the y-z diagonal under type 2.
    ASSERT_TRUE(addDirectionDyads(*x, 2, sums));
    auto diag = fibre({0, 0, 0}, {0, 2, 2});
    ASSERT_TRUE(addDirectionDyads(*diag, 2, sums));
    const std::vector<double> m = normalizeDirectionDyads(sums, 2);
    const std::vector<double> mixed{0.5, 0.25, 0.25, 0, 0, 0.25};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m[i], mixed[i], 1e-12);

    // An ellipsoid contributes its first axis; a sphere has no direction.
    EllipsoidTAD e(Vec3<double>(1, 1, 1), Vec3<double>(0, 0, 1), Vec3<double>(1, 0, 0), 3, 2, 1);
    ASSERT_TRUE(addDirectionDyads(e, 1, sums));
    EXPECT_NEAR(normalizeDirectionDyads(sums, 1)[2], 1.0, 1e-9);
    SphereTAD s(Vec3<double>(1, 1, 1), 1.0);
    EXPECT_FALSE(addDirectionDyads(s, 3, sums));
    EXPECT_EQ(normalizeDirectionDyads(sums, 3), std::vector<double>(6, 0.0));
}

TEST(ObjectDirections, TableShowsTheUpperTriangle)
{
    const QString html = directionTensorHtmlCell(QStringLiteral("Type1"), {0.5, 0.3, 0.2, 0.1, 0.05, 0.02});
    EXPECT_TRUE(html.startsWith(QStringLiteral("<div style=\"float:left;width=1%\">Type1:")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</div>")));
    for (const char* cell : {"0.5000", "0.3000", "0.2000", "0.1000", "0.0500", "0.0200"})
        EXPECT_TRUE(html.contains(QString::fromLatin1(cell))) << cell;
    EXPECT_EQ(html.count(QStringLiteral("0.1000")), 1);
}

TEST(TadGeometry, CavitiesTakeTheHollowId)
{
    Domain d = box(false);
    d.HollowMaterialID = 7;
    VG grid;
    grid.resize(10, 10, 10);
    std::vector<std::unique_ptr<BaseTAD>> objs;
    objs.push_back(std::make_unique<HollowSphereTAD>(Vec3<double>(5, 5, 5), 4.0, 2.5));
    Voxelizer v(&grid, nullptr, &d, 1);
    v.addToVG(objs[0].get(), 3, 1);
    grid.set(5, 5, 5, 2); // another object inside the cavity keeps its ID
    TadGeometry::addCavitiesToVG(grid, d, objs);
    EXPECT_EQ(grid.get(5, 5, 5), 2);
    EXPECT_EQ(grid.get(4, 5, 5), 7);  // centre (4.5, 5.5, 5.5): 0.87 from the centre
    EXPECT_EQ(grid.get(8, 5, 5), 3);  // centre 3.5 out: in the wall
    EXPECT_EQ(grid.get(0, 0, 0), 0);  // outside stays pore
    d.HollowMaterialID = 0;
    grid.set(4, 5, 5, 0);
    TadGeometry::addCavitiesToVG(grid, d, objs);
    EXPECT_EQ(grid.get(4, 5, 5), 0);
}

TEST(TadGeometry, LongPeriodicFibreWrapsEveryStretch)
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1.0, {true, true, false});
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(fibre({-2, 1, 5}, {23, 6, 5}, 1, 2)); // y = 1 + (x + 2) / 5
    TadGeometry g(d, {4}, src);
    g.cutFibersToDomain();
    const std::vector<std::pair<Vec3<double>, Vec3<double>>> expected{
        {{8, 1, 5}, {10, 1.4, 5}}, {{0, 1.4, 5}, {10, 3.4, 5}}, {{0, 3.4, 5}, {10, 5.4, 5}},
        {{0, 5.4, 5}, {3, 6, 5}}};
    ASSERT_EQ(g.getObjects().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectNear(asFibre(g.getObjects()[i]).getStartPoint(), expected[i].first);
        expectNear(asFibre(g.getObjects()[i]).getEndPoint(), expected[i].second);
    }
    EXPECT_EQ(asFibre(g.getObjects().front()).endType1(), 1);
    EXPECT_EQ(asFibre(g.getObjects().back()).endType2(), 2);
    EXPECT_EQ(g.materialIds, std::vector<int>(4, 4));
}

TEST(TadGeometry, CurvedFibreLeavingAndReEnteringGivesOnePiecePerStretch)
{
    auto curved = std::make_unique<CurvedFiberTAD>(1, 2, std::make_unique<CircularFiberProfile>(0.5));
    curved->addSegment(Vec3<double>(6, 5, 5), Vec3<double>(12, 5, 5));
    curved->addSegment(Vec3<double>(12, 5, 5), Vec3<double>(12, 5, 8));
    curved->addSegment(Vec3<double>(12, 5, 8), Vec3<double>(8, 5, 8));
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(std::move(curved));
    TadGeometry g(box(true), {2}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 3u);
    const auto& a = dynamic_cast<const CurvedFiberTAD&>(*g.getObjects()[0]);
    const auto& b = dynamic_cast<const CurvedFiberTAD&>(*g.getObjects()[1]);
    const auto& c = dynamic_cast<const CurvedFiberTAD&>(*g.getObjects()[2]);
    ASSERT_EQ(a.numberOfSegments(), 1);
    expectNear(a.segment(0).getEndPoint(), {10, 5, 5});
    EXPECT_EQ(a.endType1(), 1);
    EXPECT_EQ(a.endType2(), 0);
    // The outer stretch, moved back by one length in x.
    ASSERT_EQ(b.numberOfSegments(), 3);
    expectNear(b.segment(0).getStartPoint(), {0, 5, 5});
    expectNear(b.segment(2).getEndPoint(), {0, 5, 8});
    ASSERT_EQ(c.numberOfSegments(), 1);
    expectNear(c.segment(0).getStartPoint(), {10, 5, 8});
    expectNear(c.segment(0).getEndPoint(), {8, 5, 8});
    EXPECT_EQ(c.endType2(), 2);
}

TEST(TadGeometry, GeneralFibrePiecesKeepTheProfilesOfTheirSegments)
{
    auto general = std::make_unique<GeneralFiberTAD>(2, 1, std::make_unique<CircularFiberProfile>(0.5));
    general->addSegment(Vec3<double>(6, 5, 5), Vec3<double>(12, 5, 5), std::make_unique<CircularFiberProfile>(0.5));
    general->addSegment(Vec3<double>(12, 5, 5), Vec3<double>(12, 5, 8), std::make_unique<CircularFiberProfile>(1.0));
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(std::move(general));
    TadGeometry g(box(true), {3}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 2u);
    const auto& a = dynamic_cast<const GeneralFiberTAD&>(*g.getObjects()[0]);
    const auto& b = dynamic_cast<const GeneralFiberTAD&>(*g.getObjects()[1]);
    ASSERT_EQ(a.numberOfSegments(), 1);
    expectNear(a.segment(0).getEndPoint(), {10, 5, 5});
    EXPECT_EQ(a.endType1(), 2);
    EXPECT_EQ(a.endType2(), 0);
    // The outer stretch, moved back by one length: the rest of the thin
    // segment, then the thick one.
    ASSERT_EQ(b.numberOfSegments(), 2);
    expectNear(b.segment(0).getStartPoint(), {0, 5, 5});
    expectNear(b.segment(1).getEndPoint(), {2, 5, 8});
    EXPECT_DOUBLE_EQ(b.segment(0).profile().maxRadius(), 0.5);
    EXPECT_DOUBLE_EQ(b.segment(1).profile().maxRadius(), 1.0);
    EXPECT_EQ(b.endType1(), 0);
    EXPECT_EQ(b.endType2(), 1);
    EXPECT_EQ(g.materialIds, std::vector<int>(2, 3));
}

// A fibre that starts on a domain face and leaves the domain there is one
// piece moved in whole; no piece of length zero is left at the face.
TEST(TadGeometry, CuttingLeavesNoZeroLengthPieces)
{
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(fibre({0, 5, 5}, {-3, 5, 5}));
    src.push_back(fibre({10, 5, 5}, {12, 5, 5}));
    TadGeometry g(box(true), {1, 2}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 2u);
    for (const auto& o : g.getObjects()) {
        const FiniteFiberTAD& f = asFibre(o);
        const Vec3<double> d(f.getEndPoint().x - f.getStartPoint().x, 0, 0);
        EXPECT_GT(std::abs(d.x), 1.0);
    }
    expectNear(asFibre(g.getObjects()[0]).getStartPoint(), {10, 5, 5});
    expectNear(asFibre(g.getObjects()[1]).getEndPoint(), {2, 5, 5});
}

namespace {

std::unique_ptr<CombinedObjectTAD> combinedOf(std::vector<std::unique_ptr<BaseTAD>> parts,
                                              std::vector<bool> added = {})
{
    auto c = std::make_unique<CombinedObjectTAD>();
    for (std::size_t i = 0; i < parts.size(); ++i)
        c->addObject(std::move(parts[i]), added.empty() || added[i]);
    return c;
}

std::vector<std::unique_ptr<BaseTAD>> list(std::unique_ptr<BaseTAD> a, std::unique_ptr<BaseTAD> b)
{
    std::vector<std::unique_ptr<BaseTAD>> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    return v;
}

double fibreLength(const BaseTAD& o)
{
    const auto& f = dynamic_cast<const FiniteFiberTAD&>(o);
    const Vec3<double> a = f.getStartPoint();
    const Vec3<double> b = f.getEndPoint();
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

} // namespace

TEST(TadGeometry, CombinedFibresAreCutPartByPartIntoOneNewCombinedObject)
{
    // Two added straight fibres, each over one x face of the 10^3 box; a
    // sphere before and after shows order and IDs.
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(std::make_unique<SphereTAD>(Vec3<double>(5, 5, 5), 1.0));
    src.push_back(combinedOf(list(fibre({-2, 5, 5}, {3, 5, 5}, 1, 2), fibre({7, 2, 2}, {12, 2, 2}, 2, 1))));
    src.push_back(std::make_unique<SphereTAD>(Vec3<double>(3, 3, 3), 1.0));

    // Periodic in x: every stretch stays, wrapped; four pieces of total
    // length 10, both fibres' lengths.
    TadGeometry periodic(box(true), {4, 9, 6}, src);
    periodic.cutFibersToDomain();
    ASSERT_EQ(periodic.getObjects().size(), 3u);
    EXPECT_EQ(periodic.materialIds, (std::vector<int>{4, 9, 6}));
    EXPECT_NE(dynamic_cast<const SphereTAD*>(periodic.getObjects()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const SphereTAD*>(periodic.getObjects()[2].get()), nullptr);
    const auto* c = dynamic_cast<const CombinedObjectTAD*>(periodic.getObjects()[1].get());
    ASSERT_NE(c, nullptr);
    const std::vector<BaseTAD*> parts = c->getObjects();
    struct Piece
    {
        Vec3<double> a, b;
        int e1, e2;
    };
    const Piece expected[] = {{{8, 5, 5}, {10, 5, 5}, 1, 0},
                              {{0, 5, 5}, {3, 5, 5}, 0, 2},
                              {{7, 2, 2}, {10, 2, 2}, 2, 0},
                              {{0, 2, 2}, {2, 2, 2}, 0, 1}};
    ASSERT_EQ(parts.size(), std::size(expected));
    double total = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& f = dynamic_cast<const FiniteFiberTAD&>(*parts[i]);
        expectNear(f.getStartPoint(), expected[i].a);
        expectNear(f.getEndPoint(), expected[i].b);
        EXPECT_EQ(f.endType1(), expected[i].e1) << i;
        EXPECT_EQ(f.endType2(), expected[i].e2) << i;
        EXPECT_TRUE(c->isAdditive(static_cast<int>(i)));
        total += fibreLength(f);
    }
    EXPECT_NEAR(total, 10.0, 1e-12);
    EXPECT_TRUE(c->isUnion());
    // The pieces are what the combined object holds: the wrapped stretch of
    // the first fibre is inside, the cut-away outside is not.
    EXPECT_TRUE(c->contains(Vec3<double>(9, 5, 5)));
    EXPECT_FALSE(c->contains(Vec3<double>(-1, 5, 5)));

    // Not periodic: only the parts inside the box are left.
    TadGeometry closed(box(false), {4, 9, 6}, src);
    closed.cutFibersToDomain();
    ASSERT_EQ(closed.getObjects().size(), 3u);
    const auto* k = dynamic_cast<const CombinedObjectTAD*>(closed.getObjects()[1].get());
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->getObjects().size(), 2u);
    const auto& inner1 = dynamic_cast<const FiniteFiberTAD&>(*k->getObjects()[0]);
    const auto& inner2 = dynamic_cast<const FiniteFiberTAD&>(*k->getObjects()[1]);
    expectNear(inner1.getStartPoint(), {0, 5, 5});
    expectNear(inner1.getEndPoint(), {3, 5, 5});
    expectNear(inner2.getStartPoint(), {7, 2, 2});
    expectNear(inner2.getEndPoint(), {10, 2, 2});
    EXPECT_EQ(closed.materialIds, (std::vector<int>{4, 9, 6}));
}

TEST(TadGeometry, CombinedPartsGiveThePiecesTheyGiveAlone)
{
    // A curved part leaving and re-entering over x, an infinite part along
    // y and a straight part inside: the new combined object holds exactly
    // the pieces each part gives when cut on its own, in part order.
    auto curved = std::make_unique<CurvedFiberTAD>(1, 2, std::make_unique<CircularFiberProfile>(0.5));
    curved->addSegment(Vec3<double>(6, 5, 5), Vec3<double>(12, 5, 5));
    curved->addSegment(Vec3<double>(12, 5, 5), Vec3<double>(12, 5, 8));
    curved->addSegment(Vec3<double>(12, 5, 8), Vec3<double>(8, 5, 8));
    std::vector<std::unique_ptr<BaseTAD>> parts;
    parts.push_back(std::move(curved));
    parts.push_back(std::make_unique<InfiniteFiberTAD>(Vec3<double>(3, 40, 4), Vec3<double>(0, 1, 0),
                                                       std::make_unique<CircularFiberProfile>(0.5)));
    parts.push_back(fibre({2, 2, 2}, {4, 3, 2}, 2, 1));

    std::vector<std::unique_ptr<BaseTAD>> alone;
    for (const auto& p : parts)
        alone.push_back(p->clone());
    TadGeometry single(box(true), std::vector<int>(alone.size(), 1), alone);
    single.cutFibersToDomain();

    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(combinedOf(std::move(parts)));
    TadGeometry g(box(true), {5}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 1u);
    EXPECT_EQ(g.materialIds, std::vector<int>{5});
    const auto& c = dynamic_cast<const CombinedObjectTAD&>(*g.getObjects()[0]);
    const std::vector<BaseTAD*> pieces = c.getObjects();
    // Curved: three stretches; infinite: one fibre through the box; straight: itself.
    ASSERT_EQ(single.getObjects().size(), 5u);
    ASSERT_EQ(pieces.size(), single.getObjects().size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const BaseTAD& expect = *single.getObjects()[i];
        EXPECT_EQ(pieces[i]->typeName(), expect.typeName()) << i;
        const auto* chain = dynamic_cast<const FiberChainTAD*>(pieces[i]);
        const auto* chainExpected = dynamic_cast<const FiberChainTAD*>(&expect);
        ASSERT_EQ(chain != nullptr, chainExpected != nullptr) << i;
        if (chain) {
            ASSERT_EQ(chain->numberOfSegments(), chainExpected->numberOfSegments()) << i;
            for (int s = 0; s < chain->numberOfSegments(); ++s) {
                expectNear(chain->segment(s).getStartPoint(), chainExpected->segment(s).getStartPoint());
                expectNear(chain->segment(s).getEndPoint(), chainExpected->segment(s).getEndPoint());
            }
            EXPECT_EQ(chain->endType1(), chainExpected->endType1());
            EXPECT_EQ(chain->endType2(), chainExpected->endType2());
        } else {
            const auto& f = dynamic_cast<const FiniteFiberTAD&>(*pieces[i]);
            const auto& e = dynamic_cast<const FiniteFiberTAD&>(expect);
            expectNear(f.getStartPoint(), e.getStartPoint());
            expectNear(f.getEndPoint(), e.getEndPoint());
            EXPECT_EQ(f.endType1(), e.endType1());
            EXPECT_EQ(f.endType2(), e.endType2());
        }
    }
    // The infinite part became the straight fibre across the box in y.
    const auto& through = dynamic_cast<const FiniteFiberTAD&>(*pieces[3]);
    EXPECT_NEAR(fibreLength(through), 10.0, 1e-9);
    EXPECT_NEAR(through.position().x, 3.0, 1e-12);
    EXPECT_NEAR(through.position().z, 4.0, 1e-12);
}

TEST(TadGeometry, CombinedObjectsThatDoNotSplitStayAsTheyAre)
{
    // Over the x face of a box periodic in x, so a split would show.
    auto withHole = combinedOf(list(fibre({-2, 5, 5}, {3, 5, 5}), fibre({-1, 5, 5}, {0, 5, 5})), {true, false});
    auto withSphere =
        combinedOf(list(fibre({-2, 5, 5}, {3, 5, 5}), std::make_unique<SphereTAD>(Vec3<double>(0, 5, 5), 1.0)));
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(std::move(withHole));
    src.push_back(std::move(withSphere));
    src.push_back(std::make_unique<CombinedObjectTAD>());
    TadGeometry g(box(true), {1, 2, 3}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 3u);
    EXPECT_EQ(g.materialIds, (std::vector<int>{1, 2, 3}));
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& c = dynamic_cast<const CombinedObjectTAD&>(*g.getObjects()[i]);
        ASSERT_EQ(c.getObjects().size(), 2u) << i;
        const auto& f = dynamic_cast<const FiniteFiberTAD&>(*c.getObjects()[0]);
        expectNear(f.getStartPoint(), {-2, 5, 5});
        expectNear(f.getEndPoint(), {3, 5, 5});
    }
    EXPECT_FALSE(g.getObjects()[0]->contains(Vec3<double>(-0.5, 5, 5)));
    EXPECT_TRUE(g.getObjects()[0]->contains(Vec3<double>(-1.8, 5, 5)));
    EXPECT_TRUE(dynamic_cast<const CombinedObjectTAD&>(*g.getObjects()[2]).getObjects().empty());
}

TEST(TadGeometry, CombinedFibresInsideStayAndOutsideGo)
{
    // Wholly inside: the same fibres in a new combined object. Wholly
    // outside along the non-periodic y: the object and its ID go.
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(combinedOf(list(fibre({1, 1, 1}, {4, 1, 1}, 1, 2), fibre({5, 5, 5}, {5, 8, 9}, 2, 2))));
    src.push_back(combinedOf(list(fibre({1, 12, 1}, {4, 12, 1}), fibre({-3, 15, 5}, {3, 15, 5}))));
    TadGeometry g(box(true), {7, 8}, src);
    g.cutFibersToDomain();
    ASSERT_EQ(g.getObjects().size(), 1u);
    EXPECT_EQ(g.materialIds, std::vector<int>{7});
    const auto& c = dynamic_cast<const CombinedObjectTAD&>(*g.getObjects()[0]);
    ASSERT_EQ(c.getObjects().size(), 2u);
    const auto& a = dynamic_cast<const FiniteFiberTAD&>(*c.getObjects()[0]);
    const auto& b = dynamic_cast<const FiniteFiberTAD&>(*c.getObjects()[1]);
    expectNear(a.getStartPoint(), {1, 1, 1});
    expectNear(a.getEndPoint(), {4, 1, 1});
    expectNear(b.getStartPoint(), {5, 5, 5});
    expectNear(b.getEndPoint(), {5, 8, 9});
    EXPECT_EQ(a.endType1(), 1);
    EXPECT_EQ(a.endType2(), 2);
    EXPECT_TRUE(c.contains(Vec3<double>(5, 6.5, 7)));
}

TEST(TadGeometry, CombinedFibresCutAtTheFaceKeepTheirVoxels)
{
    // Two flat-ended fibres of radius 1.2 on voxel-centre lines, so a slice
    // holds the centre and its four face neighbours: 5 voxels per unit of
    // length inside the box. Each part crosses one x face.
    auto thick = [](Vec3<double> a, Vec3<double> b) {
        return std::unique_ptr<BaseTAD>(
            std::make_unique<FiniteFiberTAD>(a, b, 0, 0, std::make_unique<CircularFiberProfile>(1.2)));
    };
    std::vector<std::unique_ptr<BaseTAD>> src;
    src.push_back(combinedOf(list(thick({-2, 5.5, 5.5}, {3, 5.5, 5.5}), thick({7, 2.5, 2.5}, {12, 2.5, 2.5}))));
    auto voxels = [](const TadGeometry& g, VG& grid) {
        grid.resize(10, 10, 10);
        VoxelStacks stats(10, 10, 10);
        QString error;
        EXPECT_TRUE(g.addObjectsToVG(grid, stats, error)) << error.toStdString();
        std::int64_t n = 0;
        for (int z = 0; z < 10; ++z)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    n += grid.get(x, y, z) == 3;
        return n;
    };
    // Periodic in x: both fibres' whole length 5 + 5 comes back wrapped, and
    // the grid is the one the uncut object gives over the periodic face.
    // Closed: 3 + 3 units lie inside.
    const struct
    {
        bool periodic;
        std::size_t pieces;
        std::int64_t voxelCount;
    } cases[] = {{true, 4, 50}, {false, 2, 30}};
    for (const auto& c : cases) {
        TadGeometry uncut(box(c.periodic), {3}, src);
        TadGeometry cut(box(c.periodic), {3}, src);
        cut.cutFibersToDomain();
        ASSERT_EQ(cut.getObjects().size(), 1u);
        const auto& combined = dynamic_cast<const CombinedObjectTAD&>(*cut.getObjects()[0]);
        EXPECT_EQ(combined.getObjects().size(), c.pieces) << c.periodic;
        double length = 0.0;
        for (const BaseTAD* part : combined.getObjects())
            length += fibreLength(*part);
        EXPECT_NEAR(length, c.voxelCount / 5.0, 1e-12) << c.periodic;
        VG before, after;
        EXPECT_EQ(voxels(cut, after), c.voxelCount) << c.periodic;
        EXPECT_EQ(voxels(uncut, before), c.voxelCount) << c.periodic;
        for (int z = 0; z < 10; ++z)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    ASSERT_EQ(after.get(x, y, z), before.get(x, y, z)) << x << " " << y << " " << z;
    }
}
