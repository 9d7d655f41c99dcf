/*
 * Runs the drainage command DynSatCmd on small voxel grids whose filling can be worked out by
 * hand, and compares its curve, bubble point, result files, log lines and error messages with
 * those numbers. The fixture gives a test its own project folder, puts a grid and a material list
 * into the TS singleton, and feeds the command its parameters as text. The usual path is grid
 * first, then parameters, then run(), after which the results are read back from disk. One test
 * calls invade() directly with a handmade distance map. Grid and materials live in TS rather than
 * in the fixture, so a test must install its grid before it uses the command.
 */
#include "modules/twophase/commands/DynSatCmd.h"

#include "app/core/TS.h"
#include "structure/materials/ConstituentMaterial.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class DynamicSaturation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        // Static, because gtest builds a new fixture object for each test; the count carries on,
        // so the tests of one process write to dynsat1, dynsat2 and so on and never read each
        // other's DS files.
        static int counter = 0;
        project = tessaro::testing::testDir() / ("dynsat" + std::to_string(++counter));
        fs::create_directories(project);
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    // Builds an nx by ny by nz grid from id(x, y, z), hands it to TS with a voxel edge of 1e-6,
    // and makes ID 0 the pore material. The ID is cast to unsigned char and the material list has
    // 16 entries, so id should return 0 to 15. A test that needs other materials must set them
    // after this call, which replaces the list.
    static void setDynSatGrid(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        vg->gatherStatistics();
        // Ownership passes to TS here, so vg is null from now on and the statistics have to be
        // gathered before this line.
        TS::instance().setVG(std::move(vg), 1e-6);
        // Pore in ID 0, solid everywhere else.
        std::vector<ConstituentMaterial> materials(16);
        for (std::size_t i = 1; i < materials.size(); ++i)
            materials[i].setManualSolid();
        materials[0].setPore();
        TS::instance().setConstituentMaterials(materials);
    }

    // A text that does not parse is recorded as a failure here, while the return value tells only
    // whether the command accepted the map. Callers wrap the call in ASSERT_TRUE to stop on the
    // latter.
    bool readDynSat(DynSatCmd& cmd, const std::string& text)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(QString::fromStdString(text)));
        return cmd.readParameters(map);
    }

    fs::path project;
};

// Tubes of radii 4, 7 and 11 along z; tube voxels lie within R^2 of the axis.
int dynSatTube(int x, int y)
{
    // On the axis row the tubes span x = 2 to 10, 13 to 27 and 30 to 52, and the widest covers y =
    // 1 to 23. In the 54 x 25 section at least one solid voxel therefore separates the tubes from
    // each other and from the borders.
    const int centres[3] = {6, 20, 41};
    const int radii[3] = {4, 7, 11};
    for (int t = 0; t < 3; ++t)
        if ((x - centres[t]) * (x - centres[t]) + (y - 12) * (y - 12) <= radii[t] * radii[t])
            return t;
    return -1;
}

