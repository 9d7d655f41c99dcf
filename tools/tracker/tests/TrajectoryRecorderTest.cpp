#include "tools/tracker/TrajectoryRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro::tracker {
namespace {

TrajectoryPoint rawPoint(double x, double time, std::int32_t status = 0, std::int32_t multiplicity = 1)
{
    TrajectoryPoint point{};
    point.id = 5;
    point.position[0] = x;
    point.position[1] = -1.0;
    point.position[2] = 2.0 * x;
    point.time = time;
    point.status = status;
    point.multiplicity = multiplicity;
    return point;
}

// The x and time of every kept point.
std::vector<std::pair<double, double>> kept(TrajectoryRecorder& recorder)
{
    std::vector<std::pair<double, double>> out;
    for (const TrajectoryPoint& p : recorder.resampledPoints())
        out.emplace_back(+p.position[0], +p.time);
    return out;
}

using Kept = std::vector<std::pair<double, double>>;

TEST(TrajectoryRecorderTest, WithoutOptionsOnlyTheEndsOfARunAreKept)
{
    TrajectoryRecorder recorder(0.0, 0.0, false);
    for (int i = 0; i < 5; ++i)
        recorder.rawPoints.push_back(rawPoint(i, 0.1 * i, i == 2 ? 3 : 0));
    EXPECT_EQ(kept(recorder), (Kept{{0.0, 0.0}, {4.0, 0.4}}));
    EXPECT_TRUE(recorder.rawPoints.empty());

    // A later run appends its own ends; an empty run adds nothing.
    recorder.rawPoints = {rawPoint(7.0, 1.0), rawPoint(8.0, 1.5), rawPoint(9.0, 2.0)};
    EXPECT_EQ(kept(recorder), (Kept{{0.0, 0.0}, {4.0, 0.4}, {7.0, 1.0}, {9.0, 2.0}}));
    EXPECT_EQ(kept(recorder).size(), 4u);
}

TEST(TrajectoryRecorderTest, FixedTimesAreInterpolatedBetweenRawPoints)
{
    TrajectoryRecorder recorder(1.0, 0.0, false);
    recorder.rawPoints = {rawPoint(0.0, 0.0), rawPoint(4.0, 0.4), rawPoint(25.0, 2.5, 0, 7)};
    const std::vector<TrajectoryPoint>& points = recorder.resampledPoints();
    // The first raw point, the point at t = 0 (the step's start is on the
    // grid), t = 1 and 2 on the second segment, the last raw point.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(+points[1].time, 0.0);
    EXPECT_EQ(+points[1].position[0], 0.0);
    EXPECT_DOUBLE_EQ(+points[2].position[0], 10.0);
    EXPECT_DOUBLE_EQ(+points[2].position[2], 20.0);
    EXPECT_EQ(+points[2].position[1], -1.0);
    EXPECT_EQ(+points[2].time, 1.0);
    EXPECT_DOUBLE_EQ(+points[3].position[0], 20.0);
    EXPECT_EQ(+points[3].time, 2.0);
    for (int i : {2, 3}) {
        EXPECT_EQ(+points[i].status, 0);
        EXPECT_EQ(+points[i].multiplicity, 7);  // of the segment's end
        EXPECT_EQ(+points[i].id, 5);
    }
    EXPECT_EQ(+points[4].time, 2.5);
}

TEST(TrajectoryRecorderTest, DistanceAndCollisionsKeepRawPoints)
{
    struct Case
    {
        double distance;
        bool collisions;
        std::vector<std::int32_t> statuses;
        Kept expected;
    };
    const std::vector<Case> cases = {
        // Steps of length √5: kept once the path since the last kept point
        // exceeds 1.5 steps.
        {1.5 * std::sqrt(5.0), false, {0, 0, 0, 0, 0, 0}, {{0, 0}, {2, 2}, {4, 4}, {5, 5}}},
        {0.0, true, {0, 0, 3, 0, 0, 0}, {{0, 0}, {2, 2}, {5, 5}}},
        {0.0, false, {0, 0, 3, 0, 0, 0}, {{0, 0}, {5, 5}}},
        // A collision point restarts the path.
        {2.5 * std::sqrt(5.0), true, {0, 3, 0, 0, 0, 0}, {{0, 0}, {1, 1}, {4, 4}, {5, 5}}},
    };
    for (const Case& c : cases) {
        TrajectoryRecorder recorder(0.0, c.distance, c.collisions);
        for (std::size_t i = 0; i < c.statuses.size(); ++i)
            recorder.rawPoints.push_back(rawPoint(static_cast<double>(i), static_cast<double>(i), c.statuses[i]));
        EXPECT_EQ(kept(recorder), c.expected) << c.distance << " " << c.collisions;
    }
}

TEST(TrajectoryRecorderTest, ASingleRawPointIsKeptOnce)
{
    TrajectoryRecorder recorder(0.5, 1.0, true);
    recorder.rawPoints = {rawPoint(3.0, 1.0, 8)};
    EXPECT_EQ(kept(recorder), (Kept{{3.0, 1.0}}));
}

}  // namespace
}  // namespace tessaro::tracker
