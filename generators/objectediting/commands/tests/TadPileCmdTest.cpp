/*
 * Drives the piling command, which lets generated objects or those of a start file fall along an
 * axis until a stopping criterion is met, and checks it from reading the parameters to the
 * installed structure. Many tests take the map of pileParameters(), change a few keys and call
 * prepare(), which brings the command to the point just before run(); others stop earlier to look
 * at one stage. The outcome is compared with the grid and objects in TS, the result map and
 * written files, and values worked out from voxel counts. TS, the thread count and the material
 * host are shared state, so TearDown clears the objects and tests that change the other two set
 * them back at their end.
 */
#include "generators/objectediting/commands/TadPileCmd.h"

#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/tests/LogCapture.h"
#include "generators/objectgenerators/ShortFiberGenerator.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// A periodic cube of n voxels of 1 um, spheres of a constant diameter (in
// voxels) falling along z.
SettingsMap pileParameters(int n, double diameter, const QString& criterion, double target)
{
    // The target goes into two keys, cut to a whole number for NumberOfObjects and as given for
    // SolidVolumePercentage; the criterion decides which one counts. A target of 0.1 thus means 0
    // objects or 0.1 percent. Tests that stop at a density add that key themselves and pass 0
    // here.
    SettingsMap map;
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, true, true});
    domain.write(map, Release2017, QStringLiteral("Domain"));
    map.put(QStringLiteral("OverlapMode"), QStringLiteral("ProhibitOverlap"));
    map.put(QStringLiteral("StoppingCriterion"), criterion);
    map.put(QStringLiteral("NumberOfObjects"), int(target));
    map.put(QStringLiteral("SolidVolumePercentage"), target);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("InflowPlane"));
    map.put(QStringLiteral("PileMode"), QStringLiteral("ObjectAfterObject"));
    map.put(QStringLiteral("PercentageType"), 0);
    map.put(QStringLiteral("MaxNumberOfTrials"), 100);
    // Direction 2 is z. Objects move toward larger z, so the floor is at the high end of the
    // domain and a sunken object has a greater z than before.
    map.put(QStringLiteral("Direction"), 2);
    map.put(QStringLiteral("ShiftMaxAngle"), 89.0);
    map.put(QStringLiteral("NumberOfShifts"), 40);
    map.put(QStringLiteral("RotationMaxAngle"), 5.0);
    map.put(QStringLiteral("NumberOfRotations"), 20);
    map.put(QStringLiteral("CheckStabilityShift"), 1);
    map.put(QStringLiteral("SaveTadStep"), 50);
    // The seed is part of the parameters, so two runs with the same map draw the same objects; the
    // comparison of thread counts depends on this.
    map.put(QStringLiteral("RandomSeed"), 46);
    map.put(QStringLiteral("SaveStructure"), false);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    map.put(QStringLiteral("MaterialIDMode"), QStringLiteral("MaterialIDPerObjectType"));
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Pile.tsr"));
    map.put(QStringLiteral("NumberOfGenerators"), 1);
    // Keys put between push() and pop() land in the block Generator1, so tests can later change
    // one of them from outside as Generator1:Probability and the like.
    map.push(QStringLiteral("Generator1"));
    map.put(QStringLiteral("MaterialID"), 1);
    map.put(QStringLiteral("Probability"), 1.0);
    map.put(QStringLiteral("SpecificWeight"), 2.58);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), diameter * 1e-6);
    map.pop(QStringLiteral("Generator1"));
    return map;
}

// Block "Generator<i>": spheres of 6 um with material ID i.
void addSphereGenerator(SettingsMap& map, int i, double probability, double weight)
{
    // Adds the block but leaves NumberOfGenerators alone, so the caller sets the count. The
    // overload with six arguments further down sets it as well.
    map.push(QStringLiteral("Generator%1").arg(i));
    map.put(QStringLiteral("MaterialID"), i);
    map.put(QStringLiteral("Probability"), probability);
    map.put(QStringLiteral("SpecificWeight"), weight);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), 6e-6);
    map.pop(QStringLiteral("Generator%1").arg(i));
}

// After this the command holds its final probabilities, domain, start objects and material list,
// which is what many tests inspect. The steps run in this order and stop at the first refusal. The
// map comes by value, so the caller's own map is unchanged.
bool prepare(TadPileCmd& cmd, SettingsMap map)
{
    return cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.adjustParameters();
}

// Writes spheres of radius 2 um on a diagonal with the given IDs.
QString writeStartFile(const std::vector<unsigned char>& ids)
{
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("start.tad"));
    TadFile file(name);
    // Mode 0 opens the file for writing; the tests that read files back use 1. The checks are
    // EXPECT_ ones because a failed ASSERT_ returns without a value, which a function returning a
    // string does not allow.
    EXPECT_TRUE(file.open(0, Release2017));
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 30, 30, 30, 1e-6, {true, true, true});
    file.setDomain(domain);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Sphere i sits at 5 + 6i um on all three axes: 5, 11, 17, 23. Neighbours are 6·√3, about
        // 10.4 um, apart and have a radius of 2 um, so they share no voxel.
        const double c = (5.0 + 6.0 * double(i)) * 1e-6;
        file.writeObject(SphereTAD({c, c, c}, 2e-6), ids[i], false);
    }
    EXPECT_TRUE(file.close()) << file.getErrorMessage().toStdString();
    return name;
}

// A slab of material 2 over z 24..32 um of a periodic 32^3 domain of 1 um
// voxels, installed with its box as the structure and objects in memory.
void installSlab()
{
    TS::instance();  // the core installs itself as the structure host
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 32, 32, 32, 1e-6, {true, true, true});
    std::vector<std::unique_ptr<BaseTAD>> list;
    // The centre at z = 28 um and the height of 8 um put the faces at 24 and 32 um. The slab
    // therefore fills the layers 24 to 31 next to the floor, 8·32·32 = 8192 voxels.
    list.push_back(std::make_unique<BoxTAD>(Vec3<double>(16e-6, 16e-6, 28e-6), Vec3<double>(1, 0, 0),
                                            Vec3<double>(0, 1, 0), 32e-6, 32e-6, 8e-6, 0.0, 0));
    TadGeometry geometry(domain, {2}, list);
    QString error;
    ASSERT_TRUE(geometry.voxelizeAsCurrent(false, error)) << error.toStdString();
    ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
}

class TadPileCmdTest : public testing::DataBaseFixture
{
protected:
    void TearDown() override
    {
        TS::instance().clearTAD();
        DataBaseFixture::TearDown();
    }
};

}  // namespace

TEST_F(TadPileCmdTest, NamesFollowTheModule)
{
    // The module number passed to the constructor picks the first part of the name, and with it
    // the block that the built-in defaults test reads.
    EXPECT_EQ(TadPileCmd(1).name(), "Psammel:PileTAD");
    EXPECT_EQ(TadPileCmd(5).name(), "Nemavo:PileTAD");
    EXPECT_EQ(TadPileCmd(5).modifiesStructure(), 2);
}

TEST_F(TadPileCmdTest, ChecksRefuseWithTheirMessages)
{
    struct Case
    {
        const char* key;
        QString value;
        double number;
        const char* message;
    };
    // A case with an empty value sets the key to its number, the others to their text. The limits
    // are tested from both sides: 90.0 degrees and a distance of 0.0 pass, 90.5 and -1e-9 do not.
    const Case cases[] = {
        {"Direction", {}, 3, "Direction has to be either 0 (=X), 1 (=Y) or 2 (=Z)."},
        {"Direction", {}, -1, "Direction has to be either 0 (=X), 1 (=Y) or 2 (=Z)."},
        {"ShiftMaxAngle", {}, 90.5, "The maximal Shift / Rotation Angle must be between 0 and 90 degrees."},
        {"ShiftMaxAngle", {}, 90.0, ""},
        {"IsolationDistance", {}, -1e-9, "The isolation distance is not allowed to be negative."},
        {"IsolationDistance", {}, 0.0, ""},
        {"PileMode", QStringLiteral("AllObjectsAtOnce"), 0,
         "For the pile mode 'AllObjectsAtOnce' the initial particle position mode must be 'TadFile'."},
        {"StoppingCriterion", QStringLiteral("Often"), 0,
         "The 'StoppingCriterion' must be 'NumberOfObjects', 'SolidVolumePercentage', 'Grammage', 'Density' or "
         "'FillToRim'."},
        {"MatrixDensity", {}, 2.58,
         "If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of the objects is not allowed to be "
         "equal to the 'MatrixDensity'."},
    };
    for (const Case& c : cases) {
        SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
        if (c.value.isEmpty())
            map.put(QString::fromLatin1(c.key), c.number);
        else
            map.put(QString::fromLatin1(c.key), c.value);
        // Equal densities are refused only where the density decides when to stop, so this case
        // also needs another criterion. 2.58 is the weight that pileParameters() gives its
        // generator.
        if (QLatin1String(c.key) == QLatin1String("MatrixDensity"))
            map.put(QStringLiteral("StoppingCriterion"), QStringLiteral("Grammage"));
        TadPileCmd cmd(1);
        // Reading accepts each of these values; it is checkParameters() that refuses them, so a
        // failure here would point to the wrong stage.
        ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.checkParameters(), std::string(c.message).empty()) << c.key;
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message) << c.key;
    }
}

