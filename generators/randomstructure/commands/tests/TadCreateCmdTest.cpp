/*
 * Runs the create command on small periodic grids and compares what it leaves in the core, in its
 * result map and on disk with voxel counts, closed formulas or a second run. Most tests build a
 * SettingsMap with sphereParameters, change some keys and pass it to runCommand; a few drive a
 * TadCreateCmd step by step to look at its state in between. The results meet in the TS singleton,
 * where a successful run replaces the structure, so whatever a test still needs must be copied
 * before its next run. TadCreateRunTest adds a material data base and starts without a structure.
 * The thread count is global as well, and tests that change it set it back to 1.
 */
#include "generators/randomstructure/commands/TadCreateCmd.h"

#include "generators/randomstructure/LargestComponent.h"

#include "generators/objectediting/EditableGeometry.h"
#include "solverrun/inputs/RemoveOverlapOptions.h"
#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// A periodic cube of n voxels of 1 um filled with spheres of a constant
// diameter (in voxels) from the fibre module.
SettingsMap sphereParameters(int n, double diameter, const QString& criterion, double target,
                             const QString& overlap = QStringLiteral("AllowOverlap"))
{
    // The caller may override any key afterwards, since a later put replaces an earlier one. Most
    // tests rely on this and change a few keys of this base set.
    SettingsMap map;
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, true, true});
    domain.write(map, Release2017, QStringLiteral("Domain"));
    // The limit is given in hours, so 0.01 allows 36 seconds. Tests that must run into the limit
    // set their own, much smaller value.
    map.put(QStringLiteral("MaximalTime"), 0.01);
    map.put(QStringLiteral("OverlapMode"), overlap);
    map.put(QStringLiteral("StoppingCriterion"), criterion);
    // Both targets are filled from the same number and the criterion picks one. A target of 17
    // with "NumberOfObjects" places 17 spheres, and the 17 percent written beside it plays no
    // part.
    map.put(QStringLiteral("NumberOfObjects"), int(target));
    map.put(QStringLiteral("SolidVolumePercentage"), target);
    // A fixed seed makes runs repeatable, which the comparisons between two runs and the tight
    // tolerances depend on.
    map.put(QStringLiteral("RandomSeed"), 11);
    map.put(QStringLiteral("SaveStructure"), false);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Spheres.tsr"));
    map.put(QStringLiteral("NumberOfGenerators"), 1);
    // Everything up to the matching pop lands below "Generator1:", so "Type" here is the key that
    // other tests change as "Generator1:Type". A missing pop would put later keys of the map into
    // the wrong section.
    map.push(QStringLiteral("Generator1"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    glass.write(map, QStringLiteral("Material"));
    map.put(QStringLiteral("Probability"), 1.0);
    map.put(QStringLiteral("SpecificWeight"), 2.58);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    // Diameters are passed in voxels and stored in metres. The voxel length is 1 um, so 6 becomes
    // 6e-6.
    map.put(QStringLiteral("DiameterDistribution:Value"), diameter * 1e-6);
    map.pop(QStringLiteral("Generator1"));
    return map;
}

// What one run left behind, copied out of the core so that it outlives the next run. After a
// failure only the error text is filled in; the numbers keep their zeros and must not be read as
// results.
struct RunResult {
    bool ok = false;
    QString error;
    double porosity = 0.0;
    std::uint32_t hash = 0;
    std::size_t objects = 0;
    double svp = 0.0;
    SettingsMap result;
};

// A second sphere generator of its own diameter and material ID; the two
// share the probability equally.
void addSecondSphereGenerator(SettingsMap& map, double diameter, int id1, int id2)
{
    // The map must already hold Generator1, as sphereParameters leaves it, because only its ID and
    // probability are changed here. Switching to "MaterialID" makes the given IDs count instead of
    // the material names, so a test that wants names has to set the mode back after this call.
    map.put(QStringLiteral("NumberOfGenerators"), 2);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    map.put(QStringLiteral("Generator1:MaterialID"), id1);
    map.put(QStringLiteral("Generator1:Probability"), 0.5);
    map.push(QStringLiteral("Generator2"));
    map.put(QStringLiteral("MaterialID"), id2);
    map.put(QStringLiteral("Probability"), 0.5);
    map.put(QStringLiteral("SpecificWeight"), 2.58);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), diameter * 1e-6);
    map.pop(QStringLiteral("Generator2"));
}

// The framework's order: read, check, preconditions, adjust, run.
RunResult runCommand(SettingsMap map, int variant = 2)
{
    // The map is taken by value because readParameters gets a non-const reference. Callers can
    // thus pass a const map or reuse theirs for another run without picking up changes from this
    // one.
    RunResult r;
    TadCreateCmd cmd(variant);
    // The chain stops at the first step that returns false, so the error text read below belongs
    // to that step and no later step runs on refused parameters. The order matters:
    // adjustParameters sets up the materials that run needs.
    if (!cmd.readParameters(map) || !cmd.checkParameters() || !cmd.checkPreconditions() || !cmd.adjustParameters()
        || !cmd.run()) {
        r.error = cmd.getErrorMessage();
        return r;
    }
    r.ok = true;
    // From here on the values come from the installed structure, not from the command. They are
    // the basis for checking the figures that the command itself reports.
    const VG* vg = TS::instance().getVG();
    r.porosity = vg->volumeFraction(0);
    r.hash = vg->dataHash();
    // Counts what the core holds after the run, objects taken over from a kept structure included.
    // The "NumberOfObjects" entry of the result map counts just the new ones.
    r.objects = TS::instance().getTADObjects().size();
    r.svp = cmd.getResultMap().getDouble(QStringLiteral("SolidVolumePercentage"));
    r.result = cmd.getResultMap();
    return r;
}

// The variant number selects the module. A number without a module, such as 3, gives an empty name
// instead of an error.
TEST(TadCreateCmdTest, NamesAndStructureModesFollowVariant)
{
    EXPECT_EQ(TadCreateCmd(0).name(), "Psammel:CreateTAD");
    EXPECT_EQ(TadCreateCmd(2).name(), "Nemavo:CreateTAD");
    EXPECT_EQ(TadCreateCmd(4).name(), "Chartane:Random");
    EXPECT_EQ(TadCreateCmd(3).name(), "");
    EXPECT_EQ(TadCreateCmd(2).modifiesStructure(), 2);
}

// The input map names only part of the parameters, so it cannot be compared with the output
// directly. Two written maps are compared instead: write, read back, write again. A key that is
// written but not read, or read with a changed value, shows up as a difference in the text.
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
    const RunResult b = runCommand(map);
    setNumberOfThreads(4);
    const RunResult c = runCommand(map);
    // Set back before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // otherwise hand four threads to the tests that follow.
    setNumberOfThreads(1);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    // Equal hashes for a and b show that the seed fixes the run; equal hashes for a and c show
    // that the number of threads does not enter the result.
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.hash, c.hash);
    EXPECT_EQ(a.objects, c.objects);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Spheres.tsr")));
}

TEST(TadCreateCmdTest, TargetsMetWithLastObjectRule)
{
    RunResult count = runCommand(sphereParameters(24, 5, "NumberOfObjects", 17));
    ASSERT_TRUE(count.ok) << count.error.toStdString();
    // A count target is met exactly, without the tolerance that the volume target below needs,
    // because objects are counted one by one while volume comes in steps of a sphere.
    EXPECT_EQ(count.objects, 17u);
    EXPECT_EQ(count.result.getDoubleVector(QStringLiteral("NumberOfObjectsPerType")), std::vector<double>{17.0});
    EXPECT_EQ(count.result.getDoubleVector(QStringLiteral("CountProbabilities")), std::vector<double>{1.0});

    // One sphere of 8 voxels is about 1 % of a 36^3 box, so the rule keeps
    // the result within half a sphere of the target.
    const RunResult svp = runCommand(sphereParameters(36, 8, "SolidVolumePercentage", 25));
    ASSERT_TRUE(svp.ok) << svp.error.toStdString();
    // pi / 6 * 512 is about 268 voxels out of 46656, or 0.57 percent. With half of that and the
    // margin of 0.05, the result may miss the target of 25 by about 0.34 points. The margin leaves
    // room for voxel spheres that hold slightly more than the exact volume.
    const double sphere = 100.0 * std::numbers::pi / 6.0 * 512.0 / (36.0 * 36.0 * 36.0);
    EXPECT_LE(std::abs(svp.svp - 25.0), 0.5 * sphere + 0.05);
    // The reported percentage must agree with the installed grid, which ties the command's running
    // count to the voxels that were finally written.
    EXPECT_NEAR(svp.svp, 100.0 * (1.0 - svp.porosity), 1e-6);
}

TEST(TadCreateCmdTest, NoRunTimeLeavesEmptyResult)
{
    SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 5);
    // No time at all ends the loop before the first object. Reaching the time limit is not a
    // failure: the run warns, installs an empty structure and still writes its result file.
    map.put(QStringLiteral("MaximalTime"), 0.0);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Empty.tsr"));
    // The log has to exist before the run starts, as it collects the boxes that would otherwise
    // open while the command works.
    testing::BoxLog boxes;
    const RunResult r = runCommand(map);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Once, on the first attempt.
    EXPECT_EQ(boxes.text().count(testing::BoxLog::box("Warning", QStringLiteral("CreateTad"),
                                                      QStringLiteral("Maximum run-time is reached, desired SVF / "
                                                                     "Object Number not achieved."))),
              1)
        << boxes.text().toStdString();
    EXPECT_EQ(r.objects, 0u);
    // The structure is a full grid of pore voxels, not a missing one, so its volume fraction for
    // ID 0 is exactly 1.
    EXPECT_DOUBLE_EQ(r.porosity, 1.0);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Empty.tsr")));
}

