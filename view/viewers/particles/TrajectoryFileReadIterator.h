#pragma once

#include "view/viewers/particles/ParticleFileRecords.h"
#include "view/viewers/particles/ParticleTrajectory.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
class TufArrayReader;
class TufFile;
}  // namespace tessaro

namespace tessaro::ParticleVis {

// Walks a trajectory file ("TPT1", "TPT2", "TPT4") one particle at a time, so
// that a command can rewrite a file of any size while it holds one chunk of
// rows and one particle's points. The rows of a particle must stand together:
// rows of one ID parted by others come out as two trajectories. Points keep
// the file's order; no multiplicities are read. Positions and radii are
// converted to voxel units of the structure in memory.
//
//     TrajectoryFileReadIterator it(path);
//     std::shared_ptr<ParticleTrajectory> t;
//     std::int64_t id = 0;
//     for (it.next(t, id); t; it.next(t, id)) ...
//
// Each iterator owns its refill buffer, so iterators on several threads do
// not disturb each other; one iterator is used by one thread at a time.
class TrajectoryFileReadIterator
{
public:
    static constexpr std::uint64_t refillRows = 8192;
    // The radius a refill leaves in a row of a file without a Radius column.
    static constexpr double noRadius = -1.0;

    // FileOpenError with the container's text; StringMap::KeyNotFound when the
    // header lacks Info:NumberOfParticleTypes; the container's error when an
    // array is missing.
    explicit TrajectoryFileReadIterator(const std::string& path);
    virtual ~TrajectoryFileReadIterator();
    TrajectoryFileReadIterator(const TrajectoryFileReadIterator&) = delete;
    TrajectoryFileReadIterator& operator=(const TrajectoryFileReadIterator&) = delete;

    // The next particle and its ID; at the end an empty pointer and the ID
    // unchanged. std::out_of_range for a type that no type block describes.
    void next(std::shared_ptr<ParticleTrajectory>& trajectory, std::int64_t& id);

    std::vector<double> typeRadius;
    std::vector<int> typeMaterial;
    std::map<std::int64_t, int> typeById;

private:
    void readTypes();
    // False at the end of the file.
    bool nextRecord(TrajectoryPointRecord& row);

    std::unique_ptr<TufFile> m_file;
    std::shared_ptr<TufArrayReader> m_reader;
    std::deque<TrajectoryPointRecord> pendingRecords;
    std::vector<TrajectoryPointRecord> m_buffer;
};

}  // namespace tessaro::ParticleVis
