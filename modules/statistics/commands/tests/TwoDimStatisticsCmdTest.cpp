/*
 * Runs TwoDimStatisticsCmd on tiny voxel grids whose maps can be worked out by hand and compares
 * what lands on disk with those numbers. A test puts a grid into the shared TS instance, runWith()
 * lays a few changed keys over the default settings block and runs the command, then tvfValues()
 * reads the binary map back while ResultInfo gives the result keys and the info page. The grid has
 * to be in TS before the command runs, and TearDown() takes it out again. Two tests skip
 * runWith(): one reads settings blocks of older releases, the other calls the map writers
 * directly.
 */
#include "modules/statistics/commands/TwoDimStatisticsCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

// Voxel edge in metres. The expected grammages rest on it: one voxel of 1000 kg/m^3 adds 1000 *
// 1e-6 * 1000 = 1 g/m^2 to its column, so the maps hold small whole numbers.
constexpr double kVoxelLength = 1e-6;

class TwoDimStatisticsCmdTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        // TS is one instance for the whole test process, so a grid left in it would still be
        // loaded when the next test starts.
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // 6 x 5 x 4: ID 1 (1000 kg/m^3) where x < 2, ID 2 (2000 kg/m^3) where
    // x = 5 and z < 2, pore elsewhere.
    static void structure()
    {
        // Three different extents make a swapped axis show up: the maps are 5 x 4 along x, 6 x 4
        // along y and 6 x 5 along z. ID 1 fills 2 * 5 * 4 = 40 voxels, ID 2 fills 5 * 2 = 10, and
        // the other 70 are pore.
        auto vg = std::make_unique<VG>();
        vg->resize(6, 5, 4);
        // The conditional in the loop body nests to the right: x < 2 is decided first, and x == 5
        // && z < 2 is tested for the rest. Voxel (5, 0, 1) becomes 2, voxel (5, 0, 2) becomes 0.
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                    vg->set(x, y, z, x < 2 ? 1 : x == 5 && z < 2 ? 2 : 0);
        // Has to come after the last set() and before the move into setVG(), which leaves vg
        // empty.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kVoxelLength);
        ConstituentMaterial pore;
        pore.setPore();
        TS::instance().setConstituentMaterial(0, pore);
    }

    // The index is the material ID used by structure(), so entry 1 belongs to the voxels at x < 2.
    // Pore gets no density here.
    static void materials(StatisticsMaterials& m)
    {
        m.materials[0].setPore();
        m.materials[1].makeSolid(QStringLiteral("A"));
        m.materials[2].makeSolid(QStringLiteral("B"));
        m.densities[1].setValue(1000.0);
        m.densities[2].setValue(2000.0);
    }

    // The command's block from the defaults with the changes.
    bool runWith(TwoDimStatisticsCmd& cmd, const QString& changes)
    {
        SettingsMap map = SettingsStore::instance().current;
        map.push("Substrel:2DStatistics");
        SettingsMap extra;
        // The changes are lines of a key and its value. They are parsed into a map of their own
        // and then put over the default block one by one, so a key named by the test wins and the
        // others keep their default.
        EXPECT_TRUE(extra.readString(changes));
        for (const QString& key : extra.keys(false))
            map.put(key, extra.getString(key));
        EXPECT_TRUE(cmd.readParameters(map));
        // Comes after readParameters(), which fills the same StatisticsMaterials, as the test on
        // older blocks shows; set earlier, these densities could be overwritten. The result file
        // name follows the read for the same reason.
        materials(cmd.materials());
        cmd.setResultFileName("2DStatistics.tsr");
        // False stands for a refused precondition as well as for a failed run, and run() isn't
        // reached in the first case. Tests that expect false therefore look at the error message
        // too.
        return cmd.checkPreconditions() && cmd.run();
    }

    // The maps are looked up in a folder named like the result file without its ending, so this
    // name has to match the one set in runWith().
    QString folder() const { return project + "/2DStatistics"; }

    // The values of a .tvf file, x fastest over its header extents.
    static std::vector<double> tvfValues(const QString& path, int& nx, int& ny, int& nz)
    {
        // A file that can't be opened gives an empty vector and leaves the three extents
        // untouched, which is why callers start them at 0.
        TufFile file(path);
        if (!file.open(TufFile::readMode))
            return {};
        nx = std::atoi(file.get("Nx"));
        ny = std::atoi(file.get("Ny"));
        nz = std::atoi(file.get("Nz"));
        // Casting nx makes the whole product run in std::size_t. A z map of the 6 x 5 x 4 grid has
        // the extents 6, 5 and 1, which gives 30 doubles.
        std::vector<double> values(std::size_t(nx) * ny * nz);
        // A short read empties the vector, so a truncated file fails the test instead of passing
        // on the zeros the vector was created with. The file is closed in both cases.
        if (std::fread(values.data(), sizeof(double), values.size(), file.seekToImage(1)) != values.size())
            values.clear();
        file.close();
        return values;
    }
};

