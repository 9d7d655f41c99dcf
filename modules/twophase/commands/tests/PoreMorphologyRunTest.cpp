#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Three straight tubes along z in solid 1: radii 4, 7 and 11 voxels, a
// voxel of the tube when its squared distance to the axis is at most R^2.
struct TubeBundle
{
    static constexpr int nx = 54;
    static constexpr int ny = 25;
    static constexpr int nz = 8;
    static constexpr int radii[3] = {4, 7, 11};
    static constexpr int centresX[3] = {6, 20, 41};
    static constexpr int centreY = 12;

    static int tubeOf(int x, int y)
    {
        for (int t = 0; t < 3; ++t) {
            const int dx = x - centresX[t];
            const int dy = y - centreY;
            if (dx * dx + dy * dy <= radii[t] * radii[t])
                return t;
        }
        return -1;
    }
    // Voxels of each tube.
    static std::array<double, 3> volumes()
    {
        std::array<double, 3> v{};
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (tubeOf(x, y) >= 0)
                    v[std::size_t(tubeOf(x, y))] += nz;
        return v;
    }
    // Non-wetting saturation once every tube of radius r or more holds the
    // non-wetting phase: a sphere of radius r is centred in a tube of radius
    // R exactly when floor(r^2) is below the largest squared distance to the
    // solid, the smallest lattice value above R^2.
    static double saturationAt(double r)
    {
        const std::array<double, 3> v = volumes();
        const double total = v[0] + v[1] + v[2];
        double filled = 0.0;
        for (int t = 0; t < 3; ++t)
            if (r <= radii[t])
                filled += v[std::size_t(t)];
        return filled / total;
    }

    // Imbibition leaves the wetting phase in the lattice corners along the
    // wall: per voxel of tube t's cross-section ((2R+1)^2, x fastest),
    // whether a disc of squared radius floor(r^2) around a voxel whose squared
    // distance to the nearest solid lattice point exceeds floor(r^2) covers
    // it, by brute force.
    static std::vector<char> covered(int t, double r)
    {
        const int radius = radii[t];
        const int side = 2 * radius + 1;
        const long bound = long(std::floor(r * r));
        const auto solid = [radius](int dx, int dy) { return dx * dx + dy * dy > radius * radius; };
        std::vector<std::pair<int, int>> centres;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                if (solid(dx, dy))
                    continue;
                long nearest = 1L << 40;
                for (int qy = -radius - 2; qy <= radius + 2; ++qy)
                    for (int qx = -radius - 2; qx <= radius + 2; ++qx)
                        if (solid(qx, qy))
                            nearest = std::min(nearest, long((qx - dx) * (qx - dx) + (qy - dy) * (qy - dy)));
                if (nearest > bound)
                    centres.emplace_back(dx, dy);
            }
        std::vector<char> result(std::size_t(side * side), 0);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (!solid(dx, dy))
                    for (const auto& c : centres)
                        if (long((c.first - dx) * (c.first - dx) + (c.second - dy) * (c.second - dy)) <= bound) {
                            result[std::size_t((dy + radius) * side + dx + radius)] = 1;
                            break;
                        }
        return result;
    }
    static double count(const std::vector<char>& set)
    {
        double n = 0.0;
        for (char c : set)
            n += c;
        return n * nz;
    }
};

std::string pmMaterials(bool waterInvades)
{
    const std::string pore = waterInvades ? "Air" : "Water";
    const std::string invading = waterInvades ? "<InvadingFluid>\nFluid Water\nWettability Wetting\n</InvadingFluid>\n"
                                              : "<InvadingFluid>\nFluid Air\nWettability NonWetting\n</InvadingFluid>\n";
    return "<ConstituentMaterials>\n<Material00>\nType Fluid\nName " + pore
           + "\n</Material00>\n<Material01>\nType Solid\nName Manual\n</Material01>\n"
             "ContactAngleMode CONSTANT_CA\nContactAngle 40\nSurfaceTension 0.07275\n"
           + invading + "<ReplacedFluid>\nFluid " + (waterInvades ? "Air" : "Water")
           + "\n</ReplacedFluid>\n</ConstituentMaterials>\n";
}

