/*
 * Runs the pore size command on small synthetic voxel grids and compares its bins with values
 * worked out from the geometry or computed by a Python reference. A test first puts a grid into
 * the TS singleton with structure(), then calls run(), which fills the shared settings map,
 * prepares and executes the command, and reads the numbers back from the result file. Material
 * types also live in TS, so the fixture sets them anew before each test. The cancel test goes
 * another way and hands its own grid and materials straight to computeGeometricPSD.
 */
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/errors/CmdError.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace tessaro {
namespace {

const QString kName = QStringLiteral("Lacuvar:GeometricPSD");
// Voxel edge length. Expected diameters are written as voxel counts times this, so a bin at 20
// voxels is 20 * kH = 2e-5.
const double kH = 1e-6;

// TS outlives a single test: SetUp therefore rewrites the types of IDs 0 to 15, and TearDown drops
// the grid so that the next test can't run on a leftover one.
class LacuvarPSDCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        for (int id = 0; id < 16; ++id) {
            // m is a copy; the new type counts once it is handed back with setConstituentMaterial.
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            // Type 0 is a pore and 1 a solid, so a fill function can return 0 for pore, and IDs 1
            // to 15 are solid until a test changes them.
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Fills a cube of n voxels per edge from fill(x, y, z) and makes it the current structure with
    // voxel length kH. fill is called before this returns, so it may capture the caller's locals
    // by reference. Its value is narrowed to unsigned char; the tests stay within 0 to 15.
    static void structure(int n, const std::function<int(int, int, int)>& fill)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(fill(x, y, z)));
        // Follows the last set(), so the statistics describe the finished grid, and comes before
        // the move, after which vg is null.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kH);
    }

    // Returns the command's error text, or a null QString on success. result is written on success
    // alone, so tests that use it assert on the return value first.
    QString run(const std::vector<std::pair<QString, QString>>& values, SettingsMap* result = nullptr)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // The map is shared by the whole process; without the clear, keys of an earlier run such
        // as PeriodicZ would leak into this one.
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("psd.tsr"));
        current.put(QStringLiteral("BinSize"), 2.0);
        current.put(QStringLiteral("Fractions"), std::vector<double>{10, 50, 90}, QStringLiteral("%"));
        // The caller's pairs come last, so a repeated key such as BinSize replaces the default
        // above. They are strings, unlike the typed defaults, and the command has to parse them.
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        LacuvarPSDCmd cmd;
        // The || stops at a failed prepare(), so execute() does not run on refused settings, and
        // both failures report through the same text.
        if (!cmd.prepare(false) || !cmd.execute())
            return cmd.getErrorMessage();
        // The values come from the file and not from the command object, so writing and parsing
        // are tested too.
        ResultInfo info(project + QStringLiteral("/psd.tsr"));
        if (result)
            *result = info.getResultMap();
        return QString();
    }
};

TEST_F(LacuvarPSDCmdTest, SphericalCavityFallsInTheBinOfItsDiameter)
{
    // Pore voxels within radius 10 of the centre of voxel (13, 13, 13).
    structure(27, [](int x, int y, int z) {
        // The centre voxel's nearest solid is at squared distance 101 = 10^2 + 1^2, which exceeds
        // 100, so one sphere of radius 10 fits there and covers the whole cavity. With bin size 2
        // that is the bin starting at 20 voxels.
        const int dx = x - 13, dy = y - 13, dz = z - 13;
        return dx * dx + dy * dy + dz * dz <= 100 ? 0 : 1;
    });
    SettingsMap result;
    ASSERT_EQ(run({}, &result), QString());
    const std::vector<double> minD = result.getDoubleVector("MinDiameter");
    const std::vector<double> fraction = result.getDoubleVector("VolumeFraction");
    const std::vector<double> saturation = result.getDoubleVector("Saturation");
    ASSERT_FALSE(minD.empty());
    ASSERT_EQ(fraction.size(), minD.size());
    double inBin = 0.0;
    // Bins lie 2e-6 apart, so a tolerance of 1e-12 picks the one at 20 voxels and still allows for
    // rounding. If no bin matches, inBin stays 0 and the check below fails.
    for (std::size_t i = 0; i < minD.size(); ++i)
        if (std::fabs(minD[i] - 20 * kH) < 1e-12)
            inBin += fraction[i];
    EXPECT_GE(inBin, 0.95);
    // Saturation adds up from the largest diameter down; the last step has radius 0, where a pore
    // voxel covers itself, so the sum ends at 1.
    EXPECT_DOUBLE_EQ(saturation.back(), 1.0);
    // One diameter per requested fraction; run() asks for 10, 50 and 90 %.
    EXPECT_EQ(result.getDoubleVector("CharacteristicDiameters").size(), 3u);
    // The ball holds 4169 of the 27^3 = 19683 voxels, a porosity of about 0.212.
    const double porosity = result.getDouble("Porosity");
    EXPECT_GT(porosity, 0.2);
    EXPECT_LT(porosity, 0.22);
}

