/*
 * Tests the chord length command against counts obtained independently: by hand, by a plain loop
 * over a ray caster, by numpy, and by the exponential law for random spheres. The fixture stores a
 * structure in TS, fills the shared settings with defaults plus overrides, runs the command and
 * reads histograms, report and plot data back from the result file. Histogram vectors are indexed
 * by chord length in steps along the direction, with bin 0 holding the infinite chords. Other
 * tests stop at the prepare step, call the fraction routine directly, or rebuild plots from a
 * stored result without a new run.
 */
#include "modules/poreanalysis/commands/ChordLengthCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "core/testsupport/TestDir.h"
#include "modules/poreanalysis/ChordRayCaster.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace tessaro {
namespace {

const QString kName = QStringLiteral("Lacuvar:ChordLengthDistribution");
// Voxel length given to TS with each structure; results are in metres, so expected lengths are
// step counts times this value.
const double kVoxel = 1e-6;

using Fill = std::function<int(int, int, int)>;

class ChordLengthRunTest : public testing::ProjectTest
{
protected:
    // The structure lives in the TS singleton and would otherwise remain there for the next test.
    void TearDown() override { TS::instance().deleteVG(); }

    // Calls fill for each voxel with x running fastest, which is also the order of the flat arrays
    // that some tests index. The values are narrowed to unsigned char, so fill has to return small
    // material IDs.
    static void structure(int nx, int ny, int nz, const Fill& fill)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(fill(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kVoxel);
    }

    // Clears the shared settings and writes defaults that enable no direction, so each test must
    // switch on the ones it wants. The overrides come last and replace defaults under the same
    // key.
    static void parameters(const std::vector<std::pair<QString, QString>>& values)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("ChordMaterialID"), 1);
        current.put(QStringLiteral("FileName"), QStringLiteral("chords.tsr"));
        current.put(QStringLiteral("Fractions"), std::vector<double>{10, 50, 90}, QStringLiteral("%"));
        current.put(QStringLiteral("PerVoxelChordLengthMode"), QStringLiteral("disabled"));
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
    }

    // Runs the whole command and keeps the report and plot data in members for later checks. A
    // failing step is recorded but does not end the test, because the function returns a value and
    // so cannot use ASSERT macros.
    SettingsMap run(const std::vector<std::pair<QString, QString>>& values)
    {
        parameters(values);
        ChordLengthCmd cmd;
        EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
        ResultInfo info(project + QStringLiteral("/chords.tsr"));
        EXPECT_TRUE(info.isValid());
        m_report = info.getInfoPage();
        m_plots = info.getPostProcessingMap();
        return info.getResultMap();
    }

    // The prepare step's error text, empty when it passes.
    static QString refusal(const std::vector<std::pair<QString, QString>>& values, int release = PresentRelease)
    {
        parameters(values);
        ChordLengthCmd cmd;
        // Set before prepare, so that the parameters are read under the rules of that release.
        cmd.setRelease(release);
        return cmd.prepare(false) ? QString() : cmd.getErrorMessage();
    }

    // Turns the stored count vector into a map from length to count. Empty bins are dropped, so an
    // expected map lists only the lengths that occur and does not depend on the length of the
    // vector.
    static std::map<int, double> histogram(SettingsMap& result, const QString& direction)
    {
        std::map<int, double> h;
        const std::vector<double> counts =
            result.getDoubleVector(QStringLiteral("ChordLengthDistribution") + direction);
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 0.0)
                h[int(i)] = counts[i];
        return h;
    }

    QString m_report;
    SettingsMap m_plots;
};

// Material 1 in slabs z = 2..4 and z = 7..8 of an 8 x 6 x 10 box.
int slabs(int, int, int z)
{
    return (z >= 2 && z < 5) || (z >= 7 && z < 9) ? 1 : 0;
}