TEST_F(TadPileCmdTest, ProbabilitiesAreNormalisedAndTheDomainMadePeriodic)
{
    const QString periodicBox = messageBoxConsoleText(
        2, QStringLiteral("TadPile"), QStringLiteral("The World is not periodic!\nThe periodicity is adjusted."));
    // Generator 1 has 0.5 in both cases. 0.5 + 0.25 = 0.75, and dividing by it gives 2/3 and 1/3.
    // 0.5 + 0.500009 misses 1 by 9e-6, which is under the limit, so the values stay exactly as
    // given.
    const struct
    {
        double second;
        std::vector<double> expected;
        const char* warning;  // empty: no box
    } cases[] = {
        {0.25,
         {2.0 / 3.0, 1.0 / 3.0},
         "Probabilities did not sum up to 1.0, adjusted them to\n( 0.666667  0.333333 ).\n"},
        // Within 1e-5 of 1: kept as given.
        {0.500009, {0.5, 0.500009}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
        map.put(QStringLiteral("Generator1:Probability"), 0.5);
        map.put(QStringLiteral("NumberOfGenerators"), 2);
        addSphereGenerator(map, 2, c.second, 2.58);
        map.put(QStringLiteral("Domain:PeriodicZ"), false);
        TadPileCmd cmd(1);
        // The boxes are written while the parameters are prepared, so the capture has to exist
        // before that call.
        testing::LogCapture log;
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        ASSERT_EQ(cmd.probabilities().size(), 2u);
        EXPECT_NEAR(cmd.probabilities()[0], c.expected[0], 1e-12);
        EXPECT_NEAR(cmd.probabilities()[1], c.expected[1], 1e-12);
        if (*c.warning) {
            EXPECT_TRUE(log.qtext().contains(
                messageBoxConsoleText(2, QStringLiteral("TadPile"), QString::fromLatin1(c.warning))))
                << log.text();
        } else {
            // Looks for the opening words alone, so a box with any other numbers in it would be
            // noticed too.
            EXPECT_FALSE(log.qtext().contains(QStringLiteral("Probabilities did not sum up"))) << log.text();
        }
        EXPECT_TRUE(cmd.domain().periodic[2]);
        EXPECT_TRUE(log.qtext().contains(periodicBox)) << log.text();
    }
}

TEST_F(TadPileCmdTest, GeneratorCountAndObjectDensitiesAreChecked)
{
    const QString denserOrLighter = QStringLiteral(
        "If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of all objects must be larger or smaller "
        "than the 'MatrixDensity'.");
    // Fourteen generators pass and fifteen do not. For the densities the side of the matrix
    // density 2 counts: 2.58 and 3.0 are both denser and pass, 2.58 and 1.0 lie on either side and
    // are refused. The last case mixes them as well but stops by number, where densities play no
    // part.
    const struct
    {
        int generators;
        std::vector<double> weights;  // of generators 2, 3, ...; generator 1 has 2.58
        const char* criterion;
        QString message;
    } cases[] = {
        {14, std::vector<double>(13, 2.58), "NumberOfObjects", {}},
        {15,
         std::vector<double>(14, 2.58),
         "NumberOfObjects",
         QStringLiteral("More than fourteen object types are not allowed.")},
        // Matrix density 2: one object type lighter than the matrix, one denser.
        {2, {1.0}, "Grammage", denserOrLighter},
        {3, {3.0, 1.0}, "Density", denserOrLighter},
        {2, {3.0}, "Density", {}},
        {2, {1.0}, "NumberOfObjects", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.generators);
        SettingsMap map = pileParameters(30, 8, QString::fromLatin1(c.criterion), 5);
        map.put(QStringLiteral("MatrixDensity"), 2.0);
        map.put(QStringLiteral("NumberOfGenerators"), c.generators);
        // Generator 1 comes from pileParameters(), so the loop starts at 2 and the weight of
        // generator i is entry i - 2. The probabilities do not sum to 1, which checkParameters()
        // lets pass; they are normalised later.
        for (int i = 2; i <= c.generators; ++i)
            addSphereGenerator(map, i, 0.1, c.weights[std::size_t(i - 2)]);
        TadPileCmd cmd(1);
        ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.checkParameters(), c.message.isEmpty());
        EXPECT_EQ(cmd.getErrorMessage(), c.message);
    }
}

// A start file brings the objects: no generator is read, whatever the block
// says, and "ObjectAfterObject" may pile them.
TEST_F(TadPileCmdTest, StartFileReadsNoGeneratorsAndShortCriteriaAreSpelledOut)
{
    SettingsMap map = pileParameters(30, 8, QStringLiteral("SVP"), 5);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    // No start.tad is written in this test, since it stops before the objects themselves are
    // needed.
    map.put(QStringLiteral("InitTadFileName"), QStringLiteral("start.tad"));
    map.put(QStringLiteral("NumberOfGenerators"), 2);
    addSphereGenerator(map, 2, 0.25, 2.58);
    TadPileCmd cmd(1);
    ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.probabilities().empty());
    EXPECT_EQ(cmd.stoppingCriterion(), "SolidVolumePercentage");
    // Writing shows what the command made of the block: the short criterion comes out under its
    // long name, and the two generators of the input are gone along with their keys.
    SettingsMap out;
    cmd.writeParameters(out);
    EXPECT_EQ(out.getInt(QStringLiteral("NumberOfGenerators")), 0);
    EXPECT_FALSE(out.contains(QStringLiteral("Generator1:Probability")));
    EXPECT_EQ(out.getString(QStringLiteral("StoppingCriterion")), "SolidVolumePercentage");
}

TEST_F(TadPileCmdTest, PilingInTheCurrentDomainNeedsAStructure)
{
    // An earlier test may have left a structure in TS, and with one present the refusal would not
    // come.
    TS::instance().deleteVG();
    SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
    map.put(QStringLiteral("InExisting"), true);
    map.put(QStringLiteral("Domain:PeriodicZ"), false);
    TadPileCmd cmd(1);
    EXPECT_FALSE(prepare(cmd, map));
    EXPECT_EQ(cmd.getErrorMessage(), "'Pile in Current Domain' cannot be chosen because no structure is present.");
    // The refusal comes before the periodicity is adjusted, so z keeps the false it was given.
    // Compare the test of the probabilities, where the same setting ends up periodic.
    EXPECT_FALSE(cmd.domain().periodic[2]);
    // A command that piles into the structure in memory reports 1 here, while a newly made command
    // reported 2 in the test of the names.
    EXPECT_EQ(cmd.modifiesStructure(), 1);
}

TEST_F(TadPileCmdTest, PiledSpheresAreInstalledWithoutOverlapOnAnyThreadCount)
{
    // One slot for each thread count. The parameters, seed included, are the same in both runs, so
    // the hashes can differ only through the way the work is split among threads.
    std::uint32_t hashes[2] = {};
    const int threads[2] = {1, 8};
    for (int run = 0; run < 2; ++run) {
        setNumberOfThreads(threads[run]);
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, pileParameters(32, 8, QStringLiteral("NumberOfObjects"), 20)))
            << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        const VG* vg = TS::instance().getVG();
        ASSERT_TRUE(vg);
        EXPECT_EQ(vg->nz(), 32);
        hashes[run] = vg->dataHash();
        const auto objects = TS::instance().getTADObjects();
        ASSERT_EQ(objects.size(), 20u);
        EXPECT_EQ(cmd.getResultMap().getInt(QStringLiteral("NumberOfObjects")), 20);
        // Written afresh with the overlap check, every sphere finds its voxels free.
        VG fresh;
        fresh.resize(32, 32, 32);
        Voxelizer check(&fresh, nullptr, &cmd.domain(), 1);
        // With the check on, addToVG() returns false for an object that meets a voxel already
        // taken. The grid starts empty, so each sphere is tested against those written before it.
        check.setOverlapCheck(1);
        std::int64_t solid = 0;
        for (const BaseTAD* o : objects) {
            EXPECT_TRUE(check.addToVG(o, 1, 1));
            solid += check.countObjectVoxels(o);
        }
        // Second proof against overlaps: if two spheres shared voxels, the sum of their single
        // counts would exceed the count in the structure.
        EXPECT_EQ(std::int64_t(vg->voxelCount(1)), solid);
        // The analytic volume against the voxels.
        const double analytic = 20 * 4.0 / 3.0 * std::numbers::pi * 64.0;
        EXPECT_NEAR(double(solid) / analytic, 1.0, 0.05);
    }
    // Set back before the comparison, so the tests that follow run on one thread whatever comes
    // out of it.
    setNumberOfThreads(1);
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(TadPileCmdTest, VolumeSharesAndTargetPercentageAreMetWithinHalfAnObject)
{
    SettingsMap map = pileParameters(32, 8, QStringLiteral("SolidVolumePercentage"), 15);
    // With type 1 the probabilities are shares of volume, not of number. The spheres hold about
    // 268 and 113 voxels, so equal volumes take roughly 2.4 small spheres for each large one.
    map.put(QStringLiteral("PercentageType"), 1);
    map.put(QStringLiteral("NumberOfGenerators"), 2);
    map.put(QStringLiteral("Generator1:Probability"), 0.5);
    map.push(QStringLiteral("Generator2"));
    map.put(QStringLiteral("MaterialID"), 2);
    map.put(QStringLiteral("Probability"), 0.5);
    map.put(QStringLiteral("SpecificWeight"), 2.58);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), 6e-6);
    map.pop(QStringLiteral("Generator2"));
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    SettingsMap& r = cmd.getResultMap();
    const double svp = r.getDouble(QStringLiteral("SolidVolumePercentage"));
    // The last object stays only when it brings the percentage closer: the
    // result lies within half the largest object's share of the target.
    const double largest = 4.0 / 3.0 * std::numbers::pi * 64.0 / (32.0 * 32.0 * 32.0) * 100.0;
    // A sphere of 8 voxels diameter takes 268 / 32768, or 0.82 percent, so the result may miss 15
    // by about 0.43. The factor 1.05 allows for voxel counts that differ from the analytic volume.
    EXPECT_NEAR(svp, 15.0, 0.5 * largest * 1.05);
    const VG* vg = TS::instance().getVG();
    // The reported percentage has to follow from the final grid. Were the floor used while piling
    // counted as solid, the two would differ.
    EXPECT_NEAR(100.0 * double(vg->voxelCount(1) + vg->voxelCount(2)) / (32.0 * 32.0 * 32.0), svp, 1e-6);
    const std::vector<double> volume = r.getDoubleVector(QStringLiteral("VolumeProbabilities"));
    ASSERT_EQ(volume.size(), 2u);
    // The tolerance is wide because the pile is small: 15 percent are about 4900 voxels, and a
    // single large sphere is already 5 percent of them.
    EXPECT_NEAR(volume[0], 0.5, 0.1);
    // Shares of the objects alone, not of the floor below them.
    EXPECT_NEAR(volume[0] + volume[1], 1.0, 1e-9);
    EXPECT_NEAR(volume[0], double(vg->voxelCount(1)) / double(vg->voxelCount(1) + vg->voxelCount(2)), 1e-9);
}