// Compares the bins one by one with a reference built on scipy's distance transform. With bin size
// 2, step s has radius s - 1: for a largest squared distance of 9 the script takes int((3 + 1) / 1
// + 1) = 5 steps, radii 4 down to 0, and the steps at 4 and 3 write nothing because no distance
// exceeds 16 or 9.
TEST_F(LacuvarPSDCmdTest, BinsEqualAnOpeningByScipyExactDistances)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // Overlapping solid spheres of radius 4 at random centres in 36^3.
    const int n = 36;
    // The seed fixes the engine's sequence. How uniform_int_distribution maps it may differ
    // between standard libraries, which does no harm here because the command and the script get
    // the same voxels.
    std::mt19937 rng(17u);
    std::uniform_int_distribution<int> pick(0, n - 1);
    // Starts as pore; the spheres write 1. x runs fastest in the flat index, so numpy's reshape
    // sees the axes as z, y, x, which changes no distance.
    std::vector<unsigned char> voxels(std::size_t(n) * n * n, 0);
    for (int s = 0; s < 70; ++s) {
        // Braced initialisers are evaluated left to right, so the three draws go to x, y and z in
        // that order.
        const int c[3] = {pick(rng), pick(rng), pick(rng)};
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int dx = x - c[0], dy = y - c[1], dz = z - c[2];
                    if (dx * dx + dy * dy + dz * dz <= 16)
                        voxels[std::size_t(x + n * (y + n * z))] = 1;
                }
    }
    structure(n, [&](int x, int y, int z) { return voxels[std::size_t(x + n * (y + n * z))]; });
    SettingsMap result;
    // Equal to the default in run(), but stated here because the script has b = 2.0 built in.
    ASSERT_EQ(run({{"BinSize", "2"}}, &result), QString());

    const QString dir = QString::fromStdString(testing::testDir().string());
    QFile raw(dir + "/psd_voxels.raw");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size()));
    // Closing flushes QFile's buffer; the script started below must see the full 36^3 bytes.
    raw.close();
    // The reference: squared pore distances, then per radius r the voxels
    // within r of a centre whose squared distance exceeds floor(r^2).
    const QString code = QStringLiteral(
        "import sys, math, numpy as np\n"
        "try:\n"
        "    from scipy import ndimage\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "pore = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(36, 36, 36) == 0\n"
        "d1 = np.rint(ndimage.distance_transform_edt(pore) ** 2).astype(np.int64)\n"
        "b = 2.0\n"
        "steps = int((math.sqrt(d1.max()) + 1.0) / (b * 0.5) + 1.0)\n"
        "covered = np.zeros(pore.shape, bool)\n"
        "out = open(sys.argv[2], 'w')\n"
        "s0 = 0.0\n"
        "for s in range(steps, 0, -1):\n"
        "    r = (s - 1) * b * 0.5\n"
        "    h = int(r * r)\n"
        "    centres = d1 > h\n"
        "    if centres.any():\n"
        "        d2 = np.rint(ndimage.distance_transform_edt(~centres) ** 2)\n"
        "        covered |= d2 <= h\n"
        "    f = covered.sum() / pore.sum()\n"
        "    if f > 0:\n"
        "        out.write('%r %r %r\\n' % (2 * r, max(f - s0, 0.0), f))\n"
        "        s0 = f\n");
    QProcess python;
    // With -c, Python puts the arguments after the code into sys.argv[1] and sys.argv[2]: the
    // input voxels and the file for the bins.
    python.start(QStringLiteral(TESSARO_PYTHON), {"-c", code, dir + "/psd_voxels.raw", dir + "/psd_bins.txt"});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The script exits with 3 when scipy cannot be imported, which skips the test; an uncaught
    // Python exception exits with 1 and fails below with its traceback.
    if (python.exitCode() == 3)
        GTEST_SKIP() << "scipy is not available";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile bins(dir + "/psd_bins.txt");
    ASSERT_TRUE(bins.open(QIODevice::ReadOnly));
    // The script ends its rows with a newline; trimmed() drops the last one, which would otherwise
    // yield an empty extra line.
    const QList<QByteArray> lines = bins.readAll().trimmed().split('\n');
    const std::vector<double> minD = result.getDoubleVector("MinDiameter");
    const std::vector<double> fraction = result.getDoubleVector("VolumeFraction");
    const std::vector<double> saturation = result.getDoubleVector("Saturation");
    // The loop below indexes the result vectors by line number, so a mismatch in count has to end
    // the test here.
    ASSERT_EQ(std::size_t(lines.size()), minD.size());
    // Guards against a geometry so tight that next to nothing is compared.
    ASSERT_GT(lines.size(), 3);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The fields are the lower diameter in voxels, the volume fraction of the bin and the
        // saturation reached with it.
        const QList<QByteArray> f = lines[i].split(' ');
        ASSERT_EQ(f.size(), 3);
        const std::size_t k = std::size_t(i);
        // Neighbouring bins differ by 2e-6, so 1e-18 leaves room for floating point rounding and
        // nothing more.
        EXPECT_NEAR(minD[k], f[0].toDouble() * kH, 1e-18) << i;
        // The result file keeps 10 digits; one voxel of the pore space is
        // worth about 4e-5 here, so this still asks for equal counts.
        EXPECT_NEAR(fraction[k], f[1].toDouble(), 1e-9) << i;
        EXPECT_NEAR(saturation[k], f[2].toDouble(), 1e-9) << i;
    }
}

