/*
 * These tests cover the path from the text of a microstructure file to grouped inclusions. Text is
 * first parsed into nested blocks of keys and values, then TadMicrostructure reads the domain and
 * the numbered objects, turns each object into an ellipsoid with diameters and Euler angles, and
 * groups those inside the domain by material and similar diameters. The parser and conversion
 * tests work on strings in memory, while the TadFile tests write a real file and read it back.
 * Exact messages are compared, so a change of wording or of the order of checks shows up here.
 */
#include "tools/fftsolver/analytic/TadMicrostructure.h"
#include "tools/fftsolver/analytic/TadParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace tessaro::fft {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The empty second argument reads the top level, which ends with the text and needs no end tag.
TadStruct parsed(const std::string& text)
{
    std::istringstream in(text);
    return TadStruct(in, "");
}

// Gives the parser's message, or "no error" when the text is accepted. Only TadError is caught, so
// an exception of another type fails the test.
std::string parseError(const std::string& text)
{
    try {
        parsed(text);
    } catch (const TadError& e) {
        return e.what();
    }
    return "no error";
}

TEST(TadParser, BlocksKeysAndTheirLenientRules)
{
    // Leading blanks and the carriage return are trimmed, and a line starting with // is stored
    // under the key "//", so a later comment line at the same level would replace it.
    const TadStruct root = parsed(
        "// the length unit is [m]\n"
        "  NumberOfObjects 2  \r\n"
        "<>\n"
        "<Object1>\n"
        "\tType Sphere Hollow\n"
        "Diameter 1\nDiameter 2\n"
        "Position 1, 2, 3\n"
        "OriginX\t0.5\n"
        "Lonely\n"
        "<>\n</>\n"
        "</Object1>\n"
        "<Object1>\nDiameter 3\n</Object1>\n"
        "<Domain>\nNX 4\n</Domain>");
    EXPECT_EQ(root.values.at("//"), "the length unit is [m]");
    EXPECT_EQ(root.values.at("NumberOfObjects"), "2");
    // At the top level "<>" opens no block, whereas inside Object1 the pair "<>" and "</>" makes a
    // child with an empty name.
    EXPECT_EQ(root.children.count(""), 0u);
    // The second Object1 replaced the first.
    ASSERT_EQ(root.children.count("Object1"), 1u);
    EXPECT_EQ(root.children.at("Object1")->values.at("Diameter"), "3");
    EXPECT_EQ(root.children.at("Domain")->values.at("NX"), "4");

    // The first Object1 is parsed again on its own, since its contents are gone from the root once
    // the second has replaced it.
    const TadStruct block = parsed("<Object1>\nType Sphere Hollow\nDiameter 1\nDiameter 2\nPosition 1, 2, 3\n"
                                   "OriginX\t0.5\nLonely\n<>\n</>\n</Object1>\n");
    const TadStruct& object = *block.children.at("Object1");
    EXPECT_EQ(object.values.at("Type"), "Sphere Hollow");
    EXPECT_EQ(object.values.at("Diameter"), "2");
    EXPECT_EQ(object.values.at("Position"), "1, 2, 3");
    // Words end at blanks, not at commas, so the first word keeps its comma.
    EXPECT_EQ(firstWord(object.values.at("Position")), "1,");
    // Only a space separates key from value; with a tab the whole line becomes the key and its
    // value is empty.
    EXPECT_EQ(object.values.count("OriginX"), 0u);
    EXPECT_EQ(object.values.at("OriginX\t0.5"), "");
    EXPECT_EQ(object.values.at("Lonely"), "");
    EXPECT_EQ(object.children.count(""), 1u);
}