TEST_F(ChordLengthRunTest, SlabsGiveExactHistogramsAlongAndAcrossThem)
{
    structure(8, 6, 10, slabs);
    SettingsMap result = run({{"DirectionEnabledX", "1"}, {"DirectionEnabledY", "1"}, {"DirectionEnabledZ", "1"}});
    // Lines along x cross the slabs in 6 rows of 5 layers, which gives 30 chords of 8; along y it
    // is 8 x 5 = 40 chords of 6. Each of the 48 columns along z has one chord of 3 and one of 2.
    EXPECT_EQ(histogram(result, "X"), (std::map<int, double>{{8, 6.0 * 5}}));
    EXPECT_EQ(histogram(result, "Y"), (std::map<int, double>{{6, 8.0 * 5}}));
    EXPECT_EQ(histogram(result, "Z"), (std::map<int, double>{{2, 48.0}, {3, 48.0}}));
    // The mean weights each chord equally: (48 x 2 + 48 x 3) / 96 = 2.5.
    EXPECT_DOUBLE_EQ(result.getDouble("MediumChordLengthZ"), 2.5 * kVoxel);
    EXPECT_DOUBLE_EQ(result.getDouble("MediumChordLengthX"), 8 * kVoxel);

    // Half the chords are 2 long: L10, L50 interpolate in the step 1..2, L90
    // in 2..3; P takes the chord of rank floor(f N / 100).
    const std::vector<double> fractions = result.getDoubleVector("FractionLengthsZ");
    ASSERT_EQ(fractions.size(), 3u);
    // The 2-long chords raise the cumulative share from 0 to 50 percent, so 10 percent lies 10 /
    // 50 = 0.2 into the step from 1. For 90 percent it is (90 - 50) / 50 = 0.8 into the step from
    // 2.
    EXPECT_NEAR(fractions[0], (1 + 0.2) * kVoxel, 1e-18);
    EXPECT_NEAR(fractions[1], 2 * kVoxel, 1e-18);
    EXPECT_NEAR(fractions[2], (2 + 0.8) * kVoxel, 1e-18);
    // Ranks count from 0: of 96 chords the ranks are 9, 48 and 86. Ranks 0 to 47 are the 2-long
    // chords, so rank 48 is already the first of length 3, although the interpolated L50 is 2.
    EXPECT_EQ(result.getDoubleVector("PercentileFractionLengthsZ"),
              (std::vector<double>{2 * kVoxel, 3 * kVoxel, 3 * kVoxel}));

    // 96 chords on 480 voxels of test line (in metres).
    const std::vector<double> normalized = result.getDoubleVector("NormalizedChordLengthDistributionZ");
    ASSERT_EQ(normalized.size(), 4u);
    // One kVoxel turns the 480 voxels into metres of test line, the other divides by the bin
    // width.
    EXPECT_NEAR(normalized[2], 48.0 / (480 * kVoxel * kVoxel), 1e-6 * normalized[2]);
    const std::vector<double> cumZ = result.getDoubleVector("CumulativeChordsPerMZ");
    ASSERT_EQ(cumZ.size(), 4u);
    EXPECT_EQ(cumZ[0], 0.0);
    // The last entry stands for 48 of the 96 chords, so this curve does not end at the total
    // count.
    EXPECT_NEAR(cumZ[3], 48.0 / (480 * kVoxel), 1e-6 * cumZ[3]);
    // Directions that were not enabled must leave no keys behind.
    EXPECT_FALSE(result.contains("MediumChordLength+X+Y"));

    // No infinite chords: no warning, no "(infinite)" row; L/P rows per fraction.
    EXPECT_FALSE(m_report.contains("Warning"));
    EXPECT_FALSE(m_report.contains("(infinite)"));
    for (const char* label : {">L10<", ">P10<", ">L50<", ">P50<", ">L90<", ">P90<"})
        EXPECT_TRUE(m_report.contains(QLatin1String(label))) << label;
    // Default plot: cumulative lines of the three axes.
    EXPECT_EQ(m_plots.getString("Parameters:YAxis"), "CumulativeNumber");
    EXPECT_EQ(m_plots.getInt("Plots:Plot1:NumberOfGraphs"), 3);
    EXPECT_EQ(m_plots.getString("Plots:Plot1:Graph3:GraphTitle"), "Z");
    EXPECT_EQ(m_plots.getString("Plots:Plot1:Graph3:DrawStyle"), "Lines");
}