// Repeats the comparison with erosion and dilation by explicit balls. A voxel survives the erosion
// by ball(r) when no solid lies within squared distance r^2, which is the same condition as a
// squared pore distance above floor(r^2), so the two must agree voxel for voxel. Saturation is
// compared; the bin fractions are its differences.
TEST_F(LacuvarPSDCmdTest, BinsEqualABruteForceOpeningWithVoxelBalls)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // A 48^3 crop of overlapping solid spheres of radius 5; bin size 2 gives
    // whole radii, where the opening by skimage's voxel ball of radius r is
    // the rule floor(r^2) exactly. No distance transform in the reference.
    const int n = 48;
    std::mt19937 rng(48u);
    // Centres may lie up to 5 voxels outside, so the faces cut through spheres as in a crop. A
    // centre at -5 can still set one voxel at index 0, and one at 52 a voxel at index 47.
    std::uniform_int_distribution<int> pick(-5, n + 4);
    std::vector<unsigned char> voxels(std::size_t(n) * n * n, 0);
    for (int s = 0; s < 150; ++s) {
        const int c[3] = {pick(rng), pick(rng), pick(rng)};
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int dx = x - c[0], dy = y - c[1], dz = z - c[2];
                    if (dx * dx + dy * dy + dz * dz <= 25)
                        voxels[std::size_t(x + n * (y + n * z))] = 1;
                }
    }
    // The lambda reads the same bytes that go to the script, so the command and the reference see
    // one geometry.
    structure(n, [&](int x, int y, int z) { return voxels[std::size_t(x + n * (y + n * z))]; });
    SettingsMap result;
    ASSERT_EQ(run({{"BinSize", "2"}}, &result), QString());

    const QString dir = QString::fromStdString(testing::testDir().string());
    QFile raw(dir + "/ball_voxels.raw");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(reinterpret_cast<const char*>(voxels.data()), qint64(voxels.size()));
    raw.close();
    // Erosion with the outside counted as pore (the distances see only the
    // grid's solid), then dilation; every radius from the largest whose
    // erosion leaves a centre down to 0.
    const QString code = QStringLiteral(
        "import sys, numpy as np\n"
        "try:\n"
        "    from scipy import ndimage\n"
        "    from skimage.morphology import ball\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "pore = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(48, 48, 48) == 0\n"
        "centres = []\n"
        "while True:\n"
        "    e = ndimage.binary_erosion(pore, ball(len(centres)), border_value=1)\n"
        "    if not e.any():\n"
        "        break\n"
        "    centres.append(e)\n"
        "covered = np.zeros(pore.shape, bool)\n"
        "rows = []\n"
        "for radius in range(len(centres) - 1, -1, -1):\n"
        "    covered |= ndimage.binary_dilation(centres[radius], ball(radius))\n"
        "    f = covered.sum() / pore.sum()\n"
        "    if f > 0:\n"
        "        rows.append('%d %d %r' % (2 * radius, covered.sum(), f))\n"
        "open(sys.argv[2], 'w').write('\\n'.join(rows))\n");
    // In the script, centres[r] holds the erosion by radius r, with radius 0 being the pore space
    // itself. The search stops at the first empty erosion, since larger balls contain the smaller
    // ones and leave nothing either.
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {"-c", code, dir + "/ball_voxels.raw", dir + "/ball_bins.txt"});
    ASSERT_TRUE(python.waitForFinished(120000));
    if (python.exitCode() == 3)
        GTEST_SKIP() << "scipy or scikit-image is not available";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile bins(dir + "/ball_bins.txt");
    ASSERT_TRUE(bins.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = bins.readAll().trimmed().split('\n');
    const std::vector<double> minD = result.getDoubleVector("MinDiameter");
    const std::vector<double> saturation = result.getDoubleVector("Saturation");
    ASSERT_GT(lines.size(), 4);
    // Radii that leave no centre fill nothing and give no bin on either side.
    ASSERT_EQ(std::size_t(lines.size()), minD.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        ASSERT_EQ(f.size(), 3);
        const std::size_t k = std::size_t(i);
        EXPECT_NEAR(minD[k], f[0].toDouble() * kH, 1e-18) << i;
        // f[1], the voxel count behind the saturation, is not compared; it goes into the failure
        // text to show how many voxels are in play.
        EXPECT_NEAR(saturation[k], f[2].toDouble(), 1e-9) << i << " covered voxels " << f[1].toStdString();
    }
    EXPECT_DOUBLE_EQ(saturation.back(), 1.0);
}

