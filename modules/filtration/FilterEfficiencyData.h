#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class ParticleDistribution;
class SettingsMap;

// The particle balance of one life-time batch, per particle type: what came
// in new or from the previous batch, what left, deposited or was still moving
// at the end. Counts are weighted by multiplicity; the "virtual" counts take
// each particle record once, ghosts (multiplicity 0) included.
struct FilterEfficiencyData
{
    std::vector<double> efficiencyPerType;
    std::vector<std::uint64_t> outflow;
    std::vector<std::uint64_t> toNextBatch;
    std::vector<std::uint64_t> deposited;
    std::vector<std::uint64_t> newInflow;
    std::vector<std::uint64_t> fromPreviousBatch;
    double efficiencyCount = 0.0;
    double efficiencyWeight = 0.0;
    std::vector<double> virtualEfficiencyPerType;
    std::vector<std::uint64_t> virtualOutflow;
    std::vector<std::uint64_t> virtualToNextBatch;
    std::vector<std::uint64_t> virtualDeposited;
    std::vector<std::uint64_t> virtualNewInflow;
    std::vector<std::uint64_t> virtualFromPreviousBatch;
    double virtualEfficiencyCount = 0.0;
    double virtualEfficiencyWeight = 0.0;

    void reset(std::size_t types);
    // Particles with an ID below firstNewId came from the previous batch.
    // massChange (kg) is the particle mass the domain gained in the batch.
    // FileReadError for a type outside the distribution.
    void compute(const QString& particleFile, const ParticleDistribution& distribution, double& massChange,
                 std::int64_t firstNewId);
    // With twoFiles the inflow is classified from the initial file and the
    // outcome from the final one.
    void computeFromTwoFiles(bool twoFiles, const QString& initialFile, const QString& finalFile,
                             const ParticleDistribution& distribution, double& massChange, std::int64_t firstNewId);
    void writeResults(SettingsMap& map, bool withRecords) const;
};

}  // namespace tessaro
