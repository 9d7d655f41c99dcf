/*
 * Runs WaterShedCmd on small synthetic pore spaces and compares its result map, report and label
 * grids with values known from symmetry, from a ball's size or from scikit-image. Each test puts a
 * grid into TS, and run() then fills the settings store, executes the command and reads the result
 * file back. Pores are voxels with ID 0, and the voxel length is 1e-6, so one voxel has a volume
 * of 1e-18. Labels in the written grid start at 1, while the vectors in the result map start at
 * index 0.
 */
#include "modules/poreanalysis/commands/WaterShedCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tessaro {
namespace {

// Settings prefix of the command; run() stores the parameters under it.
const QString kWaterShedName = QStringLiteral("Lacuvar:WaterShed");
using Centre = std::array<int, 3>;

// Fixture that gives each test the same materials, a builder for ball-shaped pores and one way to
// run the command. The grid and the settings live in shared instances, so the order is always
// structure first, then run().
class WaterShedCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        for (int id = 0; id < 16; ++id) {
            // The material is fetched, changed in one field and stored back, so its other
            // properties stay as they are. Only ID 0 gets type 0, which matches the tests' use of
            // ID 0 as pore.
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Solid (ID 1) n^3 with pore balls (ID 0) of the given radius.
    static void balls(int n, const std::vector<Centre>& centres, int radius)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    bool inside = false;
                    for (const Centre& c : centres) {
                        const int dx = x - c[0], dy = y - c[1], dz = z - c[2];
                        // Squared integers avoid rounding, and the surface itself belongs to the
                        // ball. With no centres the loop never runs and the whole box becomes
                        // solid, which the refusal test relies on.
                        inside = inside || dx * dx + dy * dy + dz * dz <= radius * radius;
                    }
                    vg->set(x, y, z, inside ? 0 : 1);
                }
        // The statistics are gathered after the last voxel is set, so they describe the finished
        // grid, and before the move, which leaves vg null.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // False when the preparation or the run fails; the message is kept.
    bool run(const QString& extra, SettingsMap& result)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        SettingsMap given;
        // The extra text is appended behind the closed PostProcessing block, so its keys land at
        // the top level. It has to be complete lines, such as "MinimalPoreDiameter 2e-6\n".
        EXPECT_TRUE(given.readString(QStringLiteral("ResultFileName ws.tsr\nWriteVG32 true\n<PostProcessing>\n"
                                                    "<Histogram>\nHistogramMode Automatic\nHistogramXAxis Volume\n"
                                                    "HistogramYAxis RelativeCount\nNumberOfBins 4\n</Histogram>\n"
                                                    "</PostProcessing>\n") +
                                     extra));
        // The prefix must be set before the text is read, so that every key goes under the
        // command's name, and reset before the command starts.
        current.setPrefix(kWaterShedName);
        current.readString(given.toText(false, false));
        current.resetPrefix();
        WaterShedCmd cmd;
        // execute() is skipped when prepare() fails, so the message fetched next belongs to the
        // step that stopped the run.
        const bool ok = cmd.prepare(false) && cmd.execute();
        m_error = cmd.getErrorMessage();
        // On failure, result and m_report keep what an earlier run left in them; only m_error is
        // renewed each time.
        if (ok) {
            ResultInfo info(project + QStringLiteral("/ws.tsr"));
            result = info.getResultMap();
            m_report = info.getInfoPage();
        }
        return ok;
    }

    // Message of the latest run, fetched after success as well.
    QString m_error;
    // Info page of the latest successful run.
    QString m_report;
};