TEST_F(ChordLengthRunTest, PeriodicThroughGoingRunsLandInBinZeroWithTheWarning)
{
    // Columns along z: (0, 0) all material (infinite when periodic), (1, 0)
    // material except z = 0 (one chord of 5 through the wrap).
    structure(3, 2, 6, [](int x, int y, int z) { return y == 0 && (x == 0 || (x == 1 && z != 0)) ? 1 : 0; });
    SettingsMap result = run({{"DirectionEnabledZ", "1"}, {"PeriodicZ", "1"}});
    // The column at (0, 0) has no end when z wraps, so it counts under length 0. The column at (1,
    // 0) is cut by its other material at z = 0 and keeps the 5 voxels from z = 1 to 5.
    EXPECT_EQ(histogram(result, "Z"), (std::map<int, double>{{0, 1.0}, {5, 1.0}}));
    // The infinite chord is left out of sum and count; counting it as length 0 would give 2.5.
    EXPECT_DOUBLE_EQ(result.getDouble("MediumChordLengthZ"), 5 * kVoxel);
    EXPECT_TRUE(m_report.startsWith("<b> Warning: </b> 1 chords of infinite length did not count for mean chord "
                                    "length and L10/L50/L90 in Z-direction <br>\n"));
    EXPECT_TRUE(m_report.contains("0 (infinite)"));
    // Infinite chords count in the density.
    const std::vector<double> normalized = result.getDoubleVector("NormalizedChordLengthDistributionZ");
    // All 3 x 2 x 6 = 36 voxels are test line, including the columns without any material 1.
    EXPECT_NEAR(normalized[0], 1.0 / (36 * kVoxel * kVoxel), 1e-6 * normalized[0]);
    // Only Z is enabled: its seven keys and no other direction's.
    EXPECT_EQ(result.keys(true),
              (QStringList{"ChordLengthDistributionZ", "ChordLengthsZ", "CumulativeChordsPerMZ", "FractionLengthsZ",
                           "MediumChordLengthZ", "NormalizedChordLengthDistributionZ", "PerVoxelChordLengthMode",
                           "PercentileFractionLengthsZ", "VoxelLength"}));
}

// Hand-worked histograms (bin 0: infinite chords, left out). Interpolated
// lengths lie in the step below the bin where the cumulative percentage
// reaches the fraction; percentiles are the chord of rank floor(f N / 100).
TEST(ChordLengthFractions, InterpolatedAndRankedLengthsOfHandWorkedHistograms)
{
    const struct
    {
        const char* name;
        // Indexed by chord length: {0, 0, 0, 0, 5} means five chords of length 4.
        std::vector<std::uint64_t> histogram;
        // Expected lengths are in steps and get multiplied by the unit below. For "hundred" the
        // rank is floor(100 x 5 / 100) = 5, one past the last rank 4, and the percentile is then
        // 0. For "infiniteLeftOut" N is 4, not 11, so 25 percent is rank 1 and the interpolated
        // length is 25 / 50 = 0.5.
        std::vector<double> fractions, interpolated, percentile;
    } cases[] = {
        {"oneLength", {0, 0, 0, 0, 5}, {10, 50, 90}, {3.1, 3.5, 3.9}, {4, 4, 4}},
        {"hundred", {0, 2, 0, 3}, {100}, {3}, {0}},
        {"infiniteLeftOut", {7, 2, 2}, {25, 50, 75}, {0.5, 1, 1.5}, {1, 2, 2}},
        {"noFiniteChord", {4}, {10, 90}, {0, 0}, {0, 0}},
    };
    // A unit other than 1 shows whether both outputs are scaled by it.
    const double unit = 0.5;
    for (const auto& c : cases) {
        std::vector<double> interpolated, percentile;
        ChordLengthCmd::fractionLengths(c.histogram, c.fractions, unit, interpolated, percentile);
        // The sizes are asserted first because the loop below indexes both vectors by fraction.
        ASSERT_EQ(interpolated.size(), c.fractions.size()) << c.name;
        ASSERT_EQ(percentile.size(), c.fractions.size()) << c.name;
        for (std::size_t k = 0; k < c.fractions.size(); ++k) {
            EXPECT_NEAR(interpolated[k], c.interpolated[k] * unit, 1e-12) << c.name << " " << k;
            EXPECT_EQ(percentile[k], c.percentile[k] * unit) << c.name << " " << k;
        }
    }
}

