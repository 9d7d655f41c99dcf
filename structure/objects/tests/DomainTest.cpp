/*
 * Checks the voxel domain: its three ways of giving the size, its text form in several releases,
 * its validity check and its index and point arithmetic. The domain mode decides what is given and
 * what is derived: mode 0 takes counts and derives lengths, mode 1 takes lengths and rounds them
 * to counts, mode 2 stores both as given. The reading and writing tests run that choice through a
 * SettingsMap, where the release selects block name and keys. The later tests set the geometry
 * directly and look at wrapping, distances and neighbours, where each axis may be periodic on its
 * own.
 */
#include "structure/objects/Domain.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;
using I = Vec3<std::int32_t>;

constexpr std::array<bool, 3> notPeriodic{false, false, false};
constexpr std::array<bool, 3> allPeriodic{true, true, true};

TEST(Domain, DefaultsArePoreMatrixWithOverlapMaterialOne)
{
    const Domain d;
    EXPECT_EQ(d.DomainMode, 0);
    EXPECT_EQ(d.OverlapMode, 0);
    EXPECT_EQ(d.OverlapMaterialID, 1);
    EXPECT_EQ(d.HollowMaterialID, 0);
    EXPECT_EQ(d.legacyMaterialID, 0);
    EXPECT_EQ(d.getMatrixMaterial().materialType, 0);
    EXPECT_EQ(d.getMatrixMaterial().solidName, QStringLiteral("Undefined"));
    // Without a geometry the voxel length is 0 and there are no voxels; one of the set calls or
    // read has to come first.
    EXPECT_EQ(d.voxelLength(), 0.0);
    EXPECT_EQ(d.voxelCount(), 0);
}

// One block of text with the release it is read as and the values expected afterwards. Keys the
// release does not know are put into some blocks on purpose; the expected values then show the
// defaults.
struct ReleaseCase
{
    const char* name;
    int release;
    const char* text;
    int domainMode;
    int overlapMode;
    I counts;
    V lengths;
    std::int32_t legacyMaterialID;
    std::int32_t hollowMaterialID;
    std::int32_t overlapMaterialID;
    int matrixType;
};

class DomainReading : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(DomainReading, ReadsTheBlockOfItsRelease)
{
    const ReleaseCase& c = GetParam();
    SettingsMap map;
    ASSERT_TRUE(map.readString(QString::fromUtf8(c.text)));
    Domain d;
    // With automatic the release picks the block: World up to 2013 and Domain from 2014 on, as the
    // cases below show.
    d.read(map, c.release, QStringLiteral("automatic"));
    // Reading enters the block and must leave it again, so the map ends where it started.
    EXPECT_EQ(map.currentPrefix(), QString());
    EXPECT_EQ(d.DomainMode, c.domainMode);
    EXPECT_EQ(d.OverlapMode, c.overlapMode);
    EXPECT_EQ(d.getNX(), c.counts.x);
    EXPECT_EQ(d.getNY(), c.counts.y);
    EXPECT_EQ(d.getNZ(), c.counts.z);
    EXPECT_EQ(d.lengths(), c.lengths);
    EXPECT_EQ(d.legacyMaterialID, c.legacyMaterialID);
    EXPECT_EQ(d.HollowMaterialID, c.hollowMaterialID);
    EXPECT_EQ(d.OverlapMaterialID, c.overlapMaterialID);
    EXPECT_EQ(d.getMatrixMaterial().materialType, c.matrixType);
    EXPECT_EQ(d.voxelLength(), 0.5);
    EXPECT_EQ(d.inverseVoxelLength(), 2.0);
    EXPECT_EQ(d.origin, V(1, 0, 0));
    // Only OriginX and PeriodicY are in the text; the other origin coordinates default to 0 and
    // the other axes to not periodic.
    EXPECT_EQ(d.periodic, (std::array<bool, 3>{false, true, false}));
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
}

// These macros join string literals by placing them side by side, so block has to be a literal and
// not a variable.
#define OLD_HEAD(block) block ":OriginX 1\n" block ":PeriodicY true\n" block ":VoxelLength 0.5\n"
#define COUNTS(block) block ":NX 4\n" block ":NY 5\n" block ":NZ 6\n"
// With voxel length 0.5 these lengths round to 4, 5 and 6 voxels (2.6 / 0.5 = 5.2), the same
// counts as in COUNTS. The expected lengths therefore tell the modes apart: 2, 2.5, 3 when derived
// from counts, 2, 2.6, 3.2 when given.
#define LENGTHS(block) block ":LengthX 2\n" block ":LengthY 2.6\n" block ":LengthZ 3.2\n"

