#include "generators/objectediting/commands/DilateSelectedVoxCmd.h"
#include "generators/objectediting/commands/ReassignSelectedVoxCmd.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

void putStructure(int n, const std::function<int(int, int, int)>& material)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1.0);
}

int at(int x, int y, int z)
{
    return TS::instance().getVG()->get(x, y, z);
}

// How many voxels of the n^3 structure differ from expected.
int wrongVoxels(int n, const std::function<int(int, int, int)>& expected)
{
    int wrong = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                wrong += at(x, y, z) != expected(x, y, z);
    return wrong;
}

// A bar of material 2 along x at y = z = 5, x 2..8, in an 11^3 grid; a voxel
// of material 2 touching its end only along an edge at (9, 6, 5); material 3
// in the plane z = 8.
int bar(int x, int y, int z)
{
    if (y == 5 && z == 5 && x >= 2 && x <= 8)
        return 2;
    if (x == 9 && y == 6 && z == 5)
        return 2;
    return z == 8 ? 3 : 0;
}

class SelectedVoxCmdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        putStructure(11, bar);
        TS::instance().selectedVoxels = {{4, 5, 5}};
    }
    void TearDown() override { TS::instance().selectedVoxels.clear(); }
};

TEST_F(SelectedVoxCmdsTest, ComponentIsSixConnectedWithinItsMaterial)
{
    const VG& vg = *TS::instance().getVG();
    VG8 visited(11, 11, 11);
    const auto list = collectComponent(vg, {4, 5, 5}, true, visited);
    EXPECT_EQ(list.size(), 7u);
    EXPECT_EQ(list.front(), (VoxelPosition{4, 5, 5}));
    // Depth first: +x is pushed first, so -x is popped first.
    EXPECT_EQ(list[1], (VoxelPosition{3, 5, 5}));
    EXPECT_EQ(visited.get(9, 6, 5), 0);
    EXPECT_EQ(visited.get(8, 5, 5), 1);
    VG8 untouched(11, 11, 11);
    EXPECT_EQ(collectComponent(vg, {4, 5, 5}, false, untouched), (std::vector<VoxelPosition>{{4, 5, 5}}));
    EXPECT_EQ(untouched.get(4, 5, 5), 0);
}

TEST_F(SelectedVoxCmdsTest, ReassignChangesVoxelOrWholeComponentAndKeepsTheSelection)
{
    int selectionSignals = 0;
    const auto c = QObject::connect(&TS::instance(), &TS::VoxSelectionChanged, [&] { ++selectionSignals; });
    ReassignSelectedVoxCmd single(7, false);
    ASSERT_TRUE(single.run());
    EXPECT_EQ(at(4, 5, 5), 7);
    EXPECT_EQ(at(3, 5, 5), 2);

    putStructure(11, bar);
    ReassignSelectedVoxCmd component(7, true);
    ASSERT_TRUE(component.run());
    for (int x = 2; x <= 8; ++x)
        EXPECT_EQ(at(x, 5, 5), 7) << x;
    // Touching along an edge only: not part of the component.
    EXPECT_EQ(at(9, 6, 5), 2);
    TS::instance().getVG()->gatherStatistics();
    EXPECT_EQ(TS::instance().getVG()->voxelCount(7), 7u);
    QObject::disconnect(c);
    EXPECT_EQ(selectionSignals, 2);
    EXPECT_EQ(TS::instance().selectedVoxels, (std::vector<VoxelPosition>{{4, 5, 5}}));
}

