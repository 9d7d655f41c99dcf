#include "modules/statistics/commands/IdentifyFibersCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/SessionMacro.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/tadfile/TadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

constexpr double kFibreVoxel = 1e-6;

class IdentifyFibersCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    // Cylinders of the given material along x, radius in voxels, centred at
    // (y, z) in voxel coordinates.
    static void cylinders(int nx, int ny, int nz, double radius, const std::vector<std::array<double, 3>>& list,
                          double h = kFibreVoxel)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    for (const auto& c : list) {
                        const double dy = y + 0.5 - c[0], dz = z + 0.5 - c[1];
                        if (dy * dy + dz * dz <= radius * radius)
                            vg->set(x, y, z, static_cast<unsigned char>(c[2]));
                    }
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), h);
    }

    SettingsMap runCmd(IdentifyFibersCmd& cmd)
    {
        cmd.setResultFileName("fibres.tsr");
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(project + "/fibres.tsr").getResultMap();
    }

    int objectsIn(const QString& tad)
    {
        TadFile file(project + "/fibres/" + tad);
        EXPECT_TRUE(file.open(1, 0)) << file.getErrorMessage().toStdString();
        return file.numberOfObjects();
    }
};

TEST_F(IdentifyFibersCmdTest, MinimumImageDistanceAndPeriodicStepRules)
{
    IdentifyFibersCmd cmd;
    cmd.setExtents(100, 10, 8, 1.0);
    using P = IdentifyFibersCmd::Point;
    struct Case {
        P a, b;
        double distance;
    };
    // On every axis, periodic or not: nx - 1 apart is one voxel apart.
    for (const Case& c : {Case{{0, 0, 0}, {99, 0, 0}, 1.0}, Case{{0, 0, 0}, {16, 0, 0}, 16.0},
                          Case{{0, 0, 0}, {0, 9, 7}, std::sqrt(2.0)}, Case{{3, 2, 1}, {6, 6, 1}, 5.0},
                          Case{{10, 0, 0}, {60, 0, 0}, 50.0}, Case{{10, 0, 0}, {61, 0, 0}, 49.0}})
        EXPECT_DOUBLE_EQ(cmd.pointDistance(c.a, c.b), c.distance) << c.b[0] << "," << c.b[1] << "," << c.b[2];

    struct Step {
        P a, b;
        Vec3<double> direction;
    };
    const double s = 1.0 / std::sqrt(2.0);
    for (const Step& c : {Step{{5, 5, 5}, {6, 5, 5}, {1, 0, 0}}, Step{{5, 5, 5}, {4, 6, 5}, {-s, s, 0}},
                          // Across the face: the wrapped neighbour lies on the other side.
                          Step{{0, 5, 5}, {99, 5, 5}, {-1, 0, 0}}, Step{{99, 5, 5}, {0, 5, 5}, {1, 0, 0}},
                          Step{{5, 5, 5}, {5, 5, 5}, {0, 0, 0}}}) {
        const Vec3<double> d = cmd.stepDirection(c.a, c.b);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(d[i], c.direction[i], 1e-15);
    }
}