TEST(TadCreateCmdTest, ResultFileThatCannotBeWrittenFailsTheRun)
{
    // A folder of the result file's name keeps the file from being written.
    QDir().mkpath(QStringLiteral("Blocked.tsr"));
    // Three objects are quick to place, so the failure comes from the writing and not from a
    // target that was missed.
    SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 3);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Blocked.tsr"));
    const RunResult r = runCommand(map);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Error while writing file 'Blocked.tsr'."));
    ASSERT_NE(TS::instance().getVG(), nullptr) << "the structure stays installed";
    // A failed write does not undo the generation. The run returns false, yet the new objects stay
    // in the core for the user to save elsewhere.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 3u);
    // Removes the folder so that a later run in the same directory finds the name free. rmdir
    // works on an empty folder, which this one is as long as nothing was written into it.
    QDir().rmdir(QStringLiteral("Blocked.tsr"));
}

TEST(TadCreateCmdTest, IntermediateFilesAtEveryStep)
{
    SettingsMap map = sphereParameters(20, 4, "NumberOfObjects", 12);
    map.put(QStringLiteral("RecordIntermediateResult"), true);
    // With 12 objects and a step of 5, files are due after 5 and 10. The last object is no
    // multiple of the step, so there is no file for 12, and none for the very first object either.
    map.put(QStringLiteral("SaveTadStep"), 5);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Steps.tsr"));
    ASSERT_TRUE(runCommand(map).ok);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult5.tad")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult10.tad")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult12.tad")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Steps_IntermediateResult1.tad")));
    // Each file holds the objects placed so far, in placing order, with
    // their material IDs and the run's domain.
    const std::vector<BaseTAD*> placed = TS::instance().getTADObjects();
    const std::vector<int> ids = TS::instance().getTADMaterialIDs();
    // The loop below indexes both lists up to 10, so the size is asserted first.
    ASSERT_EQ(placed.size(), 12u);
    for (int count : {5, 10}) {
        SCOPED_TRACE(count);
        TadFile file(QStringLiteral("Steps_IntermediateResult%1.tad").arg(count));
        ASSERT_TRUE(file.open(1, PresentRelease)) << file.getErrorMessage().toStdString();
        // The count is asserted before the objects are read, because the loop runs to the expected
        // count and not to what the file claims.
        ASSERT_EQ(file.numberOfObjects(), count);
        ASSERT_NE(file.domain(), nullptr);
        EXPECT_EQ(file.domain()->getNX(), 20);
        for (int i = 0; i < count; ++i) {
            // The block has to be loaded before readObject can build the object from it, and the
            // load hands back the material ID. Objects are addressed from 0, in step with the list
            // in the core.
            EXPECT_EQ(file.loadObjectBlock(i), ids[std::size_t(i)]) << i;
            const std::unique_ptr<BaseTAD> object = file.readObject(i);
            // Positions lie below 2e-5 m, so ten digits leave an error of about 1e-15 m. The
            // tolerance of 1e-13 m used below is a ten-millionth of a voxel, which still catches
            // objects written in a different order.
            ASSERT_NE(object, nullptr) << i;
            // The text form keeps about ten digits.
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(object->position()[a], placed[std::size_t(i)]->position()[a], 1e-13) << i << " " << a;
        }
        // Closed inside the loop so that the first file is released before the second one is
        // opened.
        file.close();
    }
}

TEST(TadCreateCmdTest, OverlappingSpheresLeavePoissonPorosity)
{
    // Boolean model: porosity exp(-lambda V) for uniform centres.
    const int n = 64;
    // Eight voxels across is large enough for the voxel count of a sphere to come close to its
    // exact volume, which the formula uses.
    const double d = 8.0;
    const int count = 600;
    const RunResult r = runCommand(sphereParameters(n, d, "NumberOfObjects", count));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // 600 spheres of about 268 voxels in 262144 give 0.614, so the expected porosity is
    // exp(-0.614) = 0.541. Spheres that avoided each other would leave 1 - 0.614 = 0.386, far
    // outside the tolerance. The domain is periodic, so no sphere loses volume at a border.
    const double lambdaV = count * std::numbers::pi / 6.0 * d * d * d / double(n * n * n);
    EXPECT_NEAR(r.porosity, std::exp(-lambdaV), 0.02);
}