TEST_F(SelectedVoxCmdsTest, DilateCoatsWithinTheBall)
{
    const struct
    {
        const char* name;
        bool component;
        int radius;
        bool reassignOnly;
        int reassignID;
        std::function<int(int, int, int)> expected;
    } cases[] = {
        {"radius 0 on the voxel", false, 0, false, 0,
         [](int x, int y, int z) { return x == 4 && y == 5 && z == 5 ? 9 : bar(x, y, z); }},
        {"radius 0 on the component", true, 0, false, 0, bar},
        // Ball of radius 2 around every bar voxel; the bar itself stays.
        {"radius 2 around the component", true, 2, false, 0,
         [](int x, int y, int z) {
             if (bar(x, y, z) == 2 && y == 5 && z == 5)
                 return 2;
             for (int bx = 2; bx <= 8; ++bx)
                 if ((x - bx) * (x - bx) + (y - 5) * (y - 5) + (z - 5) * (z - 5) <= 4)
                     return 9;
             return bar(x, y, z);
         }},
        // Only pore voxels change: the edge neighbour of material 2 stays.
        {"radius 2, pore only", true, 2, true, 0,
         [](int x, int y, int z) {
             if (bar(x, y, z) != 0)
                 return bar(x, y, z);
             for (int bx = 2; bx <= 8; ++bx)
                 if ((x - bx) * (x - bx) + (y - 5) * (y - 5) + (z - 5) * (z - 5) <= 4)
                     return 9;
             return 0;
         }},
        // Radius 3 from the voxel reaches the plane z = 8 at one voxel only.
        {"radius 3, material 3 only", false, 3, true, 3,
         [](int x, int y, int z) { return x == 4 && y == 5 && z == 8 ? 9 : bar(x, y, z); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putStructure(11, bar);
        DilateSelectedVoxCmd cmd;
        cmd.setCoatingMaterialID(9);
        cmd.setApplyToComponent(c.component);
        cmd.setRadius(c.radius);
        cmd.setReassignOnly(c.reassignOnly);
        cmd.setReassignMaterialID(c.reassignID);
        ASSERT_TRUE(cmd.run());
        const int wrong = wrongVoxels(11, c.expected);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SelectedVoxCmdsTest, EverySeedFloodsItsOwnComponent)
{
    // Three seeds in the bar, one each on the plane and the edge neighbour,
    // one in the pore below the plane: everything up to the plane changes,
    // the pore above it is another component.
    TS::instance().selectedVoxels = {{2, 5, 5}, {8, 5, 5}, {5, 5, 5}, {0, 0, 8}, {9, 6, 5}, {4, 4, 4}};
    ReassignSelectedVoxCmd reassign(7, true);
    ASSERT_TRUE(reassign.run());
    EXPECT_EQ(wrongVoxels(11, [](int, int, int z) { return z > 8 ? 0 : 7; }), 0);

    // Many seeds in one component coat it once; the bar itself stays.
    putStructure(11, bar);
    TS::instance().selectedVoxels = {{2, 5, 5}, {6, 5, 5}, {8, 5, 5}, {4, 5, 5}};
    DilateSelectedVoxCmd coatBar;
    coatBar.setCoatingMaterialID(9);
    coatBar.setApplyToComponent(true);
    coatBar.setRadius(1);
    ASSERT_TRUE(coatBar.run());
    EXPECT_EQ(wrongVoxels(11,
                          [](int x, int y, int z) {
                              if (bar(x, y, z) == 2 && y == 5)
                                  return 2;
                              for (int bx = 2; bx <= 8; ++bx)
                                  if ((x - bx) * (x - bx) + (y - 5) * (y - 5) + (z - 5) * (z - 5) <= 1)
                                      return 9;
                              return bar(x, y, z);
                          }),
              0);

    // Two touching components, 2 at x 1..2 and 3 at x 3..4 on the line
    // y = z = 3: only the first seed's own flood protects its component, so
    // the second seed's coat of material 2 reaches it.
    const auto pair = [](int x, int y, int z) {
        if (y != 3 || z != 3 || x < 1 || x > 4)
            return 0;
        return x <= 2 ? 2 : 3;
    };
    putStructure(7, pair);
    TS::instance().selectedVoxels = {{1, 3, 3}, {4, 3, 3}};
    DilateSelectedVoxCmd coatPair;
    coatPair.setCoatingMaterialID(9);
    coatPair.setApplyToComponent(true);
    coatPair.setRadius(2);
    coatPair.setReassignOnly(true);
    coatPair.setReassignMaterialID(2);
    ASSERT_TRUE(coatPair.run());
    EXPECT_EQ(wrongVoxels(7, [&](int x, int y, int z) { return pair(x, y, z) == 2 ? 9 : pair(x, y, z); }), 0);
}

TEST_F(SelectedVoxCmdsTest, SkipsVoxelsOutsideAndNeedsAStructure)
{
    TS::instance().selectedVoxels = {{11, 0, 0}, {-1, 5, 5}, {4, 5, 5}};
    ReassignSelectedVoxCmd cmd(6, true);
    ASSERT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run());
    EXPECT_EQ(at(2, 5, 5), 6);
    TS::instance().deleteVG();
    EXPECT_FALSE(ReassignSelectedVoxCmd().checkPreconditions());
    EXPECT_FALSE(DilateSelectedVoxCmd().checkPreconditions());
}

// Recorded blocks carry the values; blocks without them mean 0 and false.
TEST(SelectedVoxCmdsBlocks, ValuesTravelThroughTheBlocks)
{
    ReassignSelectedVoxCmd reassign(7, true);
    SettingsMap a;
    ASSERT_TRUE(reassign.writeParameters(a));
    EXPECT_EQ(a.getInt(QStringLiteral("MaterialID")), 7);
    EXPECT_TRUE(a.getBool(QStringLiteral("ApplyToComponent")));
    ReassignSelectedVoxCmd empty(5, true);
    SettingsMap none;
    ASSERT_TRUE(empty.readParameters(none));
    SettingsMap back;
    empty.writeParameters(back);
    EXPECT_EQ(back.getInt(QStringLiteral("MaterialID")), 0);
    EXPECT_FALSE(back.getBool(QStringLiteral("ApplyToComponent")));

    DilateSelectedVoxCmd dilate;
    dilate.setCoatingMaterialID(3);
    dilate.setReassignMaterialID(2);
    dilate.setReassignOnly(true);
    dilate.setApplyToComponent(true);
    dilate.setRadius(4);
    SettingsMap d;
    ASSERT_TRUE(dilate.writeParameters(d));
    DilateSelectedVoxCmd replayed;
    ASSERT_TRUE(replayed.readParameters(d));
    SettingsMap again;
    replayed.writeParameters(again);
    for (const char* key : {"CoatingMaterialID", "ReassignMaterialID", "Radius"})
        EXPECT_EQ(again.getInt(QLatin1String(key)), d.getInt(QLatin1String(key))) << key;
    EXPECT_TRUE(again.getBool(QStringLiteral("ReassignOnly")));
    EXPECT_EQ(again.getInt(QStringLiteral("Radius")), 4);
    DilateSelectedVoxCmd byName;
    ASSERT_TRUE(byName.readParameters(none));
    SettingsMap zero;
    byName.writeParameters(zero);
    EXPECT_EQ(zero.getInt(QStringLiteral("Radius")), 0);
    EXPECT_FALSE(zero.getBool(QStringLiteral("ReassignOnly")));
}

}  // namespace
}  // namespace tessaro