// Pore layers z = 0..4 and z = 9, solid z = 5..8, periodic in x and y, so
// only z matters. Across the z faces the layers join into one six thick:
// squared distances 1, 4, 9, 9, 4, 1 over z = 9, 0, 1, 2, 3, 4. At r = 2 the
// centres z = 1, 2 cover all six, the layer z = 9 included; without the wrap
// that layer (a sixth of the pore space) waits for the last step.
TEST_F(LacuvarPSDCmdTest, PeriodicZLetsSpheresNearTheBottomCoverTheTopLayer)
{
    structure(10, [](int, int, int z) { return z <= 4 || z == 9 ? 0 : 1; });
    const std::vector<std::pair<QString, QString>> periodicXY{{"PeriodicX", "true"}, {"PeriodicY", "true"}};
    // A copy, so periodicXY stays without PeriodicZ for the second run.
    auto withZ = periodicXY;
    withZ.push_back({"PeriodicZ", "true"});

    SettingsMap wrapped;
    ASSERT_EQ(run(withZ, &wrapped), QString());
    // Later steps add bins of volume fraction 0.
    const std::vector<double> wrappedMinD = wrapped.getDoubleVector("MinDiameter");
    const std::vector<double> wrappedSaturation = wrapped.getDoubleVector("Saturation");
    ASSERT_FALSE(wrappedMinD.empty());
    ASSERT_EQ(wrappedSaturation.size(), wrappedMinD.size());
    // Radius 3 needs a squared distance above 9 and the largest is exactly 9, so the first bin is
    // that of radius 2, diameter 4.
    EXPECT_DOUBLE_EQ(wrappedMinD.front(), 4 * kH);
    EXPECT_DOUBLE_EQ(wrappedSaturation.front(), 1.0);

    // z = 0 now borders on nothing, and its nearest solid is z = 5: squared distances 25, 16, 9,
    // 4, 1 for z = 0..4. The sphere of radius 4 at z = 0 covers these five layers, 5/6 of the
    // pores, while z = 9 with distance 1 is covered at radius 0.
    SettingsMap open;
    ASSERT_EQ(run(periodicXY, &open), QString());
    const std::vector<double> minD = open.getDoubleVector("MinDiameter");
    const std::vector<double> fraction = open.getDoubleVector("VolumeFraction");
    ASSERT_GE(minD.size(), 2u);
    EXPECT_EQ(minD.back(), 0.0);
    EXPECT_GE(fraction.back(), 1.0 / 6.0 - 1e-9);
}

