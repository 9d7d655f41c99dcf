#include "tools/tracker/LocalWorld.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/tracker/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

struct CutCase
{
    const char* name;
    std::int32_t nx, ny, nz;
    std::int32_t flowAxis;
    double maxRadius;  // in voxels; h is 1
    std::int32_t processCount;
    std::int32_t splitAxis;
    std::vector<std::int32_t> bndry;  // empty when not cut
    std::int32_t overlap;
};

TEST(LocalWorldTest, CutsTheLongerCrossAxisWithItsOverlapOrNotAtAll)
{
    const std::vector<CutCase> cases = {
        {"ten voxels on three", 4, 10, 4, 2, 0.0, 3, 1, {0, 3, 6, 10}, 2},
        {"radius 2.5 gives overlap 5", 4, 30, 4, 2, 2.5, 3, 1, {0, 10, 20, 30}, 5},
        {"thin domain for radius 2.5", 4, 10, 4, 2, 2.5, 3, -1, {}, 0},
        {"flow z, equal cross counts: y", 8, 8, 3, 2, 0.0, 2, 1, {0, 4, 8}, 2},
        {"flow z, nx > ny: x", 9, 8, 3, 2, 0.0, 2, 0, {0, 4, 9}, 2},
        {"flow x: y or z", 3, 6, 12, 0, 0.0, 2, 2, {0, 6, 12}, 2},
        {"one process", 20, 20, 20, 2, 0.0, 1, -1, {}, 0},
        // Slabs of 3, 4, 4 with overlap 4: rank 0 alone would fit in 11, the
        // others not, so no process may cut.
        {"slabs at the limit", 4, 11, 4, 2, 2.0, 3, -1, {}, 0},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::int32_t rank = 0; rank < c.processCount; ++rank) {
            const LocalWorld d(c.nx, c.ny, c.nz, 1.0, c.flowAxis, c.maxRadius, rank, c.processCount);
            EXPECT_EQ(d.splitAxis, c.splitAxis) << "rank " << rank;
            EXPECT_EQ(d.overlap, c.overlap);
            EXPECT_DOUBLE_EQ(d.overlapLength, c.overlap * 1.0);
            EXPECT_FALSE(d.world.periodic[static_cast<std::size_t>(c.flowAxis)]);
            if (c.splitAxis < 0) {
                EXPECT_EQ(d.thirdAxis, -1);
                EXPECT_EQ(d.localWorld.getNX(), c.nx);
                EXPECT_EQ(d.localWorld.getNY(), c.ny);
                EXPECT_EQ(d.localWorld.getNZ(), c.nz);
                EXPECT_EQ(d.localWorld.periodic, d.world.periodic);
                continue;
            }
            EXPECT_EQ(d.bndry, c.bndry);
            EXPECT_EQ(d.thirdAxis, 3 - c.flowAxis - c.splitAxis);
            const std::int32_t counts[3] = {d.localWorld.getNX(), d.localWorld.getNY(), d.localWorld.getNZ()};
            EXPECT_EQ(counts[c.splitAxis], c.bndry[rank + 1] - c.bndry[rank] + 2 * c.overlap);
            EXPECT_DOUBLE_EQ(d.localWorld.origin[c.splitAxis], c.bndry[rank] - c.overlap * 1.0);
            EXPECT_FALSE(d.localWorld.periodic[static_cast<std::size_t>(c.splitAxis)]);
            EXPECT_TRUE(d.localWorld.periodic[static_cast<std::size_t>(d.thirdAxis)]);
        }
    }
}

TEST(LocalWorldTest, MapsGlobalIndicesIntoTheSlabWithPeriodicOverlap)
{
    // y is cut: 0,3,6,10 with overlap 2.
    const LocalWorld first(4, 10, 4, 1.0, 2, 0.0, 0, 3);
    std::int32_t l = 0;
    // The last two layers of the world are rank 0's lower overlap.
    ASSERT_TRUE(first.localIndexY(8, l));
    EXPECT_EQ(l, 0);
    ASSERT_TRUE(first.localIndexY(9, l));
    EXPECT_EQ(l, 1);
    ASSERT_TRUE(first.localIndexY(0, l));
    EXPECT_EQ(l, 2);
    ASSERT_TRUE(first.localIndexY(4, l));
    EXPECT_EQ(l, 6);
    EXPECT_FALSE(first.localIndexY(5, l));
    EXPECT_FALSE(first.localIndexY(7, l));
    // Axes that are not cut map onto themselves.
    ASSERT_TRUE(first.localIndexX(3, l));
    EXPECT_EQ(l, 3);
    ASSERT_TRUE(first.localIndexZ(2, l));
    EXPECT_EQ(l, 2);

    const LocalWorld last(4, 10, 4, 1.0, 2, 0.0, 2, 3);
    ASSERT_TRUE(last.localIndexY(0, l));  // upper overlap from the world's start
    EXPECT_EQ(l, 6);
    ASSERT_TRUE(last.localIndexY(1, l));
    EXPECT_EQ(l, 7);
    ASSERT_TRUE(last.localIndexY(4, l));
    EXPECT_EQ(l, 0);
    EXPECT_FALSE(last.localIndexY(2, l));

    // Every global layer is held by each process at most once.
    for (std::int32_t rank = 0; rank < 3; ++rank) {
        const LocalWorld d(4, 10, 4, 1.0, 2, 0.0, rank, 3);
        std::vector<int> hits(static_cast<std::size_t>(d.localWorld.getNY()), 0);
        for (std::int32_t g = 0; g < 10; ++g)
            if (d.localIndexY(g, l))
                ++hits[static_cast<std::size_t>(l)];
        for (int h : hits)
            EXPECT_EQ(h, 1) << "rank " << rank;
    }
}