TEST(TadCreateCmdTest, ProhibitOverlapKeepsSpheresApart)
{
    // Twenty objects is a count that can be placed without overlap in this box, so the run ends by
    // its target and the two solid shares belong to equal numbers of spheres.
    const RunResult r = runCommand(sphereParameters(32, 6, "NumberOfObjects", 20, "ProhibitOverlap"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.objects, 20u);
    // The same parameters with overlaps allowed. This run replaces the structure of the first one,
    // which is why r holds copies of its figures.
    const RunResult free = runCommand(sphereParameters(32, 6, "NumberOfObjects", 20));
    // Disjoint spheres of equal size cover strictly more than overlapping ones.
    EXPECT_GT(1.0 - r.porosity, 1.0 - free.porosity);
}

TEST(TadCreateCmdTest, ForceConnectionEndsWithOneComponentAtTarget)
{
    const RunResult r = runCommand(sphereParameters(24, 8, "SolidVolumePercentage", 40, "ForceConnection"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // There is no upper bound here. Dropping the objects outside the largest component lowers the
    // share after the target was reached, so the loop has to go on until the connected part alone
    // reaches 40 percent.
    EXPECT_GE(r.svp, 40.0);
    // The check works on a copy because keepLargestGridComponent changes the grid it is given, and
    // the core's structure should stay as the run left it.
    VG copy(*TS::instance().getVG());
    copy.gatherStatistics();
    // Solid voxels are counted before the largest component is extracted. If the extraction then
    // keeps the same number, nothing lay outside it and the structure is a single component.
    const std::uint64_t solid = copy.voxelCount(-1);
    EXPECT_EQ(keepLargestGridComponent(copy, true, true, true), solid);
}

TEST(TadCreateCmdTest, ForceConnectionLogsTheKeptComponentItsObjectCountsAndTheSVP)
{
    // Capturing starts before the run, since the messages examined below are written while the
    // loop works.
    testing::LogCapture log;
    const RunResult r = runCommand(sphereParameters(24, 8, "SolidVolumePercentage", 40, "ForceConnection"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString text = log.qtext();
    const QRegularExpression biggest(QStringLiteral("The biggest component is \\d+: Color = -?\\d+, Volume = (\\d+)\\.\n"));
    // A dot does not match a line break in these patterns, so (?:.|\n) is used to cross lines. The
    // lazy *? stops at the nearest "new Number", which keeps the two figures from being taken out
    // of two different steps.
    const QRegularExpression counts(QStringLiteral("old Number = (\\d+) \\.\\.\\.(?:.|\n)*?\\.\\.\\. new Number = (\\d+)\\.\n"));
    ASSERT_TRUE(biggest.match(text).hasMatch()) << text.toStdString();
    EXPECT_GT(biggest.match(text).captured(1).toULongLong(), 0u);
    const QRegularExpressionMatch step = counts.match(text);
    // Asserted because captured() gives empty strings without a match, and toInt() would turn
    // those into zeros.
    ASSERT_TRUE(step.hasMatch()) << text.toStdString();
    // Objects outside the kept component are dropped, none is added.
    EXPECT_LE(step.captured(2).toInt(), step.captured(1).toInt());
    EXPECT_GT(step.captured(2).toInt(), 0);
    // Then the loop measures the kept objects on the grid anew.
    const QRegularExpression svp(QStringLiteral(
        "\\.\\.\\. new Number = \\d+\\.\n(?:.|\n)*?old SVP = ([0-9.]+) \\.\\.\\.(?:.|\n)*?\\.\\.\\. new SVP = ([0-9.]+)\\.\n"));
    // The pattern begins at the "new Number" line, so a match also proves the order: objects are
    // sorted out first and the percentage is measured afterwards.
    const QRegularExpressionMatch measured = svp.match(text);
    ASSERT_TRUE(measured.hasMatch()) << text.toStdString();
    EXPECT_LE(measured.captured(2).toDouble(), measured.captured(1).toDouble());
    EXPECT_GT(measured.captured(2).toDouble(), 0.0);
}

void targetSVP(SettingsMap& map, const QString& value)
{
    // Replaces the count criterion of the base map. The value is passed as text so that "nan" and
    // "inf" reach the number reading just as they would from a parameter file.
    map.put(QStringLiteral("StoppingCriterion"), QStringLiteral("SolidVolumePercentage"));
    map.put(QStringLiteral("SolidVolumePercentage"), value);
}

TEST(TadCreateCmdTest, BadParameterSetsGiveTheirMessages)
{
    // One wrong setting and the message it must give. The change is a plain function pointer,
    // which works because the lambdas in the table capture nothing.
    struct Case {
        const char* what;
        int variant;
        void (*change)(SettingsMap&);
        const char* message;
    };
    // Messages are compared as a whole, so the table fixes their wording as well. The paper
    // variant needs its own row because it reads its generators from "FiberType1" instead of
    // "Generator1".
    const Case cases[] = {
        {"unknown type", 2, [](SettingsMap& m) { m.put(QStringLiteral("Generator1:Type"), QStringLiteral("Cube")); },
         "Could not create generator no 1"},
        {"paper type", 4, [](SettingsMap& m) { m.put(QStringLiteral("NumberOfFiberTypes"), 1);
             m.put(QStringLiteral("FiberType1:Type"), QStringLiteral("Cube")); },
         "Could not create fiber generator no 1"},
        {"negative probability", 2, [](SettingsMap& m) { m.put(QStringLiteral("Generator1:Probability"), -1.0); },
         "Probabilities must be non-negative with a positive sum."},
        {"result name", 2, [](SettingsMap& m) { m.put(QStringLiteral("ResultFileName"), QStringLiteral("../x.tsr")); },
         "Result name \"../x.tsr\" is not allowed."},
        {"result folder", 2, [](SettingsMap& m) { m.put(QStringLiteral("ResultFileName"), QStringLiteral("sub/x.tsr")); },
         "Result name \"sub/x.tsr\" is not allowed."},
        {"SVP not a number", 2, [](SettingsMap& m) { targetSVP(m, QStringLiteral("nan")); },
         "The 'SolidVolumePercentage' must be above 0 and at most 100, not nan."},
        {"SVP above 100", 2, [](SettingsMap& m) { targetSVP(m, QStringLiteral("200")); },
         "The 'SolidVolumePercentage' must be above 0 and at most 100, not 200."},
        {"SVP zero", 2, [](SettingsMap& m) { targetSVP(m, QStringLiteral("0")); },
         "The 'SolidVolumePercentage' must be above 0 and at most 100, not 0."},
        {"SVP infinite", 2, [](SettingsMap& m) { targetSVP(m, QStringLiteral("inf")); },
         "The 'SolidVolumePercentage' must be above 0 and at most 100, not inf."},
        {"domain before criterion", 2, [](SettingsMap& m) {
             // Two settings are wrong in this row: the overlap ID 20 and the criterion "Volume".
             // The message about the ID must win, which fixes the order in which the settings are
             // examined.
             m.put(QStringLiteral("Domain:OverlapMode"), QStringLiteral("GivenMaterial"));
             m.put(QStringLiteral("Domain:OverlapMaterialID"), 20);
             m.put(QStringLiteral("StoppingCriterion"), QStringLiteral("Volume")); },
         "The 'OverlapMaterialID' must be in the range from 0 to 15."},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so that the wrong value of one row cannot leak into the next.
        SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 3);
        c.change(map);
        const RunResult r = runCommand(map, c.variant);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error.toStdString(), c.message) << c.what;
    }
}

// Runs with the core as material host and a data base that knows "Glass".
class TadCreateRunTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because addMaterial needs its data base. The core is then
        // made the material host, and a structure left over from an earlier test is removed, so
        // tests may rely on getVG() being null until their first successful run.
        DataBaseFixture::SetUp();
        addMaterial("Glass.txt", "Type Solid");
        ConstituentMaterialsHost::install(&TS::instance());
        TS::instance().deleteVG();
    }
    void TearDown() override
    {
        // Undone in reverse: the host pointer is cleared while the data base still exists, and the
        // base fixture ends last.
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DataBaseFixture::TearDown();
    }

    // The number of voxels per material ID, with the ID as index. A structure must be installed,
    // as the grid pointer is used without a check.
    static std::array<std::uint64_t, 16> idCounts()
    {
        std::array<std::uint64_t, 16> counts{};
        for (int m = 0; m < 16; ++m)
            counts[std::size_t(m)] = TS::instance().getVG()->voxelCount(m);
        return counts;
    }

    static QString reportOf(const QString& resultFile)
    {
        // Reads the whole result file as text for searching. EXPECT is used because ASSERT returns
        // without a value and so does not compile in a function that returns a string; when the
        // file cannot be opened the caller gets an empty text besides the failure.
        QFile file(resultFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resultFile.toStdString();
        return QString::fromUtf8(file.readAll());
    }
};

TEST_F(TadCreateRunTest, ProhibitOverlapEndsAtTimeLimitBeyondSequentialJamming)
{
    // The target cannot be reached; random sequential adsorption of equal
    // spheres jams near 38.4 % in the continuum, and the voxel spheres may
    // sit slightly closer.
    SettingsMap map = sphereParameters(24, 6, "SolidVolumePercentage", 70, "ProhibitOverlap");
    // Two seconds, as the limit counts in hours. A target of 70 percent would otherwise hold the
    // test up for the full 36 seconds of the base map.
    map.put(QStringLiteral("MaximalTime"), 2.0 / 3600.0);
    RunResult r = runCommand(map);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The lower bound shows that the loop kept trying for free places right up to the limit
    // instead of giving up after some failed attempts.
    EXPECT_GT(r.svp, 38.4);
    EXPECT_LT(r.svp, 70.0);
    EXPECT_NEAR(r.svp, 100.0 * (1.0 - r.porosity), 1e-6);
}

TEST_F(TadCreateRunTest, OverlapModesSeenThroughMaterialIDsAndShares)
{
    struct Case {
        const char* mode;
        double target;
        bool overlaps;
    };
    // The isolation target is low for a reason. With 2 voxels between them, spheres of 4 take up
    // room like spheres of 6 but fill just (4/6)^3 = 0.3 of it, which brings a jamming share of 38
    // percent down to about 11. Five percent stays within reach.
    const Case cases[] = {
        {"AllowOverlap", 20, true},
        {"ProhibitOverlap", 20, false},
        {"IsolationDistance", 5, false},
        {"ForceConnection", 35, true},
        {"RemoveOverlap", 20, false},
    };
    const int n = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SettingsMap map = sphereParameters(n, 6, "SolidVolumePercentage", c.target, QString::fromLatin1(c.mode));
        // The IDs 1 and 2 have no bit in common, so a voxel covered by both types shows up as 3
        // and cannot be mistaken for either.
        addSecondSphereGenerator(map, 4, 1, 2);
        map.put(QStringLiteral("IsolationDistance"), 2e-6);
        RunResult r = runCommand(map);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const auto counts = idCounts();
        // IDs are ORed on overlaps: 1 | 2 = 3.
        EXPECT_EQ(counts[3] > 0, c.overlaps);
        // The sum over 1, 2 and 3 must account for every voxel that is not pore, so no other ID
        // may occur in the result.
        const double solid = double(counts[1] + counts[2] + counts[3]);
        EXPECT_EQ(solid, double(n * n * n - counts[0]));
        const std::vector<double> shares = r.result.getDoubleVector(QStringLiteral("VolumeProbabilities"));
        // Two entries are needed before they are indexed. With 100 voxels of ID 1, 80 of ID 2 and
        // 20 of ID 3, the first share would be (100 + 10) / 200 = 0.55.
        ASSERT_EQ(shares.size(), 2u);
        // A voxel of both types counts half to each.
        EXPECT_NEAR(shares[0], (double(counts[1]) + 0.5 * double(counts[3])) / solid, 1e-9);
        // Equal probabilities lead to equal volumes here, not equal counts. With equal counts the
        // spheres of 6 would take 216 / (216 + 64) = 0.77 of the volume.
        EXPECT_NEAR(shares[0], 0.5, 0.05);
        EXPECT_NEAR(shares[0] + shares[1], 1.0, 1e-9);
        const VG& vg = *TS::instance().getVG();
        // Wrapped in std::string because == between two char pointers would compare addresses and
        // not the text.
        if (std::string(c.mode) == "IsolationDistance") {
            // Two voxels apart at least: no type-1 voxel touches a type-2 voxel.
            int touching = 0;
            // The six face neighbours are looked up with wrap-around, as the domain is periodic.
            // Going down uses x + n - 1 so that the remainder never works on a negative number: x
            // = 0 gives 31 % 32 = 31. A voxel adds at most 1, however many of its neighbours
            // match.
            for (int z = 0; z < n; ++z)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        if (vg.get(x, y, z) == 1)
                            touching += vg.get((x + 1) % n, y, z) == 2 || vg.get(x, (y + 1) % n, z) == 2
                                || vg.get(x, y, (z + 1) % n) == 2 || vg.get((x + n - 1) % n, y, z) == 2
                                || vg.get(x, (y + n - 1) % n, z) == 2 || vg.get(x, y, (z + n - 1) % n) == 2;
            EXPECT_EQ(touching, 0);
        }
        if (std::string(c.mode) == "ForceConnection") {
            // Copied for the same reason as in the plain connection test: the call changes its
            // grid. Its return value must equal the solid count taken from the ID counts.
            VG copy(vg);
            EXPECT_EQ(keepLargestGridComponent(copy, true, true, true), std::uint64_t(solid));
        }
    }
}

TEST_F(TadCreateRunTest, ResultEqualsTheInstalledObjectsVoxelizedAfresh)
{
    // The result is written from what the loop voxelized; it must be the
    // structure a fresh voxelization of the final objects gives, cavities
    // and slice statistics included.
    struct Case {
        const char* mode;
        double target;
        bool materialIDs;
        bool hollow;
    };
    const Case cases[] = {
        {"AllowOverlap", 20, true, false},     {"AllowOverlap", 20, false, false},
        {"ProhibitOverlap", 20, false, false}, {"IsolationDistance", 5, true, false},
        {"ForceConnection", 35, false, false}, {"RemoveOverlap", 20, true, false},
        {"AllowOverlap", 20, false, true},
    };
    const int n = 32;
    setNumberOfThreads(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << (c.materialIDs ? " IDs" : " materials")
                                          << (c.hollow ? " hollow" : ""));
        const QString mode = QString::fromLatin1(c.mode);
        SettingsMap map = sphereParameters(n, 6, "SolidVolumePercentage", c.target, mode);
        // Two types with IDs test the joining of IDs; the other rows keep one type with a
        // material, where overlaps get a material ID of their own.
        if (c.materialIDs)
            addSecondSphereGenerator(map, 4, 1, 2);
        if (c.hollow) {
            // Replaces the sphere type and its diameter in the same section. The cavity must be
            // wide enough to hold voxel centres, or the comparison of filled cavities further down
            // would compare nothing.
            map.put(QStringLiteral("Generator1:Type"), QStringLiteral("HollowSphereGenerator"));
            map.put(QStringLiteral("Generator1:DiameterDistribution:Value"), 9e-6);
            map.put(QStringLiteral("Generator1:WallThicknessDistribution:Type"), 0);
            map.put(QStringLiteral("Generator1:WallThicknessDistribution:Value"), 2e-6);
        }
        map.put(QStringLiteral("IsolationDistance"), 2e-6);
        // Driven by hand instead of through runCommand because the command's domain is needed
        // after the run: it holds the overlap and cavity material IDs that adjustParameters worked
        // out.
        TadCreateCmd cmd(2);
        ASSERT_TRUE(cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions()
                    && cmd.adjustParameters() && cmd.run())
            << cmd.getErrorMessage().toStdString();
        // A reference into cmd, which therefore has to live until the fresh voxelization is
        // finished; the voxelizer keeps working with this domain.
        const Domain& domain = cmd.domain();
        // Plain pointers to the objects in the core. No other run may come before the comparison
        // is done.
        const std::vector<BaseTAD*> objects = TS::instance().getTADObjects();
        const std::vector<int> ids = TS::instance().getTADMaterialIDs();
        ASSERT_GT(objects.size(), 10u);
        ASSERT_EQ(ids.size(), objects.size());

        VG expected;
        expected.resize(n, n, n);
        Voxelizer v(&expected, nullptr, &domain, 1);
        // The fresh grid has to treat overlaps as the run did. Mode 0 joins the IDs, 1 and 2 to 3,
        // while mode 3 writes the single overlap ID that the domain carries.
        if (c.materialIDs) {
            v.setOverlapMode(0);
        } else {
            v.setOverlapMode(3);
            v.setGivenMaterial(unsigned(domain.OverlapMaterialID));
        }
        // Object numbers start at 1 while the lists start at 0. The order of adding follows the
        // order in the core.
        for (std::size_t i = 0; i < objects.size(); ++i)
            ASSERT_TRUE(v.addToVG(objects[i], static_cast<unsigned char>(ids[i]), std::int32_t(i + 1)));
        // Taken before the cavities are filled, because the statistics to compare with describe
        // the objects' own voxels and not the filling.
        const VoxelStacks stacks = v.getStacks();
        std::size_t cavities = 0;
        // Cavities come in a second pass, after the last object is in the grid. Filling them as
        // each object is added would work against a structure that is still incomplete.
        v.setOverlapMode(2);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i]->isHollow())
                continue;
            const std::unique_ptr<BaseTAD> filled = objects[i]->makeFilledObject();
            ASSERT_NE(filled, nullptr);
            v.addToVG(filled.get(), static_cast<unsigned char>(domain.HollowMaterialID), std::int32_t(i + 1));
            ++cavities;
        }
        // Guards the test itself: the hollow row must have produced cavities, and the solid rows
        // must not.
        EXPECT_EQ(cavities > 0, c.hollow);
        if (c.hollow) {
            ASSERT_GT(expected.voxelCount(domain.HollowMaterialID), 0u);
        }

        const VG& vg = *TS::instance().getVG();
        // The sizes have to agree before the bytes are compared, since std::equal reads as many
        // bytes from the second grid as the first one has.
        ASSERT_EQ(vg.byteCount(), expected.byteCount());
        EXPECT_TRUE(std::equal(vg.data(), vg.data() + vg.byteCount(), expected.data()));
        const VoxelStacks* installed = TS::instance().getTADStats();
        ASSERT_NE(installed, nullptr);
        EXPECT_EQ(installed->objectCount(), stacks.objectCount());
        EXPECT_EQ(installed->xCounts(), stacks.xCounts());
        EXPECT_EQ(installed->yCounts(), stacks.yCounts());
        EXPECT_EQ(installed->zCounts(), stacks.zCounts());
    }
    setNumberOfThreads(1);
}

