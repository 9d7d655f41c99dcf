/*
 * Checks the Voxelizer against references that are computed independently: a scan of every voxel
 * centre with the object's own inside test, the same objects sampled by another route, or the same
 * objects added one after the other. Small helpers build a domain, a set of shapes and random
 * scenes; a voxelizer then samples into stacks or writes into a material grid (VG) and a label
 * grid (VG32) that the test owns and inspects afterwards. Most comparisons are repeated on one and
 * on eight threads, because the outcome must not depend on the thread count. The first tests cover
 * sampling, the next ones overlap modes, labels, removal and statistics, then overlap checks and
 * counts. The last group writes or samples many objects in one call and compares everything left
 * behind with the one-by-one result.
 */
#include "structure/voxelizer/Voxelizer.h"

#include "structure/voxelizer/RoundFibreRows.h"

#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/ArbitraryFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/RosettaFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/FiberBaseTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/TriangleTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

namespace tessaro {
namespace {

using V = Vec3<double>;
using Voxel = std::tuple<int, int, int>;

// A plain cylinder with flat ends (unbounded for length < 0), enough to drive
// the fibre sampling.
class Cylinder : public FiberBaseTAD
{
public:
    // The direction is scaled to unit length here, so that contains can measure along it in plain
    // lengths. It must not be the zero vector, which would turn the axis into NaNs.
    Cylinder(V centre, V direction, double length, double radius)
        : m_c(centre), m_d(direction), m_length(length), m_r(radius)
    {
        const double l = std::sqrt(m_d.x * m_d.x + m_d.y * m_d.y + m_d.z * m_d.z);
        m_d = V(m_d.x / l, m_d.y / l, m_d.z / l);
    }
    QString typeName() const override { return QStringLiteral("TestCylinder"); }
    V position() const override { return m_c; }
    // Splits the point into its coordinate t along the axis and the remainder n across it. Both
    // limits are inclusive, so a centre exactly on an end or on the surface is inside: with length
    // 30, t = 15 still counts. A negative length skips the end test, which makes the cylinder
    // endless.
    bool contains(const V& p) const override
    {
        const V q(p.x - m_c.x, p.y - m_c.y, p.z - m_c.z);
        const double t = q.x * m_d.x + q.y * m_d.y + q.z * m_d.z;
        if (m_length >= 0 && std::abs(t) > m_length / 2)
            return false;
        const V n(q.x - t * m_d.x, q.y - t * m_d.y, q.z - t * m_d.z);
        return n.x * n.x + n.y * n.y + n.z * n.z <= m_r * m_r;
    }
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap&) const override { return false; }
    std::unique_ptr<BaseTAD> clone() const override { return std::make_unique<Cylinder>(*this); }
    double radius() const override { return m_r; }
    V direction() const override { return m_d; }
    // Hands the negative length on unchanged; this is how the voxelizer learns that the fibre is
    // unbounded.
    double axialExtent() const override { return m_length; }
    void setPosition(const V& p) override { m_c = p; }

private:
    V m_c, m_d;
    double m_length, m_r;
};

// An object of no voxelizable family.
class Stranger : public BaseTAD
{
public:
    QString typeName() const override { return QStringLiteral("Stranger"); }
    V position() const override { return {}; }
    // Every point is inside, so an empty stack in the tests can't be explained by missing centres:
    // it shows that the object was refused.
    bool contains(const V&) const override { return true; }
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap&) const override { return false; }
    std::unique_ptr<BaseTAD> clone() const override { return std::make_unique<Stranger>(); }
    double radius() const override { return 1; }
};

// A sphere whose inside test fails on one point, as an allocation could.
class FailingSphere : public SphereTAD
{
public:
    using SphereTAD::SphereTAD;
    bool contains(const V& p) const override
    {
        // On a grid with origin 0 and voxel length 1 the open interval holds just the centres at x
        // = 5.5, that is the slice with index 5. A sphere that doesn't come near that slice
        // samples without an exception.
        if (p.x > 5 && p.x < 6)
            throw std::runtime_error("inside test failed");
        return SphereTAD::contains(p);
    }
};

// One flag sets the periodicity of all three axes; a test that needs mixed faces calls
// setByVoxelNumber itself.
Domain makeDomain(int nx, int ny, int nz, bool periodic = false, double h = 1.0, V origin = V(0, 0, 0))
{
    Domain d;
    d.setByVoxelNumber(origin, nx, ny, nz, h, {periodic, periodic, periodic});
    return d;
}

// The set drops repeated voxels. Tests that care about repeats therefore compare its size with
// stackSize as well.
std::set<Voxel> stackOf(const Voxelizer& v)
{
    std::set<Voxel> s;
    for (const VoxelCoord& c : v.stack())
        s.emplace(c.x, c.y, c.z);
    return s;
}

// Every voxel centre of the domain tested with the object's inside test; on
// periodic domains also the images one period away.
std::set<Voxel> bruteForce(const BaseTAD& object, const Domain& d, bool periodic)
{
    std::set<Voxel> s;
    const double h = d.voxelLength();
    const V L = d.lengths();
    const int n[3] = {d.getNX(), d.getNY(), d.getNZ()};
    // One image on either side gives 27 points per voxel. This is a valid reference only for
    // objects that reach no further than one period beyond the domain, which is why unbounded
    // fibres are left out of periodic comparisons.
    const int images = periodic ? 1 : 0;
    for (int x = 0; x < n[0]; ++x)
        for (int y = 0; y < n[1]; ++y)
            for (int z = 0; z < n[2]; ++z)
                for (int i = -images; i <= images; ++i)
                    for (int j = -images; j <= images; ++j)
                        for (int k = -images; k <= images; ++k) {
                            // Index x has its centre at origin + (x + 0.5) h. With origin -1 and h
                            // = 0.5, index 0 lies at -0.75 and index 1 at -0.25. The image shift
                            // comes on top as a whole multiple of the domain length.
                            const V p(d.origin.x + (x + 0.5) * h + i * L.x, d.origin.y + (y + 0.5) * h + j * L.y,
                                      d.origin.z + (z + 0.5) * h + k * L.z);
                            // A voxel reached through several images enters the set once, which is
                            // what the wrapped stack is expected to hold too.
                            if (object.contains(p))
                                s.emplace(x, y, z);
                        }
    return s;
}

// Holds a factory instead of an object, because the test scales and moves what it gets and needs a
// fresh one for the second pass. The name appears in failure messages, and "Infinite" in it marks
// an unbounded shape that the periodic pass skips.
struct Shape
{
    const char* name;
    std::function<std::unique_ptr<BaseTAD>()> make;
};

// Coordinates are in voxel units of a grid of about 16 voxels per axis; the test maps them to its
// own origin and voxel length. A new shape must keep at least one voxel centre inside that grid,
// since an empty expected set fails the test.
std::vector<Shape> shapes()
{
    return {
        {"Sphere", [] { return std::make_unique<SphereTAD>(V(7.3, 8.1, 6.6), 4.2); }},
        {"HollowSphere", [] { return std::make_unique<HollowSphereTAD>(V(8, 8, 8), 5.0, 2.5); }},
        {"Ellipsoid",
         [] { return std::make_unique<EllipsoidTAD>(V(8.2, 7.7, 8.4), V(1, 1, 0), V(0, 1, 1), 6.0, 2.5, 1.5); }},
        {"RoundedBox",
         [] { return std::make_unique<BoxTAD>(V(8.5, 8.0, 7.5), V(1, 2, 0), V(0, 0, 1), 9.0, 5.0, 4.0, 1.5, 2); }},
        {"FibreAlongX", [] { return std::make_unique<Cylinder>(V(8, 8, 8), V(1, 0.3, 0.1), 10.0, 2.2); }},
        {"FibreAlongZ", [] { return std::make_unique<Cylinder>(V(7.6, 8, 8.3), V(0, 0.2, -0.9), 9.0, 1.7); }},
        {"InfiniteFibre", [] { return std::make_unique<Cylinder>(V(8, 7.5, 8), V(0.4, 1, 0.2), -1.0, 2.0); }},
        {"SquareFibreCutAndRounded",
         [] {
             auto f = std::make_unique<FiniteFiberTAD>(V(3, 4, 5), V(13, 11, 9), Rounded, CuttingPlane,
                                                       std::make_unique<RectangularFiberProfile>(4, 3, V(0, 0, 1)));
             // The plane belongs to the second end, the one created as CuttingPlane; the first end
             // is Rounded and needs none.
             f->setCuttingPlane2(V(1, 0.2, 0.3));
             return f;
         }},
        {"TaperedHollowFibre",
         [] {
             return std::make_unique<FiniteFiberTAD>(V(8, 2, 3), V(7, 13, 12), Flat, Rounded,
                                                     std::make_unique<HollowFiberProfile>(3, 2, 1.5, 0.5));
         }},
        {"InfiniteEllipticalFibre",
         [] {
             return std::make_unique<InfiniteFiberTAD>(V(8, 8, 7), V(0.3, 0.2, 1),
                                                       std::make_unique<EllipticalFiberProfile>(3, 1.5, V(1, 0, 0)));
         }},
        {"TwistedHexagonFibre",
         [] {
             V p1(0, 1, 0), p2(0, 0.3, 1);
             return std::make_unique<FiniteFiberTAD>(V(2, 8, 8), V(14, 9, 7), Flat, Flat,
                                                     std::make_unique<AngularFiberProfile>(3, 4, 6, p1, p2));
         }},
        {"RosetteFibre",
         [] {
             V p(1, 0, 0);
             return std::make_unique<FiniteFiberTAD>(V(8, 2, 8), V(8, 14, 9), Rounded, Rounded,
                                                     std::make_unique<RosettaFiberProfile>(2.5, 0.3, 4, p));
         }},
        {"CelluloseFibre",
         [] {
             V p(1, 1, 0);
             return std::make_unique<FiniteFiberTAD>(V(8, 8, 2), V(9, 7, 14), Flat, Flat,
                                                     std::make_unique<CelluloseFiberProfile>(4, 2.5, 2, 1, p));
         }},
        {"ArbitraryFibre",
         [] {
             bool ok = false;
             V p(1, 0, 0);
             return std::make_unique<FiniteFiberTAD>(
                 V(2, 2, 2), V(13, 13, 13), Flat, Flat,
                 std::make_unique<ArbitraryFiberProfile>(std::vector<double>{2, 4, 3}, std::vector<double>{1, 1, 1},
                                                         std::vector<double>{100, 220}, p, ok));
         }},
        {"CurvedFibre",
         [] {
             auto f = std::make_unique<CurvedFiberTAD>(Rounded, CuttingPlane,
                                                       std::make_unique<RectangularFiberProfile>(3, 2, V(0, 0, 1)));
             f->setCuttingPlane2(V(0, 1, 0.4));
             // Each segment starts where the previous one ended, so the three form one connected
             // path with two bends.
             f->addSegment(V(2, 3, 4), V(8, 5, 6));
             f->addSegment(V(8, 5, 6), V(10, 11, 9));
             f->addSegment(V(10, 11, 9), V(4, 13, 12));
             return f;
         }},
        {"ConvexPolyhedron",
         [] {
             return std::make_unique<ConvexPolyhedronTAD>(
                 V(8, 8, 8), std::vector<V>{V(5, 0, 0), V(-4, 3, 0), V(-3, -4, 1), V(0, 1, 5), V(1, -1, -6), V(0, 0, 0)});
         }},
        {"PlanarPolyhedron",
         [] {
             return std::make_unique<PlanarPolyhedronTAD>(V(8, 8, 8), V(1, 1, 2), V(1, 0, 0), 3.0,
                                                          std::vector<double>{6, 3, 5, 2, 4},
                                                          std::vector<double>{60, 80, 70, 90});
         }},
        {"Triangle",
         [] {
             return std::make_unique<TriangleTAD>(V(8, 8, 8), V(6, 0, 1), V(-2, 5, -1), V(-4, -5, 0), 2.0,
                                                  V(0.2, 0.1, 1));
         }},
        {"Surface",
         [] {
             return std::make_unique<SurfaceTAD>(
                 PolygonList{Polygon{{V(2, 2, 8), V(14, 3, 8), V(8, 13, 10)}, V()},
                             Polygon{{V(14, 3, 8), V(2, 2, 8), V(7, 4, 2)}, V()}},
                 std::vector<double>{1.5, 2.5});
         }},
        {"GeneralFibre",
         [] {
             auto f = std::make_unique<GeneralFiberTAD>(Flat, Rounded, std::make_unique<CircularFiberProfile>(1.0));
             // The profiles agree at the joint: the radius goes from 1 to 2.5 in the first segment
             // and from 2.5 to 1.5 in the second.
             f->addSegment(V(3, 3, 3), V(9, 4, 5), std::make_unique<CircularFiberProfile>(1.0, 2.5));
             f->addSegment(V(9, 4, 5), V(12, 11, 8), std::make_unique<CircularFiberProfile>(2.5, 1.5));
             return f;
         }},
        {"UnionOfParts",
         [] {
             auto c = std::make_unique<CombinedObjectTAD>();
             // The second argument of addObject tells whether a part adds to the union (true) or
             // is cut out of it (false).
             c->addObject(std::make_unique<SphereTAD>(V(5, 5, 5), 3.0), true);
             c->addObject(std::make_unique<Cylinder>(V(9, 9, 9), V(1, 1, 1), 8.0, 1.5), true);
             return c;
         }},
        {"BoxMinusSphere",
         [] {
             auto c = std::make_unique<CombinedObjectTAD>();
             c->addObject(std::make_unique<BoxTAD>(V(8, 8, 8), V(1, 0, 0), V(0, 1, 0), 8, 8, 8, 0, 0), true);
             // The box spans 4 to 12 on each axis, so this sphere about (11, 11, 11) takes away
             // one corner and leaves the opposite one.
             c->addObject(std::make_unique<SphereTAD>(V(11, 11, 11), 4.5), false);
             return c;
         }},
        {"Intersection",
         [] {
             auto c = std::make_unique<IntersectedObjectTAD>();
             // The spheres reach from x = 2 to 12 and from 5 to 15; what they share is a lens
             // between 5 and 12.
             c->addObject(std::make_unique<SphereTAD>(V(7, 8, 8), 5.0));
             c->addObject(std::make_unique<SphereTAD>(V(10, 8, 8), 5.0));
             return c;
         }},
        {"NestedComposite",
         [] {
             // The inner union has its own position and axes. Its parts sit at y = -5 and -6,
             // outside the grid if taken literally, so they yield voxels only when that placement
             // is applied to them.
             auto inner = std::make_unique<CombinedObjectTAD>(V(2, 0, 0), 1.0, V(0, 1, 0), V(-1, 0, 0));
             inner->addObject(std::make_unique<SphereTAD>(V(7, -5, 8), 3.5), true);
             inner->addObject(std::make_unique<SphereTAD>(V(7, -6, 8), 1.5), false);
             auto outer = std::make_unique<CombinedObjectTAD>();
             outer->addObject(std::move(inner), true);
             // An unbounded fibre is acceptable here because it is subtracted: candidates come
             // from the added part, and the fibre merely removes some of them.
             outer->addObject(std::make_unique<Cylinder>(V(8, 8, 8), V(0, 1, 0), -1.0, 1.0), false);
             return outer;
         }},
    };
}

