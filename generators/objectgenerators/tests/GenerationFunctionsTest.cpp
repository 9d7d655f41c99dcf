/*
 * Checks the helpers behind an object generation run: report cells and tables, shares, the choice
 * of the next object type, progress, the starting grid, and the exchange of results with files and
 * the core. The first tests pass plain numbers and compare with expected values. The later ones go
 * through the singleton TS::instance(): they install a structure or objects, read them back, and
 * finish with deleteVG() or clearTAD() to keep their state out of the next test. Random draws are
 * checked by reseeding the shared generator.
 */
#include "generators/objectgenerators/GenerationFunctions.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

const QString kGreen = QStringLiteral("#00C000");
const QString kYellow = QStringLiteral("#DBA901");
const QString kRed = QStringLiteral("#FF0000");

// The colour depends on the size of the deviation in percent, not on its sign: 1 and -1 are green,
// -3 and 5 yellow, 5.01 red, so 5 itself still belongs to yellow.
TEST(GenerationFunctionsTest, DeviationColoursAndReportCells)
{
    EXPECT_EQ(deviationColour(1.0), kGreen);
    EXPECT_EQ(deviationColour(-1.0), kGreen);
    EXPECT_EQ(deviationColour(-3.0), kYellow);
    EXPECT_EQ(deviationColour(5.0), kYellow);
    EXPECT_EQ(deviationColour(5.01), kRed);
    // NaN fails all ordered comparisons, so a chain of limits has to end in red, not in green.
    EXPECT_EQ(deviationColour(std::nan("")), kRed);
    EXPECT_EQ(relativeDeviationColour(1.0, 0.0), kRed);

    // 99 of 100 is one object short, shown as an absolute -1.00, while the green fits the relative
    // deviation of -1 %.
    EXPECT_EQ(reportCountCell(99, 100, true, true, false),
              QStringLiteral("realized: 99<br>target:   100<br>error:    <font color=#00C000>-1.00</font>"));
    EXPECT_EQ(reportCell(0.5, 0.4, true, false, true, 2),
              QStringLiteral("realized: 0.50<br>target:   ---<br>error:    ---"));
    EXPECT_EQ(reportCell(0.42, 0.4, true, true, true, 2),
              QStringLiteral("realized: 0.42<br>target:   0.40<br>error:    <font color=#DBA901>5.00%</font>"));
    // A hidden realized value still enters the error: 1 - 2 = -1.0000 in four decimals. Its red
    // shows that the colour follows the relative deviation of -50 %, since an absolute -1 would be
    // green.
    EXPECT_EQ(reportCell(1.0, 2.0, false, true, false, 4),
              QStringLiteral("realized: ---<br>target:   2.0000<br>error:    <font color=#FF0000>-1.0000</font>"));
}