// The run splits each direction's rays into blocks over the threads; a
// direction whose rays can run into each other (periodic in some of its axes
// only) runs whole. Either way the counts and the test-line length are those
// of one caster's ray loop.
TEST_F(ChordLengthRunTest, EveryDirectionCountsAsOneRayLoopOnAnyThreadCount)
{
    // A fixed seed keeps the voxels the same on each run. Chords of material 1 end at material 0
    // as well as at material 2.
    std::mt19937 rng(5u);
    std::uniform_int_distribution<int> value(0, 2);
    std::vector<int> voxels(std::size_t(21 * 18 * 16));
    for (int& v : voxels)
        v = value(rng);
    structure(21, 18, 16, [&](int x, int y, int z) { return voxels[std::size_t(x + 21 * (y + 18 * z))]; });
    // Entry i of this table and entry i of names describe the same direction; the two must be
    // changed together.
    const int steps[13][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {-1, 1, 0}, {1, 0, 1},  {-1, 0, 1},
                              {0, 1, 1},  {0, -1, 1}, {1, 1, 1},  {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};
    const char* names[13] = {"X", "Y", "Z", "+X+Y", "-X+Y", "+X+Z", "-X+Z", "+Y+Z", "-Y+Z",
                             "+X+Y+Z", "-X+Y+Z", "+X-Y+Z", "+X+Y-Z"};
    // The thread count is not part of the fixture, so the old value is kept and put back after the
    // loops.
    const int saved = getNumberOfThreads();
    for (int threads : {1, 4}) {
        setNumberOfThreads(threads);
        // Covers no wrap, wrap on all axes, and wrap on x alone, the mixed case in which rays of a
        // diagonal can run into each other.
        for (const auto& periodic : std::vector<std::array<bool, 3>>{{false, false, false}, {true, true, true},
                                                                     {true, false, false}}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, periodic " << periodic[0] << periodic[1]
                                            << periodic[2]);
            SettingsMap result =
                run({{"DirectionEnabledX", "1"}, {"DirectionEnabledY", "1"}, {"DirectionEnabledZ", "1"},
                     {"DirectionEnabledFaceDiagonals", "1"}, {"DirectionEnabledVolumeDiagonals", "1"},
                     {"PeriodicX", periodic[0] ? "1" : "0"}, {"PeriodicY", periodic[1] ? "1" : "0"},
                     {"PeriodicZ", periodic[2] ? "1" : "0"}});
            for (int i = 0; i < 13; ++i) {
                const int* d = steps[i];
                // The reference walks the same structure with the same step and wrapping as the
                // run, but as a single loop.
                ChordRayCaster caster(*TS::instance().getVG(), d[0], d[1], d[2], periodic[0], periodic[1],
                                      periodic[2]);
                std::map<int, double> want;
                std::vector<ChordSegment> segments;
                std::uint64_t n = 0, walked = 0;
                while (caster.nextRay(segments, n)) {
                    // The steps of each ray count whatever the material, since the density refers
                    // to the full test line.
                    walked += n;
                    for (const ChordSegment& s : segments)
                        if (s.value == 1)
                            want[s.length] += 1.0;
                }
                EXPECT_EQ(histogram(result, names[i]), want) << names[i];
                // The density divides by the walked test line.
                const double unit = kVoxel * std::sqrt(double(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
                const std::vector<double> normalized =
                    result.getDoubleVector(QStringLiteral("NormalizedChordLengthDistribution") + names[i]);
                ASSERT_FALSE(normalized.empty());
                // One filled bin is enough here: the counts were compared above, and what remains
                // to check is the common factor.
                const auto first = std::find_if(normalized.begin(), normalized.end(), [](double v) { return v > 0; });
                ASSERT_NE(first, normalized.end());
                const int bin = int(first - normalized.begin());
                // The unit enters twice, once for the length of the test line and once for the bin
                // width. The tolerance is relative to the value.
                EXPECT_NEAR(*first, want[bin] / (double(walked) * unit * unit), 1e-9 * *first) << names[i];
            }
        }
    }
    setNumberOfThreads(saved);
}

TEST_F(ChordLengthRunTest, AxesMatchANumpyRunLengthCount)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const int n[3] = {23, 17, 12};
    std::mt19937 rng(7u);
    std::vector<unsigned char> voxels(std::size_t(n[0] * n[1] * n[2]));
    // Material 0 takes a third of the voxels on average, and 1 and 2 share the rest evenly.
    for (unsigned char& v : voxels)
        v = rng() % 3 == 0 ? 0 : (rng() % 2 ? 1 : 2);
    structure(n[0], n[1], n[2], [&](int x, int y, int z) { return voxels[std::size_t(x + n[0] * (y + n[1] * z))]; });
    SettingsMap result = run({{"DirectionEnabledX", "1"}, {"DirectionEnabledY", "1"}, {"DirectionEnabledZ", "1"}});

    const QString dir = QString::fromStdString(testing::testDir().string());
    QFile raw(dir + "/voxels.raw");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // With x fastest in memory, the bytes read as a C-ordered numpy array of shape (nz, ny, nx).
    // The script spells that shape out as 12, 17, 23, so it has to change along with n.
    raw.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size()));
    // Closing flushes the data before the other process opens the file.
    raw.close();
    // Runs of material 1 along each axis of the z, y, x array.
    const QString code = QStringLiteral(
        "import sys, numpy as np\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(12, 17, 23) == 1\n"
        "out = open(sys.argv[2], 'w')\n"
        "for name, axis in (('X', 2), ('Y', 1), ('Z', 0)):\n"
        "    m = np.moveaxis(a, axis, -1).reshape(-1, a.shape[axis]).astype(np.int8)\n"
        "    p = np.pad(m, ((0, 0), (1, 1)))\n"
        "    d = np.diff(p, axis=1)\n"
        "    lengths = np.nonzero(d == -1)[1] - np.nonzero(d == 1)[1]\n"
        "    for l, c in zip(*np.unique(lengths, return_counts=True)):\n"
        "        out.write('%s %d %d\\n' % (name, l, c))\n");
    // The script pads each line with a 0 at both ends, so runs that touch the border also get a
    // start (+1) and an end (-1) in the difference; end minus start is the length. The cast to
    // int8 is needed because unsigned or boolean values could not give -1.
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {"-c", code, dir + "/voxels.raw", dir + "/runs.txt"});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile runs(dir + "/runs.txt");
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    std::map<QString, std::map<int, double>> want;
    for (const QByteArray& line : runs.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Skips the empty piece that follows the final line break.
        if (f.size() == 3)
            want[QString::fromLatin1(f[0])][f[1].toInt()] = f[2].toDouble();
    }
    for (const char* axis : {"X", "Y", "Z"}) {
        // An axis without any runs would make the comparison below prove nothing.
        ASSERT_FALSE(want[axis].empty());
        EXPECT_EQ(histogram(result, axis), want[axis]) << axis;
    }
}