// For each shape the stack must hold exactly the voxels of the scan, without repeats and in sorted
// order, on one, three and eight threads.
TEST(Voxelizer, StacksMatchABruteForceScanForEveryObjectFamily)
{
    for (const bool periodic : {false, true}) {
        // The origin and voxel length are not trivial, so that index and
        // centre formulas are exercised.
        const Domain domain = makeDomain(16, 17, 15, periodic, 0.5, V(-1, 0.5, 0.25));
        for (const Shape& shape : shapes()) {
            // The images of an unbounded fibre are not within one period, so
            // a scan over neighbouring images is no reference for it.
            if (periodic && std::string(shape.name).find("Infinite") != std::string::npos)
                continue;
            auto object = shape.make();
            // Shapes are given in voxel units: p becomes origin + p·h.
            const V q = object->position();
            object->scale(0.5);
            // The shift presumes that scale leaves the position where it was. For q.x = 7.3 it is
            // -1 + 3.65 - 7.3 = -4.65, which moves the centre to 2.65 = -1 + 0.5 * 7.3. Both steps
            // must precede the scan, which uses the object as it then is.
            object->translate(V(-1 + 0.5 * q.x - q.x, 0.5 + 0.5 * q.y - q.y, 0.25 + 0.5 * q.z - q.z));
            const std::set<Voxel> expected = bruteForce(*object, domain, periodic);
            std::set<Voxel> first;
            for (const int threads : {1, 3, 8}) {
                Voxelizer v(nullptr, nullptr, &domain, threads);
                ASSERT_TRUE(v.addToStack(object.get())) << shape.name;
                const std::set<Voxel> got = stackOf(v);
                // got is a set, so a voxel stacked twice shows up only as a stack size larger than
                // the set.
                EXPECT_EQ(static_cast<std::size_t>(v.stackSize()), got.size()) << shape.name << " repeats";
                EXPECT_EQ(got, expected) << shape.name << (periodic ? " periodic" : "") << " threads " << threads;
                if (threads == 1)
                    first = got;
                EXPECT_EQ(got, first) << shape.name;
                // Sorted order is part of what callers get, whatever number of threads shared the
                // sampling.
                EXPECT_TRUE(std::is_sorted(v.stack().begin(), v.stack().end()));
            }
            // Guards against a vacuous match: two empty sets would be equal as well.
            EXPECT_FALSE(expected.empty()) << shape.name;
        }
    }
}

// Uses objects that cross periodic faces, so wrapped voxels produced by different threads must
// still end up once in the stack.
TEST(Voxelizer, LargeObjectsGiveTheSameStacksOnAnyNumberOfThreads)
{
    // Large enough that the sampling runs on all eight threads.
    const Domain domain = makeDomain(40, 40, 40, true);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // With radius 15.5 this sphere runs from about -12 in x and up to 54 in z, so it wraps across
    // two faces of the 40-voxel grid.
    objects.push_back(std::make_unique<SphereTAD>(V(3.3, 20.1, 38.7), 15.5));
    objects.push_back(std::make_unique<FiniteFiberTAD>(V(-5, 3, 7), V(30, 25, 33), Rounded, Flat,
                                                       std::make_unique<CircularFiberProfile>(6.0)));
    auto cut = std::make_unique<CombinedObjectTAD>();
    cut->addObject(std::make_unique<BoxTAD>(V(20, 20, 20), V(1, 1, 0), V(0, 0, 1), 30, 25, 20, 3, 2), true);
    cut->addObject(std::make_unique<SphereTAD>(V(25, 25, 25), 9.0), false);
    objects.push_back(std::move(cut));
    for (const auto& object : objects) {
        const std::set<Voxel> expected = bruteForce(*object, domain, true);
        for (const int threads : {1, 8}) {
            Voxelizer v(nullptr, nullptr, &domain, threads);
            ASSERT_TRUE(v.addToStack(object.get()));
            EXPECT_EQ(stackOf(v), expected) << object->typeName().toStdString() << " on " << threads;
            EXPECT_EQ(static_cast<std::size_t>(v.stackSize()), expected.size());
            v.clearStacks();
            // countObjectVoxels counts before wrapping. A voxel reached through two images counts
            // twice there, hence a lower bound instead of equality.
            EXPECT_GE(v.countObjectVoxels(object.get()), static_cast<std::int64_t>(expected.size()));
        }
    }
}

TEST(Voxelizer, SphereRowsMatchABruteForceScanForRandomSizesAndCentres)
{
    // Spheres are sampled as runs along z; centres on and off voxel centres,
    // radii from below half a voxel to beyond the grid, wrapped and clipped.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const bool periodic : {false, true}) {
        const Domain domain = makeDomain(14, 13, 12, periodic, 0.5, V(-1, 0.5, 0.25));
        for (int i = 0; i < 120; ++i) {
            // The domain spans -1 to 6, 0.5 to 7 and 0.25 to 6.25. The centres are drawn from
            // somewhat wider ranges, so some spheres begin outside a face.
            V c(-1.5 + 8 * unit(random), 8 * unit(random), 7 * unit(random));
            if (i % 4 == 0)  // exactly on a voxel centre
                c = V(-1 + 0.5 * (std::floor(14 * unit(random)) + 0.5), 0.5 + 0.5 * (std::floor(13 * unit(random)) + 0.5),
                      0.25 + 0.5 * (std::floor(12 * unit(random)) + 0.5));
            const double radii[] = {0.1, 0.25, 0.5, 1.0, 2.5};
            // Every third sphere takes a listed radius, every fourth sits on a voxel centre. At
            // multiples of 12 both hold, and i = 0, 12, 24, 36, 48 go through 0.1, 2.5, 1, 0.5 and
            // 0.25. With r = 0.5, one voxel length, the six neighbouring centres then lie right on
            // the surface, where a run computed with other rounding than contains would differ.
            const double r = i % 3 == 0 ? radii[i / 3 % 5] : 4.0 * unit(random);
            const SphereTAD sphere(c, r);
            const std::set<Voxel> expected = bruteForce(sphere, domain, periodic);
            for (const int threads : {1, 8}) {
                Voxelizer v(nullptr, nullptr, &domain, threads);
                ASSERT_TRUE(v.addToStack(&sphere));
                EXPECT_EQ(stackOf(v), expected) << "centre " << c.x << " " << c.y << " " << c.z << " radius " << r;
                // Wrapped candidates of a sphere wider than the period count twice.
                if (!periodic) {
                    EXPECT_EQ(v.countObjectVoxels(&sphere), static_cast<std::int64_t>(expected.size()));
                }
            }
        }
    }
}

// Fibres of a class the row sampler does not know: the voxelizer tests each
// candidate with the same inside test.
class CandidateFibre : public FiniteFiberTAD
{
public:
    using FiniteFiberTAD::FiniteFiberTAD;
};

// Deriving changes nothing but the dynamic type. RoundFibreRows::of refuses such an object, so the
// same geometry goes through the candidate-by-candidate route and can serve as the reference.
class CandidateInfiniteFibre : public InfiniteFiberTAD
{
public:
    using InfiniteFiberTAD::InfiniteFiberTAD;
};

// Everything the sampling modes yield for one object: the signed stacks of
// each thread in order, the stack, the voxel and overlap counts.
struct Sampled
{
    bool signedOk = false;
    std::vector<std::vector<VoxelCoord>> signedStacks;
    bool stackOk = false;
    std::vector<VoxelCoord> stack;
    std::int64_t objectVoxels = 0;
    std::int64_t overlap = 0;

    // The defaulted comparison includes the order of entries and their split over the threads, not
    // just the set of voxels.
    friend bool operator==(const Sampled&, const Sampled&) = default;
};

// Runs the four sampling modes on one voxelizer and empties the stacks after each stacking mode,
// so that no mode sees entries of the one before. The grid matters only to countOverlap; nothing
// is written into it.
Sampled sampleAll(const BaseTAD& object, VG& grid, const Domain& domain, int threads)
{
    Sampled out;
    Voxelizer v(&grid, nullptr, &domain, threads);
    out.signedOk = v.addToSignedStack(&object);
    for (int t = 0; t < v.numberOfThreads(); ++t)
        out.signedStacks.push_back(v.signedStack(t));
    v.clearSignedStacks();
    out.stackOk = v.addToStack(&object);
    out.stack = v.stack();
    v.clearStacks();
    out.objectVoxels = v.countObjectVoxels(&object);
    out.overlap = v.countOverlap(&object);
    return out;
}