std::string pmRunKeys(int mode, const std::string& extra = "")
{
    return "Mode " + std::to_string(mode)
           + "\nCurvatureMethod Classic\nFileName CP.tsr\nNeighborhoodMode 26\n"
             "NonWettingPhaseReservoir 0,0,0,0,1,0\nWettingPhaseReservoir 0,0,0,0,0,1\n"
             "SaturationRadiusEnabled 0\nSaturationRadiusMin 1\nSaturationRadiusMax 10\n"
             "ExtendDomain false\nMinimalPressure 150\nStepSize 1\nWriteAllTstFiles true\n"
           + extra;
}

class PoreMorphologyRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        static int counter = 0;
        project = tessaro::testing::testDir() / ("morphology" + std::to_string(++counter));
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
    static void setBundle()
    {
        setGrid(TubeBundle::nx, TubeBundle::ny, TubeBundle::nz,
                [](int x, int y, int) { return TubeBundle::tubeOf(x, y) >= 0 ? 0 : 1; });
    }

    // Runs the command on the structure in memory; the result map.
    SettingsMap runCommand(CapillaryPressureCmd& cmd, const std::string& text)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(QString::fromStdString(text)));
        cmd.setRelease(Release2017);
        EXPECT_TRUE(cmd.readParameters(map));
        EXPECT_TRUE(cmd.run());
        const ResultInfo info(QString::fromStdString((project / "CP.tsr").string()));
        EXPECT_TRUE(info.isValid());
        return info.getResultMap();
    }

    fs::path project;
};