TEST_F(IdentifyFibersCmdTest, FibreChainExtendsAtItsEndsAndStaysWholeAcrossAPeriodicFace)
{
    IdentifyFibersCmd cmd;
    cmd.setExtents(40, 40, 40, 2.0);
    std::array<double, 9> tensor{};

    // One segment: extended by e at its start only.
    std::deque<IdentifyFibersCmd::Point> one{{2, 5, 5}, {22, 5, 5}};
    auto fibre = cmd.makeFiber(one, 3.0, tensor);
    ASSERT_EQ(fibre->numberOfSegments(), 1);
    std::vector<Vec3<double>> p = fibre->getPoints();
    EXPECT_NEAR(p.front().x, 5.0 - 3.0, 1e-12);
    EXPECT_NEAR(p.back().x, 45.0, 1e-12);
    EXPECT_TRUE(one.empty());
    EXPECT_DOUBLE_EQ(tensor[0], 1.0);

    // Two segments across the x face: 38 -> 2 is a step of 4 voxels forward,
    // and the last segment grows by e at its end.
    tensor = {};
    std::deque<IdentifyFibersCmd::Point> across{{30, 5, 5}, {38, 5, 5}, {2, 5, 5}};
    fibre = cmd.makeFiber(across, 1.0, tensor);
    ASSERT_EQ(fibre->numberOfSegments(), 2);
    p = fibre->getPoints();
    EXPECT_NEAR(p[0].x, 61.0 - 1.0, 1e-12);
    EXPECT_NEAR(p[1].x, 77.0, 1e-12);
    EXPECT_NEAR(p[2].x, 85.0 + 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(tensor[0], 2.0);
    EXPECT_DOUBLE_EQ(tensor[4] + tensor[8], 0.0);

    // A repeated point adds no segment without direction; the pair after it
    // is the last one, so the fibre grows at its end, not at its start.
    tensor = {};
    std::deque<IdentifyFibersCmd::Point> repeated{{4, 4, 4}, {4, 4, 4}, {4, 4, 20}};
    fibre = cmd.makeFiber(repeated, 2.0, tensor);
    ASSERT_EQ(fibre->numberOfSegments(), 1);
    p = fibre->getPoints();
    EXPECT_NEAR(p.front().z, 9.0, 1e-12);
    EXPECT_NEAR(p.back().z, 41.0 + 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(tensor[8], 1.0);
}

// A ridge of value 4 along x at (y, z) = (2, 2), the rest of a 3 x 3 core
// at 1 and a pore shell around it; maxima at x = 40 and x = 60.
// The ridge falls off behind the seed and forks once ahead of it.
TEST_F(IdentifyFibersCmdTest, WalkJoinsASecondMaximumOnItsRidgeAndKeepsPointsApart)
{
    constexpr int nx = 80, n = 5;
    auto vg = std::make_unique<VG>();
    vg->resize(nx, n, n);
    NewDistanceMap<unsigned char> map(1);
    map.resize(nx, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < nx; ++x) {
                const bool pore = y == 0 || z == 0 || y == n - 1 || z == n - 1;
                // The inverted structure: pore voxels are non-zero.
                vg->set(x, y, z, pore ? 1 : 0);
                map.set(x, y, z, pore ? 0 : (y == 2 && z == 2 ? 4 : 1));
            }
    map.set(39, 2, 2, 3);
    // A side branch as deep as the ridge, met before the straight step in
    // visiting order: the previous direction must keep the walk straight.
    map.set(51, 1, 2, 4);
    TS::instance().setVG(std::move(vg), 1.0);

    IdentifyFibersCmd cmd;
    cmd.setExtents(nx, n, n, 1.0);
    cmd.xs = {40, 60};
    cmd.ys = {2, 2};
    cmd.zs = {2, 2};
    std::unique_ptr<VG32> labels = cmd.makeLabelGrid(cmd.colours);
    EXPECT_EQ(cmd.colours, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(labels->get(40, 2, 2), 3u);
    EXPECT_EQ(labels->get(60, 2, 2), 4u);
    EXPECT_EQ(labels->get(0, 0, 0), 1u);
    EXPECT_EQ(labels->get(5, 1, 3), 0u);

    // Pass 0 runs to x = 79, keeping 56 and 72 (16 apart) and replacing the
    // last kept point by its end; pass 1 runs back to x = 0, puts 24 and 8 in
    // front and replaces 8 by its end.
    std::deque<IdentifyFibersCmd::Point> points = cmd.walk(0, map, 2, 4, *labels);
    const std::deque<IdentifyFibersCmd::Point> expected{{0, 2, 2}, {24, 2, 2}, {40, 2, 2}, {56, 2, 2}, {79, 2, 2}};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(cmd.xs, std::vector<std::int32_t>{40});
    EXPECT_EQ(cmd.colours, std::vector<std::int32_t>{3});

    IdentifyFibersCmd::clearVisited(*labels);
    IdentifyFibersCmd::clearPore(*labels);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < nx; ++x)
                EXPECT_EQ(labels->get(x, y, z), y == 2 && z == 2 ? 3u : 0u) << x << "," << y << "," << z;
}

TEST_F(IdentifyFibersCmdTest, StraightCylindersGiveTheirRadiusAndAxialTensor)
{
    // Two solid materials: both count as fibre.
    cylinders(64, 28, 28, 4.0, {{7, 7, 1}, {21, 7, 1}, {7, 21, 3}, {21, 21, 3}});
    const std::uint64_t solid = TS::instance().getVG()->voxelCount(-1);
    IdentifyFibersCmd cmd;
    EXPECT_EQ(cmd.modifiesStructure(), 1);
    SettingsMap r = runCmd(cmd);
    EXPECT_NEAR(r.getDouble("FiberRadius"), 4 * kFibreVoxel, 0.5 * kFibreVoxel);
    const std::vector<double> t = r.getDoubleVector("OrientationTensor");
    ASSERT_EQ(t.size(), 9u);
    // Each walk ends by wandering from the ridge to the surface; that last
    // short segment counts as much as a long one, so the axis holds about 0.85.
    EXPECT_GE(t[0], 0.8);
    EXPECT_NEAR(t[0] + t[4] + t[8], 1.0, 1e-9);
    EXPECT_NEAR(t[1], t[3], 1e-9);
    EXPECT_EQ(objectsIn("fibres.tad"), 4);

    // The solid structure as 0/1, and the ridge labels as the new structure.
    {
        VolumeFileTST geometry(project + "/fibres/fibres_geometry.tst");
        const std::unique_ptr<VG> read = geometry.readVG();
        ASSERT_TRUE(read);
        read->gatherStatistics();
        EXPECT_EQ(read->voxelCount(1), solid);
        EXPECT_EQ(read->voxelCount(-1), solid);
    }
    double h = 0;
    VG32 labels(project + "/fibres/fibres.t32", h);
    ASSERT_TRUE(labels.hasData());
    const VG& ridge = *TS::instance().getVG();
    std::uint64_t ridgeVoxels = 0;
    for (int z = 0; z < 28; ++z)
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 64; ++x) {
                const unsigned l = labels.get(x, y, z);
                EXPECT_TRUE(l == 0 || l >= 3);
                EXPECT_EQ(ridge.get(x, y, z), l < 16 ? l : l % 15 + 1);
                ridgeVoxels += l != 0;
            }
    EXPECT_GE(ridgeVoxels, 4u * 64u);
    EXPECT_TRUE(QFileInfo::exists(project + "/fibres/fibres_difference.tst"));
    EXPECT_TRUE(QFileInfo::exists(project + "/fibres/fibres.leS"));
}

// The run replaces the structure by its ridge labels; the executor takes
// the undo backup first, so the session's undo brings the fibres back.
TEST_F(IdentifyFibersCmdTest, UndoAfterTheMacroRunRestoresTheLoadedFibres)
{
    static const CmdTableEntry identify[] = {
        {"Substrel:IdentifyFibers", [] { return static_cast<Cmd*>(new IdentifyFibersCmd); }, false}};
    addGeneralCommands();
    addCommandTable(identify, std::size(identify));
    for (const char* suffix : {"tst", "tad"})
        QFile::remove(undoBackupFile(QString::fromLatin1(suffix)));
    cylinders(40, 20, 20, 4.0, {{10, 10, 1}});
    {
        VolumeFileTST file(project + "/cylinder.tst");
        ASSERT_TRUE(file.writeStructure(*TS::instance().getVG(), kFibreVoxel));
    }
    TS::instance().deleteVG();

    SessionMacro session;
    const auto run = [](const QString& text) {
        CmdQueue queue;
        queue.parse(text, Release2017, 0);
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    };
    run("Tessaro:LoadFile {\n  FileName cylinder.tst\n}\n");
    const std::uint32_t loaded = TS::instance().getStructureHash();
    const std::uint64_t solid = TS::instance().getVG()->voxelCount(1);
    run("Substrel:IdentifyFibers {\n  MinimalDiameter 0\n  FileName Fibres.tsr\n  PeriodicX false\n"
        "  PeriodicY false\n  PeriodicZ false\n}\n");
    ASSERT_TRUE(QFileInfo::exists(project + "/Fibres.tsr"));
    ASSERT_NE(TS::instance().getStructureHash(), loaded) << "the ridge labels replace the fibres";
    ASSERT_TRUE(session.isUndoEnabled());

    session.undo();
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_EQ(TS::instance().getStructureHash(), loaded);
    EXPECT_EQ(TS::instance().getVG()->voxelCount(1), solid);
    session.redo();
    EXPECT_NE(TS::instance().getStructureHash(), loaded);
}

TEST_F(IdentifyFibersCmdTest, RunsRepeatTheirFibres)
{
    const auto runOnce = [this](const QString& name) {
        cylinders(48, 20, 20, 3.0, {{10, 10, 1}});
        IdentifyFibersCmd cmd;
        cmd.setResultFileName(name + ".tsr");
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        QFile file(project + "/" + name + "/" + name + ".tad");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The header carries the time of writing; the objects follow it.
        const QByteArray text = file.readAll();
        return text.mid(text.indexOf("NumberOfObjects"));
    };
    const QByteArray first = runOnce("first");
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, runOnce("second"));
}