TEST(Voxelizer, RoundFibreRowsFindTheVoxelsOfTheInsideTest)
{
    // Seeded random round fibres of every end kind, oblique and along the
    // axes, on and off voxel centres, some longer than the grid, in open and
    // periodic grids: the row sampler against testing each candidate.
    std::mt19937_64 random(44);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int ends[] = {Flat, Rounded, CuttingPlane};
    const V axes[] = {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 0), V(0, 1, -1), V(1, 1, 1), V(3, 4, 0)};
    int rowSampled = 0;
    for (const bool periodic : {false, true}) {
        const Domain domain = makeDomain(18, 16, 17, periodic, 0.5, V(-1, 0.5, 0.25));
        const double h = domain.voxelLength();
        VG grid;
        grid.resize(18, 16, 17);
        // Fills about 30 % of the grid, so that countOverlap has something to find and its result
        // depends on which voxels the fibre takes.
        for (int x = 0; x < 18; ++x)
            for (int y = 0; y < 16; ++y)
                for (int z = 0; z < 17; ++z)
                    if (unit(random) < 0.3)
                        grid.set(x, y, z, 1);
        for (int i = 0; i < 400; ++i) {
            const bool onGrid = i % 5 == 0;
            // On the grid: centre and ends on voxel centres, the radius a whole
            // number of voxels, so that many centres lie on the surface.
            V c(-1 + 9 * unit(random), 0.5 + 8 * unit(random), 0.25 + 8.5 * unit(random));
            if (onGrid)
                c = V(-1 + h * (std::floor(18 * unit(random)) + 0.5), 0.5 + h * (std::floor(16 * unit(random)) + 0.5),
                      0.25 + h * (std::floor(17 * unit(random)) + 0.5));
            // Fibres on the grid, and every third of the others, run along an axis or a simple
            // diagonal; the rest point anywhere. Normalising below makes length / 2 the true
            // distance from the centre to each end.
            V d = onGrid || i % 3 == 0 ? axes[i % 7] : V(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5);
            const double norm = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = V(d.x / norm, d.y / norm, d.z / norm);
            // On the grid the radius is 1, 2 or 3 voxels.
            const double r = onGrid ? h * (1 + i % 3) : 0.2 + 2.5 * unit(random);
            // Up to twice the grid's length.
            const double length = onGrid ? h * 2 * (1 + i % 6) : (i % 7 == 0 ? 18.0 : 0.1 + 8 * unit(random));
            const int end1 = ends[i % 3];
            // i % 3 and i / 3 % 3 together run through all nine pairs of end kinds in nine
            // consecutive fibres.
            const int end2 = ends[i / 3 % 3];
            const V n1(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5);
            const V n2(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5);
            const V p1(c.x - d.x * length / 2, c.y - d.y * length / 2, c.z - d.z * length / 2);
            const V p2(c.x + d.x * length / 2, c.y + d.y * length / 2, c.z + d.z * length / 2);
            // The parameter is a null pointer that is never dereferenced; its type alone selects
            // the class to build. Fibre and reference thus come from identical arguments and
            // differ only in class.
            const auto make = [&](auto* kind) -> std::unique_ptr<BaseTAD> {
                using Kind = std::remove_pointer_t<decltype(kind)>;
                // Unbounded fibres take centre and direction, finite ones two end points and end
                // kinds. The if constexpr is needed because the branch that isn't chosen wouldn't
                // compile for the other family.
                if constexpr (std::is_base_of_v<InfiniteFiberTAD, Kind>) {
                    return std::make_unique<Kind>(c, d, std::make_unique<CircularFiberProfile>(r));
                } else {
                    auto f = std::make_unique<Kind>(p1, p2, end1, end2, std::make_unique<CircularFiberProfile>(r));
                    f->setCuttingPlane1(n1);
                    f->setCuttingPlane2(n2);
                    return f;
                }
            };
            std::unique_ptr<BaseTAD> fibre;
            std::unique_ptr<BaseTAD> reference;
            if (i % 11 == 0) {
                fibre = make(static_cast<InfiniteFiberTAD*>(nullptr));
                reference = make(static_cast<CandidateInfiniteFibre*>(nullptr));
            } else {
                fibre = make(static_cast<FiniteFiberTAD*>(nullptr));
                reference = make(static_cast<CandidateFibre*>(nullptr));
            }
            const auto& straight = static_cast<const FiberBaseTAD&>(*fibre);
            rowSampled += RoundFibreRows::of(straight, 2, 0.0, h, 9.0).has_value() ? 1 : 0;
            // If the reference were sampled in rows too, the comparison below would test the row
            // sampler against itself.
            EXPECT_FALSE(RoundFibreRows::of(static_cast<const FiberBaseTAD&>(*reference), 2, 0.0, h, 9.0));
            // Eight threads for some of the long ones: their signed stacks
            // split the slices.
            for (const int threads : {1, 8}) {
                // Multiples of 14 are multiples of 7 as well, so off the grid these are the fibres
                // of length 18, unless they are unbounded.
                if (threads > 1 && i % 14 != 0)
                    continue;
                const Sampled expected = sampleAll(*reference, grid, domain, threads);
                const Sampled got = sampleAll(*fibre, grid, domain, threads);
                EXPECT_TRUE(got == expected) << "fibre " << i << (periodic ? " periodic" : "") << " threads " << threads
                                             << ": " << got.stack.size() << " voxels, expected " << expected.stack.size();
            }
        }
    }
    // Only cut ends nearly along the axis go the per-candidate way.
    EXPECT_GT(rowSampled, 780);
}

TEST(Voxelizer, RoundFibreRowsFollowTheInsideTestOfAFibreWithAnUnscaledDirection)
{
    // setDirection keeps the vector as given; the inside test then measures
    // with it, so the rows must not assume a unit axis.
    const Domain domain = makeDomain(12, 12, 12);
    VG grid;
    grid.resize(12, 12, 12);
    InfiniteFiberTAD fibre(V(6, 6, 6), V(0, 0, 1), std::make_unique<CircularFiberProfile>(3.0));
    CandidateInfiniteFibre reference(V(6, 6, 6), V(0, 0, 1), std::make_unique<CircularFiberProfile>(3.0));
    // The new vector has length sqrt(0.25 + 4), about 2.06. Fibre and reference get the same one,
    // so both are judged by the inside test as it behaves with that vector.
    fibre.setDirection(V(0, 0.5, 2));
    reference.setDirection(V(0, 0.5, 2));
    const Sampled expected = sampleAll(reference, grid, domain, 1);
    const Sampled got = sampleAll(fibre, grid, domain, 1);
    EXPECT_TRUE(got == expected) << got.stack.size() << " voxels, expected " << expected.stack.size();
}

TEST(Voxelizer, RoundFibreRowsOnlyForConstantCircularProfiles)
{
    const V a(1, 2, 3);
    const V b(9, 5, 4);
    // Asks only whether a row sampler can be made for the fibre; nothing is sampled in this test.
    const auto of = [](const FiberBaseTAD& f) { return RoundFibreRows::of(f, 1, 0.0, 1.0, 20.0).has_value(); };
    EXPECT_TRUE(of(FiniteFiberTAD(a, b, Rounded, Flat, std::make_unique<CircularFiberProfile>(2.0))));
    EXPECT_TRUE(of(InfiniteFiberTAD(a, b, std::make_unique<CircularFiberProfile>(2.0))));
    // Two radii make a tapered fibre, whose cross-section differs from slice to slice, so it is
    // refused although it is round.
    EXPECT_FALSE(of(FiniteFiberTAD(a, b, Flat, Flat, std::make_unique<CircularFiberProfile>(2.0, 1.0))));
    EXPECT_FALSE(
        of(FiniteFiberTAD(a, b, Flat, Flat, std::make_unique<EllipticalFiberProfile>(3, 1.5, V(1, 0, 0)))));
    EXPECT_FALSE(of(FiniteFiberTAD(a, b, Flat, Flat, std::make_unique<HollowFiberProfile>(3, 2, 1.5, 0.5))));
    // A cut end whose plane contains the axis.
    FiniteFiberTAD parallelCut(V(0, 0, 0), V(5, 0, 0), CuttingPlane, Flat, std::make_unique<CircularFiberProfile>(1.0));
    // The normal (0, 1, 0) is perpendicular to the axis along x. Such a plane has no crossing
    // point with the axis that could serve as an end, and the fibre has to be tested candidate by
    // candidate.
    parallelCut.setCuttingPlane1(V(0, 1, 0));
    EXPECT_FALSE(of(parallelCut));
}

// An object without any voxel centre is a success with an empty stack, which callers must tell
// apart from a refused object.
TEST(Voxelizer, SmallSphereHitsOnlyTheVoxelWhoseCentreItHolds)
{
    const Domain domain = makeDomain(10, 10, 10);
    Voxelizer v(nullptr, nullptr, &domain, 4);
    // This is the centre of voxel (3, 4, 5). The next centres are 1 away, beyond the radius of
    // 0.4.
    const SphereTAD onCentre(V(3.5, 4.5, 5.5), 0.4);
    ASSERT_TRUE(v.addToStack(&onCentre));
    EXPECT_EQ(stackOf(v), (std::set<Voxel>{{3, 4, 5}}));
    EXPECT_EQ(v.countObjectVoxels(&onCentre), 1);
    v.clearStacks();
    // A grid corner is sqrt(0.75), about 0.87, from the eight nearest centres, so a sphere of
    // radius 0.4 holds none of them.
    const SphereTAD onCorner(V(3, 4, 5), 0.4);
    ASSERT_TRUE(v.addToStack(&onCorner));
    EXPECT_EQ(v.stackSize(), 0);
    const SphereTAD outside(V(-5, 4, 5), 2);
    EXPECT_TRUE(v.addToStack(&outside));
    EXPECT_EQ(v.stackSize(), 0);
}

TEST(Voxelizer, PeriodicAxesWrapAndLongObjectsAreStackedOnce)
{
    const Domain domain = makeDomain(10, 10, 10, true);
    Voxelizer v(nullptr, nullptr, &domain, 2);
    // Along x the centres at -0.5, 0.5 and 1.5 are within the radius of 1, the outer two exactly
    // on the surface. The one at -0.5 wraps to index 9.
    const SphereTAD crossing(V(0.5, 5.5, 5.5), 1.0);
    ASSERT_TRUE(v.addToStack(&crossing));
    const std::set<Voxel> got = stackOf(v);
    EXPECT_TRUE(got.count({9, 5, 5}) && got.count({0, 5, 5}) && got.count({1, 5, 5}));
    v.clearStacks();

    // 30 voxels long along a periodic axis of 10: every voxel of the row once
    // in the stack, 31 centres counted unwrapped.
    const Cylinder longFibre(V(5.5, 5.5, 5.5), V(1, 0, 0), 30.0, 0.3);
    ASSERT_TRUE(v.addToStack(&longFibre));
    EXPECT_EQ(v.stackSize(), 10);
    v.clearStacks();
    EXPECT_EQ(v.countObjectVoxels(&longFibre), 31);

    // An unbounded fibre covers the main axis whatever its position on it.
    const Cylinder infinite(V(105.5, 2.5, 2.5), V(1, 0, 0), -1.0, 0.3);
    ASSERT_TRUE(v.addToStack(&infinite));
    EXPECT_EQ(v.stackSize(), 10);
    v.clearStacks();
    // Signed stacks hold unwrapped coordinates, and an endless fibre has no finite list of those,
    // so it is refused here although addToStack takes it.
    EXPECT_FALSE(v.addToSignedStack(&infinite));
}

TEST(Voxelizer, SquareFibreTurnedByFortyFiveDegreesKeepsItsCornerVoxels)
{
    // The corners lie on the y and z axes of the slice, 2 + 7e-10 from the
    // fibre axis, so the voxel centres at distance 2 are just inside; a
    // sampling bound below the half diagonal would skip them.
    const Domain domain = makeDomain(12, 12, 12);
    const double side = 2 * std::sqrt(2.0) + 1e-9;
    // The reference vector (0, 1, 1) turns the square by 45 degrees about its axis along x. Half
    // the diagonal is side / sqrt(2) = 2 + 7e-10.
    const FiniteFiberTAD fibre(V(1, 5.5, 5.5), V(11, 5.5, 5.5), Flat, Flat,
                               std::make_unique<RectangularFiberProfile>(side, side, V(0, 1, 1)));
    // Makes sure first that the inside test itself accepts a corner centre; otherwise the sampling
    // could not be held to it.
    ASSERT_TRUE(fibre.contains(V(5.5, 7.5, 5.5)));
    Voxelizer v(nullptr, nullptr, &domain, 2);
    ASSERT_TRUE(v.addToStack(&fibre));
    const std::set<Voxel> got = stackOf(v);
    // The fibre axis is at 5.5 in y and z, so centres 2 away on either side have the indices 7 and
    // 3.
    EXPECT_TRUE(got.count({5, 7, 5}) && got.count({5, 3, 5}) && got.count({5, 5, 7}) && got.count({5, 5, 3}));
    EXPECT_EQ(got, bruteForce(fibre, domain, false));
}

TEST(Voxelizer, CompositeCandidatesComeOnlyFromItsAddedOrFirstPart)
{
    const Domain domain = makeDomain(12, 12, 12);
    Voxelizer v(nullptr, nullptr, &domain, 3);
    // A subtractive part reaching outside the box adds no voxels.
    CombinedObjectTAD cut;
    // The box spans 4 to 8. Its corners are sqrt(12), about 3.46, from the centre, so the
    // subtracted sphere of radius 5 swallows it whole, and what the sphere has beyond the box must
    // not appear.
    cut.addObject(std::make_unique<BoxTAD>(V(6, 6, 6), V(1, 0, 0), V(0, 1, 0), 4, 4, 4, 0, 0), true);
    cut.addObject(std::make_unique<SphereTAD>(V(6, 6, 6), 5.0), false);
    ASSERT_TRUE(v.addToStack(&cut));
    EXPECT_EQ(v.stackSize(), 0);
    // Signed candidates before a composite's own sampling stay untouched.
    const SphereTAD earlier(V(1.5, 1.5, 1.5), 0.4);
    // Leaves exactly one signed entry, voxel (1, 1, 1). The total further down is therefore one
    // more than the voxels of the intersection.
    ASSERT_TRUE(v.addToSignedStack(&earlier));
    IntersectedObjectTAD both;
    both.addObject(std::make_unique<SphereTAD>(V(6, 6, 6), 2.0));
    both.addObject(std::make_unique<SphereTAD>(V(7, 6, 6), 2.0));
    ASSERT_TRUE(v.addToSignedStack(&both));
    // The entries are spread over the per-thread stacks, so just their sum has a fixed value.
    std::size_t total = 0;
    for (int t = 0; t < v.numberOfThreads(); ++t)
        total += v.signedStack(t).size();
    const Domain sameDomain = domain;
    EXPECT_EQ(total, 1 + bruteForce(both, sameDomain, false).size());

    Stranger stranger;
    // An object of unknown family is reported differently by each call: addToStack returns false,
    // checkOverlap returns true while no check is set, and the voxel count is 0.
    EXPECT_FALSE(v.addToStack(&stranger));
    EXPECT_TRUE(v.checkOverlap(&stranger));
    EXPECT_EQ(v.countObjectVoxels(&stranger), 0);
    CombinedObjectTAD withStranger;
    withStranger.addObject(std::make_unique<Stranger>(), true);
    // A composite whose added part can't be sampled fails as a whole instead of counting as empty.
    EXPECT_FALSE(v.addToStack(&withStranger));
    EXPECT_EQ(v.stackSize(), 0);
}

