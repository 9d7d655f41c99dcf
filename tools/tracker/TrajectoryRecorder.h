#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::tracker {

#pragma pack(push, 1)
// One trajectory sample, the 48-byte unit of the trajectory messages.
struct TrajectoryPoint
{
    std::int64_t id;
    double position[3];  // m
    double time;         // s
    std::int32_t status;  // interpolated points carry 0
    std::int32_t multiplicity;
};
#pragma pack(pop)

static_assert(sizeof(TrajectoryPoint) == 48);

// A particle's trajectory sampling options with the points collected under
// them. A step of 0 switches that sampling off.
struct TrajectoryRecorder
{
    TrajectoryRecorder(double timeStep_, double distanceStep_, bool writeAllCollisions_)
        : timeStep(timeStep_), distanceStep(distanceStep_), writeAllCollisions(writeAllCollisions_)
    {
    }

    // Thins the raw points into sampledPoints and empties the raw list:
    // the first and last raw point are kept, a point every timeStep is
    // interpolated, a raw point is kept where the path since the last kept
    // point exceeds distanceStep, and with writeAllCollisions every point
    // of a status other than 0. Each call works on the points gathered since
    // the previous one.
    void resample();
    // resample, then the kept points.
    const std::vector<TrajectoryPoint>& resampledPoints();

    double timeStep = 0.0;
    double distanceStep = 0.0;
    bool writeAllCollisions = false;
    std::vector<TrajectoryPoint> rawPoints;
    std::vector<TrajectoryPoint> sampledPoints;
};

}  // namespace tessaro::tracker