TEST_F(DynamicSaturation, BundleBreaksThroughInTheWidestTubeAtItsYoungLaplacePressure)
{
    const int nz = 8;
    setDynSatGrid(54, 25, nz, [](int x, int y, int) { return dynSatTube(x, y) >= 0 ? 0 : 1; });
    // Voxels per tube: the section does not change along z, so each pore position (x, y) stands
    // for nz voxels.
    double volumes[3] = {0, 0, 0};
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 54; ++x)
            if (dynSatTube(x, y) >= 0)
                volumes[dynSatTube(x, y)] += nz;
    DynSatCmd cmd;
    ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nContactAngle 30\nSurfaceTension 0.07\nDirection 5\n"));
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkParameters());
    ASSERT_TRUE(cmd.run());

    SettingsMap results = ResultInfo(QString::fromStdString((project / "DS.tsr").string())).getResultMap();
    // The widest tube's axis lies at squared distance 122 from the solid (the
    // smallest lattice value above 11^2); its balls fill that tube alone.
    const double total = volumes[0] + volumes[1] + volumes[2];
    // At breakthrough only the widest tube may be filled, so the expected saturation is its share
    // of the whole pore volume.
    EXPECT_NEAR(results.getDouble("BubblePointSaturation"), volumes[2] / total, 1e-9);
    // Compares the full key list in order, so a key that is added, dropped or moved in the result
    // map fails here.
    EXPECT_EQ(results.keys(false).join(' ').toStdString(), "Saturation Pressure BubblePointSaturation SolutionFile");
    const std::vector<double> saturations = results.getDoubleVector("Saturation");
    const std::vector<double> pressures = results.getDoubleVector("Pressure");
    ASSERT_FALSE(saturations.empty());
    ASSERT_EQ(saturations.size(), pressures.size());
    // 2 gamma cos(theta) / r with r = sqrt(122) voxels of 1e-6: about 0.12124 / 1.10454e-5, or
    // roughly 10977 Pa. The tolerance below is relative to this value.
    const double youngLaplace = 2 * 0.07 * std::cos(30 * M_PI / 180) / (std::sqrt(122.0) * 1e-6);
    EXPECT_NEAR(pressures.front(), youngLaplace, 1e-9 * youngLaplace);
    // Every pore voxel is reached; the curve skips gains of 0.01 or less at
    // an unchanged radius, so its last point lies within 0.01 of full.
    EXPECT_GT(saturations.back(), 0.99 - 1e-9);
    EXPECT_LE(saturations.back(), 1.0);
    // Invasion only adds filled voxels, so saturation may stay level but must not fall along the
    // curve.
    for (std::size_t k = 1; k < saturations.size(); ++k)
        EXPECT_GE(saturations[k], saturations[k - 1]);

    const fs::path folder = project / "DS";
    EXPECT_TRUE(fs::exists(folder / "BubblePoint.tst"));
    // Two floats per voxel after the container's header.
    ASSERT_TRUE(fs::exists(folder / "DS.pas"));
    // 2 floats x 4 bytes x 10800 voxels = 86400 bytes. This is a lower bound because the header's
    // length is not fixed here.
    EXPECT_GE(fs::file_size(folder / "DS.pas"), std::uintmax_t(2 * 4 * 54 * 25 * nz));
    std::ifstream curve(folder / "DS_pcsw.txt");
    std::string header;
    // Taking the header off first leaves only data rows for the count, which must match the number
    // of curve points in the result file.
    std::getline(curve, header);
    EXPECT_EQ(header, "  Saturation     Pressure");
    std::size_t lines = 0;
    for (std::string line; std::getline(curve, line);)
        ++lines;
    EXPECT_EQ(lines, saturations.size());
}

TEST_F(DynamicSaturation, WithoutBreakthroughTheCurveStaysAndNoBubblePointIsReported)
{
    // A tube closed two layers below the opposite face.
    setDynSatGrid(12, 12, 10, [](int x, int y, int z) {
        // The pore is a disc of radius 3 in layers 0 to 7; layers 8 and 9 are solid, so the
        // invasion that starts at z = 0 cannot reach the face z = 9.
        return (x - 6) * (x - 6) + (y - 6) * (y - 6) <= 9 && z < 8 ? 0 : 1;
    });
    DynSatCmd cmd;
    ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nContactAngle 0\nSurfaceTension 0.07\nDirection 5\n"));
    // Declared just before run() so that it is listening while the timings are logged.
    tessaro::testing::LogCapture log;
    ASSERT_TRUE(cmd.run());
    // The run's timings, the fill loop's share among them.
    for (const char* line : {"time after init: ", "time after calculation part I (track and fill): ",
                             "time spent in fill loop: ", "time after calculation part II (stats): "})
        EXPECT_NE(log.text().find(line), std::string::npos) << line;
    const ResultInfo info(QString::fromStdString((project / "DS.tsr").string()));
    SettingsMap results = info.getResultMap();
    EXPECT_FALSE(results.contains("BubblePointSaturation"));
    EXPECT_FALSE(results.getDoubleVector("Saturation").empty());
    // The bubble point file depends on breakthrough, whereas the curve file is expected either
    // way.
    EXPECT_FALSE(fs::exists(project / "DS" / "BubblePoint.tst"));
    EXPECT_TRUE(fs::exists(project / "DS" / "DS_pcsw.txt"));
    EXPECT_TRUE(info.getInfoPage().contains("no bubble point"));
}

