#include "generators/grids/commands/CanceloCylinderCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

class CanceloCylinderCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    static SettingsMap defaults()
    {
        SettingsMap map;
        QString error;
        EXPECT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
        map.setPrefix(QStringLiteral("Cancelo:CylinderGrid"));
        return map;
    }

    static bool readCheckRun(CanceloCylinderCmd& cmd, SettingsMap& map, QString& error)
    {
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }

    // Voxel centres (half-integer um) within a cross-section about the origin.
    template <typename Inside>
    static double centresInside(Inside inside)
    {
        int n = 0;
        for (int j = -20; j < 20; ++j)
            for (int i = -20; i < 20; ++i)
                n += inside(i + 0.5, j + 0.5);
        return n;
    }

    static double solidFraction()
    {
        const VG* vg = TS::instance().getVG();
        return double(vg->size() - vg->voxelCount(0)) / double(vg->size());
    }
};

// The default grid: rows at y = 0, 40, ..., 200 um, alternately 6 and 5
// cylinders (every second row shifted by 20 um), so the box holds the area of
// 25 whole cross-sections: quarters at two corners, halves along the faces.
TEST_F(CanceloCylinderCmdTest, DefaultGridHoldsTwentyFiveCrossSections)
{
    SettingsMap map = defaults();
    CanceloCylinderCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 200);
    EXPECT_EQ(vg->ny(), 200);
    EXPECT_EQ(vg->nz(), 100);
    EXPECT_EQ(core.getTADObjects().size(), 33u);
    EXPECT_EQ(core.getTADState(), 0);
    const double disc = 25 * std::numbers::pi * 10 * 10 / (200.0 * 200.0);
    EXPECT_NEAR(solidFraction(), disc, 0.01 * disc);

    // Squares of side 20 um turned by 45 degrees, and hexagons of
    // circumradius 10 um: both symmetric about the voxel faces through their
    // axes, so the box again holds 25 cross-sections, each as many voxels as
    // voxel centres lie inside it (a turned square of half-diagonal 14.14
    // holds the 420 centres of |x| + |y| <= 14).
    map.put(QStringLiteral("ProfileMode"), 1);
    map.put(QStringLiteral("Orientation"), 45.0);
    CanceloCylinderCmd squares;
    ASSERT_TRUE(readCheckRun(squares, map, error)) << error.toStdString();
    const double half = 10 * std::sqrt(2.0);
    const double square = 25 * centresInside([=](double x, double y) { return std::abs(x) + std::abs(y) <= half; }) /
                          (200.0 * 200.0);
    EXPECT_NEAR(square, 25 * 420 / (200.0 * 200.0), 1e-12);
    EXPECT_NEAR(solidFraction(), square, 0.005 * square);

    map.put(QStringLiteral("ProfileMode"), 2);
    map.put(QStringLiteral("NumberOfEdges"), 6);
    map.put(QStringLiteral("Orientation"), 0.0);
    CanceloCylinderCmd hexagons;
    ASSERT_TRUE(readCheckRun(hexagons, map, error)) << error.toStdString();
    const double apothem = 10 * std::sqrt(3.0) / 2;
    const double hexagon = 25 *
                           centresInside([=](double x, double y) {
                               for (int k = 0; k < 6; ++k) {
                                   const double a = std::numbers::pi / 6 + k * std::numbers::pi / 3;
                                   if (x * std::cos(a) + y * std::sin(a) > apothem)
                                       return false;
                               }
                               return true;
                           }) /
                           (200.0 * 200.0);
    EXPECT_NEAR(hexagon, 25 * 1.5 * std::sqrt(3.0) * 100.0 / (200.0 * 200.0), 0.05 * hexagon);
    EXPECT_NEAR(solidFraction(), hexagon, 0.005 * hexagon);
}

// Radius 40 um on the default 40 um grid: the axes at x = -40 um of rows 0, 2
// and 4 lie exactly one radius outside the box and are skipped, leaving rows
// of 6, 7, 6, 7, 6 and 7 cylinders.
TEST_F(CanceloCylinderCmdTest, AxesExactlyOneRadiusOutsideAreSkipped)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("Diameter"), 8e-05);
    map.put(QStringLiteral("LengthZ"), 2e-06);
    CanceloCylinderCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getTADObjects().size(), 39u);
}