TEST(GenerationFunctionsTest, CreationReportSetsRealizedAgainstTarget)
{
    QString html;
    // The first list holds the realized count fractions, the last one the targets. The 0 after the
    // type count has the count fractions judged, 0.5 against 0.5, hence the maximal error of 0 %;
    // the volume fractions 0.4 and 0.6 would give 20 %.
    writeCreationReport(html, QStringLiteral("NumberOfObjects"), 99, 100, 12.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2, 0,
                        {0.5, 0.5}, {0.4, 0.6}, {0.4, 0.6}, {0.5, 0.5});
    EXPECT_TRUE(html.startsWith(QStringLiteral("<h3>Absolute Object Distribution: </h3><table")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<td>Total</td>\n<td>realized: 99<br>target:   100<br>error:    <font color=#00C000>-1.00</font></td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<br><font color=#00C000>Stopping Criterion Error: -1 %</font>")));
    // Per type: 99 * 0.5 objects of 100 * 0.5, both truncated.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Object Type 2</td>\n<td>realized: 49<br>target:   50<br>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3>Relative Object Distribution: </h3>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("<font color=#00C000>Maximal Probability Error: 0%</font>")));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 4 + 3);

    // Filling to the rim has no stopping error; volume targets show only in
    // the volume column of the relative table.
    QString rim;
    writeCreationReport(rim, QStringLiteral("FillToRim"), 10, 0, 40.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2, 1, {0.5, 0.5},
                        {0.3, 0.7}, {0.3, 0.7}, {0.25, 0.75});
    EXPECT_FALSE(rim.contains(QStringLiteral("Stopping Criterion Error")));
    EXPECT_TRUE(rim.contains(QStringLiteral(
        "<td>Object Type 1</td>\n<td>realized: 0.50<br>target:   ---<br>error:    ---</td>\n"
        "<td>realized: 0.30<br>target:   0.25<br>error:    <font color=#FF0000>20.00%</font></td>\n"
        "<td>realized: ---<br>target:   ---<br>error:    ---</td>")));
    // The largest deviation keeps its sign: type 1 +20 %, type 2 -6.7 %.
    EXPECT_TRUE(rim.endsWith(QStringLiteral("<font color=#FF0000>Maximal Probability Error: 20%</font>")));
}

TEST(GenerationFunctionsTest, VolumeSharesByTheirRules)
{
    // Starts at an impossible value, so the check for 0.6 proves that the call wrote it.
    double matrix = -1.0;
    std::array<double, 16> f{};
    // Code 0 is the matrix and is left out of the total: type 1 gets (0.1 + 0.05) / 0.4 = 0.375
    // and type 2 gets (0.2 + 0.05) / 0.4 = 0.625.
    f[0] = 0.6;
    f[1] = 0.1;
    f[2] = 0.2;
    f[3] = 0.1;
    // Overlap code 3 counts half to each type.
    std::vector<double> s = volumeShares(f, 2, false, false, matrix);
    EXPECT_DOUBLE_EQ(matrix, 0.6);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0], 0.15 / 0.4, 1e-15);
    EXPECT_NEAR(s[1], 0.25 / 0.4, 1e-15);

    std::array<double, 16> three{};
    three[0] = 0.7;
    // Code 7 has the bits of all three types (1, 2 and 4) set, so its 0.3 is split evenly.
    three[7] = 0.3;
    s = volumeShares(three, 3, false, true, matrix);
    for (double v : s)
        EXPECT_NEAR(v, 1.0 / 3.0, 1e-15);

    // Code 8 is the kept structure and belongs to no type.
    std::array<double, 16> marked{};
    // Code 9 is 8 + 1 and counts fully for type 1, so both types hold 0.2 of a total of 0.4. If
    // the 0.5 of code 8 entered the total, the shares would drop to 0.2 / 0.9.
    marked[0] = 0.1;
    marked[8] = 0.5;
    marked[9] = 0.2;
    marked[2] = 0.2;
    s = volumeShares(marked, 2, true, false, matrix);
    EXPECT_NEAR(s[0], 0.5, 1e-15);
    EXPECT_NEAR(s[1], 0.5, 1e-15);

    // Any source of per-code fractions, a voxelizer among them.
    struct Counter {
        std::array<double, 16> f;
        double materialFraction(int k) const { return f[std::size_t(k)]; }
    };
    EXPECT_EQ(volumeShares(Counter{marked}, 2, true, false, matrix), s);

    // Matrix alone leaves a total of 0, and the shares must come back as zeros instead of 0 / 0.
    std::array<double, 16> empty{};
    empty[0] = 1.0;
    s = volumeShares(empty, 3, false, false, matrix);
    EXPECT_EQ(s, std::vector<double>(3, 0.0));
}