// A 3 x 3 channel along z inside a 5 x 5 x 3 box and one pore voxel sealed
// off in the solid. The channel's centre line lies at squared distance 4
// from the solid, its other voxels at 1. Invaded from z = 0: the ball of
// (2, 2, 0) fills the layers z = 0 and 1 (18 voxels), that of (2, 2, 1) the
// layer z = 2, and (2, 2, 2) breaks through at track 2; every later track
// has radius 1 and fills nothing. N = 28 pore voxels.
TEST_F(DynamicSaturation, StateFileHoldsEachVoxelsFillingPressureAndUnfilledOnesTheMaximum)
{
    // The sealed voxel (0, 0, 1) touches the channel voxel (1, 1, 1) along an edge only. The
    // expected values below leave it unfilled, so contact across an edge must not carry the
    // invasion.
    const auto sealed = [](int x, int y, int z) { return x == 0 && y == 0 && z == 1; };
    setDynSatGrid(5, 5, 3, [&](int x, int y, int z) {
        return (x >= 1 && x <= 3 && y >= 1 && y <= 3) || sealed(x, y, z) ? 0 : 1;
    });
    DynSatCmd cmd;
    ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nContactAngle 0\nSurfaceTension 0.07\nDirection 5\n"));
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();

    // With contact angle 0 the cosine is 1, which gives 70000 Pa here and 140000 Pa for the narrow
    // case.
    const double wide = 0.14 / 2e-6;   // 2 gamma / (sqrt(4) h)
    const double narrow = 0.14 / 1e-6; // squared distance 1: the largest pressure
    const ResultInfo info(QString::fromStdString((project / "DS.tsr").string()));
    SettingsMap results = info.getResultMap();
    // The result file keeps ten significant digits.
    EXPECT_NEAR(results.getDouble("BubblePointSaturation"), 27.0 / 28.0, 1e-9);
    // The first track is recorded; the second gains 9/28; the rest add nothing.
    const std::vector<double> saturations = results.getDoubleVector("Saturation");
    ASSERT_EQ(saturations.size(), 2u);
    EXPECT_NEAR(saturations[0], 18.0 / 28.0, 1e-9);
    EXPECT_NEAR(saturations[1], 27.0 / 28.0, 1e-9);
    const std::vector<double> pressures = results.getDoubleVector("Pressure");
    ASSERT_EQ(pressures.size(), 2u);
    EXPECT_NEAR(pressures[0], wide, 1e-9 * wide);
    // The pressure repeats because both tracks have the same radius; the second point is there for
    // its gain of 9/28, well above the 0.01 limit for an unchanged radius.
    EXPECT_NEAR(pressures[1], wide, 1e-9 * wide);
    const QString page = info.getInfoPage();
    for (const char* line : {"Pressure at bubble point: 70000 Pa <br>\n",
                             "Maximum pressure needed to reach bubble point: 70000 Pa<br>\n",
                             "Saturation at bubble point: 0.964286 <br><br>\n"})
        EXPECT_TRUE(page.contains(QString::fromLatin1(line))) << line << "\n" << page.toStdString();
    std::ifstream curve(project / "DS" / "DS_pcsw.txt");
    std::stringstream curveText;
    curveText << curve.rdbuf();
    // Compares the whole text, so column widths, five significant digits (18/28 = 0.642857 becomes
    // 0.64286) and the final newline are all fixed by this line.
    EXPECT_EQ(curveText.str(), "  Saturation     Pressure\n     0.64286        70000\n     0.96429        70000\n");

    TufFile pas((project / "DS" / "DS.pas").string());
    ASSERT_NE(pas.open(TufFile::readMode), nullptr) << pas.getErrorMessage();
    EXPECT_EQ(pas.getVersionTag(), "PAS1");
    EXPECT_EQ(pas.getLong("Nx", 0), 5);
    EXPECT_EQ(pas.getLong("Nz", 0), 3);
    EXPECT_STREQ(pas.get("NamesOfImages", ""), "Pressure,Saturation");
    EXPECT_STREQ(pas.get("Image1:Units", ""), "Pa");
    EXPECT_STREQ(pas.get("Image2:Grids", ""), "center");
    const std::size_t voxels = 5 * 5 * 3;
    std::vector<float> pressure(voxels), saturation(voxels);
    // The returned handle is already positioned at the named image's data, so 75 floats can be
    // read straight from it. Both reads have to happen before pas.close().
    std::FILE* in = pas.seekToImage("Pressure");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fread(pressure.data(), sizeof(float), voxels, in), voxels);
    in = pas.seekToImage("Saturation");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fread(saturation.data(), sizeof(float), voxels, in), voxels);
    pas.close();
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                // x runs fastest, then y, then z: voxel (2, 2, 1) is at 2 + 5 * (2 + 5 * 1) = 37.
                const std::size_t i = std::size_t(x + 5 * (y + 5 * z));
                const bool channel = x >= 1 && x <= 3 && y >= 1 && y <= 3;
                // Solid and the sealed voxel alike: the largest pressure, saturation 1.
                EXPECT_FLOAT_EQ(pressure[i], float(channel ? wide : narrow)) << x << " " << y << " " << z;
                // A channel voxel holds the saturation reached by the track that filled it: 18/28
                // in layers 0 and 1, 27/28 in layer 2.
                EXPECT_FLOAT_EQ(saturation[i], channel ? float((z < 2 ? 18.0 : 27.0) / 28.0) : 1.0f)
                    << x << " " << y << " " << z;
            }
}

