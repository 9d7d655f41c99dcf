/*
 * Checks what fibres of several shapes turn into on export: triangle meshes, VRML text,
 * beam-element records and numbered solid-model records. The mesh tests have triangulate fill a
 * PolygonList, then look at its triangle count, closure and volume. The text tests pass a lambda
 * around one of the write methods to a helper that runs it on a scratch file and returns the
 * contents for comparison. Numbering is followed from call to call: writeBeam advances a counter
 * the caller owns, while writeSolidModel takes a start number and reports the next free one. The
 * can... queries are tested for fibres that an exporter must refuse.
 */
#include "structure/fibres/ArbitraryFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "structure/objects/VectorOps.h"
#include "structure/objects/tests/MeshChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace vecops;

using meshchecks::enclosedVolume;
using meshchecks::isClosed;

// Runs one writer on a scratch file and returns everything it put there. The file name is the same
// for each call and mode "w" truncates it, so the result holds only this call's output, and a
// writer that refuses before printing yields an empty string. The writer's own return value
// reaches the caller only through ok.
std::string written(const std::function<bool(std::FILE*)>& write, bool* ok = nullptr)
{
    const auto path = testing::testDir() / "export.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    const bool result = write(file);
    // Closing flushes the stdio buffer; reading the file back before this could miss the end of
    // the text.
    std::fclose(file);
    if (ok != nullptr)
        *ok = result;
    return testing::readFile(path);
}

