#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/TriangleTAD.h"

#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/VectorOps.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::blockText;
using testing::mapAtBlock;
using V = Vec3<double>;

TEST(TriangleTAD, ThickTriangleBetweenItsFacesAndSidePlanes)
{
    const TriangleTAD flat(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(-1, -1, 0), 0.2, V(0, 0, 1));
    EXPECT_TRUE(flat.contains(V(0, 0, 0.1)));
    EXPECT_TRUE(flat.contains(V(0, 0, -0.1)));
    EXPECT_FALSE(flat.contains(V(0, 0, 0.11)));
    EXPECT_TRUE(flat.contains(V(0.5, 0.5, 0)));
    EXPECT_FALSE(flat.contains(V(0.51, 0.51, 0)));
    EXPECT_FALSE(flat.contains(V(0, -1, 0)));
    // Leaning side walls: the edge from (1,0,0) to (0,1,0) moves with height.
    const TriangleTAD leaning(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(-1, -1, 0), 2, V(1, 0, 1));
    EXPECT_TRUE(leaning.contains(V(1.4, 0, 0.5)));
    EXPECT_FALSE(leaning.contains(V(1.4, 0, -0.5)));
    const TriangleTAD sheet(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(-1, -1, 0), 0, V(0, 0, 1));
    EXPECT_TRUE(sheet.contains(V(0.1, 0.1, 0)));
    EXPECT_FALSE(sheet.contains(V(0.1, 0.1, 1e-12)));

    const QString text = blockText(flat);
    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), text);
    auto noNormal = mapAtBlock(QString(text).remove(QRegularExpression(QStringLiteral("    Normal [^\\n]*\\n"))));
    EXPECT_FALSE(createTAD(*noNormal, error));
    EXPECT_EQ(error, QStringLiteral("Object parameters error: Normal is missing,"));
    // A sheet of thickness 0 reads back as the sheet it is.
    auto sheetMap = mapAtBlock(blockText(sheet));
    const auto sheetBack = createTAD(*sheetMap, error);
    ASSERT_TRUE(sheetBack) << error.toStdString();
    EXPECT_TRUE(sheetBack->contains(V(0.1, 0.1, 0)));
    EXPECT_FALSE(sheetBack->contains(V(0.1, 0.1, 1e-12)));
}

