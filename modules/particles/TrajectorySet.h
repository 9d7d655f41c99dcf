#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// The time-ordered samples of one particle; positions in voxel units.
struct Trajectory
{
    struct Sample
    {
        double time = 0.0;  // s
        std::array<float, 3> position{};
    };

    // The position at time t, linear between the samples, clamped to the
    // first and last sample.
    std::array<float, 3> positionAt(double t) const;

    std::vector<Sample> samples;
};

// The trajectories of a trajectory file ("TPT1", "TPT2", "TPT4"), one per
// particle ID of its particle list, or of a particle file ("TPP1", "TPP2"),
// one point per particle; positions divided by the voxel length.
class TrajectorySet
{
public:
    // FileOpenError on a file that cannot be opened, FileReadError "Wrong TUF
    // file version." for another kind, CmdCancelled "Cancelled." from the
    // progress window.
    void read(const QString& fileName, double voxelLength);

    std::size_t size() const { return m_trajectories.size(); }
    // std::out_of_range for an ID the file does not hold.
    const Trajectory& at(std::int64_t id) const;

private:
    std::vector<std::int64_t> m_ids;  // sorted
    std::vector<Trajectory> m_trajectories;
};

}  // namespace tessaro