TEST_F(WaterShedCmdTest, OverlappingBallsGiveOnePoreEachWithHalfTheVolume)
{
    // The centres are 13 voxels apart, less than twice the radius, so the balls overlap into one
    // connected pore space. The mirror plane at (9 + 22) / 2 = 15.5 lies between two voxel layers,
    // so no voxel sits on it and an even split is possible.
    const int n = 32, radius = 7;
    balls(n, {{9, 16, 16}, {22, 16, 16}}, radius);
    // The volume is counted from the grid instead of computed from the radius, so the voxel steps
    // of the ball surface do not enter the comparison.
    const double union_ = double(TS::instance().getVG()->voxelCount(0)) * 1e-18;
    SettingsMap result;
    ASSERT_TRUE(run(QString(), result)) << m_error.toStdString();
    ASSERT_EQ(result.getInt(QStringLiteral("NumberOfPores")), 2);
    const std::vector<double> volumes = result.getDoubleVector(QStringLiteral("PoreVolume"));
    ASSERT_EQ(volumes.size(), 2u);
    // The structure is mirror-symmetric about x = 15.5: each basin holds half.
    for (double v : volumes)
        EXPECT_NEAR(v, union_ / 2, 0.03 * union_ / 2);
    // The tolerance is a millionth of one voxel volume, so even a single pore voxel left out of
    // both basins fails.
    EXPECT_NEAR(volumes[0] + volumes[1], union_, 1e-24);
    EXPECT_EQ(result.getIntVector(QStringLiteral("PoreIndex")), (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(m_report.startsWith(QStringLiteral("Number of Pores: 2<h3>The Pore Volume: </h3>")));

    // The label grid numbers every pore voxel with its pore, solid 0.
    VG32 labels(project + QStringLiteral("/ws/ws.leS"));
    ASSERT_EQ(labels.nx(), n);
    // Slot 0 collects the solid, slots 1 and 2 the pores.
    std::array<double, 3> counted{};
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const unsigned l = labels.get(x, y, z);
                // This has to be an ASSERT: a larger label would index past the end of counted
                // below.
                ASSERT_LE(l, 2u);
                // The two conditions must agree in both directions, so a pore voxel on the border
                // between two basins needs a label as well.
                EXPECT_EQ(l == 0, TS::instance().getVG()->get(x, y, z) == 1);
                counted[l] += 1e-18;
            }
    // Label k belongs to entry k - 1 of the volume vector.
    EXPECT_NEAR(counted[1], volumes[0], 1e-24);
    EXPECT_NEAR(counted[2], volumes[1], 1e-24);
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/ws/pores.tst")));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/ws/ws.t32")));
}

// Three overlapping balls of different radii against the watershed of
// scikit-image on the negated exact distance map, seeded at the centres.
TEST_F(WaterShedCmdTest, BasinVolumesMatchAScikitImageWatershed)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    const int n = 40;
    // The Python script repeats these centres and the edge length 40, so they have to be changed
    // together. The radii reach it only through the raw file.
    const std::vector<Centre> centres = {{11, 14, 20}, {24, 14, 20}, {18, 26, 20}};
    const int radii[3] = {8, 7, 6};
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    std::vector<unsigned char> raw(std::size_t(n) * n * n, 0);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                bool inside = false;
                for (int b = 0; b < 3; ++b) {
                    const int dx = x - centres[b][0], dy = y - centres[b][1], dz = z - centres[b][2];
                    inside = inside || dx * dx + dy * dy + dz * dz <= radii[b] * radii[b];
                }
                vg->set(x, y, z, inside ? 0 : 1);
                // Here 1 marks a pore, the reverse of the grid's IDs. x runs fastest and z
                // slowest, as the script's reshape expects when it indexes [z, y, x]: voxel (1, 2,
                // 3) goes to 1 + 40 * (2 + 40 * 3) = 4881.
                raw[std::size_t(x + n * (y + n * z))] = inside ? 1 : 0;
            }
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    {
        // The inner scope closes the file, and so flushes it, before Python opens it. The relative
        // name works because the child process inherits the working directory.
        QFile f(QStringLiteral("pores.raw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(raw.data()), qint64(raw.size()));
    }
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
import numpy as np
try:
    from scipy import ndimage
    from skimage.segmentation import watershed
except ImportError:
    sys.exit(3)
n = 40
pore = np.fromfile('pores.raw', dtype=np.uint8).reshape(n, n, n).astype(bool)
dist = ndimage.distance_transform_edt(pore)
markers = np.zeros(pore.shape, dtype=np.int32)
for k, (x, y, z) in enumerate([(11, 14, 20), (24, 14, 20), (18, 26, 20)]):
    markers[z, y, x] = k + 1
labels = watershed(-dist, markers, mask=pore)
print(' '.join(str(int((labels == k).sum())) for k in (1, 2, 3)))
)")});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The script exits with 3 only when scipy or skimage cannot be imported, which skips the test.
    // Any other non-zero code counts as a failure.
    if (python.exitCode() == 3)
        GTEST_SKIP() << "python3 scipy or scikit-image is not installed";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 3);

    SettingsMap result;
    ASSERT_TRUE(run(QString(), result)) << m_error.toStdString();
    ASSERT_EQ(result.getInt(QStringLiteral("NumberOfPores")), 3);
    const std::vector<double> volumes = result.getDoubleVector(QStringLiteral("PoreVolume"));
    VG32 labels(project + QStringLiteral("/ws/ws.leS"));
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        // The command may number the pores in another order than the script's markers, so the
        // label at each ball centre finds the matching volume. The lower bound also keeps pore - 1
        // from wrapping around in unsigned arithmetic.
        const unsigned pore = labels.get(centres[b][0], centres[b][1], centres[b][2]);
        ASSERT_GE(pore, 1u);
        ASSERT_LE(pore, 3u);
        const double reference = expected[b].toDouble() * 1e-18;
        EXPECT_NEAR(volumes[pore - 1], reference, 0.04 * reference);
    }
}

