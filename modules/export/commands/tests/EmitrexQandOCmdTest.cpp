/*
 * Checks the binary fibre file that the command writes from the analytic objects in memory. The
 * tests load objects with a material id per position, run the command on a file in the project
 * folder, read the file back into points and compare them with values worked out by hand. Objects,
 * domain and structure live in the global TS instance, so the fixture sets up a small structure
 * before a test and clears both afterwards. The last test covers the refusals, and that a refused
 * run leaves no file behind.
 */
#include "modules/export/commands/EmitrexQandOCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <cmath>
#include <cstring>

namespace tessaro {
namespace {

using V = Vec3<double>;

// One point record, 68 bytes in the file: eight doubles and a 32-bit material. The struct itself
// may be larger through padding at its end, so parse copies the two members separately and steps
// by 68, not by sizeof.
struct Point
{
    // Position in 0 to 2, direction of the section in 3 to 5, then the radius or larger semi-axis
    // in 6 and the eccentricity in 7.
    double v[8];
    std::int32_t material;
};

// The fibres of a binary fibre file; empty when its size disagrees with its
// counts.
std::vector<std::vector<Point>> parse(const QByteArray& data)
{
    std::vector<std::vector<Point>> fibres;
    std::int32_t n = 0;
    // Too short even for the fibre count, so there is nothing to read.
    if (data.size() < 4)
        return fibres;
    // Copied instead of cast, because a position in the byte array need not be aligned for the
    // type. The bytes are taken in the order of the machine.
    std::memcpy(&n, data.constData(), 4);
    qsizetype at = 4;
    for (int i = 0; i < n; ++i) {
        std::int32_t m = 0;
        // Each fibre starts with its own point count, so the place of the next fibre is known only
        // after this one has been walked through.
        std::memcpy(&m, data.constData() + at, 4);
        at += 4;
        std::vector<Point> points(static_cast<std::size_t>(m));
        for (Point& p : points) {
            std::memcpy(p.v, data.constData() + at, 64);
            std::memcpy(&p.material, data.constData() + at + 64, 4);
            at += 68;
        }
        fibres.push_back(points);
    }
    // The walk must end exactly at the last byte, so surplus data empties the result too. One
    // fibre of two points takes 4 + 4 + 2 * 68 = 144 bytes.
    if (at != data.size())
        fibres.clear();
    return fibres;
}

// The order of the ends matters: it sets the direction of the fibre, and with it the sign of the
// perpendicular the tests expect.
std::unique_ptr<BaseTAD> fibre(const V& a, const V& b, std::unique_ptr<FiberProfile> profile)
{
    return std::make_unique<FiniteFiberTAD>(a, b, 0, 0, std::move(profile));
}

// Gives each test a structure of 4 x 4 x 4 voxels with voxel length 1 and an empty object list at
// its end.
class EmitrexQandOCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        vg->resize(4, 4, 4);
        TS::instance().setVG(std::move(vg), 1.0);
    }
    // The TS instance outlives the test, so objects left there would be seen by the next one, and
    // the last test expects to start with none.
    void TearDown() override
    {
        setCurrentTad({}, {}, nullptr, 2);
        TS::instance().deleteVG();
    }
    // The id at a position belongs to the object at that position. The domain is a cube from -5 to
    // 5 that is not periodic, so a test that needs periodic copies has to set its own. The final 0
    // is the state that checkPreconditions accepts; the last test sets 1 to have it refused.
    static void load(std::vector<std::unique_ptr<BaseTAD>> objects, std::vector<int> ids)
    {
        auto domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(V(-5, -5, -5), 10, 10, 10, 1.0, {false, false, false});
        setCurrentTad(std::move(objects), ids, std::move(domain), 0);
    }
};