TEST_F(PoreMorphologyRun, TubeBundleDrainsAndImbibesAtTheYoungLaplacePressureOfEachTube)
{
    struct Case
    {
        int mode;
        bool waterInvades;
        double firstRadius;
        double radiusStep;
        int rows;
    };
    // Drainage from radius 12 (ceil of sqrt 122) down to 0; imbibition from
    // 0 up to 12, where no non-wetting voxel is left.
    const Case cases[] = {{CapillaryPressureCmd::DrainageI, false, 12.0, -1.0, 13},
                          {CapillaryPressureCmd::ImbibitionI, true, 0.0, 1.0, 13},
                          {CapillaryPressureCmd::ImbibitionII, true, 0.0, 1.0, 13}};
    // The reference's imbibition empties each tube in one jump at r = R + 1,
    // in the reverse order of the drainage.
    const std::array<double, 3> volumes = TubeBundle::volumes();
    for (int t = 0; t < 3; ++t) {
        EXPECT_GT(TubeBundle::count(TubeBundle::covered(t, TubeBundle::radii[t])), 0.9 * volumes[std::size_t(t)]);
        EXPECT_EQ(TubeBundle::count(TubeBundle::covered(t, TubeBundle::radii[t] + 1)), 0.0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setBundle();
        CapillaryPressureCmd cmd;
        SettingsMap results = runCommand(cmd, pmRunKeys(c.mode) + pmMaterials(c.waterInvades));
        const std::vector<double> radii = results.getDoubleVector("RadiusVoxel");
        const std::vector<double> saturations = results.getDoubleVector("Saturation");
        const std::vector<double> pressures = results.getDoubleVector("Pressure");
        ASSERT_EQ(radii.size(), std::size_t(c.rows));
        ASSERT_EQ(saturations.size(), radii.size());
        // Imbibed voxels stay wetting: the reference keeps the intersection.
        std::array<std::vector<char>, 3> nonWetting;
        for (int t = 0; t < 3; ++t)
            nonWetting[std::size_t(t)] = TubeBundle::covered(t, 0.0);
        for (std::size_t k = 0; k < radii.size(); ++k) {
            const double r = c.firstRadius + c.radiusStep * double(k);
            EXPECT_DOUBLE_EQ(radii[k], r);
            // The result file keeps ten digits. Drainage: tube R holds the
            // non-wetting phase from r = R down, whole; imbibition: it is
            // wetting once r exceeds R, before only in its corners.
            double expected = TubeBundle::saturationAt(r);
            if (c.radiusStep > 0) {
                expected = 0.0;
                for (int t = 0; t < 3; ++t) {
                    std::vector<char>& set = nonWetting[std::size_t(t)];
                    const std::vector<char> now = TubeBundle::covered(t, r);
                    for (std::size_t i = 0; i < set.size(); ++i)
                        set[i] = char(set[i] && now[i]);
                    expected += TubeBundle::count(set) / (volumes[0] + volumes[1] + volumes[2]);
                }
            }
            EXPECT_NEAR(saturations[k], expected, 1e-9) << "r = " << r;
            if (r > 0) {
                EXPECT_NEAR(pressures[k], 2 * 0.07275 * std::cos(40 * M_PI / 180) / (r * 1e-6), 1e-6 * pressures[k]);
            }
        }
        EXPECT_EQ(results.getString("WettingPhaseID"), c.waterInvades ? "2" : "0");
        EXPECT_EQ(results.getString("NonWettingPhaseID"), c.waterInvades ? "0" : "2");
        EXPECT_EQ(results.getString("SolutionFile"), "CP.pas");
        EXPECT_TRUE(results.contains("MediumChordLength"));
        EXPECT_TRUE(fs::exists(project / "CP" / "CP.pas"));
        EXPECT_TRUE(fs::exists(project / "CP" / (c.waterInvades ? "Imbibition_r0004.0.tst" : "Drainage_r0004.0.tst")));
    }
}

// The step files give each phase the ID the result names for it: the
// narrow tube and the wide one at a radius between them, one wetting and
// one non-wetting, in both directions of the displacement.
TEST_F(PoreMorphologyRun, StepFilesPutEachPhaseOnItsResultID)
{
    struct Case
    {
        int mode;
        bool waterInvades;
        const char* file;
    };
    // Drainage at r = 10 has filled only the widest tube; imbibition at r = 5
    // has wetted only the narrowest.
    const Case cases[] = {{CapillaryPressureCmd::DrainageI, false, "Drainage_r0010.0.tst"},
                          {CapillaryPressureCmd::ImbibitionI, true, "Imbibition_r0005.0.tst"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        setBundle();
        CapillaryPressureCmd cmd;
        SettingsMap results = runCommand(cmd, pmRunKeys(c.mode) + pmMaterials(c.waterInvades));
        const int wetting = results.getString("WettingPhaseID").toInt();
        const int nonWetting = results.getString("NonWettingPhaseID").toInt();
        ASSERT_NE(wetting, nonWetting);
        VolumeFileTST file(QString::fromStdString((project / "CP" / c.file).string()));
        std::unique_ptr<VG> grid = file.readVG();
        ASSERT_NE(grid, nullptr);
        const auto table = file.getConstituentMaterials();
        EXPECT_EQ(grid->get(TubeBundle::centresX[0], TubeBundle::centreY, 3), wetting);
        EXPECT_EQ(grid->get(TubeBundle::centresX[2], TubeBundle::centreY, 3), nonWetting);
        EXPECT_EQ(table[std::size_t(wetting)].information, "Wetting Phase");
        EXPECT_EQ(table[std::size_t(wetting)].fluidName, "Water");
        EXPECT_EQ(table[std::size_t(nonWetting)].information, "Non-Wetting Phase");
        EXPECT_EQ(table[std::size_t(nonWetting)].fluidName, "Air");
        EXPECT_EQ(grid->get(0, 0, 0), 1);
    }
}

// With no non-wetting reservoir face no centre component is connected: the
// drainage runs every radius down to 0 and invades nothing.
TEST_F(PoreMorphologyRun, DrainageWithoutANonWettingFaceInvadesNothing)
{
    setBundle();
    std::string keys = pmRunKeys(CapillaryPressureCmd::DrainageI, "WriteAllTstFiles false\n");
    keys.replace(keys.find("NonWettingPhaseReservoir 0,0,0,0,1,0"), 36, "NonWettingPhaseReservoir 0,0,0,0,0,0");
    CapillaryPressureCmd cmd;
    SettingsMap results = runCommand(cmd, keys + pmMaterials(false));
    const std::vector<double> radii = results.getDoubleVector("RadiusVoxel");
    ASSERT_FALSE(radii.empty());
    EXPECT_EQ(radii.back(), 0.0);
    EXPECT_EQ(results.getDoubleVector("Saturation"), std::vector<double>(radii.size(), 0.0));
}

// A big tube with a closed side pocket: once the tube is non-wetting, the
// pocket's wetting phase has no way to its reservoir.
TEST_F(PoreMorphologyRun, DrainageIITrapsTheWettingPhaseOfAPocketAndClosedPoresLeaveTheVolume)
{
    const auto pocketGrid = [](bool cavity) {
        setGrid(24, 13, 16, [cavity](int x, int y, int z) {
            const int dx = x - 6;
            const int dy = y - 6;
            if (dx * dx + dy * dy <= 25)
                return 0;
            const int dz = z - 8;
            if (x > 6 && x <= 14 && dy * dy + dz * dz <= 4)
                return 0;
            if (cavity && x >= 18 && x <= 21 && y >= 5 && y <= 8 && z >= 6 && z <= 9)
                return 0;
            return 1;
        });
    };
    pocketGrid(false);
    const VG& grid = *TS::instance().getVG();
    double pore = 0.0;
    double pocket = 0.0;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                if (grid.get(x, y, z) == 0) {
                    pore += 1;
                    pocket += (x - 6) * (x - 6) + (y - 6) * (y - 6) > 25 ? 1 : 0;
                }
    const double cavity = 4 * 4 * 4;

    struct Case
    {
        int mode;
        bool cavity;
        bool closedPores;
        double finalSaturation;
    };
    const Case cases[] = {
        {CapillaryPressureCmd::DrainageI, false, false, 1.0},
        {CapillaryPressureCmd::DrainageII, false, false, 1.0 - pocket / pore},
        {CapillaryPressureCmd::DrainageI, true, false, pore / (pore + cavity)},
        {CapillaryPressureCmd::DrainageI, true, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.cavity * 2 + c.closedPores);
        pocketGrid(c.cavity);
        CapillaryPressureCmd cmd;
        const std::string extra = c.closedPores ? "ConsiderClosedPorosity true\n" : "";
        SettingsMap results = runCommand(cmd, pmRunKeys(c.mode, extra) + pmMaterials(false));
        const std::vector<double> saturations = results.getDoubleVector("Saturation");
        const std::vector<double> radii = results.getDoubleVector("RadiusVoxel");
        ASSERT_FALSE(saturations.empty());
        EXPECT_EQ(radii.back(), 0.0);
        EXPECT_NEAR(saturations.back(), c.finalSaturation, 1e-9);
        for (std::size_t k = 1; k < saturations.size(); ++k)
            EXPECT_GE(saturations[k], saturations[k - 1]);
    }
}

TEST_F(PoreMorphologyRun, IncrementalImbibitionFillsTheNarrowTubesFirst)
{
    setBundle();
    CapillaryPressureCmd cmd;
    SettingsMap results = runCommand(cmd, pmRunKeys(CapillaryPressureCmd::IncrementalImbibition,
                                                    "WriteAllTstFiles false\n")
                                              + pmMaterials(true));
    const std::vector<double> saturations = results.getDoubleVector("Saturation");
    const std::vector<double> radii = results.getDoubleVector("RadiusVoxel");
    ASSERT_GE(saturations.size(), 3u);
    EXPECT_EQ(radii.front(), 0.0);
    EXPECT_DOUBLE_EQ(saturations.front(), 1.0);
    EXPECT_NEAR(saturations.back(), 0.0, 1e-9);
    for (std::size_t k = 1; k < saturations.size(); ++k)
        EXPECT_LE(saturations[k], saturations[k - 1]);
    // Apart from the wall corners, which wet early, each tube fills in one
    // step, the narrow ones first.
    const std::array<double, 3> v = TubeBundle::volumes();
    const double total = v[0] + v[1] + v[2];
    std::vector<double> drops;
    for (std::size_t k = 1; k < saturations.size(); ++k)
        if (saturations[k - 1] - saturations[k] > 0.05)
            drops.push_back(saturations[k - 1] - saturations[k]);
    ASSERT_EQ(drops.size(), 3u);
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_NEAR(drops[t], v[t] / total, 0.1 * v[t] / total) << t;
    EXPECT_FALSE(results.contains("MediumChordLength"));
    EXPECT_TRUE(fs::exists(project / "CP" / "CP.pas"));
}

// Without a wetting reservoir face no wetting phase forms: every step keeps
// the pores non-wetting and the radius grows by one up to the window's end.
TEST_F(PoreMorphologyRun, IncrementalImbibitionWithoutAWettingFaceOnlyGrowsTheRadius)
{
    setGrid(12, 12, 6, [](int x, int y, int) { return (x - 6) * (x - 6) + (y - 6) * (y - 6) <= 9 ? 0 : 1; });
    std::string keys = pmRunKeys(CapillaryPressureCmd::IncrementalImbibition);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"WettingPhaseReservoir 0,0,0,0,0,1",
                                                                       "WettingPhaseReservoir 0,0,0,0,0,0"},
                                   {"SaturationRadiusEnabled 0", "SaturationRadiusEnabled 1"},
                                   {"SaturationRadiusMax 10", "SaturationRadiusMax 5"}}) {
        const std::size_t at = keys.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        keys.replace(at, from.size(), to);
    }
    CapillaryPressureCmd cmd;
    SettingsMap results = runCommand(cmd, keys + pmMaterials(true));
    EXPECT_EQ(results.getDoubleVector("RadiusVoxel"), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(results.getDoubleVector("Saturation"), (std::vector<double>(5, 1.0)));
    // Every step's phase grid, named by step and radius.
    EXPECT_TRUE(fs::exists(project / "CP" / "Imbibition_it00003_r0003.0.tst"));
    EXPECT_FALSE(fs::exists(project / "CP" / "Imbibition_it00005_r0005.0.tst"));
}

