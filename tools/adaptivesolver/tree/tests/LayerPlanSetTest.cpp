/*
 * Exercises two pieces that layered runs rest on: visiting the points of a box in a chosen axis
 * order, and running one task graph after another with a load before and a store after it. The
 * second test pairs interval z with graph z, and the tasks reach their work through the callback
 * stored in the set, so they can be built before that work is known. A shared event list, guarded
 * by a mutex, then shows the order in which things ran.
 */
#include "tools/adaptivesolver/results/LayerPlanSet.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace tessaro::Ramix {
namespace {

Box box(int x0, int y0, int z0, int x1, int y1, int z1)
{
    const int lo[3] = {x0, y0, z0};
    const int hi[3] = {x1, y1, z1};
    Box b;
    for (int a = 0; a < 3; ++a) {
        b.lower[a] = static_cast<std::int16_t>(lo[a]);
        b.upper[a] = static_cast<std::int16_t>(hi[a]);
    }
    return b;
}

TEST(LayerPlanSetTest, PointsRunWithTheFirstAxisOutermost)
{
    const int order[3] = {0, 1, 2};
    std::array<std::int16_t, 3> point{};
    std::vector<std::array<std::int16_t, 3>> seen;
    const auto visit = [&](const std::array<std::int16_t, 3>& p) { seen.push_back(p); };
    // The upper corner is exclusive, so this box holds 2 * 1 * 2 = 4 points, with z running over 5
    // and 6. The visitor returns nothing, and the walk then reports false.
    EXPECT_FALSE(box(0, 0, 5, 2, 1, 7).forEachPoint(order, order + 3, point, visit));
    const std::vector<std::array<std::int16_t, 3>> expected{{0, 0, 5}, {0, 0, 6}, {1, 0, 5}, {1, 0, 6}};
    EXPECT_EQ(seen, expected);
    seen.clear();
    // An extent of zero along y alone must suppress all visits, although x and z have room.
    box(0, 0, 0, 3, 0, 2).forEachPoint(order, order + 3, point, visit);
    EXPECT_TRUE(seen.empty());
    // Another order: z outermost, x innermost.
    const int reversed[3] = {2, 1, 0};
    box(0, 0, 5, 2, 1, 7).forEachPoint(reversed, reversed + 3, point, visit);
    const std::vector<std::array<std::int16_t, 3>> zFirst{{0, 0, 5}, {1, 0, 5}, {0, 0, 6}, {1, 0, 6}};
    EXPECT_EQ(seen, zFirst);
}

TEST(LayerPlanSetTest, LayersRunOneAfterAnotherBetweenTheirLoadAndStore)
{
    // The pool is declared before the set so that it is destroyed after the graphs that were built
    // on it.
    TaskScheduler pool(4);
    LayerPlanSet set;
    EXPECT_NO_THROW(set.run([](const Box&, std::uint64_t) {}));
    EXPECT_TRUE(static_cast<bool>(set.callback));

    for (int z = 0; z < 3; ++z) {
        set.intervals.push_back(box(0, 0, z, 4, 4, z + 1));
        auto graph = std::make_unique<TaskGraph>(4, pool);
        for (std::uint64_t k = 0; k < 4; ++k) {
            // z and k are copied because the loops are over when the task runs; the set is taken
            // by reference so that the callback is looked up at run time. Task k covers the x slab
            // from k to k + 1 and keeps the layer's z, which the event text uses.
            graph->tasks[k] = [&set, z, k] {
                Box part = set.intervals[static_cast<std::size_t>(z)];
                part.lower[0] = static_cast<std::int16_t>(k);
                part.upper[0] = static_cast<std::int16_t>(k + 1);
                set.callback(part, k);
            };
        }
        graph->prepare();
        set.plans.push_back(std::move(graph));
    }
    std::mutex lock;
    std::vector<std::string> events;
    const auto note = [&](const std::string& e) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(e);
    };
    set.runLoadedStored([&](const Box& b, std::uint64_t) { note("task " + std::to_string(b.lower[2])); },
                        [&](const Box& b) { note("load " + std::to_string(b.lower[2])); },
                        [&](const Box& b) { note("store " + std::to_string(b.lower[2])); });
    // Three layers of one load, four tasks and one store give 18 events. Layer 1, for example,
    // fills places 6 to 11. Its four tasks write the same text, so their order among themselves is
    // left open.
    ASSERT_EQ(events.size(), 18u);
    for (int z = 0; z < 3; ++z) {
        const auto at = static_cast<std::size_t>(6 * z);
        EXPECT_EQ(events[at], "load " + std::to_string(z));
        for (std::size_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(events[at + k], "task " + std::to_string(z));
        }
        EXPECT_EQ(events[at + 5], "store " + std::to_string(z));
    }
}

}  // namespace
}  // namespace tessaro::Ramix
