#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Compares pore-morphology states with scipy.ndimage (morphology_reference.py
// beside this file), which follows the same rules on the same voxels.
class MorphologyPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString python = QStringLiteral(TESSARO_PYTHON);
        if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0)
            GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
        Config::instance().setMode(false, false);
        static int counter = 0;
        project = tessaro::testing::testDir() / ("peer" + std::to_string(++counter));
        fs::create_directories(project);
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    static void setGrid(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // One byte per voxel, x fastest.
    std::string writeGrid(const VG& grid, const char* name) const
    {
        std::string bytes;
        bytes.reserve(std::size_t(grid.size()));
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x)
                    bytes.push_back(static_cast<char>(grid.get(x, y, z)));
        const fs::path path = project / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path.string();
    }

    // The reference's "key=value" line; fails the test on a mismatch it found.
    static QString reference(const QStringList& arguments, const char* key)
    {
        QProcess process;
        process.start(QStringLiteral(TESSARO_PYTHON),
                      QStringList{QString::fromUtf8(TESSARO_SOURCE_DIR) +
                                  QStringLiteral("/modules/twophase/commands/tests/morphology_reference.py")} +
                          arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(key) + QLatin1Char('=')))
                return line.mid(int(std::strlen(key)) + 1);
        ADD_FAILURE() << "no " << key << " in: " << out.toStdString();
        return {};
    }

    static QStringList extents(const VG& grid)
    {
        return {QString::number(grid.nx()), QString::number(grid.ny()), QString::number(grid.nz())};
    }

    // Drainage I from a reservoir at z- (wetting one at z+), radius steps of
    // one voxel; the saturations of the result file.
    std::vector<double> runDrainage() const
    {
        CapillaryPressureCmd cmd;
        SettingsMap map;
        EXPECT_TRUE(map.readString(QStringLiteral(
            "Mode 3\nCurvatureMethod Classic\nFileName CP.tsr\nNeighborhoodMode 26\n"
            "NonWettingPhaseReservoir 0,0,0,0,1,0\nWettingPhaseReservoir 0,0,0,0,0,1\n"
            "SaturationRadiusEnabled 0\nSaturationRadiusMin 1\nSaturationRadiusMax 10\n"
            "ExtendDomain false\nMinimalPressure 150\nStepSize 1\nWriteAllTstFiles false\n"
            "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Water\n</Material00>\n"
            "<Material01>\nType Solid\nName Manual\n</Material01>\n"
            "ContactAngleMode CONSTANT_CA\nContactAngle 40\nSurfaceTension 0.07275\n"
            "<InvadingFluid>\nFluid Air\nWettability NonWetting\n</InvadingFluid>\n"
            "<ReplacedFluid>\nFluid Water\n</ReplacedFluid>\n</ConstituentMaterials>\n")));
        cmd.setRelease(Release2017);
        EXPECT_TRUE(cmd.readParameters(map));
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(QString::fromStdString((project / "CP.tsr").string())).getResultMap().getDoubleVector(
            "Saturation");
    }

    // The reference's saturations of the drainage whose state file is CP.pas.
    std::vector<double> referenceDrainage(const QString& grid, int steps = -1) const
    {
        const QString pas = QString::fromStdString((project / "CP" / "CP.pas").string());
        QStringList arguments = QStringList{"drainage", grid} + extents(*TS::instance().getVG()) +
                                QStringList{pas, QStringLiteral("0.07275"), QStringLiteral("40"),
                                            QStringLiteral("1e-06")};
        if (steps >= 0)
            arguments << QString::number(steps);
        std::vector<double> values;
        for (const QString& v : reference(arguments, "saturations").split(QLatin1Char(',')))
            values.push_back(v.toDouble());
        return values;
    }

    fs::path project;
};

// Which of three straight tubes along z (radii 4, 7 and 11 voxels, squared
// distance to the axis at most R^2) holds the voxel column (x, y) of a
// 54 x 25 cross-section; -1 for the solid.
int peerTube(int x, int y)
{
    const int radii[3] = {4, 7, 11};
    const int centres[3] = {6, 20, 41};
    for (int t = 0; t < 3; ++t)
        if ((x - centres[t]) * (x - centres[t]) + (y - 12) * (y - 12) <= radii[t] * radii[t])
            return t;
    return -1;
}