// A solid column on the wetting face beside a pore slot: the solid beyond
// the 7-voxel band counts as open space inside a step, so a wide advance runs
// through it, yet it must come back as solid while the whole slot wets.
TEST_F(PoreMorphologyRun, IncrementalStepKeepsSolidBeyondTheBandSolid)
{
    constexpr int nx = 6, ny = 3, nz = 12;
    VG phases;
    phases.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                phases.set(x, y, z, x < 4 ? 1 : 0);
    CapillaryPressureCmd cmd;  // wetting reservoir on the z- face
    cmd.incrementalImbibitionStep(phases, 20.0, 7, 0);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                ASSERT_EQ(phases.get(x, y, z), x < 4 ? 1u : 12u) << x << ' ' << y << ' ' << z;
}

// A distance map stopped by the cancel holds half-done values: the run must
// record no step from it, yet leave a readable result and state file.
// A simple cubic packing of solid spheres (radius 5, spacing 12, 24^3):
// drainage curves rise to full non-wetting saturation, or with trapping to
// a residual wetting phase; the open packing traps no non-wetting phase.
TEST_F(PoreMorphologyRun, SpherePackingCurvesAreMonotoneAndEndAtTheirResidual)
{
    const struct
    {
        int mode;
        bool waterInvades;
        double last;  // negative: a residual in (0, 1)
    } cases[] = {{CapillaryPressureCmd::DrainageI, false, 1.0},
                 {CapillaryPressureCmd::DrainageII, false, -1.0},
                 {CapillaryPressureCmd::ImbibitionI, true, 0.0},
                 {CapillaryPressureCmd::ImbibitionIII, true, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setGrid(24, 24, 24, [](int x, int y, int z) {
            const auto near = [](int v) { return (v + 6) % 12 - 6; };
            const int dx = near(x);
            const int dy = near(y);
            const int dz = near(z);
            return dx * dx + dy * dy + dz * dz <= 25 ? 1 : 0;
        });
        CapillaryPressureCmd cmd;
        SettingsMap results =
            runCommand(cmd, pmRunKeys(c.mode, "WriteAllTstFiles false\n") + pmMaterials(c.waterInvades));
        const std::vector<double> s = results.getDoubleVector("Saturation");
        ASSERT_GE(s.size(), 2u);
        for (std::size_t k = 1; k < s.size(); ++k) {
            if (c.waterInvades) {
                EXPECT_LE(s[k], s[k - 1] + 1e-12) << k;
            } else {
                EXPECT_GE(s[k], s[k - 1] - 1e-12) << k;
            }
        }
        if (c.last >= 0) {
            EXPECT_NEAR(s.back(), c.last, 1e-9);
        } else {
            EXPECT_GT(s.back(), 0.0);
            EXPECT_LT(s.back(), 1.0);
        }
    }
}

// A chamber of radius 6 beside a tube of radius 2 from z- (non-wetting
// reservoir) to z+ (wetting): once the tube has imbibed, the chamber's
// non-wetting phase is cut off and stays.
TEST_F(PoreMorphologyRun, ImbibitionIIITrapsTheNonWettingPhaseOfAChamber)
{
    double chamber = 0.0;
    double pore = 0.0;
    const auto inTube = [](int x, int y) { return (x - 4) * (x - 4) + (y - 7) * (y - 7) <= 4; };
    const auto id = [inTube](int x, int y, int z) {
        const int dx = x - 11;
        const int dy = y - 7;
        const int dz = z - 10;
        return inTube(x, y) || dx * dx + dy * dy + dz * dz <= 36 ? 0 : 1;
    };
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 19; ++x)
                if (id(x, y, z) == 0) {
                    pore += 1;
                    chamber += inTube(x, y) ? 0 : 1;
                }
    for (int mode : {int(CapillaryPressureCmd::ImbibitionI), int(CapillaryPressureCmd::ImbibitionIII)}) {
        SCOPED_TRACE(mode);
        setGrid(19, 15, 20, id);
        CapillaryPressureCmd cmd;
        SettingsMap results = runCommand(cmd, pmRunKeys(mode, "WriteAllTstFiles false\n") + pmMaterials(true));
        const std::vector<double> s = results.getDoubleVector("Saturation");
        ASSERT_FALSE(s.empty());
        if (mode == CapillaryPressureCmd::ImbibitionI) {
            EXPECT_NEAR(s.back(), 0.0, 1e-9);
        } else {
            // At least the chamber outside the tube's cross-section, less
            // the lattice corners along its wall, stays non-wetting.
            EXPECT_GT(s.back(), 0.8 * chamber / pore);
            EXPECT_LT(s.back(), 1.0);
        }
    }
}