TEST_F(ChordLengthRunTest, BooleanSpherePoresFollowTheExponentialChordLaw)
{
    // Overlapping spheres of radius R at Poisson centres in a periodic box:
    // pore chords are exponential with mean 4R / (3 eta), eta = -ln(porosity).
    const int n = 256;
    const double r = 8.0;
    std::mt19937 rng(2024u);
    const double sphere = 4.0 / 3.0 * M_PI * r * r * r;
    // The mean count is set so that eta = ln 2, which aims at a porosity of one half: about 5400
    // spheres of 2145 voxels each, overlaps included.
    std::poisson_distribution<int> count(std::log(2.0) * n * n * n / sphere);
    std::uniform_real_distribution<double> u(0.0, n);
    std::vector<unsigned char> solid(std::size_t(n) * n * n, 0);
    const int centres = count(rng);
    for (int s = 0; s < centres; ++s) {
        const double c[3] = {u(rng), u(rng), u(rng)};
        // The centre lies somewhere inside its voxel, so offsets up to 8 can still be within the
        // radius of 8; 9 covers them with one voxel to spare.
        for (int dz = -9; dz <= 9; ++dz)
            for (int dy = -9; dy <= 9; ++dy)
                for (int dx = -9; dx <= 9; ++dx) {
                    const int p[3] = {int(std::floor(c[0])) + dx, int(std::floor(c[1])) + dy,
                                      int(std::floor(c[2])) + dz};
                    double d2 = 0.0;
                    // Distances are taken to the voxel centre, half a voxel from its index.
                    for (int a = 0; a < 3; ++a)
                        d2 += (p[a] + 0.5 - c[a]) * (p[a] + 0.5 - c[a]);
                    // Adding n before the remainder keeps the index from going negative: -9
                    // becomes 247. Spheres thus continue on the opposite face, as the periodic run
                    // expects.
                    if (d2 <= r * r)
                        solid[std::size_t(((p[0] + n) % n) + n * (((p[1] + n) % n) + n * ((p[2] + n) % n)))] = 1;
                }
    }
    structure(n, n, n, [&](int x, int y, int z) { return solid[std::size_t(x + n * (y + n * z))]; });
    // Pore is material 0 here, so the default chord material is overridden.
    SettingsMap result = run({{"ChordMaterialID", "0"},
                              {"DirectionEnabledX", "1"},
                              {"DirectionEnabledY", "1"},
                              {"DirectionEnabledZ", "1"},
                              {"DirectionEnabledFaceDiagonals", "1"},
                              {"DirectionEnabledVolumeDiagonals", "1"},
                              {"PeriodicX", "1"},
                              {"PeriodicY", "1"},
                              {"PeriodicZ", "1"}});
    const VG* vg = TS::instance().getVG();
    // The law is evaluated with the porosity that was actually generated, not the intended one
    // half. At exactly one half the expected mean would be 32 / (3 x 0.693), about 15.4 voxels.
    const double porosity = vg->volumeFraction(0);
    const double expected = 4.0 * r / (3.0 * -std::log(porosity)) * kVoxel;
    // Serves only to look up direction names; this command is not run.
    ChordLengthCmd names;
    double axisMean = 0.0;
    for (int d = 0; d < ChordLengthCmd::directionCount; ++d) {
        const QString name = names.directionName(d);
        const double mean = result.getDouble(QStringLiteral("MediumChordLength") + name);
        // Diagonal lines skip solid corners that touch by an edge, which
        // lengthens their pore chords a little against the continuum law.
        if (d < 3) {
            EXPECT_NEAR(mean, expected, 0.05 * expected) << name.toStdString();
            // The three axes come first in the loop, so axisMean is complete before the first
            // diagonal is compared with it.
            axisMean += mean / 3.0;
        } else {
            EXPECT_NEAR(mean, axisMean, 0.05 * axisMean) << name.toStdString();
        }
    }
    // Log-survival linear beyond two voxels along x: slope -1 / mean.
    std::vector<double> h = result.getDoubleVector("ChordLengthDistributionX");
    double total = 0.0;
    // Starts at bin 1, which keeps infinite chords out of the total.
    for (std::size_t i = 1; i < h.size(); ++i)
        total += h[i];
    std::vector<double> survival(h.size(), 0.0);
    double above = total;
    for (std::size_t i = 1; i < h.size(); ++i) {
        above -= h[i];
        // Share of the finite chords that are longer than i steps.
        survival[i] = above / total;
    }
    const double meanSteps = result.getDouble("MediumChordLengthX") / kVoxel;
    // Dividing by the survival at 2 takes out the shortest chords, where the voxel grid distorts
    // the law. For length 10 the expected value is -8 / mean, roughly -0.5.
    for (int length : {3, 6, 10, 15})
        EXPECT_NEAR(std::log(survival[std::size_t(length)] / survival[2]), -(length - 2) / meanSteps, 0.12)
            << length;
}