TEST(FibreExport, StraightFibreSurfacesAreClosed)
{
    // Area of the regular octagon inscribed in a unit circle, 0.5 * 8 * sin(45°), about 2.828. The
    // mesh is a prism over this polygon, so its volume is compared with about 28.28 and not with
    // the true cylinder's 31.4.
    const double polygonArea = 0.5 * 8 * std::sin(2 * std::numbers::pi / 8);
    const FiniteFiberTAD flat(V(0, 0, 0), V(10, 0, 0), Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    QString reason;
    ASSERT_TRUE(flat.canTriangulate(reason));
    PolygonList list;
    flat.triangulate(list, 8);
    // With 8 divisions the wall takes 8 quads of two triangles, 16 in all, and each flat end takes
    // 8 more: 16 + 2 * 8 = 32.
    EXPECT_EQ(list.size(), 32u);
    EXPECT_TRUE(isClosed(list));
    EXPECT_NEAR(enclosedVolume(list), polygonArea * 10, 1e-9);
    // The mesh leaves each normal at its default-constructed value.
    for (const Polygon& t : list)
        EXPECT_EQ(t.normal, V());

    const FiniteFiberTAD rounded(V(0, 0, 0), V(10, 0, 0), Rounded, Rounded,
                                 std::make_unique<CircularFiberProfile>(1.0));
    PolygonList caps;
    rounded.triangulate(caps, 8);
    // The wall is again 16 triangles. Each rounded end has two bands between rings at 16 triangles
    // each, plus 8 that meet at the tip: 40.
    EXPECT_EQ(caps.size(), 16u + 2 * 40u);
    EXPECT_TRUE(isClosed(caps));
    EXPECT_GT(enclosedVolume(caps), polygonArea * 10);
    // Beyond each end the cap rings lie at 1/3 and 2/3 of the mean radius,
    // shrunk by the decimal factors 0.88889 and 0.55556, and the tip at the
    // mean radius.
    std::map<double, double> capRings;
    // Only corners strictly outside the axis range 0 to 10 are collected, so the rings at the end
    // points themselves stay out of the map.
    for (const Polygon& t : caps)
        for (const V& p : t.corners)
            if (p.x < 0 || p.x > 10) {
                const double beyond = p.x < 0 ? -p.x : p.x - 10;
                // Rounding to nine decimals gives the corners of one ring the same key despite
                // floating-point noise. Both ends are measured outwards from their end point, so
                // they share keys and the map ends up with three entries, not six.
                capRings[std::round(beyond * 1e9) / 1e9] = std::hypot(p.y, p.z);
            }
    // This has to be a fatal check, because the loop below indexes arrays of three by ring.
    ASSERT_EQ(capRings.size(), 3u);
    const double expectedRadius[3] = {0.88889, 0.55556, 0.0};
    const double expectedBeyond[3] = {1.0 / 3, 2.0 / 3, 1.0};
    int ring = 0;
    // The map iterates in ascending key order, from the ring nearest the fibre's end out to the
    // tip, which is the order of the expected arrays.
    for (const auto& [beyond, radius] : capRings) {
        EXPECT_NEAR(beyond, expectedBeyond[ring], 1e-9);
        EXPECT_NEAR(radius, expectedRadius[ring], 1e-12);
        ++ring;
    }

    FiniteFiberTAD tube(V(0, 0, 0), V(0, 0, 6), Flat, CuttingPlane, std::make_unique<HollowFiberProfile>(2, 1));
    // The plane belongs to the CuttingPlane end at P2 and has to be set before meshing. Its normal
    // is tilted towards y, so the outer and inner outlines are cut at a slant and must still join
    // up.
    tube.setCuttingPlane2(V(0, 0.3, 1));
    PolygonList hollow;
    tube.triangulate(hollow, 12);
    // Four surfaces of 12 quads each: the outer wall, the inner wall and the two annular ends, 4 *
    // 24 = 96 triangles.
    EXPECT_EQ(hollow.size(), 4u * 24);
    EXPECT_TRUE(isClosed(hollow));
    EXPECT_GT(enclosedVolume(hollow), 0.0);

    FiniteFiberTAD roundTube(V(0, 0, 0), V(0, 0, 6), Rounded, Flat, std::make_unique<HollowFiberProfile>(2, 1));
    PolygonList moved;
    roundTube.triangulate(moved, 12);
    EXPECT_TRUE(isClosed(moved));
    // The rounded end moves the inner ring out by R sqrt(ri / ro); the outer
    // ring stays at the end point.
    const double shift = roundTube.profile().meanRadius() * std::sqrt(1.0 / 2.0);
    int innerStart = 0;
    for (const Polygon& t : moved)
        for (const V& p : t.corners) {
            EXPECT_GE(p.z, -shift - 1e-12);
            // Corners below the end plane can only belong to the inner ring, whose radius is 1; an
            // outer corner here would have radius 2 and fail.
            if (p.z < 0) {
                EXPECT_NEAR(p.z, -shift, 1e-12);
                EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
                ++innerStart;
            }
        }
    // Without this count the checks inside the branch would pass unnoticed if no corner had moved.
    EXPECT_GT(innerStart, 0);

    const FiniteFiberTAD square(V(0, 0, 0), V(0, 5, 0), Flat, Flat,
                                std::make_unique<RectangularFiberProfile>(2, 1, V(1, 0, 0)));
    PolygonList box;
    square.triangulate(box, 32);
    // The triangle count follows the rectangle's four corners, not the 32 divisions asked for:
    // four sides of two triangles and two ends of four, 16 in all. The volume is 2 * 1 * 5 = 10.
    EXPECT_EQ(box.size(), 8u + 2 * 4u);
    EXPECT_TRUE(isClosed(box));
    EXPECT_NEAR(enclosedVolume(box), 10.0, 1e-9);
    EXPECT_FALSE(InfiniteFiberTAD(V(0, 0, 0), V(1, 0, 0), std::make_unique<CircularFiberProfile>(1))
                     .canTriangulate(reason));
}

TEST(FibreExport, PolylineSurfacesShareTheirJointRings)
{
    // Three segments with a bend at each joint, the last one leaving the xy plane. The surface is
    // closed only if neighbouring segments use identical corners at their common joint.
    CurvedFiberTAD fibre(Rounded, Flat, std::make_unique<EllipticalFiberProfile>(1.0, 0.5, V(0, 0, 1)));
    fibre.addSegment(V(0, 0, 0), V(4, 0, 0));
    fibre.addSegment(V(4, 0, 0), V(6, 3, 0));
    fibre.addSegment(V(6, 3, 0), V(6, 6, 2));
    PolygonList list;
    fibre.triangulate(list, 10);
    EXPECT_TRUE(isClosed(list));
    EXPECT_GT(enclosedVolume(list), 0.0);

    GeneralFiberTAD general(Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    general.addSegment(V(0, 0, 0), V(1, 0, 0), std::make_unique<CircularFiberProfile>(1.0, 1.0));
    // The first segment ends with radius 1 where this one starts with radius 2, so the outline
    // jumps at (1, 0, 0) and meshing is refused.
    general.addSegment(V(1, 0, 0), V(2, 0, 0), std::make_unique<CircularFiberProfile>(2.0, 2.0));
    QString reason;
    EXPECT_FALSE(general.canTriangulate(reason));
    EXPECT_EQ(reason, QStringLiteral("Fiber with discontinous profile is not supported."));
    GeneralFiberTAD single(Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    // A change of radius within a segment is allowed: this one widens from 1 to 2 but has no joint
    // at which the outline could jump.
    single.addSegment(V(0, 0, 0), V(1, 0, 0), std::make_unique<CircularFiberProfile>(1.0, 2.0));
    EXPECT_TRUE(single.canTriangulate(reason));
    PolygonList cone;
    single.triangulate(cone, 16);
    EXPECT_TRUE(isClosed(cone));

    // A curved fibre is named after its profile; one of an arbitrary
    // outline cannot be meshed.
    CurvedFiberTAD round(Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    round.addSegment(V(0, 0, 0), V(4, 0, 0));
    EXPECT_EQ(round.typeName(), QStringLiteral("CurvedCircularFiber"));
    EXPECT_TRUE(round.canTriangulate(reason));
    CurvedFiberTAD outline(Flat, Flat, std::make_unique<ArbitraryFiberProfile>());
    outline.addSegment(V(0, 0, 0), V(4, 0, 0));
    // The string still holds the text from the discontinuous fibre, so it is emptied to prove that
    // the next message comes from this call.
    reason.clear();
    EXPECT_FALSE(outline.canTriangulate(reason));
    EXPECT_EQ(reason, QStringLiteral("Fiber-profile not supported."));
}

TEST(FibreExport, VrmlBlocksOfStraightFibres)
{
    // The fibre lies along y, the axis of a VRML cylinder, so the rotation angle is 0. The last
    // argument of writeVrml scales lengths: with 2.0 the midpoint y = 1 becomes 2, radius 0.5
    // becomes 1 and length 2 becomes 4.
    const FiniteFiberTAD upright(V(0, 0, 0), V(0, 2, 0), Flat, Flat, std::make_unique<CircularFiberProfile>(0.5));
    const std::string c = written([&](std::FILE* f) { return upright.writeVrml(f, 1, 0, 0, 8, 2.0); });
    EXPECT_NE(c.find("  translation 0.000000e+00 2.000000e+00 0.000000e+00\n"), std::string::npos);
    EXPECT_NE(c.find("  rotation 0.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00\n"), std::string::npos);
    EXPECT_NE(c.find("      scale 1.000000e+00 1.000000e+00 1.000000e+00\n"), std::string::npos);
    EXPECT_NE(c.find("            radius 1.000000e+00\n            height 4.000000e+00\n"), std::string::npos);
    // The 43 characters are exactly the closing brackets and the empty line, so nothing may follow
    // the block.
    EXPECT_EQ(c.substr(c.size() - 43), "          }\n        }\n      ]\n    }\n  ]\n}\n\n");

    const FiniteFiberTAD flat(V(0, 0, 0), V(0, 2, 0), Flat, Flat,
                              std::make_unique<EllipticalFiberProfile>(2, 1, V(1, 0, 0)));
    const std::string e = written([&](std::FILE* f) { return flat.writeVrml(f, 1, 0, 0, 8, 3.0); });
    // An ellipse is written as a cylinder of its larger radius, 2 * 3 = 6, flattened along one
    // cross axis by the ratio of the radii, 1 / 2.
    EXPECT_NE(e.find("      scale 1.000000e+00 1.000000e+00 5.000000e-01\n"), std::string::npos);
    EXPECT_NE(e.find("            radius 6.000000e+00\n"), std::string::npos);

    const FiniteFiberTAD bar(V(0, 0, 0), V(0, 0, 4), Flat, Flat,
                             std::make_unique<RectangularFiberProfile>(2, 1, V(1, 0, 0)));
    const std::string r = written([&](std::FILE* f) { return bar.writeVrml(f, 1, 0, 0, 8, 1.0); });
    EXPECT_NE(r.find("        Shape{\n"), std::string::npos);
    EXPECT_NE(r.find("            spine [ 0.000000e+00 -2.000000e+00 0.000000e+00,\n"
                     "                    0.000000e+00 2.000000e+00 0.000000e+00 \n"),
              std::string::npos);
    // The 15 skips the searched text itself, line end included, and lands on the first point.
    const std::size_t section = r.find("crossSection [\n") + 15;
    const std::string firstPoint = r.substr(section, r.find('\n', section) - section + 1);
    // The search resumes behind the first point, so a hit means that the same line occurs again:
    // the cross-section repeats its start to close the outline.
    EXPECT_NE(r.find(firstPoint, section + firstPoint.size()), std::string::npos);

    const FiniteFiberTAD tube(V(0, 0, 0), V(0, 0, 4), Flat, Flat, std::make_unique<HollowFiberProfile>(2, 1));
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // hollow fibre's text begins with a Shape.
    EXPECT_EQ(written([&](std::FILE* f) { return tube.writeVrml(f, 1, 0, 0, 8, 1.0); }).rfind("Shape {\n", 0), 0u);
}

// The extrusion's cross-section, turned by the block's twist about y, its
// rotation and its translation, lies on the fibre's own start outline
// whatever the axis and the profile's perpendicular.
TEST(FibreExport, VrmlExtrusionLiesOnTheFibresOutline)
{
    // Rodrigues' formula: turns p about axis by angle in radians. The axis has to have unit
    // length.
    auto turned = [](const V& axis, double angle, const V& p) {
        const double c = std::cos(angle), s = std::sin(angle);
        return p * c + cross(axis, p) * s + axis * (dot(axis, p) * (1 - c));
    };
    const V start(1, 2, 3);
    for (const V& direction : {V(1, 2, 2), V(0, 0, 1), V(-1, 0.5, 0.2), V(0.3, -2, 1), V(1, 0, 0)}) {
        SCOPED_TRACE(::testing::PrintToString(std::make_tuple(direction.x, direction.y, direction.z)));
        const V a = normalized(direction);
        // The cross product gives a direction at right angles to the axis. The helper vector is
        // parallel to none of the listed directions, so the product is never zero and can be
        // normalized.
        const V perpendicular = normalized(cross(a, V(0.2, 0.7, -0.4)));
        const FiniteFiberTAD bar(start, start + a * 5.0, Flat, Flat,
                                 std::make_unique<RectangularFiberProfile>(2, 1, perpendicular));
        const std::string text = written([&](std::FILE* f) { return bar.writeVrml(f, 1, 0, 0, 8, 1.0); });
        double k[4] = {}, twist[4] = {};
        // The block's own rotation is indented by two spaces and the twist by six. The shorter
        // pattern would also match inside the twist's line, so this relies on the block's rotation
        // being written first.
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("  rotation"), "  rotation %le %le %le %le", &k[0], &k[1],
                              &k[2], &k[3]),
                  4);
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("      rotation"), "      rotation %le %le %le %le",
                              &twist[0], &twist[1], &twist[2], &twist[3]),
                  4);
        std::vector<V> section, hole, outline, innerOutline;
        // The same profile is sampled twice: here in the extrusion's frame, with the spine along y
        // and the perpendicular along x, and below in the fibre's real position and frame. Only
        // the outer outlines are compared.
        bar.profile().boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, -1, 0), 8, section, hole);
        bar.profile().boundaryPoints(0, start, bar.profile().perpendicular1(), a, -a, 8, outline, innerOutline);
        ASSERT_FALSE(section.empty());
        for (const V& p : section) {
            // The spine starts at -length/2 on y; the numbers are written with 7 digits.
            const V placed = turned(V(k[0], k[1], k[2]), k[3], turned(V(0, 1, 0), twist[3], V(p.x, -2.5, p.z))) +
                             start + a * 2.5;
            // The huge start value makes the check fail if the outline came back empty.
            double nearest = 1e300;
            for (const V& q : outline)
                nearest = std::min(nearest, length(placed - q));
            EXPECT_LT(nearest, 1e-5);
        }
    }
}

