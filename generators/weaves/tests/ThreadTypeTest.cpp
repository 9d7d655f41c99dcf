/*
 * Checks the cross-section of a thread and the places of its filaments: rope tables, regular
 * bundles, random multifilaments, and the settings that describe them. Filament places are stored
 * as a radius factor and an angle from the vertical, so the tests scale them by the thread's size
 * less one filament to get lengths back. For the fibres, prepareFilament() selects a filament,
 * placeSegment() computes one segment of it, and addSegmentTo() appends that segment to the fibre.
 * Input errors are compared by their full message, since users see that text.
 */
#include "generators/weaves/ThreadType.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/weaves/BundleRows.h"
#include "structure/fibres/GeneralFiberTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

namespace tessaro {
namespace {

constexpr double pi = std::numbers::pi;

TEST(ThreadType, RopeTable)
{
    // Three touching circles of diameter 1 fit in a circle of diameter 1 + 1 / cos(30 degrees) =
    // 2.1547, the value of 1x3.
    const double c = std::cos(pi / 6.0);
    // Diameters are in units of the filament diameter. Ropes of strands multiply two layouts: 3x7
    // is 2.1547 * 3 = 6.4641 and 7x19 is 3 * 5 = 15. The last name is unknown and gives zeros
    // instead of an error.
    const struct
    {
        const char* name;
        int filaments, perStrand;
        double diameter;
    } ropes[] = {
        {"1x2", 2, 2, 2.0},           {"1x3", 3, 3, 2.1547005383792515}, {"1x4", 4, 4, 2.414213562373095},
        {"1x5", 5, 5, 3.0},           {"1x6", 6, 6, 3.0},                {"1x7", 7, 7, 3.0},
        {"1x19", 19, 19, 5.0},        {"3x3", 9, 3, 4.642734410091836}, {"3x7", 21, 7, 6.464101615137754},
        {"7x7", 49, 7, 9.0},          {"7x19", 133, 19, 15.0},           {"2x7", 0, 0, 0.0},
    };
    for (const auto& r : ropes) {
        const QString name = QLatin1String(r.name);
        EXPECT_EQ(ropeFilamentCount(name), r.filaments) << r.name;
        EXPECT_EQ(ropeFilamentsPerStrand(name), r.perStrand) << r.name;
        EXPECT_NEAR(ropeDiameter(name, 2e-5), r.diameter * 2e-5, 1e-15) << r.name;
    }
    EXPECT_NEAR(ropeDiameter(QStringLiteral("3x3"), 1.0), (1 + 1 / c) * (1 + 1 / c), 1e-12);
    // The table above has one row more, the unknown name.
    EXPECT_EQ(ropeTypeNames().size(), 11u);
    // 7x7: strand 1 lies 3d from the axis (factor 3d / 8d) at pi/3; filament
    // 7 is its core.
    EXPECT_DOUBLE_EQ(ropeStrandRadius(QStringLiteral("7x7"), 1e-5, 1), 0.375);
    EXPECT_DOUBLE_EQ(ropeStrandAngle(QStringLiteral("7x7"), 1), pi / 3.0);
    // Filaments are numbered strand by strand with seven to a strand, so filament 7 is number 0 of
    // strand 1.
    EXPECT_EQ(ropeStrandIndex(QStringLiteral("7x7"), 7), 1);
    EXPECT_EQ(ropeFilamentInStrand(QStringLiteral("7x7"), 7), 0);
    EXPECT_EQ(ropeFilamentRadius(QStringLiteral("7x7"), 1e-5, 0), 0.0);
}

TEST(ThreadType, ReadsOldReleasesWithNumberedNames)
{
    SettingsMap map;
    map.put(QStringLiteral("Name"), QStringLiteral("kept only from 2014"));
    // In this format the type and the rope type are numbers: 4 is read as Rope and 2 as 7x7.
    map.put(QStringLiteral("Type"), 4);
    map.put(QStringLiteral("RopeType"), 2);
    map.put(QStringLiteral("FilamentDiameter"), 1e-5);
    map.put(QStringLiteral("FilamentNumber"), 3);
    map.put(QStringLiteral("ThreadMaterial"), 4);
    ThreadType t;
    t.readFromMap(map, 2, QStringLiteral("Material"));
    EXPECT_EQ(t.type, QStringLiteral("Rope"));
    EXPECT_EQ(t.ropeType, QStringLiteral("7x7"));
    EXPECT_TRUE(t.name.isEmpty());
    // A rope's size follows from its layout: 7x7 is 9 filament diameters wide, 9 * 1e-5 = 9e-5.
    // The filament count in the map, 3, is likewise replaced by the rope's 49.
    EXPECT_NEAR(t.width, 9e-5, 1e-18);
    EXPECT_NEAR(t.height, 9e-5, 1e-18);
    EXPECT_EQ(t.filamentNumber, 49);
    EXPECT_EQ(t.materialID, 4);

    map.put(QStringLiteral("Type"), 7);
    map.put(QStringLiteral("RopeType"), 0);
    // The same map read as format 3, where the type is already a name: the 7 comes back as the
    // text "7" and is not translated.
    t.readFromMap(map, 3, QStringLiteral("Material"));
    EXPECT_EQ(t.type, QStringLiteral("7"));
    ThreadType old;
    // As format 2, the unknown number 7 falls back to Circular and rope type 0 becomes 1x7. A
    // circular thread is a single filament, so the stored 3 turns into 1.
    old.readFromMap(map, 2, QStringLiteral("Material"));
    EXPECT_EQ(old.type, QStringLiteral("Circular"));
    EXPECT_EQ(old.ropeType, QStringLiteral("1x7"));
    EXPECT_EQ(old.filamentNumber, 1);
    // 2014 still stores the material as an ID.
    EXPECT_EQ(t.materialID, 4);
    // No material record was read in either pass over t, so it keeps the default solid.
    EXPECT_EQ(t.material.solidName, QStringLiteral("Manual"));
}

TEST(ThreadType, WritesAndReadsBack)
{
    ThreadType t;
    t.name = QStringLiteral("warp");
    t.type = QStringLiteral("Multifil");
    t.width = 2e-4;
    t.height = 1e-4;
    t.stiffness = 0.25;
    t.filamentDiameter = 1e-5;
    t.filamentNumber = 30;
    t.filamentOscillation = 2e-6;
    t.layLength1 = 0.01;
    t.layDirection2 = true;
    t.materialID = 6;
    // The mode decides whether the full material or only its ID is written; the other fields are
    // the same in both.
    for (const char* mode : {"Material", "MaterialID"}) {
        SettingsMap map;
        map.push(QStringLiteral("ThreadType1"));
        t.writeToMap(map, QLatin1String(mode));
        // Flags are stored as numbers, so true becomes "1".
        EXPECT_EQ(map.getString(QStringLiteral("FilamentLayDirection2")), QStringLiteral("1"));
        ThreadType back;
        // The section pushed above is still open, so the keys are looked up where they were
        // written.
        back.readFromMap(map, 5, QLatin1String(mode));
        EXPECT_EQ(back.name, t.name);
        EXPECT_EQ(back.type, t.type);
        EXPECT_EQ(back.width, t.width);
        EXPECT_EQ(back.height, t.height);
        EXPECT_EQ(back.stiffness, t.stiffness);
        EXPECT_EQ(back.filamentNumber, 30);
        EXPECT_EQ(back.filamentOscillation, t.filamentOscillation);
        EXPECT_EQ(back.layLength1, 0.01);
        EXPECT_FALSE(back.layDirection1);
        EXPECT_TRUE(back.layDirection2);
        EXPECT_EQ(back.material, t.material);
        // Only the ID mode carries the 6 across. In the other mode the new object keeps its 1.
        EXPECT_EQ(back.materialID, QLatin1String(mode) == QLatin1String("MaterialID") ? 6 : 1);
    }
}

// The material takes every field of the one given; the ID belongs to the
// weave's assignment and stays.
TEST(ThreadType, SettingTheMaterialKeepsItsId)
{
    // Every field differs from the default manual solid.
    ConstituentMaterial m;
    m.materialType = 2;
    m.hasSolid = 1;
    m.hasFluid = 1;
    m.solidName = QStringLiteral("Glass");
    m.fluidName = QStringLiteral("Water");
    m.information = QStringLiteral("sized fibre");
    ThreadType t;
    t.materialID = 3;
    t.setMaterial(m);
    EXPECT_EQ(t.materialID, 3);
    const ConstituentMaterial& got = t.material;
    EXPECT_EQ(got.materialType, 2);
    EXPECT_EQ(got.hasSolid, 1);
    EXPECT_EQ(got.hasFluid, 1);
    EXPECT_EQ(got.solidName, QStringLiteral("Glass"));
    EXPECT_EQ(got.fluidName, QStringLiteral("Water"));
    EXPECT_EQ(got.information, QStringLiteral("sized fibre"));
    // Binding a reference to a member of a temporary keeps the whole temporary alive. The checks
    // below make sure that the values used above are not the defaults, as the test would otherwise
    // pass without any copying.
    const ConstituentMaterial& manual = ThreadType().material;
    EXPECT_NE(manual.materialType, 2);
    EXPECT_NE(manual.hasFluid, 1);
    EXPECT_NE(manual.fluidName, QStringLiteral("Water"));
}

TEST(ThreadType, RegularBundleRows)
{
    const double d = 1e-5;
    // Most filaments in a bundle q filaments wide. Rows shrink by one filament for each step away
    // from the middle: 5 + 4 + 4 + 3 + 3 = 19 for q = 5. Even widths have q - 1 rows, such as 4 +
    // 3 + 3 = 10 for q = 4.
    const int maxima[] = {1, 2, 7, 10, 19, 24, 37};
    for (int q = 1; q <= 7; ++q) {
        ThreadType t;
        t.type = QStringLiteral("Bundle");
        t.width = q * d;
        t.filamentDiameter = d;
        EXPECT_EQ(t.maxBundleFilaments(), maxima[q - 1]) << q;
    }
    // Widths as a user or a settings file writes them: exactly q diameters.
    for (const auto& [width, diameter, q] : {std::tuple{7e-05, 1e-05, 7}, std::tuple{0.00013, 1e-05, 13},
                                             std::tuple{0.0003, 1e-05, 30}, std::tuple{6.9e-05, 1e-05, 6}}) {
        // The quotient of two such decimals can fall a rounding error short of the whole number,
        // which must not cost a filament. A real shortfall still counts: 6.9 diameters give 6.
        EXPECT_EQ(weavedetail::bundleWidthCount(width, diameter), q) << width;
    }
    SettingsMap map;
    map.put(QStringLiteral("Type"), QStringLiteral("Bundle"));
    map.put(QStringLiteral("ThreadWidth"), 5 * d);
    map.put(QStringLiteral("FilamentDiameter"), d);
    map.put(QStringLiteral("FilamentNumber"), 30);
    ThreadType b;
    b.readFromMap(map, 5, QStringLiteral("MaterialID"));
    // Reading caps the 30 filaments of the map at the most that five diameters of width can hold.
    EXPECT_EQ(b.filamentNumber, 19);
    EXPECT_EQ(b.bundleRowCount(), 5);
    EXPECT_NEAR(b.height, std::sqrt(0.75) * 5 * d, 1e-18);
    // Rows 5, 4, 4, 3, 3 from the middle outwards, alternately below and
    // above; row spacing sqrt(0.75) d.
    const double m = std::sqrt(0.75) * d;
    const double W = b.width, H = b.height;
    // Turns a filament's radius factor and angle back into lengths. The two directions scale with
    // W - d and H - d, the room left for filament centres, and the angle starts at the vertical,
    // so the sine belongs to x.
    const auto place = [&](int i, double& x, double& z) {
        double r = 0.0, a = 0.0;
        b.bundleFilamentPosition(r, a, i);
        x = std::sin(a) * r * (W - d);
        z = std::cos(a) * r * (H - d);
    };
    const int rows[] = {5, 4, 4, 3, 3};
    const double heights[] = {0.0, -m, m, -2 * m, 2 * m};
    // Runs on across the rows, because the filaments are numbered row by row: the middle row has 0
    // to 4 and the row below it 5 to 8.
    int i = 0;
    for (int k = 0; k < 5; ++k) {
        // Start of the row, against which its other filaments are measured. Centred rows start at
        // -2d with five filaments, -1.5d with four and -d with three.
        double first = 0.0;
        for (int a = 0; a < rows[k]; ++a, ++i) {
            double x = 0.0, z = 0.0;
            place(i, x, z);
            EXPECT_NEAR(z, heights[k], 1e-15) << i;
            if (a == 0)
                first = x;
            // Neighbours in a row touch.
            EXPECT_NEAR(x - first, a * d, 1e-15) << i;
            // Centres keep half a filament away from the sides, so the outermost filaments of the
            // middle row just touch the width.
            EXPECT_LE(std::fabs(x), (W - d) / 2 + 1e-15) << i;
        }
        // Rows of one filament fewer sit in the gaps of the row inside them.
        EXPECT_NEAR(first, -2 * d + (5 - rows[k]) * d / 2, 1e-15) << k;
    }

    // Rows 5 and 3: the short row has the parity of row 0 and moves d/2
    // sideways; it lies below the centre, where the offset keeps its side.
    b.filamentNumber = 8;
    // The places are scaled by the height, so it must follow the new filament count before any
    // position is asked for.
    b.height = b.bundleHeight();
    EXPECT_EQ(b.bundleRowCount(), 2);
    // Centred, these three would lie at -d, 0 and d, straight below filaments of the row of five.
    // The shift by d/2 puts them in its gaps.
    const double shifted[] = {-0.5 * d, 0.5 * d, 1.5 * d};
    for (int k = 0; k < 3; ++k) {
        double r = 0.0, a = 0.0;
        // Filaments 0 to 4 fill the first row, so 5 is the first of the second. With two rows the
        // centres lie half a row spacing off the middle.
        b.bundleFilamentPosition(r, a, 5 + k);
        EXPECT_NEAR(std::sin(a) * r * (b.width - d), shifted[k], 1e-15) << k;
        EXPECT_NEAR(std::cos(a) * r * (b.height - d), -m / 2, 1e-15) << k;
    }

    // Narrower than one filament: the layout functions still answer with one row of height d,
    // while the maximum is 0 filaments. It is check() that refuses the thread.
    ThreadType narrow;
    narrow.type = QStringLiteral("Bundle");
    narrow.width = 0.5 * d;
    narrow.height = d;
    narrow.filamentDiameter = d;
    narrow.filamentNumber = 3;
    EXPECT_EQ(narrow.bundleRowCount(), 1);
    EXPECT_EQ(narrow.bundleHeight(), d);
    EXPECT_EQ(narrow.maxBundleFilaments(), 0);
    QString message;
    EXPECT_FALSE(narrow.check(message));
    EXPECT_EQ(message, QStringLiteral("The thread width can not be smaller than the filament diameter."));
}

TEST(ThreadType, ChecksSizesInOrder)
{
    const auto make = [](const char* type, double stiffness, double w, double h, double fd, int n) {
        ThreadType t;
        t.type = QLatin1String(type);
        t.stiffness = stiffness;
        t.width = w;
        t.height = h;
        t.filamentDiameter = fd;
        t.filamentNumber = n;
        return t;
    };
    // A null message marks a thread that passes. The limits themselves are allowed: stiffness 0
    // and 1, and a width equal to the filament diameter. The filament diameter does not matter for
    // a circular thread, so -1 passes there. The last bundle is three filaments wide and holds 3 +
    // 2 + 2 = 7, one fewer than asked for.
    const struct
    {
        ThreadType t;
        const char* message;
    } cases[] = {
        {make("Circular", 0.0, 1e-4, 1e-4, 0, 1), nullptr},
        {make("Circular", 1.0, 1e-4, 1e-4, -1, 1), nullptr},
        {make("Circular", 1.0000001, 1e-4, 1e-4, 0, 1), "The stiffness of a thread must be in the range from 0.0 to 1.0."},
        {make("Circular", -0.1, 1e-4, 1e-4, 0, 1), "The stiffness of a thread must be in the range from 0.0 to 1.0."},
        {make("Elliptical", 0.5, -1e-4, 1e-4, 0, 1), "A negative thread width is not allowed."},
        {make("Elliptical", 0.5, 1e-4, -1e-4, 0, 1), "A negative thread height is not allowed."},
        {make("Multifil", 0.5, 1e-4, 1e-4, 1e-4, 9), nullptr},
        {make("Multifil", 0.5, 1e-4, 1e-4, -1e-6, 9), "A negative filament diameter is not allowed."},
        {make("Rope", 0.5, 1e-4, 2e-4, 1.5e-4, 7), "The thread width can not be smaller than the filament diameter."},
        {make("Bundle", 0.5, 2e-4, 0.5e-4, 1e-4, 2), "The thread height can not be smaller than the filament diameter."},
        {make("Bundle", 0.5, 3e-5, 1e-5, 1e-5, 8), "The maximal number of filaments is 7."},
    };
    for (const auto& c : cases) {
        QString message;
        // The result is true exactly when no message is expected; the text is compared only for
        // the failing rows.
        EXPECT_EQ(c.t.check(message), c.message == nullptr) << c.t.type.toStdString();
        if (c.message) {
            EXPECT_EQ(message, QLatin1String(c.message));
        }
    }
    ThreadType t;
    QString message;
    EXPECT_TRUE(t.checkTypes(message));
    // Type names are compared with their case, so the lower-case spelling is refused.
    t.type = QStringLiteral("circular");
    EXPECT_FALSE(t.checkTypes(message));
    EXPECT_EQ(message, QStringLiteral("The 'Type' of a thread must be 'Circular', 'Elliptical', 'Rectangular', "
                                      "'Multifil', 'Rope' or 'Bundle'."));
    t.type = QStringLiteral("Rope");
    // The capital X alone makes the rope type unknown.
    t.ropeType = QStringLiteral("1X7");
    EXPECT_FALSE(t.checkTypes(message));
    EXPECT_EQ(message, QStringLiteral("The 'RopeType' must be '1x2', '1x3', '1x4', '1x5', '1x6', '1x7', '1x19', "
                                      "'3x3', '3x7', '7x7' or '7x19'."));
}

TEST(ThreadType, LayLengthsRoundToThePeriod)
{
    // A twist must fit the period of 1 mm, so the lay length is rounded. The outer filaments of
    // 1x7 look the same after a sixth of a turn: 1 / 10 turn per period is 0.6 sixths, rounds to
    // one, and makes the lay 6 mm. A multifilament needs whole turns, so 1/3 turn rounds to none
    // and the lay becomes infinite. Left-hand lay only changes the sign.
    const struct
    {
        const char* type;
        double lay;
        bool right;
        double frequency;
        const char* message;
    } cases[] = {
        {"Rope", 0.01, true, 1.0 / 0.006, "Length of lay is changed from 0.01 m to 0.006 m.\n"},
        {"Rope", 0.01, false, -1.0 / 0.006, "Length of lay is changed from -0.01 m to -0.006 m.\n"},
        {"Multifil", 0.003, true, 0.0, "Length of lay is changed from 0.003 m to inf m.\n"},
        {"Multifil", 0.000999, true, 1000.0, ""},
        {"Bundle", 0.0, true, 0.0, ""},
        {"Circular", 0.3, true, 3.0, "Length of lay is changed from 0.3 m to 0.333333 m.\n"},
    };
    for (const auto& c : cases) {
        ThreadType t;
        t.type = QLatin1String(c.type);
        t.ropeType = QStringLiteral("1x7");
        t.layLength1 = c.lay;
        t.layDirection1 = c.right;
        // Filled only when rounding changes the length noticeably: from 0.999 mm to 1 mm there is
        // no message.
        QString messages;
        EXPECT_NEAR(t.layFrequency(1e-3, 0, messages), c.frequency, 1e-9) << c.type << " " << c.lay;
        EXPECT_EQ(messages, QLatin1String(c.message));
    }
}

TEST(ThreadType, RopeFilamentsSurroundTheCore)
{
    ThreadType t;
    t.type = QStringLiteral("Rope");
    t.ropeType = QStringLiteral("1x7");
    const double d = 1e-5;
    t.filamentDiameter = d;
    // Radii are factors of the width less one filament, so the width must be the rope's own. For
    // 1x7 it is 3d, and a factor of 0.5 then puts the outer filaments at d.
    t.width = t.height = ropeDiameter(t.ropeType, d);
    t.filamentNumber = 7;
    QString messages;
    for (int f = 0; f < 7; ++f) {
        t.prepareFilament(f, 1e-3, 1e-6, f, messages);
        // The centre line runs along x through the origin, so y and z of the placed segment are
        // the filament's offset from the axis.
        t.placeSegment(Vec3<double>(0, 0, 0), Vec3<double>(1e-4, 0, 0), 0, 1, 0.0, 0.5, 0.5);
        const double y = t.segmentStart.y;
        const double z = t.segmentStart.z;
        if (f == 0) {
            EXPECT_NEAR(std::hypot(y, z), 0.0, 1e-18);
            continue;
        }
        // The outer filaments touch the core, hence one diameter. Their angles go up in steps of
        // 60 degrees; atan2 returns values only up to pi, so the comparison below has to ignore
        // whole turns.
        EXPECT_NEAR(std::hypot(y, z), d, 1e-15) << f;
        // Angle from the vertical, as the layout measures it.
        EXPECT_NEAR(std::remainder(std::atan2(y, z) - (f - 1) * pi / 3.0, 2 * pi), 0.0, 1e-12) << f;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST(ThreadType, BroadeningWidensTowardsCrossings)
{
    ThreadType t;
    t.width = 1e-4;
    t.height = 6e-5;
    // The position runs from 0 to 1 between crossings. At both ends the width grows by the factor
    // 1.2 and the height shrinks by it, which keeps their product; halfway, at 0.5, the thread has
    // its own size.
    EXPECT_NEAR(t.deformedWidth(0.2, 0.0), 1.2e-4, 1e-18);
    EXPECT_NEAR(t.deformedHeight(0.2, 1.0), 6e-5 / 1.2, 1e-18);
    EXPECT_NEAR(t.deformedWidth(0.2, 0.5), 1e-4, 1e-18);
    // The last two arguments are the positions of the segment's ends, here from a crossing to the
    // middle, so the profile changes along the segment.
    t.placeSegment(Vec3<double>(0, 0, 0), Vec3<double>(1e-5, 0, 0), 0, 1, 0.2, 0.0, 0.5);
    EXPECT_NEAR(t.startWidth, 1.2e-4, 1e-18);
    EXPECT_NEAR(t.endWidth, 1e-4, 1e-18);
    EXPECT_NEAR(t.startHeight, 5e-5, 1e-18);
    // The profile is oriented across the segment, in the x-y plane.
    EXPECT_NEAR(t.segmentNormal.y, -1.0, 1e-15);
}

// A single-filament thread is one fibre along its centre line; its
// segments take the profile of the thread's type.
TEST(ThreadType, MonofilamentFollowsTheCentreLine)
{
    const struct
    {
        const char* type;
        const char* profile;
    } cases[] = {{"Circular", "Elliptical"}, {"Elliptical", "Elliptical"}, {"Rectangular", "Rectangular"},
                 {"Multifil", "Circular"}};
    for (const auto& c : cases) {
        ThreadType t;
        t.type = QLatin1String(c.type);
        t.width = 1e-4;
        t.height = 6e-5;
        t.filamentDiameter = 2e-5;
        t.filamentNumber = 1;
        // A lay length on a single filament must have no effect, as a centre line has nothing to
        // twist around; the frequency below stays zero.
        t.layLength1 = 1e-3;
        // A multifilament only shows its profile here: its layout is random.
        if (t.type != QLatin1String("Multifil")) {
            // Left over from an earlier filament; preparing clears it.
            t.primaryRadius = 0.3;
            t.primaryAngle = 0.2;
            QString messages;
            t.prepareFilament(0, 1e-3, 1e-6, 0, messages);
            EXPECT_EQ(t.layFrequency1, 0.0) << c.type;
        }
        auto fibre = t.createFilamentFiber(false);
        EXPECT_EQ(fibre->profile().typeName(), QLatin1String(c.profile)) << c.type;
        // The joint b is raised above both ends, so a segment that took the wrong point would show
        // in z.
        const Vec3<double> a(0, 0, 0), b(2e-4, 0, 3e-5), e(4e-4, 0, 0);
        t.placeSegment(a, b, 0, 1, 0.0, 0.0, 0.5);
        t.addSegmentTo(*fibre);
        // Starts where the first segment ended; the positions continue at 0.5 in the same way.
        t.placeSegment(b, e, 0, 1, 0.0, 0.5, 1.0);
        t.addSegmentTo(*fibre);
        ASSERT_EQ(fibre->numberOfSegments(), 2) << c.type;
        EXPECT_EQ(fibre->segment(0).profile().typeName(), QLatin1String(c.profile)) << c.type;
        // With the radius cleared there is no offset, so the fibre points equal the given ones
        // exactly.
        if (t.type != QLatin1String("Multifil")) {
            EXPECT_EQ(fibre->segment(0).getStartPoint().z, a.z) << c.type;
            EXPECT_EQ(fibre->segment(0).getEndPoint().z, b.z) << c.type;
            EXPECT_EQ(fibre->segment(1).getEndPoint().x, e.x) << c.type;
        }
    }
}

TEST(ThreadType, FibreEndsAlignToTheThreadAxis)
{
    ThreadType t;
    t.width = t.height = 1e-5;
    auto fibre = t.createFilamentFiber(false);
    // The fibre rises by 1e-6 and comes back, so its first and last points differ only along x,
    // the direction of the thread.
    t.placeSegment(Vec3<double>(0, 0, 0), Vec3<double>(1e-5, 0, 1e-6), 0, 1, 0.0, 0.5, 0.5);
    t.addSegmentTo(*fibre);
    t.placeSegment(Vec3<double>(1e-5, 0, 1e-6), Vec3<double>(2e-5, 0, 0), 0, 1, 0.0, 0.5, 0.5);
    t.addSegmentTo(*fibre);
    // Starts as false, so the true below must come from the call.
    bool aligned = false;
    t.alignFiberEnds(*fibre, aligned);
    EXPECT_TRUE(aligned);

    auto skew = t.createFilamentFiber(true);
    // This fibre ends 1e-5 away in both x and y. Whichever of the two is the thread's direction,
    // the ends are offset in the other.
    t.placeSegment(Vec3<double>(0, 0, 0), Vec3<double>(1e-5, 1e-5, 0), 1, 0, 0.0, 0.5, 0.5);
    t.addSegmentTo(*skew);
    // The flag still holds true from the first fibre, so the call has to write false as well.
    t.alignFiberEnds(*skew, aligned);
    EXPECT_FALSE(aligned);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The random arrangement pushes the filaments apart inside the elliptical
// cross-section; the radius factors and angles then give back those places,
// on either side of the centre.
TEST(ThreadType, RandomMultifilamentsLieApartInsideTheThread)
{
    ThreadType t;
    t.type = QStringLiteral("Multifil");
    t.width = 8e-5;
    t.height = 5e-5;
    t.filamentDiameter = 1e-5;
    t.filamentNumber = 12;
    // A fixed seed makes the random arrangement the same in each run.
    seedRandom(7, true);
    QString messages;
    // Preparing the first filament arranges all twelve at once. The third argument, 1e-6, is the
    // voxel length from which the tolerances below follow.
    t.prepareFilament(0, 1e-3, 1e-6, 0, messages);
    ASSERT_EQ(t.filamentRadii.size(), 12u);
    ASSERT_EQ(t.filamentAngles.size(), 12u);
    const double d = t.filamentDiameter;
    std::vector<std::pair<double, double>> centres;
    for (std::size_t k = 0; k < 12; ++k) {
        // The same scaling as for bundles: the factors refer to the thread's size less one
        // filament, and the angle starts at the vertical.
        const double y = std::sin(t.filamentAngles[k]) * t.filamentRadii[k] * (t.width - d);
        const double z = std::cos(t.filamentAngles[k]) * t.filamentRadii[k] * (t.height - d);
        centres.emplace_back(y, z);
        // Within the outline shrunk by half a filament, up to a voxel.
        const double a = (t.width - d) / 2 + 1e-6, b = (t.height - d) / 2 + 1e-6;
        EXPECT_LE((y / a) * (y / a) + (z / b) * (z / b), 1.0) << k;
    }
    // Apart to within the voxel of the overlap count.
    for (std::size_t i = 0; i < centres.size(); ++i)
        for (std::size_t j = i + 1; j < centres.size(); ++j)
            EXPECT_GE(std::hypot(centres[i].first - centres[j].first, centres[i].second - centres[j].second), d - 2e-6)
                << i << " " << j;
    // Later filaments reuse the arrangement.
    t.prepareFilament(3, 1e-3, 1e-6, 3, messages);
    // Filament 3 takes entry 3 of the stored lists. A new arrangement for each filament would let
    // filaments of one thread overlap.
    EXPECT_EQ(t.primaryRadius, t.filamentRadii[3]);
    EXPECT_EQ(t.primaryAngle, t.filamentAngles[3]);
}

}  // namespace
}  // namespace tessaro