TEST_F(LacuvarPSDCmdTest, TwoPoreIDsNeedNoFreeIDAndTheStepFilesMarkTheCoveredPores)
{
    // A z channel of 6 x 6 voxels, ID 0 for x < 4 and ID 3 (also a pore)
    // beyond; every other ID appears in the solid, so no ID is free.
    ConstituentMaterial pore = TS::instance().getConstituentMaterial(3);
    // Makes ID 3 a pore beside ID 0. SetUp turns it back into a solid before the next test.
    pore.materialType = 0;
    TS::instance().setConstituentMaterial(3, pore);
    structure(12, [](int x, int y, int z) {
        // Walls at index 0 and 7 leave columns 1..6, so 36 of the 144 voxels of a layer are pores.
        // The channel runs through both z faces, beyond which there is no solid, so the end layers
        // get the same distances as the middle.
        if (x >= 1 && x <= 6 && y >= 1 && y <= 6)
            return x < 4 ? 0 : 3;
        // 4 + y for y = 0..11 gives 4 to 15; with 0 and 3 in the channel and 2 and 1 below, the 16
        // IDs are in use. One layer is enough for that.
        if (x == 9 && z == 0)
            return 4 + y;  // IDs 4 ... 15
        if (x == 10 && y == 0 && z == 0)
            return 2;
        return 1;
    });
    SettingsMap result;
    // WriteAllTstFiles asks for a structure file per step in the folder psd. The fluid entries
    // describe the two classes of pores, and their Information texts are looked up in the
    // materials below.
    ASSERT_EQ(run({{"WriteAllTstFiles", "1"},
                   {"FluidSmallPores:Name", "Air"},
                   {"FluidSmallPores:Type", "Fluid"},
                   {"FluidSmallPores:Information", "Small Pores"},
                   {"FluidLargePores:Name", "Water"},
                   {"FluidLargePores:Type", "Fluid"},
                   {"FluidLargePores:Information", "Large Pores"}},
                  &result),
              QString());
    EXPECT_DOUBLE_EQ(result.getDouble("Porosity"), 36.0 / 144.0);
    // Largest squared pore distance 9 (k = 2 digits). The sphere of radius 2
    // fits around the four middle columns (3..4, 3..4) only.
    VolumeFileTST step(project + "/psd/Pores_Diam_04.00_Voxels.tst");
    const std::unique_ptr<VG> marked = step.readVG();
    ASSERT_TRUE(marked);
    // Columns 3 and 4 have squared distance 9, above 2^2 = 4, and serve as centres. (6, 4) is 2
    // voxels from (4, 4) and covered; (1, 1) and (6, 6) are at squared distance 2^2 + 2^2 = 8 from
    // their nearest centre and are not.
    for (int z : {0, 5, 11}) {
        EXPECT_EQ(marked->get(3, 3, z), 3) << z;  // covered, was ID 0
        EXPECT_EQ(marked->get(6, 4, z), 3) << z;  // covered, was ID 3
        EXPECT_EQ(marked->get(1, 1, z), 0) << z;  // not yet covered
        EXPECT_EQ(marked->get(6, 6, z), 0) << z;  // not yet covered, was ID 3
        EXPECT_EQ(marked->get(0, 0, z), 1) << z;
    }
    // Solid IDs have to survive the marking unchanged, the rare ones in layer 0 included.
    EXPECT_EQ(marked->get(10, 0, 0), 2);
    EXPECT_EQ(marked->get(9, 11, 0), 15);
    // The two pore IDs double as the two labels: in a step file 0 means not yet covered and 3
    // covered, whatever the voxel was before.
    EXPECT_EQ(step.getConstituentMaterials()[0].information, "Small Pores");
    EXPECT_EQ(step.getConstituentMaterials()[3].information, "Large Pores");
    // At radius 0 a pore voxel is its own centre, so the corners missing above are covered as
    // well.
    VolumeFileTST last(project + "/psd/Pores_Diam_00.00_Voxels.tst");
    const std::unique_ptr<VG> all = last.readVG();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->get(1, 1, 4), 3);
    EXPECT_EQ(all->get(6, 6, 4), 3);
}