TEST(GenerationFunctionsTest, SharesDensityGrammageAndProbabilities)
{
    std::vector<double> volume;
    std::vector<double> weight;
    // The fraction list may be longer than the type count: the 0.9 is ignored. The weights 0.5 * 1
    // and 0.5 * 3 are divided by their sum 2.
    weightShares(2, {0.5, 0.5, 0.9}, {1.0, 3.0}, volume, weight);
    EXPECT_EQ(volume, (std::vector<double>{0.5, 0.5}));
    EXPECT_NEAR(weight[0], 0.25, 1e-15);
    EXPECT_NEAR(weight[1], 0.75, 1e-15);
    EXPECT_EQ(countShares({1, 3}, 4), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(countShares({0, 0}, 0), (std::vector<double>{0.0, 0.0}));

    // 20 % solid of 1.5 g/cm^3 in air of 0.001 g/cm^3 filling 80 %.
    EXPECT_NEAR(realizedDensity(20.0, {1.0}, {1.5}, 0.8, 0.001), 0.3008, 1e-12);
    // The same in a 1 mm layer: 1e6 cm^3 per m^3 times 1e-3 m.
    EXPECT_NEAR(realizedGrammage(20.0, {1.0}, 1e-3, {1.5}, 0.8, 0.001), 300.8, 1e-9);

    // With mode 2 the fractions are divided by the second list and normalised: 0.5 / 1 and 0.5 / 3
    // stand 3 to 1, hence 0.75 and 0.25. Mode 1 returns the fractions as they are.
    const std::vector<double> c = countProbabilities(2, {0.5, 0.5}, {1.0, 3.0});
    EXPECT_NEAR(c[0], 0.75, 1e-15);
    EXPECT_NEAR(c[1], 0.25, 1e-15);
    EXPECT_EQ(countProbabilities(1, {0.5, 0.5}, {1.0, 3.0}), (std::vector<double>{0.5, 0.5}));

    // The type furthest below its target is chosen: 0.5 - 0.3 = 0.2 picks index 0, and with 0.6
    // and 0.4 realized index 1 is behind. The last list is level and could not decide.
    EXPECT_EQ(chooseObjectType(1, {0.5, 0.5}, {0.3, 0.7}, {0.5, 0.5}), 0);
    EXPECT_EQ(chooseObjectType(1, {0.5, 0.5}, {0.6, 0.4}, {0.5, 0.5}), 1);
    EXPECT_EQ(chooseObjectType(2, {1.0}, {0.0}, {1.0}), 0);
    // Count fractions draw one number; volume and weight fractions none.
    seedRandom(3);
    // The first number after seed 3. A later randomUnit() equal to u means the call before it drew
    // nothing; a different value means it consumed a number.
    const double u = randomUnit();
    seedRandom(3);
    EXPECT_EQ(chooseObjectType(0, {0.5, 0.5}, {}, {}), u < 0.5 ? 0 : 1);
    EXPECT_NE(randomUnit(), u);
    seedRandom(3);
    chooseObjectType(1, {0.5, 0.5}, {0.3, 0.7}, {0.5, 0.5});
    EXPECT_EQ(randomUnit(), u);
    // One generator alike: counted by probability it still draws.
    seedRandom(3);
    EXPECT_EQ(chooseObjectType(0, {1.0}, {}, {}), 0);
    EXPECT_NE(randomUnit(), u);
    seedRandom(3);
    EXPECT_EQ(chooseObjectType(2, {1.0}, {0.0}, {1.0}), 0);
    EXPECT_EQ(randomUnit(), u);
}

TEST(GenerationFunctionsTest, ProgressTruncatesAndNeverDividesByZero)
{
    auto progress = [](const char* criterion, std::int64_t count, std::int64_t target, double svp, double tsvp,
                       double g, double tg, double sg, double d, double td, double sd) {
        return generationProgress(QString::fromLatin1(criterion), count, target, svp, tsvp, g, tg, sg, d, td, sd);
    };
    EXPECT_EQ(progress("SolidVolumePercentage", 0, 0, 15.0, 30.0, 0, 0, 0, 0, 0, 0), 50);
    // 29.99 / 30 is 99.97 %; truncation keeps the progress from reaching 100 before the target is
    // met.
    EXPECT_EQ(progress("SolidVolumePercentage", 0, 0, 29.99, 30.0, 0, 0, 0, 0, 0, 0), 99);
    EXPECT_EQ(progress("FillToRim", 0, 0, 42.7, 0.0, 0, 0, 0, 0, 0, 0), 42);
    // Progress counts from the start value: (60 - 20) / (100 - 20) = 50 %.
    EXPECT_EQ(progress("Grammage", 0, 0, 0, 0, 60.0, 100.0, 20.0, 0, 0, 0), 50);
    // Slightly below the start, (0.995 - 1) / (2 - 1) is -0.5 %; 0 is expected, where rounding
    // down would give -1.
    EXPECT_EQ(progress("Density", 0, 0, 0, 0, 0, 0, 0, 0.995, 2.0, 1.0), 0);
    EXPECT_EQ(progress("NumberOfObjects", 33, 100, 0, 0, 0, 0, 0, 0, 0, 0), 33);
    // Targets that leave nothing to reach.
    EXPECT_EQ(progress("NumberOfObjects", 5, 0, 0, 0, 0, 0, 0, 0, 0, 0), 100);
    EXPECT_EQ(progress("SolidVolumePercentage", 0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0), 100);
    EXPECT_EQ(progress("Grammage", 0, 0, 0, 0, 20.0, 20.0, 20.0, 0, 0, 0), 100);
    // Converting NaN to an integer is undefined in C++, so this case has to be answered before the
    // conversion.
    EXPECT_EQ(progress("Density", 0, 0, 0, 0, 0, 0, 0, std::nan(""), 2.0, 1.0), 0);
}

TEST(GenerationFunctionsTest, GenerationGridMarksPlaneAndExistingSolid)
{
    auto existing = std::make_unique<VG>();
    existing->resize(4, 4, 4);
    existing->set(1, 1, 0, 3);
    existing->set(2, 2, 3, 1);  // in the plane's layer: not marked
    TS::instance().setVG(std::move(existing), 1e-6);

    auto grid = createGenerationGrid(4, 4, 4, true, true);
    int marked = 0;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                marked += grid->get(x, y, z) == 8;
    // The plane covers the 4 * 4 voxels of layer z = 3, and the solid at (1, 1, 0) adds one. The
    // solid at (2, 2, 3) lies within the plane and must not be counted twice.
    EXPECT_EQ(marked, 16 + 1);
    EXPECT_EQ(grid->get(1, 1, 0), 8);
    EXPECT_EQ(grid->get(0, 0, 3), 8);
    EXPECT_EQ(grid->get(0, 0, 2), 0);
    // A voxelizer made on the grid starts from these counts.
    EXPECT_EQ(grid->voxelCount(8), 17u);
    EXPECT_EQ(grid->voxelCount(0), 64u - 17u);

    auto plain = createGenerationGrid(4, 4, 4, false, false);
    EXPECT_EQ(plain->get(1, 1, 0), 0);
    EXPECT_EQ(plain->get(0, 0, 3), 0);
    TS::instance().deleteVG();
}

TEST(GenerationFunctionsTest, ResultFilesAndCoreHandOver)
{
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 10, 10, 10, 1e-6, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1e-6, 2e-6, 3e-6), 1e-6));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(5e-6, 5e-6, 5e-6), 2e-6));
    const std::vector<int> ids{1, 2};
    const std::vector<ConstituentMaterial> materials(16);
    const QString dir = QString::fromStdString(tessaro::testing::testDir().string());

    const QString result = dir + QStringLiteral("/run.result.gdr");
    EXPECT_EQ(intermediateResultName(result, 7), dir + QStringLiteral("/run.result_IntermediateResult7.tad"));
    writeIntermediateResult(result, domain, materials, objects, ids, PresentRelease, 7);
    {
        TadFile file(intermediateResultName(result, 7));
        ASSERT_TRUE(file.open(1, PresentRelease));
        EXPECT_EQ(file.numberOfObjects(), 2);
        EXPECT_EQ(file.loadObjectBlock(1), 2);
    }

    QString error;
    const QString tad = dir + QStringLiteral("/result.tad");
    ASSERT_TRUE(writeResultTadFile(tad, domain, materials, objects, ids, PresentRelease, error))
        << error.toStdString();
    EXPECT_EQ(QFileInfo(TS::instance().getStructureFileName()).fileName(), QStringLiteral("result.tad"));
    EXPECT_FALSE(writeResultTadFile(dir + QStringLiteral("/missing/result.tad"), domain, materials, objects, ids,
                                    PresentRelease, error));
    EXPECT_FALSE(error.isEmpty());

    TS::instance().clearTAD();
    std::vector<std::unique_ptr<BaseTAD>> copies;
    // The stale 9 shows that copying from an empty core clears the output lists.
    std::vector<int> copiedIDs{9};
    EXPECT_EQ(copyCoreTADObjects(copies, copiedIDs), 2);
    EXPECT_TRUE(copies.empty());
    EXPECT_TRUE(copiedIDs.empty());
    EXPECT_EQ(copyCoreDomain(), nullptr);

    installGeneratedObjects(2, domain, objects, ids);
    // State 2 went in, yet the core reports 1 once it holds objects, and copyCoreTADObjects()
    // returns the same 1. The 2 above is its answer for a core without objects.
    EXPECT_EQ(TS::instance().getTADState(), 1);
    EXPECT_EQ(copyCoreTADObjects(copies, copiedIDs), 1);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copiedIDs, ids);
    EXPECT_EQ(copies[1]->radius(), 2e-6);
    auto core = copyCoreDomain();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getNX(), 10);

    // Taking over the core's domain keeps the run's own overlap options.
    Domain run;
    // Counts and voxel length differ from the core's 10 and 1e-6, so a domain that was not taken
    // over would show.
    run.setByVoxelNumber({0, 0, 0}, 3, 3, 3, 1e-5, {true, true, true});
    run.OverlapMode = 3;
    run.OverlapMaterialID = 7;
    adoptCoreDomain(run);
    EXPECT_EQ(run.getNX(), 10);
    EXPECT_DOUBLE_EQ(run.voxelLength(), 1e-6);
    EXPECT_EQ(run.OverlapMode, 3);
    EXPECT_EQ(run.OverlapMaterialID, 7);
    // The objects have to go first, or their domain would be adopted again instead of the
    // structure's size.
    TS::instance().clearTAD();

    // Without objects the counts and voxel length come from the structure.
    auto vg = std::make_unique<VG>();
    vg->resize(5, 6, 7);
    TS::instance().setVG(std::move(vg), 2e-6);
    Domain fresh;
    fresh.setByVoxelNumber({0, 0, 0}, 3, 3, 3, 1e-5, {false, false, false});
    fresh.OverlapMode = 2;
    adoptCoreDomain(fresh);
    EXPECT_EQ(fresh.getNX(), 5);
    EXPECT_EQ(fresh.getNY(), 6);
    EXPECT_EQ(fresh.getNZ(), 7);
    EXPECT_DOUBLE_EQ(fresh.voxelLength(), 2e-6);
    EXPECT_EQ(fresh.OverlapMode, 2);
    TS::instance().deleteVG();
}

