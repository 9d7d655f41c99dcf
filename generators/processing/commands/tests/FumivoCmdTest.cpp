#include "generators/processing/commands/FumivoCmd.h"

#include "app/commands/CurrentSettings.h"
#include "generators/processing/commands/tests/ProcessingTestSupport.h"

#include <cmath>

namespace tessaro {
namespace {

using namespace processingtest;

// 20 x 20 x 50 voxels of 0.1 mm: 2 x 2 square cells of 1 mm, walls 0.2 mm,
// plugs 1 mm.
const char* const kSquares = "VoxelLength 1e-4\nFilterLength 5e-3\nNumberOfColumns 2\nNumberOfRows 2\n"
                             "WallThickness 2e-4\nPlugThickness 1e-3\nXPeriod 1e-3\nYPeriod 1e-3\n";

TEST(FumivoCmdTest, SquareChannelsArePluggedAtAlternateEnds)
{
    putStructure(3, 3, 3, [](int, int, int) { return 5; });
    FumivoCmd cmd(1);
    ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kSquares)), QString());
    const VG& vg = *TS::instance().getVG();
    ASSERT_EQ(vg.nx(), 20);
    ASSERT_EQ(vg.ny(), 20);
    ASSERT_EQ(vg.nz(), 50);
    // Channel interior of cell c is voxels 10(c-1)+1 .. 10(c-1)+8; cells with
    // c + r even are plugged in the 10 bottom layers, the others at the top.
    auto interior = [](int i) { return i % 10 >= 1 && i % 10 <= 8; };
    int mismatches = 0;
    for (int z = 0; z < 50; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                int expected = 1;
                if (interior(x) && interior(y)) {
                    const bool bottomPlugged = (x / 10 + y / 10) % 2 == 0;
                    const bool plug = bottomPlugged ? z < 10 : z >= 40;
                    expected = plug ? 2 : 0;
                }
                mismatches += vg.get(x, y, z) != expected;
            }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(vg.voxelCount(2), 4u * 64u * 10u);
    EXPECT_EQ(vg.voxelCount(0), 4u * 64u * 40u);
    const TS& core = TS::instance();
    EXPECT_EQ(core.getConstituentMaterial(0).fluidName, QStringLiteral("Air"));
    EXPECT_EQ(core.getConstituentMaterial(1).materialType, 2);
    EXPECT_EQ(core.getConstituentMaterial(1).fluidName, QStringLiteral("Air"));
    EXPECT_EQ(core.getConstituentMaterial(2).materialType, 1);
    EXPECT_EQ(cmd.modifiesStructure(), 2);
}

TEST(FumivoCmdTest, PlugBoundaryOnAVoxelCentreGoesToThePlug)
{
    // The plug ends on the centre of layer 10 (bottom) and of layer 39 (top).
    FumivoCmd cmd(1);
    ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kSquares) + QStringLiteral("PlugThickness 1.05e-3\n")), QString());
    const VG& vg = *TS::instance().getVG();
    EXPECT_EQ(vg.get(1, 1, 10), 2);
    EXPECT_EQ(vg.get(1, 1, 11), 0);
    EXPECT_EQ(vg.get(11, 1, 39), 2);
    EXPECT_EQ(vg.get(11, 1, 38), 0);
    EXPECT_EQ(vg.voxelCount(1), 20u * 20u * 50u - 4u * 64u * 50u) << "no channel voxel left as wall";
}

TEST(FumivoCmdTest, TriangleChannelsMatchTheShrunkTriangleAreaAndAlternatePlugs)
{
    // a = 1 mm, b = sqrt(3) mm; each triangle of base 2a, height b shrinks
    // by w/2 on each edge: its area scales by (1 - 3w / (2b))^2.
    FumivoCmd cmd(0);
    const char* map = "VoxelLength 2e-5\nFilterLength 2e-4\nNumberOfColumns 2\nNumberOfRows 2\n"
                      "WallThickness 2e-4\nPlugThickness 6e-5\nXPeriod 1e-3\nYPeriod 5e-3\n";
    ASSERT_EQ(runCommand(cmd, QString::fromLatin1(map)), QString());
    EXPECT_NEAR(cmd.yPeriod, std::sqrt(3.0) * 1e-3, 1e-15) << "mode 0 ignores the given period";
    const VG& vg = *TS::instance().getVG();
    ASSERT_EQ(vg.nx(), 100);
    ASSERT_EQ(vg.ny(), 173);
    ASSERT_EQ(vg.nz(), 10);
    const double b = std::sqrt(3.0) * 1e-3;
    const double fraction = std::pow(1.0 - 3.0 * 2e-4 / (2.0 * b), 2.0);
    const double channels = double(vg.voxelCount(0) + vg.voxelCount(2)) / double(vg.size());
    EXPECT_NEAR(channels, fraction, 0.02);
    // Plugs of 3 layers: apex-up triangles at the inlet, apex-down at the outlet.
    EXPECT_NEAR(double(vg.voxelCount(2)) / double(vg.voxelCount(0) + vg.voxelCount(2)), 0.3, 1e-9);

    // Row 1 (y < b) holds s = 1 (down, x = 0), 2 (up, x = a), 3 (down, x = 2a);
    // row 2 holds s = 2 (up, x = 0), 3 (down, x = a), 4 (up, x = 2a). Each
    // centroid is probed in the bottom and the top layer: edge neighbours, in
    // one row or across the row wall, are plugged at opposite ends.
    struct Probe
    {
        const char* label;
        int x, y;
        bool apexUp;
    } probes[] = {
        {"row 1, s 2 (up)", 50, 29, true},   // centroid b/3 above the row's lower edge
        {"row 1, s 3 (down)", 99, 58, false}, // centroid b/3 below the row's upper edge, at x = 2a (clipped)
        {"row 1, s 1 (down)", 0, 58, false},
        {"row 2, s 3 (down)", 50, 86 + 58, false},
        {"row 2, s 4 (up)", 99, 86 + 29, true},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.label);
        EXPECT_EQ(vg.get(p.x, p.y, 0), p.apexUp ? 2 : 0);
        EXPECT_EQ(vg.get(p.x, p.y, 9), p.apexUp ? 0 : 2);
    }
    // The horizontal wall between the rows at y = b stays wall.
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(vg.get(x, 86, 5), 1) << x;

    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_FALSE(written.contains(QStringLiteral("YPeriod")));
}