TEST_F(DynamicSaturation, InletWithoutPoreGivesNoTrackAndAnEmptyCurve)
{
    // Layer z = 0 is all solid while the 48 voxels behind it are pore, so there is no voxel to
    // start from. The run must still succeed and write a curve file that holds only the header.
    setDynSatGrid(4, 4, 4, [](int, int, int z) { return z == 0 ? 1 : 0; });
    DynSatCmd cmd;
    ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nSurfaceTension 0.07\nDirection 5\n"));
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    SettingsMap results = ResultInfo(QString::fromStdString((project / "DS.tsr").string())).getResultMap();
    EXPECT_TRUE(results.getDoubleVector("Saturation").empty());
    EXPECT_TRUE(results.getDoubleVector("Pressure").empty());
    EXPECT_FALSE(results.contains("BubblePointSaturation"));
    EXPECT_FALSE(fs::exists(project / "DS" / "BubblePoint.tst"));
    std::ifstream curve(project / "DS" / "DS_pcsw.txt");
    std::stringstream curveText;
    curveText << curve.rdbuf();
    EXPECT_EQ(curveText.str(), "  Saturation     Pressure\n");
}

// Presses cancel once the run has logged its set-up, before the first track.
class CancelAfterInit : public tessaro::testing::LogCapture
{
public:
    void call(const char* text) override
    {
        // The base class stores the text first, so the line that triggers the cancel is also found
        // in text().
        LogCapture::call(text);
        if (std::string(text).find("time after init: ") != std::string::npos)
            ProgressData::instance().requestCancel();
    }
};

TEST_F(DynamicSaturation, ACancelledRunLogsItsTimingsAndWritesNoFile)
{
    setDynSatGrid(6, 6, 6, [](int x, int y, int) { return x == 0 || y == 0 ? 1 : 0; });
    DynSatCmd cmd;
    ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nSurfaceTension 0.07\nDirection 5\n"));
    CancelAfterInit log;
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), "Cancelled.");
    // The timings of the later stages are expected even though the cancel came before the first
    // track.
    for (const char* line : {"time after calculation part I (track and fill): ", "time spent in fill loop: ",
                             "time after calculation part II (stats): ", "time after output: "})
        EXPECT_NE(log.text().find(line), std::string::npos) << line;
    for (const char* name : {"DS.pas", "DS_pcsw.txt", "BubblePoint.tst"})
        EXPECT_FALSE(fs::exists(project / "DS" / name)) << name;
}

TEST_F(DynamicSaturation, ChecksAngleStructureAndPoreMaterial)
{
    setDynSatGrid(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    // Both ends of the range count as valid, so the cases sit on 0 and 90 and half a degree
    // outside them.
    const struct
    {
        double angle;
        bool accepted;
    } angles[] = {{0.0, true}, {90.0, true}, {-0.5, false}, {90.5, false}};
    for (const auto& c : angles) {
        DynSatCmd cmd;
        ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nContactAngle " + std::to_string(c.angle) + "\n"));
        EXPECT_EQ(cmd.checkParameters(), c.accepted) << c.angle;
        if (!c.accepted) {
            EXPECT_EQ(cmd.getErrorMessage(), "Wetting phase contact angle must be between 0 and 90 degrees.");
        }
    }
    // Missing keys read as 0 and the empty name, whatever the built-in block holds.
    DynSatCmd partial;
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("ContactAngle 30\n")));
    // Reading succeeds although keys are missing; the gap shows only in map.hasError(), checked
    // below after the read.
    ASSERT_TRUE(partial.readParameters(map));
    EXPECT_DOUBLE_EQ(partial.contactAngle(), 30.0);
    EXPECT_EQ(partial.direction(), 0);
    EXPECT_DOUBLE_EQ(partial.surfaceTension(), 0.0);
    EXPECT_TRUE(partial.getResultFileName().isEmpty());
    EXPECT_TRUE(map.hasError());
    // A new command starts with surface tension 1.0, so the 0.0 above shows that a missing key
    // overwrites the default instead of leaving it in place.
    const DynSatCmd fresh;
    EXPECT_EQ(fresh.direction(), 0);
    EXPECT_DOUBLE_EQ(fresh.surfaceTension(), 1.0);

    DynSatCmd cmd;
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    // Removes the grid from the shared TS, so the structure checks have to come before this line.
    TS::instance().deleteVG();
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "You need a structure in memory to do this.");
}