// Straight fibres: circular along z (direction (0, 1, 0)), elliptical with
// the larger axis along d1 and across it (d1 x t), circular along -z (the
// object layer's perpendicular, t x (1, 0, 0), rather than a zero vector).
TEST_F(EmitrexQandOCmdTest, StraightFibresWriteTheirSections)
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(fibre(V(0, 0, 0), V(0, 0, 2), std::make_unique<CircularFiberProfile>(1.0)));
    // The same ellipse twice with its axes swapped. Here the larger one lies along d1 = (1, 0, 0).
    // In the next it lies across, and (1, 0, 0) x (0, 0, 1) gives the expected (0, -1, 0).
    objects.push_back(fibre(V(0, 0, 0), V(0, 0, 2), std::make_unique<EllipticalFiberProfile>(2.0, 1.0, V(1, 0, 0))));
    objects.push_back(fibre(V(0, 0, 0), V(0, 0, 2), std::make_unique<EllipticalFiberProfile>(1.0, 2.0, V(1, 0, 0))));
    // Runs from z = 2 down to 0, so t = (0, 0, -1) and t x (1, 0, 0) = (0, -1, 0), the opposite of
    // the first fibre.
    objects.push_back(fibre(V(0, 0, 2), V(0, 0, 0), std::make_unique<CircularFiberProfile>(0.5)));
    load(std::move(objects), {1, 2, 3, 4});
    EmitrexQandOCmd cmd;
    cmd.fileName = project + QStringLiteral("/fibres.bin");
    ASSERT_TRUE(cmd.checkParameters() && cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const QByteArray data = bytes(cmd.fileName);
    // 4 + 4 * 140 = 564 bytes. Checked before parsing, because parse would answer a wrong size
    // with an empty list and not say how far off it is.
    EXPECT_EQ(data.size(), 4 + 4 * (4 + 68 * 2));
    const auto fibres = parse(data);
    ASSERT_EQ(fibres.size(), 4u);
    // Both ellipses have the semi-axes 2 and 1, hence the eccentricity sqrt(1 - (1 / 2)^2) =
    // sqrt(0.75); a circle has 0.
    struct Expect
    {
        double dx, dy, dz, radius, eccentricity;
    } expected[] = {{0, 1, 0, 1, 0}, {1, 0, 0, 2, std::sqrt(0.75)}, {0, -1, 0, 2, std::sqrt(0.75)}, {0, -1, 0, 0.5, 0}};
    for (std::size_t f = 0; f < 4; ++f) {
        ASSERT_EQ(fibres[f].size(), 2u);
        // A straight fibre has the same section at both ends, so one expectation serves its two
        // points.
        for (const Point& p : fibres[f]) {
            SCOPED_TRACE(f);
            EXPECT_NEAR(p.v[3], expected[f].dx, 1e-12);
            EXPECT_NEAR(p.v[4], expected[f].dy, 1e-12);
            EXPECT_NEAR(p.v[5], expected[f].dz, 1e-12);
            EXPECT_DOUBLE_EQ(p.v[6], expected[f].radius);
            EXPECT_NEAR(p.v[7], expected[f].eccentricity, 1e-12);
            EXPECT_EQ(p.material, int(f) + 1);
        }
    }
    // The loop above does not look at positions; this shows that the second point is the end of
    // the fibre.
    EXPECT_DOUBLE_EQ(fibres[0][1].v[2], 2.0);
}

