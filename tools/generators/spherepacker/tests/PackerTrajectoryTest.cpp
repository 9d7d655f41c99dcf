/*
 * Checks how sphere trajectories are recorded as text and converted to binary files. Two tests
 * write small text files by hand, convert them and compare trajectories.tpt, and in one case
 * particles.tpp, with values worked out beforehand; the third appends records to an existing text
 * file. All of them use fixed file names in the working folder, so they must not run there at the
 * same time.
 */
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/PackerTrajectory.h"
#include "tools/generators/spherepacker/SphereSet.h"
#include "tools/generators/spherepacker/tests/PackerTestSupport.h"

#include "core/TSTufLib/TufFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tessaro::packer {
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// One row of the second array in memory. The file stores the fields without padding, so the struct
// cannot be read as a block.
struct TrajectoryRow
{
    std::int32_t id;
    double x;
    double y;
    double z;
    double time;
    std::int32_t status;
    double radius;
};

// Returns the trajectory rows and puts the row count of the first array into typeRows. When the
// array cannot be reached, the result is empty and the failure is recorded.
std::vector<TrajectoryRow> readTrajectoryRows(const std::string& name, std::int64_t& typeRows)
{
    TufFile file(name);
    EXPECT_TRUE(file.openTyped(TufFile::readMode, "TPT2")) << file.getErrorMessage();
    typeRows = file.getLong("Array1:NumberOfRows");
    const std::int64_t rows = file.getLong("Array2:NumberOfRows");
    std::FILE* f = file.seekToArray(2); // arrays count from 1
    EXPECT_TRUE(f);
    std::vector<TrajectoryRow> out;
    for (std::int64_t k = 0; f && k < rows; ++k) {
        // 4 + 4 * 8 + 4 + 8 = 48 bytes: id, x, y, z, time, status and radius, copied one by one
        // because most of the doubles lie at unaligned offsets.
        unsigned char b[48];
        EXPECT_EQ(std::fread(b, 1, sizeof b, f), sizeof b);
        TrajectoryRow r{};
        std::memcpy(&r.id, b, 4);
        std::memcpy(&r.x, b + 4, 8);
        std::memcpy(&r.y, b + 12, 8);
        std::memcpy(&r.z, b + 20, 8);
        std::memcpy(&r.time, b + 28, 8);
        std::memcpy(&r.status, b + 36, 4);
        std::memcpy(&r.radius, b + 40, 8);
        out.push_back(r);
    }
    file.close();
    return out;
}

TEST(PackerTrajectoryTest, MakesPathsContinuousAcrossPeriodicFaces)
{
    // Two spheres in a unit box, lengths scaled by 2 (scFactor 0.5, bScale 4).
    PackerSettings s;
    s.packMode = 0;
    s.boxX = 1.0;
    s.boxY = 1.0;
    s.boxZ = 1.0;
    s.sphereCount = 2;
    s.scFactor = 0.5;
    s.classes.diameter = {0.1, 0.05};
    // Running totals with a leading 0: one sphere in each of the two classes.
    s.classes.cumulative = {0, 1, 2};
    s.classes.material = {3, 4};
    s.trajectoryFiles = {"SphereTrajectory1.txt", "SphereTrajectory2.txt"};
    SphereSet set;
    set.allocate(2);
    set.bScale = 4.0;
    set.radii = {0.05, 0.025};
    // Sphere 1 crosses the x face forwards and the z face backwards; the
    // file of sphere 2 is damaged after its first record.
    writeText("SphereTrajectory1.txt", "0 0.050000 0.950000 0.5 0.02\n3 0.050000 0.030000 0.5 0.97\n"
                                       "7 0.050000 0.110000 0.5 0.90\n");
    writeText("SphereTrajectory2.txt", "0 0.025000 0.5 0.5 0.5\n4 0.025 garbage\n5 0.025 0.6 0.6 0.6\n");
    const std::int64_t rows = convertTrajectories(s, set);
    // Three records of sphere 1 and one of sphere 2. The intact line behind the damaged one is not
    // taken either.
    EXPECT_EQ(rows, 4);
    // The conversion deletes its text files, so nothing is left for a later test to append to.
    EXPECT_FALSE(fs::exists("SphereTrajectory1.txt"));
    EXPECT_FALSE(fs::exists("SphereTrajectory2.txt"));

    std::int64_t typeRows = 0;
    const auto r = readTrajectoryRows("trajectories.tpt", typeRows);
    EXPECT_EQ(typeRows, 2);
    // Stops the test here, since the checks below index the rows.
    ASSERT_EQ(r.size(), 4u);
    // Internal lengths over scFactor * bScale = 2.
    const double x[] = {0.95, 1.03, 1.11};
    const double z[] = {0.02, -0.03, -0.10};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r[static_cast<std::size_t>(k)].id, 0);
        EXPECT_NEAR(r[static_cast<std::size_t>(k)].x, x[k] / 2.0, 1e-12);
        EXPECT_NEAR(r[static_cast<std::size_t>(k)].z, z[k] / 2.0, 1e-12);
        EXPECT_EQ(r[static_cast<std::size_t>(k)].status, 1);
        // The radius is scaled like the positions: 0.05 / 2.
        EXPECT_NEAR(r[static_cast<std::size_t>(k)].radius, 0.025, 1e-12);
    }
    // The time is the index that opens each text record, not the row number.
    EXPECT_EQ(r[2].time, 7.0);
    EXPECT_EQ(r[3].id, 1);
    {
        // ParticleTypes: spheres and classes counted from 0.
        TufFile tpt("trajectories.tpt");
        ASSERT_TRUE(tpt.openTyped(TufFile::readMode, "TPT2")) << tpt.getErrorMessage();
        std::FILE* types = tpt.seekToArray(1);
        ASSERT_TRUE(types);
        // Two rows of sphere and class; the -1 shows up if a value is not read.
        std::int32_t t[4] = {-1, -1, -1, -1};
        ASSERT_EQ(std::fread(t, 4, 4, types), 4u);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[1], 0);
        EXPECT_EQ(t[2], 1);
        EXPECT_EQ(t[3], 1);
        tpt.close();
    }

    TufFile particles("particles.tpp");
    ASSERT_TRUE(particles.openTyped(TufFile::readMode, "TPP2")) << particles.getErrorMessage();
    // One of the two spheres belongs to the second class.
    EXPECT_EQ(std::string(particles.get("Info:ParticleType2:Probability")), "0.5");
    EXPECT_EQ(std::string(particles.get("Info:ParticleType1:Material")), "3");
    EXPECT_EQ(std::string(particles.get("Info:ParticleType1:AdhesionModel")), "SIEVING");
    std::FILE* f = particles.seekToArray(1);
    ASSERT_TRUE(f);
    // Two rows of 80 bytes. The checks read the id at byte 0, the type at 4, x at 8 and the time
    // at 56.
    unsigned char row[2][80];
    ASSERT_EQ(std::fread(row, 1, sizeof row, f), sizeof row);
    std::int32_t id = 0;
    std::int32_t type = 0;
    double px = 0.0;
    double time = 0.0;
    // Here spheres and classes count from 1.
    std::memcpy(&id, row[0], 4);
    std::memcpy(&type, row[0] + 4, 4);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(type, 1);
    std::memcpy(&id, row[1], 4);
    std::memcpy(&type, row[1] + 4, 4);
    std::memcpy(&px, row[0] + 8, 8);
    std::memcpy(&time, row[0] + 56, 8);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(type, 2);
    // The last row of sphere 1 gives its particle.
    EXPECT_NEAR(px, 1.11 / 2.0, 1e-12);
    EXPECT_EQ(time, 7.0);
    particles.close();
}