// Where piling stops: a single object is never taken back, however far it
// overshoots; objects lighter than the matrix pile until the density has
// fallen to the target; filling to the rim ends when no object finds room.
TEST_F(TadPileCmdTest, PilingStopsAtTheCriterionOfItsKind)
{
    const double v = 32.0 * 32.0 * 32.0;
    {
        // 0.1 percent of the domain is about 33 voxels, while the first sphere fills about 268. It
        // overshoots the target some eight times and stays, as otherwise the pile would be empty.
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, pileParameters(32, 8, QStringLiteral("SolidVolumePercentage"), 0.1)))
            << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.getResultMap().getInt(QStringLiteral("NumberOfObjects")), 1);
        EXPECT_GT(TS::instance().getVG()->voxelCount(1), 0u);
    }
    {
        SettingsMap map = pileParameters(32, 8, QStringLiteral("Density"), 0);
        // The mixture starts at the matrix density 1.0, and each sphere of 0.5 lowers it. 0.95 is
        // reached when a tenth of the domain is filled, about 3277 voxels or twelve spheres.
        map.put(QStringLiteral("MatrixDensity"), 1.0);
        map.put(QStringLiteral("Density"), 0.95);
        map.put(QStringLiteral("Generator1:SpecificWeight"), 0.5);
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        const double c1 = double(TS::instance().getVG()->voxelCount(1));
        ASSERT_GT(c1, 0.0);
        const double density = (1.0 * (v - c1) + 0.5 * c1) / v;
        // Within half a sphere's step of the target (a sphere of 8 voxels
        // holds about 268 of them).
        const double step = 4.0 / 3.0 * std::numbers::pi * 64.0 * (1.0 - 0.5) / v;
        // One sphere changes the density by about 0.0041, so the result may lie about 0.0024 from
        // the target. The factor 1.15 covers spheres that fill more voxels than their analytic
        // volume.
        EXPECT_NEAR(density, 0.95, 0.5 * step * 1.15);
    }
    {
        // There is no target here, so the count is not known beforehand. The test asks for at
        // least two spheres of 8 voxels in the 16-voxel cube and for the same number in the report
        // and in TS.
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, pileParameters(16, 8, QStringLiteral("FillToRim"), 0)))
            << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        const int n = cmd.getResultMap().getInt(QStringLiteral("NumberOfObjects"));
        EXPECT_GE(n, 2);
        EXPECT_EQ(TS::instance().getTADObjects().size(), std::size_t(n));
    }
}

TEST_F(TadPileCmdTest, StartFileIdsBecomeRanksInMaterialMode)
{
    // The distinct IDs in ascending order are 1, 3 and 7, which get the ranks 1, 2 and 3, so 3, 1,
    // 3, 7 becomes 2, 1, 2, 3. With material IDs they stay as the file has them.
    const QString file = writeStartFile({3, 1, 3, 7});
    for (const bool materialMode : {true, false}) {
        SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
        map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
        map.put(QStringLiteral("InitTadFileName"), file);
        map.put(QStringLiteral("SaveTadStep"), 1);
        if (materialMode)
            map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        // The block asks for FillToRim, but a start file fixes what there is to pile: the
        // criterion turns into a number of objects, and that number is the file's four.
        EXPECT_EQ(cmd.stoppingCriterion(), "NumberOfObjects");
        EXPECT_EQ(cmd.numberOfObjects(), 4);
        const std::vector<unsigned> expected =
            materialMode ? std::vector<unsigned>{2, 1, 2, 3} : std::vector<unsigned>{3, 1, 3, 7};
        EXPECT_EQ(cmd.initialMaterialIDs(), expected);
        if (!materialMode) {
            // Entry 0 belongs to the matrix. The IDs follow in the order in which the file's
            // objects first use them, 3, 1, 7, and not sorted as the ranks are.
            const std::vector<std::int32_t> ids = cmd.constituentMaterials().getMaterialIDs();
            ASSERT_EQ(ids.size(), 4u);
            EXPECT_EQ(ids[1], 3);
            EXPECT_EQ(ids[2], 1);
            EXPECT_EQ(ids[3], 7);
        }
    }
}

TEST_F(TadPileCmdTest, StartFileMaterialsFollowTheAscendingIds)
{
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("named.tad"));
    {
        TadFile file(name);
        ASSERT_TRUE(file.open(0, Release2017));
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, 30, 30, 30, 1e-6, {true, true, true});
        file.setDomain(domain);
        // The list is indexed by material ID, so it takes eight entries to reach ID 7. The entries
        // between the named ones are left as they were created.
        std::vector<ConstituentMaterial> materials(8);
        materials[1].makeSolid(QStringLiteral("One"));
        materials[3].makeSolid(QStringLiteral("Three"));
        materials[7].makeSolid(QStringLiteral("Seven"));
        file.setConstituentMaterials(materials);
        // The first object has ID 3, not 1. A material list built in the order of the objects
        // would start with Three, so the checks below can tell it from one in ascending order.
        const unsigned char ids[] = {3, 1, 3, 7};
        for (int i = 0; i < 4; ++i) {
            const double c = (5.0 + 6.0 * i) * 1e-6;
            file.writeObject(SphereTAD({c, c, c}, 2e-6), ids[i], false);
        }
        ASSERT_TRUE(file.close()) << file.getErrorMessage().toStdString();
    }
    SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    map.put(QStringLiteral("InitTadFileName"), name);
    map.put(QStringLiteral("SaveTadStep"), 1);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    TadPileCmd cmd(1);
    testing::LogCapture log;
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    const std::vector<ConstituentMaterial> list = cmd.constituentMaterials().getMaterials();
    // Entry k of the list is the material of rank k, which keeps it in step with the ranks that
    // the objects get as their material IDs in this mode.
    ASSERT_EQ(list.size(), 4u) << "the matrix and the three file materials";
    EXPECT_EQ(list[0].materialType, 0);
    EXPECT_EQ(list[1].solidName, "One");
    EXPECT_EQ(list[2].solidName, "Three");
    EXPECT_EQ(list[3].solidName, "Seven");
    // ID 3 is used by two objects but logged once, and the three lines must follow each other
    // directly in ascending order.
    EXPECT_TRUE(log.qtext().contains(QStringLiteral("[DEBUG]    - material ID from file: 1.\n"
                                                    "[DEBUG]    - material ID from file: 3.\n"
                                                    "[DEBUG]    - material ID from file: 7.\n")))
        << log.text();
}

