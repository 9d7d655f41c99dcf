/*
 * Checks the command that averages fibre directions into a 3 by 3 orientation tensor and derives
 * two anisotropies from it. A test builds objects, puts them into TS with installObjects() and
 * calls runFor(), which runs the command for one object type and reads the result map back from
 * the written file. The directions are chosen so that the tensor is known beforehand: one axis, an
 * even spread over the sphere or over a plane, and a bent fibre. TearDown clears the objects,
 * since TS outlives the test.
 */
#include "generators/objectediting/commands/TadOrientationCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <cmath>
#include <numbers>
#include <random>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace vecops;

// The direction is the vector from start to end, not a unit vector: from (1, 0, 2) with (3, 0, 0)
// the fibre ends at (4, 0, 2).
std::unique_ptr<BaseTAD> fibre(V from, V direction)
{
    return std::make_unique<FiniteFiberTAD>(from, from + direction, 0, 0,
                                            std::make_unique<CircularFiberProfile>(0.1));
}

// Installs the objects without voxelizing them: only the objects are read.
void installObjects(std::vector<std::unique_ptr<BaseTAD>> list)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {false, false, false});
    // The parentheses matter: they make one ID of 1 for each object, where braces would make a
    // list of two numbers.
    TadGeometry g(d, std::vector<int>(list.size(), 1), list);
    g.setAsCurrent(1, nullptr);
}

class TadOrientationCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().clearTAD();
        ProjectTest::TearDown();
    }

    // Runs for the type and returns the result map; false results keep the
    // message.
    bool runFor(const QString& type, SettingsMap& result, QString& error)
    {
        SettingsMap map;
        map.put(QStringLiteral("Type"), type);
        map.put(QStringLiteral("ResultFileName"), project + QStringLiteral("/orientation.tsr"));
        TadOrientationCmd cmd;
        const bool ok = cmd.readParameters(map) && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        // A refused run leaves the caller's result map as it was, so values from an earlier run
        // may still stand in it.
        if (ok)
            result = ResultInfo(project + QStringLiteral("/orientation.tsr")).getResultMap();
        return ok;
    }
};

TEST_F(TadOrientationCmdTest, FibresAlongXGiveTheExtremeAnisotropy)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    for (int i = 0; i < 10; ++i)
        list.push_back(fibre(V(1, 0.5 * i, 2), V(3, 0, 0)));
    list.push_back(std::make_unique<SphereTAD>(V(5, 5, 5), 1));
    // This fibre has the requested type but another direction. It counts, which gives 10 + 1 = 11
    // objects, while the sphere is passed over.
    list.push_back(fibre(V(1, 1, 1), V(0, 0, 4)));
    installObjects(std::move(list));
    SettingsMap r;
    QString error;
    ASSERT_TRUE(runFor(QStringLiteral("ShortCircularFiber"), r, error)) << error.toStdString();
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfObjects")), 11);

    // Only the x fibres.
    std::vector<std::unique_ptr<BaseTAD>> xs;
    for (int i = 0; i < 10; ++i)
        xs.push_back(fibre(V(1, 0.5 * i, 2), V(3, 0, 0)));
    xs.push_back(std::make_unique<SphereTAD>(V(5, 5, 5), 1));
    installObjects(std::move(xs));
    ASSERT_TRUE(runFor(QStringLiteral("ShortCircularFiber"), r, error)) << error.toStdString();
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfObjects")), 10);
    EXPECT_EQ(r.getDoubleVector(QStringLiteral("OrientationTensor")),
              (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Two of the tensor's eigenvalues are 0 here, and the anisotropies still come out as the
    // finite values 1e6 and 1e-6.
    EXPECT_DOUBLE_EQ(r.getDouble(QStringLiteral("Anisotropy1")), 1e6);
    EXPECT_DOUBLE_EQ(r.getDouble(QStringLiteral("Anisotropy2")), 1e-6);
    EXPECT_EQ(r.getUnit(QStringLiteral("Phi")), QStringLiteral("Deg"));
}

TEST_F(TadOrientationCmdTest, IsotropicAndPlanarDirections)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::unique_ptr<BaseTAD>> iso;
    for (int i = 0; i < 10000; ++i) {
        // Drawing the cosine of the polar angle evenly from -1..1 spreads the directions evenly
        // over the sphere; drawing the angle itself would crowd them at the poles. For c = 0.6 the
        // factor s is 0.8, so the vector has length 1.
        const double c = 2.0 * u(random) - 1.0;
        const double s = std::sqrt(1.0 - c * c);
        const double p = 2.0 * std::numbers::pi * u(random);
        iso.push_back(fibre(V(5, 5, 5), V(s * std::cos(p), s * std::sin(p), c)));
    }
    installObjects(std::move(iso));
    SettingsMap r;
    QString error;
    ASSERT_TRUE(runFor(QStringLiteral("ShortCircularFiber"), r, error)) << error.toStdString();
    const std::vector<double> t = r.getDoubleVector(QStringLiteral("OrientationTensor"));
    ASSERT_EQ(t.size(), 9u);
    // The tensor is stored row by row. With 10000 fibres a diagonal entry scatters by about 0.003
    // around 1/3, so 0.01 leaves some three standard deviations.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(t[3 * i + j], i == j ? 1.0 / 3.0 : 0.0, 0.01) << i << j;
    EXPECT_NEAR(r.getDouble(QStringLiteral("Anisotropy1")), 1.0, 0.05);
    EXPECT_NEAR(r.getDouble(QStringLiteral("Anisotropy2")), 1.0, 0.05);

    // Evenly spread in the x-y plane: diag(1/2, 1/2, 0); all in the plane
    // (a1 large), x and y alike (a2 = 1).
    std::vector<std::unique_ptr<BaseTAD>> planar;
    // Steps of one degree over a full turn make the mean of cos² exactly one half and cancel the
    // mixed terms, so apart from rounding no sampling error remains and 1e-9 is enough.
    for (int i = 0; i < 360; ++i) {
        const double p = 2.0 * std::numbers::pi * i / 360.0;
        planar.push_back(fibre(V(5, 5, 5), V(std::cos(p), std::sin(p), 0)));
    }
    installObjects(std::move(planar));
    ASSERT_TRUE(runFor(QStringLiteral("ShortCircularFiber"), r, error)) << error.toStdString();
    const std::vector<double> q = r.getDoubleVector(QStringLiteral("OrientationTensor"));
    const double expected[9] = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(q[k], expected[k], 1e-9) << k;
    EXPECT_GE(r.getDouble(QStringLiteral("Anisotropy1")), 1e4);
    EXPECT_NEAR(r.getDouble(QStringLiteral("Anisotropy2")), 1.0, 0.05);
}

