/*
 * These tests run the random structure command end to end on small periodic cubes and compare the
 * voxel grid, the object list and the result map with values worked out by hand. sphereParameters
 * builds a complete, valid settings map, which a test may change before it goes to runCommand.
 * That function takes the command through reading, checking and running, in this order, and then
 * collects the outcome from the command and from the TS singleton. The singleton and the written
 * result files outlive a single run, so the order of runs matters within a test.
 */
#include "generators/randomstructure/TadCreateCmd.h"

#include "generators/randomstructure/LargestComponent.h"

#include "app/core/TS.h"
#include "app/startup/NumberOfThreads.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// A periodic cube of n voxels of 1 um filled with spheres of a constant
// diameter (in voxels) from the fibre module.
SettingsMap sphereParameters(int n, double diameter, const QString& criterion, double target,
                             const QString& overlap = QStringLiteral("AllowOverlap"))
{
    SettingsMap map;
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, true, true});
    domain.write(map, Release2017, QStringLiteral("Domain"));
    // Has to be above zero for spheres to be placed: NoRunTimeLeavesEmptyResult sets 0.0 and gets
    // a run without objects.
    map.put(QStringLiteral("MaximalTime"), 0.01);
    map.put(QStringLiteral("OverlapMode"), overlap);
    map.put(QStringLiteral("StoppingCriterion"), criterion);
    // One target feeds two keys, and StoppingCriterion selects the one that counts. The object
    // count is truncated to an integer, while the percentage keeps its fraction.
    map.put(QStringLiteral("NumberOfObjects"), int(target));
    map.put(QStringLiteral("SolidVolumePercentage"), target);
    // A fixed seed makes runs comparable; the hash test and the overlap comparison both need it.
    map.put(QStringLiteral("RandomSeed"), 11);
    map.put(QStringLiteral("SaveStructure"), false);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Spheres.tsr"));
    map.put(QStringLiteral("NumberOfGenerators"), 1);
    // Keys put between push and pop land under the group, so the type is later reached as
    // "Generator1:Type". The pop has to name the same group.
    map.push(QStringLiteral("Generator1"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    glass.write(map, QStringLiteral("Material"));
    map.put(QStringLiteral("Probability"), 1.0);
    map.put(QStringLiteral("SpecificWeight"), 2.58);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    // Voxels become metres with the voxel length given to the domain: 6 voxels are stored as 6e-6.
    map.put(QStringLiteral("DiameterDistribution:Value"), diameter * 1e-6);
    map.pop(QStringLiteral("Generator1"));
    return map;
}

// Outcome of one run, copied out of the singleton so that two runs can be compared after the
// second has replaced the structure. If ok is false, only error is filled and the numbers keep
// their defaults.
struct RunResult {
    bool ok = false;
    QString error;
    double porosity = 0.0;
    std::uint32_t hash = 0;
    std::size_t objects = 0;
    double svp = 0.0;
    SettingsMap result;
};

RunResult runCommand(SettingsMap map, int variant = 2)
{
    RunResult r;
    TadCreateCmd cmd(variant);
    // The chain stops at the first step that returns false, so the message fetched below belongs
    // to that step and no later step runs on rejected settings.
    if (!cmd.readParameters(map) || !cmd.checkParameters() || !cmd.run()) {
        r.error = cmd.getErrorMessage();
        return r;
    }
    r.ok = true;
    const VG* vg = TS::instance().getVG();
    // ID 0 is the pore, so its volume fraction is the porosity.
    r.porosity = vg->volumeFraction(0);
    r.hash = vg->dataHash();
    r.objects = TS::instance().getTADObjects().size();
    r.svp = cmd.getResultMap().getDouble(QStringLiteral("SolidVolumePercentage"));
    r.result = cmd.getResultMap();
    return r;
}

// Variant 3 stands for a number without a command and yields an empty name. The value 2 is the
// answer of a command that has not read any parameters yet.
TEST(TadCreateCmdTest, NamesAndStructureModesFollowVariant)
{
    EXPECT_EQ(TadCreateCmd(0).name(), "Psammel:CreateTAD");
    EXPECT_EQ(TadCreateCmd(2).name(), "Nemavo:CreateTAD");
    EXPECT_EQ(TadCreateCmd(4).name(), "Chartane:Random");
    EXPECT_EQ(TadCreateCmd(3).name(), "");
    EXPECT_EQ(TadCreateCmd(2).modifiesStructure(), 2);
}

// The comparison is between the first and the second written map, not with the input. Entries that
// writing adds or normalises are therefore allowed, as long as a second pass no longer changes
// them.
TEST(TadCreateCmdTest, WrittenParametersReadBackUnchanged)
{
    TadCreateCmd first(2);
    SettingsMap in = sphereParameters(20, 4, "SolidVolumePercentage", 10);
    ASSERT_TRUE(first.readParameters(in)) << first.getErrorMessage().toStdString();
    SettingsMap out;
    ASSERT_TRUE(first.writeParameters(out));
    TadCreateCmd second(2);
    ASSERT_TRUE(second.readParameters(out)) << second.getErrorMessage().toStdString();
    SettingsMap again;
    second.writeParameters(again);
    EXPECT_EQ(out.toText(true, true), again.toText(true, true));
    EXPECT_EQ(second.generatorCount(), 1);
    EXPECT_EQ(out.getString(QStringLiteral("Generator1:Type")), "SphereGenerator");
}

TEST(TadCreateCmdTest, SeededRunRepeatsForAnyThreadCount)
{
    const SettingsMap map = sphereParameters(32, 6, "SolidVolumePercentage", 20);
    setNumberOfThreads(1);
    const RunResult a = runCommand(map);
    // The second run with one thread shows that nothing left over from the first run changes the
    // result; the third run then varies only the thread count.
    const RunResult b = runCommand(map);
    setNumberOfThreads(4);
    const RunResult c = runCommand(map);
    // Set back before the first ASSERT, which would leave the test body on failure and pass four
    // threads on to later tests.
    setNumberOfThreads(1);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.hash, c.hash);
    EXPECT_EQ(a.objects, c.objects);
    // The result file is expected although SaveStructure is off.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Spheres.tsr")));
}