// Named solids that the data base lacks become manual solids with one
// warning; "Manual" and pore materials are not looked up.
TEST_F(TadPileCmdTest, MaterialsMissingInTheDataBaseBecomeManual)
{
    // Glass is the one material of this test that the data base has, so a lookup that found
    // nothing at all would show up in its name as well.
    addMaterial("Glass.txt", "Type Solid");
    const auto named = [](const char* name) {
        ConstituentMaterial m;
        m.makeSolid(QString::fromLatin1(name));
        return m;
    };
    ConstituentMaterial pore;
    pore.setPore();
    // Generator g uses entry g - 1: one solid that is found, one that is not, one already named
    // Manual, and a pore. Only the second may appear in the warning.
    std::vector<ConstituentMaterial> generators{named("Glass"), named("Unobtainium"), named("Manual"), pore};
    SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    map.put(QStringLiteral("NumberOfGenerators"), int(generators.size()));
    map.put(QStringLiteral("Generator1:Probability"), 0.25);
    for (int g = 1; g <= int(generators.size()); ++g) {
        if (g > 1)
            addSphereGenerator(map, g, 0.25, 2.58);
        // Written after the generator block has been added, so that the material joins it. The
        // block of generator 1 exists already from pileParameters().
        generators[std::size_t(g - 1)].write(map, QStringLiteral("Generator%1:Material").arg(g));
    }
    named("Mithril").write(map, QStringLiteral("Domain:Material"));
    TadPileCmd cmd(1);
    testing::LogCapture log;
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    // The text is compared as one box, so the object material, the domain material and the closing
    // sentence have to come together and in this order.
    EXPECT_TRUE(log.qtext().contains(messageBoxConsoleText(
        2, QStringLiteral("TadPile"),
        QStringLiteral("Object material 'Unobtainium was not found in the selected data-base.\n"
                       "Domain material 'Mithril was not found in the selected data-base.\n"
                       "Set material(s) to 'Manual'."))))
        << log.text();
    EXPECT_EQ(cmd.domain().getMatrixMaterial().solidName, "Manual");
    const std::vector<ConstituentMaterial> list = cmd.constituentMaterials().getMaterials();
    // The matrix comes first, followed by one entry for each of the four generators. The pore at
    // entry 4 keeps type 0, while the unknown solid at entry 2 stays a solid of type 1 and loses
    // its name.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].solidName, "Glass");
    EXPECT_EQ(list[2].solidName, "Manual");
    EXPECT_EQ(list[2].materialType, 1);
    EXPECT_EQ(list[4].materialType, 0);
}

// Hollow objects get a cavity material of their own unless the matrix is
// pore already; the domain's hollow ID is then the cavity's.
TEST_F(TadPileCmdTest, CavityMaterialOnlyInANonPoreMatrix)
{
    for (const bool solidMatrix : {true, false}) {
        SCOPED_TRACE(solidMatrix ? "solid matrix" : "pore matrix");
        SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
        map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
        map.put(QStringLiteral("Generator1:Type"), QStringLiteral("HollowSphereGenerator"));
        map.put(QStringLiteral("Generator1:WallThicknessDistribution:Type"), 0);
        // A wall of 1.5 um in a sphere of 8 um diameter leaves a cavity with a radius of 2.5 um,
        // so there is a cavity that needs a material.
        map.put(QStringLiteral("Generator1:WallThicknessDistribution:Value"), 1.5e-6);
        ConstituentMaterial shell;
        shell.setManualSolid();
        shell.write(map, QStringLiteral("Generator1:Material"));
        // Without this entry the domain keeps its default material, which is a pore. The cavity
        // can then share ID 0 with the matrix.
        if (solidMatrix)
            shell.write(map, QStringLiteral("Domain:Material"));
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.needsCavityMaterial(), solidMatrix);
        const std::vector<ConstituentMaterial> list = cmd.constituentMaterials().getMaterials();
        const std::vector<std::int32_t> ids = cmd.constituentMaterials().getMaterialIDs();
        // Matrix and shell make two materials. In a solid matrix the cavity follows as the third
        // and last, which is why the checks below look at the back of both lists.
        ASSERT_EQ(list.size(), solidMatrix ? 3u : 2u);
        if (solidMatrix) {
            EXPECT_EQ(list.back().materialType, 0);
            EXPECT_EQ(cmd.domain().HollowMaterialID, ids.back());
            EXPECT_NE(ids.back(), 0);
        } else {
            EXPECT_EQ(cmd.domain().HollowMaterialID, 0);
        }
    }
}

TEST_F(TadPileCmdTest, PoreAndPorousEntriesTakeTheMatrixFluid)
{
    SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    map.put(QStringLiteral("NumberOfGenerators"), 2);
    map.put(QStringLiteral("Generator1:Probability"), 0.5);
    addSphereGenerator(map, 2, 0.5, 2.58);
    // The matrix is a fluid here, so there is a named fluid that the pores of another material can
    // take over.
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    water.write(map, QStringLiteral("Domain:Material"));
    ConstituentMaterial porous;
    porous.setManualPorous();
    porous.write(map, QStringLiteral("Generator1:Material"));
    ConstituentMaterial solid;
    solid.setManualSolid();
    solid.write(map, QStringLiteral("Generator2:Material"));
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    const std::vector<ConstituentMaterial> list = cmd.constituentMaterials().getMaterials();
    ASSERT_EQ(list.size(), 3u);
    // The porous object material was written without a fluid name and gets Water from the matrix.
    // The solid of generator 2 has no pores and must stay without a fluid.
    EXPECT_EQ(list[1].fluidName, "Water");
    EXPECT_EQ(list[1].hasFluid, 1);
    EXPECT_EQ(list[2].hasFluid, 0);
}

TEST_F(TadPileCmdTest, NonZeroMatrixIdIsWarnedAboutAndBecomesTheHollowId)
{
    const QString warning = messageBoxConsoleText(
        2, QStringLiteral("TadCreate"),
        QStringLiteral("In this Tessaro version the matrix material ID in a tad-file is always 0.\n"
                       "This is not compatible with your parameters!\n\n"
                       "Therefore, no analytic data will be availabe after structure creation."));
    // The case with ID 0 is the counterpart: no warning, no mark on the command, and a hollow ID
    // of 0, so the test also fails if the warning comes every time.
    for (const int matrix : {2, 0}) {
        SCOPED_TRACE(matrix);
        SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
        map.put(QStringLiteral("Domain:MaterialID"), matrix);
        TadPileCmd cmd(1);
        testing::LogCapture log;
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.nonZeroMatrixID(), matrix != 0);
        EXPECT_EQ(log.qtext().contains(warning), matrix != 0) << log.text();
        EXPECT_EQ(cmd.domain().HollowMaterialID, matrix);
        // The objects have ID 1. Entry 0 stays in the list in both cases, and a matrix ID of 2 is
        // added behind the objects' ID.
        const std::vector<std::int32_t> expected =
            matrix != 0 ? std::vector<std::int32_t>{0, 1, 2} : std::vector<std::int32_t>{0, 1};
        EXPECT_EQ(cmd.constituentMaterials().getMaterialIDs(), expected);
    }
}

TEST_F(TadPileCmdTest, StartFileIdWithoutAMaterialOfItsOwnTakesTheFileRecord)
{
    // The file's materials name ID 1 only; the object of ID 3 takes the
    // file's record of ID 3 as it stands.
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("partial.tad"));
    {
        TadFile file(name);
        ASSERT_TRUE(file.open(0, Release2017));
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, 30, 30, 30, 1e-6, {true, true, true});
        file.setDomain(domain);
        // Two entries cover the IDs 0 and 1. ID 3, which the second object uses, lies beyond the
        // list the file is given.
        std::vector<ConstituentMaterial> materials(2);
        materials[1].setManualSolid();
        file.setConstituentMaterials(materials);
        file.writeObject(SphereTAD({5e-6, 5e-6, 5e-6}, 2e-6), 1, false);
        file.writeObject(SphereTAD({11e-6, 11e-6, 11e-6}, 2e-6), 3, false);
        ASSERT_TRUE(file.close()) << file.getErrorMessage().toStdString();
    }
    SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    map.put(QStringLiteral("InitTadFileName"), name);
    map.put(QStringLiteral("SaveTadStep"), 1);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    // The ranks are still taken from the objects' IDs: 1 and 3 become 1 and 2, whether or not the
    // file names a material for them. The run below then shows that such a pile can be completed.
    EXPECT_EQ(cmd.initialMaterialIDs(), (std::vector<unsigned>{1, 2}));
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(TS::instance().getTADObjects().size(), 2u);
}

TEST_F(TadPileCmdTest, StartFileObjectsAreLoosenedByWholeVoxelsAlongThePilingAxis)
{
    // Spheres at z = 5, 11, 17 um in a 30 um domain of 1 um voxels, L 0.5 and
    // D 2.5 um: (trunc((p - 30) 0.5) - trunc(2.5)) um, truncated toward zero.
    struct Case
    {
        double loosen;
        std::vector<double> z;
    };
    const QString file = writeStartFile({1, 2, 1});
    // The formula gives a shift that is added to z. For the first sphere, (5 - 30)·0.5 = -12.5
    // becomes -12, less 2 makes -14, and 5 - 14 = -9 um; rounding down would give -10. The others
    // move by -11 and -8 to 0 and 9. With a factor of 0 nothing moves, not even by the lift.
    for (const Case& c : {Case{0.5, {-9e-6, 0.0, 9e-6}}, Case{0.0, {5e-6, 11e-6, 17e-6}}}) {
        SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
        map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
        map.put(QStringLiteral("InitTadFileName"), file);
        map.put(QStringLiteral("SaveTadStep"), 1);
        map.put(QStringLiteral("LoosenInitialObjects"), c.loosen);
        map.put(QStringLiteral("LiftInitialObjects"), 2.5e-6);
        TadPileCmd cmd(1);
        // The objects are moved while the parameters are prepared, so their new places can be read
        // without running the pile. A negative z lies above the domain, from where objects fall
        // toward larger z.
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        ASSERT_EQ(cmd.initialObjects().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // The spheres lie on the diagonal, so x and y started with the same values as z. They
            // must keep them, since the shift acts along the piling axis alone.
            const Vec3<double> p = cmd.initialObjects()[i]->position();
            const double xy = (5.0 + 6.0 * double(i)) * 1e-6;
            EXPECT_NEAR(p.x, xy, 1e-12) << c.loosen << " " << i;
            EXPECT_NEAR(p.y, xy, 1e-12) << c.loosen << " " << i;
            EXPECT_NEAR(p.z, c.z[i], 1e-12) << c.loosen << " " << i;
        }
    }
}