// Domain mode names are accepted in any case, as LENGTH and voxelnumber show, and so are numbers.
// The old material number comes from Color in 2013 and from Material in 2014; from 2015 on a
// material block replaces it. OverlapMaterialID is taken over only with overlap mode 3, so the
// 2017 case keeps 1 although its text says 9. The 2014 block with only WorldMode ends in mode -1
// with no counts, because that release looks for DomainMode.
INSTANTIATE_TEST_SUITE_P(
    Releases, DomainReading,
    ::testing::Values(
        // Before 2013 the overlap mode is always the overlap material; the
        // hollow material and the background ID do not exist.
        ReleaseCase{"R2012R1", Release2012R1,
                    OLD_HEAD("World") COUNTS("World") "World:WorldMode 0\nWorld:OverlapMode NewColor\n"
                                                      "World:Color 3\nWorld:HollowMaterialID 5\n",
                    0, 0, {4, 5, 6}, {2, 2.5, 3}, 0, 0, 1, 0},
        ReleaseCase{"R2012R2", Release2012R2,
                    OLD_HEAD("World") COUNTS("World") "World:WorldMode VoxelNumber\nWorld:OverlapMode NewColor\n",
                    0, 0, {4, 5, 6}, {2, 2.5, 3}, 0, 0, 1, 0},
        ReleaseCase{"R2013", Release2013,
                    OLD_HEAD("World") LENGTHS("World") "World:WorldMode 1\nWorld:OverlapMode NewColor\n"
                                                       "World:Color 3\nWorld:HollowMaterialID 5\n",
                    1, 1, {4, 5, 6}, {2, 2.6, 3.2}, 3, 0, 1, 0},
        ReleaseCase{"R2014", Release2014,
                    OLD_HEAD("Domain") COUNTS("Domain") LENGTHS("Domain")
                    "Domain:DomainMode VoxelNumberAndLength\nDomain:OverlapMode OldMaterial\n"
                    "Domain:Material 2\nDomain:HollowMaterialID 5\n",
                    2, 2, {4, 5, 6}, {2, 2.6, 3.2}, 2, 0, 1, 0},
        ReleaseCase{"R2014IgnoresWorldMode", Release2014,
                    OLD_HEAD("Domain") COUNTS("Domain") "Domain:WorldMode 0\nDomain:OverlapMode OldColor\n",
                    -1, 2, {0, 0, 0}, {0, 0, 0}, 0, 0, 1, 0},
        ReleaseCase{"R2015", Release2015,
                    OLD_HEAD("Domain") LENGTHS("Domain")
                    "Domain:DomainMode LENGTH\nDomain:OverlapMode GivenColor\nDomain:OverlapMaterialID 7\n"
                    "Domain:Material:Type Solid\nDomain:Material:Name Steel\nDomain:HollowMaterialID 5\n",
                    1, 3, {4, 5, 6}, {2, 2.6, 3.2}, 0, 5, 7, 1},
        ReleaseCase{"R2017", Release2017,
                    OLD_HEAD("Domain") COUNTS("Domain")
                    "Domain:DomainMode voxelnumber\nDomain:OverlapMode OverlapMaterial\n"
                    "Domain:OverlapMaterialID 9\nDomain:Material:Type Pore\nDomain:HollowMaterialID 2\n",
                    0, 0, {4, 5, 6}, {2, 2.5, 3}, 0, 2, 1, 0},
        ReleaseCase{"R2018", Release2018,
                    OLD_HEAD("Domain") COUNTS("Domain") LENGTHS("Domain")
                    "Domain:DomainMode 2\nDomain:OverlapMode 1\nDomain:Material:Type Pore\n",
                    2, 1, {4, 5, 6}, {2, 2.6, 3.2}, 0, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Domain, LowerCaseOverlapModeIsUndefinedAndFailsTheCheck)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(OLD_HEAD("Domain") COUNTS("Domain") "Domain:DomainMode VoxelNumber\n"
                                                                   "Domain:OverlapMode newmaterial\n"));
    Domain d;
    d.read(map, Release2017, QStringLiteral("Domain"));
    // Unlike the domain mode, the overlap mode is matched with its exact case; an unknown name
    // gives -1 and is only reported by check.
    EXPECT_EQ(d.OverlapMode, -1);
    QString error = QStringLiteral("old text");
    EXPECT_FALSE(d.check(error));
    EXPECT_EQ(error, QStringLiteral("The OverlapMode must be 'OverlapMaterial', 'NewMaterial' or 'OldMaterial'."));
}

