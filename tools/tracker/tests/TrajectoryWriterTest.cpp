/*
 * Writes trajectories through a TrajectoryWriter and checks the resulting file byte by byte. A
 * small initial particle file supplies the ID and type rows, two recorders filled by hand stand in
 * for finished jobs, and closeAndSortTrajectories produces the output. The test then reads the row
 * counts through TufFile and finds both arrays by counting back from the end of the file. A second
 * test covers an initial file that does not exist.
 */
#include "tools/tracker/TrajectoryWriter.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/ParticleFile.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/ParticlePositionRow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

// Writes one particle record per (id, type) pair in the order given. That order matters, because
// the trajectory file is expected to repeat it in its type rows.
void writeTypedInitialFile(const std::string& path, const std::vector<std::pair<std::int64_t, std::int32_t>>& rows)
{
    ParticleFile file(QString::fromStdString(path));
    file.open(ParticleFile::writeMode, false);
    for (const auto& [id, type] : rows) {
        ParticleRecord record{};
        record.id = id;
        record.type = type;
        record.status = -1;
        file.writeParticle(record);
    }
    file.close();
}

// The x position is derived from the time, so the test can recompute it for any row from the
// expected time alone and notice a position that was sorted apart from its time.
TrajectoryPoint trackPoint(std::int64_t id, double time, std::int32_t status, std::int32_t multiplicity)
{
    TrajectoryPoint point{};
    point.id = id;
    point.position[0] = 1e-6 * time;
    point.position[1] = 0.1;
    point.position[2] = -3e-5;
    point.time = time;
    point.status = status;
    point.multiplicity = multiplicity;
    return point;
}

TEST(TrajectoryWriterTest, WritesTypesAndSortedThinnedPoints)
{
    for (bool multiplicity : {false, true}) {
        SCOPED_TRACE(multiplicity);
        // A file left by the previous pass of the loop would break the check below that nothing
        // exists at this path before closeAndSortTrajectories.
        std::filesystem::remove("paths.tpt");
        // The IDs are deliberately unsorted, and each type equals its row index. ID 5 gets no
        // trajectory points but still has to appear among the type rows.
        writeTypedInitialFile("start.tpp", {{5, 0}, {2, 1}, {9, 2}});
        SerialCommunicator comm;
        {
            TrajectoryWriter writer(0, 1, multiplicity, comm);
            writer.setInitialParticlesFile("start.tpp");
            writer.openTrajectoryFile("paths.tpt", ParticleDistribution());
            // Every point kept (collision points), jobs finishing out of order.
            TrajectoryRecorder late(0.0, 0.0, true);
            late.rawPoints = {trackPoint(9, 0.0, 1, 4), trackPoint(9, 2.0, 8, 4)};
            TrajectoryRecorder early(0.0, 0.0, true);
            // The times run 3, 1, 5, so sorting is needed within a job as well as between jobs.
            // The middle point is kept for its collision status 3, the outer two as the ends of
            // the run: 3 points here and 2 from the other job give the 5 expected.
            early.rawPoints = {trackPoint(2, 3.0, 2, 1), trackPoint(2, 1.0, 3, 1), trackPoint(2, 5.0, 32, 1)};
            writer.addJobTrajectory(late);
            writer.addJobTrajectory(early);
            EXPECT_EQ(writer.pointsWritten(), 5u);
            EXPECT_FALSE(std::filesystem::exists("paths.tpt"));
            writer.closeAndSortTrajectories();
        }
        TufFile header("paths.tpt");
        ASSERT_NE(header.openTyped(TufFile::readMode, "TPT4"), nullptr) << header.getErrorMessage();
        EXPECT_EQ(header.getInt64("Array1:NumberOfRows", -1), 3);
        EXPECT_EQ(header.getInt64("Array2:NumberOfRows", -1), 5);
        header.close();

        // A row takes 8 bytes for the ID, 12 for three floats, 8 for the time and 1 for the
        // status, which is 29; the multiplicity adds 4.
        const std::size_t rowBytes = multiplicity ? 33 : 29;
        const std::string bytes = testing::readFile("paths.tpt");
        const std::size_t typesStart = bytes.size() - 5 * rowBytes - 3 * 12;
        // The header has to fill whole 512-byte blocks, so the first type row starts on a block
        // boundary.
        EXPECT_EQ(typesStart % 512, 0u);
        // Types in the initial file's order.
        const std::int64_t typeIds[] = {5, 2, 9};
        for (int r = 0; r < 3; ++r) {
            std::int64_t id = 0;
            std::int32_t type = -1;
            std::memcpy(&id, bytes.data() + typesStart + 12 * r, 8);
            std::memcpy(&type, bytes.data() + typesStart + 12 * r + 8, 4);
            EXPECT_EQ(id, typeIds[r]);
            EXPECT_EQ(type, r);
        }
        struct Expected
        {
            std::int64_t id;
            double time;
            std::int8_t status;
            std::int32_t multiplicity;
        };
        // Sorted by ID first and time second: the job added last comes first, because its ID 2 is
        // below 9.
        const Expected expected[] = {{2, 1.0, 3, 1}, {2, 3.0, 2, 1}, {2, 5.0, 32, 1}, {9, 0.0, 1, 4}, {9, 2.0, 8, 4}};
        const std::size_t pointsStart = typesStart + 3 * 12;
        for (int r = 0; r < 5; ++r) {
            // The wider struct serves both layouts, since the multiplicity comes last. For 29-byte
            // rows the copy stops before it and the field stays zero.
            TrajectoryRowWithMultiplicity row{};
            std::memcpy(&row, bytes.data() + pointsStart + rowBytes * r, rowBytes);
            EXPECT_EQ(+row.id, expected[r].id) << r;
            EXPECT_EQ(+row.time, expected[r].time) << r;
            EXPECT_EQ(+row.status, expected[r].status) << r;
            EXPECT_EQ(+row.position[0], static_cast<float>(1e-6 * expected[r].time)) << r;
            EXPECT_EQ(+row.position[2], -3e-5f) << r;
            if (multiplicity) {
                EXPECT_EQ(+row.multiplicity, expected[r].multiplicity) << r;
            }
        }
    }
}

TEST(TrajectoryWriterTest, AMissingInitialFileIsAnError)
{
    SerialCommunicator comm;
    TrajectoryWriter writer(0, 1, false, comm);
    writer.setInitialParticlesFile("none.tpp");
    // Naming the missing file raises nothing; the error comes when the trajectory file is opened,
    // and no output may be left behind.
    EXPECT_THROW(writer.openTrajectoryFile("paths2.tpt", ParticleDistribution()), Error);
    EXPECT_FALSE(std::filesystem::exists("paths2.tpt"));
}

}  // namespace
}  // namespace tessaro::tracker