TEST_F(TadCreateRunTest, ObjectsDrawnAheadOnManyThreadsGiveTheOneThreadRun)
{
    // With several threads "AllowOverlap" draws objects ahead of their
    // placing; the objects, the structure and the random stream after the
    // run must be those of the one-thread run. Small spheres in a dense
    // structure often land on solid only and are placed anew.
    struct Case {
        const char* name;
        double diameter;
        double target;
        bool twoTypes;
    };
    const Case cases[] = {{"two types by probability", 6, 20, true}, {"placed anew", 2, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsMap map = sphereParameters(24, c.diameter, "SolidVolumePercentage", c.target);
        if (c.twoTypes) {
            // Percentage type 0 is the way of sharing out the types that this row is named after;
            // the other two-type tests leave the key at its default.
            addSecondSphereGenerator(map, 4, 1, 2);
            map.put(QStringLiteral("PercentageType"), 0);
        }
        // The result, the exact centres and the position in the random stream. Centres are kept as
        // numbers because the objects themselves are gone after the next run.
        struct Outcome {
            std::uint32_t hash = 0;
            std::vector<double> centres;
            std::uint64_t stream = 0;
        };
        // The map is captured by reference and stays unchanged, as runCommand works on its own
        // copy. Each thread count thus starts from the same parameters and seed.
        auto runOn = [&map](int threads) {
            setNumberOfThreads(threads);
            const RunResult r = runCommand(map);
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            Outcome o;
            // Read directly after the run, before anything else can draw a number. Objects that
            // were drawn ahead but not placed must not have moved this state, or whatever draws
            // next would depend on the number of threads.
            o.stream = randomGeneratorState().state();
            o.hash = r.hash;
            for (const BaseTAD* object : TS::instance().getTADObjects()) {
                const Vec3<double> p = object->position();
                o.centres.insert(o.centres.end(), {p[0], p[1], p[2]});
            }
            return o;
        };
        const Outcome one = runOn(1);
        for (const int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const Outcome many = runOn(threads);
            // Compared without tolerance. The runs must take the same random numbers in the same
            // order, so even the last digit of a centre has to agree.
            EXPECT_EQ(many.hash, one.hash);
            EXPECT_EQ(many.centres, one.centres);
            EXPECT_EQ(many.stream, one.stream);
        }
        // There are three coordinates per object, so more than 90 values mean more than 30
        // objects. A handful of objects would say little about drawing ahead.
        EXPECT_GT(one.centres.size(), 3u * 30u);
    }
    setNumberOfThreads(1);
}

TEST_F(TadCreateRunTest, ProhibitWithExistingAvoidsTheStructureInMemory)
{
    const int n = 32;
    // The lowest 8 of 32 layers are solid with ID 1. The domain is periodic in z, so spheres can
    // meet this slab from layer 8 as well as from layer 31.
    auto slab = std::make_unique<VG>();
    slab->resize(n, n, n);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                slab->set(x, y, z, 1);
    // The voxels were set one by one, so the counts are gathered before the grid is handed over.
    // The move gives the grid away, and slab must not be used afterwards.
    slab->gatherStatistics();
    TS::instance().setVG(std::move(slab), 1e-6);
    RunResult r = runCommand(sphereParameters(n, 5, "SolidVolumePercentage", 15, "ProhibitWithExisting"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.svp, 14.0);
    // The result holds the new objects only, and none reaches into the slab.
    const VG& vg = *TS::instance().getVG();
    // Counts the solid voxels of the new structure inside the old slab's layers. The slab itself
    // is not part of the result, so anything found here would be a sphere that got in.
    std::uint64_t inSlab = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                inSlab += vg.get(x, y, z) != 0;
    EXPECT_EQ(inSlab, 0u);
}

TEST_F(TadCreateRunTest, InExistingProhibitOverlapCountsTheCurrentStructureButReplacesIt)
{
    const int n = 32;
    const int slabLayers = 8;
    auto slab = std::make_unique<VG>();
    slab->resize(n, n, n);
    for (int z = 0; z < slabLayers; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                slab->set(x, y, z, 1);
    slab->gatherStatistics();
    TS::instance().setVG(std::move(slab), 1e-6);
    // The slab alone fills 8 of 32 layers, or 25 percent. Counted towards the target of 40, it
    // leaves about 15 percent for new spheres, which can be placed without overlap.
    SettingsMap map = sphereParameters(n, 5, "SolidVolumePercentage", 40, "ProhibitOverlap");
    map.put(QStringLiteral("InExisting"), true);
    RunResult r = runCommand(map);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_GT(r.objects, 0u);
    const VG& vg = *TS::instance().getVG();
    // One pass gathers both figures: the solid voxels of the whole result and those in the layers
    // where the slab was.
    std::uint64_t inSlab = 0, solid = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                solid += vg.get(x, y, z) != 0;
                inSlab += z < slabLayers && vg.get(x, y, z) != 0;
            }
    // The new objects avoided the slab, and the result holds them alone.
    EXPECT_EQ(inSlab, 0u);
    EXPECT_EQ(r.result.getInt(QStringLiteral("NumberOfObjects")), int(r.objects));
    // The SVP that stopped the run counted the slab beside the new objects.
    const double slabVoxels = double(slabLayers) * n * n;
    // The reported percentage and the installed grid differ on purpose in this mode. 8192 slab
    // voxels are added back to the solid ones of the result before the two are compared.
    EXPECT_NEAR(r.svp, 100.0 * (slabVoxels + double(solid)) / double(n * n * n), 1e-6);
    // If the slab had not been counted, the spheres alone would have had to go on towards 40
    // percent.
    EXPECT_LT(100.0 * double(solid) / double(n * n * n), 30.0);
}

TEST_F(TadCreateRunTest, GrammageAndDensityTargetsMetAsReported)
{
    const int n = 32;
    const double height = n * 1e-6;
    // One voxel sphere of diameter 6 holds at most 140 voxels; the last
    // object rule keeps the result within half of one object of the target.
    const double objectShare = 140.0 / double(n * n * n);

    // The target of 0 passed here merely fills the keys of the other criteria; the grammage itself
    // is set in the next step.
    SettingsMap grammage = sphereParameters(n, 6, "Grammage", 0);
    grammage.put(QStringLiteral("Grammage"), 15.0);
    grammage.put(QStringLiteral("ResultFileName"), QStringLiteral("Grammage.tsr"));
    RunResult g = runCommand(grammage);
    ASSERT_TRUE(g.ok) << g.error.toStdString();
    // The weight per area is the solid share times 2.58e6 g/m^3 times the height of 32e-6 m, or
    // 82.56 g/m^2 for a full box. A target of 15 thus needs a share of 0.182, and half a sphere is
    // worth about 0.18 g/m^2.
    const double realizedG = (1.0 - g.porosity) * 1e6 * 2.58 * height;
    EXPECT_LE(std::abs(realizedG - 15.0), 0.5 * objectShare * 1e6 * 2.58 * height);
    const QString gReport = reportOf(QStringLiteral("Grammage.tsr"));
    // The report is searched for the number with the same two decimals, so the value computed from
    // the grid must agree with the printed one after rounding.
    EXPECT_TRUE(gReport.contains(QStringLiteral("realized: ") + QString::number(realizedG, 'f', 2)));
    EXPECT_TRUE(gReport.contains(QStringLiteral("target:   15.00")));

    // Objects lighter than the matrix lower the density towards the target.
    SettingsMap density = sphereParameters(n, 6, "Density", 0);
    // The density falls from 1.0 as objects of 0.5 replace matrix, so the loop has to stop on the
    // way down. A target of 0.9 is met at a share of 0.2: 0.8 * 1.0 + 0.2 * 0.5.
    density.put(QStringLiteral("Density"), 0.9);
    density.put(QStringLiteral("MatrixDensity"), 1.0);
    density.put(QStringLiteral("Generator1:SpecificWeight"), 0.5);
    density.put(QStringLiteral("ResultFileName"), QStringLiteral("Density.tsr"));
    RunResult d = runCommand(density);
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    const double s = 1.0 - d.porosity;
    const double realizedD = (1.0 - s) * 1.0 + s * 0.5;
    // One sphere changes the density by its share of the box times the difference of 0.5 between
    // matrix and object, so half of one amounts to about 0.001.
    EXPECT_LE(std::abs(realizedD - 0.9), 0.5 * objectShare * 0.5);
    const QString dReport = reportOf(QStringLiteral("Density.tsr"));
    EXPECT_TRUE(dReport.contains(QStringLiteral("realized: ") + QString::number(realizedD, 'f', 4)));
    EXPECT_TRUE(dReport.contains(QStringLiteral("target:   0.9000")));
}

TEST_F(TadCreateRunTest, KeepStructureAddsToTheCurrentObjectsAndVoxels)
{
    const int n = 32;
    ASSERT_TRUE(runCommand(sphereParameters(n, 6, "NumberOfObjects", 10)).ok);
    ASSERT_EQ(TS::instance().getTADState(), 0);
    ASSERT_NE(TS::instance().getTADStats(), nullptr);
    // A copy, because the next run installs a new grid in place of this one.
    const VG before(*TS::instance().getVG());
    auto solidOf = [n](const VG& vg) {
        std::uint64_t solid = 0;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    solid += vg.get(x, y, z) != 0;
        return solid;
    };
    const std::uint64_t solidBefore = solidOf(before);

    SettingsMap keep = sphereParameters(n, 6, "NumberOfObjects", 5, "ProhibitOverlap");
    keep.put(QStringLiteral("KeepStructure"), true);
    RunResult r = runCommand(keep);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.objects, 15u);
    // The result map reports the 5 new spheres, whereas the core holds 15 with the 10 that were
    // kept.
    EXPECT_EQ(r.result.getInt(QStringLiteral("NumberOfObjects")), 5);
    EXPECT_EQ(TS::instance().getTADState(), 0);
    EXPECT_EQ(TS::instance().getTADStats()->objectCount(), 15);
    const VG& after = *TS::instance().getVG();
    // The kept objects are voxelized anew: their voxels stay solid, with
    // their own IDs where they do not overlap.
    std::uint64_t lost = 0, recoloured = 0;
    // A voxel is lost if it was solid and is pore now, and recoloured if it had ID 1 and has
    // another ID now. Voxels that held the overlap ID before are left out of the second count.
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                lost += before.get(x, y, z) != 0 && after.get(x, y, z) == 0;
                recoloured += before.get(x, y, z) == 1 && after.get(x, y, z) != 1;
            }
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(recoloured, 0u);
    // The reported SVP counts the new objects, which touch nothing kept.
    const double added = double(solidOf(after) - solidBefore);
    // Since the new spheres avoid the kept ones, the growth of the solid count is exactly their
    // volume. Five spheres of at most 140 voxels add no more than 700 of 32768, about 2.1 percent.
    EXPECT_NEAR(r.svp, 100.0 * added / double(n * n * n), 1e-6);

    // A structure without objects is copied voxel by voxel; the objects no
    // longer describe all of it.
    TS::instance().clearTAD();
    // clearTAD drops the objects but leaves the voxels, which gives a structure that no object
    // describes.
    const VG voxelsOnly(*TS::instance().getVG());
    keep.put(QStringLiteral("OverlapMode"), QStringLiteral("AllowOverlap"));
    keep.put(QStringLiteral("NumberOfObjects"), 3);
    RunResult v = runCommand(keep);
    ASSERT_TRUE(v.ok) << v.error.toStdString();
    EXPECT_EQ(v.objects, 3u);
    // State 1 marks objects that describe just a part of the voxels, in contrast to the 0 checked
    // above. Slice statistics per object would not fit such a structure, so none are installed.
    EXPECT_EQ(TS::instance().getTADState(), 1);
    EXPECT_EQ(TS::instance().getTADStats(), nullptr);
    std::uint64_t cleared = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                cleared += voxelsOnly.get(x, y, z) != 0 && TS::instance().getVG()->get(x, y, z) == 0;
    EXPECT_EQ(cleared, 0u);
}

