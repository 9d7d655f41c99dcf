/*
 * Tests two generators: one builds convex polyhedra from points drawn inside an enclosing object,
 * the other reads a combined object from a tad-file and gives it a drawn centre, scale and
 * orientation. Several tests seed the shared random generator, run the generator, then seed again
 * and repeat the draws by hand, so the order and number of draws are part of what they fix. The
 * combined tests first write their own files into the test directory and name them without a path.
 * Refusals are checked through the return value and errorText.
 */
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/CombinedGenerator.h"
#include "generators/objectgenerators/ConvexPolyhedronGenerator.h"
#include "generators/objectgenerators/HollowSphereGenerator.h"
#include "generators/objectgenerators/SphereGenerator.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using testing::cubeDomain;
using testing::objectText;

// Vertices of a polyhedron are stored relative to its position, so this length is their distance
// from the centre.
double norm(const Vec3<double>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(ConvexPolyhedronGeneratorTest, DefaultHullsLieInTheEnclosingSphereAtItsCentre)
{
    const Domain domain = cubeDomain(30, 1e-6, true);
    seedRandom(11);
    ConvexPolyhedronGenerator g(0);
    auto object = g.createObject(domain);
    ASSERT_NE(object, nullptr) << g.errorText.toStdString();
    // The cast to a reference throws std::bad_cast for another type, which fails the test before p
    // is used.
    auto& p = dynamic_cast<ConvexPolyhedronTAD&>(*object);
    EXPECT_GE(p.vertices().size(), 20u);
    for (const Vec3<double>& v : p.vertices())
        EXPECT_LE(norm(v), 5e-6 * (1.0 + 1e-12));

    // The enclosing sphere's draws come first; the polyhedron takes its centre.
    seedRandom(11);
    // The positions agree exactly only while the polyhedron draws nothing ahead of its enclosing
    // sphere.
    auto sphere = SphereGenerator(0).createObject(domain);
    EXPECT_EQ(p.position(), sphere->position());

    seedRandom(11);
    auto again = ConvexPolyhedronGenerator(0).createObject(domain);
    EXPECT_EQ(objectText(*again), objectText(*object));

    // Placing keeps the shape and moves it to a new enclosing centre.
    const auto vertices = p.vertices();
    // Both values are copies: placeObject changes the object p refers to, and a reference would be
    // compared with itself.
    const Vec3<double> before = p.position();
    ASSERT_TRUE(g.placeObject(p, domain));
    EXPECT_FALSE(p.position() == before);
    EXPECT_EQ(p.vertices(), vertices);
    SphereTAD other({0, 0, 0}, 1e-6);
    EXPECT_FALSE(g.placeObject(other, domain));
}

TEST(ConvexPolyhedronGeneratorTest, ThresholdAngleAndPointCount)
{
    const Domain domain = cubeDomain(30, 1e-6, true);
    seedRandom(12);
    ConvexPolyhedronGenerator g(0);
    // Three points cannot span a solid. createObject still gives a hull with at least 4 vertices,
    // while prepareDomain refuses the same setting and sets the message.
    g.numberOfPoints.setConstant(3);
    auto tetra = g.createObject(domain);
    ASSERT_NE(tetra, nullptr);
    EXPECT_GE(dynamic_cast<ConvexPolyhedronTAD&>(*tetra).vertices().size(), 4u);
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, QStringLiteral("The number of points of a convex polyhedron must be at least 4."));

    g.numberOfPoints.setConstant(8);
    g.thresholdAngle = 20.0;
    for (int i = 0; i < 5; ++i) {
        auto object = g.createObject(domain);
        ASSERT_NE(object, nullptr);
        double angle = 0.0;
        dynamic_cast<ConvexPolyhedronTAD&>(*object).minFaceAngle(angle);
        // The threshold is set in degrees but minFaceAngle reports radians: 20 * pi / 180 is about
        // 0.349.
        EXPECT_GE(angle, 20.0 * std::numbers::pi / 180.0);
    }

    // No triangle has all angles above 60 degrees: refused at once.
    g.thresholdAngle = 60.0;
    // The limit of one second separates an immediate refusal from a long search for a
    // triangulation.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(g.createObject(domain), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(g.errorText, QStringLiteral("The threshold angle is to large for the given number of points. No "
                                          "appropriate triangulation was found."));
    // The limit 60 is itself refused: the angles of a triangle sum to 180, so the smallest can
    // reach 60 only if the triangle is equilateral.
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_TRUE(g.errorText.startsWith(QStringLiteral("The threshold angle must be smaller than 60 degrees")));
    g.thresholdAngle = -1.0;
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, QStringLiteral("The threshold angle must be larger than 0."));
    g.thresholdAngle = 0.0;
    EXPECT_TRUE(g.prepareDomain(domain)) << g.errorText.toStdString();
}