TEST_F(TadPileCmdTest, UnreadableStartFileFailsTheRun)
{
    SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    map.put(QStringLiteral("InitTadFileName"), QDir::current().absoluteFilePath(QStringLiteral("missing.tad")));
    TadPileCmd cmd(1);
    // The preparation accepts a file that is not there and leaves the list of start objects empty.
    // The message comes from run(), so a caller cannot take a successful preparation as proof that
    // the file was read.
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.initialObjects().empty());
    EXPECT_FALSE(cmd.run());
    EXPECT_TRUE(cmd.getErrorMessage().startsWith(QStringLiteral("Could not open .tad file for reading:")))
        << cmd.getErrorMessage().toStdString();
}

TEST_F(TadPileCmdTest, StartFileObjectsSettleAllAtOnce)
{
    const QString file = writeStartFile({1, 2, 1});
    SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    map.put(QStringLiteral("PileMode"), QStringLiteral("AllObjectsAtOnce"));
    map.put(QStringLiteral("InitTadFileName"), file);
    map.put(QStringLiteral("SaveTadStep"), 1);
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto objects = TS::instance().getTADObjects();
    // The start file holds three spheres, and settling neither adds nor drops one. FillToRim in
    // the block does not bring in further objects.
    ASSERT_EQ(objects.size(), 3u);
    // Each sphere sank: none stays at its start height.
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_GT(objects[i]->position().z, (5.0 + 6.0 * double(i)) * 1e-6) << i;
}

// 15 is the floor's label while piling; a start-file object of material 15
// keeps it all the same.
TEST_F(TadPileCmdTest, StartFileMaterialFifteenIsNoFloor)
{
    const QString file = writeStartFile({15, 1});
    for (const char* mode : {"ObjectAfterObject", "AllObjectsAtOnce"}) {
        SettingsMap map = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
        map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
        map.put(QStringLiteral("PileMode"), QString::fromLatin1(mode));
        map.put(QStringLiteral("InitTadFileName"), file);
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        const VG* vg = TS::instance().getVG();
        ASSERT_TRUE(vg);
        EXPECT_GT(vg->voxelCount(1), 0u) << mode;
        EXPECT_GT(vg->voxelCount(15), 0u) << mode;
        // Every voxel of the two spheres holds one of their materials.
        VG fresh;
        // This grid stays empty: the counter only reports how many voxels each sphere would cover.
        fresh.resize(30, 30, 30);
        Voxelizer count(&fresh, nullptr, &cmd.domain(), 1);
        std::int64_t solid = 0;
        for (const BaseTAD* o : TS::instance().getTADObjects())
            solid += count.countObjectVoxels(o);
        // If voxels of the sphere with ID 15 were cleared together with the floor, the sum would
        // be too small; if floor voxels were left behind, it would be too large.
        EXPECT_EQ(std::int64_t(vg->voxelCount(1) + vg->voxelCount(15)), solid) << mode;
    }
}

namespace {

// Spheres of radius 3 um in a periodic 32^3 domain of 1 um voxels.
QString writeSpheres(const std::vector<Vec3<double>>& centres)
{
    // Unlike writeStartFile(), this takes the centres from the caller, so spheres can be placed
    // close together. They share material ID 1, which sets them apart from the slab's ID 2.
    const QString name = QDir::current().absoluteFilePath(QStringLiteral("spheres.tad"));
    TadFile file(name);
    EXPECT_TRUE(file.open(0, Release2017));
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 32, 32, 32, 1e-6, {true, true, true});
    file.setDomain(domain);
    for (const Vec3<double>& c : centres)
        file.writeObject(SphereTAD(c, 3e-6), 1, false);
    EXPECT_TRUE(file.close()) << file.getErrorMessage().toStdString();
    return name;
}

SettingsMap allAtOnceParameters(const QString& file)
{
    // The diameter passed here goes into a generator block that is not used, because the start
    // file brings the objects.
    SettingsMap map = pileParameters(32, 6, QStringLiteral("FillToRim"), 0);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    map.put(QStringLiteral("PileMode"), QStringLiteral("AllObjectsAtOnce"));
    map.put(QStringLiteral("InitTadFileName"), file);
    return map;
}

// Voxels where the structure in memory and a fresh voxelization of its
// objects disagree on being solid.
std::int64_t voxelsDifferingFromObjects(const VG& vg)
{
    VG fresh;
    fresh.resize(vg.nx(), vg.ny(), vg.nz());
    Voxelizer writer(&fresh, nullptr, TS::instance().getDomain(), 1);
    // The overlap check is off, so each object is written whole even where it meets another. The
    // result is the union of all bodies, which the structure in memory has to match.
    writer.setOverlapCheck(0);
    writer.setOverlapMode(2);
    for (const BaseTAD* o : TS::instance().getTADObjects())
        writer.addToVG(o, 1, 1);
    // Both grids are reduced to solid or not before they are compared, since the fresh one labels
    // every object 1 while the slab has ID 2. Each comparison adds 0 or 1.
    std::int64_t differ = 0;
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                differ += (vg.get(x, y, z) != 0) != (fresh.get(x, y, z) != 0);
    return differ;
}

}  // namespace

// Re-settling erases each object before it moves, so the voxels it gives
// back must be its own only: the grid stays the voxelization of the objects,
// beside close neighbours and on existing material alike. The spheres overlap
// their neighbours as bodies but share no voxel (the centres lie 5.8 um
// apart; the two spheres fill neighbouring voxel columns).
TEST_F(TadPileCmdTest, ObjectsSettledAllAtOnceKeepEveryVoxelOfTheirNeighbours)
{
    // The case with the slab keeps existing material, which the command gets through this host. It
    // is taken out again at the end, so later tests do not meet it.
    ConstituentMaterialsHost::install(&TS::instance());
    struct Case
    {
        const char* name;
        double isolation;  // metres; 0 with "ProhibitOverlap"
        bool onSlab;
    };
    for (const Case& c : {Case{"no overlap", 0.0, false}, Case{"isolation distance", 0.5e-6, false},
                          Case{"on existing material", 0.0, true}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case installed; its spheres would otherwise still be in TS when
        // the next case begins.
        TS::instance().clearTAD();
        if (c.onSlab)
            installSlab();
        // The first sphere ends at x = 13.0 um and the second begins at 12.8. No voxel centre lies
        // between, the nearest being 12.5 and 13.5, and between 18.6 and 18.8 um there is none
        // either. So the bodies overlap while their voxels do not.
        SettingsMap map = allAtOnceParameters(writeSpheres(
            {{10e-6, 16e-6, 14e-6}, {15.8e-6, 16e-6, 14e-6}, {21.6e-6, 16e-6, 14e-6}}));
        if (c.isolation > 0.0) {
            map.put(QStringLiteral("OverlapMode"), QStringLiteral("IsolationDistance"));
            map.put(QStringLiteral("IsolationDistance"), c.isolation);
        }
        map.put(QStringLiteral("InExisting"), c.onSlab);
        map.put(QStringLiteral("KeepStructure"), c.onSlab);
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        const auto objects = TS::instance().getTADObjects();
        // When the structure is kept, its box comes first in the list and the three spheres
        // follow. The loop below therefore skips entry 0 in that case, as the box does not move.
        ASSERT_EQ(objects.size(), c.onSlab ? 4u : 3u);
        // Every sphere settled lower than it started.
        for (std::size_t i = c.onSlab ? 1 : 0; i < objects.size(); ++i)
            EXPECT_GT(objects[i]->position().z, 15e-6) << i;
        const VG* vg = TS::instance().getVG();
        ASSERT_TRUE(vg);
        // A neighbour's voxel erased by mistake, or an old position not erased completely, would
        // each leave at least one differing voxel.
        EXPECT_EQ(voxelsDifferingFromObjects(*vg), 0);
        if (c.onSlab) {
            // The comparison above does not look at IDs, so the slab is counted on its own: all
            // 8192 voxels must still have its material after spheres were erased and written
            // beside it.
            EXPECT_EQ(vg->voxelCount(2), std::uint64_t(8 * 32 * 32));
        }
    }
    ConstituentMaterialsHost::install(nullptr);
}

// Start objects that share voxels never reach the passes, where erasing one
// of them would clear the other's share.
TEST_F(TadPileCmdTest, StartObjectsSharingVoxelsAreRefused)
{
    TS::instance().clearTAD();
    // Taken after the clearing, so an equal hash at the end means that the refused run has put
    // nothing into TS.
    const std::uint32_t before = TS::instance().getStructureHash();
    TadPileCmd cmd(1);
    // Here the centres are 5 um apart. The bodies overlap from x = 12 to 13 um, a range that
    // contains the voxel centre 12.5, so they do share voxels. The preparation lets this pass and
    // run() refuses it.
    ASSERT_TRUE(prepare(cmd, allAtOnceParameters(writeSpheres({{10e-6, 16e-6, 14e-6}, {15e-6, 16e-6, 14e-6}}))))
        << cmd.getErrorMessage().toStdString();
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage().toStdString(),
              "Pile all objects at once: Could not pile objects from file. Probably an overlap occurred, the "
              "structure is not periodic, or objects cross the bottom plane.");
    EXPECT_EQ(TS::instance().getStructureHash(), before);
    EXPECT_TRUE(TS::instance().getTADObjects().empty());
}