TEST_F(TadCreateRunTest, CancelEndsTheRunAndLeavesTheStructure)
{
    // A small finished structure serves as the state that the cancelled run must leave untouched.
    ASSERT_TRUE(runCommand(sphereParameters(16, 4, "NumberOfObjects", 4)).ok);
    const std::uint32_t hash = TS::instance().getVG()->dataHash();
    ProgressData& progress = ProgressData::instance();
    // The cancel is requested once the innermost progress level is the generating loop, so it hits
    // the loop and not the preparation. The level count is tested first, since without levels the
    // index would be -1.
    const auto connection = QObject::connect(&progress, &ProgressData::changed, [&progress] {
        if (progress.levelCount() > 0
            && progress.level(progress.levelCount() - 1).title == QLatin1String("Generating structure ..."))
            progress.requestCancel();
    });
    // Ten million objects keep the loop busy long enough for the cancel to arrive. The limit of
    // 0.005 hours, 18 seconds, ends the test if it does not.
    SettingsMap map = sphereParameters(32, 3, "NumberOfObjects", 10000000);
    map.put(QStringLiteral("MaximalTime"), 0.005);
    RunResult r = runCommand(map);
    // The connection has no receiver object that would end it. Left in place, it would cancel the
    // generating loop of each later test.
    QObject::disconnect(connection);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Cancelled."));
    // A cancelled run must close the progress levels it opened, or the next command would start
    // with a stale stack.
    EXPECT_EQ(progress.levelCount(), 0);
    EXPECT_EQ(TS::instance().getVG()->dataHash(), hash);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 4u);
}