TEST(FibreExport, BeamRecordsNumberNodesAcrossFibres)
{
    const FiniteFiberTAD first(V(0, 0, 0), V(1, 0, 0), Flat, Flat, std::make_unique<CircularFiberProfile>(0.25));
    const FiniteFiberTAD second(V(0, 1, 0), V(1, 1, 0), Flat, Flat, std::make_unique<CircularFiberProfile>(0.25));
    std::uint32_t next = 1;
    bool ok = false;
    const std::string text = written(
        [&](std::FILE* f) {
            // Both fibres go into one file and share the counter. The first takes nodes 1 and 2,
            // the second 3 and 4, which leaves 5 as the next free number.
            return first.writeBeam(1, next, f, QStringLiteral("Steel")) &&
                   second.writeBeam(2, next, f, QStringLiteral("Steel"));
        },
        &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(text.substr(0, text.find("** fiber2")),
              "** fiber1\n*NODE, SYSTEM=R, NSET=fiber1\n1, 0.000000e+00, 0.000000e+00, 0.000000e+00\n"
              "2, 1.000000e+00, 0.000000e+00, 0.000000e+00\n*ELEMENT, TYPE=B31, ELSET=fiber1\n1, 1, 2\n"
              "*BEAM SECTION, SECTION=CIRC, ELSET=fiber1, MATERIAL=Steel\n0.25\n** END fiber1\n\n");
    // An element takes the number of its first node, so the second fibre's element is 3 and not 2.
    EXPECT_NE(text.find("3, 3, 4\n"), std::string::npos);

    CurvedFiberTAD chain(Flat, Flat, std::make_unique<CircularFiberProfile>(0.1));
    chain.addSegment(V(0, 0, 0), V(1, 0, 0));
    chain.addSegment(V(1, 0, 0), V(2, 1, 0));
    chain.addSegment(V(2, 1, 0), V(2, 2, 0));
    // Three segments have four nodes, since joints are shared: 7 to 10, leaving 11. The elements
    // are 7, 8 and 9.
    next = 7;
    const std::string c = written([&](std::FILE* f) { return chain.writeBeam(3, next, f, QStringLiteral("Glass")); });
    EXPECT_EQ(next, 11u);
    EXPECT_NE(c.find("7, 7, 8\n8, 8, 9\n9, 9, 10\n*BEAM"), std::string::npos);

    // The section names its material in the same 8-bit text as the material
    // block it refers to, so names outside Latin-1 still match.
    next = 1;
    const QString wool = QStringLiteral("Gew\u00f6lle \u4e1d");
    const std::string w = written([&](std::FILE* f) { return first.writeBeam(1, next, f, wool); });
    EXPECT_NE(w.find("MATERIAL=" + std::string(wool.toLocal8Bit().constData()) + "\n"), std::string::npos) << w;

    // A material name that would break the record is refused.
    next = 1;
    // Commas separate the fields of a record and line breaks end it. Refusal happens before
    // anything is written, and ok, still true from the first call, has to turn false.
    EXPECT_EQ(written([&](std::FILE* f) { return first.writeBeam(1, next, f, QStringLiteral("A,B")); }, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(first.writeBeam(1, next, nullptr, QStringLiteral("a\nb")));
    // A refused record uses up no node numbers.
    EXPECT_EQ(next, 1u);
    EXPECT_FALSE(FiniteFiberTAD(V(0, 0, 0), V(1, 0, 0), Flat, Flat,
                                std::make_unique<EllipticalFiberProfile>(1, 0.5, V(0, 1, 0)))
                     .canWriteBeam());
}

// A general fibre's beam is its first segment's cross-section, and the check
// asks the same profile as the record: the fibre's own profile is only the
// template of its segments and holds no size read from the file.
TEST(FibreExport, GeneralFibreBeamTakesItsFirstSegmentsSection)
{
    GeneralFiberTAD read(QStringLiteral("Circular"));
    SettingsMap map;
    map.readString(QStringLiteral("NumberOfSegments 1\nFiberEndType Flat\nPoint1 0,0,0\nSegment1:Radius1 0.3\n"
                                  "Segment1:Radius2 0.3\nPoint2 1,0,0\n"));
    QString error;
    ASSERT_TRUE(read.readFromMap(map, error)) << error.toStdString();
    ASSERT_TRUE(read.canWriteBeam());
    std::uint32_t next = 1;
    std::string text = written([&](std::FILE* f) { return read.writeBeam(1, next, f, QStringLiteral("Glass")); });
    EXPECT_NE(text.find("*BEAM SECTION, SECTION=CIRC, ELSET=fiber1, MATERIAL=Glass\n0.3\n"), std::string::npos)
        << text;

    // Each fibre takes ownership of its profile, so a new ellipse is made for every use.
    const auto ellipse = [] { return std::make_unique<EllipticalFiberProfile>(1, 0.5, V(0, 1, 0)); };
    // Template and segment disagree on purpose, in both directions: a circular template with an
    // elliptical segment is refused here, and the reverse is accepted below.
    GeneralFiberTAD oval(Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    oval.addSegment(V(0, 0, 0), V(1, 0, 0), ellipse());
    EXPECT_FALSE(oval.canWriteBeam());

    GeneralFiberTAD round(Flat, Flat, ellipse());
    round.addSegment(V(0, 0, 0), V(1, 0, 0), std::make_unique<CircularFiberProfile>(0.25));
    ASSERT_TRUE(round.canWriteBeam());
    next = 1;
    text = written([&](std::FILE* f) { return round.writeBeam(2, next, f, QStringLiteral("Glass")); });
    EXPECT_NE(text.find("*BEAM SECTION, SECTION=CIRC, ELSET=fiber2, MATERIAL=Glass\n0.25\n"), std::string::npos)
        << text;
}

TEST(FibreExport, SolidModelRecordsOfCircularFibres)
{
    const FiniteFiberTAD fibre(V(0, 0, 0), V(0, 0, 2), Flat, Flat, std::make_unique<CircularFiberProfile>(0.5));
    ASSERT_TRUE(fibre.canWriteSolidModel());
    unsigned long next = 0;
    const std::string text = written([&](std::FILE* f) { return fibre.writeSolidModel(3, 20, next, f); });
    // The counter is purely an output here: numbering starts at the argument 20 and 22 numbers are
    // used, 20 to 41. The first record carries the last of them, 41.
    EXPECT_EQ(next, 42u);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              " 12 3 41 0 0 0 0 0 0 1e3 1e-8 0 2 0 1 0 1 1 20 41 37 0 35 29 0 0 0 0 0\n");
    // The cylinder: through P2 along -d with the radius and the reference direction.
    EXPECT_NE(text.find(" 51 41 0 0 23 40 0 0 +0.000000e+00 0.000000e+00 2.000000e+00 -0.000000e+00 -0.000000e+00 "
                        "-1.000000e+00 5.000000e-01 0.000000e+00 1.000000e+00 0.000000e+00\n"),
              std::string::npos);
    // Off the z axis the reference direction is d x (1, 0.5, 0): along x it is +z.
    const FiniteFiberTAD alongX(V(0, 0, 0), V(2, 0, 0), Flat, Flat, std::make_unique<CircularFiberProfile>(0.5));
    const std::string tilted = written([&](std::FILE* f) { return alongX.writeSolidModel(3, 20, next, f); });
    // The pattern starts inside the record, at the last two components of -d, followed by the
    // radius 0.5 and the reference direction.
    EXPECT_NE(tilted.find("-0.000000e+00 -0.000000e+00 5.000000e-01 0.000000e+00 0.000000e+00 1.000000e+00\n"),
              std::string::npos);
    std::size_t records = 0;
    for (char ch : text)
        records += ch == '\n';
    // 23 records and the closing empty line.
    EXPECT_EQ(records, 24u);
    const FiniteFiberTAD tapered(V(0, 0, 0), V(0, 0, 2), Flat, Flat,
                                 std::make_unique<CircularFiberProfile>(0.5, 1.0));
    // Different radii at the two ends make a cone, which this export does not accept.
    EXPECT_FALSE(tapered.canWriteSolidModel());

    const FiniteFiberTAD bar(V(0, 0, 0), V(0, 0, 4), Flat, Flat,
                             std::make_unique<RectangularFiberProfile>(2, 1, V(1, 0, 0)));
    ASSERT_TRUE(bar.canWriteSolidModel());
    const std::string prism = written([&](std::FILE* f) { return bar.writeSolidModel(2, 5, next, f); });
    // Starting from 5, the prism uses 88 numbers, 5 to 92.
    EXPECT_EQ(next, 93u);
    EXPECT_EQ(prism.substr(0, prism.find('\n') + 1),
              " 12 2 92 0 0 0 0 0 0 1e3 1e-8 0 0 0 1 0 1 1 6 7 27 51 67 39 59 0 0 0 0\n");
    // The first corner of the first end, (+a/2, +b/2) in the (u, w) frame
    // with w = u x axis = (0, -1, 0).
    const std::size_t corner = prism.find(" 29 52 ");
    // Checked fatally because the position is used for substr next, which throws when given npos.
    ASSERT_NE(corner, std::string::npos);
    EXPECT_EQ(prism.substr(corner, prism.find('\n', corner) - corner + 1),
              " 29 52 0 0 64 53 51 1.000000 -0.500000 0.000000\n");
    std::size_t lines = 0;
    for (char ch : prism)
        lines += ch == '\n';
    EXPECT_EQ(lines, 88u);
    EXPECT_EQ(written([&](std::FILE* f) { return tapered.writeSolidModel(3, 20, next, f); }), "");
    // The counter held 93 from the prism. A refused call sets it to its start number 20, so the
    // next fibre can go on from there without a gap.
    EXPECT_EQ(next, 20u);
}

}  // namespace
}  // namespace tessaro
