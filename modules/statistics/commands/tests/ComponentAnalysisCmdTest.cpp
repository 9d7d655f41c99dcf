/*
 * Runs the component analysis command on small synthetic voxel structures and compares its result
 * file, tables and label grids with hand-counted, graph-computed or scipy-computed answers. The
 * path is the same in most tests: a lambda fills a VG, which goes into the TS singleton with its
 * materials; the command reads a settings block, runs, and its output is read back from the
 * project folder. The TS state is shared, so the structure must be set before the run and is
 * deleted after a fixture test. Two tests at the end of the settings side need no structure, since
 * they only read parameters or post-process a hand-made result map.
 */
#include "modules/statistics/commands/ComponentAnalysisCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/HistogramTwinChecks.h"
#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace tessaro {
namespace {

TEST(ComponentAnalysisCmdTest, ReadsTheHistogramBlockOfItsTwin)
{
    histogramtwin::expectReadsTheHistogramBlock<ComponentAnalysisCmd>("Substrel:ComponentAnalysis");
}

// The fixture keeps the steps shared by the tests: placing a structure in TS, running the command
// with a few changed settings, and locating its output. The base class supplies the project folder
// and the built-in defaults that runWith starts from.
class ComponentAnalysisRunTest : public testing::DefaultsProjectTest
{
protected:
    // The structure lives in the TS singleton and would outlast the test, so it is deleted here
    // before the base class tears down its own part.
    void TearDown() override
    {
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // Builds a structure by asking id for the material ID at every voxel. IDs must stay within 0
    // to 15, because the materials are assigned for just those sixteen IDs and the value is stored
    // as an unsigned char.
    static void structure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        // The statistics are gathered after the last voxel is set, so they describe the finished
        // grid. Ownership then moves to TS, and vg must not be used afterwards.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        // ID 0 pore, every other ID a solid.
        ConstituentMaterial pore;
        pore.setPore();
        TS::instance().setConstituentMaterial(0, pore);
        // Assigns the solids S1 to S15, also for IDs the structure does not contain. A test that
        // wants another pore ID has to change the material after calling structure, or this loop
        // overwrites it.
        for (int m = 1; m < 16; ++m) {
            ConstituentMaterial solid;
            solid.makeSolid(QStringLiteral("S%1").arg(m));
            TS::instance().setConstituentMaterial(m, solid);
        }
    }

    // The command's own block from the built-in defaults with the changes.
    ResultInfo runWith(const QString& changes)
    {
        // Works on a copy of the current settings, so changes made for one run do not leak into
        // the next one.
        SettingsMap map = SettingsStore::instance().current;
        map.push("Substrel:ComponentAnalysis");
        // The changes are parsed into a map of their own and copied key by key over the defaults.
        // Keys not named in the text keep their default, and an empty text gives a pure default
        // run.
        SettingsMap extra;
        EXPECT_TRUE(extra.readString(changes));
        for (const QString& key : extra.keys(false))
            map.put(key, extra.getString(key));
        ComponentAnalysisCmd cmd;
        // Parameters are read first, then the preconditions are checked, then the run starts.
        // EXPECT is used because ASSERT can only return from a function without a result, so a
        // failed step is reported but the later ones still execute.
        EXPECT_TRUE(cmd.readParameters(map));
        EXPECT_TRUE(cmd.checkPreconditions());
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        // The file name is not set here: it relies on the default result name, which also gives
        // the output folder its name.
        return ResultInfo(project + "/ConnectedComponents.tsr");
    }