// A bent circular fibre: the inner point takes the normalised sum of the
// perpendiculars of its two segments.
TEST_F(EmitrexQandOCmdTest, CurvedFibresAverageTheDirectionsOfTheirSegments)
{
    auto bent = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.25));
    // The second segment starts where the first one ends, so the chain has three points and not
    // four.
    bent->addSegment(V(0, 0, 0), V(1, 0, 0));
    bent->addSegment(V(1, 0, 0), V(1, 1, 0));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(bent));
    load(std::move(objects), {6});
    EmitrexQandOCmd cmd;
    cmd.fileName = project + QStringLiteral("/bent.bin");
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto fibres = parse(bytes(cmd.fileName));
    ASSERT_EQ(fibres.size(), 1u);
    ASSERT_EQ(fibres[0].size(), 3u);
    const double h = std::sqrt(0.5);
    // The first segment runs along x and has the perpendicular (0, -1, 0), the second runs along y
    // and has (1, 0, 0). Their sum (1, -1, 0) has length sqrt(2), which gives (h, -h, 0) at the
    // bend. The outer points touch one segment and keep its perpendicular as it is.
    const double directions[3][3] = {{0, -1, 0}, {h, -h, 0}, {1, 0, 0}};
    for (std::size_t j = 0; j < 3; ++j) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(fibres[0][j].v[3 + c], directions[j][c], 1e-12) << j;
        // Radius and material belong to the whole fibre here and are repeated in its points.
        EXPECT_DOUBLE_EQ(fibres[0][j].v[6], 0.25);
        EXPECT_EQ(fibres[0][j].material, 6);
    }
    EXPECT_DOUBLE_EQ(fibres[0][2].v[1], 1.0);
}

// The same straight elliptical chain as a curved fibre (one profile) and as
// a general curved fibre (one profile per segment): both write the larger
// semi-axis along d1, only the curved fibre its eccentricity.
TEST_F(EmitrexQandOCmdTest, EllipticalChainsWriteTheEccentricityOfTheirKind)
{
    auto curved = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<EllipticalFiberProfile>(2.0, 1.0, V(1, 0, 0)));
    curved->addSegment(V(0, 0, 0), V(0, 0, 1));
    curved->addSegment(V(0, 0, 1), V(0, 0, 2));
    // Besides the profile of the constructor, this kind takes one with each segment. All are equal
    // here, so a difference between the two fibres in the file comes from their kind and not from
    // their shape.
    auto general = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<EllipticalFiberProfile>(2.0, 1.0, V(1, 0, 0)));
    general->addSegment(V(0, 0, 0), V(0, 0, 1), std::make_unique<EllipticalFiberProfile>(2.0, 1.0, V(1, 0, 0)));
    general->addSegment(V(0, 0, 1), V(0, 0, 2), std::make_unique<EllipticalFiberProfile>(2.0, 1.0, V(1, 0, 0)));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(curved));
    objects.push_back(std::move(general));
    load(std::move(objects), {3, 5});
    EmitrexQandOCmd cmd;
    cmd.fileName = project + QStringLiteral("/chains.bin");
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto fibres = parse(bytes(cmd.fileName));
    ASSERT_EQ(fibres.size(), 2u);
    // In the order the objects were loaded: the curved fibre with semi-axes 2 and 1, then the
    // general one, which writes 0 although its section is the same ellipse.
    const double eccentricity[2] = {std::sqrt(0.75), 0.0};
    for (std::size_t f = 0; f < 2; ++f) {
        // The chain is straight, yet its joint at z = 1 is still there: without a threshold
        // switched on, no point is removed.
        ASSERT_EQ(fibres[f].size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) {
            SCOPED_TRACE(::testing::Message() << f << " " << j);
            const Point& p = fibres[f][j];
            EXPECT_NEAR(p.v[2], double(j), 1e-12);
            EXPECT_NEAR(p.v[3], 1.0, 1e-12);
            EXPECT_NEAR(p.v[4], 0.0, 1e-12);
            EXPECT_NEAR(p.v[5], 0.0, 1e-12);
            EXPECT_DOUBLE_EQ(p.v[6], 2.0);
            EXPECT_NEAR(p.v[7], eccentricity[f], 1e-12);
        }
    }
}