TEST(Domain, EmptyPrefixReadsAtTheCurrentPrefix)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(OLD_HEAD("Deck:Box") COUNTS("Deck:Box") "Deck:Box:DomainMode 0\n"));
    // The map is placed inside the block first. An empty prefix means no block is entered, so the
    // current prefix stays as it is.
    map.push(QStringLiteral("Deck:Box"));
    Domain d;
    d.read(map, Release2017, QString());
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("Deck:Box"));
    EXPECT_EQ(d.getNY(), 5);
}

TEST(Domain, LengthModeRoundsCountsButKeepsTheGivenLengths)
{
    Domain d;
    // The quotients are 10.4, 10 and 9.4, so the counts are 10, 10 and 9.
    d.setByLength(V(0, 0, 0), V(1.04e-4, 1.0e-4, 0.94e-4), 1e-5, notPeriodic);
    EXPECT_EQ(d.DomainMode, 1);
    EXPECT_EQ(d.getNX(), 10);
    EXPECT_EQ(d.getNY(), 10);
    EXPECT_EQ(d.getNZ(), 9);
    EXPECT_EQ(d.voxelCount(), 900);
    EXPECT_EQ(d.lengths().x, 1.04e-4);
    // The box itself is n·h long: 1e-4, not the given 1.04e-4.
    EXPECT_DOUBLE_EQ(d.center().x, 5e-5);
    EXPECT_TRUE(d.contains(V(0.99e-4, 0, 0)));
    // This point is inside the given length 1.04e-4 but beyond the 10 voxels, which end at 1e-4.
    // Membership follows the voxels.
    EXPECT_FALSE(d.contains(V(1.02e-4, 0, 0)));

    // Exactly half a voxel rounds away from zero.
    Domain half;
    // The quotients are 10.5, 11.5 and 0.5. Rounding halves to the even number would give 10, 12
    // and 0 instead, and the last would leave an axis without voxels.
    half.setByLength(V(0, 0, 0), V(5.25, 5.75, 0.25), 0.5, notPeriodic);
    EXPECT_EQ(half.getNX(), 11);
    EXPECT_EQ(half.getNY(), 12);
    EXPECT_EQ(half.getNZ(), 1);
}

// Counts are round(L/h) of the quotient itself: L·(1/h) rounds twice and
// puts decimal half-voxel lengths just below the half (2.4999999999999996).
TEST(Domain, HalfVoxelLengthsOfDecimalInputRoundAwayFromZero)
{
    Domain d;
    // In decimal the quotients are exactly 2.5, 5.5 and 12.5. A value even slightly below the half
    // would lose a voxel on that axis.
    d.setByLength(V(0, 0, 0), V(1.25e-5, 2.75e-5, 6.25e-5), 5e-6, notPeriodic);
    EXPECT_EQ(d.getNX(), 3);
    EXPECT_EQ(d.getNY(), 6);
    EXPECT_EQ(d.getNZ(), 13);
    EXPECT_EQ(d.voxelCount(), 3 * 6 * 13);

    SettingsMap map;
    ASSERT_TRUE(map.readString("Domain:VoxelLength 1e-06\n"
                               "Domain:DomainMode Length\n"
                               "Domain:LengthX 0.0001245\n"
                               "Domain:LengthY 0.0001255\n"
                               "Domain:LengthZ 1e-05\n"));
    Domain read;
    read.read(map, Release2017, QStringLiteral("Domain"));
    // 0.0001245 / 1e-06 is 124.5 and rounds up to 125. Reading must use the same rounding as
    // setByLength.
    EXPECT_EQ(read.getNX(), 125);
    EXPECT_EQ(read.getNY(), 126);
    EXPECT_EQ(read.getNZ(), 10);
    // The copy keeps the counts of the original.
    Domain copy;
    copy.assignFrom(read);
    EXPECT_EQ(copy.getNX(), 125);
}