TEST(PackerTrajectoryTest, RecordsAreAppendedToTheFileOfAnEarlierRun)
{
    PackerSettings s;
    s.trajectoryFiles = {"SphereTrajectory1.txt", "SphereTrajectory2.txt"};
    // Becomes the first column of the next record.
    s.timeIndex = 5;
    SphereSet set;
    set.allocate(2);
    set.radii = {0.05, 0.025};
    set.positions[1] = Vec3<double>(0.25, 0.5, 0.75);
    // Stands for a record left by an earlier run, which has to survive in front of the new ones.
    writeText("SphereTrajectory2.txt", "4 0.025000 0.200000 0.500000 0.750000\n");
    // Index 1 selects the second file name. The position is the same in both calls, so the two new
    // lines differ only in their time index.
    writeTrajectoryRecord(s, set, 1);
    s.timeIndex = 6;
    writeTrajectoryRecord(s, set, 1);
    EXPECT_EQ(readText("SphereTrajectory2.txt"), "4 0.025000 0.200000 0.500000 0.750000\n"
                                                 "5 0.025000 0.250000 0.500000 0.750000\n"
                                                 "6 0.025000 0.250000 0.500000 0.750000\n");
    // A sphere without a record gets no file.
    EXPECT_FALSE(fs::exists("SphereTrajectory1.txt"));
    // No conversion runs here to delete the file, and a leftover would be appended to by the next
    // run.
    fs::remove("SphereTrajectory2.txt");
}

TEST(PackerTrajectoryTest, PilesKeepZAndCapItAtTheTop)
{
    PackerSettings s;
    s.packMode = 1;
    s.boxX = 1.0;
    s.boxY = 1.0;
    s.boxZ = 0.5;
    s.sphereCount = 1;
    s.classes.diameter = {0.1};
    s.classes.cumulative = {0, 1};
    s.classes.material = {1};
    s.trajectoryFiles = {"SphereTrajectory1.txt"};
    SphereSet set;
    set.allocate(1);
    set.radii = {0.05};
    // The first height, 0.9, lies above the box top at 0.5. The drop to 0.05 exceeds half the box
    // height, so treating z as periodic would shift the second record by a box height.
    writeText("SphereTrajectory1.txt", "0 0.05 0.5 0.5 0.9\n1 0.05 0.5 0.5 0.05\n");
    ASSERT_EQ(convertTrajectories(s, set), 2);
    std::int64_t typeRows = 0;
    const auto r = readTrajectoryRows("trajectories.tpt", typeRows);
    ASSERT_EQ(r.size(), 2u);
    // 0.5 + 0.05 = 0.55.
    EXPECT_NEAR(r[0].z, 0.55, 1e-12); // above the cut box: its top plus the radius
    EXPECT_NEAR(r[1].z, 0.05, 1e-12); // not made continuous along z
}

} // namespace
} // namespace tessaro::packer