// Tapered segments of general curved fibres: an inner point takes the mean of
// the sizes meeting there (the end of the segment before, the start of the
// one after) and turns to the second semi-axis when that mean is larger.
TEST_F(EmitrexQandOCmdTest, GeneralChainsAverageTheSectionsMeetingAtAPoint)
{
    const V x(1, 0, 0);
    auto round = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1.0));
    // Two radii are the start and the end of a taper. The sizes jump at the joint from 2 to 3, so
    // the inner point has to show their mean, 2.5, which neither segment has there.
    round->addSegment(V(0, 0, 0), V(0, 0, 1), std::make_unique<CircularFiberProfile>(1.0, 2.0));
    round->addSegment(V(0, 0, 1), V(0, 0, 2), std::make_unique<CircularFiberProfile>(3.0, 4.0));
    auto oval = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<EllipticalFiberProfile>(2.0, 1.0, x));
    // The numbers are both semi-axes at the start, then both at the end: 2 and 1 change to 1 and
    // 3, and in the next segment 1 and 2 change to 3 and 1. The first axis is thus the larger one
    // at both ends of the chain and the smaller one at the joint, which makes the direction turn
    // there and back.
    oval->addSegment(V(0, 0, 0), V(0, 0, 1), std::make_unique<EllipticalFiberProfile>(2.0, 1.0, 1.0, 3.0, x, x));
    oval->addSegment(V(0, 0, 1), V(0, 0, 2), std::make_unique<EllipticalFiberProfile>(1.0, 2.0, 3.0, 1.0, x, x));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(round));
    objects.push_back(std::move(oval));
    load(std::move(objects), {1, 2});
    EmitrexQandOCmd cmd;
    cmd.fileName = project + QStringLiteral("/tapered.bin");
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto fibres = parse(bytes(cmd.fileName));
    ASSERT_EQ(fibres.size(), 2u);
    struct Expect
    {
        double dx, dy, radius;
    };
    // Circular: any perpendicular of the z axis, (0, 1, 0) from z x x.
    // Elliptical inner point: A = (1 + 1) / 2, B = (2 + 3) / 2, so d x t.
    const Expect expected[2][3] = {{{0, 1, 1.0}, {0, 1, 2.5}, {0, 1, 4.0}}, {{1, 0, 2.0}, {0, -1, 2.5}, {1, 0, 3.0}}};
    for (std::size_t f = 0; f < 2; ++f) {
        ASSERT_EQ(fibres[f].size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) {
            SCOPED_TRACE(::testing::Message() << f << " " << j);
            const Point& p = fibres[f][j];
            EXPECT_NEAR(p.v[3], expected[f][j].dx, 1e-12);
            EXPECT_NEAR(p.v[4], expected[f][j].dy, 1e-12);
            EXPECT_NEAR(p.v[5], 0.0, 1e-12);
            EXPECT_DOUBLE_EQ(p.v[6], expected[f][j].radius);
            // Zero for the oval chain as well, since both fibres are of the general kind.
            EXPECT_EQ(p.v[7], 0.0);
        }
    }
}