TEST_F(TadCreateRunTest, ObjectsTooSmallForTheVoxelsEndWithClearError)
{
    // The size question is answered Yes outside the window, and the run
    // still ends instead of placing until the time limit.
    RunResult r = runCommand(sphereParameters(16, 0.05, "NumberOfObjects", 3));
    // A sphere of 0.05 voxels has a volume of about 6.5e-5 voxels, so roughly one in 15000 would
    // cover a voxel centre. The run has to recognise this and end with an error that names the
    // object type.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.toStdString(), "Generating TAD failed: the objects of type 1 cover no voxel centre; they are "
                                     "too small for the voxel length.");
}

// Sizes that no fibre can have, and domains no grid can hold, are refused by
// the checks before the run, naming the parameter and what was found; they
// used to run for the whole run time and end as if successful.
TEST_F(TadCreateRunTest, UnusableFibreSizesAndDomainsAreRefusedBeforeTheRun)
{
    // The key to spoil, the text to put there and the pieces the message must contain. Pieces are
    // used instead of whole messages, so the rest of the wording is free.
    struct Case
    {
        const char* key;
        const char* value;
        std::vector<const char*> said;
    };
    // The messages repeat the value as a number and not as typed, which is why -3e-6 is expected
    // as -3e-06. The NX row uses the largest 32-bit integer: it can still be read as a number, but
    // a grid of that width could not be held.
    const std::vector<Case> cases = {
        {"Generator1:DiameterDistribution:Value", "nan", {"Diameter", "nan"}},
        {"Generator1:DiameterDistribution:Value", "inf", {"Diameter", "inf"}},
        {"Generator1:DiameterDistribution:Value", "-3e-6", {"Diameter", "-3e-06"}},
        {"Generator1:DiameterDistribution:Value", "0", {"Diameter", "found 0"}},
        {"Generator1:DiameterDistribution:Value", "1e300", {"Diameter", "1e+300"}},
        {"Generator1:LengthDistribution:Value", "nan", {"Length", "nan"}},
        {"Generator1:LengthDistribution:Value", "1e300", {"Length", "1e+300"}},
        {"Domain:NX", "2147483647", {"NX", "2147483647 x 16 x 16"}},
    };
    for (const Case& c : cases) {
        SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 3);
        // Opens the section of the sphere generator again and turns it into a valid fibre
        // generator 2 voxels thick and 12 long, so that the spoiled value is the one thing wrong
        // with it.
        map.push(QStringLiteral("Generator1"));
        map.put(QStringLiteral("Type"), QStringLiteral("ShortCircularFiberGenerator"));
        map.put(QStringLiteral("UseDTex"), false);
        map.put(QStringLiteral("DiameterLengthCoupling"), false);
        map.put(QStringLiteral("IsRounded"), false);
        map.put(QStringLiteral("CenterDistribution:Type"), 0);
        map.put(QStringLiteral("DiameterDistribution:Value"), 2e-6);
        map.put(QStringLiteral("LengthDistribution:Type"), 0);
        map.put(QStringLiteral("LengthDistribution:Value"), 1.2e-5);
        map.put(QStringLiteral("OrientationDistribution:Type"), QStringLiteral("Isotropic"));
        map.pop(QStringLiteral("Generator1"));
        // Comes last, so that the bad value replaces the valid one, and after the pop, because the
        // key is a full path. Inside the section it would end up as "Generator1:Generator1:...".
        map.put(QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        TadCreateCmd cmd(2);
        // Reading must succeed even for these values. The refusal belongs to the checks, which can
        // tell the user the parameter and the value found.
        ASSERT_TRUE(cmd.readParameters(map)) << c.key << " " << c.value << ": " << cmd.getErrorMessage().toStdString();
        EXPECT_FALSE(cmd.checkParameters() && cmd.checkPreconditions()) << c.key << " " << c.value;
        const std::string error = cmd.getErrorMessage().toStdString();
        for (const char* part : c.said)
            EXPECT_NE(error.find(part), std::string::npos) << c.value << ": " << error;
    }
}

TEST_F(TadCreateRunTest, OrientationSectionsSetRealizedAgainstTarget)
{
    // Builds a map for fibres of constant size, where just the orientation type and the count
    // vary. The direction is written in each case and matters for "GivenDirection"; the other
    // types get their own keys from the caller.
    auto fibres = [](const QString& orientation, int count) {
        SettingsMap map = sphereParameters(32, 6, "NumberOfObjects", count);
        map.push(QStringLiteral("Generator1"));
        map.put(QStringLiteral("Type"), QStringLiteral("ShortCircularFiberGenerator"));
        map.put(QStringLiteral("UseDTex"), false);
        map.put(QStringLiteral("DiameterLengthCoupling"), false);
        map.put(QStringLiteral("IsRounded"), false);
        map.put(QStringLiteral("CenterDistribution:Type"), 0);
        map.put(QStringLiteral("DiameterDistribution:Value"), 2e-6);
        map.put(QStringLiteral("LengthDistribution:Type"), 0);
        map.put(QStringLiteral("LengthDistribution:Value"), 1.2e-5);
        map.put(QStringLiteral("OrientationDistribution:Type"), orientation);
        map.put(QStringLiteral("OrientationDistribution:Direction"), QStringLiteral("0,0,1"));
        map.pop(QStringLiteral("Generator1"));
        return map;
    };
    // An isotropic distribution gives a direction tensor close to diag(1/3).
    RunResult iso = runCommand(fibres(QStringLiteral("Isotropic"), 600));
    ASSERT_TRUE(iso.ok) << iso.error.toStdString();
    const std::vector<double> t = iso.result.getDoubleVector(QStringLiteral("Type1OrientationTensor"));
    // Six values describe the symmetric tensor: first the three on the diagonal, then the three
    // off it.
    ASSERT_EQ(t.size(), 6u);
    // The squared component of a random direction scatters by about 0.3, so the mean over 600
    // fibres scatters by about 0.012. The tolerance of 0.05 is four times that.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(t[std::size_t(i)], 1.0 / 3.0, 0.05) << i;
    for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(t[std::size_t(i)], 0.0, 0.05) << i;
    EXPECT_TRUE(reportOf(QStringLiteral("Spheres.tsr"))
                    .contains(QStringLiteral("Anisotropy 1: Target 1.000<br>Anisotropy 2: Target 1.000<div")));

    // Anisotropies shown only when the direction distribution is given by them.
    SettingsMap byAnisotropy = fibres(QStringLiteral("AnisotropicDirection"), 20);
    // Mode 0 describes the distribution by two anisotropies and mode 1 by a direction tensor. The
    // report must show the form that was given.
    byAnisotropy.put(QStringLiteral("Generator1:OrientationDistribution:DirectionMode"), 0);
    byAnisotropy.put(QStringLiteral("Generator1:OrientationDistribution:Anisotropy1"), 2.0);
    byAnisotropy.put(QStringLiteral("Generator1:OrientationDistribution:Anisotropy2"), 0.25);
    for (const char* angle : {"Phi", "Theta", "Psi"})
        byAnisotropy.put(QStringLiteral("Generator1:OrientationDistribution:") + QLatin1String(angle), 0.0);
    // A result file of its own, so that this report and the ones below do not overwrite each
    // other.
    byAnisotropy.put(QStringLiteral("ResultFileName"), QStringLiteral("ByAnisotropy.tsr"));
    const RunResult anisotropic = runCommand(byAnisotropy);
    ASSERT_TRUE(anisotropic.ok) << anisotropic.error.toStdString();
    EXPECT_TRUE(reportOf(QStringLiteral("ByAnisotropy.tsr"))
                    .contains(QStringLiteral("Anisotropy 1: Target 2.000<br>Anisotropy 2: Target 0.250<div")));
    SettingsMap byTensor = fibres(QStringLiteral("AnisotropicDirection"), 20);
    byTensor.put(QStringLiteral("Generator1:OrientationDistribution:DirectionMode"), 1);
    // The diagonal adds up to 1, as it must for the mean of squared components of unit directions.
    byTensor.put(QStringLiteral("Generator1:OrientationDistribution:DirectionTensor"),
                 std::vector<double>{0.5, 0.3, 0.2, 0.0, 0.0, 0.0});
    byTensor.put(QStringLiteral("ResultFileName"), QStringLiteral("ByTensor.tsr"));
    const RunResult tensor = runCommand(byTensor);
    ASSERT_TRUE(tensor.ok) << tensor.error.toStdString();
    const QString tensorReport = reportOf(QStringLiteral("ByTensor.tsr"));
    EXPECT_FALSE(tensorReport.contains(QStringLiteral("Anisotropy 1: Target")));
    EXPECT_TRUE(tensorReport.contains(QStringLiteral("Target Direction Tensor:")));

    // A given direction is met exactly; the spheres get no section.
    SettingsMap given = fibres(QStringLiteral("GivenDirection"), 20);
    // Generator1 stays a fibre generator, as only its ID and probability are changed. The spheres
    // become object type 2, which has no direction and so must not produce a tensor.
    addSecondSphereGenerator(given, 4, 1, 2);
    given.put(QStringLiteral("ResultFileName"), QStringLiteral("Given.tsr"));
    RunResult g = runCommand(given);
    ASSERT_TRUE(g.ok) << g.error.toStdString();
    // A fibre along (0, 0, 1) contributes 1 to the third diagonal entry and 0 elsewhere, so the
    // mean is exact and is compared without tolerance.
    EXPECT_EQ(g.result.getDoubleVector(QStringLiteral("Type1OrientationTensor")),
              (std::vector<double>{0, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(g.result.contains(QStringLiteral("Type2OrientationTensor")));
    const QString report = reportOf(QStringLiteral("Given.tsr"));
    EXPECT_TRUE(report.contains(QStringLiteral("<h3> Direction-Tensor Object Type 1: </h3>")));
    EXPECT_FALSE(report.contains(QStringLiteral("Direction-Tensor Object Type 2")));
    EXPECT_FALSE(report.contains(QStringLiteral("Anisotropy 1: Target")));
    EXPECT_TRUE(report.contains(QStringLiteral("<div style=\"float:left\"> Error Tensor:")));
    EXPECT_TRUE(report.contains(QStringLiteral("<font color=#00C000>0.00%</font>")));
}

TEST_F(TadCreateRunTest, MaterialModeTakesIDsFromNames)
{
    SettingsMap map = sphereParameters(32, 6, "SolidVolumePercentage", 25);
    addSecondSphereGenerator(map, 6, 0, 0);
    // Set after the second generator was added, since that call switches to "MaterialID". The two
    // IDs of 0 passed there are not used in this mode.
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    map.put(QStringLiteral("MaterialIDMode"), QStringLiteral("MaterialIDPerMaterial"));
    // The probabilities add up to 0.6 on purpose: dividing each by the sum must give 0.5 and 0.5.
    map.put(QStringLiteral("Generator1:Probability"), 0.3);
    map.put(QStringLiteral("Generator2:Probability"), 0.3);
    ConstituentMaterial unknown;
    unknown.makeSolid(QStringLiteral("Unobtainium"));
    // The fixture's data base was given "Glass" alone, so this name is not found there.
    unknown.write(map, QStringLiteral("Generator2:Material"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    glass.write(map, QStringLiteral("OverlapMaterial"));

    // Run step by step, because the materials and probabilities are examined after
    // adjustParameters and before the run.
    TadCreateCmd cmd(2);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.adjustParameters());
    EXPECT_EQ(cmd.probabilities(), (std::vector<double>{0.5, 0.5}));
    // Matrix 0; "Glass" objects and "Glass" overlaps share an ID; the
    // unknown material became a manual solid of its own.
    EXPECT_EQ(cmd.materials().getMaterialIDs(), (std::vector<std::int32_t>{0, 1, 2, 1}));
    // Index 2 is the entry of the second generator: the list holds the matrix first, then the
    // generators, then the overlap material.
    EXPECT_EQ(cmd.materials().getMaterials()[2].solidName, QStringLiteral("Manual"));
    EXPECT_EQ(cmd.generatorMaterialID(0), 1);
    EXPECT_EQ(cmd.generatorMaterialID(1), 2);
    // With mode 3 an overlap gets one fixed ID. That ID is 1 here, so a voxel covered by both
    // types becomes "Glass" and not the joined ID 3.
    EXPECT_EQ(cmd.domain().OverlapMode, 3);
    EXPECT_EQ(cmd.domain().OverlapMaterialID, 1);
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto counts = idCounts();
    EXPECT_GT(counts[1], 0u);
    EXPECT_GT(counts[2], 0u);
    // The three IDs must fill all 32768 voxels, which rules out a stray ID from joined overlaps.
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 32u * 32u * 32u);
    EXPECT_EQ(TS::instance().getTADMaterialIDs().front(), 1);
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).solidName, QStringLiteral("Glass"));
    EXPECT_EQ(TS::instance().getConstituentMaterial(2).solidName, QStringLiteral("Manual"));
    // A manual material keeps its density, in kg/m^3, in the settings.
    SettingsMap& settings = TS::instance().currentSettings();
    // Lookups are relative to the current prefix, so it is cleared before the full path is used.
    // The generator's 2.58 g/cm^3 appears as 2580 kg/m^3.
    settings.resetPrefix();
    EXPECT_DOUBLE_EQ(settings.getDouble(QStringLiteral("ConstituentMaterials:Material02:SolidProperties:Density")),
                     2580.0);
}

TEST_F(TadCreateRunTest, TooManyMaterialIDsRefuseTheRun)
{
    // The kept structure uses IDs 0 to 14; two generators and the overlap
    // material need three more than the 16.
    auto vg = std::make_unique<VG>();
    vg->resize(16, 16, 16);
    // One voxel for each ID from 1 to 14. Together with the pore voxels that makes 15 IDs in use,
    // and 15 + 3 = 18 exceeds the 16 there are.
    for (int id = 1; id <= 14; ++id)
        vg->set(id, 0, 0, static_cast<unsigned char>(id));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap map = sphereParameters(16, 4, "NumberOfObjects", 2);
    addSecondSphereGenerator(map, 4, 1, 2);
    // Has to follow the call above, which selects plain IDs. With materials, new IDs must be found
    // beside those of the kept structure.
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    map.put(QStringLiteral("KeepStructure"), true);
    const RunResult r = runCommand(map);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("One cannot use more than the 16 available material IDs.\n")))
        << r.error.toStdString();
    // The single voxel of ID 14 is still there, so the refusal came before anything in the core
    // was changed.
    EXPECT_EQ(TS::instance().getVG()->voxelCount(14), 1u);
}