TEST_F(TwoDimStatisticsCmdTest, GrammageMapsSumToTheMass)
{
    structure();
    TwoDimStatisticsCmd cmd;
    ASSERT_TRUE(runWith(cmd, "")) << cmd.getErrorMessage().toStdString();
    // mass = 40 voxels of 1000 plus 10 of 2000 kg/m^3, h^3 each.
    const double mass = (40 * 1000.0 + 10 * 2000.0) * kVoxelLength * kVoxelLength * kVoxelLength;
    const int extents[3] = {6, 5, 4};
    for (int d = 0; d < 3; ++d) {
        const char dir = "XYZ"[d];
        SCOPED_TRACE(dir);
        int nx = 0, ny = 0, nz = 0;
        const std::vector<double> g = tvfValues(folder() + "/2DStats_" + QLatin1Char(dir) + ".tvf", nx, ny, nz);
        ASSERT_FALSE(g.empty());
        // A map keeps three extents; the one it was projected along shrinks to 1.
        EXPECT_EQ((d == 0 ? nx : d == 1 ? ny : nz), 1);
        // Pixels times projected depth give back the voxel count: 5 * 4 * 6 along x, 6 * 4 * 5
        // along y and 6 * 5 * 4 along z.
        EXPECT_EQ(nx * ny * nz * extents[d], 120);
        // The projection may not lose mass, whatever the axis. Along z, 15 columns of 4 g/m^2 sum
        // to 60; divided by 1000 and times a pixel of 1e-12 m^2 that is 6e-14 kg, the same as
        // 60000 * 1e-18.
        double sum = 0;
        for (double v : g)
            sum += v;
        // g/m^2 over pixels of h^2.
        EXPECT_NEAR(sum / 1000.0 * kVoxelLength * kVoxelLength, mass, 1e-12 * mass);
    }
    // Along z the column (5, y) holds two voxels of 2000 kg/m^3: 4 g/m^2.
    int nx = 0, ny = 0, nz = 0;
    const std::vector<double> gz = tvfValues(folder() + "/2DStats_Z.tvf", nx, ny, nz);
    EXPECT_NEAR(gz[5], 2 * 2000.0 * kVoxelLength * 1000.0, 1e-12);
    // Column (0, 0) holds twice the voxels at half the density and so weighs 4 g/m^2 as well.
    // Indices 0 and 5 lie in the same row because x runs fastest.
    EXPECT_NEAR(gz[0], 4 * 1000.0 * kVoxelLength * 1000.0, 1e-12);

    ResultInfo info(project + "/2DStatistics.tsr");
    SettingsMap r = info.getResultMap();
    EXPECT_DOUBLE_EQ(r.getDouble("GrammageMaximalValueZ"), 4.0);
    // The columns at x = 2 to 4 are pore from top to bottom, hence the 0.
    EXPECT_DOUBLE_EQ(r.getDouble("GrammageMinimalValueZ"), 0.0);
    EXPECT_EQ(r.getUnit("GrammageMeanValueZ"), "g/m^2");
    EXPECT_EQ(r.getUInt("ZDirImageSize1"), 6u);
    EXPECT_EQ(r.getUInt("ZDirImageSize2"), 5u);
    // Without a NumberOfBins in the changes there are ten bins. The probabilities are shares of
    // the pixels, while the values are bin edges, so there is one more of them.
    const std::vector<double> p = r.getDoubleVector("GrammageHistogramProbabilitiesZ");
    ASSERT_EQ(p.size(), 10u);
    double total = 0;
    for (double v : p)
        total += v;
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_EQ(r.getDoubleVector("GrammageHistogramValuesZ").size(), 11u);
    EXPECT_EQ(r.getInt("RasterLength"), 1);
    EXPECT_TRUE(info.getInfoPage().contains("<h3>Z-Direction Grammage:</h3>\n"));
    // The text file: x, y in metres and the value, a blank line after each row.
    const std::string text = testing::readFile((folder() + "/2DStats_Grammage_Z.txt").toStdString());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6 * 5 + 6);
}