// The skeletonization level stays open over the radius fit and the object
// file, and is closed when the run ends.
TEST_F(IdentifyFibersCmdTest, SkeletonizationLevelSpansTheFitAndTheObjectFile)
{
    struct LevelAtLines : ILogCall
    {
        LevelAtLines()
        {
            LoggerPriv::instance().setCallbacksEnabled(true);
            id = addLogCallback(this);
        }
        ~LevelAtLines() { removeLogCallback(id); }
        void call(const char* text) override
        {
            const std::string line(text);
            const ProgressData& progress = ProgressData::instance();
            const QString top = progress.levelCount() > 0 ? progress.level(progress.levelCount() - 1).title
                                                          : QString();
            if (line.find("rMin = ") != std::string::npos)
                atFit = top;
            // The object file logs each object's index as "%d, ".
            else if (line.size() >= 3 && line.compare(line.size() - 3, 3, "0, ") == 0)
                atObjects = top;
        }
        int id = 0;
        QString atFit = "none";
        QString atObjects = "none";
    };
    cylinders(24, 12, 12, 2.5, {{6, 6, 1}});
    const int levels = ProgressData::instance().levelCount();
    IdentifyFibersCmd cmd;
    {
        LevelAtLines capture;
        runCmd(cmd);
        EXPECT_EQ(capture.atFit, "Skeletonization");
        EXPECT_EQ(capture.atObjects, "Skeletonization");
    }
    EXPECT_EQ(ProgressData::instance().levelCount(), levels);
}