// A step of 0.1 voxels added up step by step misses its bounds by a few
// ulps: the radii come from the step index, so drainage still ends on
// radius 0 and both processes on the ends of a radius window.
TEST_F(PoreMorphologyRun, FractionalStepsReachTheirLastRadius)
{
    struct Case
    {
        int mode;
        bool waterInvades;
        bool window;
        std::size_t rows;
        double first;
        double last;
    };
    // The tube of radius 3 has sqrt(10) as its largest distance: drainage
    // starts at ceil(31.6) steps of 0.1.
    const Case cases[] = {{CapillaryPressureCmd::DrainageI, false, false, 33, 3.2, 0.0},
                          {CapillaryPressureCmd::DrainageI, false, true, 11, 2.0, 1.0},
                          // Drainage II starts from the geometry, yet stops at the window.
                          {CapillaryPressureCmd::DrainageII, false, true, 23, 3.2, 1.0},
                          {CapillaryPressureCmd::ImbibitionI, true, true, 11, 1.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.window ? " window" : ""));
        setGrid(9, 9, 4, [](int x, int y, int) { return (x - 4) * (x - 4) + (y - 4) * (y - 4) <= 9 ? 0 : 1; });
        std::string keys = pmRunKeys(c.mode, "WriteAllTstFiles false\n");
        keys.replace(keys.find("StepSize 1\n"), 11, "StepSize 0.1\n");
        keys.replace(keys.find("SaturationRadiusMax 10"), 22, "SaturationRadiusMax 2");
        if (c.window)
            keys.replace(keys.find("SaturationRadiusEnabled 0"), 25, "SaturationRadiusEnabled 1");
        CapillaryPressureCmd cmd;
        SettingsMap results = runCommand(cmd, keys + pmMaterials(c.waterInvades));
        const std::vector<double> radii = results.getDoubleVector("RadiusVoxel");
        EXPECT_EQ(radii.size(), c.rows);
        if (radii.empty())
            continue;
        EXPECT_NEAR(radii.front(), c.first, 1e-9);
        EXPECT_NEAR(radii.back(), c.last, 1e-9);
    }
}

