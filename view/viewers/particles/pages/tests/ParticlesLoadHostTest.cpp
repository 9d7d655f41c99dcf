/*
 * Runs the load command through an installed host into a real display state, with particle files
 * written by the tests. The fixture sets up a structure in memory, whose voxel length the
 * positions are scaled by, and counts how often the animation view is asked for. One test follows
 * a complete load, the other a load that breaks off at its second file.
 */
#include "view/viewers/particles/pages/ParticlesLoadHost.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "structure/grid/VG.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/tests/ParticleFileFixtures.h"

#include <QSignalSpy>

#include <memory>

namespace tessaro {
namespace {

using ParticleVis::ParticlesState;
using ParticleVis::testing::FileOptions;
using ParticleVis::testing::PositionRow;

constexpr double voxel = 1e-6;  // m

// Builds one record with its position in metres. x and y are fixed at 1 and 2 voxels, so each
// coordinate can be told apart after scaling.
PositionRow row(std::int64_t id, double z, std::int32_t status)
{
    PositionRow r;
    r.id = id;
    r.position = {voxel, 2 * voxel, z};
    r.time = 1.0;
    r.status = status;
    return r;
}

class ParticlesLoadHostTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        Config::instance().setMode(true, false);
        auto vg = std::make_unique<VG>();
        vg->resize(4, 4, 8);
        TS::instance().setVG(std::move(vg), voxel);
        ParticleLoadHost::install(&host);
    }
    // The host is uninstalled here because it is a member of the fixture and would otherwise stay
    // registered after its destruction.
    void TearDown() override
    {
        ParticleLoadHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // The order of these members matters: the host refers to the state and its function writes the
    // counter, so both are declared first and destroyed last.
    ParticlesState state;
    int shown = 0;
    ParticlesLoadHost host{state, [this] { ++shown; }};
};

TEST_F(ParticlesLoadHostTest, EachFileIsOneBatchAndTheLoadIsAnnouncedOnce)
{
    FileOptions o;
    o.tag = "TPP1";
    ParticleVis::testing::writeParticleFile("b1.tpp", o, {row(1, 3 * voxel, 8), row(2, 5 * voxel, 32)});
    ParticleVis::testing::writeParticleFile("b2.tpp", o, {row(7, 6 * voxel, 35)});
    // A stale batch from an earlier load goes first.
    ParticleVis::testing::writeParticleFile("old.tpp", o, {row(9, voxel, 8)});
    state.addFile(QStringLiteral("old.tpp"));

    // The spies start after the old batch was added, so they count just what the command causes:
    // one deletion and one announcement for two files.
    QSignalSpy loaded(&state, &ParticlesState::signalFileLoaded);
    QSignalSpy deleted(&state, &ParticlesState::signalDeleted);
    LoadParticlesCmd cmd;
    cmd.mode = QStringLiteral("FileList");
    cmd.fileNames = QStringList{QStringLiteral("b1.tpp"), QStringLiteral("b2.tpp")};
    cmd.batchOffset = 4;
    cmd.flowDirection = 1;
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(state.firstBatchNumber, 4);
    EXPECT_EQ(state.flowDirection, 1);
    ASSERT_EQ(state.batches.size(), 2u);
    EXPECT_EQ(state.batches[0].ids, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(state.batches[1].ids, (std::vector<std::uint64_t>{7}));
    // Positions in voxel units of the structure in memory.
    const auto& p = state.batches[0].particle(2).points.back().value;
    // Particle 2 was written at 1e-6, 2e-6 and 5e-6 m; divided by the voxel length of 1e-6 m this
    // gives 1, 2 and 5.
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 2.0f);
    EXPECT_FLOAT_EQ(p[2], 5.0f);
    EXPECT_EQ(state.batches[0].particle(2).status, 32);
}

TEST_F(ParticlesLoadHostTest, AFailingFileKeepsTheBatchesBeforeItAndAnnouncesNothing)
{
    FileOptions o;
    o.tag = "TPP1";
    ParticleVis::testing::writeParticleFile("good.tpp", o, {row(1, voxel, 8)});
    // Another kind of container under a particle file's name.
    ParticleVis::testing::writeParticleFile("bad.tpp", FileOptions{"TPX9"}, {row(2, voxel, 8)});
    QSignalSpy loaded(&state, &ParticlesState::signalFileLoaded);
    LoadParticlesCmd cmd;
    cmd.mode = QStringLiteral("FileList");
    cmd.fileNames = QStringList{QStringLiteral("good.tpp"), QStringLiteral("bad.tpp")};
    EXPECT_THROW(cmd.run(), FileReadError);
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(shown, 0);
    // At least one, not exactly one: the test leaves open whether the failed file leaves a batch
    // behind. ASSERT guards the access to index 0 below.
    ASSERT_GE(state.batches.size(), 1u);
    EXPECT_EQ(state.batches[0].ids, (std::vector<std::uint64_t>{1}));
}

}  // namespace
}  // namespace tessaro