TEST(TadParser, UnclosedBlocksNameTheirEndTag)
{
    EXPECT_EQ(parseError("<Domain>\nNX 1\n"), "Could not find end tag for tag: /Domain");
    // The stray end tag is taken as the start of a block named "/Domain", which would need
    // "//Domain" to close it.
    EXPECT_EQ(parseError("</Domain>\n<Domain>\n</Domain>\n"), "Could not find end tag for tag: //Domain");
    // The inner block swallows its parent's end tag, which opens a block.
    EXPECT_EQ(parseError("<A>\n<B>\n</A>\n"), "Could not find end tag for tag: //A");
    // A tag without its ">" loses its last letter.
    EXPECT_EQ(parseError("<Domain\n</Domain>\n"), "Could not find end tag for tag: //Domain");
    // The opening line is read as a block named "Domai", which this end tag does close.
    EXPECT_EQ(parseError("<Domain\n</Domai>\n"), "no error");
    EXPECT_EQ(parseError("<Domain>\n</Domain>"), "no error");

    // Any depth of nesting, closed or not, is read and released.
    std::string deep;
    // With 200000 levels, a parser or destructor that recursed once per level would risk
    // exhausting the call stack. The unclosed text also tests the release of all open blocks while
    // the exception is thrown.
    for (int i = 0; i < 200000; ++i)
        deep += "<b>\n";
    EXPECT_EQ(parseError(deep), "Could not find end tag for tag: /b");
    std::string closed = deep;
    for (int i = 0; i < 200000; ++i)
        closed += "</b>\n";
    EXPECT_EQ(parseError(closed), "no error");
}

