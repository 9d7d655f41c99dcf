#pragma once

#include <array>
#include <vector>

namespace tessaro::ParticleVis {

// One time-stamped value of a particle's history; times in seconds.
template <typename V>
struct TimedValue
{
    double time = 0.0;
    V value{};
};

// One particle of a batch: its positions, radii and multiplicities over time.
// Positions and radii are in voxel units.
class ParticleTrajectory
{
public:
    using Position = std::array<float, 3>;

    // Ascending in time; the time queries below rely on it.
    std::vector<TimedValue<Position>> points;
    std::vector<TimedValue<float>> radii;
    // How many physical particles the record stands for.
    std::vector<TimedValue<unsigned int>> multiplicities;
    int material = 0;
    int type = 0;
    // Above 31 deposited (32..36 name the trap), 12 timed out, 8 outflow, 9 inflow.
    int status = 0;
    // A multiplicity of 0 was read: the particle modes 1..4 leave it out.
    bool zeroMultiplicity = false;

    // Linear interpolation in the history, held constant outside it. An empty
    // history gives the origin and radius 0.
    Position positionAt(double t) const;
    float radiusAt(double t) const;
    // Time of the last point; 0 without points.
    double lastTime() const;

    // Points by time alone, radii and multiplicities by time, then value.
    void sortByTime();
};

}  // namespace tessaro::ParticleVis
