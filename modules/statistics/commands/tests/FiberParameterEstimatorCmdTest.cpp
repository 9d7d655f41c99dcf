/*
 * Runs the fibre orientation command on small voxel grids whose fibre directions are known and
 * compares tensors, volume fractions, angles, arrows and messages with values worked out by hand.
 * Helpers draw lines one voxel thick; the fixture puts the grid into the TS singleton and the
 * parameters into the current settings, a new command prepares and executes from there, and the
 * results are read back from the files it writes. The last tests leave that path and hand a grid
 * straight to the command to check single steps. Grid and settings are shared state, so they must
 * be in place before prepare().
 */
#include "modules/statistics/commands/FiberParameterEstimatorCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/mesh/STLmesh.h"
#include "structure/objects/TadGeometry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace tessaro {
namespace {

using Voxel = std::array<int, 3>;
// Prefix of the command's block in the settings; parameters() has to write under the name the
// command reads.
const QString kName = QStringLiteral("Filomant:FiberParameterEstimator");

// Straight one-voxel lines from a, n steps of d.
void line(std::vector<Voxel>& out, Voxel a, Voxel d, int n)
{
    // The start a is the first voxel, so the last is a + (n - 1) * d: 16 steps from (2, 2, z)
    // along (1, 1, 0) end at (17, 17, z). Nothing is clipped; the caller keeps the line inside its
    // grid.
    for (int k = 0; k < n; ++k)
        out.push_back({a[0] + k * d[0], a[1] + k * d[1], a[2] + k * d[2]});
}

// Five full-length lines along x in a 32^3 cube.
std::vector<Voxel> xFibres()
{
    // No two of these lines touch, so each stays a fibre of its own; together they have 5 * 32 =
    // 160 voxels.
    std::vector<Voxel> v;
    for (const auto& [y, z] : std::vector<std::pair<int, int>>{{4, 4}, {4, 20}, {20, 4}, {20, 20}, {12, 12}})
        line(v, {0, y, z}, {1, 0, 0}, 32);
    return v;
}

// Lines along (1, 1, 0) of 16 voxels in the planes z (20^3 cube).
std::vector<Voxel> diagonals(const std::vector<int>& planes)
{
    std::vector<Voxel> v;
    for (int z : planes)
        line(v, {2, 2, z}, {1, 1, 0}, 16);
    return v;
}

// The usual order is structure(), then run(), which writes the settings through parameters(),
// drives the command and returns the result map; block() then reads one block of that map.
class FiberParameterEstimatorCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // One test changes the number of OpenMP threads, so the count found at the start is put
        // back below.
        TS::instance().deleteVG();
        omp_set_num_threads(m_threads);
    }

    // Voxels that are not listed stay pore, so an empty list gives a grid without fibres. A voxel
    // listed twice is still one voxel, which matters where a test takes the length of the list as
    // the fibre volume.
    static void structure(int nx, int ny, int nz, const std::vector<Voxel>& fibres, int material = 1)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (const Voxel& p : fibres)
            vg->set(p[0], p[1], p[2], static_cast<unsigned char>(material));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // The command's block in the current settings: material 1 is analysed
    // unless the parameters say otherwise.
    static void parameters(const std::vector<std::pair<QString, QString>>& values)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Keeps values of an earlier run out of this one, so a key that is not given falls back to
        // the command's own default.
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("AnalyzeMode"), QStringLiteral("ChosenMaterialIDs"));
        current.put(QStringLiteral("MaterialIDs"), std::vector<std::int32_t>{1});
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("fibres.tsr"));
        // Put last, so that the caller's values replace those set above under the same key.
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
    }

    SettingsMap run(const std::vector<std::pair<QString, QString>>& values)
    {
        parameters(values);
        FiberParameterEstimatorCmd cmd;
        EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
        ResultInfo info(project + QStringLiteral("/fibres.tsr"));
        EXPECT_TRUE(info.isValid());
        m_infoPage = info.getInfoPage();
        return info.getResultMap();
    }

    // Takes the map by reference because push() and pop() move its prefix; the final pop() leaves
    // it ready for the next block.
    static std::vector<double> block(SettingsMap& map, const QString& prefix, const QString& key)
    {
        map.push(prefix);
        const std::vector<double> v = map.getDoubleVector(key);
        map.pop(prefix);
        return v;
    }

    // Returns void because ASSERT_EQ needs a plain return. A wrong length ends this helper before
    // it reads past a vector, but not the test that called it.
    static void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                           const char* what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tolerance) << what << " entry " << i;
    }

    QString m_infoPage;
    // Read when the fixture is built, before a test body can change the count.
    int m_threads = omp_get_max_threads();
};