TEST(Domain, VoxelCountIsSixtyFourBit)
{
    Domain d;
    // 2000 * 2000 * 2000 is 8000000000, above the 32-bit limit of 2147483647, so the product has
    // to be formed in 64 bits.
    d.setByVoxelNumber(V(0, 0, 0), 2000, 2000, 2000, 1.0, notPeriodic);
    EXPECT_EQ(d.voxelCount(), std::int64_t{8000000000});
}

TEST(Domain, SettersKeepLengthsOfTheCountMode)
{
    Domain d;
    d.setByVoxelNumber(V(1, 2, 3), 4, 5, 6, 0.5, allPeriodic);
    d.OverlapMode = 3;
    d.HollowMaterialID = 4;
    d.setNY(10);
    // Changing a count in mode 0 updates the derived length: 10 * 0.5 = 5 along y, the others
    // unchanged.
    EXPECT_EQ(d.lengths(), V(2, 5, 3));
    // Mode 2 stores counts and lengths side by side without matching them: 1 voxel of 0.5 stands
    // next to a length of 7.
    d.setAll(V(0, 0, 0), V(7, 8, 9), 1, 2, 3, 0.5, notPeriodic);
    EXPECT_EQ(d.DomainMode, 2);
    EXPECT_EQ(d.lengths(), V(7, 8, 9));
    EXPECT_EQ(d.getNZ(), 3);
    EXPECT_EQ(d.OverlapMode, 0) << "the set operations reset the overlap options";
    EXPECT_EQ(d.HollowMaterialID, 0);
}

TEST(Domain, AssignFromTakesGeometryByModeAndCopiesOptions)
{
    Domain source;
    source.setByLength(V(1, 1, 1), V(1.04, 2, 3), 0.1, allPeriodic);
    source.OverlapMode = 3;
    source.OverlapMaterialID = 6;
    source.HollowMaterialID = 2;
    ConstituentMaterial steel;
    steel.makeSolid(QStringLiteral("Steel"));
    source.setMatrixMaterial(steel);

    Domain target;
    // The mode of the source decides how the geometry is taken over. From a length-mode source the
    // target gets the length 1.04 and the count 10, not a length recomputed as 10 * 0.1 = 1.
    target.assignFrom(source);
    EXPECT_EQ(target.DomainMode, 1);
    EXPECT_EQ(target.getNX(), 10);
    EXPECT_EQ(target.lengths(), V(1.04, 2, 3));
    EXPECT_EQ(target.periodic, allPeriodic);
    EXPECT_EQ(target.OverlapMode, 3);
    EXPECT_EQ(target.OverlapMaterialID, 6);
    EXPECT_EQ(target.HollowMaterialID, 2);
    EXPECT_EQ(target.getMatrixMaterial(), steel);

    Domain undefinedSource;
    undefinedSource.setDomainMode(-1);
    undefinedSource.HollowMaterialID = 3;
    // Only the geometry depends on the mode; the overlap and material options are copied even from
    // a source in mode -1.
    target.assignFrom(undefinedSource);
    EXPECT_EQ(target.lengths(), V(1.04, 2, 3)) << "mode -1 leaves the geometry";
    EXPECT_EQ(target.HollowMaterialID, 3);

    // The copy constructor must also carry the inverse voxel length, 1 / 0.1 = 10, which is kept
    // beside the voxel length.
    const Domain copy(source);
    EXPECT_EQ(copy.inverseVoxelLength(), 10.0);
    EXPECT_EQ(copy.getMatrixMaterial(), steel);
}