TEST(ConvexPolyhedronGeneratorTest, EnclosingObjectsThatCannotServe)
{
    const Domain domain = cubeDomain(30, 1e-6, true);
    ConvexPolyhedronGenerator g(0);
    g.setEnclosingGenerator(std::make_unique<HollowSphereGenerator>(0));
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, QStringLiteral("Object type HollowSphereGenerator is not supported as enclosing object."));
    // The two calls word the refusal differently: prepareDomain names the generator, createObject
    // the type of object it produced.
    EXPECT_EQ(g.createObject(domain), nullptr);
    EXPECT_EQ(g.errorText, QStringLiteral("Object type HollowSphere is not supported as enclosing object."));

    // A sphere of diameter 0 gives no room for points; the draw ends at once.
    auto zero = std::make_unique<SphereGenerator>(0);
    ValueDistribution d;
    d.setConstant(0.0);
    zero->setDiameterDistribution(d);
    // The diameter has to be set before the move, since zero is empty afterwards.
    g.setEnclosingGenerator(std::move(zero));
    EXPECT_EQ(g.createObject(domain), nullptr);
    EXPECT_EQ(g.errorText, QStringLiteral("The enclosing object of a convex polyhedron must have a positive size."));

    // A flat box keeps all points in one plane.
    auto flat = std::make_unique<BoxGenerator>(0);
    flat->sizes[2].setConstant(0.0);
    g.setEnclosingGenerator(std::move(flat));
    // Points in one plane enclose no volume, so no draw can succeed; the time limit checks that
    // the attempts end soon.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(g.createObject(domain), nullptr);
    EXPECT_TRUE(g.errorText.startsWith(QStringLiteral("The points of a convex polyhedron could not be drawn")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    SettingsMap map;
    map.put(QStringLiteral("EnclosingObjectGenerator:Type"), QStringLiteral("TorusGenerator"));
    // Reading an unsupported type replaces the box set above by no generator at all. The type name
    // is still kept for the message, and createObject must return null without using the absent
    // generator.
    g.readFromMap(map, PresentRelease);
    EXPECT_EQ(g.enclosingGenerator(), nullptr);
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, QStringLiteral("Object type TorusGenerator is not supported as enclosing object."));
    EXPECT_EQ(g.createObject(domain), nullptr);
}

TEST(ConvexPolyhedronGeneratorTest, ReadsEnclosingGeneratorAndThresholdByRelease)
{
    SettingsMap map;
    map.put(QStringLiteral("Type"), QStringLiteral("ConvexPolyhedronGenerator"));
    map.put(QStringLiteral("ThresholdAngle"), 25.0);
    map.put(QStringLiteral("EnclosingObjectGenerator:Type"), QStringLiteral("BoxGenerator"));
    map.put(QStringLiteral("EnclosingObjectGenerator:Length1Distribution:Type"), 0);
    map.put(QStringLiteral("EnclosingObjectGenerator:Length1Distribution:Value"), 1e-6);
    ConvexPolyhedronGenerator g(0);
    // The same map is read under two releases. 2012R1 leaves the threshold at 0 although the key
    // is present, 2012R2 takes the 25; the enclosing box is read under the earlier one already.
    g.readFromMap(map, Release2012R1);
    EXPECT_EQ(g.thresholdAngle, 0.0);
    ASSERT_NE(g.enclosingGenerator(), nullptr);
    EXPECT_EQ(g.enclosingGenerator()->name(), QStringLiteral("BoxGenerator"));
    g.readFromMap(map, Release2012R2);
    EXPECT_EQ(g.thresholdAngle, 25.0);

    const Domain domain = cubeDomain(30, 1e-6, false);
    QString message;
    // Length1 is 1e-6, below the required sqrt(3) * 1e-6, which is about 1.73e-6.
    EXPECT_FALSE(g.checkMinimalSize(domain, message));
    EXPECT_EQ(message, QStringLiteral("The minimal length of the enclosing object of a convex polyhedron must be at "
                                      "least sqrt(3)*voxel-length."));
    // Blocks missing from the map read as constant 0: the largest side is 1e-6.
    EXPECT_FALSE(g.checkMaximalSize(cubeDomain(3, 3e-7, true), false, 0, message));
    // The periodic domain is 3 * 3e-7 = 9e-7 wide, less than the largest side of the box.
    EXPECT_EQ(message, QStringLiteral("A convex polyhedron of maximal size might overlap with itself in a periodic "
                                      "domain."));
    // With default settings the enclosing sphere is 1e-5 across, twice the 5e-6 side of this
    // domain. Without periodicity the complaint is about filling the domain, not about
    // self-overlap.
    EXPECT_FALSE(ConvexPolyhedronGenerator(0).checkMaximalSize(cubeDomain(5, 1e-6, false), false, 0, message));
    EXPECT_EQ(message, QStringLiteral("A convex polyhedron of maximal size might fill the complete domain."));
}