TEST_F(FiberParameterEstimatorCmdTest, PcaTensorsOfKnownFibreSets)
{
    // A direction along (1, 1, 0) / sqrt(2) adds a dyad with entries of 0.5. Three of the four
    // pieces in the mixture are such diagonals, which gives 0.75 * 0.5 = 0.375, and the piece
    // along z leaves 0.25. Pieces count alike whatever their length: by voxels, 48 of 68, the
    // diagonals would weigh 0.71.
    const double h = 0.375;
    const double third = 1.0 / 3.0;
    std::vector<Voxel> mixture = diagonals({2, 6, 10});
    line(mixture, {17, 2, 0}, {0, 0, 1}, 20);
    std::vector<Voxel> isotropic;
    line(isotropic, {0, 2, 2}, {1, 0, 0}, 20);
    line(isotropic, {17, 0, 10}, {0, 1, 0}, 20);
    line(isotropic, {10, 17, 0}, {0, 0, 1}, 20);
    const struct
    {
        const char* name;
        int n;
        std::vector<Voxel> fibres;
        // Edge of the analysis window: 20 covers its whole cube at once, 16 cuts the cube of 32
        // into 8 windows.
        QString window;
        std::vector<double> tensor;
        std::vector<double> eigenValues;
    } cases[] = {
        {"along x", 32, xFibres(), "16", {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0}},
        {"diagonal", 20, diagonals({2, 6, 10, 14}), "20", {0.5, 0.5, 0, 0.5, 0.5, 0, 0, 0, 0}, {1, 0, 0}},
        // Three diagonal pieces and one along z, each piece one direction.
        {"mixture", 20, mixture, "20", {h, h, 0, h, h, 0, 0, 0, 0.25}, {0.75, 0.25, 0}},
        {"isotropic", 20, isotropic, "20", {third, 0, 0, 0, third, 0, 0, 0, third}, {third, third, third}},
    };
    for (const auto& c : cases) {
        structure(c.n, c.n, c.n, c.fibres);
        SettingsMap r = run({{"Method", "PCA"},
                             {"WinSize", c.window},
                             {"NumberOfOrientationTensorsX", "1"},
                             {"NumberOfOrientationTensorsY", "1"},
                             {"NumberOfOrientationTensorsZ", "1"}});
        const QString b = QStringLiteral("Block_X0_Y0_Z0");
        expectNear(block(r, b, "OrientationTensor"), c.tensor, 1e-6, c.name);
        // Fibre voxels over all voxels, as the one block is the whole cube: 160 / 32768 in the
        // first case.
        expectNear(block(r, b, "FiberSVF"), {double(c.fibres.size()) / (c.n * c.n * c.n)}, 1e-12, c.name);
        // Eigenvalues are matched to the axes nearest x, y, z.
        expectNear(block(r, b, "EigenValues"), c.eigenValues, 1e-6, c.name);
    }

    // The last but one fit: the main axis of the Euler angles is the diagonal.
    structure(20, 20, 20, mixture);
    // Method is left out, so the command's default runs.
    SettingsMap r = run({{"WinSize", "20"},
                         {"NumberOfOrientationTensorsX", "1"},
                         {"NumberOfOrientationTensorsY", "1"},
                         {"NumberOfOrientationTensorsZ", "1"}});
    r.push("Block_X0_Y0_Z0");
    const Vec3<double> e1 = r.getVec3("EigenVector1");
    // An axis has no sign, hence the absolute value; a unit vector along the diagonal gives (x +
    // y) / sqrt(2) = 1.
    EXPECT_NEAR(std::abs(e1.x + e1.y) / std::sqrt(2.0), 1.0, 1e-6);
    r.push("EulerAngles");
    // The result map holds degrees, while eulerAnglesToAxes() works in radians.
    const double d = M_PI / 180.0;
    Vec3<double> u, v, w;
    eulerAnglesToAxes(r.getDouble("Phi") * d, r.getDouble("Theta") * d, r.getDouble("Psi") * d, u, v, w);
    EXPECT_EQ(r.getUnit("Phi"), "Deg");
    r.pop(2);
    EXPECT_NEAR(std::abs(u.x + u.y) / std::sqrt(2.0), 1.0, 1e-6);
    EXPECT_NEAR(std::abs(v.z), 1.0, 1e-6);

    // Aligned fibres sit at the bounds of the two anisotropy values.
    structure(32, 32, 32, xFibres());
    SettingsMap x = run({{"WinSize", "16"},
                         {"NumberOfOrientationTensorsX", "1"},
                         {"NumberOfOrientationTensorsY", "1"},
                         {"NumberOfOrientationTensorsZ", "1"}});
    x.push("Block_X0_Y0_Z0");
    EXPECT_DOUBLE_EQ(x.getDouble("Anisotropy1"), 1e6);
    EXPECT_DOUBLE_EQ(x.getDouble("Anisotropy2"), 1e-6);
}