// Runs nine round trips, three releases by three modes. The voxel length 0.125 is exact in binary,
// so the values can be compared for equality after the way through text.
TEST(Domain, WrittenBlocksReadBackForEveryModeAndCurrentRelease)
{
    for (int release : {Release2015, Release2017, Release2018}) {
        for (int mode : {0, 1, 2}) {
            Domain d;
            if (mode == 0)
                d.setByVoxelNumber(V(-1, 0.25, 3), 7, 8, 9, 0.125, {true, false, true});
            else if (mode == 1)
                d.setByLength(V(-1, 0.25, 3), V(1.3, 2.6, 0.75), 0.125, {true, false, true});
            else
                d.setAll(V(-1, 0.25, 3), V(1.3, 2.6, 0.75), 7, 8, 9, 0.125, {true, false, true});
            // Mode 3 is needed here, since the overlap material ID would otherwise not survive the
            // round trip. 15 is the highest ID that check accepts.
            d.OverlapMode = 3;
            d.OverlapMaterialID = 12;
            d.HollowMaterialID = 15;
            ConstituentMaterial fluid;
            fluid.makeFluid(QStringLiteral("Water"));
            d.setMatrixMaterial(fluid);

            SettingsMap map;
            d.write(map, release, QStringLiteral("automatic"));
            EXPECT_TRUE(map.contains(QStringLiteral("Domain:VoxelLength")));
            EXPECT_EQ(map.getString(QStringLiteral("Domain:DomainMode")), Domain::domainModeName(mode));
            // Only what the mode takes as given is written: counts in modes 0 and 2, lengths in
            // modes 1 and 2. The other quantity is derived again on reading.
            EXPECT_EQ(map.contains(QStringLiteral("Domain:NX")), mode != 1);
            EXPECT_EQ(map.contains(QStringLiteral("Domain:LengthX")), mode != 0);
            SettingsMap text;
            // Goes through plain text rather than reading the same map back, so number formatting
            // and parsing are covered too.
            ASSERT_TRUE(text.readString(map.toText(true, true)));

            Domain back;
            back.read(text, release, QStringLiteral("automatic"));
            EXPECT_EQ(back.DomainMode, mode);
            EXPECT_EQ(back.origin, d.origin);
            EXPECT_EQ(back.periodic, d.periodic);
            EXPECT_EQ(back.voxelLength(), 0.125);
            EXPECT_EQ(back.lengths(), d.lengths());
            EXPECT_EQ(back.voxelCount(), d.voxelCount());
            EXPECT_EQ(back.OverlapMode, 3);
            EXPECT_EQ(back.OverlapMaterialID, 12);
            EXPECT_EQ(back.HollowMaterialID, 15);
            EXPECT_EQ(back.getMatrixMaterial(), fluid);
            QString error;
            EXPECT_TRUE(back.check(error)) << error.toStdString();
        }
    }
}

TEST(Domain, OldReleasesAreWrittenUnderTheWorldBlock)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 2, 2, 2, 1.0, notPeriodic);
    SettingsMap map;
    d.write(map, Release2013, QStringLiteral("automatic"));
    EXPECT_TRUE(map.contains(QStringLiteral("World:DomainMode")));
    EXPECT_FALSE(map.contains(QStringLiteral("World:OverlapMaterialID"))) << "written only in mode 3";
    EXPECT_TRUE(map.contains(QStringLiteral("World:Material:Type")));
    EXPECT_EQ(map.getString(QStringLiteral("World:OverlapMode")), QStringLiteral("OverlapMaterial"));
}

// Every case starts from the same valid domain and changes one thing, so the message belongs to
// that change alone. A material ID may be 0 to 15, but OverlapMaterialID is looked at only in
// overlap mode 3. In length mode the lengths are checked and not the counts: a length of 0.2 with
// voxel length 1 rounds to 0 voxels and still passes.
TEST(Domain, CheckReportsTheFirstFailingRule)
{
    struct Case
    {
        const char* name;
        std::function<void(Domain&)> change;
        // A null message marks a domain that must pass.
        const char* message;
    } cases[] = {
        {"valid", [](Domain&) {}, nullptr},
        {"overlap", [](Domain& d) { d.OverlapMode = -1; },
         "The OverlapMode must be 'OverlapMaterial', 'NewMaterial' or 'OldMaterial'."},
        {"domainMode", [](Domain& d) { d.setDomainMode(-1); },
         "The DomainMode must be 'VoxelNumber', 'Length' or 'VoxelNumberAndLength'."},
        {"givenNegative",
         [](Domain& d) {
             d.OverlapMode = 3;
             d.OverlapMaterialID = -1;
         },
         "The 'OverlapMaterialID' must be in the range from 0 to 15."},
        {"givenSixteen",
         [](Domain& d) {
             d.OverlapMode = 3;
             d.OverlapMaterialID = 16;
         },
         "The 'OverlapMaterialID' must be in the range from 0 to 15."},
        {"otherModeIgnoresOverlapID", [](Domain& d) { d.OverlapMaterialID = -1; }, nullptr},
        {"hollow", [](Domain& d) { d.HollowMaterialID = 16; },
         "The 'HollowMaterialID' must be in the range from 0 to 15."},
        {"legacy", [](Domain& d) { d.legacyMaterialID = 20; },
         "The matrix material ID must be in the range from 0 to 15."},
        {"counts", [](Domain& d) { d.setNZ(0); }, "Domain dimensions must be larger than 0"},
        {"lengths", [](Domain& d) { d.setAll(V(0, 0, 0), V(1, 0, 1), 1, 1, 1, 1.0, notPeriodic); },
         "Domain side lengths must be larger than 0"},
        {"lengthModeSkipsCounts", [](Domain& d) { d.setByLength(V(0, 0, 0), V(1, 1, 0.2), 1.0, notPeriodic); },
         nullptr},
        {"voxelLength", [](Domain& d) { d.setByVoxelNumber(V(0, 0, 0), 1, 1, 1, 0.0, notPeriodic); },
         "Voxel length must be positive."},
        {"material",
         [](Domain& d) {
             ConstituentMaterial m;
             // A new material carries the name Undefined, which passes, so the name has to be
             // emptied to trigger the message.
             m.solidName.clear();
             d.setMatrixMaterial(m);
         },
         "No 'Solid' material specified."},
    };
    for (const Case& c : cases) {
        Domain d;
        d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, notPeriodic);
        c.change(d);
        QString error = QStringLiteral("previous");
        EXPECT_EQ(d.check(error), c.message == nullptr) << c.name;
        // check writes the text only on failure; after success the caller's earlier text is still
        // there.
        EXPECT_EQ(error, c.message ? QString::fromUtf8(c.message) : QStringLiteral("previous")) << c.name;
    }
}

