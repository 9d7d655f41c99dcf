/*
 * Checks how ContactAngleProperty validates its fields, reads them from a SettingsMap and writes
 * them back. The curvature flag is the thread through the tests: it is set on the object by its
 * owner, and it decides whether the curvature type is validated and whether type and radius are
 * read or written. The maps are built in memory from text or by write, so the expected values can
 * be compared with the keys directly.
 */
#include "structure/materials/ContactAngleProperty.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// The angle bounds are inclusive, so 0 and 90 pass while 90.5 and -1 fail. The type is judged only
// with the curvature flag set: 7 passes without it, whereas 2 and -1 fail with it.
TEST(ContactAnglePropertyTest, CheckAngleAndCurvatureType)
{
    const QString angleMessage = QStringLiteral("Wetting phase contact angle must be in the interval [0,90].");
    const QString typeMessage = QStringLiteral(
        "Please choose one of the solid curvature types for the key \"SolidCurvatureRadius\": Curved, Straight !");
    struct Case {
        double angle;
        bool curvature;
        int type;
        QString message;
    };
    const Case cases[] = {
        {0.0, false, 0, QString()},
        {90.0, false, 0, QString()},
        {90.5, false, 0, angleMessage},
        {-1.0, false, 0, angleMessage},
        {45.0, false, 7, QString()},
        {45.0, true, 1, QString()},
        {45.0, true, 2, typeMessage},
        {45.0, true, -1, typeMessage},
    };
    for (const Case& c : cases) {
        ContactAngleProperty p;
        p.setContactAngle(c.angle);
        p.setSolidCurvature(c.curvature);
        p.setSolidCurvatureType(c.type);
        // The preset text shows that a successful check leaves the caller's message alone rather
        // than clearing it.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(p.check(message), c.message.isEmpty()) << c.angle << " " << c.type;
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message) << c.angle << " " << c.type;
    }
}

TEST(ContactAnglePropertyTest, ReadFollowsOwnersCurvatureFlag)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral(
        "CA:ContactAngle 30\nCA:SolidCurvatureType Curved\nCA:SolidCurvatureRadius 1e-05\n"
        "ST:ContactAngle 40\nST:SolidCurvatureType Straight\nST:SolidCurvatureRadius 2\n"
        "ND:ContactAngle NotDefined\nND:SolidCurvatureType Curved\nND:SolidCurvatureRadius 2\n")));

    // Without the flag the curvature keys of the block are passed over. The preset type 1 and
    // radius 3 must still fall back to 0, so read resets old values instead of keeping them.
    ContactAngleProperty plain;
    plain.setSolidCurvatureType(1);
    plain.setSolidCurvatureRadius(3.0);
    plain.read(map, 5, QStringLiteral("CA"));
    EXPECT_EQ(plain.contactAngle(), 30.0);
    EXPECT_EQ(plain.solidCurvatureType(), 0);
    EXPECT_EQ(plain.solidCurvatureRadius(), 0.0);

    ContactAngleProperty curved;
    curved.setSolidCurvature(true);
    curved.read(map, 5, QStringLiteral("CA"));
    EXPECT_TRUE(curved.solidCurvature());
    EXPECT_EQ(curved.solidCurvatureType(), 0);
    EXPECT_EQ(curved.solidCurvatureRadius(), 1e-5);

    // A straight surface has no radius: the 2 in the block is dropped and the field reads 0.
    ContactAngleProperty straight;
    straight.setSolidCurvature(true);
    straight.read(map, 5, QStringLiteral("ST"));
    EXPECT_EQ(straight.solidCurvatureType(), 1);
    EXPECT_EQ(straight.solidCurvatureRadius(), 0.0);

    // An undefined angle overrides the owner's choice: read clears the flag, sets the angle from
    // 10 to 0 and does not take over the radius 2.
    ContactAngleProperty undefined;
    undefined.setSolidCurvature(true);
    undefined.setContactAngle(10.0);
    undefined.read(map, 5, QStringLiteral("ND"));
    EXPECT_FALSE(undefined.solidCurvature());
    EXPECT_EQ(undefined.contactAngle(), 0.0);
    EXPECT_EQ(undefined.solidCurvatureRadius(), 0.0);
}

TEST(ContactAnglePropertyTest, WritesKeysOfItsCurvature)
{
    struct Case {
        bool curvature;
        int type;
        QString text;
    };
    // The radius 0.5 is set in all three cases but is written only for a curved surface, type 0.
    const Case cases[] = {
        {false, 0, QStringLiteral("ContactAngle 35\n")},
        {true, 0, QStringLiteral("ContactAngle 35\nSolidCurvatureType Curved\nSolidCurvatureRadius 0.5\n")},
        {true, 1, QStringLiteral("ContactAngle 35\nSolidCurvatureType Straight\n")},
    };
    for (const Case& c : cases) {
        ContactAngleProperty p;
        p.setContactAngle(35.0);
        p.setSolidCurvature(c.curvature);
        p.setSolidCurvatureType(c.type);
        p.setSolidCurvatureRadius(0.5);
        // An empty prefix addresses the bare keys.
        SettingsMap map;
        p.write(map, QString());
        EXPECT_EQ(map.toText(false, false).toStdString(), c.text.toStdString());
        SettingsMap prefixed;
        p.write(prefixed, QStringLiteral("Two:Phase"));
        EXPECT_TRUE(prefixed.contains(QStringLiteral("Two:Phase:ContactAngle")));

        // The flag is not among the written keys, so the reader must receive it before read.
        // Without it type and radius would come back as 0.
        ContactAngleProperty back;
        back.setSolidCurvature(c.curvature);
        back.read(map, 5, QString());
        EXPECT_EQ(back.contactAngle(), 35.0);
        EXPECT_EQ(back.solidCurvatureType(), c.curvature ? c.type : 0);
        EXPECT_EQ(back.solidCurvatureRadius(), c.curvature && c.type == 0 ? 0.5 : 0.0);
    }

    // Type 4 has no name. The key is still written, with an empty value.
    ContactAngleProperty invalid;
    invalid.setSolidCurvature(true);
    invalid.setSolidCurvatureType(4);
    SettingsMap map;
    invalid.write(map, QStringLiteral("P"));
    EXPECT_TRUE(map.contains(QStringLiteral("P:SolidCurvatureType")));
    EXPECT_EQ(map.getString(QStringLiteral("P:SolidCurvatureType")), QString());
}

}  // namespace
}  // namespace tessaro