TEST(Voxelizer, RefusesGridsAndObjectsBeyondTheIndexRange)
{
    // Voxel indices are stored in 16 signed bits, so the constructor throws for an axis of 32768
    // voxels and accepts 32767.
    const Domain big = makeDomain(32768, 1, 1);
    EXPECT_THROW(Voxelizer(nullptr, nullptr, &big, 1), std::invalid_argument);
    const Domain largest = makeDomain(32767, 1, 1);
    EXPECT_NO_THROW(Voxelizer(nullptr, nullptr, &largest, 1));

    const Domain domain = makeDomain(10, 10, 10, true);
    Voxelizer v(nullptr, nullptr, &domain, 2);
    // On a periodic axis the index isn't clamped to the grid. Centre 40000.5 means index 40000
    // before wrapping, which 16 bits can't hold, so the object is refused rather than wrapped
    // wrongly.
    const SphereTAD far(V(40000.5, 5, 5), 1.0);
    EXPECT_FALSE(v.addToStack(&far));
    EXPECT_EQ(v.stackSize(), 0);
    const Cylinder tilted(V(5, 5, 5), V(1, 0.9, 0), 80000.0, 1.0);
    EXPECT_FALSE(v.addToStack(&tilted));
    CombinedObjectTAD holder;
    // The part that could be sampled is the subtracted one. It supplies no candidates, so the
    // failing added part decides.
    holder.addObject(std::make_unique<SphereTAD>(V(40000.5, 5, 5), 1.0), true);
    holder.addObject(std::make_unique<SphereTAD>(V(5, 5, 5), 0.5), false);
    EXPECT_FALSE(v.addToStack(&holder));

    // A nested union stops at its first failing part. Taking the candidates
    // it gave up to there would drop the sphere after it and still succeed;
    // the composite is refused, as the union alone is.
    auto nested = std::make_unique<CombinedObjectTAD>();
    nested->addObject(std::make_unique<SphereTAD>(V(40000.5, 5, 5), 1.0), true);
    nested->addObject(std::make_unique<SphereTAD>(V(5, 5, 5), 2.0), true);
    EXPECT_FALSE(v.addToStack(nested.get()));
    CombinedObjectTAD outer;
    outer.addObject(std::move(nested), true);
    outer.addObject(std::make_unique<SphereTAD>(V(0.5, 0.5, 0.5), 0.4), false);
    EXPECT_FALSE(v.addToStack(&outer));
    // Refused objects must leave no partial results, neither in the stack nor in the signed
    // per-thread stacks.
    EXPECT_EQ(v.stackSize(), 0);
    for (int t = 0; t < v.numberOfThreads(); ++t)
        EXPECT_TRUE(v.signedStack(t).empty());
    // Unnested, the endless fibre only yields no candidates.
    CombinedObjectTAD flat;
    flat.addObject(std::make_unique<Cylinder>(V(5, 5, 5), V(1, 0, 0), -1.0, 1.0), true);
    flat.addObject(std::make_unique<SphereTAD>(V(5, 5, 5), 2.0), true);
    // This sphere removes voxel (0, 0, 0) at most, which the sphere about (5, 5, 5) doesn't hold.
    // Its effect is to make the composite one with a subtracted part, without changing the count.
    flat.addObject(std::make_unique<SphereTAD>(V(0.5, 0.5, 0.5), 0.4), false);
    ASSERT_TRUE(v.addToStack(&flat));
    EXPECT_EQ(v.stackSize(), static_cast<std::int64_t>(bruteForce(SphereTAD(V(5, 5, 5), 2.0), domain, true).size()));
}

TEST(Voxelizer, ObjectsFarOutsideAClosedDomainYieldNoVoxels)
{
    // Only the indices left after clamping to a closed domain must fit in 16
    // bits: an object beyond a face takes nothing, however far away.
    const Domain domain = makeDomain(10, 10, 10);
    Voxelizer v(nullptr, nullptr, &domain, 2);
    // The same sphere is refused on a periodic domain in the test above; here clamping leaves it
    // no index at all, and the call succeeds with an empty stack.
    const SphereTAD far(V(40000.5, 5, 5), 1.0);
    const Cylinder farAlong(V(50000, 5, 5), V(1, 0, 0), 10.0, 1.0);
    const Cylinder farBeside(V(5, 50000, 5), V(1, 0, 0), 10.0, 1.0);
    const Cylinder longAndAside(V(5, 5, 5), V(1, 0.9, 0), 80000.0, 1.0);
    for (const BaseTAD* object : std::initializer_list<const BaseTAD*>{&far, &farAlong, &farBeside}) {
        EXPECT_TRUE(v.addToStack(object)) << object->typeName().toStdString();
        EXPECT_EQ(v.stackSize(), 0);
        EXPECT_TRUE(v.checkOverlap(object));
        EXPECT_EQ(v.countObjectVoxels(object), 0);
    }
    // Its slices inside the domain are taken as for a short fibre.
    ASSERT_TRUE(v.addToStack(&longAndAside));
    const std::int64_t taken = v.stackSize();
    v.clearStacks();
    // Half of 40 along (1, 0.9) reaches about 14.9 in x and 13.4 in y, beyond the faces 5 away.
    // Both fibres therefore cross the whole domain, and their ends can't change the count.
    const Cylinder shortOne(V(5, 5, 5), V(1, 0.9, 0), 40.0, 1.0);
    ASSERT_TRUE(v.addToStack(&shortOne));
    EXPECT_GT(taken, 0);
    EXPECT_EQ(v.stackSize(), taken);
}

TEST(Voxelizer, ExceptionInASamplingThreadReachesTheCaller)
{
    // Large enough to run on several threads; the failing centres lie in
    // the block of one of them.
    const Domain domain = makeDomain(40, 40, 40);
    Voxelizer v(nullptr, nullptr, &domain, 8);
    // The sphere spans x from 4 to 36 and so includes the failing slice at 5.5.
    const FailingSphere sphere(V(20, 20, 20), 16.0);
    EXPECT_THROW(v.addToStack(&sphere), std::runtime_error);
    // After the exception the stack is empty and the voxelizer usable: the next object samples
    // normally. Entries kept from the failed object would otherwise be written with a later one.
    EXPECT_EQ(v.stackSize(), 0);
    const SphereTAD fine(V(6, 6, 6), 1.0);
    EXPECT_TRUE(v.addToStack(&fine));
}

// --- writing, overlap modes and statistics ---

struct Grids
{
    // Both grids start empty and have the size of the domain. Voxelizers are given the addresses
    // of these members, so a Grids object must outlive the voxelizers made on it. The default of
    // 10 per axis gives the 1000 voxels that the expected counts refer to.
    explicit Grids(int n = 10, bool periodic = false) : domain(makeDomain(n, n, n, periodic)), labels(n, n, n)
    {
        vg.resize(n, n, n);
    }
    Domain domain;
    VG vg;
    VG32 labels;
};

// The spheres overlap between their centres at x = 4 and 6. Voxel (5, 5, 5) lies in both, (7, 5,
// 5) in b alone; the checks below rely on these two.
TEST(Voxelizer, OverlapModesDecideTheSharedVoxels)
{
    const SphereTAD a(V(4, 5, 5), 2.0);
    const SphereTAD b(V(6, 5, 5), 2.0);
    Grids g;
    const Voxelizer probe(nullptr, nullptr, &g.domain, 1);
    // The shared voxels come from the inside tests, not from the voxelizer under test. onlyA and
    // onlyB are what remains of each sphere, so the three numbers don't overlap.
    const std::int64_t shared = static_cast<std::int64_t>([&] {
        std::set<Voxel> sa = bruteForce(a, g.domain, false), sb = bruteForce(b, g.domain, false), both;
        for (const Voxel& x : sa)
            if (sb.count(x))
                both.insert(x);
        return both.size();
    }());
    const std::int64_t onlyA = static_cast<std::int64_t>(bruteForce(a, g.domain, false).size()) - shared;
    const std::int64_t onlyB = static_cast<std::int64_t>(bruteForce(b, g.domain, false).size()) - shared;
    ASSERT_GT(shared, 0);
    struct Case
    {
        // Material of a shared voxel after writing 1 and then 2: mode 0 combines the bits to 3,
        // mode 1 takes the newer 2, mode 2 keeps the older 1, and mode 3 writes the given
        // material, which is 2 by default.
        int mode;
        int sharedMaterial;
    } cases[] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}};
    for (const Case& c : cases) {
        Grids grids;
        Voxelizer v(&grids.vg, nullptr, &grids.domain, 4);
        v.setOverlapMode(c.mode);
        ASSERT_TRUE(v.addToVG(&a, 1, 1));
        ASSERT_TRUE(v.addToVG(&b, 2, 2));
        EXPECT_EQ(grids.vg.get(5, 5, 5), c.sharedMaterial) << c.mode;
        // When the shared material equals that of one sphere, its unshared voxels belong to the
        // same count: in mode 1, material 2 has shared + onlyB voxels, while in mode 0 material 3
        // has just the shared ones.
        EXPECT_EQ(v.materialCount(c.sharedMaterial), shared + (c.sharedMaterial == 1 ? onlyA : 0) +
                                                         (c.sharedMaterial == 2 ? onlyB : 0))
            << c.mode;
        EXPECT_EQ(v.materialCount(0), 1000 - onlyA - onlyB - shared);
        EXPECT_EQ(v.solidVoxelCount(), onlyA + onlyB + shared);
        if (c.mode == 0) {
            // A voxel with two material bits counts half for each of them, so the fractions over
            // the bits add up to the solid fraction. Bit 0 stands for material 1 and bit 1 for
            // material 2; index 4 is past the four bits and gives 0.
            EXPECT_DOUBLE_EQ(v.bitMaterialFraction(0), (onlyA + shared / 2.0) / 1000.0);
            EXPECT_DOUBLE_EQ(v.bitMaterialFraction(1), (onlyB + shared / 2.0) / 1000.0);
            EXPECT_NEAR(v.bitMaterialSolidFraction(), v.solidVolumeFraction(), 1e-15);
            EXPECT_EQ(v.bitMaterialFraction(4), 0.0);
        }
    }

    // Mode 3 gives shared voxels the default given material 2, whatever
    // the new object brings; its own voxels keep its material.
    {
        Grids grids;
        Voxelizer v(&grids.vg, nullptr, &grids.domain, 2);
        v.setOverlapMode(3);
        ASSERT_TRUE(v.addToVG(&a, 1, 1));
        // The new object brings material 4, so the shared voxels show whether the given material 2
        // or the object's own wins.
        ASSERT_TRUE(v.addToVG(&b, 4, 2));
        EXPECT_EQ(grids.vg.get(5, 5, 5), 2);
        EXPECT_EQ(grids.vg.get(7, 5, 5), 4);
        EXPECT_EQ(v.materialCount(2), shared);
        EXPECT_EQ(v.materialCount(4), onlyB);
    }

    // Mode 4 counts the covering objects and saturates at 15.
    Grids grids;
    Voxelizer v(&grids.vg, nullptr, &grids.domain, 2);
    v.setOverlapMode(4);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(v.addToVG(&a, 1, 1));
    EXPECT_EQ(grids.vg.get(4, 5, 5), 3);
    // Three earlier writes and these twenty would make 23, which stays at 15.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(v.addToVG(&a, 1, 1));
    EXPECT_EQ(grids.vg.get(4, 5, 5), 15);
    EXPECT_EQ(v.materialCount(15), onlyA + shared);
    // Removal lowers each voxel by one, an empty one stays empty.
    v.removeFromVG(&a, 1, 1);
    EXPECT_EQ(grids.vg.get(4, 5, 5), 14);
    v.removeFromVG(&b, 1, 1);
    EXPECT_EQ(grids.vg.get(5, 5, 5), 13);
    EXPECT_EQ(grids.vg.get(7, 5, 5), 0);
    EXPECT_EQ(v.materialCount(0), 1000 - onlyA - shared);

    // Mode 3 with material 0 writes nothing; IDs above 15 are refused.
    Voxelizer given(&grids.vg, nullptr, &grids.domain, 2);
    given.setOverlapMode(3);
    // Material 0 is accepted and writes nothing, whereas 16 is refused with false. An invalid
    // given material refuses even an object whose own material is in range.
    EXPECT_TRUE(given.addToVG(&b, 0, 5));
    EXPECT_EQ(grids.vg.get(7, 5, 5), 0);
    EXPECT_FALSE(given.addToVG(&b, 16, 5));
    given.setGivenMaterial(16);
    EXPECT_FALSE(given.addToVG(&b, 1, 5));
    EXPECT_EQ(grids.vg.get(7, 5, 5), 0);
}