// A sphere that notes, whenever it is copied, the innermost progress level.
class ProgressNotingSphere : public SphereTAD
{
public:
    using SphereTAD::SphereTAD;
    // Records the level before copying, so the entry shows the progress at the moment this
    // object's turn comes. Without the levelCount() check, a clone made while no level is open
    // would ask for index -1.
    std::unique_ptr<BaseTAD> clone() const override
    {
        ProgressData& progress = ProgressData::instance();
        if (progress.levelCount() > 0)
            seen.push_back(progress.level(progress.levelCount() - 1));
        return std::make_unique<ProgressNotingSphere>(*this);
    }
    // Static, so that a const clone() on many separate objects can add to one list.
    static std::vector<ProgressLevel> seen;
};
std::vector<ProgressLevel> ProgressNotingSphere::seen;

TEST(GenerationFunctionsTest, CopyingTheCoreObjectsAdvancesTheProgressEveryHundredObjects)
{
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 10, 10, 10, 1e-6, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    for (int i = 0; i < 250; ++i)
        objects.push_back(std::make_unique<ProgressNotingSphere>(Vec3<double>(5e-6, 5e-6, 5e-6), 1e-6));
    installGeneratedObjects(1, domain, objects, std::vector<int>(250, 1));
    // Installing may clone objects as well; clearing here leaves the copies made by
    // copyCoreTADObjects().
    ProgressNotingSphere::seen.clear();
    std::vector<std::unique_ptr<BaseTAD>> copies;
    std::vector<int> ids;
    EXPECT_EQ(copyCoreTADObjects(copies, ids), 1);
    EXPECT_EQ(copies.size(), 250u);
    ASSERT_EQ(ProgressNotingSphere::seen.size(), 250u);
    std::vector<std::int64_t> values;
    for (const ProgressLevel& level : ProgressNotingSphere::seen) {
        EXPECT_EQ(level.title, QStringLiteral("Copy TAD-Data..."));
        EXPECT_EQ(level.total, 250);
        // Runs of equal values collapse to one entry: the first 100 copies see 1, the next 100 see
        // 101 and the last 50 see 201. The position is thus index + 1, set at indices 0, 100 and
        // 200.
        if (values.empty() || values.back() != level.current)
            values.push_back(level.current);
    }
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 101, 201}));
    TS::instance().clearTAD();
}