// A curved fibre weighs by its segments: two along x, one along y.
TEST_F(TadOrientationCmdTest, CurvedFibresCountEverySegment)
{
    auto curved = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.1));
    curved->addSegment(V(1, 1, 1), V(3, 1, 1));
    curved->addSegment(V(3, 1, 1), V(3, 4, 1));
    curved->addSegment(V(3, 4, 1), V(6, 4, 1));
    // Read before the fibre is moved into the list, after which the pointer is null.
    const QString type = curved->typeName();
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::move(curved));
    installObjects(std::move(list));
    SettingsMap r;
    QString error;
    ASSERT_TRUE(runFor(type, r, error)) << error.toStdString();
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfObjects")), 1);
    // The segments are 2, 3 and 3 long. Counting segments gives 2/3 for x, while weighting by
    // length would give 5/8, so the check tells the two apart.
    const std::vector<double> t = r.getDoubleVector(QStringLiteral("OrientationTensor"));
    ASSERT_EQ(t.size(), 9u);
    // The result map keeps ten significant digits.
    EXPECT_NEAR(t[0], 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(t[4], 1.0 / 3.0, 1e-9);
    EXPECT_NEAR(t[8], 0.0, 1e-12);
}

TEST_F(TadOrientationCmdTest, RefusalsNameTheType)
{
    SettingsMap r;
    QString error;
    // Nothing has been installed yet in this test, so TS holds no objects.
    EXPECT_FALSE(runFor(QStringLiteral("ShortCircularFiber"), r, error));
    EXPECT_EQ(error, QStringLiteral("You need tad-data in memory to calculate the orientation."));

    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(V(5, 5, 5), 1));
    list.push_back(fibre(V(1, 1, 1), V(3, 0, 0)));
    installObjects(std::move(list));
    // A sphere is in memory, so this refusal is about the type and not about a missing object. The
    // next one shows that type names are compared with their case.
    EXPECT_FALSE(runFor(QStringLiteral("Sphere"), r, error));
    EXPECT_EQ(error, QStringLiteral("The tad-type Sphere is not supported."));
    EXPECT_FALSE(runFor(QStringLiteral("shortcircularfiber"), r, error));
    EXPECT_EQ(error, QStringLiteral("No object of tad-type shortcircularfiber was found."));
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("/orientation.tsr")));
}

}  // namespace
}  // namespace tessaro
