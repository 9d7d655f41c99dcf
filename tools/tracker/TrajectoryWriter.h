#pragma once

#include "tools/tracker/Communicator.h"
#include "tools/tracker/TrajectoryRecorder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
class ParticleDistribution;
class TufArrayWriter;
class TufFile;
}  // namespace tessaro

namespace tessaro::tracker {

// The trajectory file ("TPT4"): array 1 "ParticleTypes" (ID and Type of
// every initial particle, in file order), array 2 "ParticleTrajectories"
// (the kept points of every job, positions as float, status as one byte,
// the multiplicity when asked). Only rank 0 writes; the other ranks send
// their points in batches of batchPoints with tag 16 and what is left at
// the end with tag 45. At the end the points are sorted by ID, then Time.
// Main thread only.
class TrajectoryWriter
{
public:
    static constexpr int pointsTag = 16;
    static constexpr int finalPointsTag = 45;
    static constexpr std::size_t batchPoints = 131072;

    TrajectoryWriter(std::int32_t rank, std::int32_t processCount, bool writeMultiplicity, Communicator& comm);
    // Waits for a send still pending. A file still open when a failure
    // unwinds the run is discarded by its container.
    ~TrajectoryWriter();
    TrajectoryWriter(const TrajectoryWriter&) = delete;
    TrajectoryWriter& operator=(const TrajectoryWriter&) = delete;

    void setInitialParticlesFile(const std::string& fileName) { m_initialFile = fileName; }
    // Rank 0 only. Error with the container's text when the initial file
    // cannot be read or the trajectory file cannot be created.
    void openTrajectoryFile(const std::string& fileName, const ParticleDistribution& types);
    // Thins the job's points; rank 0 writes them, the others queue them
    // and send each full batch.
    void addJobTrajectory(TrajectoryRecorder& recorder);
    // Rank 0: writes every batch of points that is waiting.
    void receiveTrajectoryPoints();
    // Every process after the run loop: the other ranks send what is left
    // (with the number of batches sent before it, so that rank 0 also takes
    // the batches still in flight); rank 0 writes it all in rank order,
    // finishes the file and sorts its points.
    void closeAndSortTrajectories();

    std::uint64_t pointsWritten() const { return m_pointsWritten; }

private:
    void writePoints(const TrajectoryPoint* points, std::size_t count);
    void receiveBatchFrom(int source, std::size_t bytes);

    std::int32_t m_rank;
    std::int32_t m_processCount;
    bool m_writeMultiplicity;
    Communicator& m_comm;
    std::string m_initialFile;
    std::string m_fileName;
    std::vector<TrajectoryPoint> m_pending;
    std::vector<TrajectoryPoint> m_sendList;
    Communicator::Request m_sendRequest = Communicator::noRequest;
    std::int64_t m_batchesSent = 0;
    std::vector<std::int64_t> m_batchesReceived;
    std::uint64_t m_pointsWritten = 0;
    std::unique_ptr<TufFile> m_file;
    std::shared_ptr<TufArrayWriter> m_writer;
};

}  // namespace tessaro::tracker