TEST_F(TwoDimStatisticsCmdTest, SolidFractionMapsCoarsenIntoPixelBlocks)
{
    structure();
    TwoDimStatisticsCmd cmd;
    ASSERT_TRUE(runWith(cmd, "StatisticMode SolidVolumeFraction\nLengthMode GivenLength\nLength 2\n"
                             "DirectionX false\nDirectionY false\n"))
        << cmd.getErrorMessage().toStdString();
    int nx = 0, ny = 0, nz = 0;
    const std::vector<double> svf = tvfValues(folder() + "/2DStats_Z.tvf", nx, ny, nz);
    // 6 x 5 pixels in blocks of 2: 3 x 2, the last row of y dropped.
    ASSERT_EQ(nx, 3);
    ASSERT_EQ(ny, 2);
    // The first row holds the blocks at x = 0-1, all ID 1, then x = 2-3, all pore, then x = 4-5.
    // The four columns of the last block have 0, 2, 0 and 2 solid voxels of 4, so 4 of 16.
    EXPECT_DOUBLE_EQ(svf[0], 1.0);
    EXPECT_DOUBLE_EQ(svf[1], 0.0);
    EXPECT_DOUBLE_EQ(svf[2], 0.25);  // x = 4, 5: half the blocks' columns half solid
    // Pixels of 2 voxels: the header's voxel length and the text coordinates.
    TufFile header(folder() + "/2DStats_Z.tvf");
    ASSERT_TRUE(header.open(TufFile::readMode));
    EXPECT_NEAR(std::atof(header.get("VoxelLength")), 2 * kVoxelLength, 1e-18);
    header.close();
    const std::string text = testing::readFile((folder() + "/2DStats_SVF_Z.txt").toStdString());
    // Cuts out the first row with its closing blank line. x stays 0 while y steps by the pixel
    // edge of 2e-06 m, so the coordinates name the lower corner of a block and not its centre.
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2),
              "0.000000e+00 0.000000e+00 1.000000e+00\n"
              "0.000000e+00 2.000000e-06 1.000000e+00\n\n");
    EXPECT_NE(text.find("\n4.000000e-06 2.000000e-06 "), std::string::npos);
    ResultInfo info(project + "/2DStatistics.tsr");
    SettingsMap r = info.getResultMap();
    EXPECT_EQ(r.getInt("RasterLength"), 2);
    // An axis that is switched off leaves no keys, rather than keys with zeros.
    EXPECT_FALSE(r.contains("XDirImageSize1"));
    // The dropped y row doesn't shift the mean, because the structure is the same for all y: both
    // pixel rows hold 1, 0 and 0.25.
    EXPECT_NEAR(r.getDouble("SVFMeanValue"), (1.0 + 0.0 + 0.25) / 3, 1e-9);

    // Lines along x: 3 of 6 solid where z < 2, 2 of 6 elsewhere; the
    // maximum falls into the last bin.
    TwoDimStatisticsCmd lines;
    ASSERT_TRUE(runWith(lines, "StatisticMode SolidVolumeFraction\nDirectionY false\nDirectionZ false\n"));
    SettingsMap x = ResultInfo(project + "/2DStatistics.tsr").getResultMap();
    const std::vector<double> p = x.getDoubleVector("SVFHistogramProbabilitiesX");
    ASSERT_EQ(p.size(), 10u);
    // Of the 5 * 4 = 20 lines, 10 have the value 3/6 and 10 have 2/6. The bins span exactly from
    // minimum to maximum, so the two values sit at the ends and the eight bins between stay empty.
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(p[9], 0.5, 1e-12);
    const std::vector<double> edges = x.getDoubleVector("SVFHistogramValuesX");
    EXPECT_NEAR(edges.front(), 1.0 / 3, 1e-9);
    EXPECT_NEAR(edges.back(), 0.5, 1e-9);
    // The mean is 5/12 and both values lie 1/12 away from it, so the deviation is 1/12 as well.
    EXPECT_NEAR(x.getDouble("SVFStandardDeviationX"), 1.0 / 12, 1e-9);
}