// Fluid already in the structure that the reservoir cannot reach: a closed
// box of material 3 beside a tube of radius 4. Non-wetting fluid there stays
// in the drainage's non-wetting saturation from the first step on; wetting
// fluid there is a residual wetting phase that imbibition never counts as
// non-wetting, although no wetting reservoir reaches it.
TEST_F(PoreMorphologyRun, FluidInclusionsKeepTheirPhase)
{
    const auto inTube = [](int x, int y) { return (x - 6) * (x - 6) + (y - 6) * (y - 6) <= 16; };
    const auto id = [inTube](int x, int y, int z) {
        if (inTube(x, y))
            return 0;
        return x >= 13 && x <= 16 && y >= 4 && y <= 7 && z >= 4 && z <= 7 ? 3 : 1;
    };
    double tube = 0.0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 20; ++x)
            tube += inTube(x, y) ? 12 : 0;
    const double box = 4 * 4 * 4;
    const double pore = tube + box;
    struct Case
    {
        int mode;
        bool waterInvades;
        double first;
        double last;
    };
    // Drainage from r = 5 (no sphere fits the tube) to 0; imbibition from 0
    // (the whole tube non-wetting) to 5, where the tube has imbibed.
    const Case cases[] = {{CapillaryPressureCmd::DrainageI, false, box / pore, 1.0},
                          {CapillaryPressureCmd::DrainageII, false, box / pore, 1.0},
                          {CapillaryPressureCmd::ImbibitionI, true, tube / pore, 0.0},
                          {CapillaryPressureCmd::ImbibitionII, true, tube / pore, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setGrid(20, 13, 12, id);
        CapillaryPressureCmd cmd;
        // Material 3 holds the fluid that material 0 does not.
        std::string materials = pmMaterials(c.waterInvades);
        materials.insert(materials.find("ContactAngleMode"), std::string("<Material03>\nType Fluid\nName ")
                                                                 + (c.waterInvades ? "Water" : "Air")
                                                                 + "\n</Material03>\n");
        SettingsMap results = runCommand(cmd, pmRunKeys(c.mode, "WriteAllTstFiles false\n") + materials);
        const std::vector<double> s = results.getDoubleVector("Saturation");
        ASSERT_EQ(s.size(), 6u);
        EXPECT_NEAR(s.front(), c.first, 1e-9);
        EXPECT_NEAR(s.back(), c.last, 1e-9);
    }
}