TEST(Voxelizer, LabelHandlingAndOverwrittenCount)
{
    const SphereTAD a(V(4, 5, 5), 2.0);
    const SphereTAD b(V(6, 5, 5), 2.0);
    struct Case
    {
        // Label of a shared voxel after writing 1 and then 2: handling 0 lets the newer label
        // overwrite, 1 keeps the older one, and 2 writes the overlap label, set to 7 here.
        int handling;
        std::uint32_t sharedLabel;
    } cases[] = {{0, 2}, {1, 1}, {2, 7}};
    for (const Case& c : cases) {
        Grids g;
        Voxelizer v(nullptr, &g.labels, &g.domain, 3);
        v.setOverlapHandling(c.handling);
        v.setOverlapLabel(7);
        ASSERT_TRUE(v.addToVG(&a, 1, 1));
        EXPECT_EQ(v.overwrittenLabels(), 0u);
        ASSERT_TRUE(v.addToVG(&b, 1, 2));
        EXPECT_EQ(g.labels.get(5, 5, 5), c.sharedLabel);
        if (c.handling == 0) {
            EXPECT_GT(v.overwrittenLabels(), 0u);
            // The count is per object: one over empty voxels overwrites none.
            const SphereTAD apart(V(5, 5, 8.5), 1.0);
            ASSERT_TRUE(v.addToVG(&apart, 1, 3));
            EXPECT_EQ(v.overwrittenLabels(), 0u);
        }
        // Without a material grid, entry 0 counts the empty label voxels.
        std::int64_t empty = 0;
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 10; ++z)
                    empty += g.labels.get(x, y, z) == 0;
        // The expected number is counted directly in the label grid, as this voxelizer has no
        // material grid to take it from.
        EXPECT_EQ(v.materialCount(0), empty);
        EXPECT_DOUBLE_EQ(v.solidVolumeFraction(), 1.0 - empty / 1000.0);
    }
}

// The grid stores unsigned values, while labels that stand for a set of objects are negative. The
// cast turns 0xFFFFFFFE back into -2.
std::int32_t labelAt(const VG32& grid, int x, int y, int z)
{
    return static_cast<std::int32_t>(grid.get(x, y, z));
}

TEST(Voxelizer, LabelPairsStandForTheSetOfObjectsOverAVoxel)
{
    Grids g;
    Voxelizer v(&g.vg, &g.labels, &g.domain, 4);
    v.setOverlapHandling(3);
    // With radius 1 about a grid corner each of the first two spheres holds eight voxels. The
    // first takes x = 3 and 4, the second x = 4 and 5, so they share the four with x = 4. The
    // third holds voxel (5, 5, 5) alone.
    const SphereTAD one(V(4, 5, 5), 1.0);
    const SphereTAD two(V(5, 5, 5), 1.0);
    const SphereTAD three(V(5.5, 5.5, 5.5), 0.2);
    ASSERT_TRUE(v.addToVG(&one, 1, 1));
    ASSERT_TRUE(v.addToVG(&two, 1, 2));
    // Pair labels are numbered downwards from -2. A pair made while adding lists the new label,
    // the label found in the voxel and the label that stands for both: {2, 1, -2}.
    EXPECT_EQ(labelAt(g.labels, 4, 5, 5), -2);
    EXPECT_EQ(labelAt(g.labels, 3, 5, 5), 1);
    EXPECT_EQ(labelAt(g.labels, 5, 5, 5), 2);
    ASSERT_TRUE(v.addToVG(&three, 1, 3));
    EXPECT_EQ(labelAt(g.labels, 5, 5, 5), -3);
    ASSERT_EQ(v.labelPairs().size(), 2u);
    EXPECT_EQ(v.labelPairs()[0], (LabelPair{2, 1, -2}));
    EXPECT_EQ(v.labelPairs()[1], (LabelPair{3, 2, -3}));
    // Object 1 again over a voxel that already includes it keeps its label.
    ASSERT_TRUE(v.addToVG(&one, 1, 1));
    EXPECT_EQ(labelAt(g.labels, 4, 5, 5), -2);

    std::vector<std::int32_t> set;
    // Resolves a pair label into its object labels. A plain label such as 3 isn't a pair and gives
    // false.
    EXPECT_TRUE(v.expandLabel(-3, set));
    EXPECT_EQ(set, (std::vector<std::int32_t>{3, 2}));
    std::int32_t found = 0;
    // The order asked for doesn't matter: {1, 2} finds the pair stored as {2, 1}. A set without a
    // pair returns false and resets the output to 0.
    EXPECT_TRUE(v.findPairLabel({1, 2}, found));
    EXPECT_EQ(found, -2);
    EXPECT_FALSE(v.findPairLabel({1, 3}, found));
    EXPECT_EQ(found, 0);
    set.clear();
    EXPECT_FALSE(v.expandLabel(3, set));
}

TEST(Voxelizer, RemovingAnObjectRestoresTheLabelsOfTheOthers)
{
    // Objects 1 and 2 share voxels: removing 1 gives them back to 2.
    {
        Grids g;
        Voxelizer v(nullptr, &g.labels, &g.domain, 2);
        v.setOverlapHandling(3);
        const SphereTAD one(V(4, 5, 5), 1.0);
        const SphereTAD two(V(5, 5, 5), 1.0);
        ASSERT_TRUE(v.addToVG(&one, 1, 1));
        ASSERT_TRUE(v.addToVG(&two, 1, 2));
        const std::int64_t emptyBefore = v.materialCount(0);
        // removeFromVG takes the label before the material, the reverse of addToVG. In voxels held
        // by both, the pair label gives way to the label that remains; a voxel of object 1 alone
        // becomes empty.
        v.removeFromVG(&one, 1, 1);
        EXPECT_EQ(labelAt(g.labels, 4, 5, 5), 2);
        EXPECT_EQ(labelAt(g.labels, 3, 5, 5), 0);
        EXPECT_EQ(labelAt(g.labels, 5, 5, 5), 2);
        // A pair that no voxel uses any more is dropped from the list.
        EXPECT_TRUE(v.labelPairs().empty());
        // The four voxels of object 1 alone are empty again.
        EXPECT_EQ(v.materialCount(0), emptyBefore + 4);
    }
    // Three objects over one voxel: removing the middle one.
    {
        Grids g;
        Voxelizer v(nullptr, &g.labels, &g.domain, 2);
        v.setOverlapHandling(3);
        const SphereTAD dot(V(5.5, 5.5, 5.5), 0.3);
        // All three writes hit the single voxel (5, 5, 5), whose label goes from 1 to -2 for {2,
        // 1} and to -3 for {3, -2}.
        ASSERT_TRUE(v.addToVG(&dot, 1, 1));
        ASSERT_TRUE(v.addToVG(&dot, 1, 2));
        ASSERT_TRUE(v.addToVG(&dot, 1, 3));
        EXPECT_EQ(labelAt(g.labels, 5, 5, 5), -3);
        v.removeFromVG(&dot, 2, 1);
        // What remains is the set {1, 3}, which had no label yet. It gets the next number, -4; the
        // numbers of the dropped pairs aren't used again.
        EXPECT_EQ(labelAt(g.labels, 5, 5, 5), -4);
        ASSERT_EQ(v.labelPairs().size(), 1u);
        EXPECT_EQ(v.labelPairs()[0], (LabelPair{3, 1, -4}));
        v.removeFromVG(&dot, 3, 1);
        // One object left needs no pair, so the voxel returns to that object's plain label.
        EXPECT_EQ(labelAt(g.labels, 5, 5, 5), 1);
        EXPECT_TRUE(v.labelPairs().empty());
    }
    // Four over one voxel: without 2, the set {1, 3} gets a new pair label,
    // and {1, 3, 4} is built on it from the label found for {1, 3}.
    {
        Grids g;
        Voxelizer v(nullptr, &g.labels, &g.domain, 2);
        v.setOverlapHandling(3);
        const SphereTAD dot(V(5.5, 5.5, 5.5), 0.3);
        for (std::int32_t label = 1; label <= 4; ++label)
            ASSERT_TRUE(v.addToVG(&dot, 1, label));
        ASSERT_EQ(labelAt(g.labels, 5, 5, 5), -4);
        v.removeFromVG(&dot, 2, 1);
        EXPECT_EQ(labelAt(g.labels, 5, 5, 5), -6);
        // The chain was -2 = {2, 1}, -3 = {3, -2}, -4 = {4, -3}. Without 2 it is rebuilt from the
        // inside: {3, 1} becomes -5, then -5 joined with 4 becomes -6.
        EXPECT_EQ(v.labelPairs(), (std::vector<LabelPair>{{3, 1, -5}, {-5, 4, -6}}));
    }
    // Material removal: only the object's own material is cleared in mode 0.
    {
        Grids g;
        Voxelizer v(&g.vg, &g.labels, &g.domain, 2);
        const SphereTAD a(V(4, 5, 5), 2.0);
        const SphereTAD b(V(6, 5, 5), 2.0);
        ASSERT_TRUE(v.addToVG(&a, 1, 1));
        ASSERT_TRUE(v.addToVG(&b, 2, 2));
        // Taken by value before the removal, so the object count can be compared afterwards.
        const VoxelStacks before = v.getStacks();
        v.removeFromVG(&b, 2, 2);
        // A shared voxel holds 3, which isn't b's material 2, and is left as it is. Voxels of b
        // alone hold exactly 2 and are cleared.
        EXPECT_EQ(g.vg.get(5, 5, 5), 3);
        EXPECT_EQ(g.vg.get(7, 5, 5), 0);
        EXPECT_EQ(v.materialCount(2), 0);
        EXPECT_EQ(v.getStacks().objectCount(), before.objectCount() - 1);
        // The arguments are axis and slice index. Slice x = 7 was touched by b alone and drops to
        // 0; slice x = 4 was touched by both and keeps the count of a.
        EXPECT_EQ(v.getStacks().sliceCount(0, 7), 0u);
        EXPECT_EQ(v.getStacks().sliceCount(0, 4), 1u);
    }
}

TEST(Voxelizer, SliceStatisticsCountEachObjectOncePerSlice)
{
    Grids g;
    Voxelizer v(&g.vg, nullptr, &g.domain, 3);
    const SphereTAD a(V(5, 5, 5), 2.0);
    ASSERT_TRUE(v.addToVG(&a, 1, 1));
    ASSERT_TRUE(v.addToVG(&a, 1, 1));
    VoxelStacks s = v.getStacks();
    EXPECT_EQ(s.objectCount(), 2);
    // Adding the sphere twice counts two objects, and every slice it touches gets one per object,
    // however many voxels lie in it. Slice z = 0 is untouched, index 10 is past the grid and axis
    // 3 doesn't exist; these give 0 instead of an error.
    EXPECT_EQ(s.sliceCount(0, 5), 2u);
    EXPECT_EQ(s.sliceCount(2, 0), 0u);
    EXPECT_EQ(s.sliceCount(1, 10), 0u);
    EXPECT_EQ(s.sliceCount(3, 0), 0u);
    // A voxel-free object is not counted; nor is one written without statistics.
    const SphereTAD outside(V(50, 5, 5), 1.0);
    ASSERT_TRUE(v.addToVG(&outside, 1, 1));
    v.countStatistics = false;
    // With statistics off the object is still written, but neither the object count nor the slice
    // counts move.
    ASSERT_TRUE(v.addToVG(&a, 2, 1));
    EXPECT_EQ(v.getStacks().objectCount(), 2);
    EXPECT_EQ(v.getStacks().sliceCount(0, 5), 2u);
    // Material counts still follow the writes: 1 | 2 over the first sphere.
    EXPECT_EQ(v.materialCount(3), v.countObjectVoxels(&a));

    VoxelStacks total(10, 10, 10);
    // add leaves its argument as it was, so adding s a second time doubles the counts from 2 to 4.
    // addAndClear empties it, as the check of xCounts shows.
    total.add(s);
    total.addAndClear(s);
    EXPECT_EQ(total.objectCount(), 4);
    EXPECT_EQ(total.sliceCount(0, 5), 4u);
    EXPECT_TRUE(s.xCounts().empty());
    VoxelStacks taken;
    // assign takes the counts over and leaves the source empty, with no objects and no slice
    // lists.
    taken.assign(total);
    EXPECT_EQ(taken.sliceCount(0, 5), 4u);
    EXPECT_EQ(total.objectCount(), 0);
    EXPECT_TRUE(total.zCounts().empty());
}

// --- overlap checks and counts ---

TEST(Voxelizer, IsolationNeighbourhoodSizes)
{
    const Domain cube = makeDomain(8, 8, 8);
    // A grid of one layer along z has a flat neighbourhood, so the same distance gives fewer
    // offsets than in the cube.
    const Domain flat = makeDomain(8, 8, 1);
    Voxelizer v3(nullptr, nullptr, &cube, 1);
    Voxelizer v2(nullptr, nullptr, &flat, 1);
    const struct
    {
        // The offsets are the whole-voxel steps no longer than the distance, the voxel itself
        // included. Distance 1 gives 1 + 6 = 7 in the cube and 1 + 4 = 5 in the layer; 1.5 adds
        // the steps of length 1.41 but not the corners at 1.73, so 19 and 9. The sign doesn't
        // change the size: -2 gives the same as 2.
        double d;
        std::size_t cube, flat;
    } cases[] = {{0.5, 1, 1}, {1, 7, 5}, {1.5, 19, 9}, {2, 33, 13}, {2.5, 81, 21}, {3, 123, 29}, {-2, 33, 13}};
    for (const auto& c : cases) {
        v3.setIsolationDistance(c.d);
        v2.setIsolationDistance(c.d);
        EXPECT_EQ(v3.neighbourOffsets().size(), c.cube) << c.d;
        EXPECT_EQ(v2.neighbourOffsets().size(), c.flat) << c.d;
    }
}