// Nothing selected weighs nothing: maps of zeros, whose histogram has bins of
// width 1 and all values in the first.
TEST_F(TwoDimStatisticsCmdTest, EmptySelectionGivesUniformZeroMaps)
{
    structure();
    // Both modes write to the same file names, so the results have to be checked inside the loop,
    // before the second run replaces them.
    for (const char* mode : {"Grammage", "SolidVolumeFraction"}) {
        SCOPED_TRACE(mode);
        TwoDimStatisticsCmd cmd;
        ASSERT_TRUE(runWith(cmd, QStringLiteral("StatisticMode %1\nMaterialMode SelectedMaterials\nMaterialIDs \n"
                                                "DirectionX false\nDirectionY false\n")
                                     .arg(QLatin1String(mode))))
            << cmd.getErrorMessage().toStdString();
        int nx = 0, ny = 0, nz = 0;
        // An empty selection still writes its full map of 6 * 5 pixels.
        EXPECT_EQ(tvfValues(folder() + "/2DStats_Z.tvf", nx, ny, nz), std::vector<double>(30, 0.0));
        const QString p = QLatin1String(mode) == QLatin1String("Grammage") ? "Grammage" : "SVF";
        ResultInfo info(project + "/2DStatistics.tsr");
        SettingsMap r = info.getResultMap();
        // A map of equal values spans no range that could be divided into bins, so the fixed width
        // takes over.
        std::vector<double> probabilities(10, 0.0);
        probabilities[0] = 1.0;
        EXPECT_EQ(r.getDoubleVector(p + "HistogramProbabilitiesZ"), probabilities);
        EXPECT_EQ(r.getDoubleVector(p + "HistogramValuesZ"),
                  (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // The first table row after the header: the bin [0, 1) with 100 %.
        EXPECT_TRUE(info.getInfoPage().contains("<td>Probability [%]</td>\n</tr>\n<tr>\n<td>0</td>\n<td>1</td>\n"
                                                "<td>100</td>\n"))
            << info.getInfoPage().toStdString();
    }
}

// The page's value lines and table header, with the unit for grammage only.
TEST_F(TwoDimStatisticsCmdTest, InfoPageNamesValuesAndColumns)
{
    structure();
    TwoDimStatisticsCmd grammage;
    ASSERT_TRUE(runWith(grammage, "DirectionX false\nDirectionY false\n"));
    const QString g = ResultInfo(project + "/2DStatistics.tsr").getInfoPage();
    // The expected unit goes through the markup helper too, so the test doesn't depend on how the
    // exponent is rendered.
    const QString unit = unitMarkupToText(QStringLiteral(" g/m%pow2<br>"));
    // Of the 30 columns along z, 15 weigh 4 and 15 weigh 0, so the mean and the deviation are both
    // 2. That is the deviation over n; with n - 1 it would be about 2.03 and the line would not
    // match.
    for (const QString& line : {"The Minimal Value: 0" + unit, "The Maximal Value: 4" + unit,
                                "The Mean Value: 2" + unit, "The Standard Deviation: 2" + unit,
                                "<td>Min. Grammage [" + unitMarkupToText(QStringLiteral("g/m%pow2")) + "]</td>\n"})
        EXPECT_TRUE(g.contains(line)) << line.toStdString() << "\n" << g.toStdString();

    TwoDimStatisticsCmd svf;
    ASSERT_TRUE(runWith(svf, "StatisticMode SolidVolumeFraction\nDirectionY false\nDirectionZ false\n"));
    const QString s = ResultInfo(project + "/2DStatistics.tsr").getInfoPage();
    // Values are printed with six significant digits, so 1/3 reads 0.333333. A solid fraction has
    // no unit, and the line break follows the number directly.
    for (const char* line : {"<h3>X-Direction Solid Volume Fraction:</h3>\nThe Minimal Value: 0.333333<br>",
                             "The Maximal Value: 0.5<br>", "<td>Min. SVF</td>\n<td>Max. SVF</td>\n"})
        EXPECT_TRUE(s.contains(QLatin1String(line))) << line << "\n" << s.toStdString();
}

TEST_F(TwoDimStatisticsCmdTest, NoDirectionWritesOnlyTheRunKeys)
{
    structure();
    TwoDimStatisticsCmd cmd;
    ASSERT_TRUE(runWith(cmd, "DirectionX false\nDirectionY false\nDirectionZ false\n"));
    ResultInfo info(project + "/2DStatistics.tsr");
    // A run with all axes off is a success and not an error: the settings that belong to no axis
    // are still recorded.
    EXPECT_EQ(info.getResultMap().keys(true), (QStringList{"RasterLength", "StatisticMode"}));
    EXPECT_TRUE(info.getInfoPage().isEmpty()) << info.getInfoPage().toStdString();
    EXPECT_FALSE(QFile::exists(folder() + "/2DStats_Z.tvf"));
}

// Older blocks: integer mode codes before 2014, material flags ("Color",
// then "Material") and manual solids before 2015, whose densities only 2014
// lists; the raster length in metres.
TEST_F(TwoDimStatisticsCmdTest, OlderBlocksReadCodesFlagsAndLengthInMetres)
{
    structure();
    // One flag per material ID from 0 to 15. The ones at positions 1 and 3 turn into the
    // MaterialIDs {1, 3} expected below, and the densities are indexed the same way.
    const QString flags = QStringLiteral("0,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0");
    const QString densities = QStringLiteral("0,1100,0,1300,0,0,0,0,0,0,0,0,0,0,0,0");
    // The codes are checked by the names they turn into: StatisticMode 0 is SolidVolumeFraction
    // and 1 is NumberOfObjects, ColorMode 1 is SelectedMaterials and 2 is AllMaterials, LengthMode
    // 0 is VoxelLength and 1 is GivenLength.
    const struct
    {
        int release;
        QString block;
        const char *statistic, *material, *length;
        // Shows which releases read the key: the 2013 block asks for 7 bins and still gets 10,
        // while the 2014 block gets its 7.
        int bins;
        double density3;
    } cases[] = {
        {Release2013,
         "StatisticMode 1\nColorMode 1\nLengthMode 1\nNumberOfBins 7\nColor " + flags + "\nDensity " + densities,
         "NumberOfObjects", "SelectedMaterials", "GivenLength", 10, 0.0},
        {Release2012R2, "StatisticMode 0\nColorMode 2\nLengthMode 0\nColor " + flags, "SolidVolumeFraction",
         "AllMaterials", "VoxelLength", 10, 0.0},
        {Release2014,
         "StatisticMode Grammage\nMaterialMode SelectedMaterials\nLengthMode GivenLength\nNumberOfBins 7\n"
         "Material " + flags + "\nDensity " + densities,
         "Grammage", "SelectedMaterials", "GivenLength", 7, 1300.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        SettingsMap map;
        ASSERT_TRUE(map.readString(c.block + "\nDirectionX true\nDirectionY false\nDirectionZ true\n"
                                              "Length 3.5e-06\nResultFileName old.tsr\n"));
        TwoDimStatisticsCmd cmd;
        // Has to precede readParameters(), because the release decides how the block is
        // understood.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        // Writing produces the present key names and mode names whatever release was read, so one
        // set of checks serves all cases.
        SettingsMap out;
        ASSERT_TRUE(cmd.writeParameters(out));
        EXPECT_EQ(out.getString("StatisticMode"), c.statistic);
        EXPECT_EQ(out.getString("MaterialMode"), c.material);
        EXPECT_EQ(out.getString("LengthMode"), c.length);
        EXPECT_EQ(out.getIntVector("MaterialIDs"), (std::vector<std::int32_t>{1, 3}));
        // 3.5e-06 m over voxels of 1e-06 m is 3.5, and the fraction is dropped rather than rounded
        // up to 4. The voxel length comes from the grid that structure() loads.
        EXPECT_EQ(out.getInt("Length"), 3);
        EXPECT_EQ(out.getInt("NumberOfBins"), c.bins);
        EXPECT_FALSE(out.getBool("DirectionY"));
        EXPECT_EQ(cmd.getResultFileName(), "old.tsr");
        StatisticsMaterials& m = cmd.materials();
        // None of the blocks gives a temperature, so this is the value used without one.
        EXPECT_DOUBLE_EQ(m.temperature, 293.15);
        EXPECT_EQ(m.materials[0].materialType, 1);
        EXPECT_TRUE(m.materials[3].isManual());
        EXPECT_DOUBLE_EQ(m.densities[3].value(), c.density3);
    }
}

TEST_F(TwoDimStatisticsCmdTest, BrokenParametersAreRefusedWithTheirMessages)
{
    struct Case
    {
        const char* changes;
        QString message;
    };
    // The case with Length 5 fails because all three axes are on: the maps along x and y both have
    // nz = 4 as an extent, so the smallest perpendicular size is 4.
    const Case cases[] = {
        {"StatisticMode Volume\n",
         "The StatisticMode must be 'Grammage', 'SolidVolumeFraction' or 'NumberOfObjects'."},
        {"MaterialMode Some\n", "The MaterialMode must be 'AllMaterials' or 'SelectedMaterials'."},
        {"LengthMode Meters\n", "The LengthMode must be 'VoxelLength' or 'GivenLength'."},
        {"StatisticMode NumberOfObjects\n", "No analytic data in memory to analyze the number of objects."},
        {"LengthMode GivenLength\nLength 0\n", "The raster length in voxel must be positive."},
        // The built-in "Length" is the older length in metres, 2e-06: no whole voxel count.
        {"LengthMode GivenLength\n", "The raster length in voxel must be positive."},
        {"LengthMode GivenLength\nLength 5\n",
         "The raster length must be smaller than the minimal perpendicular domain size in voxel."},
        {"NumberOfBins 0\n", "The NumberOfBins must be at least 1."},
    };
    structure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes);
        // A new command per case, so that a message left by an earlier one can't be taken for this
        // one's.
        TwoDimStatisticsCmd cmd;
        EXPECT_FALSE(runWith(cmd, c.changes));
        EXPECT_EQ(cmd.getErrorMessage(), c.message);
        // Holds throughout the loop because no case succeeds. The passing run further down writes
        // this very file and so has to stay behind the loop.
        EXPECT_FALSE(QFile::exists(project + "/2DStatistics.tsr"));
    }
    // Only z: the limit is min(nx, ny) = 5, so 5 passes.
    TwoDimStatisticsCmd onlyZ;
    EXPECT_TRUE(runWith(onlyZ, "LengthMode GivenLength\nLength 5\nDirectionX false\nDirectionY false\n"))
        << onlyZ.getErrorMessage().toStdString();
}

// Without a folder both map files go into the current directory: the TUF
// file row index fastest, the text file one line per pixel and an empty line
// after each row.
TEST_F(TwoDimStatisticsCmdTest, MapFilesGoIntoTheCurrentDirectory)
{
    const QString here = project + "/here";
    ASSERT_TRUE(QDir().mkpath(here));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here));
    // No grid is loaded, as the voxel length is passed in. The command has read no parameters
    // either, so the text file is named after its initial mode, Grammage.
    TwoDimStatisticsCmd cmd;
    // The outer index is x and the inner one y, so map[1][0] is 3. The text file keeps this order,
    // while the TUF file reads 1, 3, 2, 4.
    const TwoDimStatisticsCmd::Map map{{1.0, 2.0}, {3.0, 4.0}};
    const bool tuf = cmd.writeMapFile(map, 'Z', kVoxelLength);
    const bool text = cmd.writeMapTextFile(map, 'Z', kVoxelLength);
    // Restored before the assertions: ASSERT_TRUE leaves the test at once, and a failure would
    // otherwise leave the whole process, with its later tests, in this folder.
    QDir::setCurrent(before);
    ASSERT_TRUE(tuf);
    ASSERT_TRUE(text);

    int nx = 0, ny = 0, nz = 0;
    EXPECT_EQ(tvfValues(here + "/2DStats_Z.tvf", nx, ny, nz), (std::vector<double>{1.0, 3.0, 2.0, 4.0}));
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 2);
    EXPECT_EQ(nz, 1);
    QFile lines(here + "/2DStats_Grammage_Z.txt");
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    EXPECT_EQ(lines.readAll().toStdString(),
              "0.000000e+00 0.000000e+00 1.000000e+00\n"
              "0.000000e+00 1.000000e-06 2.000000e+00\n"
              "\n"
              "1.000000e-06 0.000000e+00 3.000000e+00\n"
              "1.000000e-06 1.000000e-06 4.000000e+00\n"
              "\n");
}