TEST_F(ChordLengthRunTest, PerVoxelMaximumFieldIsReadByNumpy)
{
    structure(8, 6, 10, slabs);
    run({{"DirectionEnabledX", "1"},
         {"DirectionEnabledY", "1"},
         {"DirectionEnabledZ", "1"},
         {"PerVoxelChordLengthMode", "MAX"}});
    // The field goes into a folder named after the result file without its suffix.
    const QString path = project + "/chords/PerVoxelChordLengths.tcf";
    TufFile file(path);
    ASSERT_TRUE(file.open(TufFile::readMode)) << file.getErrorMessage();
    EXPECT_EQ(file.getVersionTag(), "TCF1");
    EXPECT_EQ(std::string(file.get("NamesOfImages")), "Chord Length Field");
    EXPECT_EQ(std::string(file.get("Image1:Units")), "m");
    // Read while the file is open; the script uses it as the byte offset at which the floats
    // begin.
    const std::int32_t header = file.getHeaderLength();
    file.close();
    // Skipping here, and not at the start, keeps the header checks active without numpy.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // The longest chord of a slab voxel is the x extent, 8 voxels.
    const QString code = QStringLiteral(
        "import sys, numpy as np\n"
        "f = np.fromfile(sys.argv[1], dtype='<f4', offset=int(sys.argv[2])).reshape(10, 6, 8)\n"
        "z = np.arange(10)\n"
        "slab = ((z >= 2) & (z < 5)) | ((z >= 7) & (z < 9))\n"
        "want = np.where(slab[:, None, None], np.float32(8e-6), np.float32(0)) * np.ones((10, 6, 8), np.float32)\n"
        "assert np.array_equal(f, want), f[:, 0, 0]\n");
    QProcess python;
    // The script compares for exact equality: 8e-6 as a 32-bit float inside the slabs and 0
    // elsewhere. A failed assert gives a non-zero exit code.
    python.start(QStringLiteral(TESSARO_PYTHON), {"-c", code, path, QString::number(header)});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST_F(ChordLengthRunTest, ChecksRefuseWithTheirTexts)
{
    // Material 1 is present in one layer, so the default chord material passes and each entry
    // fails only for its own reason.
    structure(4, 4, 4, [](int x, int, int) { return x == 1 ? 1 : 0; });
    const struct
    {
        std::vector<std::pair<QString, QString>> values;
        // An empty text means that the values must be accepted: equal neighbouring fractions are
        // still ascending order, and "MAX" is a valid mode while "maximum" is not.
        const char* error;
    } cases[] = {
        {{{"DirectionEnabledZ", "0"}}, "No direction chosen."},
        {{{"DirectionEnabledZ", "1"}, {"Fractions", "50, 10"}}, "Fractions must be given in ascending order."},
        {{{"DirectionEnabledZ", "1"}, {"Fractions", "10, 10, 90"}}, ""},
        {{{"DirectionEnabledZ", "1"}, {"PerVoxelChordLengthMode", "maximum"}},
         "Invalid chord length mode (PerVoxelChordLengthMode)"},
        {{{"DirectionEnabledZ", "1"}, {"PerVoxelChordLengthMode", ""}},
         "Invalid chord length mode (PerVoxelChordLengthMode)"},
        {{{"DirectionEnabledZ", "1"}, {"PerVoxelChordLengthMode", "MAX"}}, ""},
        {{{"DirectionEnabledZ", "1"}, {"ChordMaterialID", "3"}},
         "Geometry doesn't have any voxel of chosen material - cannot compute chord length distribution."},
        {{{"DirectionEnabledZ", "1"}, {"ChordMaterialID", "16"}},
         "Chord MaterialID 16 is outside the material IDs 0 to 15."},
        {{{"DirectionEnabledZ", "1"}, {"ChordMaterialID", "-1"}},
         "Chord MaterialID -1 is outside the material IDs 0 to 15."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.values), QString::fromLatin1(c.error)) << c.error;

    // The same direction was accepted above with a structure in place, so only its removal can
    // cause this text.
    TS::instance().deleteVG();
    EXPECT_EQ(refusal({{"DirectionEnabledZ", "1"}}), "You need a structure in memory to do this.");
}

TEST_F(ChordLengthRunTest, ParametersOfOlderReleasesReadTheirMaterialKeyAndNoDiagonals)
{
    SettingsMap map;
    // The three material keys hold different IDs, so the value that is read shows which key was
    // used.
    ASSERT_TRUE(map.readString("ChordColor 2\nChordMaterial 3\nChordMaterialID 4\nDirectionEnabledX true\n"
                               "DirectionEnabledFaceDiagonals true\nPerVoxelChordLengthMode max\n"));
    for (const auto& [release, material, diagonals] :
         std::vector<std::tuple<int, int, bool>>{{Release2013, 2, false}, {Release2014, 3, true}, {Release2017, 4, true}}) {
        ChordLengthCmd cmd;
        // Must come before readParameters, which picks the material key and the diagonal handling
        // by release.
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.material(), material) << release;
        EXPECT_TRUE(cmd.enabled(0));
        // Directions 3 and 8 are the first and last face diagonals; 9 is a volume diagonal, which
        // the text does not enable.
        EXPECT_EQ(cmd.enabled(3), diagonals) << release;
        EXPECT_EQ(cmd.enabled(8), diagonals) << release;
        EXPECT_FALSE(cmd.enabled(9));
        SettingsMap written;
        cmd.writeParameters(written);
        // The spelling is kept as read, "max" in lower case. Release2013 does not take the mode
        // over and writes "DISABLED", although the text asks for a maximum.
        EXPECT_EQ(written.getString("PerVoxelChordLengthMode"), diagonals ? "max" : "DISABLED");
    }
}