TEST_F(TadPileCmdTest, BuiltinBlocksPassTheChecks)
{
    for (const char* name : {"Psammel:PileTAD", "Nemavo:PileTAD"}) {
        SettingsMap map;
        QString error;
        ASSERT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
        // The defaults hold blocks for several commands in one map, and the prefix selects the one
        // whose keys are read without it.
        map.setPrefix(QString::fromLatin1(name));
        TadPileCmd cmd(QLatin1String(name).startsWith(QLatin1String("Psammel")) ? 1 : 5);
        ASSERT_TRUE(cmd.readParameters(map)) << name << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkParameters()) << name << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.stoppingCriterion(), "FillToRim");
        EXPECT_EQ(cmd.probabilities().size(), QLatin1String(name).startsWith(QLatin1String("Psammel")) ? 2u : 1u);
        // Written back, the block reads the same.
        SettingsMap out;
        cmd.writeParameters(out);
        TadPileCmd again(cmd.name() == QLatin1String("Psammel:PileTAD") ? 1 : 5);
        // The second command reads what the first one wrote, and the two written texts are
        // compared. The built-in block itself is not the measure, because writing may bring it
        // into another form.
        ASSERT_TRUE(again.readParameters(out));
        SettingsMap twice;
        again.writeParameters(twice);
        EXPECT_EQ(out.toText(true, true), twice.toText(true, true));
    }
}

// Blocks of the first release: the start mode is a number that also decides
// the pile mode, and a generator names one of four material bits.
TEST_F(TadPileCmdTest, OldBlocksConvertTheirModes)
{
    // Start mode 2 becomes a start file whose objects settle together, which leaves no generators.
    // Start mode 3 becomes given points with one object after another and keeps the single
    // generator.
    const struct
    {
        int start;
        const char* position;
        const char* pileMode;
        int generators;
    } cases[] = {{2, "TadFile", "AllObjectsAtOnce", 0}, {3, "GivenPoints", "ObjectAfterObject", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
        map.put(QStringLiteral("InitialParticlePosition"), c.start);
        map.put(QStringLiteral("FixedNumber"), true);
        // The current key is taken away so that the material can come from the old key alone.
        map.remove(QStringLiteral("Generator1:MaterialID"));
        map.put(QStringLiteral("Generator1:Material"), 3);
        TadPileCmd cmd(1);
        // The release has to be set before reading, since it decides which names and number codes
        // are expected. The domain likewise moves to the block World, written in the form of that
        // release.
        cmd.setRelease(Release2012R1);
        map.remove(QStringLiteral("Domain"));
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, 30, 30, 30, 1e-6, {true, true, true});
        domain.write(map, Release2012R1, QStringLiteral("World"));
        ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
        SettingsMap out;
        cmd.writeParameters(out);
        EXPECT_EQ(out.getString(QStringLiteral("InitialParticlePosition")), c.position);
        EXPECT_EQ(out.getString(QStringLiteral("PileMode")), c.pileMode);
        EXPECT_EQ(out.getString(QStringLiteral("StoppingCriterion")), "NumberOfObjects");
        EXPECT_EQ(out.getString(QStringLiteral("MaterialMode")), "MaterialID");
        EXPECT_EQ(out.getInt(QStringLiteral("NumberOfGenerators")), c.generators);
        if (c.generators == 1) {
            // The old number 3 comes out as material ID 4, so it is converted and not taken over
            // as it stands.
            EXPECT_EQ(out.getInt(QStringLiteral("Generator1:MaterialID")), 4);
        }
    }
}

// Start points go back into a macro as the map writes any triple; one that
// is not three numbers was read as the origin.
TEST_F(TadPileCmdTest, GivenStartPointsAreWrittenAsMapTriples)
{
    SettingsMap map = pileParameters(30, 8, QStringLiteral("NumberOfObjects"), 5);
    map.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("GivenPoints"));
    map.put(QStringLiteral("NumberOfStartPoints"), 2);
    map.put(QStringLiteral("StartPoint1"), QStringLiteral("1e-05,2e-05,3e-05"));
    // Two numbers instead of three: the point becomes 0,0,0 as a whole, and its first two numbers
    // are not kept. Reading does not refuse it, and it still counts as one of the two start
    // points.
    map.put(QStringLiteral("StartPoint2"), QStringLiteral("1e-05,2e-05"));
    TadPileCmd cmd(1);
    ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
    SettingsMap out;
    cmd.writeParameters(out);
    EXPECT_EQ(out.getInt(QStringLiteral("NumberOfStartPoints")), 2);
    EXPECT_EQ(out.getString(QStringLiteral("StartPoint1")).toStdString(), "1e-05,2e-05,3e-05");
    EXPECT_EQ(out.getString(QStringLiteral("StartPoint2")).toStdString(), "0,0,0");
    EXPECT_FALSE(out.contains(QStringLiteral("StartPoint3")));
}

}  // namespace tessaro

namespace tessaro {
namespace {

TEST_F(TadPileCmdTest, ObjectsSettleOnTheStructureInMemoryWhichStaysOnlyWhenKept)
{
    // The kept materials come from the structure through the core.
    ConstituentMaterialsHost::install(&TS::instance());
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // The run replaces the structure in memory, so each pass has to install the slab anew.
        installSlab();
        SettingsMap map = pileParameters(32, 8, QStringLiteral("NumberOfObjects"), 4);
        map.put(QStringLiteral("InExisting"), true);
        map.put(QStringLiteral("KeepStructure"), keep);
        TadPileCmd cmd(1);
        ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        const auto objects = TS::instance().getTADObjects();
        // Four spheres are piled in both cases, and keeping the structure adds the slab's box in
        // front of them. A sphere on the slab has its centre at about 24 - 4 = 20 um, on the floor
        // it would be at 28; the limit of 21 um tells these apart.
        ASSERT_EQ(objects.size(), keep ? 5u : 4u);
        // The spheres (radius 4 um) rest on the slab's top face at z = 24 um,
        // not on the floor 8 um further down.
        for (std::size_t i = keep ? 1 : 0; i < objects.size(); ++i)
            EXPECT_LT(objects[i]->position().z, 21e-6) << i;
        // The lower half of the slab, which no sphere reaches, keeps its
        // material 2 only when the structure is kept; the spheres (ID 1) are
        // the only other solid.
        const VG* vg = TS::instance().getVG();
        ASSERT_TRUE(vg);
        ASSERT_EQ(vg->nz(), 32);
        // Counts the layers 28 to 31, which are 4·32·32 = 4096 voxels. When the structure is not
        // kept, the slab still carries the spheres while they settle, but its material is gone
        // from the result.
        std::int64_t slab = 0;
        for (int z = 28; z < 32; ++z)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    slab += vg->get(x, y, z) == 2;
        EXPECT_EQ(slab, keep ? 4 * 32 * 32 : 0);
        // Covers the upper half of the slab too: a sphere that sank into it would take away voxels
        // of ID 2 and bring the count below 8192.
        EXPECT_EQ(vg->voxelCount(2), keep ? std::uint64_t(8 * 32 * 32) : 0u);
    }
    ConstituentMaterialsHost::install(nullptr);
}

TEST_F(TadPileCmdTest, CancelledPileLeavesTheStructureInMemory)
{
    installSlab();
    const std::uint32_t before = TS::instance().getStructureHash();
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, pileParameters(32, 8, QStringLiteral("NumberOfObjects"), 10)))
        << cmd.getErrorMessage().toStdString();
    // An outer level keeps the cancel through the run's own level; the run
    // reads it after its first object.
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("caller"), 1);
    progress.requestCancel();
    // The result is stored first, so that the extra progress level is closed again before the
    // checks.
    const bool ran = cmd.run();
    progress.finish();
    progress.pop();
    EXPECT_FALSE(ran);
    EXPECT_EQ(cmd.getErrorMessage().toStdString(), "Cancelled.");
    // The same hash shows that the voxels are untouched; the single box below shows the same for
    // the objects, so the cancelled pile left neither of them half replaced.
    EXPECT_EQ(TS::instance().getStructureHash(), before);
    ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
    EXPECT_EQ(TS::instance().getTADObjects()[0]->typeName(), BoxTAD().typeName());
}

