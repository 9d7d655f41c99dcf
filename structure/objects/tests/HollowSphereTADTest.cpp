/*
 * Exercises a spherical shell given by a centre, an outer radius and an inner radius. Points in
 * the cavity, in the wall and outside are tested directly and again after growing, and the shell
 * is also turned into a solid sphere, rotated, read and written. The rotation test additionally
 * listens to the global log, so it has to register a recorder, switch callbacks on, and undo both
 * before the recorder goes out of scope.
 */
#include "structure/objects/HollowSphereTAD.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

using testing::blockText;
using testing::mapAtBlock;
using V = Vec3<double>;

TEST(HollowSphereTAD, ContainsTheShellWithBothBoundaries)
{
    // Distances from (1,1,1) decide the cases: 1 and 2 lie on the two surfaces and count as
    // inside, 1.5 is within the wall, and 0.5 falls in the cavity.
    const HollowSphereTAD shell(V(1, 1, 1), 2.0, 1.0);
    struct Case
    {
        V p;
        bool inside;
    } cases[] = {{{2, 1, 1}, true},   {{3, 1, 1}, true},   {{1, 2.5, 1}, true},
                 {{1.5, 1, 1}, false}, {{1, 1, 1}, false}, {{3.0000001, 1, 1}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(shell.contains(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(HollowSphereTAD, FilledObjectIsTheSolidOuterSphere)
{
    const HollowSphereTAD shell(V(1, 2, 3), 2.0, 1.0);
    EXPECT_TRUE(shell.isHollow());
    const auto filled = shell.makeFilledObject();
    // The cast checks the concrete type, since a shell with a zero inner radius would pass the
    // point and radius checks too. Ownership stays with filled.
    ASSERT_NE(dynamic_cast<const SphereTAD*>(filled.get()), nullptr);
    EXPECT_EQ(filled->position(), V(1, 2, 3));
    EXPECT_EQ(filled->radius(), 2.0);
    EXPECT_TRUE(filled->contains(V(1, 2, 3)));
    EXPECT_FALSE(filled->isHollow());
}

TEST(HollowSphereTAD, GrowingThickensTheShellUntilTheCavityCloses)
{
    HollowSphereTAD shell(V(0, 0, 0), 2.0, 1.0);
    // Growth moves both surfaces into free space: the outer radius rises from 2 to 2.5 and the
    // inner one drops from 1 to 0.5.
    shell.grow(0.5);
    EXPECT_EQ(shell.radius(), 2.5);
    EXPECT_TRUE(shell.contains(V(0.5, 0, 0)));
    EXPECT_FALSE(shell.contains(V(0.4, 0, 0)));
    // Past the inner radius the cavity stays closed instead of reopening.
    shell.grow(1.0);
    // Plain subtraction would give an inner radius of 0.5 - 1 = -0.5. Both probes are closer than
    // 0.5 to the centre, so a test on the squared inner radius would wrongly leave them out.
    EXPECT_TRUE(shell.contains(V(0, 0, 0)));
    EXPECT_TRUE(shell.contains(V(0.4, 0, 0)));
    EXPECT_EQ(shell.radius(), 3.5);
}

class LogRecorder : public ILogCall
{
public:
    // Appending joins the pieces, so a message is found even if it arrives over several calls.
    void call(const char* text) override { lines += text; }
    std::string lines;
};

TEST(HollowSphereTAD, RotationAboutAPointMovesAndLogsTheCentre)
{
    LogRecorder recorder;
    // The log is handed a pointer to a local object, so the id must be kept to remove it before
    // this function returns.
    const int id = addLogCallback(&recorder);
    setLogCallbacksEnabled(true);
    HollowSphereTAD shell(V(2, 0, 0), 2.0, 1.0);
    const V a1(0, 1, 0), a2(-1, 0, 0), a3(0, 0, 1);
    shell.rotate(a1, a2, a3, true, V(0, 0, 0));
    EXPECT_EQ(shell.position(), V(2, 0, 0));
    // An in-place turn leaves the centre where it was and must not log anything.
    EXPECT_EQ(recorder.lines, "");
    shell.rotate(a1, a2, a3, false, V(0, 0, 0));
    setLogCallbacksEnabled(false);
    removeLogCallback(id);
    EXPECT_EQ(shell.position(), V(0, 2, 0));
    // Searching for the line instead of comparing everything allows other log output around it.
    EXPECT_NE(recorder.lines.find("Center neu = (0.000000, 2.000000, 0.000000)\n"), std::string::npos)
        << recorder.lines;
}

TEST(HollowSphereTAD, ReadingRefusesMissingOrNegativeSizesOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    } cases[] = {
        {"Object1:Position 0,0,0\nObject1:Diameter 4\nObject1:InnerDiameter 2\n", true, ""},
        {"Object1:Position 0,0,0\nObject1:Radius 2\nObject1:InnerRadius 0\n", true, ""},
        {"Object1:Position 0,0,0\nObject1:Radius 2\n", false, " InnerRadius/InnerDiameter is missing"},
        {"Object1:Position 0,0,0\nObject1:Radius 2\nObject1:InnerRadius -1\n", false,
         " InnerRadius/InnerDiameter must not be negative"},
        // An empty shell and a point are read as they stand.
        {"Object1:Position 0,0,0\nObject1:Radius 2\nObject1:InnerRadius 3\n", true, ""},
        {"Object1:Position 0,0,0\nObject1:Radius 0\nObject1:InnerRadius 0\n", true, ""},
        {"Object1:Position 0,0,0\nObject1:InnerRadius 1\n", false, " Radius/Diameter is missing"},
    };
    for (const Case& c : cases) {
        auto map = mapAtBlock(QString::fromUtf8(c.text));
        // A fresh shell and error string per case keep one read from influencing the next.
        HollowSphereTAD shell;
        QString error;
        EXPECT_EQ(shell.readFromMap(*map, error), c.ok) << c.text;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
    }
}

TEST(HollowSphereTAD, WritesBothSizesUnderTheChosenKeys)
{
    const HollowSphereTAD shell(V(0, 0, 0), 2.0, 0.75);
    // With the flag false the sizes are expected under Radius keys; it has to be in force before
    // the text is produced.
    const testing::DiameterFlagScope flag(false);
    const QString text = blockText(shell);
    // The closing newline matters: without it, a longer number such as 2.5 would also match.
    EXPECT_TRUE(text.contains(QStringLiteral("  Radius 2\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  InnerRadius 0.75\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  Type HollowSphere\n"))) << text.toStdString();
}

}  // namespace
}  // namespace tessaro