TEST_F(TwoDimStatisticsCmdTest, UnwritableMapFileFailsTheRun)
{
    structure();
    // A folder in the place of the text file.
    QDir().mkpath(folder() + "/2DStats_Grammage_X.txt");
    TwoDimStatisticsCmd cmd;
    // Grammage and all three axes are the defaults, so the run gets to the text file of x, whose
    // path is now a directory and can't be opened for writing.
    EXPECT_FALSE(runWith(cmd, ""));
    EXPECT_TRUE(cmd.getErrorMessage().contains("2DStats_Grammage_X.txt")) << cmd.getErrorMessage().toStdString();
}

TEST_F(TwoDimStatisticsCmdTest, SelectedMaterialsWeighOnlyTheirIDs)
{
    structure();
    TwoDimStatisticsCmd cmd;
    ASSERT_TRUE(runWith(cmd, "MaterialMode SelectedMaterials\nMaterialIDs 2\nDirectionX false\nDirectionY false\n"));
    int nx = 0, ny = 0, nz = 0;
    const std::vector<double> g = tvfValues(folder() + "/2DStats_Z.tvf", nx, ny, nz);
    ASSERT_EQ(g.size(), 30u);
    // This column weighs 4 g/m^2 when all materials count; with ID 1 not selected it weighs
    // nothing.
    EXPECT_DOUBLE_EQ(g[0], 0.0);
    EXPECT_NEAR(g[5], 4.0, 1e-12);
}