TEST_F(IdentifyFibersCmdTest, TooLargeMinimalDiameterSeedsNoFibre)
{
    cylinders(24, 16, 16, 3.0, {{8, 8, 1}});
    IdentifyFibersCmd cmd;
    cmd.minimalDiameter = 20 * kFibreVoxel;
    SettingsMap r = runCmd(cmd);
    // The pore voxels make the smallest distance 0, so e = 0.
    EXPECT_EQ(r.getDouble("FiberRadius"), 0.0);
    EXPECT_TRUE(std::isnan(r.getDoubleVector("OrientationTensor").at(0)));
    EXPECT_EQ(objectsIn("fibres.tad"), 0);
}

// A file that cannot be written fails the run with its name, instead of a
// run that reports success with its files missing.
TEST_F(IdentifyFibersCmdTest, UnwritableFileFailsTheRunNamingIt)
{
    for (const char* blocked : {"fibres_geometry.tst", "fibres.t32", "fibres.tad"}) {
        cylinders(24, 16, 16, 3.0, {{8, 8, 1}});
        QDir().mkpath(project + "/fibres/" + blocked + "/inside");
        IdentifyFibersCmd cmd;
        cmd.setResultFileName("fibres.tsr");
        EXPECT_FALSE(cmd.run()) << blocked;
        EXPECT_TRUE(cmd.getErrorMessage().contains(blocked)) << cmd.getErrorMessage().toStdString();
        EXPECT_FALSE(QFileInfo::exists(project + "/fibres.tsr")) << blocked;
        QDir(project + "/fibres/" + blocked).removeRecursively();
    }
}

TEST_F(IdentifyFibersCmdTest, RefusesWhatItCannotAnalyse)
{
    struct Case {
        bool structure;
        double h;
        double diameter;
        const char* message;
    };
    for (const Case& c : {Case{false, 1e-6, 0.0, "No vg in memory to analyze."},
                          Case{true, 1e-6, -1e-6, "The minimal pore diameter can not be negative."},
                          Case{true, 0.0, 0.0, "The voxel length of the structure must be positive."}}) {
        TS::instance().deleteVG();
        if (c.structure)
            cylinders(8, 8, 8, 2.0, {{4, 4, 1}}, c.h);
        IdentifyFibersCmd cmd;
        cmd.minimalDiameter = c.diameter;
        EXPECT_FALSE(cmd.checkPreconditions());
        EXPECT_EQ(cmd.getErrorMessage(), c.message);
    }

    SettingsMap map;
    IdentifyFibersCmd written;
    written.minimalDiameter = 2.5e-6;
    written.periodic = {true, false, true};
    written.setResultFileName("x.tsr");
    written.writeParameters(map);
    IdentifyFibersCmd read;
    read.readParameters(map);
    EXPECT_EQ(read.minimalDiameter, 2.5e-6);
    EXPECT_EQ(read.periodic, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(read.getResultFileName(), "x.tsr");
}

}  // namespace
}  // namespace tessaro