// Reservoir layers of trunc(2 gamma cos(theta) / (p_min h)) = 3 voxels at
// z-: the state file covers the grid that "TstDomain" names, and the
// saturation counts the original domain only.
TEST_F(PoreMorphologyRun, ReservoirLayersAndTheDomainOfTheStateFile)
{
    const std::string layers = "ExtendDomain true\nMinimalPressure 31845\n";
    std::uintmax_t sizes[2] = {0, 0};
    std::vector<double> curves[2];
    const char* domains[2] = {"Original", "Extended"};
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(domains[d]);
        setBundle();
        CapillaryPressureCmd cmd;
        SettingsMap results = runCommand(cmd, pmRunKeys(CapillaryPressureCmd::DrainageI,
                                                        layers + "TstDomain " + domains[d] + "\n")
                                                  + pmMaterials(false));
        curves[d] = results.getDoubleVector("Saturation");
        sizes[d] = fs::file_size(project / "CP" / "CP.pas");
        if (d == 0) {
            // The pressures come first after the header, one float per voxel:
            // 0 in solid, which no step invades, so each solid voxel must be
            // matched with its own first step, not with a layer voxel's.
            const std::size_t n = std::size_t(TubeBundle::nx) * TubeBundle::ny * TubeBundle::nz;
            std::ifstream in(project / "CP" / "CP.pas", std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_GE(bytes.size(), 8 * n);
            const char* data = bytes.data() + bytes.size() - 8 * n;
            std::size_t zeros = 0;
            std::size_t solid = 0;
            for (std::size_t i = 0; i < n; ++i) {
                float value = 0;
                std::memcpy(&value, data + 4 * i, 4);
                zeros += value == 0.0f ? 1 : 0;
                const int x = int(i % TubeBundle::nx);
                const int y = int((i / TubeBundle::nx) % TubeBundle::ny);
                solid += TubeBundle::tubeOf(x, y) < 0 ? 1 : 0;
            }
            EXPECT_EQ(zeros, solid);
        }
        ASSERT_FALSE(curves[d].empty());
        EXPECT_NEAR(curves[d].back(), 1.0, 1e-9);
    }
    EXPECT_EQ(curves[0], curves[1]);
    // Two floats per voxel of the three extra layers.
    EXPECT_EQ(sizes[1] - sizes[0], std::uintmax_t(2 * 4 * TubeBundle::nx * TubeBundle::ny * 3));
}