TEST(Voxelizer, OverlapChecksRejectWholeObjects)
{
    Grids g;
    g.vg.set(5, 5, 5, 1);
    Voxelizer v(&g.vg, nullptr, &g.domain, 4);
    // Against the solid voxel (5, 5, 5), faceTouch takes its neighbour (6, 5, 5) at distance 1,
    // edgeTouch takes (6, 6, 5) at 1.41, and onIt covers the voxel together with its six face
    // neighbours.
    const SphereTAD faceTouch(V(6.5, 5.5, 5.5), 0.4);
    const SphereTAD edgeTouch(V(6.5, 6.5, 5.5), 0.4);
    const SphereTAD onIt(V(5.5, 5.5, 5.5), 1.2);
    // Without an overlap check set, touching material is no reason to reject.
    EXPECT_TRUE(v.checkOverlap(&onIt));
    v.setOverlapCheck(1);
    EXPECT_FALSE(v.checkOverlap(&onIt));
    EXPECT_TRUE(v.checkOverlap(&faceTouch));
    // One occupied voxel rejects the whole object: (4, 5, 5) was free and still isn't written, and
    // the candidates are gone from the stack.
    EXPECT_FALSE(v.addToVG(&onIt, 2, 1));
    EXPECT_EQ(g.vg.get(4, 5, 5), 0);
    EXPECT_EQ(v.stackSize(), 0);

    v.setOverlapCheck(2);
    v.setIsolationDistance(1);
    // Mode 2 also looks at neighbours within the isolation distance. At distance 1 the face
    // neighbour is too near and the edge neighbour is not; at 0.5 only the voxel itself is looked
    // at, so the check behaves like mode 1 here.
    EXPECT_FALSE(v.checkOverlap(&faceTouch));
    EXPECT_TRUE(v.checkOverlap(&edgeTouch));
    v.setIsolationDistance(0.5);
    EXPECT_TRUE(v.checkOverlap(&faceTouch));
    EXPECT_FALSE(v.checkOverlap(&onIt));
    // A negative distance lets an object reach into material while an empty
    // voxel is near.
    v.setIsolationDistance(-1);
    // The voxel holds material, but its neighbours are empty, so the check passes. In the full
    // grid below there is no empty voxel within the distance, and the same check fails.
    EXPECT_TRUE(v.checkVoxel(5, 5, 5));
    VG full;
    full.resize(10, 10, 10);
    full.fillMaterial1();
    Voxelizer inside(&full, nullptr, &g.domain, 1);
    inside.setOverlapCheck(2);
    inside.setIsolationDistance(-1);
    EXPECT_FALSE(inside.checkVoxel(5, 5, 5));

    // Neighbours beyond a non-periodic face are ignored, across a periodic one they wrap.
    Grids edge;
    // Voxel (9, 0, 0) is nine steps from (0, 0, 0) inside the grid, but just one across the face
    // when x is periodic.
    edge.vg.set(9, 0, 0, 1);
    Voxelizer closed(&edge.vg, nullptr, &edge.domain, 1);
    closed.setOverlapCheck(2);
    closed.setIsolationDistance(1);
    EXPECT_TRUE(closed.checkVoxel(0, 0, 0));
    Grids ring(10, true);
    ring.vg.set(9, 0, 0, 1);
    Voxelizer wrapped(&ring.vg, nullptr, &ring.domain, 1);
    wrapped.setOverlapCheck(2);
    wrapped.setIsolationDistance(1);
    EXPECT_FALSE(wrapped.checkVoxel(0, 0, 0));

    VG mask;
    mask.resize(10, 10, 10);
    mask.set(2, 2, 2, 3);
    v.setOverlapCheck(3);
    v.setCheckMask(&mask);
    // Mode 3 looks at the mask instead of the grid: onIt covers solid material and passes, onMask
    // covers the marked voxel (2, 2, 2) and fails although the grid is empty there.
    EXPECT_TRUE(v.checkOverlap(&onIt));
    const SphereTAD onMask(V(2.5, 2.5, 2.5), 1.0);
    EXPECT_FALSE(v.checkOverlap(&onMask));

    Voxelizer noGrid(nullptr, nullptr, &g.domain, 1);
    noGrid.setOverlapCheck(1);
    // With no grid there is nothing to overlap, so the check passes.
    EXPECT_TRUE(noGrid.checkOverlap(&onIt));
}

TEST(Voxelizer, CountsOverlapAndObjectVoxels)
{
    Grids g;
    Voxelizer v(&g.vg, &g.labels, &g.domain, 4);
    const SphereTAD a(V(4, 5, 5), 2.0);
    const SphereTAD b(V(6, 5, 5), 2.0);
    EXPECT_EQ(v.countOverlap(&a), 0);
    ASSERT_TRUE(v.addToVG(&a, 1, 1));
    std::set<Voxel> sa = bruteForce(a, g.domain, false), sb = bruteForce(b, g.domain, false);
    std::int64_t shared = 0;
    for (const Voxel& x : sb)
        shared += sa.count(x);
    EXPECT_EQ(v.countOverlap(&b), shared);
    EXPECT_EQ(v.countObjectVoxels(&b), static_cast<std::int64_t>(sb.size()));
    // Label-only occupation counts too.
    g.labels.set(7, 5, 5, 9);
    EXPECT_EQ(v.countOverlap(&b), shared + 1);

    // A union stacks a voxel its parts share once, but counts it per part.
    CombinedObjectTAD both;
    both.addObject(std::make_unique<SphereTAD>(V(4, 5, 5), 2.0), true);
    both.addObject(std::make_unique<SphereTAD>(V(6, 5, 5), 2.0), true);
    ASSERT_GT(shared, 0);
    // If each sphere had 30 voxels and they shared 10, the count would be 60 and the stack 50.
    // Callers that need the true volume of a union have to use the stack.
    EXPECT_EQ(v.countObjectVoxels(&both), static_cast<std::int64_t>(sa.size() + sb.size()));
    ASSERT_TRUE(v.addToStack(&both));
    EXPECT_EQ(v.stackSize(), static_cast<std::int64_t>(sa.size() + sb.size()) - shared);
    v.clearStacks();
}

TEST(Voxelizer, BoundedOverlapCountIsExactUpToItsLimit)
{
    // A seeded random grid; a sphere, a round fibre (row by row), a square
    // fibre (each candidate) and a union. Up to the limit the count is the
    // full one; beyond it any larger number, on one thread the first one
    // past the limit, where the count stops.
    const Domain domain = makeDomain(20, 20, 20, true);
    VG grid;
    grid.resize(20, 20, 20);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            for (int z = 0; z < 20; ++z)
                if (unit(random) < 0.2)
                    grid.set(x, y, z, 3);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(V(9.3, 10.2, 4.1), 4.5));
    objects.push_back(std::make_unique<FiniteFiberTAD>(V(1, 3, 2), V(18, 15, 22), Rounded, Flat,
                                                       std::make_unique<CircularFiberProfile>(2.5)));
    objects.push_back(std::make_unique<FiniteFiberTAD>(V(2, 18, 3), V(17, 4, 9), Flat, Flat,
                                                       std::make_unique<RectangularFiberProfile>(4, 3, V(0, 0, 1))));
    auto both = std::make_unique<CombinedObjectTAD>();
    both->addObject(std::make_unique<SphereTAD>(V(5, 5, 5), 3.0), true);
    both->addObject(std::make_unique<SphereTAD>(V(14, 14, 14), 3.0), true);
    objects.push_back(std::move(both));
    for (const auto& object : objects) {
        for (const int threads : {1, 8}) {
            Voxelizer v(&grid, nullptr, &domain, threads);
            const std::int64_t full = v.countOverlap(object.get());
            // Keeps the limits 0 and 7 well below the full count, so that the early stop really
            // happens.
            ASSERT_GT(full, 20) << object->typeName().toStdString();
            for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{7}, full - 1, full, full + 5}) {
                const std::int64_t bounded = v.countOverlap(object.get(), limit);
                if (limit >= full)
                    EXPECT_EQ(bounded, full);
                else if (threads == 1 && object->typeName() != QLatin1String("CombinedObject"))
                    EXPECT_EQ(bounded, limit + 1) << object->typeName().toStdString();
                else
                    EXPECT_GT(bounded, limit);
                // The bound holds for that call only.
                EXPECT_EQ(v.countOverlap(object.get()), full);
            }
        }
    }
}

TEST(Voxelizer, ReachesUpperFaceAlongAnAxis)
{
    const Domain domain = makeDomain(10, 10, 10);
    Voxelizer v(nullptr, nullptr, &domain, 2);
    const SphereTAD low(V(5, 5, 2), 1.0);
    const SphereTAD high(V(5, 5, 9), 1.0);
    EXPECT_FALSE(v.reachesUpperFace(&low, 2, 0));
    // The top of the low sphere is at z = 3 and the upper face at 10, so it reaches the face only
    // with the extra 7. The high sphere ends at 9 + 1 = 10, which already counts as reaching.
    EXPECT_TRUE(v.reachesUpperFace(&low, 2, 7));
    EXPECT_TRUE(v.reachesUpperFace(&high, 2, 0));
    const Cylinder infinite(V(5, 5, 5), V(0, 0, 1), -1.0, 1.0);
    // An unbounded fibre gives false, although it passes through the face.
    EXPECT_FALSE(v.reachesUpperFace(&infinite, 2, 0));
}

TEST(Voxelizer, CopiesCarryTheSettingsAndCounts)
{
    Grids g;
    Voxelizer v(&g.vg, nullptr, &g.domain, 20);
    // The thread count is limited to 1 to 8: a request for 20 gives 8 and one for 0 gives 1.
    EXPECT_EQ(v.numberOfThreads(), 8);
    EXPECT_EQ(Voxelizer(&g.vg, nullptr, &g.domain, 0).numberOfThreads(), 1);
    v.setOverlapCheck(1);
    const SphereTAD a(V(4, 5, 5), 2.0);
    ASSERT_TRUE(v.addToVG(&a, 1, 1));
    Voxelizer trial(v);
    EXPECT_EQ(trial.materialCount(1), v.materialCount(1));
    // The copy works on the same grid and keeps overlap check 1, so it finds the sphere just
    // written and rejects it.
    EXPECT_FALSE(trial.checkOverlap(&a));
    // A voxelizer over an existing grid starts from its material counts.
    g.vg.gatherStatistics();
    const Voxelizer later(&g.vg, nullptr, &g.domain, 2);
    EXPECT_EQ(later.materialCount(1), v.materialCount(1));
}

// --- many objects at once ---

// Everything a run of writes leaves behind.
struct Outcome
{
    std::vector<unsigned char> bytes;
    std::vector<unsigned int> labels;
    std::vector<LabelPair> pairs;
    std::vector<std::uint32_t> slices[3];
    std::int32_t objects = 0;
    std::vector<std::int64_t> materials;
    std::uint64_t overwritten = 0;
    std::vector<bool> results;

    // Comparing two outcomes covers every member, so a member added later is part of the equality
    // tests without further changes.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The items point at objects that the vector owns through unique_ptr. Moving the scene or growing
// the vector keeps those addresses valid; the scene must outlive the items.
struct Scene
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<VoxelizeItem> items;
};

