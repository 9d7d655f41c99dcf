#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "generators/paper/commands/PatternMaskCmd2.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"

namespace tessaro {
namespace {

class PatternMaskCmd2Test : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
        // A small cell: 40 x 30 voxels of 0.1 mm, a tuft 1.4 mm high.
        set("VoxelLength", "1e-4");
        set("Length", "0.004");
        set("Width", "0.003");
        set("NumberSymCellsX", "2");
        set("NumberSymCellsY", "3");
        set("ElementShape", "Ellipse");
        set("PointWeightWidth", "3");
        set("PointWeightLength", "3");
        set("Polygonal:TuftInnerWidth", "0.0016,0.0016");
        set("Polygonal:TuftInnerWidthHeight", "0,0.001");
        set("Polygonal:TuftOuterWidth", "0.002,0.002");
        set("Polygonal:TuftOuterWidthHeight", "0.0004,0.0014");
        set("Polygonal:TuftInnerLength", "0.0024,0.0024");
        set("Polygonal:TuftInnerLengthHeight", "0,0.001");
        set("Polygonal:TuftOuterLength", "0.0028,0.0028");
        set("Polygonal:TuftOuterLengthHeight", "0.0004,0.0014");
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    static void set(const char* key, const QString& value)
    {
        SettingsStore::instance().current.put(QStringLiteral("Chartane:Mask2:") + key, value);
    }
    static bool run(PatternMaskCmd2& cmd) { return cmd.prepare(true) && cmd.execute(); }
};

// The structure is the cell's tuft wall (mask value 0) as material 1,
// repeated 2 x 3 times, and nothing else.
TEST_F(PatternMaskCmd2Test, HomogenousRepeatsTheCellWallOverTheCells)
{
    for (const char* pattern : {"Ridge", "Regular"}) {
        SCOPED_TRACE(pattern);
        set("Pattern", pattern);
        PatternMaskCmd2 cmd;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        const double h = 1e-4;
        const BezierCurve ow = cmd.outerWidthCurve(), ol = cmd.outerLengthCurve();
        const std::unique_ptr<VG> cell =
            createMaskGrid(cmd.maskDomain(tuftHeight(ow, ol)), cmd.innerWidthCurve(), cmd.innerLengthCurve(), ow,
                           ol, cmd.shape(), h);
        ASSERT_NE(cell, nullptr);
        const VG& grid = *TS::instance().getVG();
        ASSERT_EQ(grid.nx(), 2 * cell->nx());
        ASSERT_EQ(grid.ny(), 3 * cell->ny());
        ASSERT_EQ(grid.nz(), cell->nz());
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), h);
        std::uint64_t solid = 0;
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x) {
                    const int expected = cell->get(x % cell->nx(), y % cell->ny(), z) == 0 ? 1 : 0;
                    ASSERT_EQ(grid.get(x, y, z), expected) << x << " " << y << " " << z;
                    solid += expected;
                }
        EXPECT_GT(solid, 0u);
        EXPECT_EQ(grid.voxelCount(0) + grid.voxelCount(1), std::uint64_t(grid.nx()) * grid.ny() * grid.nz());
        EXPECT_EQ(TS::instance().getConstituentMaterial(1).materialType, 2);
        EXPECT_EQ(TS::instance().getConstituentMaterial(0).materialType, 0);
    }
}

TEST_F(PatternMaskCmd2Test, ChecksRefuseUnusableParameters)
{
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"Pattern", "SmallCircle", "The pattern must be 'Ridge', 'Regular' or 'Staggered'."},
        {"MaskMode", "Homogeneous", "The 'MaskMode' must be 'Homogenous' or 'Fiber'."},
        {"ElementShape", "Circle", "The 'ElementShape' must be 'Ellipse', 'Rectangle' or 'Diamond'."},
        {"VoxelLength", "0", "The voxel length must be positive."},
        {"Width", "-1", "The width must be positive."},
        {"PointWeightWidth", "0", "The point weight must be at least 1."},
        {"CornerRadius", "1.5", "The 'CornerRadius' must be in the range from 0 to 1."},
        {"MaskMode", "Fiber", "You need tad-data in memory to use the 'MaskMode' 'Fiber'."},
    };
    const SettingsMap defaults = SettingsStore::instance().current;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SettingsStore::instance().current = defaults;
        set("Pattern", "Regular");
        set("ElementShape", "Rectangle");
        set(c.key, c.value);
        PatternMaskCmd2 cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    // A ridge ignores the corner radius.
    SettingsStore::instance().current = defaults;
    set("Pattern", "Ridge");
    set("ElementShape", "Rectangle");
    set("CornerRadius", "1.5");
    PatternMaskCmd2 ridge;
    EXPECT_TRUE(ridge.prepare(true)) << ridge.getErrorMessage().toStdString();
}

TEST_F(PatternMaskCmd2Test, ParameterBlocksByReleaseAndMode)
{
    SettingsMap map;
    map.put("MaskMode", "Homogenous");
    map.put("ElementShape", "Diamond");
    map.put("CornerRadius", 0.5);
    map.put("FibersOnMask", true);
    PatternMaskCmd2 old;
    old.setRelease(Release2015);
    old.readParameters(map);
    SettingsMap written;
    old.writeParameters(written);
    EXPECT_EQ(written.getString("ElementShape"), "Ellipse");
    EXPECT_EQ(written.getDouble("CornerRadius"), 0.0);
    EXPECT_FALSE(written.contains("FibersOnMask"));
    EXPECT_EQ(written.getString("Polygonal:TuftInnerWidth"), "NONE");

    map.put("MaskMode", "Fiber");
    PatternMaskCmd2 fiber;
    fiber.readParameters(map);
    SettingsMap again;
    fiber.writeParameters(again);
    EXPECT_EQ(again.getString("ElementShape"), "Diamond");
    EXPECT_TRUE(again.getBool("FibersOnMask"));
    EXPECT_TRUE(again.contains("SVFRegion3"));
}

}  // namespace
}  // namespace tessaro