// A cancel during the first step ends the run with at most that step (a
// distance map it stopped half-way is not used), and the result and state
// files are still written.
TEST_F(PoreMorphologyRun, CancelDuringTheFirstStepCompletesTheRun)
{
    for (int mode : {int(CapillaryPressureCmd::DrainageI), int(CapillaryPressureCmd::ImbibitionI),
                     int(CapillaryPressureCmd::IncrementalImbibition)}) {
        SCOPED_TRACE(mode);
        setBundle();
        // The cancel arrives with the first progress signal once the radius
        // loop has opened its level: at the latest when the first step's
        // distance map closes its level.
        ProgressData& progress = ProgressData::instance();
        const QMetaObject::Connection connection = QObject::connect(&progress, &ProgressData::changed, [&progress] {
            for (int i = 0; i < progress.levelCount(); ++i) {
                const QString title = progress.level(i).title;
                if (title == QLatin1String("Calculating Saturation") || title == QLatin1String("Calculating Imbibition"))
                    progress.requestCancel();
            }
        });
        CapillaryPressureCmd cmd;
        SettingsMap results =
            runCommand(cmd, pmRunKeys(mode) + pmMaterials(mode != CapillaryPressureCmd::DrainageI));
        QObject::disconnect(connection);
        const std::vector<double> saturations = results.getDoubleVector("Saturation");
        ASSERT_LE(saturations.size(), 1u);
        // Drainage starts at radius 12 with nothing invaded, imbibition at 0
        // with every pore voxel non-wetting.
        if (!saturations.empty()) {
            EXPECT_NEAR(saturations[0], mode == CapillaryPressureCmd::DrainageI ? 0.0 : 1.0, 1e-9);
        }
        EXPECT_EQ(results.getString("SolutionFile"), "CP.pas");
        EXPECT_TRUE(fs::exists(project / "CP" / "CP.pas"));
    }
}

}  // namespace
}  // namespace tessaro