// Random spheres, fibres, boxes and composites over a grid of nx voxels along
// x, with repeated labels so that label sets meet in several orders, and a few
// items that addToVG refuses or skips.
Scene randomScene(std::size_t count, int nx, int n, unsigned seed)
{
    Scene scene;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto at = [&]() { return V(unit(random) * nx, unit(random) * n, unit(random) * n); };
    const auto direction = [&]() { return V(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5 + 1e-3); };
    const unsigned char bits[] = {1, 2, 4, 8};
    for (std::size_t i = 0; i < count; ++i) {
        // Of eight consecutive objects three are spheres, two cylinders, one a box, one a sphere
        // with a bite taken out and one the intersection of two spheres.
        const int kind = static_cast<int>(i % 8);
        std::unique_ptr<BaseTAD> object;
        if (kind < 3) {
            object = std::make_unique<SphereTAD>(at(), 0.8 + 2.5 * unit(random));
        } else if (kind < 5) {
            object = std::make_unique<Cylinder>(at(), direction(), 3 + 10 * unit(random), 0.7 + 1.5 * unit(random));
        } else if (kind == 5) {
            object = std::make_unique<BoxTAD>(at(), V(1, 0, 0), V(0, 1, 0), 2 + 3 * unit(random), 2, 3, 0, 0);
        } else if (kind == 6) {
            const V c = at();
            auto cut = std::make_unique<CombinedObjectTAD>();
            cut->addObject(std::make_unique<SphereTAD>(c, 3.0), true);
            cut->addObject(std::make_unique<SphereTAD>(V(c.x + 1.5, c.y, c.z), 2.0), false);
            object = std::move(cut);
        } else {
            const V c = at();
            auto both = std::make_unique<IntersectedObjectTAD>();
            both->addObject(std::make_unique<SphereTAD>(c, 3.0));
            both->addObject(std::make_unique<SphereTAD>(V(c.x, c.y + 2, c.z), 3.0));
            object = std::move(both);
        }
        // The four materials have one bit each, so in overlap mode 0 the value of a voxel tells
        // which materials meet there.
        unsigned char material = bits[random() % 4];
        // With 240 objects, material 0 goes to numbers 13, 110 and 207 and the invalid material 16
        // to 40, 129 and 218.
        if (i % 97 == 13)
            material = 0;
        if (i % 89 == 40)
            material = 16;
        // The raw pointer is taken before the object is moved into the vector; the other order
        // would store null. Labels from 1 to 5 repeat often.
        scene.items.push_back({object.get(), material, static_cast<std::int32_t>(1 + random() % 5)});
        scene.objects.push_back(std::move(object));
    }
    scene.objects.push_back(std::make_unique<Stranger>());
    // The unknown object is owned at the end of objects but stands in the middle of items. From
    // there on the indices of the two vectors no longer match, so go through item.object.
    scene.items.insert(scene.items.begin() + static_cast<std::ptrdiff_t>(count / 2),
                       {scene.objects.back().get(), 1, 7});
    return scene;
}

// vg and labels choose the grids the voxelizer is given, null for the one left out. The three
// numbers go to setOverlapMode, setOverlapHandling and setOverlapCheck.
struct Setting
{
    bool vg;
    bool labels;
    int mode;
    int handling;
    int check;
    bool periodic;
};

enum class Way
{
    OneByOne,
    AtOnce,
    SampledAhead
};

// The scene written with the setting: one addToVG after the other, all at
// once with addObjectsToVG, or sampled side by side with sampleObjects and
// then added one by one (addToVG where sampling refused the object).
Outcome writeScene(const Scene& scene, const Setting& s, int nx, int n, int threads, Way way)
{
    const Domain domain = makeDomain(nx, n, n, s.periodic);
    VG vg;
    vg.resize(nx, n, n);
    VG32 labels(nx, n, n);
    VG mask;
    mask.resize(nx, n, n);
    // Marks one voxel in every third x slice, for example (18, 2, 4) with n = 16. The mask is set
    // in every run but matters only under check 3.
    for (int x = 0; x < nx; x += 3)
        mask.set(x, x % n, (2 * x) % n, 1);
    Voxelizer v(s.vg ? &vg : nullptr, s.labels ? &labels : nullptr, &domain, threads);
    v.setOverlapMode(s.mode);
    v.setOverlapHandling(s.handling);
    v.setOverlapLabel(9);
    v.setGivenMaterial(5);
    v.setOverlapCheck(s.check);
    v.setCheckMask(&mask);
    Outcome out;
    if (way == Way::AtOnce) {
        out.results = v.addObjectsToVG(scene.items);
    } else if (way == Way::SampledAhead) {
        std::vector<const BaseTAD*> objects;
        for (const VoxelizeItem& item : scene.items)
            objects.push_back(item.object);
        std::vector<std::vector<VoxelCoord>> lists;
        std::vector<char> ok;
        std::vector<std::exception_ptr> errors;
        // errors separates a throwing object from one that is merely refused; these scenes hold no
        // throwing object, so its entries must be null.
        v.sampleObjects(objects, lists, ok, errors);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const VoxelizeItem& item = scene.items[i];
            EXPECT_EQ(errors[i], nullptr);
            // Lists are written in item order, because labels and materials of shared voxels
            // depend on who comes first. A refused object goes through addToVG to obtain the same
            // false as in the one-by-one run.
            out.results.push_back(ok[i] ? v.addVoxelsToVG(lists[i], item.material, item.label)
                                        : v.addToVG(item.object, item.material, item.label));
        }
    } else {
        for (const VoxelizeItem& item : scene.items)
            out.results.push_back(v.addToVG(item.object, item.material, item.label));
    }
    // Both grids exist for this call only, so their contents are copied out before returning.
    out.bytes.assign(vg.data(), vg.data() + vg.byteCount());
    out.labels.assign(labels.data(), labels.data() + static_cast<std::ptrdiff_t>(nx) * n * n);
    out.pairs = v.labelPairs();
    const VoxelStacks stacks = v.getStacks();
    out.slices[0] = stacks.xCounts();
    out.slices[1] = stacks.yCounts();
    out.slices[2] = stacks.zCounts();
    out.objects = stacks.objectCount();
    for (int m = 0; m < 16; ++m)
        out.materials.push_back(v.materialCount(m));
    out.overwritten = v.overwrittenLabels();
    return out;
}

TEST(Voxelizer, ManyObjectsAtOnceMatchAddingThemOneByOne)
{
    // An odd extent along x puts a slab border next to the last, half-used
    // byte of each row.
    constexpr int nx = 27;
    constexpr int n = 16;
    const Scene scene = randomScene(240, nx, n, 4711);
    std::vector<Setting> settings;
    // Twenty combinations of overlap mode and label handling, with periodic faces for the even
    // modes and closed ones for the odd.
    for (int mode = 0; mode <= 4; ++mode)
        for (int handling = 0; handling <= 3; ++handling)
            settings.push_back({true, true, mode, handling, 0, mode % 2 == 0});
    settings.push_back({false, true, 0, 3, 0, true});
    settings.push_back({false, true, 0, 0, 1, false});
    settings.push_back({true, false, 4, 0, 0, true});
    // Checks against existing material or a mask reject some objects whole.
    settings.push_back({true, true, 0, 3, 1, true});
    settings.push_back({true, true, 2, 0, 2, false});
    settings.push_back({true, true, 1, 3, 3, true});
    for (const Setting& s : settings) {
        SCOPED_TRACE(::testing::Message() << "vg " << s.vg << " vg32 " << s.labels << " mode " << s.mode
                                          << " handling " << s.handling << " check " << s.check);
        // The reference comes from one thread and one call per object, the path that the earlier
        // tests compare with the brute-force scan.
        const Outcome serial = writeScene(scene, s, nx, n, 1, Way::OneByOne);
        // The scene really overlaps, refuses and skips.
        ASSERT_GE(std::count(serial.results.begin(), serial.results.end(), false), 3);
        ASSERT_GT(serial.objects, 40);
        // Pair labels arise only with a label grid and handling 3. Without this minimum, two empty
        // pair lists would match trivially.
        if (s.labels && s.handling == 3 && s.check == 0) {
            ASSERT_GT(serial.pairs.size(), 20u);
        }
        for (const int threads : {1, 2, 8}) {
            SCOPED_TRACE(threads);
            const Outcome batch = writeScene(scene, s, nx, n, threads, Way::AtOnce);
            EXPECT_EQ(batch.results, serial.results);
            EXPECT_TRUE(batch.bytes == serial.bytes);
            EXPECT_TRUE(batch.labels == serial.labels);
            // Equal pair lists mean that the pair labels were also handed out in the same order,
            // which makes the batch's numbering identical to the serial one.
            EXPECT_EQ(batch.pairs, serial.pairs);
            EXPECT_EQ(batch.objects, serial.objects);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(batch.slices[axis], serial.slices[axis]);
            EXPECT_EQ(batch.materials, serial.materials);
            EXPECT_EQ(batch.overwritten, serial.overwritten);
        }
    }
}

TEST(Voxelizer, ManyObjectsAtOnceSpanSeveralBatches)
{
    constexpr int n = 24;
    const Scene scene = randomScene(4500, n, n, 99);
    // Mode 4 counts the objects over each voxel up to 15, while handling 1 keeps the first label.
    // The labels thus depend on the order of objects across the whole list, including where one
    // batch ends and the next begins.
    const Setting s{true, true, 4, 1, 0, true};
    const Outcome serial = writeScene(scene, s, n, n, 1, Way::OneByOne);
    ASSERT_GT(serial.objects, 4000);
    const Outcome batch = writeScene(scene, s, n, n, 8, Way::AtOnce);
    EXPECT_EQ(batch.results, serial.results);
    EXPECT_TRUE(batch.bytes == serial.bytes);
    EXPECT_TRUE(batch.labels == serial.labels);
    EXPECT_EQ(batch.materials, serial.materials);
    EXPECT_EQ(batch.slices[2], serial.slices[2]);
}

TEST(Voxelizer, FewLargeObjectsAtOnceMatchAddingThemOneByOne)
{
    // Fewer objects than threads: each one is sampled on all threads.
    Scene scene;
    scene.objects.push_back(std::make_unique<SphereTAD>(V(10, 12, 12), 9.0));
    scene.objects.push_back(std::make_unique<Cylinder>(V(12, 12, 12), V(1, 1, 0), 30, 5));
    scene.objects.push_back(std::make_unique<Stranger>());
    // Item 3 reuses the sphere of item 0 with another material and label, and item 2 is refused in
    // between without disturbing its neighbours.
    scene.items = {{scene.objects[0].get(), 1, 1}, {scene.objects[1].get(), 2, 2}, {scene.objects[2].get(), 1, 3},
                   {scene.objects[0].get(), 4, 3}};
    const Setting s{true, true, 0, 3, 0, false};
    const Outcome serial = writeScene(scene, s, 25, 24, 1, Way::OneByOne);
    ASSERT_EQ(serial.results, (std::vector<bool>{true, true, false, true}));
    // The pairs are {2, 1}, then label 3 over plain 1 and label 3 over that first pair.
    ASSERT_EQ(serial.pairs.size(), 3u);
    const Outcome batch = writeScene(scene, s, 25, 24, 8, Way::AtOnce);
    EXPECT_TRUE(batch == serial);
}

TEST(Voxelizer, KnownVoxelsWriteAsSamplingTheObjectsAgain)
{
    constexpr int nx = 27;
    constexpr int n = 16;
    Scene scene = randomScene(240, nx, n, 4711);
    // The lists come from a run under the overlap check against existing
    // material, which rejects some objects whole: those stay without a list
    // and are sampled, so known and sampled items mix in every batch.
    const Domain keepDomain = makeDomain(nx, n, n, true);
    VG keepGrid;
    keepGrid.resize(nx, n, n);
    Voxelizer keeper(&keepGrid, nullptr, &keepDomain, 3);
    // The keeper writes into its own grid, so its overlap check rejects whatever meets an earlier
    // accepted object. Its settings have no effect on the runs compared later.
    keeper.setOverlapCheck(1);
    std::vector<std::vector<VoxelCoord>> kept(scene.items.size());
    std::size_t known = 0, rejected = 0;
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        // The list starts with three stale entries. A successful call must replace them and a
        // rejected one must clear them.
        kept[i].assign(3, VoxelCoord{1, 2, 3});
        if (keeper.addToVG(scene.items[i].object, 1, 1, kept[i])) {
            ASSERT_FALSE(kept[i].empty());
            // kept has its final size from the start, so the pointers into it stay valid while the
            // loop goes on.
            scene.items[i].voxels = &kept[i];
            ++known;
        } else {
            EXPECT_TRUE(kept[i].empty());
            ++rejected;
        }
    }
    ASSERT_GT(known, 40u);
    ASSERT_GT(rejected, 40u);
    // A kept list is exactly the object's voxel centres.
    const VoxelizeItem& first = scene.items.front();
    ASSERT_NE(first.voxels, nullptr);
    std::set<Voxel> firstVoxels;
    for (const VoxelCoord& c : *first.voxels)
        firstVoxels.emplace(c.x, c.y, c.z);
    EXPECT_EQ(firstVoxels.size(), first.voxels->size());
    EXPECT_EQ(firstVoxels, bruteForce(*first.object, keepDomain, true));

    // Copies the items without the lists. The copy owns no objects; its pointers still refer to
    // those of scene, which stays alive through the comparison.
    const Scene plain = [&scene] {
        Scene s;
        s.items = scene.items;
        for (VoxelizeItem& item : s.items)
            item.voxels = nullptr;
        return s;
    }();
    // Under an overlap check the lists are not used; otherwise they are written.
    const Setting settings[] = {{true, false, 0, 0, 0, true},  {true, false, 3, 0, 0, true},
                                {true, true, 1, 3, 0, true},   {true, true, 2, 2, 0, true},
                                {true, false, 4, 0, 0, true},  {false, true, 0, 3, 0, true},
                                {true, true, 0, 3, 1, true},   {true, true, 1, 0, 3, true}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(::testing::Message() << "vg " << s.vg << " vg32 " << s.labels << " mode " << s.mode
                                          << " handling " << s.handling << " check " << s.check);
        // The reference samples everything anew, so a list that was stale, incomplete or applied
        // to the wrong item would show as a difference.
        const Outcome sampled = writeScene(plain, s, nx, n, 1, Way::OneByOne);
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(writeScene(scene, s, nx, n, threads, Way::AtOnce) == sampled);
        }
    }
}