TEST(FumivoCmdTest, InflowAndOutflowLayersAreAddedByTheEmbedCommand)
{
    SettingsMap& current = detail::currentSettings();
    current.put(QStringLiteral("Morvane:Embed:MaterialID"), 0);
    current.put(QStringLiteral("Morvane:Embed:UseTAD"), false);
    struct Case
    {
        const char* extra;
        int nz;
    } cases[] = {{"InFlowLength 3e-4\nOutFlowLength 1e-4\n", 54}, {"InFlowLength 4e-5\nOutFlowLength 4e-5\n", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        FumivoCmd cmd(1);
        ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kSquares) + QString::fromLatin1(c.extra)), QString());
        const VG& vg = *TS::instance().getVG();
        EXPECT_EQ(vg.nz(), c.nz);
        if (c.nz == 54) {
            EXPECT_EQ(vg.get(0, 0, 0), 0) << "inflow layer";
            EXPECT_EQ(vg.get(0, 0, 3), 1) << "wall starts above it";
            EXPECT_EQ(vg.get(0, 0, 53), 0) << "outflow layer";
            EXPECT_EQ(current.getInt(QStringLiteral("Morvane:Embed:ZMinus")), 3);
        }
    }
}

TEST(FumivoCmdTest, RefusesParametersThatGiveNoGridOrAPlugBeyondTheFilter)
{
    struct Case
    {
        int mode;
        const char* change;
        const char* message;
    } cases[] = {
        {1, "VoxelLength 0\n", "The 'VoxelLength' must be positive."},
        {1, "XPeriod -1e-3\n", "The 'XPeriod' and the 'YPeriod' must be positive."},
        {1, "YPeriod 0\n", "The 'XPeriod' and the 'YPeriod' must be positive."},
        {0, "XPeriod 0\n", "The 'XPeriod' must be positive."},
        {1, "NumberOfRows 0\n", "The 'NumberOfColumns' and the 'NumberOfRows' must be positive."},
        {1, "FilterLength 0\n", "The 'FilterLength' must be positive."},
        {1, "PlugThickness 6e-3\n", "The 'PlugThickness' must not be larger than the 'FilterLength'."},
        {1, "FilterLength 4e-5\nPlugThickness 0\n", "The filter must be at least one voxel long along each axis."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        putStructure(2, 2, 2, [](int, int, int) { return 3; });
        FumivoCmd cmd(c.mode);
        EXPECT_EQ(runCommand(cmd, QString::fromLatin1(kSquares) + QString::fromLatin1(c.change)),
                  QString::fromLatin1(c.message));
        EXPECT_EQ(TS::instance().getVG()->nx(), 2) << "the structure stays";
    }
}

TEST(FumivoCmdTest, ParametersReadBackAsWritten)
{
    for (int mode : {0, 1}) {
        FumivoCmd cmd(mode);
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromLatin1(kSquares) + QStringLiteral("InFlowLength 2e-4\nOutFlowLength 3e-4\n")));
        cmd.readParameters(map);
        SettingsMap once;
        cmd.writeParameters(once);
        FumivoCmd again(mode);
        again.readParameters(once);
        SettingsMap twice;
        again.writeParameters(twice);
        EXPECT_EQ(once.toText(false, true), twice.toText(false, true));
        EXPECT_EQ(again.outFlowLength, 3e-4);
        EXPECT_EQ(again.yPeriod, mode == 1 ? 1e-3 : 0.0);
    }
}

}  // namespace
}  // namespace tessaro