TEST_F(CanceloCylinderCmdTest, RefusalsBeforeTheRun)
{
    const struct
    {
        const char* key;
        QString value;
        const char* message;
    } cases[] = {
        {"MaterialMode", "MaterialId", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"DeltaY", "0", "The 'DeltaY' must be positive."},
        {"Diameter", "-2e-05", "The 'Diameter' must be positive."},
        {"VoxelLength", "0", "The voxel-length must be positive."},
        {"LengthY", "9e-07", "The length in y-direction must be at least the voxel-length."},
        {"LengthZ", "0.04", "The 'LengthZ' gives more than 32767 voxels."},
        // Past the range of an int as well.
        {"LengthX", "1e9", "The 'LengthX' gives more than 32767 voxels."},
    };
    for (const auto& c : cases) {
        SettingsMap map = defaults();
        map.put(QLatin1String(c.key), c.value);
        CanceloCylinderCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key;
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.key;
        EXPECT_EQ(TS::instance().getVG(), nullptr) << c.key;
    }
    SettingsMap map = defaults();
    map.put(QStringLiteral("ProfileMode"), 2);
    map.put(QStringLiteral("NumberOfEdges"), 11);
    CanceloCylinderCmd cmd;
    QString error;
    EXPECT_FALSE(readCheckRun(cmd, map, error));
    EXPECT_EQ(error, QStringLiteral("The 'NumberOfEdges' must lie in 3 to 10."));
    // Every mode other than round and square builds the angular profile.
    map = defaults();
    map.put(QStringLiteral("ProfileMode"), 3);
    map.put(QStringLiteral("NumberOfEdges"), 0);
    CanceloCylinderCmd other;
    EXPECT_TRUE(other.readParameters(map));
    EXPECT_FALSE(other.checkParameters());
    EXPECT_EQ(other.getErrorMessage(), QStringLiteral("The 'NumberOfEdges' must lie in 3 to 10."));
    // The three length checks come before the voxel-count limit.
    map = defaults();
    map.put(QStringLiteral("LengthX"), 0.04);
    map.put(QStringLiteral("LengthY"), 9e-07);
    CanceloCylinderCmd both;
    EXPECT_TRUE(both.readParameters(map) && both.checkParameters());
    EXPECT_FALSE(both.checkPreconditions());
    EXPECT_EQ(both.getErrorMessage(), QStringLiteral("The length in y-direction must be at least the voxel-length."));
    // A length of exactly one voxel passes.
    map = defaults();
    map.put(QStringLiteral("LengthX"), 1e-06);
    CanceloCylinderCmd thin;
    EXPECT_TRUE(thin.readParameters(map) && thin.checkParameters() && thin.checkPreconditions());
}

TEST_F(CanceloCylinderCmdTest, MaterialIdModeAndOldBlocks)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    map.put(QStringLiteral("CylinderMaterialID"), 6);
    map.put(QStringLiteral("LengthX"), 0.00004);
    CanceloCylinderCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_GT(TS::instance().getVG()->voxelCount(6), 0u);
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_EQ(written.getInt(QStringLiteral("CylinderMaterialID")), 6);
    EXPECT_EQ(written.getString(QStringLiteral("MaterialMode")), QStringLiteral("MaterialID"));

    SettingsMap old = defaults();
    old.put(QStringLiteral("CylinderColor"), 3);
    old.put(QStringLiteral("LengthX"), 0.00004);
    CanceloCylinderCmd oldCmd;
    oldCmd.setRelease(Release2013);
    ASSERT_TRUE(readCheckRun(oldCmd, old, error)) << error.toStdString();
    EXPECT_GT(TS::instance().getVG()->voxelCount(3), 0u);

    // Release 2014 kept the ID under the key that later holds the material block.
    SettingsMap mid = defaults();
    mid.put(QStringLiteral("CylinderMaterial"), 4);
    mid.put(QStringLiteral("CylinderColor"), 3);
    mid.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    mid.put(QStringLiteral("LengthX"), 0.00004);
    CanceloCylinderCmd midCmd;
    midCmd.setRelease(Release2014);
    ASSERT_TRUE(readCheckRun(midCmd, mid, error)) << error.toStdString();
    SettingsMap midWritten;
    ASSERT_TRUE(midCmd.writeParameters(midWritten));
    EXPECT_EQ(midWritten.getString(QStringLiteral("MaterialMode")), QStringLiteral("MaterialID"));
    EXPECT_GT(TS::instance().getVG()->voxelCount(4), 0u);
    EXPECT_EQ(TS::instance().getVG()->voxelCount(3), 0u);
}

}  // namespace
}  // namespace tessaro
