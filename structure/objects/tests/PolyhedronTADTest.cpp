/*
 * Checks two kinds of flat-faced object: a hull built from points, and a prism described by two
 * axes, a thickness and rays at given angles. Shapes are probed with points on, just inside or
 * just outside their faces, at distances that can be worked out by hand. For reading, an object is
 * written as text, made again by createTAD() and written once more, and the two texts must agree;
 * faulty blocks must give no object and an exact message. The transform tests change one object
 * step by step, so later expectations build on earlier ones.
 */
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"

#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::lattice;
using testing::mapAtBlock;
using V = Vec3<double>;

// Corners of a cube of edge 2h about the origin, so h = 0.5 gives the unit cube.
std::vector<V> cubeCorners(double h)
{
    std::vector<V> c;
    for (double x : {-h, h})
        for (double y : {-h, h})
            for (double z : {-h, h})
                c.emplace_back(x, y, z);
    return c;
}

void expectNear(const V& a, const V& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

// The images of x, y and z under a quarter turn about z.
const V turnX(0, 1, 0), turnY(-1, 0, 0), turnZ(0, 0, 1);

TEST(ConvexPolyhedronTAD, CubeFromItsCornersAndAnInnerPoint)
{
    auto points = cubeCorners(1);
    // The inner point goes among the corners, so that dropping it cannot depend on its being first
    // or last.
    points.insert(points.begin() + 3, V(0.2, 0.1, 0));
    const ConvexPolyhedronTAD cube(V(5, 5, 5), points);
    EXPECT_EQ(cube.vertices().size(), 8u);
    // Four triangles of every square side.
    EXPECT_EQ(cube.facets().size(), 24u);
    // Points are relative to the position, so the radius is the distance from (5, 5, 5) to a
    // corner, sqrt(1 + 1 + 1). The corner (6, 6, 6) itself counts as inside.
    EXPECT_DOUBLE_EQ(cube.radius(), std::sqrt(3.0));
    EXPECT_TRUE(cube.contains(V(6, 6, 6)));
    EXPECT_TRUE(cube.contains(V(4, 5.5, 5)));
    EXPECT_FALSE(cube.contains(V(6.01, 5, 5)));
    for (const Polygon& f : cube.facets())
        EXPECT_FALSE(f.hasRepeatedCorner());
    // No angle can be -1, so the check also shows that the call sets its argument. Diagonals cut a
    // square into triangles of 45, 45 and 90 degrees, hence pi / 4.
    double angle = -1;
    cube.minFaceAngle(angle);
    EXPECT_NEAR(angle, std::numbers::pi / 4, 1e-12);

    const QString text = blockText(cube);
    EXPECT_FALSE(text.contains(QStringLiteral("0.2,0.1,0")));
    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), text);
    EXPECT_FALSE(back->hasVolume());

    // Axes scaled by 2 keep the vertex distances.
    ConvexPolyhedronTAD turned(V(0, 0, 0), cubeCorners(1));
    turned.rotate(V(0, 2, 0), V(-2, 0, 0), V(0, 0, 2), true, V(0, 0, 0));
    for (const V& v : turned.vertices())
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), std::sqrt(3.0), 1e-12);
    EXPECT_TRUE(ConvexPolyhedronTAD().contains(V(99, 0, 0)));
    EXPECT_EQ(ConvexPolyhedronTAD::hullVertices(points).size(), 8u);
}

