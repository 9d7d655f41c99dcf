/*
 * Sends more trajectory points per process than one batch holds through the writer and checks that
 * rank 0's file has them all. Each process fills a recorder, hands it to its writer and closes;
 * rank 0 alone then reads the header. Opening and closing run on all ranks, in the same order.
 */
#include "tools/tracker/TrajectoryWriter.h"

#include "core/TSTufLib/TufFile.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/ParticleFile.h"
#include "tools/tracker/MpiCommunicator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessaro::tracker {
namespace {

TEST(MpiTrajectoryWriterTest, PointsOfEveryRankReachTheFileAlsoWhenStillInFlight)
{
    MpiCommunicator comm;
    const int rank = comm.rank();
    // More than one batch per process, so that a full batch is still on its
    // way when the run loop ends: rank 0 never receives before the close.
    const std::int64_t perRank = static_cast<std::int64_t>(TrajectoryWriter::batchPoints) + 1000;
    if (rank == 0) {
        ParticleFile file(QStringLiteral("start.tpp"));
        file.open(ParticleFile::writeMode, false);
        for (int p = 0; p < comm.size(); ++p) {
            ParticleRecord record{};
            record.id = p;
            file.writeParticle(record);
        }
        file.close();
    }
    TrajectoryWriter writer(rank, comm.size(), false, comm);
    writer.setInitialParticlesFile("start.tpp");
    writer.openTrajectoryFile("paths.tpt", ParticleDistribution());
    TrajectoryRecorder recorder(0.0, 0.0, true);
    recorder.rawPoints.reserve(static_cast<std::size_t>(perRank));
    for (std::int64_t k = 0; k < perRank; ++k) {
        TrajectoryPoint point{};
        // The ID is the rank, which matches the one start particle rank 0 wrote for this process.
        point.id = rank;
        point.time = static_cast<double>(perRank - k);  // unsorted
        point.status = 1;
        recorder.rawPoints.push_back(point);
    }
    writer.addJobTrajectory(recorder);
    writer.closeAndSortTrajectories();
    comm.barrier();
    // The file and the total are checked on rank 0, where the points of all ranks are collected.
    if (rank != 0)
        return;
    EXPECT_EQ(writer.pointsWritten(), static_cast<std::uint64_t>(perRank * comm.size()));
    TufFile header("paths.tpt");
    // Asserted, since the row count below cannot be read from a file that did not open.
    ASSERT_NE(header.openTyped(TufFile::readMode, "TPT4"), nullptr);
    EXPECT_EQ(header.getInt64("Array2:NumberOfRows", -1), perRank * comm.size());
    header.close();
}

}  // namespace
}  // namespace tessaro::tracker
