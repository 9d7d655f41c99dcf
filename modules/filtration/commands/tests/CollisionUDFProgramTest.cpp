// The real tracker program on one case twice: the fibre material caught on
// first touch by the built-in model, then by a user library that returns the
// particle where it touched, at rest, with trap code 40. The library's code
// must be the only difference in the particle rows.
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "tools/tracker/tests/TinyTrackerDeck.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
namespace tinydeck = tracker::tinydeck;

// A wall across half the channel (x below 3 voxels) at z = 12: the particles
// released there meet it, the others pass.
void writeHalfWall(const fs::path& path, const tinydeck::Options& o)
{
    VG grid;
    grid.resize(o.nx, o.ny, o.nz);
    for (int y = 0; y < o.ny; ++y)
        for (int x = 0; x < 3; ++x)
            grid.set(x, y, 12, 1);
    VolumeFileTST file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.writeStructure(grid, o.voxelLength));
}

std::vector<ParticleRecord> runTrapCase(const fs::path& folder, tinydeck::Options options)
{
    // Slanted paths, so that positions and times differ from particle to particle.
    options.crossSpeed = 0.01f;
    tinydeck::writeCase(folder, options);
    writeHalfWall(folder / "structure.tst", options);
    const tinydeck::ProgramRun run =
        tinydeck::run(QString::fromUtf8(TESSARO_TRACKER), {QStringLiteral("tracker.pde")}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
}

TEST(CollisionUDFProgramTest, TrapCode40FromALibraryTrapsTheParticlesWhereTheBuiltInCatchDoes)
{
    // The tracker binds libraries from the settings folder's UDF folder only.
    const fs::path udfFolder = testing::testDir() / "settings" / "UDF";
    fs::create_directories(udfFolder);
    const fs::path library = udfFolder / "collision_trap.so";
    fs::remove(library);
    fs::copy_file(fs::path(TESSARO_TEST_UDF_DIR) / "collision_trap.so", library);

    tinydeck::Options caught;
    caught.wallModel = CollisionModel::Caught;
    const std::vector<ParticleRecord> builtIn = runTrapCase(fs::absolute("caught"), caught);

    tinydeck::Options udf = caught;
    udf.wallModel = CollisionModel::Udf;
    udf.wallLibrary = QString::fromStdString(library.string());
    const std::vector<ParticleRecord> user = runTrapCase(fs::absolute("udf"), udf);

    ASSERT_EQ(builtIn.size(), static_cast<std::size_t>(caught.particles));
    ASSERT_EQ(user.size(), builtIn.size());
    int trapped = 0;
    int passed = 0;
    for (std::size_t i = 0; i < builtIn.size(); ++i) {
        const ParticleRecord& a = builtIn[i];
        const ParticleRecord& b = user[i];
        ASSERT_EQ(+a.id, +b.id);
        if (a.status == 35) {
            ++trapped;
            EXPECT_EQ(+b.status, 40) << "ID " << +a.id;
            // Touching the wall's face z = 12h with the collision radius.
            EXPECT_NEAR(+a.position[2], 12 * caught.voxelLength - 1e-6, 1e-12) << "ID " << +a.id;
        } else {
            ++passed;
            EXPECT_EQ(+a.status, 8) << "ID " << +a.id;
            EXPECT_EQ(+b.status, 8) << "ID " << +a.id;
        }
        // Same place, same time, same rest: bit for bit.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(+a.position[c], +b.position[c]) << "ID " << +a.id << " axis " << c;
            EXPECT_EQ(+a.velocity[c], +b.velocity[c]) << "ID " << +a.id << " axis " << c;
        }
        EXPECT_EQ(+a.time, +b.time) << "ID " << +a.id;
        EXPECT_EQ(+a.collisionCount, +b.collisionCount) << "ID " << +a.id;
        EXPECT_EQ(+a.multiplicity, +b.multiplicity) << "ID " << +a.id;
    }
    // Both kinds of fate occur, so the comparison covers each.
    EXPECT_EQ(trapped, caught.particles / 2);
    EXPECT_EQ(passed, caught.particles / 2);
}

}  // namespace
}  // namespace tessaro