// Coarsening and periodic copies change the exported fibres only: a straight
// chain loses its joints to the angle threshold (the length threshold, not
// in force, would keep them), and a copy one domain length along x follows
// the originals.
TEST_F(EmitrexQandOCmdTest, CoarsensAndCopiesTheExportedFibresOnly)
{
    // Points at z = -3, -1, 1 and 3 on one line, so the angle at both inner joints is zero, below
    // the threshold of 5, and the two end points remain.
    auto chain = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.5));
    chain->addSegment(V(0, 0, -3), V(0, 0, -1));
    chain->addSegment(V(0, 0, -1), V(0, 0, 1));
    chain->addSegment(V(0, 0, 1), V(0, 0, 3));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(fibre(V(1, 0, -1), V(1, 0, 1), std::make_unique<CircularFiberProfile>(0.5)));
    objects.push_back(std::move(chain));
    auto domain = std::make_unique<Domain>();
    // Periodic along x, unlike the domain that load sets, and 10 long, which is the distance of
    // the copy.
    domain->setByVoxelNumber(V(-5, -5, -5), 10, 10, 10, 1.0, {true, false, false});
    setCurrentTad(std::move(objects), {1, 2}, std::move(domain), 0);

    EmitrexQandOCmd cmd;
    cmd.fileName = project + QStringLiteral("/coarse.bin");
    cmd.useThresholdAngle = true;
    cmd.thresholdAngle = 5.0;
    // The segments are 2 long, far above this length. If it were the rule in force, the joints
    // would stay and the fibre would have four points.
    cmd.thresholdLength = 0.01;
    cmd.periodicCopiesX = 1;
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto fibres = parse(bytes(cmd.fileName));
    // Two originals and one copy of each.
    ASSERT_EQ(fibres.size(), 4u);
    // The originals come first in their loaded order, then the copies in the same order: 1 and 0
    // become 11 and 10.
    const double x[4] = {1, 0, 11, 10};
    const double z[4][2] = {{-1, 1}, {-3, 3}, {-1, 1}, {-3, 3}};
    for (std::size_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(fibres[f].size(), 2u);
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_NEAR(fibres[f][j].v[0], x[f], 1e-12);
            EXPECT_NEAR(fibres[f][j].v[2], z[f][j], 1e-12);
            // A copy keeps the material of its original, so the ids run 1, 2, 1, 2.
            EXPECT_EQ(fibres[f][j].material, int(f % 2) + 1);
        }
    }
    // The command must work on copies: afterwards the memory still holds two objects, and the
    // chain has the four points of its three segments.
    const std::vector<BaseTAD*> kept = getTadObjects();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(dynamic_cast<const FiberChainTAD*>(kept[1])->getPoints().size(), 4u);
}

TEST_F(EmitrexQandOCmdTest, RefusesWhatTheFileCannotHold)
{
    EmitrexQandOCmd cmd;
    // The comparison of the suffix is case-sensitive, so the capital letters alone are enough for
    // a refusal.
    cmd.fileName = project + QStringLiteral("/fibres.BIN");
    EXPECT_FALSE(cmd.checkParameters());
    // The messages are compared as whole strings, so a change of wording in the command has to be
    // made here too.
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("The file suffix must be 'tad' or 'bin'."));
    // Nothing has been loaded yet. The bad file name is still set, but this check looks at the
    // data and replaces the message of the one before.
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No analytic data (TAD) in memory to export."));

    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(fibre(V(0, 0, 0), V(0, 0, 2), std::make_unique<CircularFiberProfile>(1.0)));
    // Stands behind a fibre that could be written, so the refusal has to come without leaving a
    // file that holds the first object.
    objects.push_back(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0));
    load(std::move(objects), {1, 1});
    cmd.fileName = project + QStringLiteral("/fibres.bin");
    // Called without the two checks, which shows that run itself finds an object it cannot write.
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Sphere currently not supported."));
    EXPECT_FALSE(QFileInfo::exists(cmd.fileName));

    std::vector<std::unique_ptr<BaseTAD>> hollow;
    // The right kind of object with a section the format has no values for: the refusal depends on
    // the profile as well as on the object.
    hollow.push_back(fibre(V(0, 0, 0), V(0, 0, 2), std::make_unique<HollowFiberProfile>(1.0, 0.5)));
    load(std::move(hollow), {1});
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("currently only ciruclar and elliptical fibers are supported."));
    EXPECT_FALSE(QFileInfo::exists(cmd.fileName));

    std::vector<std::unique_ptr<BaseTAD>> one;
    one.push_back(fibre(V(0, 0, 0), V(0, 0, 2), std::make_unique<CircularFiberProfile>(1.0)));
    load(std::move(one), {1});
    // The domain from load is not periodic along x. The same request succeeds in the test above,
    // where it is. Here the test asks for some message but does not fix its text.
    cmd.periodicCopiesX = 1;
    EXPECT_FALSE(cmd.run());
    EXPECT_FALSE(cmd.getErrorMessage().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cmd.fileName));
    // The fibre is still loaded, so the check gets past the missing-data case and fails on the
    // state alone.
    TS::instance().setTADState(1);
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("TAD data must match VG to do this (green dot)."));
}

}  // namespace
}  // namespace tessaro