// Piling that writes result files runs in a project folder of its own.
class TadPileResultTest : public TadPileCmdTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because the project path is built from its folder.
        TadPileCmdTest::SetUp();
        project = QString::fromStdString(folder.string()) + QStringLiteral("/project");
        ASSERT_TRUE(QDir().mkpath(project));
        // Result file names in these tests are relative, and the command writes them into this
        // folder, where the tests look for them.
        TS::instance().setProjectFolder(project);
    }
    void TearDown() override
    {
        // The path is taken out of TS before the base class tears down, in the reverse order of
        // SetUp.
        TS::instance().setProjectFolder(QString());
        TadPileCmdTest::TearDown();
    }

    QString project;
};

void addSphereGenerator(SettingsMap& map, int index, double diameter, int materialID, double probability,
                        double specificWeight)
{
    // Sets the count to the index of the block being added, so generators have to be added in
    // ascending order; adding a lower one later would cut off those above it. Index 1 overwrites
    // the block that pileParameters() made.
    map.put(QStringLiteral("NumberOfGenerators"), index);
    const QString block = QStringLiteral("Generator%1").arg(index);
    map.push(block);
    map.put(QStringLiteral("MaterialID"), materialID);
    map.put(QStringLiteral("Probability"), probability);
    map.put(QStringLiteral("SpecificWeight"), specificWeight);
    map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), diameter * 1e-6);
    map.pop(block);
}

// The "realized" values of the report's first table in row order: count,
// volume, grammage and density of the total come first.
std::vector<double> realizedValues(const QString& report)
{
    std::vector<double> values;
    // The match needs the lower-case word with a colon, so the anisotropy lines, written as
    // Realized without one, are not collected. The group takes plain decimal digits without an
    // exponent.
    const QRegularExpression realized(QStringLiteral("realized: ([-0-9.]+)"));
    for (auto it = realized.globalMatch(report); it.hasNext();)
        values.push_back(it.next().captured(1).toDouble());
    return values;
}

// Two materials of 2 and 5 g/cm^3 in a matrix of 1 g/cm^3, piled to a
// density: the report's mixture density and grammage and the weight shares
// follow by hand from the voxels of each material.
TEST_F(TadPileResultTest, TwoMaterialPileReportsTheMixtureOfItsVoxels)
{
    SettingsMap map = pileParameters(32, 8, QStringLiteral("Density"), 0);
    map.put(QStringLiteral("Density"), 1.25);
    map.put(QStringLiteral("MatrixDensity"), 1.0);
    map.put(QStringLiteral("PercentageType"), 2);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("mix.tsr"));
    map.put(QStringLiteral("Generator1:SpecificWeight"), 2.0);
    map.put(QStringLiteral("Generator1:Probability"), 0.5);
    addSphereGenerator(map, 2, 6, 2, 0.5, 5.0);
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();

    const VG* vg = TS::instance().getVG();
    ASSERT_TRUE(vg);
    const double v = 32.0 * 32.0 * 32.0;
    const double c1 = double(vg->voxelCount(1));
    const double c2 = double(vg->voxelCount(2));
    ASSERT_GT(c1, 0.0);
    ASSERT_GT(c2, 0.0);
    // Each voxel weighs by its material: 1 for the matrix, 2 and 5 for the spheres. The mean over
    // all voxels is the density in g/cm^3 that the report should give.
    const double density = (1.0 * (v - c1 - c2) + 2.0 * c1 + 5.0 * c2) / v;
    // g/cm^3 is 10^6 g/m^3, times the height of 32 um.
    const double grammage = density * 1e6 * 32e-6;

    const ResultInfo info(project + QStringLiteral("/mix.tsr"));
    ASSERT_TRUE(info.isValid());
    const std::vector<double> realized = realizedValues(info.getInfoPage());
    ASSERT_GE(realized.size(), 4u) << info.getInfoPage().toStdString();
    // Entry 1 is the solid volume in percent. The tolerances here and below are half a unit of the
    // last printed digit, two decimals for volume and grammage and four for the density, plus a
    // little for rounding.
    EXPECT_NEAR(realized[1], 100.0 * (c1 + c2) / v, 0.005 + 1e-9);
    // For scale: a density of 1.25 over the height of 32 um makes 1.25·1e6·32e-6 = 40 g per square
    // metre.
    EXPECT_NEAR(realized[2], grammage, 0.005 + 1e-9);
    EXPECT_NEAR(realized[3], density, 0.00005 + 1e-12);

    // The pile stops at the first object that reaches the target and keeps
    // it only when that is closer: within half the heavier sphere's step.
    const double step = 4.0 / 3.0 * std::numbers::pi * 27.0 * (5.0 - 1.0) / v;
    // A small sphere of 5 g/cm^3 adds about 113·4 / 32768 = 0.0138, a large one of 2 g/cm^3 about
    // 268·1 / 32768 = 0.0082. The small one sets the bound although it has less volume.
    EXPECT_NEAR(density, 1.25, 0.5 * step * 1.15);

    SettingsMap r = info.getResultMap();
    const std::vector<double> weight = r.getDoubleVector(QStringLiteral("WeightProbabilities"));
    ASSERT_EQ(weight.size(), 2u);
    // The shares refer to the objects' weight alone: the matrix weighs something here, but it
    // appears in neither the numerator nor the sum.
    EXPECT_NEAR(weight[0], 2.0 * c1 / (2.0 * c1 + 5.0 * c2), 1e-9);
    EXPECT_NEAR(weight[1], 5.0 * c2 / (2.0 * c1 + 5.0 * c2), 1e-9);
    const std::vector<double> volume = r.getDoubleVector(QStringLiteral("VolumeProbabilities"));
    ASSERT_EQ(volume.size(), 2u);
    EXPECT_NEAR(volume[0], c1 / (c1 + c2), 1e-9);
}

// Fibres that all fall along x report the tensor diag(1, 0, 0) and the
// extreme anisotropies; spheres have no directions and no such section.
TEST_F(TadPileResultTest, FibreTypeReportsItsDirectionTensor)
{
    SettingsMap map = pileParameters(32, 6, QStringLiteral("NumberOfObjects"), 8);
    // Without rotations a fibre keeps the direction it was generated with, so the tensor can be
    // compared exactly instead of within a tolerance.
    map.put(QStringLiteral("NumberOfRotations"), 0);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("fibres.tsr"));
    map.put(QStringLiteral("Generator1:Probability"), 0.5);
    ShortFiberGenerator fibres(QStringLiteral("Circular"), 1);
    fibres.diameter.setConstant(4e-6);
    fibres.length.setConstant(14e-6);
    fibres.orientation.setGivenDirection(Vec3<double>(1, 0, 0));
    map.put(QStringLiteral("NumberOfGenerators"), 2);
    map.push(QStringLiteral("Generator2"));
    // The generator writes its own keys into the open block. The keys that belong to the pile,
    // material ID, probability and weight, are added to the same block afterwards.
    ASSERT_TRUE(fibres.writeToMap(map));
    map.put(QStringLiteral("MaterialID"), 2);
    map.put(QStringLiteral("Probability"), 0.5);
    map.put(QStringLiteral("SpecificWeight"), 1.5);
    map.pop(QStringLiteral("Generator2"));
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();

    const ResultInfo info(project + QStringLiteral("/fibres.tsr"));
    SettingsMap r = info.getResultMap();
    const std::vector<double> counts = r.getDoubleVector(QStringLiteral("NumberOfObjectPerType"));
    ASSERT_EQ(counts.size(), 2u);
    // Both types have to occur among the eight objects. Without a fibre there would be no tensor
    // to look at, and without a sphere its missing section would prove nothing.
    ASSERT_GE(counts[0], 1.0);
    ASSERT_GE(counts[1], 1.0);
    EXPECT_FALSE(r.contains(QStringLiteral("Type1OrientationTensor")));
    EXPECT_EQ(r.getDoubleVector(QStringLiteral("Type2OrientationTensor")),
              (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    const QString page = info.getInfoPage();
    EXPECT_FALSE(page.contains(QStringLiteral("Direction-Tensor Object Type 1")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h3> Direction-Tensor Object Type 2: </h3><div style=\"float:left;"
                                             "width=1%\">Realized Direction Tensor:")))
        << page.toStdString();
    // The second anisotropy is 1e-6 and prints as 0.000 with three decimals. Since the page has to
    // end here, no further section may follow the one of type 2.
    EXPECT_TRUE(page.endsWith(QStringLiteral("Anisotropy 1: Realized 1000000.000<br>Anisotropy 2: Realized 0.000")))
        << page.toStdString();
}

