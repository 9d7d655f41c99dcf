#include "tools/tracker/TrajectoryRecorder.h"

#include <cmath>

namespace tessaro::tracker {

namespace {

double pointDistance(const TrajectoryPoint& a, const TrajectoryPoint& b)
{
    const double dx = b.position[0] - a.position[0];
    const double dy = b.position[1] - a.position[1];
    const double dz = b.position[2] - a.position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void TrajectoryRecorder::resample()
{
    if (rawPoints.empty())
        return;
    const std::size_t n = rawPoints.size() - 1;
    sampledPoints.push_back(rawPoints[0]);
    double path = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        const TrajectoryPoint& from = rawPoints[i - 1];
        const TrajectoryPoint& to = rawPoints[i];
        path += pointDistance(from, to);
        if (timeStep != 0.0) {
            const double k1 = std::ceil(from.time / timeStep);
            const double k2 = std::ceil(to.time / timeStep);
            const double span = to.time - from.time;
            bool interpolated = false;
            for (double k = k1; k < k2; k += 1.0) {
                const double f = span > 0.0 ? (k * timeStep - from.time) / span : 0.0;
                TrajectoryPoint point{};
                point.id = to.id;
                for (int a = 0; a < 3; ++a)
                    point.position[a] = from.position[a] + (to.position[a] - from.position[a]) * f;
                point.time = k * timeStep;
                point.status = 0;
                point.multiplicity = to.multiplicity;
                sampledPoints.push_back(point);
                interpolated = true;
            }
            if (interpolated)
                path = 0.0;
        }
        if (i == n || (writeAllCollisions && to.status != 0) || (distanceStep != 0.0 && path > distanceStep)) {
            sampledPoints.push_back(to);
            path = 0.0;
        }
    }
    rawPoints.clear();
}

const std::vector<TrajectoryPoint>& TrajectoryRecorder::resampledPoints()
{
    resample();
    return sampledPoints;
}

}  // namespace tessaro::tracker