TEST(Domain, UpperFaceBelongsToTheLastVoxelUnlessPeriodic)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, notPeriodic);
    V p(10, 2.5, 0);
    I index;
    EXPECT_TRUE(d.voxelIndexChecked(p, index));
    // The point 10 lies on the upper face, where rounding down gives index 10, one past the end.
    // On a non-periodic axis it is assigned to the last voxel, 9.
    EXPECT_EQ(index, I(9, 2, 0));
    EXPECT_EQ(p, V(10, 2.5, 0));

    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, allPeriodic);
    V q(10, 2.5, 0);
    // On a periodic axis the same face is the start of the next period, so the point is not inside
    // and the index stays at 10. Wrapping it is left to the caller.
    EXPECT_FALSE(d.voxelIndexChecked(q, index));
    EXPECT_EQ(index.x, 10);

    Domain scaled;
    scaled.setByVoxelNumber(V(1, 1, 1), 4, 4, 4, 0.5, notPeriodic);
    V r(1.75, 0.75, 2.0);
    V offset;
    // The point is turned into voxel units in place: (1.75 - 1) / 0.5 = 1.5 and (0.75 - 1) / 0.5 =
    // -0.5. The index is rounded down, not towards zero, so -0.5 gives -1 and the offset 0.5 stays
    // between 0 and 1.
    EXPECT_EQ(scaled.voxelIndexAndOffset(r, offset), I(1, -1, 2));
    EXPECT_EQ(r, V(1.5, -0.5, 2.0));
    EXPECT_EQ(offset, V(0.5, 0.5, 0.0));
}

TEST(Domain, IndicesWrapOnlyOnPeriodicAxes)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {true, false, true});
    I a(-1, 3, 23);
    // An index several periods away is brought back in one call: 23 becomes 3 with 10 voxels, and
    // -1 becomes 9.
    EXPECT_TRUE(d.wrapIndex(a));
    EXPECT_EQ(a, I(9, 3, 3));
    I b(-1, -1, 10);
    // The y axis is not periodic and -1 is outside, so the result is false, but x and z have been
    // changed all the same. A caller that needs the old index must keep a copy.
    EXPECT_FALSE(d.wrapIndex(b));
    EXPECT_EQ(b, I(9, -1, 0)) << "every axis is treated after a false";
    std::int32_t y = -1;
    EXPECT_FALSE(d.wrapIndexY(y));
    std::int32_t x = -21;
    // -21 needs three periods: -21 + 30 = 9. A plain remainder would leave -1.
    EXPECT_TRUE(d.wrapIndexX(x));
    EXPECT_EQ(x, 9);
    std::int32_t z = 10;
    EXPECT_TRUE(d.wrapIndexZ(z));
    EXPECT_EQ(z, 0);
}