// Provides a domain and two tad-files: combined.tad holds a CombinedObject with one sphere,
// sphere.tad a bare sphere that the generator has to refuse.
class CombinedGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The domain comes first because write() stores it in both files. Its sides 1e-4, 5e-5 and
        // 2e-5 differ, so a margin taken from the wrong side would show.
        domain.setByVoxelNumber({0, 0, 0}, 100, 50, 20, 1e-6, {false, false, false});
        QDir::setCurrent(QString::fromStdString(tessaro::testing::testDir().string()));
        CombinedObjectTAD combined({0, 0, 0}, 1.0, {1, 0, 0}, {0, 1, 0});
        combined.addObject(std::make_unique<SphereTAD>(Vec3<double>(0, 0, 0), 1e-6), true);
        write(QStringLiteral("combined.tad"), combined);
        write(QStringLiteral("sphere.tad"), SphereTAD({0, 0, 0}, 1e-6));
    }

    // A failed ASSERT leaves this function but not SetUp, which goes on to its next statement; the
    // test still counts as failed. Mode 0 opens for writing, whereas the reading test passes 1.
    void write(const QString& name, const BaseTAD& object)
    {
        TadFile file(name);
        ASSERT_TRUE(file.open(0, PresentRelease));
        ASSERT_TRUE(file.setDomain(domain));
        ASSERT_TRUE(file.writeObject(object, 1, true));
        ASSERT_TRUE(file.close()) << file.getErrorMessage().toStdString();
    }

    Domain domain;
};

