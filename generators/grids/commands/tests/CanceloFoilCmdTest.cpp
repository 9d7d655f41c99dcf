#include "generators/grids/commands/CanceloFoilCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>

namespace tessaro {
namespace {

class CanceloFoilCmdTest : public testing::ProjectTest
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
        map.setPrefix(QStringLiteral("Cancelo:FoilGrid"));
        return map;
    }

    static bool readCheckRun(CanceloFoilCmd& cmd, SettingsMap& map, QString& error)
    {
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }

    // Solid voxels of layer z.
    static int layerSolid(int z)
    {
        const VG* vg = TS::instance().getVG();
        int n = 0;
        for (int y = 0; y < vg->ny(); ++y)
            for (int x = 0; x < vg->nx(); ++x)
                n += vg->get(x, y, z) != 0;
        return n;
    }

    // Voxel centres (half-integers, voxel units) inside an axis-aligned hole
    // of half sizes a, b about a voxel corner.
    static int holeCentres(double a, double b, bool square)
    {
        int n = 0;
        for (int j = -20; j < 20; ++j)
            for (int i = -20; i < 20; ++i) {
                const double x = i + 0.5, y = j + 0.5;
                n += square ? (std::abs(x) <= a && std::abs(y) <= b) : (x * x / (a * a) + y * y / (b * b) <= 1.0);
            }
        return n;
    }
};

// The defaults: 2 x 2 periodic cells of 40 voxels, 16 foil layers from z = 4,
// four holes per layer (the holes at the cell corners wrap over the faces);
// the bottom layer has the bottom size 6 x 4 voxels, the top the top size.
TEST_F(CanceloFoilCmdTest, DefaultFoilHasSixteenPerforatedLayers)
{
    SettingsMap map = defaults();
    CanceloFoilCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 80);
    EXPECT_EQ(vg->ny(), 80);
    EXPECT_EQ(vg->nz(), 24);
    ASSERT_EQ(core.getTADObjects().size(), 1u);
    EXPECT_EQ(core.getTADObjects()[0]->typeName(), QStringLiteral("CombinedObject"));
    EXPECT_TRUE(core.getDomain()->periodic[0]);
    for (int z : {0, 3, 20, 23})
        EXPECT_EQ(layerSolid(z), 0) << z;
    EXPECT_EQ(layerSolid(4), 6400 - 4 * holeCentres(6, 4, false));
    EXPECT_EQ(layerSolid(19), 6400 - 4 * holeCentres(12, 8, false));
    // The X diameters run along x: the corner hole reaches 6 (bottom) and 12
    // (top) voxels along x but only 4 and 8 along y.
    EXPECT_EQ(vg->get(5, 0, 4), 0);
    EXPECT_NE(vg->get(0, 5, 4), 0);
    EXPECT_EQ(vg->get(11, 0, 19), 0);
    EXPECT_NE(vg->get(0, 11, 19), 0);
    // Curved walls widen fastest near the top.
    EXPECT_GT(layerSolid(10) - layerSolid(18), layerSolid(5) - layerSolid(10));
}

// Holes that narrow upwards change fast at their wide bottom: with top and
// bottom sizes swapped, the curved walls give the default foil upside down.
TEST_F(CanceloFoilCmdTest, NarrowingCurvedHolesMirrorWideningOnes)
{
    SettingsMap map = defaults();
    CanceloFoilCmd widening;
    QString error;
    ASSERT_TRUE(readCheckRun(widening, map, error)) << error.toStdString();
    const VG up = *TS::instance().getVG();
    for (const char* axis : {"X", "Y"}) {
        const QString top = QStringLiteral("TopDiameter") + QLatin1String(axis);
        const QString bottom = QStringLiteral("BottomDiameter") + QLatin1String(axis);
        const QString t = map.getString(top);
        map.put(top, map.getString(bottom));
        map.put(bottom, t);
    }
    CanceloFoilCmd narrowing;
    ASSERT_TRUE(readCheckRun(narrowing, map, error)) << error.toStdString();
    const VG* down = TS::instance().getVG();
    int differing = 0;
    for (int k = 0; k < 16; ++k)
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                differing += down->get(x, y, 4 + k) != up.get(x, y, 19 - k);
    EXPECT_EQ(differing, 0);
    EXPECT_LT(layerSolid(4), layerSolid(19));
}

TEST_F(CanceloFoilCmdTest, SquareHolesStraightWallsAndFreeFoils)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("HoleIsSquare"), true);
    map.put(QStringLiteral("SlopeIsCurved"), false);
    CanceloFoilCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(layerSolid(4), 6400 - 4 * holeCentres(6, 4, true));
    EXPECT_EQ(layerSolid(19), 6400 - 4 * holeCentres(12, 8, true));

    // "1.0" is periodic as well; 0 is a free foil of its own lengths, not
    // periodic.
    map.put(QStringLiteral("IsPeriodic"), QStringLiteral("1.0"));
    CanceloFoilCmd again;
    ASSERT_TRUE(again.readParameters(map));
    SettingsMap written;
    ASSERT_TRUE(again.writeParameters(written));
    EXPECT_EQ(written.getString(QStringLiteral("IsPeriodic")), QStringLiteral("1"));
    map.put(QStringLiteral("IsPeriodic"), 0);
    map.put(QStringLiteral("LengthX"), 2.5e-05);
    map.put(QStringLiteral("LengthY"), 1.5e-05);
    CanceloFoilCmd free;
    ASSERT_TRUE(readCheckRun(free, map, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 100);
    EXPECT_EQ(TS::instance().getVG()->ny(), 60);
    EXPECT_FALSE(TS::instance().getDomain()->periodic[0]);
}