// Intermediate object files carry the result name less its last suffix
// only, every SaveTadStep objects, and read back as the pile so far.
// Fourteen generators leave no label of its own for the cavities: they share
// 15 with the floor. They still become the cavity material (here the matrix
// ID 3, which the final swap turns into 0), and the floor does not count as
// cavity in the mixture density. The tenth sphere overshoots the target
// density by more than the ninth fell short and is taken back with its
// cavity.
TEST_F(TadPileResultTest, CavitiesOfFourteenGeneratorsAreNoFloor)
{
    SettingsMap map = pileParameters(32, 8, QStringLiteral("Density"), 0);
    // A sphere has a shell of about 203 voxels of weight 2 and a cavity of 65 that weighs nothing,
    // in place of 268 matrix voxels. It adds about 137 / 32768 = 0.0042, so nine spheres give
    // 1.0377 and ten 1.0419. Nine are closer to 1.0395.
    map.put(QStringLiteral("Density"), 1.0395);
    map.put(QStringLiteral("MatrixDensity"), 1.0);
    map.put(QStringLiteral("Domain:MaterialID"), 3);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("hollow.tsr"));
    for (int g = 1; g <= 14; ++g) {
        // All fourteen shells have material ID 1, so after the run they can be counted together.
        // The helper writes a full sphere, which the lines below turn into a hollow one.
        addSphereGenerator(map, g, 8, 1, 1.0 / 14.0, 2.0);
        const QString block = QStringLiteral("Generator%1:").arg(g);
        map.put(block + QStringLiteral("Type"), QStringLiteral("HollowSphereGenerator"));
        map.put(block + QStringLiteral("WallThicknessDistribution:Type"), 0);
        map.put(block + QStringLiteral("WallThicknessDistribution:Value"), 1.5e-6);
    }
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.needsCavityMaterial());
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();

    const VG* vg = TS::instance().getVG();
    ASSERT_TRUE(vg);
    const double v = 32.0 * 32.0 * 32.0;
    const double shells = double(vg->voxelCount(1));
    // After the swap ID 0 stands for the cavities and ID 3 for the matrix, the other way round
    // from a structure whose matrix has ID 0.
    const double cavities = double(vg->voxelCount(0));
    ASSERT_GT(shells, 0.0);
    EXPECT_GT(cavities, 0.0);
    // Shells, cavities and matrix have to make up the whole grid. A voxel left with the floor's
    // label, or with one of the labels used while piling, would break the sum.
    EXPECT_EQ(double(vg->voxelCount(3)), v - shells - cavities);
    // Cavities weigh nothing, the matrix 1 g/cm^3 and the shells 2 g/cm^3.
    const double density = (2.0 * shells + 1.0 * (v - shells - cavities)) / v;
    const ResultInfo info(project + QStringLiteral("/hollow.tsr"));
    ASSERT_TRUE(info.isValid());
    const std::vector<double> realized = realizedValues(info.getInfoPage());
    ASSERT_GE(realized.size(), 4u) << info.getInfoPage().toStdString();
    EXPECT_NEAR(realized[3], density, 0.00005 + 1e-12);
    EXPECT_EQ(realized[0], 9.0);

    // Cavities of radius 2.5 voxels lie 1.5 voxels inside their shells: no
    // cavity voxel touches the matrix, also where the last object was taken
    // back.
    int open = 0;
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (vg->get(x, y, z) != 0)
                    continue;
                const int next[6][3] = {{x + 1, y, z}, {x - 1, y, z}, {x, y + 1, z},
                                        {x, y - 1, z}, {x, y, z + 1}, {x, y, z - 1}};
                // The domain repeats in x and y, so -1 becomes (-1 + 32) % 32 = 31 and 32 becomes
                // 0. Along z neighbours outside the grid are left out, since the pile ends there
                // at the floor and at the open side.
                for (const auto& q : next)
                    if (q[2] >= 0 && q[2] < 32 && vg->get((q[0] + 32) % 32, (q[1] + 32) % 32, q[2]) == 3)
                        ++open;
            }
    EXPECT_EQ(open, 0);
}

TEST_F(TadPileResultTest, IntermediateResultsReadBackAsThePileSoFar)
{
    SettingsMap map = pileParameters(32, 8, QStringLiteral("NumberOfObjects"), 7);
    // The name has two dots on purpose: cutting at the first would give pile, cutting at the last
    // gives pile.v2 for both the folder and the files.
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("pile.v2.tsr"));
    map.put(QStringLiteral("RecordIntermediateResult"), true);
    map.put(QStringLiteral("SaveTadStep"), 3);
    map.put(QStringLiteral("Generator1:Probability"), 0.5);
    addSphereGenerator(map, 2, 6, 2, 0.5, 2.58);
    TadPileCmd cmd(1);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const auto objects = TS::instance().getTADObjects();
    const std::vector<int> ids = TS::instance().getTADMaterialIDs();
    ASSERT_EQ(objects.size(), 7u);
    ASSERT_EQ(ids.size(), 7u);

    const QString folder = project + QStringLiteral("/pile.v2/");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("pile_IntermediateResult3.tad")));
    // With a step of 3 and seven objects, files appear after the third and the sixth. The last
    // object completes no step, so it gets no file of its own.
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("pile.v2_IntermediateResult%1.tad").arg(k)), k % 3 == 0)
            << k;
    for (int k : {3, 6}) {
        TadFile file(folder + QStringLiteral("pile.v2_IntermediateResult%1.tad").arg(k));
        ASSERT_TRUE(file.open(1, PresentRelease)) << file.getErrorMessage().toStdString();
        // The file after k objects holds the first k of the final pile in the same order, so
        // object i can be compared with entry i in memory.
        ASSERT_EQ(file.numberOfObjects(), k);
        for (int i = 0; i < k; ++i) {
            const std::unique_ptr<BaseTAD> o = file.readObject(i);
            ASSERT_TRUE(o) << i;
            EXPECT_EQ(file.loadObjectBlock(i), ids[std::size_t(i)]) << k << " " << i;
            // Settled objects stay; the installed ones are only wrapped
            // across the periodic sides, not along the pile axis.
            EXPECT_NEAR(o->position().z, objects[std::size_t(i)]->position().z, 1e-12) << k << " " << i;
            EXPECT_EQ(o->typeName(), objects[std::size_t(i)]->typeName());
        }
    }

    // Settling all at once writes after the passes 0, SaveTadStep, ...
    const QString start = writeStartFile({1, 2, 1});
    SettingsMap once = pileParameters(30, 8, QStringLiteral("FillToRim"), 0);
    once.put(QStringLiteral("InitialParticlePosition"), QStringLiteral("TadFile"));
    once.put(QStringLiteral("PileMode"), QStringLiteral("AllObjectsAtOnce"));
    once.put(QStringLiteral("InitTadFileName"), start);
    once.put(QStringLiteral("ResultFileName"), QStringLiteral("once.tsr"));
    once.put(QStringLiteral("RecordIntermediateResult"), true);
    // In this mode the step counts passes over all objects, not objects piled. Counting starts at
    // 0, so even the first pass leaves a file, and it already contains all three spheres.
    once.put(QStringLiteral("SaveTadStep"), 1);
    TadPileCmd all(1);
    ASSERT_TRUE(prepare(all, once)) << all.getErrorMessage().toStdString();
    ASSERT_TRUE(all.run()) << all.getErrorMessage().toStdString();
    TadFile first(project + QStringLiteral("/once/once_IntermediateResult0.tad"));
    ASSERT_TRUE(first.open(1, PresentRelease)) << first.getErrorMessage().toStdString();
    ASSERT_EQ(first.numberOfObjects(), 3);
    // Index 1 is the second object, which has ID 2 in the start file, so the IDs have passed
    // through the settling in their order.
    EXPECT_EQ(first.loadObjectBlock(1), 2);
}

// The files take the domain in the form of the parameters' release, as the
// other generators' intermediate files do: a macro of 2013 gives "World".
TEST_F(TadPileResultTest, IntermediateResultsTakeTheParameterRelease)
{
    SettingsMap map = pileParameters(20, 6, QStringLiteral("NumberOfObjects"), 2);
    // The domain is given under its old name alone, so the command has to find it there because of
    // the release set below.
    map.remove(QStringLiteral("Domain"));
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 20, 20, 20, 1e-6, {true, true, true});
    domain.write(map, Release2013, QStringLiteral("World"));
    map.put(QStringLiteral("World:WorldMode"), QStringLiteral("VoxelNumber"));
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("old.tsr"));
    map.put(QStringLiteral("RecordIntermediateResult"), true);
    map.put(QStringLiteral("SaveTadStep"), 1);
    map.put(QStringLiteral("Generator1:Material"), 1);
    TadPileCmd cmd(1);
    cmd.setRelease(Release2013);
    ASSERT_TRUE(prepare(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    // With a step of 1 each of the two spheres leaves a file; this is the second, with the
    // complete pile.
    const QString name = project + QStringLiteral("/old/old_IntermediateResult2.tad");
    QFile text(name);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The raw text is examined first, because a reader that understands both forms would hide
    // which one was written. The file is then opened in the usual way to show that the old form
    // still gives the objects and the domain.
    const QByteArray content = text.readAll();
    EXPECT_TRUE(content.contains("World")) << content.left(600).toStdString();
    EXPECT_FALSE(content.contains("Domain:")) << content.left(600).toStdString();
    TadFile file(name);
    ASSERT_TRUE(file.open(1, PresentRelease)) << file.getErrorMessage().toStdString();
    EXPECT_EQ(file.numberOfObjects(), 2);
    const std::unique_ptr<Domain> read = file.domain();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getNX(), 20);
}

}  // namespace
}  // namespace tessaro
