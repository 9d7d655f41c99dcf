/*
 * Tests the curvature estimate for fibres whose curvature is known in advance: a voxel ring and a
 * polygon that nearly follows a circle. The command takes one of two routes, thinning the voxel
 * structure to a skeleton or, with useTAD, writing the fibre objects to a file; either way the
 * tests read the values from curvature.txt in the result folder. Structure, objects and the TAD
 * state that links them live in TS, so they are set before a run and cleared after each test. The
 * last test covers the preconditions and the parameter block.
 */
#include "modules/statistics/commands/FiberCurvatureEstimatorCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace tessaro {
namespace {

// Voxel edge length in metres. It turns radii in voxels into curvatures per metre: 20 voxels are
// 20e-6 m, so the ring has curvature 50000.
constexpr double kCurvatureVoxel = 1e-6;

class FiberCurvatureEstimatorCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // The objects are cleared along with the structure, as both stay in TS beyond the test.
        TS::instance().clearTAD();
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    // A torus in the xy plane: a ring fibre of centre-line radius R and
    // tube radius r (voxels), centred in an n x n x 16 box.
    static void ring(int n, double R, double r)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, 16);
        const double c = n / 2.0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // Distances are measured from voxel centres, hence the 0.5. The box is 16
                    // voxels high, so the ring lies around its middle at z = 8.
                    const double dx = x + 0.5 - c, dy = y + 0.5 - c, dz = z + 0.5 - 8.0;
                    // q is the distance from the centre line within the plane. Together with dz it
                    // gives the distance from the tube axis, which must not exceed r.
                    const double q = std::hypot(dx, dy) - R;
                    if (q * q + dz * dz <= r * r)
                        vg->set(x, y, z, 1);
                }
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kCurvatureVoxel);
    }

    // The "key value" lines of the script's result text.
    std::map<QString, double> readCurvature(const QString& folder)
    {
        std::map<QString, double> values;
        QFile file(project + "/" + folder + "/curvature.txt");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
        QTextStream in(&file);
        while (!in.atEnd()) {
            // Only lines with exactly two words are taken, so text and longer rows are skipped. A
            // key that is absent reads as 0 through the map's index operator, and the comparisons
            // then fail.
            const QStringList words = in.readLine().split(' ');
            if (words.size() == 2)
                values[words[0]] = words[1].toDouble();
        }
        return values;
    }
};

TEST_F(FiberCurvatureEstimatorCmdTest, SkeletonOfARingGivesTheInverseRingRadius)
{
    ring(64, 20.0, 3.0);
    // An object is placed in memory although this run works on the voxels, so that the test can
    // see the state change from 0 to 2 once the structure has been thinned.
    auto objects = std::vector<std::unique_ptr<BaseTAD>>();
    objects.push_back(std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1e-6)));
    TS::instance().setTADObjects(std::move(objects));
    TS::instance().setTADState(0);
    const std::uint64_t before = TS::instance().getVG()->voxelCount(-1);

    FiberCurvatureEstimatorCmd cmd;
    cmd.setResultFileName("Ring.tsr");
    cmd.fiberDiameter = 6e-6;
    cmd.generateReport = true;
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run());

    // Thinned in place to a one-voxel ring; the objects are gone.
    const std::uint64_t after = TS::instance().getVG()->voxelCount(-1);
    // The tube has about 2 * pi^2 * 20 * 9 = 3550 voxels, while its centre line is about 126 long,
    // so a one-voxel ring is far below a tenth.
    EXPECT_LT(after, before / 10);
    // A voxel path has steps of different length, so its voxel count only roughly matches the
    // circumference; 40 percent allows about 75 to 176 voxels.
    EXPECT_NEAR(double(after), 2 * std::numbers::pi * 20.0, 0.4 * 2 * std::numbers::pi * 20.0);
    EXPECT_EQ(TS::instance().getTADState(), 2);

    std::map<QString, double> result = readCurvature("Ring");
    EXPECT_EQ(result["NumberOfChains"], 1.0);
    // Skeleton points sit on the voxel grid, so the curvature is accepted within 15 percent of
    // 50000 per metre.
    EXPECT_NEAR(result["MeanCurvature"], 1.0 / (20.0 * kCurvatureVoxel), 0.15 / (20.0 * kCurvatureVoxel));
    QFile text(project + "/Ring/curvature.txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("\nChain1 "));
}