// A free foil turns its hole positions by the angle and each hole by the
// axes of the turn by minus the angle: with 20-voxel spacing and 8 x 2 voxel
// holes at 30 degrees, hole (1, 0) is centred at (17.3, 10) with its long
// side along (cos 30, -sin 30). A periodic foil ignores the angle.
TEST_F(CanceloFoilCmdTest, RotationAngleTurnsTheHolesOfAFreeFoilOnly)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("IsPeriodic"), 0);
    map.put(QStringLiteral("LengthX"), 1e-05);
    map.put(QStringLiteral("LengthY"), 1e-05);
    map.put(QStringLiteral("DeltaX"), 5e-06);
    map.put(QStringLiteral("DeltaY"), 5e-06);
    map.put(QStringLiteral("RotationAngle"), 30.0);
    map.put(QStringLiteral("HoleIsSquare"), true);
    for (const char* key : {"TopDiameterX", "BottomDiameterX"})
        map.put(QLatin1String(key), 2e-06);
    for (const char* key : {"TopDiameterY", "BottomDiameterY"})
        map.put(QLatin1String(key), 5e-07);
    CanceloFoilCmd free;
    QString error;
    ASSERT_TRUE(readCheckRun(free, map, error)) << error.toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_EQ(vg->nx(), 40);
    const int z = 10;
    EXPECT_EQ(vg->get(17, 10, z), 0);  // the hole centre
    EXPECT_EQ(vg->get(19, 8, z), 0);   // along the long side
    EXPECT_EQ(vg->get(14, 11, z), 0);
    EXPECT_NE(vg->get(19, 11, z), 0);  // it would be in a hole turned the other way
    EXPECT_NE(vg->get(10, 10, z), 0);

    SettingsMap periodic = defaults();
    CanceloFoilCmd plain;
    ASSERT_TRUE(readCheckRun(plain, periodic, error)) << error.toStdString();
    const VG unturned = *TS::instance().getVG();
    periodic.put(QStringLiteral("RotationAngle"), 30.0);
    CanceloFoilCmd turned;
    ASSERT_TRUE(readCheckRun(turned, periodic, error)) << error.toStdString();
    const VG* withAngle = TS::instance().getVG();
    int differing = 0;
    for (int k = 0; k < withAngle->nz(); ++k)
        for (int j = 0; j < withAngle->ny(); ++j)
            for (int i = 0; i < withAngle->nx(); ++i)
                differing += withAngle->get(i, j, k) != unturned.get(i, j, k);
    EXPECT_EQ(differing, 0);
}

// The row shift moves every row of a free foil by one more shift along x:
// with 40-voxel spacing and a 20-voxel shift the holes of the row at y = 40
// sit at x = 20 and 60. A periodic foil ignores the shift.
TEST_F(CanceloFoilCmdTest, ShiftXOffsetsTheRowsOfAFreeFoilOnly)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("ShiftX"), 5e-06);
    map.put(QStringLiteral("HoleIsSquare"), true);
    for (const char* key : {"TopDiameterX", "BottomDiameterX", "TopDiameterY", "BottomDiameterY"})
        map.put(QLatin1String(key), 2e-06);
    for (int periodic : {0, 1}) {
        map.put(QStringLiteral("IsPeriodic"), periodic);
        map.put(QStringLiteral("LengthX"), 2e-05);
        map.put(QStringLiteral("LengthY"), 2e-05);
        CanceloFoilCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        const VG* vg = TS::instance().getVG();
        ASSERT_EQ(vg->nx(), 80);
        const int z = 10;
        EXPECT_EQ(vg->get(40, 1, z), 0) << periodic;
        EXPECT_EQ(vg->get(20, 40, z) == 0, periodic == 0) << periodic;
        EXPECT_EQ(vg->get(60, 40, z) == 0, periodic == 0) << periodic;
        EXPECT_EQ(vg->get(40, 40, z) == 0, periodic == 1) << periodic;
    }
}

// One foil layer: every hole is one slice of the bottom size.
TEST_F(CanceloFoilCmdTest, SingleFoilLayerHasTheBottomSize)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("LayerHeight"), 2.5e-07);
    CanceloFoilCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    ASSERT_EQ(TS::instance().getVG()->nz(), 9);
    EXPECT_EQ(layerSolid(4), 6400 - 4 * holeCentres(6, 4, false));
    EXPECT_EQ(layerSolid(3), 0);
    EXPECT_EQ(layerSolid(5), 0);
}

TEST_F(CanceloFoilCmdTest, RefusalsBeforeTheRun)
{
    const struct
    {
        const char* key;
        QString value;
        const char* message;
    } cases[] = {
        {"DeltaX", "0", "The 'Hole Spacing in X' must be positive."},
        {"DeltaY", "-1e-5", "The 'Hole Spacing in Y' must be positive."},
        {"VoxelLength", "0", "The 'VoxelLength' must be positive."},
        {"NumberSymCellsX", "0", "The numbers of unit cells must be positive."},
        {"BottomDiameterY", "0", "The 'BottomDiameterY' must be positive."},
        {"MaterialMode", "", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
    };
    for (const auto& c : cases) {
        SettingsMap map = defaults();
        map.put(QLatin1String(c.key), c.value);
        CanceloFoilCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key;
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.key;
        EXPECT_EQ(TS::instance().getVG(), nullptr) << c.key;
    }
}

}  // namespace
}  // namespace tessaro