    QString folder() const { return project + "/ConnectedComponents"; }
};

TEST_F(ComponentAnalysisRunTest, CountsMeasuresAndWritesTheComponents)
{
    // Two touching solid blocks of IDs 1 and 2, an edge-touching block of ID
    // 1, and a bar of ID 3 across the x faces split at x = 5.
    auto id = [](int x, int y, int z) {
        // The first two branches make 2 x 2 x 2 blocks sharing the face between x = 1 and x = 2.
        // They are one component as plain solid, but two when material IDs are kept apart.
        if (z < 2 && y < 2 && x < 2)
            return 1;
        if (z < 2 && y < 2 && x >= 2 && x < 4)
            return 2;
        // This block meets the first one only along the edge between (y, z) = (1, 1) and (2, 2).
        // It is separate with face neighbours and joins the first block when edges count.
        if (z >= 2 && z < 4 && y >= 2 && y < 4 && x < 2)
            return 1;
        // The gap at x = 5 leaves pieces at x = 0 to 4 and x = 6 to 7. They meet only through the
        // periodic x boundary, where x = 7 is next to x = 0.
        if (z == 6 && y == 6 && x != 5)
            return 3;
        return 0;
    };
    // One run of the command with its expected numbers. The field counted equals material unless
    // the pore is counted too; materialIds tells whether the result must contain
    // ComponentMaterialID; zSlices holds the 2D count of the slices z = 0 to 7.
    struct Case
    {
        const char* name;
        const char* changes;
        unsigned counted, material, pore;
        bool materialIds;
        std::vector<std::int32_t> zSlices;
    };
    // With faces only, the solids are the joined pair, the edge block and two bar pieces, so 4.
    // Edge contact merges the first two into 3, material IDs split the pair into 5, and periodic x
    // joins the bar into 3. Counting the pore adds one component to the total and one to every z
    // slice, so slice 6 goes from 2 to 3.
    const Case cases[] = {
        {"pore / solid, faces", "", 4, 4, 1, false, {1, 1, 1, 1, 0, 0, 2, 0}},
        {"pore / solid, edges", "NeighborhoodMode 1\n", 3, 3, 1, false, {1, 1, 1, 1, 0, 0, 2, 0}},
        {"material IDs", "ComponentMode 1\n", 5, 5, 1, true, {2, 2, 1, 1, 0, 0, 2, 0}},
        {"periodic x joins the bar", "PeriodicX true\n", 3, 3, 1, false, {1, 1, 1, 1, 0, 0, 1, 0}},
        {"pore counted", "CountPore true\n", 5, 4, 1, false, {2, 2, 2, 2, 1, 1, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        structure(8, 8, 8, id);
        const ResultInfo info = runWith(c.changes);
        ASSERT_TRUE(info.isValid());
        SettingsMap r = info.getResultMap();
        EXPECT_EQ(r.getULongLong("NumberOfCountedComponents"), c.counted);
        EXPECT_EQ(r.getULongLong("NumberOfMaterialComponents"), c.material);
        EXPECT_EQ(r.getULongLong("NumberOfPoreComponents"), c.pore);
        EXPECT_EQ(r.contains("ComponentMaterialID"), c.materialIds);
        const std::vector<double> volumes = r.getDoubleVector("ComponentVolume");
        // One volume per counted component is required. This is an ASSERT because the mean below
        // is computed from the same list.
        ASSERT_EQ(volumes.size(), c.counted);
        double sum = 0;
        for (double v : volumes)
            sum += v;
        // Numbers travel with 10 significant digits.
        EXPECT_NEAR(r.getDouble("MeanComponentVolume"), sum / c.counted, 1e-9 * sum / c.counted);
        EXPECT_EQ(r.getIntVector("NumberOf2DComponentsZDirection"), c.zSlices);
        double zSum = 0;
        for (int k : c.zSlices)
            zSum += k;
        // The mean runs over all 8 slices, including those that count nothing: for the first case
        // (1 + 1 + 1 + 1 + 0 + 0 + 2 + 0) / 8 = 0.75.
        EXPECT_NEAR(r.getDouble("MeanNumberOf2DComponentsZDirection"), zSum / 8, 1e-9);
        const std::string table = testing::readFile((folder() + "/components.txt").toStdString());
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the table begins with its header line.
        EXPECT_EQ(table.rfind("component   seed_x   seed_y   seed_z   volume color\n", 0), 0u);
        // The table lists the pore components as well, even when they are not counted: the first
        // case has 4 solid rows, 1 pore row and the header, so 6 line ends.
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), long(c.material + c.pore + 1));
        EXPECT_TRUE(QFile::exists(folder() + "/components.tst"));
        // The label grid is not written by default; tests that read it switch on WriteVG32.
        EXPECT_FALSE(QFile::exists(folder() + "/ConnectedComponents.t32"));
        EXPECT_TRUE(info.getInfoPage().contains(QStringLiteral("Number of Counted Components: %1<br>").arg(c.counted)));
        // The result keys in the order the file lists them.
        const std::string file = testing::readFile((project + "/ConnectedComponents.tsr").toStdString());
        std::size_t last = 0;
        // The blanks around a key keep " ComponentVolume " from matching inside "
        // MinimalComponentVolume ". Without material IDs the optional key is replaced by a second
        // " ComponentVolume ", which passes because the search starts at the previous hit itself
        // and finds it again.
        for (const char* key :
             {" NumberOfCountedComponents ", " NumberOfMaterialComponents ", " NumberOfPoreComponents ", " PoreMaterialIDs ",
              " ComponentVolume ", c.materialIds ? " ComponentMaterialID " : " ComponentVolume ",
              " MinimalComponentVolume ", " MaximalComponentVolume ", " MeanComponentVolume ",
              " NumberOf2DComponentsXDirection ", " NumberOf2DComponentsYDirection ", " NumberOf2DComponentsZDirection ",
              " MeanNumberOf2DComponentsXDirection ", " MeanNumberOf2DComponentsYDirection ",
              " MeanNumberOf2DComponentsZDirection "}) {
            const std::size_t at = file.find(key, last);
            EXPECT_NE(at, std::string::npos) << key << " after the key before it";
            // After a miss the search position stays at the last key found, so one absent key does
            // not make the following ones fail too.
            last = at == std::string::npos ? last : at;
        }
    }
}

// Slices are labelled on several threads at once, each with a graph of its
// own; the counts must not depend on how they are shared out.
TEST_F(ComponentAnalysisRunTest, SliceCountsDoNotDependOnTheThreadCount)
{
    // The fixed seed gives both runs the same 23 x 19 x 17 structure. The three sizes differ, so a
    // mix-up of axes shows in the length of the count lists.
    std::mt19937 rng(5);
    std::bernoulli_distribution solid(0.3);
    std::vector<int> ids(23 * 19 * 17);
    for (int& v : ids)
        v = solid(rng) ? 1 : 0;
    const auto id = [&ids](int x, int y, int z) { return ids[std::size_t((z * 19 + y) * 23 + x)]; };
    // The thread count set below would carry over into later tests, so the old value is kept and
    // put back after the loop.
    const int saved = omp_get_max_threads();
    std::vector<std::vector<std::int32_t>> counts[2];
    for (int run = 0; run < 2; ++run) {
        // The first run uses one thread and serves as the reference for the second run with four.
        omp_set_num_threads(run == 0 ? 1 : 4);
        structure(23, 19, 17, id);
        SettingsMap r = runWith("NeighborhoodMode 1\nCountPore true\n").getResultMap();
        EXPECT_EQ(omp_get_max_threads(), run == 0 ? 1 : 4) << "the slice threads leave the caller's setting";
        for (const char* axis : {"X", "Y", "Z"})
            counts[run].push_back(r.getIntVector(QStringLiteral("NumberOf2DComponents%1Direction").arg(axis)));
    }
    omp_set_num_threads(saved);
    ASSERT_EQ(counts[0].size(), 3u);
    EXPECT_EQ(counts[0][0].size(), 23u);
    EXPECT_EQ(counts[0][2].size(), 17u);
    // More than one component in the first z slice shows that the structure is not trivial; two
    // lists of zeros or ones would match too easily.
    EXPECT_GT(counts[0][2].at(0), 1);
    EXPECT_EQ(counts[0], counts[1]);
}

// The slices of each axis count as the graph counts a one-slice window of
// the structure, for every periodicity and neighbourhood; the x and y slices
// are labelled from copies, more than one block of them here.
TEST_F(ComponentAnalysisRunTest, SliceCountsEqualOneSliceWindowsOfTheStructure)
{
    std::mt19937 rng(11);
    // ID 0 is drawn with weight 5 of 10, ID 1 with 3 and ID 2 with 2, so about half the voxels are
    // pore and the solids touch often enough for the two component modes to differ.
    std::discrete_distribution<int> material({5, 3, 2});
    const int n[3] = {19, 13, 11};
    std::vector<int> ids(std::size_t(n[0] * n[1] * n[2]));
    for (int& v : ids)
        v = material(rng);
    const auto id = [&](int x, int y, int z) { return ids[std::size_t((z * n[1] + y) * n[0] + x)]; };
    // The eight values of bits cover every combination of periodic axes, and k the three
    // neighbourhoods, which gives 24 runs.
    for (int bits = 0; bits < 8; ++bits)
        for (int k = 0; k <= 2; ++k) {
            // Bit 0 stands for x, bit 1 for y and bit 2 for z: bits = 5 is periodic in x and z.
            const bool p[3] = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            // Component mode and pore counting vary along with the loops instead of adding two
            // more. For bits = 5 and k = 1 the sum is 6: even, so pore / solid mode, and divisible
            // by 3, so the pore is counted.
            const bool materialIds = (bits + k) % 2 == 1, countPore = (bits + k) % 3 == 0;
            SCOPED_TRACE("periodic " + std::to_string(bits) + " neighbourhood " + std::to_string(k));
            structure(n[0], n[1], n[2], id);
            const char* flag[2] = {"false", "true"};
            SettingsMap r = runWith(QStringLiteral("PeriodicX %1\nPeriodicY %2\nPeriodicZ %3\nNeighborhoodMode %4\n"
                                                   "ComponentMode %5\nCountPore %6\n")
                                        .arg(flag[p[0]], flag[p[1]], flag[p[2]])
                                        .arg(k)
                                        .arg(materialIds ? 1 : 0)
                                        .arg(flag[countPore]))
                                .getResultMap();
            VG& vg = *TS::instance().getVG();
            // ID 0 is the only pore ID, and colour 0 its class in either mode.
            const std::vector<int> poreColours{0};
            for (int d = 0; d < 3; ++d) {
                std::vector<std::int32_t> expected;
                for (int i = 0; i < n[d]; ++i) {
                    // The reference uses a new graph per slice, with the same mode, periodicity
                    // and neighbourhood as the command. The window has to be set before build,
                    // since it limits what is labelled.
                    ComponentGraph graph(vg, {0}, !materialIds, p[0], p[1], p[2], k);
                    int o[3] = {0, 0, 0}, e[3] = {n[0], n[1], n[2]};
                    // Offset i and extent 1 along axis d cut out a single slice, while the other
                    // two axes keep their full length.
                    o[d] = i;
                    e[d] = 1;
                    graph.setWindow(o[0], o[1], o[2], e[0], e[1], e[2]);
                    graph.build(false);
                    // Components outside the pore colours are the solid ones. The pore ones are
                    // added only when the command was told to count them.
                    expected.push_back(std::int32_t(graph.countComponentsOutside(poreColours) +
                                                    (countPore ? graph.countComponentsIn(poreColours) : 0)));
                }
                EXPECT_EQ(r.getIntVector(QStringLiteral("NumberOf2DComponents%1Direction").arg(QChar("XYZ"[d]))),
                          expected)
                    << "axis " << d;
            }
        }
}

// One axis's slice counts asked for on their own, with no analysis before:
// a hand-counted 3 x 3 x 2 structure (faces only), solid voxels marked 1.
TEST_F(ComponentAnalysisRunTest, SliceCountsOfOneAxisAloneTellThePoreComponents)
{
    // Indexed as layers[z][y][x], so each inner triple is a row along x.
    const int layers[2][3][3] = {{{1, 0, 1}, {0, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}};
    const struct
    {
        const char* changes;
        std::vector<std::int32_t> counts[3];
    } cases[] = {
        {"", {{2, 1, 2}, {2, 0, 2}, {3, 2}}},
        {"CountPore true\n", {{3, 2, 3}, {3, 1, 4}, {4, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes);
        structure(3, 3, 2, [&](int x, int y, int z) { return layers[z][y][x]; });
        SettingsMap map = SettingsStore::instance().current;
        map.push("Substrel:ComponentAnalysis");
        SettingsMap extra;
        ASSERT_TRUE(extra.readString(c.changes));
        for (const QString& key : extra.keys(false))
            map.put(key, extra.getString(key));
        ComponentAnalysisCmd cmd;
        ASSERT_TRUE(cmd.readParameters(map));
        VG& vg = *TS::instance().getVG();
        const int n[3] = {3, 3, 2};
        for (int d = 0; d < 3; ++d) {
            std::vector<std::int32_t> counts;
            // countSliceComponents is called directly after readParameters, without run. It fills
            // counts with one entry per slice of axis d and returns their mean, such as (3 + 2) /
            // 2 = 2.5 for z without pores.
            const double mean = cmd.countSliceComponents(d, n[d], vg, counts);
            EXPECT_EQ(counts, c.counts[d]) << "axis " << d;
            double sum = 0.0;
            for (const std::int32_t k : c.counts[d])
                sum += k;
            EXPECT_DOUBLE_EQ(mean, sum / n[d]) << "axis " << d;
        }
    }
}

TEST_F(ComponentAnalysisRunTest, PoreAndSolidTellPoreComponentsByColour)
{
    // IDs 0 and 1 are both pore; two separate blocks of solid ID 2.
    structure(8, 4, 4, [](int x, int, int z) { return z == 1 && (x == 1 || x == 5) ? 2 : x < 4 ? 0 : 1; });
    ConstituentMaterial pore;
    pore.setPore();
    // Must follow structure, which has just made ID 1 a solid.
    TS::instance().setConstituentMaterial(1, pore);
    SettingsMap r = runWith("").getResultMap();
    EXPECT_EQ(r.getULongLong("NumberOfMaterialComponents"), 2u);
    EXPECT_EQ(r.getULongLong("NumberOfPoreComponents"), 1u) << "IDs 0 and 1 form one pore space";
    EXPECT_EQ(r.getIntVector("PoreMaterialIDs"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(r.getDoubleVector("ComponentVolume").size(), 2u);
}

TEST_F(ComponentAnalysisRunTest, PoreOnlyCountsNothing)
{
    // With no solid at all the volume list is empty: the minimum stays 0, while the mean has
    // nothing to divide by and is NaN.
    structure(5, 4, 3, [](int, int, int) { return 0; });
    const ResultInfo info = runWith("WriteVG32 true\n");
    SettingsMap r = info.getResultMap();
    EXPECT_EQ(r.getULongLong("NumberOfCountedComponents"), 0u);
    EXPECT_EQ(r.getULongLong("NumberOfPoreComponents"), 1u);
    EXPECT_TRUE(r.getDoubleVector("ComponentVolume").empty());
    EXPECT_EQ(r.getDouble("MinimalComponentVolume"), 0.0);
    EXPECT_TRUE(std::isnan(r.getDouble("MeanComponentVolume")));
    double h = 0;
    VG32 labels(folder() + "/ConnectedComponents.t32", h);
    ASSERT_TRUE(labels.hasData());
    // Uncounted pore voxels carry label 0 in the label grid, so here the whole grid is zero.
    for (std::int64_t i = 0; i < labels.size(); ++i)
        ASSERT_EQ(labels.data()[i], 0u);
}

TEST_F(ComponentAnalysisRunTest, LabelsBeyondFifteenFoldIntoTheStructureFile)
{
    // 32 separate voxels of ID 1 on even (x, y) of one slice.
    structure(16, 8, 1, [](int x, int y, int) { return x % 2 == 0 && y % 2 == 0 ? 1 : 0; });
    runWith("");
    VolumeFileTST file(folder() + "/components.tst");
    const std::unique_ptr<VG> folded = file.readVG();
    ASSERT_NE(folded, nullptr);
    // Components in order of their first voxel: the first solid voxel, then
    // the pore (position 1, label 2, left 0), then the other solid voxels.
    for (int k = 0; k < 32; ++k) {
        // The pore takes label 2, so solid voxel k = 0 has label 1 and every later one k + 2: k =
        // 1 gives 3 and k = 31 gives 33.
        const int l = k == 0 ? 1 : k + 2;
        const int x = 2 * (k % 8), y = 2 * (k / 8);
        // Labels up to 15 are stored unchanged. Larger ones wrap into 1 to 15 and never reach 0,
        // which is left for the pore: 16 becomes 16 % 15 + 1 = 2 and 33 becomes 4.
        EXPECT_EQ(folded->get(x, y, 0), l < 16 ? l : l % 15 + 1) << "label " << l;
    }
    EXPECT_EQ(folded->get(1, 0, 0), 0);
    // Sixteen undefined materials, not the pore and solids of the structure.
    EXPECT_TRUE(file.hasConstituentMaterials());
    for (const ConstituentMaterial& m : file.getConstituentMaterials()) {
        EXPECT_EQ(m.materialType, 3);
        EXPECT_EQ(m.solidName, "Undefined");
        EXPECT_EQ(m.fluidName, "Undefined");
    }
}

// The structure file is written while the label files sync: when it fails,
// the run fails naming it, and the label files are still whole.
TEST_F(ComponentAnalysisRunTest, FailedStructureFileFailsTheRunAndLeavesTheLabelFilesWhole)
{
    structure(9, 7, 5, [](int x, int y, int z) { return (x + 2 * y + 3 * z) % 4 == 0 ? 1 : 0; });
    SettingsMap map = SettingsStore::instance().current;
    map.push("Substrel:ComponentAnalysis");
    map.put(QStringLiteral("WriteVG32"), true);
    ComponentAnalysisCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    // A folder in the file's place cannot be replaced by the written file.
    ASSERT_TRUE(QDir().mkpath(folder() + "/components.tst/blocked"));
    try {
        cmd.run();
        // Reached only when run returns normally, so a missing exception is reported as a failure.
        ADD_FAILURE() << "the run did not fail";
    } catch (const FileWriteError& e) {
        EXPECT_TRUE(e.getMessage().contains(folder() + "/components.tst")) << e.getMessage().toStdString();
    }
    double voxelLength = 0;
    const VG32 t32(folder() + "/ConnectedComponents.t32", voxelLength);
    const VG32 les(folder() + "/ConnectedComponents.leS");
    ASSERT_EQ(t32.size(), 9 * 7 * 5);
    ASSERT_EQ(les.size(), t32.size());
    EXPECT_TRUE(std::equal(t32.data(), t32.data() + t32.size(), les.data()));
    // A largest label above 1 shows that the two equal files hold real labels and not just an
    // empty or uniform grid.
    EXPECT_GT(*std::max_element(t32.data(), t32.data() + t32.size()), 1u);
}

TEST_F(ComponentAnalysisRunTest, OldBlocksReadTheirOwnKeys)
{
    SettingsMap map;
    // Holds old and new key names side by side with different values, so the values read back
    // reveal which key a release uses.
    ASSERT_TRUE(map.readString("FileName old.tsr\nResultFileName new.tsr\nWriteVG32 false\nCountPore true\n"
                               "CountBackground true\n<Histogram>\nNumberOfBins 4\n</Histogram>\n"));
    ComponentAnalysisCmd first;
    first.setRelease(Release2012R1);
    ASSERT_TRUE(first.readParameters(map));
    // With Release2012R1 the name comes from FileName, while ResultFileName is ignored. WriteVG32
    // and CountPore are ignored as well: the block says false and true, and true and false are
    // written back.
    EXPECT_EQ(first.getResultFileName(), "old.tsr");
    EXPECT_EQ(first.runHistogram().getMode(), "Automatic");
    EXPECT_EQ(first.runHistogram().getNumberOfBins(), 4);
    SettingsMap written;
    first.writeParameters(written);
    EXPECT_TRUE(written.getBool("WriteVG32"));
    EXPECT_FALSE(written.getBool("CountPore"));

    ComponentAnalysisCmd old;
    old.setRelease(Release2014);
    SettingsMap noPore;
    // The two count keys contradict each other on purpose: only reading CountBackground can give
    // true. The result name already comes from ResultFileName in this release.
    ASSERT_TRUE(noPore.readString("ResultFileName new.tsr\nCountPore false\nCountBackground true\n"));
    ASSERT_TRUE(old.readParameters(noPore));
    SettingsMap oldWritten;
    old.writeParameters(oldWritten);
    EXPECT_TRUE(oldWritten.getBool("CountPore")) << "2014 reads CountBackground";
    EXPECT_EQ(old.getResultFileName(), "new.tsr");
}

TEST_F(ComponentAnalysisRunTest, PostProcessingWithDiameterWritesDiameterBounds)
{
    ComponentAnalysisCmd cmd;
    SettingsMap parameters;
    ASSERT_TRUE(parameters.readString("PostProcessingFile x.tsr\n<Histogram>\nHistogramXAxis Diameter\n"
                                      "HistogramYAxis RelativeCount\nHistogramMode Automatic\nMinimalValue 0\n"
                                      "MaximalValue 1\nNumberOfBins 2\nXAxisRange Auto\nYAxisRange Auto\n"
                                      "</Histogram>\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(parameters));
    SettingsMap result;
    // The result map is made by hand, so no analysis runs. The second volume is eight times the
    // first, which makes its diameter twice as large, as the cube root of 8 is 2.
    result.put("ComponentVolume", std::vector<double>{1e-18, 8e-18});
    result.put("NumberOfCountedComponents", 2);
    result.put("NumberOfMaterialComponents", 2);
    result.put("NumberOfPoreComponents", 0);
    for (const char* key : {"MinimalComponentVolume", "MaximalComponentVolume", "MeanComponentVolume",
                            "MeanNumberOf2DComponentsXDirection", "MeanNumberOf2DComponentsYDirection",
                            "MeanNumberOf2DComponentsZDirection"})
        result.put(key, 1.0);
    SettingsMap post;
    QString page;
    ASSERT_TRUE(cmd.postProcess(result, post, page));
    // The histogram values are added to the result map under PostProcessing, while the plot
    // description goes into post.
    EXPECT_EQ(result.getUnit("PostProcessing:MinDiameter"), "m");
    EXPECT_EQ(result.getDoubleVector("PostProcessing:MaxDiameter").size(), 2u);
    const std::vector<double> counts = result.getDoubleVector("PostProcessing:RelCountProbability");
    ASSERT_EQ(counts.size(), 2u);
    // Relative counts are fractions of the number of components, so the two bins together must
    // hold everything.
    EXPECT_DOUBLE_EQ(counts[0] + counts[1], 1.0);
    EXPECT_EQ(post.getString("Plots:Plot1:XAxisUnit"), "m");
    EXPECT_EQ(post.getString("Plots:Plot1:Graph1:DrawStyle"), "Bars");
    EXPECT_TRUE(page.contains("<h3> File Information: </h3>"));
}

TEST_F(ComponentAnalysisRunTest, LabelGridMatchesScipy)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // A python that cannot be started also gives a nonzero code here, so the test is skipped, not
    // failed, wherever scipy cannot be imported.
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import scipy.ndimage"}) != 0)
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
    constexpr int n = 24;
    std::mt19937 rng(5);
    std::bernoulli_distribution solid(0.25);
    // The same IDs are kept as raw bytes with x running fastest, then y, then z, so the script
    // sees the voxels in the order of the index used for structure.
    std::string bytes(std::size_t(n) * n * n, '\0');
    std::vector<int> ids(bytes.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = solid(rng) ? 1 + int(i % 3) : 0;
        bytes[i] = char(ids[i]);
    }
    structure(n, n, n, [&](int x, int y, int z) { return ids[(std::size_t(z) * n + y) * n + x]; });
    const ResultInfo info = runWith("WriteVG32 true\nNeighborhoodMode 2\n");
    const std::filesystem::path raw = testing::testDir() / "components.raw";
    testing::writeFile(raw, bytes);
    QProcess process;
    process.start(python, {QString::fromUtf8(TESSARO_SOURCE_DIR) +
                               QStringLiteral("/modules/statistics/components/tests/t32_reference.py"),
                           QString::fromStdString(raw.string()), folder() + "/ConnectedComponents.t32",
                           QString::number(n), QString::number(n), QString::number(n), QStringLiteral("3")});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const unsigned count = process.readAllStandardOutput().trimmed().toUInt();
    EXPECT_EQ(info.getResultMap().getULongLong("NumberOfCountedComponents"), count);
    // Output that is not a number converts to 0, so this bound also catches a script that printed
    // no usable count.
    EXPECT_GT(count, 3u);
    EXPECT_TRUE(QFile::exists(folder() + "/ConnectedComponents.leS"));
}

}  // namespace
}  // namespace tessaro