TEST_F(WaterShedCmdTest, SingleBallGivesItsEquivalentDiameter)
{
    balls(24, {{12, 12, 12}}, 8);
    SettingsMap result;
    // The limit of 2e-6 is well below the ball's diameter of 16e-6, so the pore has to survive it.
    ASSERT_TRUE(run(QStringLiteral("MinimalPoreDiameter 2e-6\n"), result)) << m_error.toStdString();
    ASSERT_EQ(result.getInt(QStringLiteral("NumberOfPores")), 1);
    const std::vector<double> d = result.getDoubleVector(QStringLiteral("EquivalentDiameter"));
    ASSERT_EQ(d.size(), 1u);
    // Radius 8 at a voxel length of 1e-6 means a diameter of 16e-6. The 2 percent allow for the
    // difference between the voxel ball and a true sphere.
    EXPECT_NEAR(d[0], 16e-6, 0.02 * 16e-6);
    // With a single pore, the mean, the minimum and the maximum must coincide.
    const double v = result.getDouble(QStringLiteral("MeanPoreVolume"));
    EXPECT_DOUBLE_EQ(result.getDouble(QStringLiteral("MinimalPoreVolume")), v);
    EXPECT_DOUBLE_EQ(result.getDouble(QStringLiteral("MaximalPoreVolume")), v);
    // The mean is stored with ten significant digits.
    EXPECT_NEAR(d[0], std::cbrt(6 * v / M_PI), 1e-9 * d[0]);
}