TEST(LocalWorldTest, NamesTheOwnerAndWhetherAPointLeftTheSlab)
{
    LocalWorld d(4, 10, 4, 0.5, 2, 0.0, 1, 3);  // y cut at 0, 1.5, 3, 5 m
    EXPECT_EQ(d.ownerRank({1.0, 0.2, 1.0}), 0);
    EXPECT_EQ(d.ownerRank({1.0, 1.5, 1.0}), 1);
    EXPECT_EQ(d.ownerRank({1.0, 4.9, 1.0}), 2);
    EXPECT_EQ(d.ownerRank({1.0, 5.2, 1.0}), 0);   // wrapped by the period
    EXPECT_EQ(d.ownerRank({1.0, -0.1, 1.0}), 2);  // wrapped by the period

    // Rank 1 holds 1.5 .. 3 m with one metre of overlap each side; it lets a
    // particle go only once it is more than a voxel beyond the slab.
    EXPECT_FALSE(d.leavesCore({0.0, 1.0, 0.0}));
    EXPECT_TRUE(d.leavesCore({0.0, 0.99, 0.0}));
    EXPECT_FALSE(d.leavesCore({0.0, 3.5, 0.0}));
    EXPECT_TRUE(d.leavesCore({0.0, 3.51, 0.0}));

    LocalWorld single(4, 10, 4, 0.5, 2, 0.0, 0, 1);
    EXPECT_EQ(single.ownerRank({1.0, 4.0, 1.0}), 0);
    EXPECT_FALSE(single.leavesCore({0.0, -100.0, 0.0}));
    std::int32_t l = 0;
    ASSERT_TRUE(single.localIndexY(7, l));
    EXPECT_EQ(l, 7);

    // An uncut domain deals points out in turn, the first to rank 1.
    LocalWorld thin(4, 10, 4, 1.0, 2, 2.5, 0, 3);
    ASSERT_FALSE(thin.isCut());
    EXPECT_EQ(thin.ownerRank({0, 0, 0}), 1);
    EXPECT_EQ(thin.ownerRank({0, 0, 0}), 2);
    EXPECT_EQ(thin.ownerRank({0, 0, 0}), 0);
    EXPECT_FALSE(thin.leavesCore({0.0, -5.0, 0.0}));
}

// Collects the debug texts logged while it lives.
class DebugLines : public ILogCall
{
public:
    DebugLines()
        : m_id(addLogCallback(this))
    {
        setLogCallbacksEnabled(true);
        setNoDebugPrefix(true);
    }
    ~DebugLines()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
        setNoDebugPrefix(false);
    }
    void call(const char* text) override { lines += text; }

    std::string lines;

private:
    int m_id;
};

// A cut reports its boundaries, overlap and own slab on the debug channel;
// rank 1 of y cut at 0, 3, 6, 10 voxels of 0.5 m with overlap 2.
TEST(LocalWorldTest, ACutLogsItsSlabAndNoCutLogsNothing)
{
    {
        DebugLines log;
        const LocalWorld d(4, 10, 6, 0.5, 2, 0.0, 1, 3);
        EXPECT_EQ(log.lines, "bndry[0] = 0, 0\n"
                             "bndry[1] = 3, 1.5\n"
                             "bndry[2] = 6, 3\n"
                             "bndry[3] = 10, 5\n"
                             "overlap = 2, 1\n"
                             "localWorld  dim: 4,7,6, origin: 0,0.5,0, periodic: 1,0,0\n"
                             "         bounds: x=(0,2), y=(0.5,4), z=(0,3)\n");
    }
    for (const std::int32_t processes : {1, 3}) {
        DebugLines log;
        const LocalWorld d(4, 10, 4, 1.0, 2, processes == 1 ? 0.0 : 2.5, 0, processes);
        ASSERT_FALSE(d.isCut());
        EXPECT_EQ(log.lines, "") << processes << " processes";
    }
}

TEST(LocalWorldTest, RefusesAFlowAxisOutsideTheThreeAxes)
{
    for (std::int32_t axis : {-1, 3, 7})
        EXPECT_THROW(LocalWorld(4, 4, 4, 1.0, axis, 0.0, 0, 1), Error) << axis;
    EXPECT_THROW(LocalWorld(0, 4, 4, 1.0, 2, 0.0, 0, 1), Error);
    EXPECT_THROW(LocalWorld(4, 4, 4, 1.0, 2, 0.0, 2, 2), Error);
}

}  // namespace
}  // namespace tessaro::tracker