TEST(ConvexPolyhedronTAD, ReadingMessages)
{
    // The first block lacks its points as well as the position, so its message shows that the
    // position is checked first. The last one declares two billion points but gives four. Reading
    // must stop at the fifth; room for the declared count would take 48 GB at 24 bytes a point.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"Object1:Type ConvexPolyhedron\nObject1:NumberOfPoints 4\n", "Object parameters error: Position is missing,"},
        {"Object1:Type ConvexPolyhedron\nObject1:Position 0,0,0\n",
         "Object parameters error: NumberOfPOints is missing"},
        {"Object1:Type ConvexPolyhedron\nObject1:Position 0,0,0\nObject1:NumberOfPoints 3\n",
         "Object parameters error: The number of points must be greater or equal to 4"},
        {"Object1:Type ConvexPolyhedron\nObject1:Position 0,0,0\nObject1:NumberOfPoints 2000000000\n"
         "Object1:Point1 1,0,0\nObject1:Point2 0,1,0\nObject1:Point3 0,0,1\nObject1:Point4 1,1,1\n",
         "Object parameters error: Point5 is missing"},
    };
    for (const auto& c : cases) {
        auto map = mapAtBlock(QString::fromUtf8(c.text));
        QString error;
        EXPECT_FALSE(createTAD(*map, error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

// A 2 x 1 x 1 box: scaling works about the position; a turn turns the body
// and, unless in place, moves the position about the centre; a clone builds
// the same hull.
TEST(ConvexPolyhedronTAD, TransformsAboutThePositionAndTheCentre)
{
    // The half sizes are 1, 0.5 and 0.5, and after scale(2) they are 2, 1 and 1. A corner then
    // lies sqrt(4 + 1 + 1) = 2 * sqrt(1.5) from the position.
    std::vector<V> corners;
    for (const V& c : cubeCorners(0.5))
        corners.emplace_back(2 * c.x, c.y, c.z);
    ConvexPolyhedronTAD box(V(5, 0, 0), corners);
    box.scale(2);
    // Scaling about the origin would have moved the position to (10, 0, 0).
    expectNear(box.position(), V(5, 0, 0));
    EXPECT_DOUBLE_EQ(box.radius(), 2 * std::sqrt(1.5));
    EXPECT_TRUE(box.contains(V(6.9, 0.9, -0.9)));
    EXPECT_FALSE(box.contains(V(7.1, 0, 0)));
    EXPECT_FALSE(box.contains(V(5, 1.1, 0)));

    // The position turns about the origin and the long side now runs along y: y = 6.9 is 1.9 from
    // the centre and inside, y = 7.1 is outside.
    box.rotate(turnX, turnY, turnZ, false, V(0, 0, 0));
    expectNear(box.position(), V(0, 5, 0));
    EXPECT_DOUBLE_EQ(box.radius(), 2 * std::sqrt(1.5));
    EXPECT_TRUE(box.contains(V(0.9, 6.9, 0.9)));
    EXPECT_FALSE(box.contains(V(1.1, 5, 0)));
    EXPECT_FALSE(box.contains(V(0, 7.1, 0)));
    // Turning in place ignores the given centre, which would have carried the position on to (-5,
    // 0, 0). The long side lies along x again.
    box.rotate(turnX, turnY, turnZ, true, V(0, 0, 0));
    expectNear(box.position(), V(0, 5, 0));
    EXPECT_TRUE(box.contains(V(1.9, 5, 0)));

    const auto copy = box.clone();
    EXPECT_EQ(blockText(*copy), blockText(box));
    EXPECT_TRUE(copy->contains(V(1.9, 5.9, 0.9)));
    EXPECT_FALSE(copy->contains(V(0, 6.1, 0)));
}

TEST(PlanarPolyhedronTAD, SquarePrismFromFourRays)
{
    // Axis1 has length 2 and Axis2 is not at right angles to it. The written text below shows unit
    // axes, with the part of Axis2 along Axis1 removed. Four rays take three angles, as the
    // closing one is not given.
    PlanarPolyhedronTAD prism(V(1, 1, 1), V(0, 0, 2), V(1, 0, 1), 2.0, {1, 1, 1, 1}, {90, 90, 90});
    ASSERT_EQ(prism.corners().size(), 4u);
    // The first ray runs from the position along Axis2 to (2, 1, 1); each further one is turned by
    // 90 degrees, from x towards y.
    const V expected[4] = {V(2, 1, 1), V(1, 2, 1), V(0, 1, 1), V(1, 0, 1)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(prism.corners()[i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(prism.corners()[i].y, expected[i].y, 1e-12);
    }
    // The prism spans z from 0 to 2, and both ends belong to it. (1.5, 1.5, 0) also lies on the
    // side x + y = 3, while (1.6, 1.5, 1) is past it.
    EXPECT_TRUE(prism.contains(V(1, 1, 2)));
    EXPECT_TRUE(prism.contains(V(1.5, 1.5, 0)));
    EXPECT_FALSE(prism.contains(V(1.6, 1.5, 1)));
    EXPECT_FALSE(prism.contains(V(1, 1, 2.01)));
    // Ray length 1 and half the thickness, 1, give sqrt(1 + 1).
    EXPECT_DOUBLE_EQ(prism.radius(), std::sqrt(2.0));

    const QString text = blockText(prism);
    EXPECT_TRUE(text.contains(QStringLiteral("Axis1 0,0,1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Axis2 1,0,0\n")));
    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), text);

    double phi, theta, psi;
    // The angles are not initialised here, so a miss must still set them to zero.
    EXPECT_FALSE(prism.orientationAt(V(9, 9, 9), phi, theta, psi));
    EXPECT_EQ(phi + theta + psi, 0.0);
    EXPECT_TRUE(prism.orientationAt(V(1, 1, 1), phi, theta, psi));
    // The rays grow by the full 0.5 and the thickness by 0.5 in total, 0.25 on each face. The
    // probe lies 1.45 along a ray of 1.5 and 1.2 up a half thickness of 1.25.
    prism.grow(0.5);
    EXPECT_DOUBLE_EQ(prism.thickness(), 2.5);
    EXPECT_TRUE(prism.contains(V(2.45, 1, 2.2)));
}

TEST(PlanarPolyhedronTAD, ReadingMessages)
{
    // A valid start without any ray, so that the cases differ mainly in their ray lines.
    const QString head = QStringLiteral("Object1:Type PlanarPolyhedron\nObject1:Position 0,0,0\n"
                                        "Object1:Thickness 1\nObject1:Axis1 0,0,1\nObject1:Axis2 1,0,0\n");
    // The last block has the same ray as the third, which fails for want of an angle. With
    // parallel axes it must report the axes instead, so these are checked before the angles.
    const struct
    {
        QString text;
        const char* error;
    } cases[] = {
        {head, " Rays is missing"},
        {head + "Object1:Rays 0\n", " No RayLength given."},
        {head + "Object1:Rays 1\nObject1:RayLength1 1\n", " No RayAngle given."},
        {head + "Object1:Rays 3\nObject1:RayLength1 1\nObject1:RayAngle1 90\nObject1:RayAngle2 90\n",
         " RayLength2 is <=0."},
        // A missing angle reads as 0, and the angles are checked before the lengths.
        {head + "Object1:Rays 4\nObject1:RayLength1 1\nObject1:RayLength2 1\nObject1:RayLength3 1\n"
                "Object1:RayLength4 1\nObject1:RayAngle1 90\nObject1:RayAngle3 90\n",
         " RayAngle2 is <=0."},
        {head + "Object1:Rays 4\nObject1:RayLength1 1\nObject1:RayAngle1 90\nObject1:RayAngle2 90\n"
                "Object1:RayAngle3 -1\n",
         " RayAngle3 is <=0."},
        {QString(head).replace(QStringLiteral("Axis2 1,0,0"), QStringLiteral("Axis2 0,0,3")) +
             "Object1:Rays 1\nObject1:RayLength1 1\n",
         " Axis1 is parallel to Axis2."},
    };
    for (const auto& c : cases) {
        auto map = mapAtBlock(c.text);
        QString error;
        EXPECT_FALSE(createTAD(*map, error)) << c.error;
        EXPECT_EQ(error, QStringLiteral("Object parameters error:") + QString::fromUtf8(c.error));
    }
}

// Every transform derives the polygon again from the changed description; a
// grow that leaves no thickness keeps it, and the corners still follow the
// shortened rays.
TEST(PlanarPolyhedronTAD, TransformsRebuildThePolygon)
{
    PlanarPolyhedronTAD prism(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 1.0, {2, 2, 2, 2}, {90, 90, 90});
    prism.translate(V(1, 0, 0));
    expectNear(prism.corners()[0], V(3, 0, 0));
    expectNear(prism.corners()[1], V(1, 2, 0));
    EXPECT_TRUE(prism.contains(V(2.9, 0, 0.4)));

    // The position (1, 0, 0) goes to (0, 1, 0), and the corner (1, 2, 0) to (-2, 1, 0).
    prism.rotate(turnX, turnY, turnZ, false, V(0, 0, 0));
    expectNear(prism.position(), V(0, 1, 0));
    expectNear(prism.corners()[0], V(0, 3, 0));
    expectNear(prism.corners()[1], V(-2, 1, 0));
    // Setting the centre to where it already is must keep the turned axes.
    prism.setCenter(V(0, 1, 0));
    expectNear(prism.corners()[0], V(0, 3, 0));

    prism.scale(2);
    EXPECT_DOUBLE_EQ(prism.thickness(), 2.0);
    // The rays are now 4 long and half the thickness is 1, hence sqrt(16 + 1).
    EXPECT_DOUBLE_EQ(prism.radius(), std::sqrt(17.0));
    expectNear(prism.corners()[0], V(0, 5, 0));
    EXPECT_TRUE(prism.contains(V(0, 4.9, 0.9)));
    EXPECT_FALSE(prism.contains(V(0, 1, 1.1)));

    // Takes 2 off the thickness, leaving 0, and 2 off each ray, leaving 2, so the corners lie at y
    // = 1 + 2 and 1 - 2. The radius is the old one less 2, about 2.12, and not the ray length.
    prism.grow(-2);
    EXPECT_EQ(prism.thickness(), 0.0);
    EXPECT_DOUBLE_EQ(prism.radius(), std::sqrt(17.0) - 2);
    expectNear(prism.corners()[0], V(0, 3, 0));
    expectNear(prism.corners()[2], V(0, -1, 0));
}

}  // namespace
}  // namespace tessaro