TEST_F(ChordLengthRunTest, PostProcessingPlotsTheChosenQuantityOfFaceDiagonals)
{
    structure(6, 6, 6, [](int x, int y, int) { return (x + y) % 3 ? 1 : 0; });
    SettingsMap result = run({{"DirectionEnabledZ", "0"}, {"DirectionEnabledFaceDiagonals", "1"}});
    // Only face diagonals: the six face graphs in flag order.
    ASSERT_EQ(m_plots.getInt("Plots:Plot1:NumberOfGraphs"), 6);
    // The order differs from the steps table used above: the directions with a leading plus come
    // first, then those with a leading minus.
    const char* titles[] = {"+X+Y", "+X+Z", "+Y+Z", "-X+Y", "-X+Z", "-Y+Z"};
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(m_plots.getString(QStringLiteral("Plots:Plot1:Graph%1:GraphTitle").arg(g + 1)), titles[g]);

    // Re-plot the raw counts of +X+Z and -X+Y.
    ChordLengthCmd twin;
    // The twin works on the stored result alone; it is neither prepared nor executed.
    twin.setPostProcessingMode();
    SettingsMap options;
    // The flags spell signs as letters, P for plus and M for minus, so these two select +X+Z and
    // -X+Y out of the six stored directions.
    ASSERT_TRUE(options.readString("YAxis NumberOfChords\nFacePXPZ true\nFaceMXPY true\n"));
    ASSERT_TRUE(twin.readPostProcessingParameters(options));
    SettingsMap stored;
    // The run used the fractions 10, 50 and 90. Giving 12.7 here shows that the row labels come
    // from the parameters and not from the result.
    ASSERT_TRUE(stored.readString("DirectionEnabledFaceDiagonals true\nFractions 10,12.7,90\n"));
    ASSERT_TRUE(twin.readParameters(stored));
    SettingsMap plots;
    QString report;
    ASSERT_TRUE(twin.postProcess(result, plots, report));
    EXPECT_EQ(plots.getInt("Plots:Plot1:NumberOfGraphs"), 2);
    EXPECT_EQ(plots.getString("Plots:Plot1:Graph1:GraphTitle"), "+X+Z");
    EXPECT_EQ(plots.getString("Plots:Plot1:Graph1:DrawStyle"), "Bars");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisLabel"), "Number of Chords");
    // Graph 2 is the second chosen direction, -X+Y, and carries the raw counts without any
    // scaling.
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph2:YValues"),
              result.getDoubleVector("ChordLengthDistribution-X+Y"));
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph1:XValues"), result.getDoubleVector("ChordLengths+X+Z"));
    // A fraction is labelled by its integer part in both of its rows.
    EXPECT_TRUE(report.contains(">L12<") && report.contains(">P12<")) << report.toStdString();
    // The value 12.7 is cut to 12, not rounded to 13.
    EXPECT_FALSE(report.contains(">L13<") || report.contains(">P13<"));

    // An unknown quantity plots the cumulative curve; the block keeps what was read.
    SettingsMap other;
    ASSERT_TRUE(other.readString("YAxis Other\nFacePXPZ true\n"));
    // Reading again on the same command replaces the earlier choice of quantity.
    ASSERT_TRUE(twin.readPostProcessingParameters(other));
    SettingsMap again;
    ASSERT_TRUE(twin.postProcess(result, again, report));
    // The text as read and the quantity in use part ways here: the map keeps "Other", while
    // plotQuantity and the draw style follow the fallback.
    EXPECT_EQ(again.getString("Parameters:YAxis"), "Other");
    EXPECT_EQ(twin.plotQuantity(), "CumulativeNumber");
    EXPECT_EQ(again.getString("Plots:Plot1:Graph1:DrawStyle"), "Lines");
}

}  // namespace
}  // namespace tessaro