// Overlapping solid spheres of radius 8 at random centres in 128^3 (a fixed
// seed): about 40 % pore.
void setSpherePacking()
{
    auto vg = std::make_unique<VG>();
    const int n = 128;
    const int radius = 8;
    vg->resize(n, n, n);
    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> coordinate(0, n - 1);
    for (int s = 0; s < 896; ++s) {
        const int cx = coordinate(random), cy = coordinate(random), cz = coordinate(random);
        for (int z = std::max(0, cz - radius); z <= std::min(n - 1, cz + radius); ++z)
            for (int y = std::max(0, cy - radius); y <= std::min(n - 1, cy + radius); ++y)
                for (int x = std::max(0, cx - radius); x <= std::min(n - 1, cx + radius); ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz) <= radius * radius)
                        vg->set(x, y, z, 1);
    }
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// The by-radius fill is the opening of the pore space by the balls of the
// radius its bisection ends on. Round tubes at the widest one's share: every
// radius the bisection tries between the emptying of the tube of 7 (about
// 7.07) and 11 leaves voxels of the widest tube's lattice rim uncovered, so
// it closes in on 7.1. Such a rim voxel sticks out between two solid
// neighbours; a ball reaches it without touching them only when its squared
// radius falls in a unit window. A 128^3 sphere packing at half the pore
// space is matched voxel for voxel too.
TEST_F(MorphologyPeer, ByRadiusFillIsTheOpeningAtTheBisectionRadius)
{
    setGrid(54, 25, 8, [](int x, int y, int) { return peerTube(x, y) < 0 ? 1 : 0; });
    double widest = 0.0, pore = 0.0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 54; ++x) {
            pore += peerTube(x, y) >= 0;
            widest += peerTube(x, y) == 2;
        }
    std::array<bool, 16> phase{};
    phase[0] = true;
    RelativeDiffCmd cmd;
    {
        VG state(*TS::instance().getVG());
        const double s = cmd.fillByRadius(state, phase, widest / pore, 3, 2);
        const QString grid = QString::fromStdString(writeGrid(*TS::instance().getVG(), "bundle.raw"));
        const QString filled = QString::fromStdString(writeGrid(state, "bundle-state.raw"));
        EXPECT_EQ(reference(QStringList{"opening", grid} + extents(state) +
                                QStringList{QString::number(widest / pore, 'g', 17), filled},
                            "saturation")
                      .toDouble(),
                  s);
        // Only the widest tube holds the non-wetting phase, and every voxel
        // of it left wetting lies on its rim, with a solid face neighbour.
        int rim = 0;
        for (int y = 1; y < 24; ++y)
            for (int x = 1; x < 53; ++x) {
                if (peerTube(x, y) != 2) {
                    ASSERT_NE(state.get(x, y, 3), 3) << x << " " << y;
                    continue;
                }
                if (state.get(x, y, 3) == 2) {
                    ++rim;
                    EXPECT_TRUE(peerTube(x - 1, y) < 0 || peerTube(x + 1, y) < 0 || peerTube(x, y - 1) < 0 ||
                                peerTube(x, y + 1) < 0)
                        << x << " " << y;
                }
            }
        EXPECT_GT(rim, 0);
        EXPECT_NEAR(s, (widest - rim) / pore, 1e-12);
    }

    setSpherePacking();
    VG state(*TS::instance().getVG());
    const double s = cmd.fillByRadius(state, phase, 0.5, 3, 2);
    const QString grid = QString::fromStdString(writeGrid(*TS::instance().getVG(), "packing.raw"));
    const QString filled = QString::fromStdString(writeGrid(state, "packing-state.raw"));
    EXPECT_EQ(reference(QStringList{"opening", grid} + extents(state) + QStringList{"0.5", filled}, "saturation")
                  .toDouble(),
              s);
    EXPECT_GT(s, 0.0);
    EXPECT_LT(s, 1.0);
}

// Drainage I of the 128^3 packing from a reservoir at z-: the saturation of
// every step and, in the state file, the pressure and saturation at which
// each voxel was invaded equal the reference of the same rules (centres
// above floor(r^2), 26-connected to the z- face, spheres within floor(r^2)).
TEST_F(MorphologyPeer, SpherePackingDrainageEqualsTheReferenceVoxelForVoxel)
{
    setSpherePacking();
    const double porosity = 1.0 - double(TS::instance().getVG()->voxelCount(1)) / double(128 * 128 * 128);
    EXPECT_GT(porosity, 0.35);
    EXPECT_LT(porosity, 0.45);
    const QString grid = QString::fromStdString(writeGrid(*TS::instance().getVG(), "packing.raw"));

    const std::vector<double> saturations = runDrainage();

    const std::vector<double> expected = referenceDrainage(grid);
    ASSERT_EQ(saturations.size(), expected.size());
    for (std::size_t k = 0; k < saturations.size(); ++k)
        EXPECT_NEAR(saturations[k], expected[k], 1e-9) << k;
    // No sphere fits at the start radius; the packing then drains step by
    // step.
    EXPECT_EQ(saturations.front(), 0.0);
    EXPECT_GT(saturations.back(), 0.9);
    EXPECT_GT(saturations.size(), 4u);
}

// A cancel during the second radius step of the tube bundle (radii 4, 7, 11)
// ends the run once that step or the next is done: the result file holds
// those steps, and the state file the step of every voxel they invaded and
// the never-invaded values elsewhere. Radius 11 is the second step; it
// invades the widest tube whole.
TEST_F(MorphologyPeer, CancelledDrainageKeepsTheStepsItFinished)
{
    setGrid(54, 25, 8, [](int x, int y, int) { return peerTube(x, y) < 0 ? 1 : 0; });
    double widest = 0.0, pore = 0.0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 54; ++x) {
            pore += peerTube(x, y) >= 0;
            widest += peerTube(x, y) == 2;
        }
    const QString grid = QString::fromStdString(writeGrid(*TS::instance().getVG(), "bundle.raw"));

    // The step loop's level holds the index of the last finished step.
    ProgressData& progress = ProgressData::instance();
    const QMetaObject::Connection connection = QObject::connect(&progress, &ProgressData::changed, [&progress] {
        for (int i = 0; i < progress.levelCount(); ++i)
            if (progress.level(i).title == QLatin1String("Calculating Saturation") && progress.level(i).current >= 1)
                progress.requestCancel();
    });
    const std::vector<double> saturations = runDrainage();
    QObject::disconnect(connection);
    ASSERT_GE(saturations.size(), 2u);
    ASSERT_LE(saturations.size(), 3u);
    EXPECT_EQ(saturations[0], 0.0);
    EXPECT_NEAR(saturations[1], widest / pore, 1e-9);

    const std::vector<double> expected = referenceDrainage(grid, int(saturations.size()));
    ASSERT_EQ(saturations.size(), expected.size());
    for (std::size_t k = 0; k < saturations.size(); ++k)
        EXPECT_NEAR(saturations[k], expected[k], 1e-9) << k;
}

}  // namespace
}  // namespace tessaro