TEST(Domain, PointsWrapByWholePeriodsAndReportTheShift)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {true, true, false});
    V p(10.5, -0.5, 10);
    V shift;
    EXPECT_TRUE(d.wrapPointWithShift(p, shift));
    EXPECT_EQ(p, V(0.5, 9.5, 10));
    // The shift is what was taken off: wrapped point plus shift gives the original, 0.5 + 10 =
    // 10.5 and 9.5 - 10 = -0.5. On the non-periodic z axis the upper face 10 is accepted and not
    // shifted.
    EXPECT_EQ(shift, V(10, -10, 0));

    V outside(1, 1, 10.5);
    EXPECT_FALSE(d.wrapPoint(outside));
    EXPECT_EQ(outside, V(1, 1, 10.5));

    // A point a huge number of periods away still wraps, and at once.
    V far(1e300, -35.25, 0);
    V farShift;
    // The number of periods has to be computed, not counted off in a loop, which would never end
    // at 1e300. For y, -35.25 needs four periods: -35.25 + 40 = 4.75.
    EXPECT_TRUE(d.wrapPointWithShift(far, farShift));
    EXPECT_GE(far.x, 0.0);
    EXPECT_LT(far.x, 10.0);
    EXPECT_EQ(far.y, 4.75);
    EXPECT_EQ(farShift.y, -40.0);

    V nan(std::nan(""), 0, 0);
    // NaN fails every ordered comparison, so it needs a test that rejects it rather than one that
    // looks for values out of range.
    EXPECT_FALSE(d.wrapPoint(nan));
}

TEST(Domain, PeriodicDistanceUsesTheNearestImage)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {true, false, true});
    // The plain difference is 9.8, but across the periodic border the points are only 0.2 apart,
    // and 0.2^2 = 0.04. Swapping the points must give the same.
    EXPECT_NEAR(d.periodicDistanceSquared(V(0.1, 0, 0), V(9.9, 0, 0)), 0.04, 1e-12);
    EXPECT_NEAR(d.periodicDistanceSquared(V(9.9, 0, 0), V(0.1, 0, 0)), 0.04, 1e-12);
    EXPECT_NEAR(d.periodicDistanceSquared(V(0, 0.1, 0), V(0, 9.9, 0)), 9.8 * 9.8, 1e-12) << "y is not periodic";
    // x and z differ by 9 and are 1 apart through the border, y differs by 1 directly, so the
    // squares add up to 3.
    EXPECT_NEAR(d.periodicDistanceSquared(V(0.5, 1, 9.5), V(9.5, 2, 0.5)), 1.0 + 1.0 + 1.0, 1e-12);
}

TEST(Domain, NeighboursFollowTheListOrderAndTheDomainBounds)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, notPeriodic);
    // Starts with an entry that is no neighbour, to show that the call replaces the list instead
    // of appending to it.
    std::vector<I> list{I(5, 5, 5)};
    // The fourth argument widens the neighbourhood: 0 gives the 6 face neighbours, 1 adds the 12
    // across edges, 2 adds the 8 across corners. At the domain corner without periodicity 7 of the
    // 26 remain, still in the order faces, edges, corners.
    d.neighbours(0, 0, 0, 2, list);
    const std::vector<I> expected{I(1, 0, 0), I(0, 1, 0), I(0, 0, 1), I(1, 1, 0),
                                  I(1, 0, 1), I(0, 1, 1), I(1, 1, 1)};
    EXPECT_EQ(list, expected);

    d.neighbours(5, 5, 5, 0, list);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front(), I(4, 5, 5));
    d.neighbours(5, 5, 5, 1, list);
    EXPECT_EQ(list.size(), 18u);
    EXPECT_EQ(list.back(), I(5, 4, 6));

    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, allPeriodic);
    d.neighbours(0, 0, 0, 2, list);
    ASSERT_EQ(list.size(), 26u);
    // The neighbour at x = -1 is wrapped to 9 instead of being dropped. Entry 19 falls among the
    // corner neighbours, which start at 18 after 6 faces and 12 edges.
    EXPECT_EQ(list[0], I(9, 0, 0));
    EXPECT_EQ(list[19], I(9, 9, 9));
}

TEST(Domain, ModeNamesMatchTheirTables)
{
    EXPECT_EQ(Domain::domainModeName(1), QStringLiteral("Length"));
    EXPECT_EQ(Domain::domainModeName(-1), QStringLiteral("Undefined"));
    EXPECT_EQ(Domain::overlapModeName(3), QStringLiteral("GivenMaterial"));
    // A number outside the table gives Undefined, above it as well as below, so a bad mode can
    // still be written or shown.
    EXPECT_EQ(Domain::overlapModeName(7), QStringLiteral("Undefined"));
}

}  // namespace
}  // namespace tessaro