TEST_F(FiberCurvatureEstimatorCmdTest, ObjectFileOfAPolygonGivesItsCurvatureAndKeepsTheStructure)
{
    ring(64, 20.0, 3.0);
    const std::uint64_t before = TS::instance().getVG()->voxelCount(-1);
    // A regular 24-gon of circumradius 20 µm: turning angle 2π/24 over a
    // side of 2 R sin(π/24), so the curvature is (π/12) / (40e-6 sin(π/24)).
    auto fibre = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1e-6));
    // Object coordinates are in metres: 32e-6 is the middle of the 64 voxel box, and 8e-6 the
    // middle of its height.
    const double R = 20e-6, c = 32e-6;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * std::numbers::pi * i / 24, b = 2 * std::numbers::pi * (i + 1) / 24;
        // Each segment starts where the one before it ended, and the last one returns to the
        // starting point.
        fibre->addSegment(Vec3<double>(c + R * std::cos(a), c + R * std::sin(a), 8e-6),
                          Vec3<double>(c + R * std::cos(b), c + R * std::sin(b), 8e-6));
    }
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(fibre));
    TS::instance().setTADObjects(std::move(objects));
    TS::instance().setTADMaterialIDs({1});
    TS::instance().setTADState(0);

    FiberCurvatureEstimatorCmd cmd;
    cmd.setResultFileName("FibreCurv.tsr");
    cmd.useTAD = true;
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run());
    EXPECT_TRUE(QFileInfo::exists(project + "/FibreCurv/structure.tad"));
    // On the object route the voxels are only kept, not thinned, so the count is unchanged.
    EXPECT_EQ(TS::instance().getVG()->voxelCount(-1), before);
    std::map<QString, double> result = readCurvature("FibreCurv");
    // This gives about 50143 per metre, slightly above the circle's 50000. The input is exact
    // geometry, so the tolerance is far tighter than for the skeleton.
    const double expected = (std::numbers::pi / 12) / (2 * R * std::sin(std::numbers::pi / 24));
    EXPECT_NEAR(result["MeanCurvature"], expected, 1e-6 * expected);
    // Curvature is taken where two consecutive segments meet: 24 segments have 23 such joints, and
    // the closing point is not counted.
    EXPECT_EQ(result["NumberOfPoints"], 23.0);
}

TEST_F(FiberCurvatureEstimatorCmdTest, PreconditionsAndParameterBlock)
{
    struct Case {
        bool structure;
        int tadState;
        bool useTAD;
        const char* message;
    };
    // An empty message marks the cases that must pass. State 1 is refused as not matching and
    // state 2 as having no objects, but state 2 is accepted when useTAD is off.
    for (const Case& c : {Case{false, 2, false, "You need a structure in memory to do this."},
                          Case{true, 1, true, "The TAD data in memory does not match the voxel structure."},
                          Case{true, 2, true, "No TAD data in memory to do this."}, Case{true, 2, false, ""},
                          Case{true, 0, true, ""}}) {
        TS::instance().deleteVG();
        if (c.structure)
            ring(16, 4.0, 1.0);
        // Set after the structure is placed, so the state under test is the last thing written
        // before the check.
        TS::instance().setTADState(c.tadState);
        FiberCurvatureEstimatorCmd cmd;
        cmd.useTAD = c.useTAD;
        EXPECT_EQ(cmd.checkPreconditions(), QString(c.message).isEmpty()) << c.message;
        EXPECT_EQ(cmd.getErrorMessage(), c.message);
    }

    // Values that differ from a plain start are written and read into a second command. useTAD is
    // left alone and must come back false.
    FiberCurvatureEstimatorCmd written;
    written.setResultFileName("c.tsr");
    written.fiberDiameter = 1.5e-5;
    written.generateReport = true;
    SettingsMap map;
    written.writeParameters(map);
    FiberCurvatureEstimatorCmd read;
    read.readParameters(map);
    EXPECT_EQ(read.getResultFileName(), "c.tsr");
    EXPECT_EQ(read.fiberDiameter, 1.5e-5);
    EXPECT_TRUE(read.generateReport);
    EXPECT_FALSE(read.useTAD);
}

}  // namespace
}  // namespace tessaro