TEST(TadCreateCmdTest, TargetsMetWithLastObjectRule)
{
    RunResult count = runCommand(sphereParameters(24, 5, "NumberOfObjects", 17));
    ASSERT_TRUE(count.ok) << count.error.toStdString();
    EXPECT_EQ(count.objects, 17u);
    // There is a single generator, so both vectors have one entry: all 17 objects, and a share of
    // 17 / 17 = 1.
    EXPECT_EQ(count.result.getDoubleVector(QStringLiteral("NumberOfObjectsPerType")), std::vector<double>{17.0});
    EXPECT_EQ(count.result.getDoubleVector(QStringLiteral("CountProbabilities")), std::vector<double>{1.0});

    // One sphere of 8 voxels is about 1 % of a 36^3 box, so the rule keeps
    // the result within half a sphere of the target.
    const RunResult svp = runCommand(sphereParameters(36, 8, "SolidVolumePercentage", 25));
    ASSERT_TRUE(svp.ok) << svp.error.toStdString();
    // Volume of one ideal sphere in percent of the box: pi / 6 * 512 = 268.1 voxels of 46656 give
    // 0.575. The bound below is then 0.287 + 0.05 = 0.337 percentage points; the extra 0.05 is
    // needed because a voxelised sphere need not have exactly the ideal volume.
    const double sphere = 100.0 * std::numbers::pi / 6.0 * 512.0 / (36.0 * 36.0 * 36.0);
    EXPECT_LE(std::abs(svp.svp - 25.0), 0.5 * sphere + 0.05);
    // The reported percentage has to agree with the share of solid voxels in the grid, so
    // overlapping volume counts once.
    EXPECT_NEAR(svp.svp, 100.0 * (1.0 - svp.porosity), 1e-6);
}

// Running out of time is not an error: the run succeeds, the grid is all pore and the result file
// is still written.
TEST(TadCreateCmdTest, NoRunTimeLeavesEmptyResult)
{
    SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 5);
    map.put(QStringLiteral("MaximalTime"), 0.0);
    // A name of its own, since other tests write Spheres.tsr and the existence check below must
    // not be met by their file.
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Empty.tsr"));
    const RunResult r = runCommand(map);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.objects, 0u);
    EXPECT_DOUBLE_EQ(r.porosity, 1.0);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Empty.tsr")));
}

// With 12 objects and a step of 5, files appear after objects 5 and 10. The final count 12 is no
// multiple of 5 and gets none. The file name is the result name without its extension, plus the
// object count.
TEST(TadCreateCmdTest, IntermediateFilesAtEveryStep)
{
    SettingsMap map = sphereParameters(20, 4, "NumberOfObjects", 12);
    map.put(QStringLiteral("RecordIntermediateResult"), true);
    map.put(QStringLiteral("SaveTadStep"), 5);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Steps.tsr"));
    ASSERT_TRUE(runCommand(map).ok);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult5.tad")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult10.tad")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult12.tad")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult1.tad")));
}

