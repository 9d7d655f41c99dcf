#pragma once

#include "view/viewers/particles/ParticleTrajectory.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

class QString;

namespace tessaro {
class TufFile;
}

namespace tessaro::ParticleVis {

// The particles of one loaded particle or trajectory file. The file readers
// fill it through addParticle and then set the ranges, the short end time
// and the deposited list.
class ParticleBatch
{
public:
    std::vector<ParticleTrajectory> particles;
    // ids[k] is the ID of particles[k].
    std::vector<std::uint64_t> ids;
    std::map<std::uint64_t, std::size_t> indexById;
    std::set<std::uint64_t> idSet;
    // Indices of the particles with status above 31.
    std::vector<std::size_t> depositedIndices;

    bool useShortTime = false;
    // Seconds. The empty batch spans nothing: start above end.
    double startTime = std::numeric_limits<double>::max();
    double endTime = std::numeric_limits<double>::lowest();
    // End time without outlying particles, at most endTime.
    double shortEndTime = std::numeric_limits<double>::lowest();
    // Voxel units.
    double minRadius = std::numeric_limits<double>::max();
    double maxRadius = std::numeric_limits<double>::lowest();
    std::uint64_t minId = 0;
    std::uint64_t maxId = 0;
    int minType = 0;
    int maxType = 0;
    unsigned int minMultiplicity = std::numeric_limits<unsigned int>::max();
    unsigned int maxMultiplicity = 0;

    double effectiveEnd() const { return useShortTime ? shortEndTime : endTime; }

    // Appends a copy and keeps the ID and type ranges. A repeated ID keeps
    // both entries; the lookup then finds the newer one.
    void addParticle(std::uint64_t id, const ParticleTrajectory& trajectory);
    // Throws std::out_of_range "invalid map<K, T> key" for an ID not held.
    const ParticleTrajectory& particle(std::uint64_t id) const;
    bool containsId(std::uint64_t id) const { return idSet.count(id) != 0; }

    // Fills this freshly made, empty batch from a particle file ("TPP1",
    // "TPP2") or a trajectory file ("TPT1", "TPT2", "TPT4"), converting
    // positions and radii to voxel units of the structure in memory, then
    // sets the ranges, the short end time and the deposited list, and the
    // display state's hasEditionKey. FileOpenError with the container's text,
    // FileReadError "Wrong TUF file version." for another kind, CmdCancelled
    // "Cancelled." from the progress window, std::out_of_range for a type or
    // an ID that the file does not describe; what was read so far stays.
    void readFile(const QString& path);
    // The readers of readFile, each on the open container; readTypes goes
    // right before readTrajectories.
    void readPositions(TufFile& file);
    void readTypes(TufFile& file);
    void readTrajectories(TufFile& file);
    // The end time without the few particles that take much longer than the
    // rest: median + 3 * median absolute deviation of the last times, at
    // most endTime. Particles without points take no part.
    void computeShortEndTime();

private:
    void computeRanges();
};

}  // namespace tessaro::ParticleVis