TEST_F(LacuvarPSDCmdTest, ChecksRefuseWithTheirTexts)
{
    structure(6, [](int x, int, int) { return x < 3 ? 0 : 1; });
    const struct
    {
        std::vector<std::pair<QString, QString>> values;
        const char* error;
    } cases[] = {
        {{{"BinSize", "0.05"}}, "Bin size out of range (0.1, 100.0)."},
        {{{"BinSize", "101"}}, "Bin size out of range (0.1, 100.0)."},
        {{{"Fractions", "10, 120"}}, "Fraction value out of range."},
        {{{"Fractions", "50, 50"}}, "Fractions have to be ascending."},
        {{{"BinSize", "0.1"}}, ""},
    };
    // An empty text stands for success, and Qt treats the null QString from run() as equal to it.
    // The last row shows that 0.1, the lower limit in the message, is itself accepted.
    for (const auto& c : cases)
        EXPECT_EQ(run(c.values), QString::fromLatin1(c.error)) << c.error;
    structure(6, [](int, int, int) { return 1; });
    EXPECT_EQ(run({}), "Geometry does not contain any pores.");
    structure(6, [](int, int, int) { return 0; });
    EXPECT_EQ(run({}), "The structure has no solid voxel: distances are not defined.");
    // TearDown calls deleteVG() again after this, so it has to cope with a TS that holds no grid.
    TS::instance().deleteVG();
    EXPECT_EQ(run({}), "No object created yet.");
}

// A cancel is noticed only after the last step; the result map stays empty.
TEST_F(LacuvarPSDCmdTest, CancelRaisesAfterTheStepsAndWritesNoResult)
{
    // The service takes grid, voxel length and materials as arguments, so this test sets no
    // structure in TS.
    VG grid;
    grid.resize(8, 8, 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                grid.set(x, y, z, x > 1 && x < 6 && y > 1 && y < 6 ? 0 : 1);
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    PoreSizeParameters parameters;
    parameters.binSize = 1.0;
    parameters.fractions = {50};
    SettingsMap result;
    // Stays empty if nothing is thrown, and then the comparison with the expected text fails.
    QString message;
    {
        // The outer level keeps the service's own level from starting a new
        // task, which would clear the flag.
        const ProgressScope outer(QStringLiteral("Test"), 1);
        // Requested before the computation starts, so the test does not depend on timing, but
        // after outer is open, because starting a task clears the flag.
        ProgressData::instance().requestCancel();
        try {
            computeGeometricPSD(parameters, result, grid, kH, materials);
        } catch (const CmdCancelled& e) {
            message = e.getMessage();
        }
    }
    EXPECT_EQ(message, QStringLiteral("Cancelled."));
    EXPECT_FALSE(result.contains(QStringLiteral("MinDiameter")));
    EXPECT_FALSE(result.contains(QStringLiteral("Porosity")));
}

}  // namespace
}  // namespace tessaro