TEST_F(TadCreateRunTest, ClearingTheResultFolderRemovesOnlyWhatTheRunMade)
{
    // Without saved structure or intermediate files the run's own folder goes.
    SettingsMap fresh = sphereParameters(16, 4, "NumberOfObjects", 3);
    fresh.put(QStringLiteral("ResultFileName"), QStringLiteral("Fresh.tsr"));
    ASSERT_TRUE(runCommand(fresh).ok);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Fresh.tsr")));
    // The result folder carries the name of the result file without its ending. It did not exist
    // before this run and ends up with nothing in it to keep, so it is removed as a whole.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Fresh")));

    // A file that was there before stays.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Older")));
    // Puts a foreign file into the folder that the next run will use as its result folder. The
    // command may remove its own entries there but not this one.
    QFile notes(QStringLiteral("Older/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    fresh.put(QStringLiteral("ResultFileName"), QStringLiteral("Older.tsr"));
    ASSERT_TRUE(runCommand(fresh).ok);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Older/notes.txt")));
}

// Spheres placed without check and moved apart afterwards.
SettingsMap removalParameters(int n, double diameter, double svp, const RemoveOverlapOptions& options)
{
    SettingsMap map = sphereParameters(n, diameter, QStringLiteral("SolidVolumePercentage"), svp,
                                       QStringLiteral("RemoveOverlap"));
    // 0.02 hours, or 72 seconds. The limit is shared by the placing and the removal that follows,
    // so it is twice that of the base map.
    map.put(QStringLiteral("MaximalTime"), 0.02);
    options.write(map);
    return map;
}

// The voxels covered by two or more of the structure's objects, in percent
// of the domain: what overlap the removal left.
double overlapPercentOfCoreObjects(int n)
{
    // Reads the objects now in the core, so it has to be called before another run replaces them.
    std::vector<const BaseTAD*> objects;
    for (const auto& o : TS::instance().getTADObjects())
        objects.push_back(o);
    // Must describe the same box as sphereParameters, including the periodic directions; otherwise
    // objects that reach across a border would be counted wrongly.
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, true, true});
    // All objects get the same ID, which does no harm, since the count goes by objects: two
    // spheres of the same material overlap just as well.
    const TadGeometry geometry(domain, std::vector<int>(objects.size(), 1), objects);
    VG grid;
    grid.resize(n, n, n);
    std::int64_t overlap = 0, weighted = 0;
    geometry.countOverlapVoxels(grid, false, nullptr, overlap, weighted);
    // Of the two sums the plain one is used, where a voxel shared by three objects counts once. 33
    // such voxels in a grid of 32 would be about 0.1 percent.
    return 100.0 * double(overlap) / double(n * n * n);
}

TEST_F(TadCreateRunTest, RemoveOverlapLeavesNoOverlapMaterial)
{
    const int n = 32;
    const double d = 6.0;
    SettingsMap map = removalParameters(n, d, 15, RemoveOverlapOptions());
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Removed.tsr"));
    TadCreateCmd cmd(2);
    ASSERT_TRUE(cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions()
                && cmd.adjustParameters())
        << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const std::int32_t overlapID = cmd.domain().OverlapMaterialID;
    // The overlap material needs an ID of its own here. If it shared the ID of the spheres, a
    // count of zero overlap voxels could not be told from the grid.
    ASSERT_NE(overlapID, cmd.generatorMaterialID(0));
    const auto counts = idCounts();
    EXPECT_EQ(counts[std::size_t(overlapID)], 0u);
    EXPECT_GT(counts[std::size_t(cmd.generatorMaterialID(0))], 0u);
    // A second, independent look: the grid shows no overlap material, and the objects themselves
    // share no voxel either.
    EXPECT_DOUBLE_EQ(overlapPercentOfCoreObjects(n), 0.0);

    SettingsMap result = cmd.getResultMap();
    EXPECT_EQ(result.getDouble(QStringLiteral("RemoveOverlap:RemainingSVP")), 0.0);
    // Without overlap the rebuilt grid holds every object's voxels, so the
    // target is met as by separate spheres: within half a sphere.
    const double svp = result.getDouble(QStringLiteral("SolidVolumePercentage"));
    EXPECT_NEAR(svp, 100.0 * (1.0 - TS::instance().getVG()->volumeFraction(0)), 1e-6);
    // 140 of 32768 voxels is 0.43 percent, so the result may differ from 15 by 0.21 points.
    const double sphere = 100.0 * 140.0 / double(n * n * n);
    EXPECT_LE(std::abs(svp - 15.0), 0.5 * sphere);
    const QString report = reportOf(QStringLiteral("Removed.tsr"));
    EXPECT_TRUE(report.contains(QStringLiteral(
        "<h3> Remove Overlap: </h3>The remaining overlap SVP: 0<br>The desired overlap SVP: 0<br>")));
    EXPECT_FALSE(report.contains(QStringLiteral("desired overlap SVP was not reached")));
}