TEST(GenerationFunctionsTest, ObjectStatisticsFollowTheObjectState)
{
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 4, 5, 6, 1e-6, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1e-6, 2e-6, 3e-6), 1e-6));
    const std::vector<int> ids{1};
    VoxelStacks stacks(4, 5, 6);
    stacks.changeObjectCount(1);
    stacks.changeSliceCount(2, 3, 1);

    // Objects that describe the structure (state 0) carry statistics.
    installGeneratedObjects(0, domain, objects, ids, nullptr, &stacks);
    ASSERT_NE(TS::instance().getTADStats(), nullptr);
    EXPECT_EQ(TS::instance().getTADStats()->objectCount(), 1);
    auto copy = copyCoreTADStats();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->zCounts().size(), 6u);
    EXPECT_EQ(copy->sliceCount(2, 3), 1u);

    // A given record receives the new stacks on top of what it holds.
    installGeneratedObjects(0, domain, objects, ids, std::move(copy), &stacks);
    // One object from the copied record plus one from the stacks, which still hold theirs: 1 + 1 =
    // 2, and slice 3 likewise.
    EXPECT_EQ(TS::instance().getTADStats()->objectCount(), 2);
    EXPECT_EQ(TS::instance().getTADStats()->sliceCount(2, 3), 2u);

    // Any other state installs none, and none is copied.
    TS::instance().clearTAD();
    EXPECT_EQ(TS::instance().getTADStats(), nullptr);
    installGeneratedObjects(2, domain, objects, ids, nullptr, &stacks);
    EXPECT_EQ(TS::instance().getTADStats(), nullptr);
    EXPECT_EQ(copyCoreTADStats(), nullptr);
    TS::instance().clearTAD();
}

}  // namespace
}  // namespace tessaro