// 32 separate pores: in "pores.tst" the pores past 15 cycle through the IDs
// 1..15, so that every pore shows as a pore colour and the solid stays 0.
TEST_F(WaterShedCmdTest, PoresPastFifteenCycleThroughTheDisplayIDs)
{
    auto vg = std::make_unique<VG>();
    vg->resize(16, 16, 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A centre voxel with its six neighbours in every 4^3 cell.
                const int dx = x % 4 - 2, dy = y % 4 - 2, dz = z % 4 - 2;
                // In each cell the centre is at 2 and its neighbours reach 1 and 3, so layer 0
                // stays solid and keeps adjacent pores apart. The box holds 4 * 4 * 2 = 32 cells.
                vg->set(x, y, z, dx * dx + dy * dy + dz * dz <= 1 ? 0 : 1);
            }
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap result;
    ASSERT_TRUE(run(QString(), result)) << m_error.toStdString();
    ASSERT_EQ(result.getInt(QStringLiteral("NumberOfPores")), 32);

    VG32 labels(project + QStringLiteral("/ws/ws.leS"));
    const std::unique_ptr<VG> shown = VolumeFileTST(project + QStringLiteral("/ws/pores.tst")).readVG();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->nx(), 16);
    // Collects every display ID seen under a label. Comparing with a one-element set later proves
    // that a pore has the same ID throughout.
    std::map<unsigned, std::set<int>> idsOfLabel;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                idsOfLabel[labels.get(x, y, z)].insert(shown->get(x, y, z));
    // 32 pores plus label 0 for the solid.
    ASSERT_EQ(idsOfLabel.size(), 33u);
    // Labels up to 15 keep their own number; the later ones expected here follow label % 15 + 1,
    // so 16 gives 2, 30 gives 1 and 32 gives 3.
    const std::pair<unsigned, int> expected[] = {{0, 0}, {1, 1}, {15, 15}, {16, 2}, {30, 1}, {31, 2}, {32, 3}};
    for (const auto& [label, id] : expected)
        EXPECT_EQ(idsOfLabel[label], std::set<int>{id}) << label;
}

TEST_F(WaterShedCmdTest, RefusesMissingPoresAndNegativeDiameters)
{
    balls(8, {}, 0);
    SettingsMap result;
    EXPECT_FALSE(run(QString(), result));
    EXPECT_EQ(m_error, "Geometry does not contain any pores.");
    // The output directory exists although the run was refused.
    EXPECT_TRUE(QFileInfo(project + QStringLiteral("/ws")).isDir());

    // This grid does contain a pore, so the refusal can only come from the negative diameter.
    balls(8, {{4, 4, 4}}, 2);
    EXPECT_FALSE(run(QStringLiteral("MinimalPoreDiameter -1e-6\n"), result));
    EXPECT_EQ(m_error, "The minimal pore diameter is not allowed to be negative.");

    TS::instance().deleteVG();
    EXPECT_FALSE(run(QString(), result));
    EXPECT_EQ(m_error, "No geometry in memory to analyze.");
}

TEST_F(WaterShedCmdTest, PostProcessingRebinsWithTheTwinsSettings)
{
    balls(32, {{9, 16, 16}, {22, 16, 16}}, 7);
    SettingsMap result;
    ASSERT_TRUE(run(QString(), result)) << m_error.toStdString();

    // A second command object does the post-processing, so nothing but the result map carries over
    // from the first run.
    WaterShedCmd twin;
    twin.setPostProcessingMode();
    EXPECT_EQ(twin.getName(), "Lacuvar:WaterShed:PostProcessing");
    SettingsMap parameters;
    // Here the Histogram block is at the top level, while run() nests it in PostProcessing. Both
    // the axis and the bin count differ from the first run, so leftovers of its four volume bins
    // would be noticed.
    ASSERT_TRUE(parameters.readString("PostProcessingFile ws.tsr\n<Histogram>\nHistogramMode Automatic\n"
                                      "HistogramXAxis Diameter\nHistogramYAxis RelativeCount\nNumberOfBins 1\n"
                                      "</Histogram>\n"));
    ASSERT_TRUE(twin.readPostProcessingParameters(parameters));
    SettingsMap post;
    QString report;
    ASSERT_TRUE(twin.postProcess(result, post, report));
    EXPECT_EQ(post.getString(QStringLiteral("Plots:Plot1:XAxisLabel")), "Equivalent Diameter");
    EXPECT_EQ(post.getString(QStringLiteral("Plots:Plot1:XAxisUnit")), "m");
    // One bin holds both pores.
    EXPECT_EQ(post.getDoubleVector(QStringLiteral("Plots:Plot1:Graph1:YValues")), (std::vector<double>{1.0}));
    // This looks into result, not post: postProcess also updates the map it was given, and one bin
    // leaves one lower bound.
    EXPECT_EQ(result.getDoubleVector(QStringLiteral("PostProcessing:MinDiameter")).size(), 1u);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Number of Pores: 2")));
}

}  // namespace
}  // namespace tessaro