TEST(TadParser, TextConversions)
{
    // The lenient conversions read the longest valid number at the start and ignore the rest; text
    // without a number gives 0, which a caller cannot tell from a real 0.
    EXPECT_EQ(textToDouble("2.5abc"), 2.5);
    // An exponent mark without digits ends the number before it.
    EXPECT_EQ(textToDouble("2.5east"), 2.5);
    EXPECT_EQ(textToDouble("3e+"), 3.0);
    EXPECT_EQ(textToDouble("\t-.5E2x"), -50.0);
    EXPECT_EQ(textToDouble("  1.5e-6"), 1.5e-6);
    EXPECT_EQ(textToDouble("abc"), 0.0);
    EXPECT_EQ(textToDouble(""), 0.0);
    // Reading an integer stops at the decimal point, so 3.7 gives 3 by truncation and not 4 by
    // rounding.
    EXPECT_EQ(textToInt("3.7"), 3);
    EXPECT_EQ(textToInt("-1"), -1);
    EXPECT_EQ(textToInt("word"), 0);
    // Out of range, a stream extraction gives the nearest representable value.
    EXPECT_EQ(textToInt("99999999999"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(textToInt("-99999999999x"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(textToDouble("1e999"), std::numeric_limits<double>::max());
    EXPECT_EQ(textToDouble("-1e999"), -std::numeric_limits<double>::max());
    // The strict forms take the whole text or nothing.
    EXPECT_EQ(wholeFiniteNumber("1.5e-6"), 1.5e-6);
    EXPECT_EQ(wholeFiniteNumber("-2"), -2.0);
    // Even a blank at either end is refused, as are values that are not finite: 1e400 overflows a
    // double and yields no number instead of the largest one.
    for (const char* text : {"", " 1", "1 ", "2.5abc", "abc", "nan", "inf", "-inf", "1e400", "0x10"})
        EXPECT_FALSE(wholeFiniteNumber(text)) << text;
    EXPECT_EQ(wholeInteger("-12"), -12);
    // 4294967296 is 2^32, so the result is wider than 32 bits and a caller that needs a 32-bit
    // count must check the range itself.
    EXPECT_EQ(wholeInteger("4294967296"), 4294967296LL);
    for (const char* text : {"", "3.7", "1e3", "12 ", "word", "99999999999999999999"})
        EXPECT_FALSE(wholeInteger(text)) << text;
    EXPECT_EQ(firstWord("   "), "");
    using Pieces = std::vector<std::string>;
    // Empty pieces are kept, so there is one piece more than there are separators, and an empty
    // text gives one empty piece. The separator is matched as a whole, as "::" shows.
    EXPECT_EQ(splitText("1,2,3", ","), (Pieces{"1", "2", "3"}));
    EXPECT_EQ(splitText("1,,3", ","), (Pieces{"1", "", "3"}));
    EXPECT_EQ(splitText("1,2,", ","), (Pieces{"1", "2", ""}));
    EXPECT_EQ(splitText("12", ","), (Pieces{"12"}));
    EXPECT_EQ(splitText("", ","), (Pieces{""}));
    EXPECT_EQ(splitText("a::b", "::"), (Pieces{"a", "b"}));
}

// The angles describe how the ellipsoid's first axis, the long one of a fibre, is turned away from
// x: a fibre along x has zero angles. Axes of zero length also give zero angles, so no division by
// a zero length reaches the result.
TEST(TadInclusion, EulerAnglesOfAxisPairs)
{
    TadInclusion sphere;
    sphere.initSphere(2, 1.5);
    EXPECT_EQ(sphere.eulerAngles, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(sphere.diameters, (std::vector<double>{1.5, 1.5, 1.5}));

    TadInclusion z;
    z.initInfiniteFiber(1, 2.0, {0.0, 0.0, 1.0});
    EXPECT_DOUBLE_EQ(z.eulerAngles[0], -kPi / 2);
    EXPECT_DOUBLE_EQ(z.eulerAngles[1], -kPi / 2);
    EXPECT_EQ(z.eulerAngles[2], 0.0);
    // An infinite fibre is represented by a finite spheroid 100000 times as long as its diameter,
    // here 2 by 200000.
    EXPECT_EQ(z.diameters, (std::vector<double>{200000.0, 2.0, 2.0}));

    TadInclusion x;
    // The direction has length 2, so the zero angles also show that the axis need not be a unit
    // vector.
    x.initShortFiber(1, 1.0, {2.0, 0.0, 0.0}, "", "");
    EXPECT_EQ(x.eulerAngles, (std::vector<double>{0.0, 0.0, 0.0}));
    TadInclusion none;
    none.setOrientationFromAxes({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(none.eulerAngles, (std::vector<double>{0.0, 0.0, 0.0}));

    // mainAxis gives the unit first axis back.
    TadInclusion e;
    const double r = 1.0 / std::sqrt(14.0);
    // The two axes are the normalised (1, 2, 3) and (-2, 1, 0), which are perpendicular because -2
    // + 2 + 0 = 0.
    e.setOrientationFromAxes({r, 2 * r, 3 * r}, {-2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0.0});
    const Vector3 axis = mainAxis(e);
    EXPECT_NEAR(axis[0], r, 1e-15);
    EXPECT_NEAR(axis[1], 2 * r, 1e-15);
    EXPECT_NEAR(axis[2], 3 * r, 1e-15);
}

// The fibre has diameter 1 and length 10. With flat ends the aspect is 10 and the volume pi/6 *
// 15, so d2^3 = 15/10, d2 = 1.1447 and d1 = 10 * d2. Round ends add one diameter of length and one
// sphere of volume in total: the aspect is 11, d2^3 = 16/11, d2 = 1.1330 and d1 = 12.463. An empty
// end type counts as flat, and HalfRounded gives the same result as Rounded.
TEST(TadInclusion, ShortFibreSpheroidKeepsVolumeAndAspect)
{
    struct Case
    {
        const char* end1;
        const char* end2;
        double d1, d2;
    } cases[] = {{"Flat", "", 11.447142, 1.1447142}, {"Rounded", "HalfRounded", 12.463359, 1.1330327}};
    for (const Case& c : cases) {
        TadInclusion fibre;
        fibre.initShortFiber(3, 1.0, {0.0, 10.0, 0.0}, c.end1, c.end2);
        EXPECT_NEAR(fibre.diameters[0], c.d1, 1e-6) << c.end1;
        EXPECT_NEAR(fibre.diameters[1], c.d2, 1e-7) << c.end1;
        EXPECT_EQ(fibre.diameters[1], fibre.diameters[2]);
        EXPECT_EQ(fibre.materialId, 3);
    }
}

// Fixture that composes file texts from a domain block and object blocks and writes them to disk.
class TadFile : public ::testing::Test
{
protected:
    std::string write(const std::string& text, const std::string& name = "objects.tad")
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the reader opens it. Each call replaces the previous contents under the
        // same name, and that name appears in the expected messages.
        std::ofstream(name) << text;
        return name;
    }
    // Voxels have length 1, so the default 100 x 100 x 100 domain has volume 1e6, the divisor in
    // the expected volume fractions. The argument replaces the three count lines.
    static std::string domain(const std::string& extra = "NX 100\nNY 100\nNZ 100\n")
    {
        return "<Domain>\nOriginX 0\nOriginY 0\nOriginZ 0\nPeriodicX false\nPeriodicY 0\nPeriodicZ true\n"
               "VoxelLength 1\n" + extra + "</Domain>\n";
    }
    static std::string sphere(int n, int material, double diameter, const std::string& position)
    {
        std::ostringstream out;
        // Seventeen significant digits let a double such as 10.009 be read back as exactly the
        // same value.
        out.precision(17);
        out << "<Object" << n << ">\nType Sphere\nMaterialID " << material << "\nDiameter " << diameter
            << "\nPosition " << position << "\n</Object" << n << ">\n";
        return out.str();
    }
};

TEST_F(TadFile, GroupsObjectsInsideTheDomainByMaterialAndDiameters)
{
    const std::string file = write(
        "NumberOfObjects 6\n" + domain() + sphere(1, 1, 10.0, "50,50,50") +
        sphere(2, 1, 10.009, "10,10,10") + sphere(3, 1, 10.03, "10,10,10") + sphere(4, 2, 10.0, "1,1,1") +
        sphere(5, 1, 10.0, "-1,50,50") +  // outside along the non-periodic x
        sphere(6, 1, 10.0, "50,50,150"));  // outside along the periodic z: still grouped
    const TadMicrostructure tad(file);
    EXPECT_TRUE(tad.allTypesSupported);
    EXPECT_EQ(tad.nx, 100);
    EXPECT_FALSE(tad.periodicX);
    EXPECT_FALSE(tad.periodicY);
    EXPECT_TRUE(tad.periodicZ);
    // The object outside the domain stays in the inclusions and is only left out of the groups.
    ASSERT_EQ(tad.inclusions.size(), 6u);
    // Groups hold zero-based indices, so Object1 is 0 and the excluded Object5 would be 4. A
    // diameter of 10.009 is close enough to 10 to join its group, 10.03 is not, and Object4 is
    // separated by its material alone.
    EXPECT_EQ(tad.groups, (std::vector<std::vector<std::int32_t>>{{0, 1, 5}, {2}, {3}}));
    EXPECT_EQ(tad.groupMaterialIds(), (std::vector<std::int32_t>{1, 1, 2}));
    // The key is the first member's; the fraction sums every member's own volume.
    EXPECT_EQ(tad.groupDiameters()[0], (std::vector<double>{10.0, 10.0, 10.0}));
    // Members 0 and 5 have diameter 10 and member 1 has 10.009, so the sum is pi/6 * (2000 +
    // 1002.7) over 1e6, about 0.00157.
    const double v = kPi / 6.0 * (2 * 1000.0 + std::pow(10.009, 3)) / 1e6;
    EXPECT_NEAR(tad.groupVolumeFractions()[0], v, 1e-15);
    EXPECT_EQ(tad.inclusionEulerAngles().size(), 6u);
    // Spheres never shrink their distribution sphere below themselves.
    EXPECT_EQ(tad.iddDistributionDiameters()[0], (std::vector<double>{10.0, 10.0, 10.0}));
}

// The long diameter stays at 20 while the two others shrink from 20 until 300 such spheroids fit
// in the domain of 1e6. The expected value equals 20 * 0.95^3 = 17.1475. Two factors of 0.95 would
// give 18.05 and a total of about 1.02e6, still too much; three give about 0.92e6.
TEST_F(TadFile, DistributionEllipsoidsShrinkIntoTheGroupsShare)
{
    std::string objects;
    for (int i = 1; i <= 300; ++i)
        objects += "<Object" + std::to_string(i) +
                   ">\nType Ellipsoid\nMaterialID 1\nDiameter1 20\nDiameter2 2\nDiameter3 2\nAxis1 1,0,0\n"
                   "Axis2 0,1,0\nPosition 50,50,50\n</Object" + std::to_string(i) + ">\n";
    const TadMicrostructure tad(write("NumberOfObjects 300\n" + domain() + objects));
    ASSERT_EQ(tad.groups.size(), 1u);
    const std::vector<double> d = tad.iddDistributionDiameters()[0];
    EXPECT_NEAR(d[0], 20.0, 1e-12);
    EXPECT_NEAR(d[1], 17.1475, 1e-12);
    EXPECT_NEAR(d[2], 17.1475, 1e-12);

    // All along x: one spheroid group, orientation tensor e1 e1.
    EXPECT_TRUE(tad.hasSingleSpheroidGroup());
    const auto a = tad.orientationTensor();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a[i][j], i == 0 && j == 0 ? 1.0 : 0.0, 1e-15);
    // One ellipsoid has the volume pi/6 * 20 * 2 * 2, hence the 80; this is the share of a single
    // object and not of its group.
    EXPECT_NEAR(tad.inclusionVolumeFractions()[7], kPi / 6.0 * 80.0 / 1e6, 1e-18);
    EXPECT_EQ(tad.inclusionMaterialIds()[299], 1);
}

TEST_F(TadFile, DomainLengthsRoundToTheNearestVoxelCount)
{
    // In doubles 0.3 / 0.1 and 0.7 / 0.1 come out just below 3 and 7, so truncation would lose a
    // voxel on x and z. NY is given together with LengthY 5, which would mean 50 voxels, and the
    // count takes precedence.
    const TadMicrostructure tad(write(
        "NumberOfObjects 0\n<Domain>\nOriginX 0\nOriginY 0\nOriginZ 0\nPeriodicX 1\nPeriodicY 1\nPeriodicZ 1\n"
        "VoxelLength 0.1\nLengthX 0.3\nNY 7\nLengthY 5\nLengthZ 0.7\n</Domain>\n"));
    EXPECT_EQ(tad.nx, 3);
    EXPECT_EQ(tad.ny, 7);
    EXPECT_EQ(tad.nz, 7);
    EXPECT_TRUE(tad.inclusions.empty());
    EXPECT_TRUE(tad.groups.empty());
}

// Missing object keys are reported on stderr but do not stop the reading, unlike missing domain
// keys, which throw. Object order determines message order.
TEST_F(TadFile, ObjectKindsAndTheirMessages)
{
    const std::string file = write(
        "NumberOfObjects 4\n" + domain() +
        "<Object1>\nType HollowSphere\nDiameter 2\n</Object1>\n"
        "<Object2>\nType ShortCircularFiber\nMaterialID 1\nDiameter 1\nPoint1 0,0,0\nPoint2 0,10,0\n"
        "FiberEndType1 Rounded\nFiberEndType2 Rounded\n</Object2>\n"
        "<Object3>\nType Ellipsoid\nMaterialID 1\nRadius1 1\nAxis1 1,0\nPosition 1,1,1\n</Object3>\n"
        "<Object4>\nType InfiniteCircularFiber\nMaterialID 2\nDiameter 1\nDirection 0,0,1\nPosition 5,5,5\n"
        "</Object4>\n");
    ::testing::internal::CaptureStderr();
    const TadMicrostructure tad(file);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Could not find Material for Object1\n"
              "Could not find Position for Object1\n"
              "Could not find at least one of the diameters for Object3\n"
              "Could not find Axis2 for Object3\n");
    // A missing material falls back to 0, and a HollowSphere gets the same three equal diameters
    // as a sphere.
    EXPECT_EQ(tad.inclusions[0].materialId, 0);
    EXPECT_EQ(tad.inclusions[0].diameters, (std::vector<double>{2.0, 2.0, 2.0}));
    // A short fibre is placed at the midpoint of its two end points. Here x = 0 lies on the face
    // of the non-periodic domain and still counts as inside, since the fibre appears among the
    // four groups.
    EXPECT_EQ(tad.positions[1], (Vector3{0.0, 5.0, 0.0}));
    EXPECT_NEAR(tad.inclusions[1].diameters[0], 12.463359, 1e-6);
    // Radius1 alone is not used: with one of the three sizes missing, all three diameters are 0.
    EXPECT_EQ(tad.inclusions[2].diameters, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(tad.inclusions[3].diameters[0], 100000.0);
    // Zero diameters never compare equal: object 3 sits alone.
    EXPECT_EQ(tad.groups.size(), 4u);
}

// Fibres with missing pieces: the messages in their order, zero vectors and,
// for a short fibre without both points, the reference point at the origin.
TEST_F(TadFile, FibresWithMissingKeysReadZerosWithTheirMessages)
{
    const std::string file = write(
        "NumberOfObjects 2\n" + domain() +
        "<Object1>\nType ShortCircularFiber\nMaterialID 1\nPoint1 4,4,4\nFiberEndType1 Rounded\n</Object1>\n"
        "<Object2>\nType InfiniteCircularFiber\nMaterialID 1\nDiameter 2\n</Object2>\n");
    ::testing::internal::CaptureStderr();
    const TadMicrostructure tad(file);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Could not find the diameter for Object1\n"
              "Could not find Point2 for Object1\n"
              "Could not find at least one Ending type for Object1\n"
              "Could not determine Position for Object1\n"
              "Could not find Direction for Object2\n"
              "Could not find Position for Object2\n");
    ASSERT_EQ(tad.positions.size(), 2u);
    // Point1 alone is not halved or used as the position; both points are needed, otherwise the
    // origin is taken.
    EXPECT_EQ(tad.positions[0], (Vector3{0.0, 0.0, 0.0}));
    EXPECT_EQ(tad.positions[1], (Vector3{0.0, 0.0, 0.0}));
    EXPECT_EQ(tad.inclusions[1].materialId, 1);
}

// Without NumberOfObjects the file has no objects, but its domain is read.
TEST_F(TadFile, WithoutAnObjectCountOnlyTheDomainIsRead)
{
    // The file does contain an Object1 block, but without the count no object is looked up.
    const TadMicrostructure tad(write(domain() + sphere(1, 1, 1.0, "1,1,1")));
    EXPECT_TRUE(tad.allTypesSupported);
    EXPECT_EQ(tad.numberOfObjects, 0u);
    EXPECT_EQ(tad.nz, 100);
    EXPECT_TRUE(tad.inclusions.empty());
    EXPECT_TRUE(tad.positions.empty());
    EXPECT_TRUE(tad.groups.empty());
    // The domain is required even when there are no objects to place in it.
    EXPECT_THROW(TadMicrostructure(write(sphere(1, 1, 1.0, "1,1,1"), "nodomain.tad")), TadError);
}

TEST_F(TadFile, UnsupportedTypesStopTheReadingAfterTheCount)
{
    // This file has no Domain block, yet nothing is thrown: the unsupported type ends the reading
    // before the domain is needed. Even the valid first sphere is not kept, so callers have to
    // check allTypesSupported before they use any other result, apart from the object count.
    const TadMicrostructure tad(write("NumberOfObjects 2\n" + sphere(1, 1, 1.0, "0,0,0") +
                                      "<Object2>\nType Box\n</Object2>\n"));
    EXPECT_FALSE(tad.allTypesSupported);
    EXPECT_EQ(tad.numberOfObjects, 2u);
    EXPECT_TRUE(tad.inclusions.empty());
    EXPECT_TRUE(tad.groups.empty());
    EXPECT_EQ(tad.nx, 0);
}

// The domain of the fixture with one line replaced ("" drops it).
std::string domainWith(const std::string& line, const std::string& by)
{
    std::string text = "NumberOfObjects 0\n<Domain>\nOriginX 0\nOriginY 0\nOriginZ 0\nPeriodicX 0\nPeriodicY 0\n"
                       "PeriodicZ 0\nVoxelLength 1\nNX 10\nNY 10\nNZ 10\n</Domain>\n";
    const std::size_t at = text.find(line + "\n");
    return text.replace(at, line.size() + 1, by.empty() ? "" : by + "\n");
}

// Each case breaks one thing and compares the whole message. Several sit just past a limit:
// 2147483648 is one above the largest 32-bit count, LengthX 0.4 rounds to 0 voxels, and 1e300 is a
// valid voxel length whose cube overflows to inf. Computed numbers are printed in stream format,
// so 3e9 appears as 3e+09, while texts from the file are quoted unchanged.
TEST_F(TadFile, ReaderErrors)
{
    const std::string in = " (file 'objects.tad', found ";
    const std::string count = ", expected a whole number 1 to 2147483647)";
    const std::string length = ", expected a finite decimal number above 0)";
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"no domain", "NumberOfObjects 0\n",
         "The block Domain is missing" + in + "no block <Domain>, expected a block Domain with OriginX, OriginY, "
         "OriginZ, PeriodicX, PeriodicY, PeriodicZ, VoxelLength and NX or LengthX per axis)"},
        {"minus one objects", "NumberOfObjects -1\n" + domain(),
         "NumberOfObjects is not a count" + in + "NumberOfObjects '-1', expected a whole number 0 to 2147483647)"},
        {"objects not a number", "NumberOfObjects two\n" + domain(),
         "NumberOfObjects is not a count" + in + "NumberOfObjects 'two', expected a whole number 0 to 2147483647)"},
        {"no lengths", "NumberOfObjects 0\n" + domain("NX 1\nNY 1\n"),
         "The keys NZ and LengthZ of block Domain are both missing" + in +
             "neither line, expected NZ and a voxel count, or LengthZ and a length)"},
        {"no origin", domainWith("OriginX 0", ""),
         "The key OriginX of block Domain is missing" + in + "no line OriginX, expected OriginX and a number)"},
        {"origin not a number", domainWith("OriginY 0", "OriginY 1e400"),
         "The key OriginY of block Domain is not a number" + in + "OriginY '1e400', expected a finite decimal number)"},
        {"no periodicity", domainWith("PeriodicZ 0", ""),
         "The key PeriodicZ of block Domain is missing" + in +
             "no line PeriodicZ, expected PeriodicZ and true or false)"},
        {"voxel length 0", domainWith("VoxelLength 1", "VoxelLength 0"),
         "Voxel length must be positive." + in + "VoxelLength '0'" + length},
        {"voxel length nan", domainWith("VoxelLength 1", "VoxelLength nan"),
         "Voxel length must be positive." + in + "VoxelLength 'nan'" + length},
        {"voxel length with a tail", domainWith("VoxelLength 1", "VoxelLength 1x"),
         "Voxel length must be positive." + in + "VoxelLength '1x'" + length},
        {"no voxels", domainWith("NZ 10", "NZ 0"), "Domain dimensions must be larger than 0" + in + "NZ '0'" + count},
        {"negative count", domainWith("NY 10", "NY -5"),
         "Domain dimensions must be larger than 0" + in + "NY '-5'" + count},
        {"count beyond 32 bits", domainWith("NX 10", "NX 2147483648"),
         "The key NX of block Domain is not a voxel count" + in + "NX '2147483648'" + count},
        {"count not whole", domainWith("NX 10", "NX 2.5"),
         "The key NX of block Domain is not a voxel count" + in + "NX '2.5'" + count},
        {"negative length", domainWith("NX 10", "LengthX -3"),
         "Domain side lengths must be larger than 0" + in +
             "LengthX -3 over VoxelLength 1, expected a length above 0)"},
        {"length below half a voxel", domainWith("NX 10", "LengthX 0.4"),
         "Domain dimensions must be larger than 0" + in +
             "LengthX 0.4 over VoxelLength 1 giving 0 voxels, expected a length of at least half a voxel)"},
        {"length of too many voxels", domainWith("NX 10", "LengthX 3e9"),
         "The domain's LengthX over its VoxelLength gives no voxel count" + in +
             "LengthX 3e+09 over VoxelLength 1, expected at most 2147483647 voxels)"},
        {"volume beyond doubles", domainWith("VoxelLength 1", "VoxelLength 1e300"),
         "The domain volume VoxelLength^3 NX NY NZ is not a finite positive number" + in +
             "VoxelLength 1e+300 and 10 x 10 x 10 voxels giving inf, expected a volume above 0 that a 64-bit "
             "floating-point number holds)"},
        {"no type", "NumberOfObjects 1\n" + domain() + "<Object1>\nDiameter 1\n</Object1>\n",
         "The key Type of block Object1 is missing" + in + "no line Type, expected Type and the object's kind, such "
         "as Sphere, Ellipsoid, ShortCircularFiber or InfiniteCircularFiber)"},
        {"objects not numbered 1 to N", "NumberOfObjects 3\n" + domain() + sphere(1, 1, 1.0, "1,1,1") +
                                            sphere(3, 1, 1.0, "1,1,1") + sphere(7, 1, 1.0, "1,1,1"),
         "The block Object2 is missing" + in +
             "NumberOfObjects 3 and the blocks Object1, Object3, Object7, expected the blocks Object1 to Object3, "
             "numbered without gaps)"},
        {"unclosed", "NumberOfObjects 0\n<Domain>\n", "Could not find end tag for tag: /Domain"},
        {"material beyond 15", "NumberOfObjects 1\n" + domain() + sphere(1, 16, 1.0, "1,1,1"),
         "The MaterialID 16 of Object1 lies outside 0 to 15"},
    };
    for (const Case& c : cases) {
        std::string message = "no error";
        // Catching std::exception lets a case compare the message whatever type the reader throws,
        // and a case that throws nothing shows up as "no error".
        try {
            TadMicrostructure tad(write(c.text));
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.name;
    }
    std::string missing;
    try {
        TadMicrostructure tad("absent.tad");
    } catch (const TadError& e) {
        missing = e.what();
    }
    EXPECT_EQ(missing, "The file absent.tad could not be opened for reading!");
}

// The tolerance is relative, so lengths in metres behave like lengths in micrometres: a difference
// of 0.09 percent passes and 0.3 percent fails. Zero and negative values are not even equal to
// themselves, which keeps objects with zero diameters out of each other's groups.
TEST(TadGrouping, ApproximateEquality)
{
    EXPECT_TRUE(approxEqual(10e-6, 10.009e-6));
    EXPECT_FALSE(approxEqual(10e-6, 10.03e-6));
    EXPECT_FALSE(approxEqual(0.0, 0.0));
    EXPECT_FALSE(approxEqual(-1.0, -1.0));
    EXPECT_TRUE(approxEqualSequences({}, {}));
    // Only the common leading part is compared, so a caller that needs equal lengths has to check
    // them separately.
    EXPECT_TRUE(approxEqualSequences({1.0, 2.0}, {1.0}));
    EXPECT_FALSE(approxEqualSequences({1.0, 2.0}, {1.0, 3.0}));
}

}  // namespace
}  // namespace tessaro::fft