TEST_F(TadCreateRunTest, RemoveOverlapStoppedEarlyReportsTheRemainingOverlap)
{
    const int n = 32;
    RemoveOverlapOptions options;
    // A single iteration without turning or bending the objects cannot clear a structure of 40
    // percent spheres, so an overlap above the desired 0.5 percent remains and the warning is due.
    options.Iterations = 1;
    options.AllowRotation = false;
    options.AllowDeformation = false;
    options.OverlapSVP = 0.5;
    SettingsMap map = removalParameters(n, 8, 40, options);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Partly.tsr"));
    RunResult r = runCommand(map);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const double remaining = r.result.getDouble(QStringLiteral("RemoveOverlap:RemainingSVP"));
    EXPECT_GT(remaining, 0.5);
    // The reported remainder is measured again from the objects, which also proves that the moved
    // positions are the ones installed.
    EXPECT_NEAR(remaining, overlapPercentOfCoreObjects(n), 1e-9);
    // The loop stopped within half a sphere of 40 % counting overlaps twice;
    // the rebuilt grid counts them once.
    const double sphere = 100.0 * 280.0 / double(n * n * n);
    // A sphere of 8 voxels is taken as at most 280 voxels, or 0.85 percent, so the result must lie
    // below 39.57. A higher value would mean that shared voxels were still counted twice.
    EXPECT_LT(r.svp, 40.0 - 0.5 * sphere);
    EXPECT_NEAR(r.svp, 100.0 * (1.0 - r.porosity), 1e-6);
    const QString report = reportOf(QStringLiteral("Partly.tsr"));
    EXPECT_TRUE(report.contains(QStringLiteral("The remaining overlap SVP: ") + QString::number(remaining, 'g', 6)
                                + QStringLiteral("<br>The desired overlap SVP: 0.5<br><b>Warning:</b> desired "
                                                 "overlap SVP was not reached.")));
}

TEST_F(TadCreateRunTest, RemoveOverlapSkippedWhenTheRunTimeIsUsedUp)
{
    // The loop ends at the time limit with many overlapping spheres of two
    // material IDs; no time is left to move them.
    SettingsMap map = removalParameters(24, 4, 0, RemoveOverlapOptions());
    // Two IDs make the overlaps visible in the grid as ID 3, without looking at the objects.
    addSecondSphereGenerator(map, 4, 1, 2);
    map.put(QStringLiteral("StoppingCriterion"), QStringLiteral("NumberOfObjects"));
    map.put(QStringLiteral("NumberOfObjects"), 10000000);
    // 0.3 seconds, far too short for ten million spheres, so the loop itself uses up the whole run
    // time.
    map.put(QStringLiteral("MaximalTime"), 0.3 / 3600.0);
    RunResult r = runCommand(map);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // A skipped removal reports 0 because nothing was measured. The value does not mean that the
    // structure is free of overlap, as the two checks below show.
    EXPECT_EQ(r.result.getDouble(QStringLiteral("RemoveOverlap:RemainingSVP")), 0.0);
    EXPECT_GT(idCounts()[3], 0u);
    EXPECT_GT(overlapPercentOfCoreObjects(24), 0.0);
}

TEST_F(TadCreateRunTest, SeededRemoveOverlapRepeatsForAnyThreadCount)
{
    RemoveOverlapOptions options;
    // A fixed number of iterations ends the removal at the same point each time. If the clock
    // ended it, the positions would depend on the speed of the machine and the runs could not be
    // compared.
    options.Iterations = 5;
    SettingsMap map = removalParameters(32, 6, 25, options);
    addSecondSphereGenerator(map, 4, 1, 2);
    // Collects the centres of the objects in the core, so it has to be called after each run and
    // before the next.
    auto centres = [] {
        std::vector<double> c;
        for (const auto& o : TS::instance().getTADObjects()) {
            const Vec3<double> p = o->position();
            c.insert(c.end(), {p[0], p[1], p[2]});
        }
        return c;
    };
    setNumberOfThreads(1);
    RunResult a = runCommand(map);
    const std::vector<double> ca = centres();
    const RunResult b = runCommand(map);
    const std::vector<double> cb = centres();
    setNumberOfThreads(4);
    RunResult c = runCommand(map);
    const std::vector<double> cc = centres();
    setNumberOfThreads(1);
    ASSERT_TRUE(a.ok && b.ok && c.ok) << a.error.toStdString();
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.hash, c.hash);
    // The moved centres are compared digit by digit, so the sums behind the moves must not depend
    // on how the work is divided among threads.
    EXPECT_EQ(ca, cb);
    EXPECT_EQ(ca, cc);
    EXPECT_EQ(a.result.getDouble(QStringLiteral("RemoveOverlap:RemainingSVP")),
              c.result.getDouble(QStringLiteral("RemoveOverlap:RemainingSVP")));
}

TEST_F(TadCreateRunTest, IsolationDistanceOfTheRemovalNeedsObjectsThatGrow)
{
    RemoveOverlapOptions options;
    options.UseIsolationDistance = true;
    // Two voxels, the same gap as in the test of the placing mode. Here it is reached by moving
    // the objects afterwards.
    options.IsolationDistance = 2e-6;
    // Convex polyhedra cannot grow by a distance.
    auto polyhedra = [&options] {
        SettingsMap map = removalParameters(24, 4, 5, options);
        map.push(QStringLiteral("Generator1"));
        map.put(QStringLiteral("Type"), QStringLiteral("ConvexPolyhedronGenerator"));
        map.put(QStringLiteral("ThresholdAngle"), 0.0);
        map.put(QStringLiteral("EnclosingObjectGenerator:Type"), QStringLiteral("SphereGenerator"));
        map.put(QStringLiteral("EnclosingObjectGenerator:DiameterDistribution:Type"), 0);
        map.put(QStringLiteral("EnclosingObjectGenerator:DiameterDistribution:Value"), 6e-6);
        map.put(QStringLiteral("NumberOfRandomPointsDistribution:Type"), 0);
        map.put(QStringLiteral("NumberOfRandomPointsDistribution:Value"), 20);
        map.pop(QStringLiteral("Generator1"));
        return map;
    };
    // The checks refuse by a sample object; a run started without them is
    // refused by the removal itself and installs nothing.
    {
        TadCreateCmd cmd(2);
        SettingsMap map = polyhedra();
        // Stops before checkPreconditions, whose refusal is the point of this block; reading and
        // the parameter check must accept the set.
        ASSERT_TRUE(cmd.readParameters(map) && cmd.checkParameters());
        EXPECT_FALSE(cmd.checkPreconditions());
        EXPECT_EQ(cmd.getErrorMessage().toStdString(),
                  "The tad-object type ConvexPolyhedron does not allow to use remove overlap with isolation "
                  "distance.");
    }
    {
        TadCreateCmd cmd(2);
        SettingsMap map = polyhedra();
        // checkPreconditions is left out on purpose so that the run gets as far as the removal.
        // adjustParameters stays, because the run needs the materials it sets up.
        ASSERT_TRUE(cmd.readParameters(map) && cmd.checkParameters() && cmd.adjustParameters());
        EXPECT_FALSE(cmd.run());
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), "Not all object types allow to use an isolation distance.");
        // The fixture removed any earlier structure, so a null pointer proves that the failed run
        // installed nothing, although its objects had already been placed.
        EXPECT_EQ(TS::instance().getVG(), nullptr);
    }

    // Spheres grow: a type-1 voxel never touches a type-2 voxel.
    const int n = 32;
    SettingsMap spheres = removalParameters(n, 6, 12, options);
    addSecondSphereGenerator(spheres, 4, 1, 2);
    const RunResult r = runCommand(spheres);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const VG& vg = *TS::instance().getVG();
    // The same neighbour search with wrap-around as for "IsolationDistance": a gap of two voxels
    // leaves no face shared by the two types.
    int touching = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (vg.get(x, y, z) == 1)
                    touching += vg.get((x + 1) % n, y, z) == 2 || vg.get(x, (y + 1) % n, z) == 2
                        || vg.get(x, y, (z + 1) % n) == 2 || vg.get((x + n - 1) % n, y, z) == 2
                        || vg.get(x, (y + n - 1) % n, z) == 2 || vg.get(x, y, (z + n - 1) % n) == 2;
    EXPECT_EQ(touching, 0);
    // No voxel carries the joined ID of both types, so the spheres do not overlap either, which
    // the search for neighbours alone would not show.
    EXPECT_EQ(idCounts()[3], 0u);
}

} // namespace
} // namespace tessaro