TEST_F(CombinedGeneratorTest, DrawsCentreScaleThenFrameWithTheDomainMargin)
{
    CombinedGenerator g(0);
    g.setFileName(QStringLiteral("combined.tad"));
    g.scale.setConstant(2.0);
    ASSERT_TRUE(g.prepareDomain(domain)) << g.errorText.toStdString();

    seedRandom(6);
    auto object = g.createObject(domain);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->typeName(), QStringLiteral("CombinedObject"));
    // The next number marks how far the sequence has advanced; the replay must arrive at the same
    // one.
    const double next = randomUnit();

    // Reading the file builds the parts, whose constructors draw too; the
    // generator's own draws follow: centre, scale, frame.
    seedRandom(6);
    // The copy is constructed after seeding, so the replay also relies on its constructor drawing
    // nothing.
    CombinedGenerator copy(0);
    TadFile file(g.absolutePath());
    ASSERT_TRUE(file.open(1, PresentRelease));
    std::unique_ptr<BaseTAD> read = file.readObject(0);
    file.close();
    // Moving the object to the origin first makes the later translate(c) put its position exactly
    // at c, wherever the file had it.
    const Vec3<double> ref = read->position();
    read->translate({-ref.x, -ref.y, -ref.z});
    // The margin is twice the largest side: 2 * 1e-4.
    copy.center.setDomain(&domain, 2e-4);
    const Vec3<double> c = copy.center.draw();
    const double f = g.scale.draw();
    Vec3<double> a1, a2, a3;
    copy.orientation.draw(a1, a2, a3);
    read->scale(f);
    read->translate(c);
    read->rotate(a1, a2, a3, true, read->position());
    EXPECT_EQ(randomUnit(), next);
    EXPECT_NEAR(object->position().x, c.x, 1e-15);
    EXPECT_NEAR(object->position().y, c.y, 1e-15);
    EXPECT_NEAR(object->position().z, c.z, 1e-15);
    // The unit sphere part is scaled to radius 2e-6 about the centre.
    EXPECT_TRUE(object->contains({c.x + 1.9e-6 * a2.x, c.y + 1.9e-6 * a2.y, c.z + 1.9e-6 * a2.z}));
    EXPECT_FALSE(object->contains({c.x + 2.1e-6 * a2.x, c.y + 2.1e-6 * a2.y, c.z + 2.1e-6 * a2.z}));

    // Centres are uniform in the domain widened by twice its largest side.
    double lo[3] = {1, 1, 1};
    // Start values far outside the range of about 1e-4 are replaced by the first sample.
    double hi[3] = {-1, -1, -1};
    for (int i = 0; i < 400; ++i) {
        auto o = g.createObject(domain);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], o->position()[a]);
            hi[a] = std::max(hi[a], o->position()[a]);
        }
    }
    // Along x the range is 5e-4 wide, so one centre misses the outer 2e-5 strip with probability
    // 0.96, and 400 centres miss it with about 8e-8.
    const double L[3] = {1e-4, 5e-5, 2e-5};
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(lo[a], -2e-4 - 1e-15);
        EXPECT_LE(hi[a], L[a] + 2e-4 + 1e-15);
        EXPECT_LT(lo[a], -1.8e-4);
        EXPECT_GT(hi[a], L[a] + 1.8e-4);
    }

    // Placing draws its centre first, whatever the object.
    SphereTAD sphere({0, 0, 0}, 1e-6);
    seedRandom(7);
    EXPECT_FALSE(g.placeObject(sphere, domain));
    const double afterRefusal = randomUnit();
    seedRandom(7);
    // One centre draw must use up as much of the sequence as the refused placement did.
    copy.center.draw();
    EXPECT_EQ(randomUnit(), afterRefusal);
    ASSERT_TRUE(g.placeObject(*object, domain));
}

TEST_F(CombinedGeneratorTest, FileProblemsAndOlderSettings)
{
    CombinedGenerator g(0);
    g.setFileName(QStringLiteral("sphere.tad"));
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, QStringLiteral("The object in the tad-file must be of the type CombinedObject."));
    // Clearing the message shows that createObject returns null for the wrong type without setting
    // a text itself.
    g.errorText.clear();
    EXPECT_EQ(g.createObject(domain), nullptr);
    EXPECT_TRUE(g.errorText.isEmpty());

    g.setFileName(QStringLiteral("missing.tad"));
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_TRUE(g.errorText.startsWith(QStringLiteral("Could not open .tad file '") + g.absolutePath()
                                       + QStringLiteral("' of CombinedObject:\n")));
    EXPECT_TRUE(QDir::isAbsolutePath(g.absolutePath()));
    EXPECT_EQ(g.createObject(domain), nullptr);

    g.setFileName(QStringLiteral("combined.tad"));
    // The file is valid here, so the refusal can come only from the scale.
    g.scale.setConstant(-1.0);
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_TRUE(g.errorText.startsWith(QStringLiteral("Scale must always be positive")));

    SettingsMap map;
    map.put(QStringLiteral("FileName"), QStringLiteral("combined.tad"));
    map.put(QStringLiteral("OrientationDistribution:Type"), 3);
    CombinedGenerator old(0);
    // A start value other than Isotropic proves that reading changed it. The stored type 3 ends as
    // Isotropic under Release2013 but as GivenDirection under Release2014.
    old.orientation.type = OrientationDistribution::InXYPlane;
    old.readFromMap(map, Release2013);
    EXPECT_EQ(old.orientation.type, OrientationDistribution::Isotropic);
    CombinedGenerator now(0);
    now.readFromMap(map, Release2014);
    EXPECT_EQ(now.orientation.type, OrientationDistribution::GivenDirection);

    SettingsMap out;
    now.writeToMap(out);
    EXPECT_EQ(out.getString(QStringLiteral("FileName")), QStringLiteral("combined.tad"));
    EXPECT_TRUE(out.contains(QStringLiteral("CenterDistribution:Type")));
    SettingsMap out4;
    // A generator built with 4 leaves out the centre block that one built with 0 writes.
    CombinedGenerator(4).writeToMap(out4);
    EXPECT_FALSE(out4.contains(QStringLiteral("CenterDistribution:Type")));
}

}  // namespace
}  // namespace tessaro