TEST(SurfaceTAD, CreasesGetRoundedEdgeFibres)
{
    const PolygonList facets{Polygon{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, V()},
                             Polygon{{V(1, 0, 0), V(0, 0, 0), V(0, -1, 1)}, V()},
                             Polygon{{V(5, 5, 5), V(6, 5, 5), V(5, 6, 5)}, V()},
                             Polygon{{V(6, 5, 5), V(7, 5, 5), V(6, 6, 5)}, V()}};
    const SurfaceTAD surface(facets, {0.2, 0.4, 0.2, 0.2});
    ASSERT_EQ(surface.getObjects().size(), 5u);
    const auto parts = surface.getObjects();
    EXPECT_EQ(parts[4]->typeName(), QStringLiteral("ShortCircularFiber"));
    EXPECT_DOUBLE_EQ(parts[4]->radius(), 0.2);
    EXPECT_TRUE(surface.contains(V(0.5, -0.15, 0)));
    // The crease fibre fills the gap between the two slabs, and its rounded
    // end reaches past the shared corner, where neither triangle does.
    EXPECT_TRUE(surface.contains(V(0.5, -0.05, -0.1)));
    EXPECT_TRUE(surface.contains(V(-0.15, 0, 0)));
    EXPECT_FALSE(surface.contains(V(-0.25, 0, 0)));
    EXPECT_TRUE(surface.contains(V(5.2, 5.2, 5)));
    EXPECT_FALSE(surface.contains(V(3, 3, 3)));
    EXPECT_FALSE(surface.isResizable());

    const QString text = blockText(surface);
    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), text);

    // A moved surface is saved moved.
    SurfaceTAD moved(facets, {0.2, 0.4, 0.2, 0.2});
    moved.translate(V(10, 0, 0));
    EXPECT_TRUE(moved.contains(V(15.2, 5.2, 5)));
    auto movedMap = mapAtBlock(blockText(moved));
    const auto movedBack = createTAD(*movedMap, error);
    ASSERT_TRUE(movedBack);
    EXPECT_TRUE(movedBack->contains(V(15.2, 5.2, 5)));
    EXPECT_FALSE(movedBack->contains(V(5.2, 5.2, 5)));

    auto empty = mapAtBlock(QStringLiteral("Object1:Type Surface\n"));
    const auto none = createTAD(*empty, error);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->contains(V(0, 0, 0)));
    // Within a block a missing corner is the origin and a missing thickness 0.
    auto partial = mapAtBlock(QStringLiteral("Object1:Type Surface\nObject1:NumberOfTriangles 1\n"
                                             "Object1:Triangle1:Point1 1,0,0\nObject1:Triangle1:Point2 0,1,0\n"));
    const auto sheet = createTAD(*partial, error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_TRUE(sheet->contains(V(0.2, 0.2, 0)));
    EXPECT_FALSE(sheet->contains(V(0.2, 0.2, 0.01)));
    auto lacking = mapAtBlock(QStringLiteral("Object1:Type Surface\nObject1:NumberOfTriangles 1000000\n"
                                             "Object1:Triangle1:Point1 0,0,0\nObject1:Triangle1:Point2 1,0,0\n"
                                             "Object1:Triangle1:Point3 0,1,0\nObject1:Triangle1:Thickness 1\n"));
    EXPECT_FALSE(createTAD(*lacking, error));
    EXPECT_EQ(error, QStringLiteral("Object parameters error: Triangle2 is missing"));
}

// The transforms act about the surface's position (the mean of its parts'),
// or about the given centre when not in place; thicknesses scale too. The
// two facets form the triangle x >= 0, |y| <= 2 - x.
TEST(SurfaceTAD, ScalesAndTurnsAboutItsPosition)
{
    using namespace vecops;
    const PolygonList facets{Polygon{{V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)}, V()},
                             Polygon{{V(2, 0, 0), V(0, 0, 0), V(0, -2, 0)}, V()}};
    SurfaceTAD scaled(facets, {0.2, 0.2});
    ASSERT_EQ(scaled.getObjects().size(), 3u);
    const V c = scaled.position();
    ASSERT_NEAR(c.x, 7.0 / 9.0, 1e-12);
    // Left of x = 0 only when scaled about c; 0.15 off the plane only within
    // the doubled thickness.
    const V left(-0.5, 1, 0), leftAbove(-0.5, 1, 0.15);
    EXPECT_FALSE(scaled.contains(left));
    scaled.scale(2);
    EXPECT_NEAR(length(scaled.position() - c), 0.0, 1e-12);
    EXPECT_TRUE(scaled.contains(left));
    EXPECT_TRUE(scaled.contains(leftAbove));

    // A quarter turn about z: (x, y, z) -> (-y, x, z).
    const V a0(0, 1, 0), a1(-1, 0, 0), a2(0, 0, 1);
    SurfaceTAD turned(facets, {0.2, 0.2});
    turned.rotate(a0, a1, a2, false, V(0, 0, 0));
    EXPECT_TRUE(turned.contains(V(-1.5, 0.3, 0)));
    EXPECT_FALSE(turned.contains(V(0.3, -1.5, 0)));
    SurfaceTAD inPlace(facets, {0.2, 0.2});
    inPlace.rotate(a0, a1, a2, true, V(100, 100, 100));
    EXPECT_NEAR(length(inPlace.position() - c), 0.0, 1e-12);
    const V p(0.3, 1.5, 0);
    EXPECT_TRUE(inPlace.contains(c + V(-(p.y - c.y), p.x - c.x, p.z - c.z)));
    EXPECT_FALSE(inPlace.contains(p));
}

}  // namespace
}  // namespace tessaro