// Only pore materials that occur in the structure count.
TEST_F(DynamicSaturation, PoreCheckCountsOnlyMaterialsInTheStructure)
{
    const struct
    {
        const char* name;
        std::function<int(int, int, int)> grid;
        std::vector<int> poreIDs;  // material type pore; the others solid
        const char* error;         // empty: the check passes
    } cases[] = {
        {"absent pore ID 3 beside ID 0", [](int x, int, int) { return x == 0 ? 1 : 0; }, {0, 3}, ""},
        {"pore ID 0 without voxels", [](int, int, int) { return 1; }, {0}, "Material ID 0 must be 'Pore'."},
        {"no pore material", [](int x, int, int) { return x == 0 ? 1 : 0; }, {}, "Material ID 0 must be 'Pore'."},
        {"present pore ID 2 beside ID 0", [](int x, int, int) { return x == 0 ? 2 : 0; }, {0, 2},
         "Only material ID 0 is allowed to be 'Pore'"},
        {"only present pore ID 2", [](int x, int, int) { return x == 0 ? 2 : 1; }, {2},
         "Only material ID 0 is allowed to be 'Pore'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This call also installs the default materials with ID 0 as pore, so the case's own list
        // must be set after it.
        setDynSatGrid(4, 4, 4, c.grid);
        std::vector<ConstituentMaterial> materials(16);
        for (std::size_t i = 0; i < materials.size(); ++i)
            materials[i].setManualSolid();
        for (const int id : c.poreIDs)
            materials[std::size_t(id)].setPore();
        TS::instance().setConstituentMaterials(materials);
        DynSatCmd cmd;
        EXPECT_EQ(cmd.checkPreconditions(), std::string(c.error).empty());
        // On a passing case the message must be empty as well, since c.error is then the empty
        // string.
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }
}

// Between equal squared distances the neighbour nearer the inlet goes first;
// an open slab from z = 0 invades layer by layer.
TEST_F(DynamicSaturation, EqualDistancesAdvanceFromTheInletLayerByLayer)
{
    setDynSatGrid(3, 3, 6, [](int x, int y, int) { return x == 1 && y == 1 ? 0 : 1; });
    // Refers to the grid owned by TS, so it is valid only until TS gets another grid or deletes
    // this one.
    const VG& grid = *TS::instance().getVG();
    DynSatCmd cmd;
    ASSERT_TRUE(readDynSat(cmd, "FileName DS.tsr\nSurfaceTension 0.07\nDirection 5\n"));
    // Squared distance to the solid, filled by hand: 1 along the single pore column and 0 in the
    // solid. With every pore voxel equal, distance alone cannot decide the order.
    VGT<unsigned int> distance(3, 3, 6);
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                distance.set(x, y, z, grid.get(x, y, z) == 0 ? 1u : 0u);
    const DynSatCmd::Invasion invasion = cmd.invade(grid, distance);
    // The column's voxel in layer z has index 4 + 9z and must be reached by track z, counting from
    // 0.
    for (int z = 0; z < 6; ++z)
        EXPECT_EQ(invasion.track[std::size_t(1 + 3 * (1 + 3 * z))], z);
    // Track 5 is the one that arrives at z = 5, the face opposite the inlet.
    EXPECT_EQ(invasion.bubbleTrack, 5);
    // Radius-1 balls hold only their own voxel: one more voxel per track.
    for (std::size_t t = 0; t < invasion.cumulative.size(); ++t)
        EXPECT_EQ(invasion.cumulative[t], t + 1);
}

}  // namespace
}  // namespace tessaro