TEST(TadCreateCmdTest, OverlappingSpheresLeavePoissonPorosity)
{
    // Boolean model: porosity exp(-lambda V) for uniform centres.
    const int n = 64;
    const double d = 8.0;
    const int count = 600;
    const RunResult r = runCommand(sphereParameters(n, d, "NumberOfObjects", count));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Sum of all sphere volumes over the box volume: 600 * 268.1 / 262144 = 0.614, so the expected
    // porosity is exp(-0.614) = 0.541. The periodic box has no boundary, so the formula needs no
    // edge correction. The tolerance of 0.02 covers the scatter of a single random sample.
    const double lambdaV = count * std::numbers::pi / 6.0 * d * d * d / double(n * n * n);
    EXPECT_NEAR(r.porosity, std::exp(-lambdaV), 0.02);
}

TEST(TadCreateCmdTest, ProhibitOverlapKeepsSpheresApart)
{
    const RunResult r = runCommand(sphereParameters(32, 6, "NumberOfObjects", 20, "ProhibitOverlap"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Covered volumes can only be compared for equal object counts, so a run that placed fewer
    // than 20 spheres ends the test here.
    ASSERT_EQ(r.objects, 20u);
    const RunResult free = runCommand(sphereParameters(32, 6, "NumberOfObjects", 20));
    // Disjoint spheres of equal size cover strictly more than overlapping ones.
    EXPECT_GT(1.0 - r.porosity, 1.0 - free.porosity);
}

TEST(TadCreateCmdTest, ForceConnectionEndsWithOneComponentAtTarget)
{
    const RunResult r = runCommand(sphereParameters(24, 8, "SolidVolumePercentage", 40, "ForceConnection"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The bound is one-sided because the last object is never taken back with ForceConnection, so
    // the result may overshoot the target but not fall short of it.
    EXPECT_GE(r.svp, 40.0);
    VG copy(*TS::instance().getVG());
    copy.gatherStatistics();
    // Counted before the copy is handed to the component filter, which receives it as a modifiable
    // grid. If the largest component has as many voxels as the whole solid, there is no second
    // component. Working on a copy leaves the structure held by TS as it was.
    const std::uint64_t solid = copy.voxelCount(-1);
    EXPECT_EQ(keepLargestGridComponent(copy, true, true, true), solid);
}

TEST(TadCreateCmdTest, BadParameterSetsGiveTheirMessages)
{
    struct Case {
        const char* what;
        int variant;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each one
        // gets all it changes through the map.
        void (*change)(SettingsMap&);
        const char* message;
    };
    // Each entry spoils an otherwise valid map. Variant 4 takes its generators from the FiberType
    // groups, hence the different message. A probability of -1 for the only generator violates
    // both parts of the rule, sign and sum.
    const Case cases[] = {
        {"unknown type", 2, [](SettingsMap& m) { m.put(QStringLiteral("Generator1:Type"), QStringLiteral("Cube")); },
         "Could not create generator no 1"},
        {"paper type", 4, [](SettingsMap& m) { m.put(QStringLiteral("NumberOfFiberTypes"), 1);
             m.put(QStringLiteral("FiberType1:Type"), QStringLiteral("Cube")); },
         "Could not create fiber generator no 1"},
        {"negative probability", 2, [](SettingsMap& m) { m.put(QStringLiteral("Generator1:Probability"), -1.0); },
         "Probabilities must be non-negative with a positive sum."},
        {"remove overlap", 2, [](SettingsMap& m) { m.put(QStringLiteral("OverlapMode"), QStringLiteral("RemoveOverlap")); },
         "The overlap mode \"RemoveOverlap\" is not available in this build."},
        {"result name", 2, [](SettingsMap& m) { m.put(QStringLiteral("ResultFileName"), QStringLiteral("../x.tsr")); },
         "Result name \"../x.tsr\" is not allowed."},
        {"result folder", 2, [](SettingsMap& m) { m.put(QStringLiteral("ResultFileName"), QStringLiteral("sub/x.tsr")); },
         "Result name \"sub/x.tsr\" is not allowed."},
    };
    for (const auto& c : cases) {
        SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 3);
        c.change(map);
        const RunResult r = runCommand(map, c.variant);
        EXPECT_FALSE(r.ok) << c.what;
        // The full text is compared, so rewording a message in the command also means changing
        // this table.
        EXPECT_EQ(r.error.toStdString(), c.message) << c.what;
    }
}

} // namespace
} // namespace tessaro