TEST_F(TwoDimStatisticsCmdTest, ObjectNumbersCountEachObjectOncePerLine)
{
    // 20³ voxels of 1 µm: spheres A and C overlap along z at x = y = 5, B
    // stands apart. Shared voxels count for neither object.
    auto vg = std::make_unique<VG>();
    // No voxel is given a material. What is counted are the analytic objects handed to TS below.
    vg->resize(20, 20, 20);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), kVoxelLength);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // On their common line A covers z from 3.5 to 9.5 µm and C from 8.5 to 14.5 µm. They share the
    // stretch from 8.5 to 9.5, but both keep voxels of their own, so both are counted.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(5.5e-6, 5.5e-6, 6.5e-6), 3e-6));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(14.5e-6, 14.5e-6, 10.5e-6), 3e-6));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(5.5e-6, 5.5e-6, 11.5e-6), 3e-6));
    TS::instance().setTADObjects(std::move(objects));
    // Matched to the objects by position: A and C have material 1, B has material 2.
    TS::instance().setTADMaterialIDs({1, 2, 1});
    TS::instance().setTADState(0);

    TwoDimStatisticsCmd cmd;
    ASSERT_TRUE(runWith(cmd, "StatisticMode NumberOfObjects\nDirectionX false\nDirectionY false\n"))
        << cmd.getErrorMessage().toStdString();
    // Counts are stored as int32 in a .num file, not as doubles in a .tvf file, so tvfValues()
    // doesn't fit here.
    TufFile file(folder() + "/2DStats_Z.num");
    ASSERT_TRUE(file.open(TufFile::readMode));
    EXPECT_STREQ(file.get("Image1:Types"), "int32");
    std::vector<std::int32_t> n(400);
    ASSERT_EQ(std::fread(n.data(), sizeof(std::int32_t), n.size(), file.seekToImage(1)), n.size());
    file.close();
    // The index is x + 20 * y. Line (14, 14) meets B alone, and the corner line meets no sphere.
    EXPECT_EQ(n[5 + 20 * 5], 2) << "A and C on one line";
    EXPECT_EQ(n[14 + 20 * 14], 1);
    EXPECT_EQ(n[0], 0);
    EXPECT_DOUBLE_EQ(ResultInfo(project + "/2DStatistics.tsr").getResultMap().getDouble("NumberMaximalValueZ"), 2.0);
    const std::string text = testing::readFile((folder() + "/2DStats_NumOfOb_Z.txt").toStdString());
    EXPECT_NE(text.find(" 2\n"), std::string::npos);

    // Only material 2 (sphere B) selected; then no material at all.
    TwoDimStatisticsCmd selected;
    ASSERT_TRUE(runWith(selected, "StatisticMode NumberOfObjects\nMaterialMode SelectedMaterials\nMaterialIDs 2\n"
                                  "DirectionX false\nDirectionY false\n"));
    EXPECT_DOUBLE_EQ(ResultInfo(project + "/2DStatistics.tsr").getResultMap().getDouble("NumberMaximalValueZ"), 1.0);
    TwoDimStatisticsCmd none;
    // No object has material 7. In the voxel modes an empty selection gives maps of zeros, but
    // here it is an error.
    EXPECT_FALSE(runWith(none, "StatisticMode NumberOfObjects\nMaterialMode SelectedMaterials\nMaterialIDs 7\n"));
    EXPECT_EQ(none.getErrorMessage(), "No object with the selected color was found.");
    // The objects sit in the shared TS until they are cleared, and the test on broken parameters
    // needs a TS without them to get its message about missing analytic data.
    TS::instance().clearTAD();
}

// Two objects in the same place share every voxel, so no line counts either.
TEST_F(TwoDimStatisticsCmdTest, VoxelsSharedByObjectsCountForNeither)
{
    auto vg = std::make_unique<VG>();
    vg->resize(10, 10, 10);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), kVoxelLength);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    for (int i = 0; i < 2; ++i)
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(5e-6, 5e-6, 5e-6), 3e-6));
    TS::instance().setTADObjects(std::move(objects));
    TS::instance().setTADMaterialIDs({1, 1});
    TS::instance().setTADState(0);

    TwoDimStatisticsCmd cmd;
    ASSERT_TRUE(runWith(cmd, "StatisticMode NumberOfObjects\nDirectionX false\nDirectionY false\n"))
        << cmd.getErrorMessage().toStdString();
    SettingsMap r = ResultInfo(project + "/2DStatistics.tsr").getResultMap();
    // Spheres that overlap in part still count as 2 on a common line; here no unshared voxel is
    // left, so the map is 0 and the run succeeds all the same.
    EXPECT_DOUBLE_EQ(r.getDouble("NumberMaximalValueZ"), 0.0);
    TS::instance().clearTAD();
}

}  // namespace
}  // namespace tessaro