TEST_F(FiberParameterEstimatorCmdTest, PcaTilesTheCentreAndASingleVoxelPointsAlongX)
{
    // nx = 10 with W = 8: one window from x = 1, so x = 0 and x = 9 are
    // neither counted nor analysed; the lone voxel inside is a piece of its
    // own whose axis is x.
    structure(10, 8, 8, {{0, 3, 3}, {9, 3, 3}, {4, 4, 4}});
    SettingsMap r = run({{"Method", "PCA"},
                         {"WinSize", "8"},
                         {"NumberOfOrientationTensorsX", "1"},
                         {"NumberOfOrientationTensorsY", "1"},
                         {"NumberOfOrientationTensorsZ", "1"}});
    const QString b = QStringLiteral("Block_X0_Y0_Z0");
    // One fibre voxel in the 8 x 8 x 8 window. If the two outer slices counted, it would be 3 of
    // 640.
    expectNear(block(r, b, "FiberSVF"), {1.0 / 512.0}, 1e-12, "centred tiling");
    expectNear(block(r, b, "OrientationTensor"), {1, 0, 0, 0, 0, 0, 0, 0, 0}, 1e-12, "single voxel");
}

TEST_F(FiberParameterEstimatorCmdTest, SldCountsEveryVoxelIntoEvenBlocksAndWritesAngles)
{
    structure(32, 32, 32, xFibres());
    SettingsMap r = run({{"Method", "SLD"},
                         {"WriteTOF", "true"},
                         {"NumberOfOrientationTensorsX", "3"},
                         {"NumberOfOrientationTensorsY", "1"},
                         {"NumberOfOrientationTensorsZ", "1"}});
    EXPECT_EQ(r.getString("TOFFileName"), "fibres.tof");
    // Blocks of 11, 11 and 10 slices, each with five fibres of its width.
    for (const char* b : {"Block_X0_Y0_Z0", "Block_X1_Y0_Z0", "Block_X2_Y0_Z0"}) {
        // A slice across x has 5 fibre voxels of 32 * 32 = 1024, so blocks of 11 and of 10 slices
        // give the same fraction.
        expectNear(block(r, b, "FiberSVF"), {5.0 / 1024.0}, 1e-12, b);
        expectNear(block(r, b, "OrientationTensor"), {1, 0, 0, 0, 0, 0, 0, 0, 0}, 1e-6, b);
    }

    const QString tofPath = project + QStringLiteral("/fibres/fibres.tof");
    TufFile tof(tofPath);
    ASSERT_NE(tof.open(TufFile::readMode), nullptr) << tof.getErrorMessage();
    EXPECT_EQ(tof.getVersionTag(), "tof1");
    EXPECT_STREQ(tof.get("Nx", ""), "32");
    EXPECT_STREQ(tof.get("VoxelLength", ""), "1e-06");
    EXPECT_STREQ(tof.get("Image1:Format", ""), "Eul_AngZXZ");
    EXPECT_STREQ(tof.get("Image1:Grids", ""), "center,center,center");
    // The angles start right after the header, so its length is the offset for the raw read below.
    const auto header = std::int64_t(tof.getHeaderLength());
    tof.close();
    QFile file(tofPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Three floats of 4 bytes for each voxel: 32768 * 12 = 393216 bytes.
    ASSERT_EQ(file.size() - header, 32 * 32 * 32 * 12);
    file.seek(header);
    const QByteArray data = file.readAll();
    const auto* angles = reinterpret_cast<const float*>(data.constData());
    // x runs fastest, then y, then z, with three angles a voxel: those of (1, 2, 3) start at ((3 *
    // 32 + 2) * 32 + 1) * 3 = 9411.
    const auto at = [angles](int x, int y, int z) { return angles + ((std::int64_t(z) * 32 + y) * 32 + x) * 3; };
    // A voxel off the fibres lies on no fibre run: no tensor, no angles.
    EXPECT_EQ(at(0, 0, 0)[0], 0.0f);
    EXPECT_EQ(at(0, 0, 0)[1], 0.0f);
    EXPECT_EQ(at(0, 0, 0)[2], 0.0f);
    for (const Voxel& p : xFibres()) {
        const float* a = at(p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            // The file holds radians, unlike the result map, yet the angles are expected to fall
            // on whole degrees.
            const double degrees = a[k] * 180.0 / M_PI;
            EXPECT_NEAR(degrees, std::round(degrees), 1e-3);
        }
        Vec3<double> u, v, w;
        eulerAnglesToAxes(a[0], a[1], a[2], u, v, w);
        ASSERT_NEAR(std::abs(u.x), 1.0, 1e-6) << p[0] << "," << p[1] << "," << p[2];
    }
}

TEST_F(FiberParameterEstimatorCmdTest, RunWritesArrowsStructureReportAndParameters)
{
    // Fibres in the left half only: the right blocks have no arrow.
    std::vector<Voxel> fibres;
    // Both fibres run from x = 0 to 7, at y = 3 and y = 5. With two blocks along y, the first
    // takes y = 0 to 7 and gets both, while the second, y = 8 to 15, stays empty.
    for (int y : {3, 5})
        line(fibres, {0, y, 4}, {1, 0, 0}, 8);
    structure(16, 16, 8, fibres);
    SettingsMap r = run({{"Method", "PCA"},
                         {"WriteTOF", "true"},
                         {"WinSize", "8"},
                         {"NumberOfOrientationTensorsX", "1"},
                         {"NumberOfOrientationTensorsY", "2"},
                         {"NumberOfOrientationTensorsZ", "1"}});
    EXPECT_EQ(r.getString("Method"), "PCA");
    EXPECT_EQ(r.getString("WriteTOF"), "true");
    EXPECT_EQ(r.getInt("WinSize"), 8);
    EXPECT_EQ(r.getInt("NumberOfOrientationTensorsY"), 2);
    // Asked for, but only the star length method writes the file.
    EXPECT_EQ(r.getString("TOFFileName"), "fibres.tof");
    EXPECT_FALSE(QFileInfo::exists(project + "/fibres/fibres.tof"));
    // Tolerance 0, because a block without fibres has to hold exact zeros, not small remainders of
    // a computation.
    expectNear(block(r, "Block_X0_Y1_Z0", "OrientationTensor"), std::vector<double>(9, 0.0), 0.0, "empty block");
    expectNear(block(r, "Block_X0_Y1_Z0", "EigenValues"), {0, 0, 0}, 0.0, "empty block");
    r.push("Block_X0_Y1_Z0");
    // An empty block has no anisotropy, so the key is left out rather than written as 0.
    EXPECT_FALSE(r.contains("Anisotropy1"));
    r.pop(1);

    STLmesh<float> arrows;
    ASSERT_TRUE(arrows.readSTL(project + "/fibres/OrientationArrows.stl"));
    EXPECT_EQ(arrows.triangles.size(), 160u);
    // One block of 16 x 8 x 8 voxels around (8, 4, 4), glyph scale 4: a full
    // arrow of length 2 g along x.
    EXPECT_NEAR(arrows.getMin().x, 4.0, 1e-4);
    EXPECT_NEAR(arrows.getMax().x, 12.0, 1e-4);
    // The glyph is 0.2 of its scale wide to each side of the axis: 4 + 0.2 * 4 = 4.8.
    EXPECT_NEAR(arrows.getMax().y, 4.8, 1e-4);
    const QStringList structures = QDir(project + "/fibres").entryList({"structure*"}, QDir::Files);
    EXPECT_EQ(structures.size(), 1) << structures.join(",").toStdString();

    EXPECT_TRUE(m_infoPage.startsWith("<h2>Per-block fiber orientation tensors:</h2>")) << m_infoPage.toStdString();
    // 16 fibre voxels in a block of 16 * 8 * 8 = 1024 are 1.5625 percent.
    EXPECT_TRUE(m_infoPage.contains("<h3>Block 0,0,0: Solid Volume Fraction = 1.5625%</h3>"))
        << m_infoPage.toStdString();
    EXPECT_TRUE(m_infoPage.contains("<h3>Block 0,1,0: Solid Volume Fraction = 0%</h3>"));
    EXPECT_LT(m_infoPage.indexOf("Block 0,0,0"), m_infoPage.indexOf("Block 0,1,0"));
}

TEST_F(FiberParameterEstimatorCmdTest, StarLengthWithoutTheFileLeavesNoOrientationFile)
{
    structure(16, 16, 16, diagonals({2}));
    SettingsMap r = run({{"Method", "SLD"}, {"WriteTOF", "false"}});
    EXPECT_FALSE(r.contains("TOFFileName"));
    EXPECT_TRUE(QDir(project + "/fibres").entryList({"*.tof"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(project + "/fibres/OrientationArrows.stl"));
}

TEST_F(FiberParameterEstimatorCmdTest, BadParametersAndStructuresAreRefused)
{
    // Each row is one refusal with its exact message. In the last, 2^32 * 2^32 = 2^64 wraps to 0
    // in 64 bits, so the product of the counts would look small; the 3 in its message is the
    // default count along z.
    const struct
    {
        const char* name;
        std::vector<Voxel> fibres;  // in an 8^3 cube unless empty and no structure
        bool hasStructure;
        std::vector<std::pair<QString, QString>> values;
        // True where prepare() has to refuse, false where it must pass and execute() refuses.
        bool refusedBeforeRun;
        QString message;
    } cases[] = {
        {"no structure", {}, false, {}, true, "You need a structure in memory to do this."},
        {"only pore", {}, true, {}, true, "Empty geometry - can not compute fiber parameters."},
        {"window too large", {{1, 1, 1}}, true, {{"WinSize", "9"}}, true,
         "Window size is larger than structure in one or more dimensions. Please choose a smaller window size."},
        {"no blocks", {{1, 1, 1}}, true, {{"NumberOfOrientationTensorsZ", "0"}}, true,
         "Number of orientation tensors must be > 0 in all axes\n"},
        {"no window", {{1, 1, 1}}, true, {{"WinSize", "0"}}, true, "Window size must be > 0\n"},
        {"no material IDs", {{1, 1, 1}}, true, {{"MaterialIDs", "NONE"}}, true,
         "Chose at least one 'MaterialID' for analysis."},
        {"material missing", {{1, 1, 1}}, true, {{"MaterialIDs", "2"}}, false,
         "'Material to Analyze' not found in the current structure."},
        {"block counts wrap", {{1, 1, 1}}, true,
         {{"NumberOfOrientationTensorsX", "4294967296"}, {"NumberOfOrientationTensorsY", "4294967296"}}, false,
         "Too many orientation tensors: 4294967296 x 4294967296 x 3"},
    };
    for (const auto& c : cases) {
        TS::instance().deleteVG();
        if (c.hasStructure)
            structure(8, 8, 8, c.fibres);
        // A window of 8 just fits the cube, so a row fails by its own values alone; they follow in
        // the list and so replace this one.
        std::vector<std::pair<QString, QString>> values = {{"WinSize", "8"}};
        values.insert(values.end(), c.values.begin(), c.values.end());
        parameters(values);
        FiberParameterEstimatorCmd cmd;
        const bool prepared = cmd.prepare(false);
        EXPECT_EQ(prepared, !c.refusedBeforeRun) << c.name;
        if (prepared) {
            EXPECT_FALSE(cmd.execute()) << c.name;
        }
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message.toStdString()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(project + "/fibres.tsr")) << c.name;
    }

    // Every voxel is fibre.
    auto full = std::make_unique<VG>();
    // The opposite of the missing material: prepare() passes because there is fibre, and execute()
    // refuses because there is nothing else.
    full->resize(8, 8, 8);
    full->fillMaterial1();
    full->gatherStatistics();
    TS::instance().setVG(std::move(full), 1e-6);
    parameters({{"WinSize", "8"}});
    FiberParameterEstimatorCmd all;
    ASSERT_TRUE(all.prepare(false));
    EXPECT_FALSE(all.execute());
    EXPECT_EQ(all.getErrorMessage().toStdString(), "The current structure contains only the 'Material to Analyze'.");

    // The estimate is at least 8: too large for 5^3, found only in the run.
    structure(5, 5, 5, {{2, 2, 2}});
    parameters({{"WinSizeAutomatic", "1"}});
    FiberParameterEstimatorCmd automatic;
    ASSERT_TRUE(automatic.prepare(false)) << automatic.getErrorMessage().toStdString();
    EXPECT_FALSE(automatic.execute());
    EXPECT_EQ(automatic.getErrorMessage().toStdString(), "Estimated window size (8) is larger than structure in one or more "
                                           "dimensions. Please enter a smaller window size manually.");
    // Another method text runs the PCA estimation without the size tests.
    parameters({{"WinSizeAutomatic", "0"}, {"WinSize", "3"}, {"Method", "pca"}});
    FiberParameterEstimatorCmd other;
    ASSERT_TRUE(other.prepare(false)) << other.getErrorMessage().toStdString();
    EXPECT_TRUE(other.execute()) << other.getErrorMessage().toStdString();
}

TEST_F(FiberParameterEstimatorCmdTest, OneAndManyThreadsGiveTheSameResults)
{
    // The fixed seed gives the same voxels each time, and taking the raw numbers instead of a
    // distribution keeps them equal across standard libraries. About a quarter of the 13824 voxels
    // become fibre.
    std::mt19937 random(11);
    std::vector<Voxel> fibres;
    for (int z = 0; z < 24; ++z)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (random() % 4 == 0)
                    fibres.push_back({x, y, z});
    structure(24, 24, 24, fibres);
    for (const char* method : {"PCA", "SLD"}) {
        QString texts[2];
        for (int i = 0; i < 2; ++i) {
            // One thread gives the reference, four must reproduce it.
            omp_set_num_threads(i == 0 ? 1 : 4);
            SettingsMap r = run({{"Method", method},
                                 {"WinSize", "8"},
                                 {"NumberOfOrientationTensorsX", "2"},
                                 {"NumberOfOrientationTensorsY", "1"},
                                 {"NumberOfOrientationTensorsZ", "1"}});
            // The fit of the anisotropy draws random numbers; compare the rest.
            for (int b = 0; b < 2; ++b) {
                const QString prefix = QStringLiteral("Block_X%1_Y0_Z0").arg(b);
                for (const char* key : {"FiberSVF", "OrientationTensor", "EigenValues", "EigenVector1"}) {
                    r.push(prefix);
                    texts[i] += prefix + key + r.getString(key) + "\n";
                    r.pop(prefix);
                }
            }
            QFile stl(project + "/fibres/OrientationArrows.stl");
            ASSERT_TRUE(stl.open(QIODevice::ReadOnly));
            // A binary STL begins with 80 bytes of free header, which are skipped. The rest is
            // compared byte by byte, so the order of the triangles must not depend on the threads
            // either.
            texts[i] += QString::fromLatin1(stl.readAll().mid(80).toHex());
        }
        EXPECT_EQ(texts[0], texts[1]) << method;
    }
}

TEST_F(FiberParameterEstimatorCmdTest, ParametersRoundTripAndOldBlocksKeepTheSelection)
{
    SettingsMap map;
    map.put("Method", "SLD");
    map.put("WriteTOF", "true");
    map.put("WinSizeAutomatic", "1");
    map.put("WinSize", "12");
    map.put("NumberOfOrientationTensorsX", "2");
    map.put("NumberOfOrientationTensorsY", "4");
    map.put("NumberOfOrientationTensorsZ", "5");
    map.put("ResultFileName", "orient.tsr");
    map.put("AnalyzeMode", "ChosenMaterialIDs");
    map.put("MaterialIDs", std::vector<std::int32_t>{2, 3});
    FiberParameterEstimatorCmd first;
    ASSERT_TRUE(first.readParameters(map));
    // The second command sees only what the first has written, so a parameter lost in
    // writeParameters() shows in the checks below. Writing once more must then give the same text.
    SettingsMap written;
    ASSERT_TRUE(first.writeParameters(written));
    EXPECT_EQ(written.getString("WinSizeAutomatic"), "1");
    FiberParameterEstimatorCmd second;
    ASSERT_TRUE(second.readParameters(written));
    EXPECT_EQ(second.method(), "SLD");
    EXPECT_TRUE(second.writeOrientationFile());
    EXPECT_TRUE(second.automaticWindowSize());
    EXPECT_EQ(second.windowSize(), 12u);
    EXPECT_EQ(second.blockCounts(), (std::array<std::uint64_t, 3>{2, 4, 5}));
    EXPECT_EQ(second.getResultFileName(), "orient.tsr");
    EXPECT_EQ(second.materialSelection().materialIDs, (std::vector<unsigned int>{2, 3}));
    SettingsMap again;
    second.writeParameters(again);
    EXPECT_EQ(again.toText(false, false), written.toText(false, false));

    // A block of 2014 had no selection: the current one stays.
    FiberParameterEstimatorCmd old;
    // Set before reading, because the release decides whether the selection is taken: the map
    // names ChosenMaterialIDs, yet 'Solid' stays, while the block counts are still read.
    old.setRelease(Release2014);
    old.readParameters(map);
    EXPECT_EQ(old.materialSelection().analyzeMode, "Solid");
    EXPECT_EQ(old.blockCounts(), (std::array<std::uint64_t, 3>{2, 4, 5}));
}

TEST_F(FiberParameterEstimatorCmdTest, WindowSizeEstimateAndWindowBlocks)
{
    FiberParameterEstimatorCmd cmd;
    // Hands a grid with the given voxels set to 1 straight to the command, which takes ownership;
    // neither TS nor prepare() is involved.
    const auto marked = [&cmd](int nx, int ny, int nz, const std::vector<Voxel>& ones) {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (const Voxel& p : ones)
            vg->set(p[0], p[1], p[2], 1);
        cmd.setMarkedGrid(std::move(vg));
    };
    std::vector<Voxel> thin;
    line(thin, {0, 5, 5}, {1, 0, 0}, 40);
    marked(40, 11, 11, thin);
    // The line is 1 voxel from the outside, for which the slab's rule below gives 3 * 1 + 1 = 4,
    // so the lower bound of 8 takes over.
    EXPECT_EQ(cmd.estimateWindowSize(), 8u);
    // A slab 19 voxels thick: its middle is 10 voxels from the outside, W = 3 * 10 + 1.
    std::vector<Voxel> slab;
    // The slab fills x = 10 to 28, and x = 19 is 10 voxels from both 9 and 29. It spans the cube
    // along y and z, where the faces of the grid do not count as outside.
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 40; ++y)
            for (int x = 10; x <= 28; ++x)
                slab.push_back({x, y, z});
    marked(40, 40, 40, slab);
    EXPECT_EQ(cmd.estimateWindowSize(), 31u);
    marked(5, 5, 5, {{2, 2, 2}});
    // The estimate is not cut to the grid: it stays 8 for an edge of 5, which execute() then
    // refuses.
    EXPECT_EQ(cmd.estimateWindowSize(), 8u);

    SettingsMap blocks;
    blocks.put("NumberOfOrientationTensorsX", "3");
    blocks.put("NumberOfOrientationTensorsY", "1");
    blocks.put("NumberOfOrientationTensorsZ", "1");
    cmd.readParameters(blocks);
    // The last argument is halved and added to the corner, 66 + 16 = 82, and 82 / 33 gives block
    // 2. Along y and z the centre 16 lies past the only block of 4 voxels and still counts to it.
    marked(100, 4, 4, {});
    // Width 33: the centre 82 lies in block 2.
    EXPECT_EQ(cmd.blockOfWindow(66, 0, 0, 32), 2u);
    EXPECT_EQ(cmd.blockOfWindow(2, 0, 0, 32), 0u);
    blocks.put("NumberOfOrientationTensorsX", "4");
    blocks.put("NumberOfOrientationTensorsY", "2");
    cmd.readParameters(blocks);
    // 14 / 4 rounds down to 3, so four blocks reach to x = 11 and two slices are left over. The
    // centre 13 would give 13 / 3 = 4 and is taken back to the last block, 3.
    marked(14, 4, 4, {});
    // Width 3: the centre 13 lies beyond the last full block.
    EXPECT_EQ(cmd.blockOfWindow(12, 0, 0, 2), 3u);
    // Blocks are numbered along x first: the centre y = 3 lies in the second row of height 2, so
    // the index is 0 + 1 * 4 = 4.
    EXPECT_EQ(cmd.blockOfWindow(0, 2, 0, 2), 4u);
}

TEST_F(FiberParameterEstimatorCmdTest, ArrowScaleCentreAndColours)
{
    FiberParameterEstimatorCmd cmd;
    const auto setBlocks = [&cmd](const char* x, const char* y, const char* z) {
        SettingsMap map;
        map.put("NumberOfOrientationTensorsX", x);
        map.put("NumberOfOrientationTensorsY", y);
        map.put("NumberOfOrientationTensorsZ", z);
        cmd.readParameters(map);
    };
    // The arrows need only the size of the grid, so no voxels are set.
    const auto grid = [&cmd](int nx, int ny, int nz) {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        cmd.setMarkedGrid(std::move(vg));
    };
    // With a single direction the arrow gets its full length. Its fraction is fibre / (fibre +
    // other), so (1, 4) stands for 0.2.
    const auto aligned = [](std::uint64_t fibre, std::uint64_t other) {
        FiberParameterEstimatorCmd::OrientationArrow a;
        a.fiberVoxels = fibre;
        a.otherVoxels = other;
        a.addDirection({1, 0, 0});
        return a;
    };

    // One block of 100^3: scale 50 about (50, 50, 50).
    setBlocks("1", "1", "1");
    grid(100, 100, 100);
    // Kept as a variable because buildArrowMesh() writes the colour values into it.
    std::vector<FiberParameterEstimatorCmd::OrientationArrow> one{aligned(1, 9)};
    auto mesh = cmd.buildArrowMesh(one);
    EXPECT_EQ(mesh->triangles.size(), 160u);
    EXPECT_NEAR(mesh->getMin().x, 0.0, 1e-4);
    EXPECT_NEAR(mesh->getMax().x, 100.0, 1e-4);
    // A full arrow reaches one scale along its axis and 0.2 of it across: 50 - 0.2 * 50 = 40.
    EXPECT_NEAR(mesh->getMin().y, 40.0, 1e-4);
    // A single arrow is both the smallest and the largest fraction; with no range to spread, the
    // colour is 0.
    EXPECT_EQ(one[0].colourValue, 0);

    // Four blocks along x of 2 voxels: scale 1. Fractions 0.2, 0.6 and 0.4
    // span the colours; a block without voxels gets no glyph.
    setBlocks("4", "1", "1");
    // The scale is half the shortest block edge, 2 / 2 = 1, although the blocks are 200 voxels
    // long in y and z.
    grid(8, 200, 200);
    std::vector<FiberParameterEstimatorCmd::OrientationArrow> four{aligned(1, 4), aligned(3, 2), aligned(2, 3),
                                                                    aligned(0, 0)};
    mesh = cmd.buildArrowMesh(four);
    EXPECT_EQ(mesh->triangles.size(), 3u * 160u);
    EXPECT_EQ(four[0].colourValue, 0);
    EXPECT_EQ(four[1].colourValue, 65535);
    // 0.4 lies halfway between 0.2 and 0.6, and 0.5 * 65535 = 32767.5 is cut to 32767.
    EXPECT_EQ(four[2].colourValue, 32767);
    EXPECT_NEAR(mesh->getMin().x, 0.0, 1e-5);
    // The glyphs sit at the block centres x = 1, 3 and 5 and reach 1 to each side; one in the
    // empty block at 7 would stretch the mesh to 8.
    EXPECT_NEAR(mesh->getMax().x, 6.0, 1e-5);
    // Triangles are stored glyph by glyph, so index 160 is the first of the second arrow, the one
    // with the largest fraction.
    EXPECT_EQ(mesh->getLabel(160), 65535);
}

}  // namespace
}  // namespace tessaro