TEST(Voxelizer, ObjectsSampledAheadWriteAsAddingThemOneByOne)
{
    constexpr int nx = 27;
    constexpr int n = 16;
    const Scene scene = randomScene(240, nx, n, 4711);
    const Setting settings[] = {{true, true, 0, 3, 0, true},
                                {true, false, 3, 0, 0, false},
                                {true, true, 4, 1, 0, true},
                                {false, true, 0, 3, 0, true}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(::testing::Message() << "vg " << s.vg << " vg32 " << s.labels << " mode " << s.mode
                                          << " handling " << s.handling);
        const Outcome serial = writeScene(scene, s, nx, n, 1, Way::OneByOne);
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_TRUE(writeScene(scene, s, nx, n, threads, Way::SampledAhead) == serial);
        }
    }

    // A throwing object leaves its error in its own entry; the others are
    // sampled as addToVG keeps them.
    Grids g(40);
    Voxelizer v(&g.vg, nullptr, &g.domain, 4);
    const SphereTAD fine(V(20, 20, 20), 3.0);
    // Covers x from 4 to 12 and so runs into the failing slice at 5.5.
    const FailingSphere failing(V(8, 8, 8), 4.0);
    const Stranger stranger;
    // The list vector has the wrong size and holds old entries, so sampleObjects has to resize it
    // to four and replace what is there.
    std::vector<std::vector<VoxelCoord>> lists(1, std::vector<VoxelCoord>(2));
    std::vector<char> ok;
    std::vector<std::exception_ptr> errors;
    v.sampleObjects({&fine, &failing, &stranger, &fine}, lists, ok, errors);
    // Two entries are 0 for different reasons: the second object threw and has an exception
    // stored, the third was refused and has none. Callers must look at errors to tell them apart.
    EXPECT_EQ(ok, (std::vector<char>{1, 0, 0, 1}));
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], nullptr);
    EXPECT_THROW(std::rethrow_exception(errors[1]), std::runtime_error);
    EXPECT_EQ(errors[2], nullptr);
    EXPECT_TRUE(lists[1].empty() && lists[2].empty());
    std::vector<VoxelCoord> kept;
    ASSERT_TRUE(v.addToVG(&fine, 1, 1, kept));
    EXPECT_EQ(lists[0], kept);
    EXPECT_EQ(lists[3], kept);
    // Sampling alone changes no statistics; the one object counted is the one written with
    // addToVG.
    EXPECT_EQ(v.getStacks().objectCount(), 1);
}

TEST(Voxelizer, ExceptionWhileAddingManyObjectsWritesNothingOfItsBatch)
{
    Grids g(40);
    Voxelizer v(&g.vg, nullptr, &g.domain, 4);
    const SphereTAD fine(V(20, 20, 20), 3.0);
    const FailingSphere failing(V(8, 8, 8), 4.0);
    // Thirty good items stand before the failing one. None of them may be written either, so the
    // caller can repeat the call without adding those twice.
    std::vector<VoxelizeItem> items(50, VoxelizeItem{&fine, 1, 1});
    items[30].object = &failing;
    EXPECT_THROW(v.addObjectsToVG(items), std::runtime_error);
    EXPECT_EQ(v.solidVoxelCount(), 0);
    EXPECT_EQ(g.vg.get(20, 20, 20), 0);
    EXPECT_EQ(v.getStacks().objectCount(), 0);
    items[30].object = &fine;
    const std::vector<bool> results = v.addObjectsToVG(items);
    EXPECT_EQ(std::count(results.begin(), results.end(), true), 50);
    // Fifty copies of one sphere with the same material fill its voxels once, so the solid count
    // is that of a single sphere.
    EXPECT_EQ(v.solidVoxelCount(), static_cast<std::int64_t>(bruteForce(fine, g.domain, false).size()));
}

// Signed stacks sampled side by side hold, object for object, the entries
// addToSignedStack leaves in the per-thread stacks, on any thread count.
TEST(Voxelizer, SignedObjectsSampledAheadHoldTheSignedStackEntries)
{
    constexpr int nx = 27;
    constexpr int n = 16;
    const Scene scene = randomScene(120, nx, n, 97);
    const FailingSphere failing(V(8, 8, 8), 4.0);
    const Stranger stranger;
    // An endless fibre has no finite signed stack and has to be refused, without an exception.
    const InfiniteFiberTAD endless(V(5, 5, 5), V(1, 0.2, 0), std::make_unique<CircularFiberProfile>(1.5));
    std::vector<const BaseTAD*> objects;
    for (const VoxelizeItem& item : scene.items)
        objects.push_back(item.object);
    objects.push_back(&failing);
    objects.push_back(&stranger);
    objects.push_back(&endless);
    for (const bool periodic : {false, true}) {
        const Domain domain = makeDomain(nx, n, n, periodic);
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(::testing::Message() << "periodic " << periodic << " threads " << threads);
            Voxelizer ahead(nullptr, nullptr, &domain, threads);
            std::vector<std::vector<VoxelCoord>> lists;
            std::vector<char> ok;
            std::vector<std::exception_ptr> errors;
            ahead.sampleSignedObjects(objects, lists, ok, errors);
            ASSERT_EQ(lists.size(), objects.size());
            // Works on four threads while the other voxelizer uses one or eight, so the split into
            // per-thread stacks differs and only the collected entries can be compared.
            Voxelizer one(nullptr, nullptr, &domain, 4);
            for (std::size_t i = 0; i < objects.size(); ++i) {
                SCOPED_TRACE(i);
                if (objects[i] == &failing) {
                    EXPECT_EQ(ok[i], 0);
                    EXPECT_THROW(std::rethrow_exception(errors[i]), std::runtime_error);
                    continue;
                }
                EXPECT_EQ(errors[i], nullptr);
                one.clearSignedStacks();
                const bool sampled = one.addToSignedStack(objects[i]);
                EXPECT_EQ(ok[i] != 0, sampled);
                // Multisets keep repeated entries, so an entry that one route yields twice and the
                // other once is a difference, while the order isn't.
                std::multiset<Voxel> expected;
                for (int t = 0; t < one.numberOfThreads(); ++t)
                    for (const VoxelCoord& c : one.signedStack(t))
                        expected.insert({c.x, c.y, c.z});
                std::multiset<Voxel> got;
                for (const VoxelCoord& c : lists[i])
                    got.insert({c.x, c.y, c.z});
                EXPECT_EQ(got, expected);
            }
            // The last two objects are the unknown one and the endless fibre.
            EXPECT_EQ(ok[objects.size() - 2], 0);
            EXPECT_EQ(ok[objects.size() - 1], 0);
        }
    }
}

// Listed with the occupied voxels of a box around it, a straight fibre's
// sampling takes exactly the voxels countOverlap counts, for every end type,
// rows and per-candidate profiles, over open and periodic faces; the bound
// works as countOverlap's. Other objects are refused.
TEST(Voxelizer, TakenAmongListedVoxelsCountAsTheOverlapCount)
{
    struct Case
    {
        const char* name;
        std::array<bool, 3> periodic;
        double h;
        V origin;
    };
    const Case cases[] = {{"periodic", {true, true, true}, 1.0, V(0, 0, 0)},
                          {"open", {false, false, false}, 1.0, V(0, 0, 0)},
                          {"mixed, micrometre voxels", {true, false, true}, 1.3e-6, V(2.1e-6, -5.7e-6, 0.4e-6)}};
    constexpr int nx = 30, ny = 26, nz = 34;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Domain domain;
        domain.setByVoxelNumber(c.origin, nx, ny, nz, c.h, c.periodic);
        VG grid;
        grid.resize(nx, ny, nz);
        std::mt19937 random(23);
        // Fills about a third of the voxels with a material from 1 to 4.
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    grid.set(x, y, z, random() % 3 == 0 ? static_cast<unsigned char>(1 + random() % 4) : 0);
        Voxelizer v(&grid, nullptr, &domain, 8);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const auto at = [&](double x, double y, double z) {
            return V(c.origin.x + x * c.h, c.origin.y + y * c.h, c.origin.z + z * c.h);
        };
        std::int64_t served = 0;
        for (int k = 0; k < 60; ++k) {
            SCOPED_TRACE(k);
            // Centres anywhere, also beyond the faces; some axis and tied
            // directions; lengths up to more than the box.
            const V centre = at(unit(random) * 40 - 5, unit(random) * 36 - 5, unit(random) * 44 - 5);
            V d(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5);
            if (k % 7 == 0)
                d = V(0, 0, 1);
            if (k % 7 == 1)
                d = V(1, 1, 0);
            const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = V(d.x / l, d.y / l, d.z / l);
            const double length = (2 + unit(random) * 38) * c.h;
            const double r = (0.6 + unit(random) * 2.2) * c.h;
            const V a(centre.x - d.x * length / 2, centre.y - d.y * length / 2, centre.z - d.z * length / 2);
            const V b(centre.x + d.x * length / 2, centre.y + d.y * length / 2, centre.z + d.z * length / 2);
            std::unique_ptr<BaseTAD> fibre;
            // Of five fibres three are round and one each is elliptical or a test cylinder, so
            // both the row route and the test of single candidates are used. The end kinds, given
            // as numbers here, run through all nine pairs.
            if (k % 5 == 4)
                fibre = std::make_unique<FiniteFiberTAD>(a, b, k % 3, (k / 3) % 3,
                                                         std::make_unique<EllipticalFiberProfile>(r, 0.6 * r, V(0.3, 0.5, 0.8)));
            else if (k % 5 == 3)
                fibre = std::make_unique<Cylinder>(centre, d, length, r);
            else
                fibre = std::make_unique<FiniteFiberTAD>(a, b, k % 3, (k / 3) % 3,
                                                         std::make_unique<CircularFiberProfile>(r));
            // Every voxel the fibre could take, unwrapped: its box and more.
            const double reach = static_cast<const FiberBaseTAD&>(*fibre).axialExtent() / 2 + 2 * r + 2 * c.h;
            std::vector<VoxelCoord> listed;
            int lo[3], hi[3];
            for (int axis = 0; axis < 3; ++axis) {
                const double o = axis == 0 ? c.origin.x : axis == 1 ? c.origin.y : c.origin.z;
                const double p = axis == 0 ? centre.x : axis == 1 ? centre.y : centre.z;
                lo[axis] = static_cast<int>(std::floor((p - reach - o) / c.h));
                hi[axis] = static_cast<int>(std::ceil((p + reach - o) / c.h));
            }
            const int n[3] = {nx, ny, nz};
            for (int x = lo[0]; x <= hi[0]; ++x)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int z = lo[2]; z <= hi[2]; ++z) {
                        int w[3] = {x, y, z};
                        bool inside = true;
                        for (int axis = 0; axis < 3; ++axis) {
                            // In C++ the remainder of a negative number is negative or zero, hence
                            // the second step: for 30 voxels, index -1 gives -1, then 29. Beyond
                            // an open face there is no voxel, and the entry is dropped.
                            if (c.periodic[static_cast<std::size_t>(axis)])
                                w[axis] = ((w[axis] % n[axis]) + n[axis]) % n[axis];
                            else
                                inside = inside && w[axis] >= 0 && w[axis] < n[axis];
                        }
                        // The grid is read at the wrapped index but the unwrapped one is listed,
                        // because the fibre's inside test has to be made where the fibre really
                        // lies.
                        if (inside && grid.get(w[0], w[1], w[2]) != 0)
                            listed.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                              static_cast<std::int16_t>(z)});
                    }
            const std::int64_t exact = v.countOverlap(fibre.get());
            // A limit of -1 means no limit.
            ASSERT_EQ(v.countTakenAmong(fibre.get(), listed, -1), exact);
            served += exact;
            // When nothing overlaps, exact - 1 is -1 and the count is unlimited; the result 0 is
            // still greater than -1, so the second branch holds.
            for (const std::int64_t limit : {std::int64_t{0}, exact / 2, exact - 1, exact}) {
                const std::int64_t bounded = v.countTakenAmong(fibre.get(), listed, limit);
                if (exact <= limit)
                    EXPECT_EQ(bounded, exact);
                else
                    EXPECT_GT(bounded, limit);
            }
        }
        // Rules out that the fibres mostly missed the filled voxels and the counts agreed on
        // zeros.
        EXPECT_GT(served, 1000);
        const SphereTAD sphere(at(10, 10, 10), 3 * c.h);
        const InfiniteFiberTAD endless(at(5, 5, 5), V(1, 0.2, 0), std::make_unique<CircularFiberProfile>(1.5 * c.h));
        CombinedObjectTAD united;
        united.addObject(std::make_unique<SphereTAD>(at(10, 10, 10), 3 * c.h), true);
        const std::vector<VoxelCoord> some{{10, 10, 10}};
        // -1 says that the object isn't served by this method, which differs from 0, a served
        // fibre that takes none of the listed voxels.
        EXPECT_EQ(v.countTakenAmong(&sphere, some, -1), -1);
        EXPECT_EQ(v.countTakenAmong(&endless, some, -1), -1);
        EXPECT_EQ(v.countTakenAmong(&united, some, -1), -1);
    }
}

}  // namespace
}  // namespace tessaro
