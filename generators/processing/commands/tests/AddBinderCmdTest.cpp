/*
 * Checks the binder growth of AddBinderCmd and its variant AddBinderTestCmd on small voxel
 * structures held by the TS singleton. A test puts a structure there, feeds a command parameters
 * as settings text or sets its fields, and then compares the voxels, the counts or the error
 * message with what is expected. The exact shape of the binder is compared with a scipy script run
 * on the same voxels; other tests cover the aim computed from weight or grammage, refusals,
 * cancelling, old parameter sets, cavities and the built-in defaults. Because TS outlives a test,
 * SetUp writes all 16 materials again, and loops that run a command put the structure back before
 * each pass.
 */
#include "generators/processing/commands/AddBinderCmd.h"
#include "generators/processing/commands/AddBinderTestCmd.h"

#include "core/resources/BuiltinDefaults.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/processing/commands/tests/ProcessingTestSupport.h"
#include "structure/objects/Domain.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/HollowSphereTAD.h"

#include <cmath>

namespace tessaro {
namespace {

using namespace processingtest;

// Two parallel fibres along z of radius 5 voxels whose surfaces touch at
// x = 16 in a 32 x 22 x 4 box: binder belongs in the wedges at the contact.
int touchingFibres(int x, int y, int)
{
    // Voxel centres lie at index + 0.5, so row y = 10 runs through both fibre axes.
    const double cy = 10.5;
    const auto inside = [&](double cx) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        return dx * dx + dy * dy <= 25.0;
    };
    // The limit 25 is inclusive. At y = 12, voxel x = 15 gives 4.5^2 + 2^2 = 24.25 and is solid;
    // at y = 13 it gives 29.25 and is pore. The fibres thus meet in the five rows 8 to 12, and the
    // wedges begin above and below them. One z layer holds 156 solid voxels of 704.
    return inside(11.0) || inside(21.0) ? 1 : 0;
}

// The fixture gives the commands a known set of materials: ID 0 is pore and IDs 1 to 15 are manual
// solids. Whether a voxel may receive binder depends on the material of its ID, so the tests need
// these records before a command runs.
class AddBinderCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConstituentMaterial pore;
        pore.setPore();
        ConstituentMaterial solid;
        solid.setManualSolid();
        TS& core = TS::instance();
        // The materials model and the material records reach the core so.
        ConstituentMaterialsHost::install(&core);
        // A test may turn ID 0 into a solid, as EdgeCasesLeaveTheStructureOrFail does; writing the
        // record here again keeps that from reaching the next test.
        core.setConstituentMaterial(0, pore);
        for (int id = 1; id < 16; ++id)
            core.setConstituentMaterial(id, solid);
    }
    // The host is registered globally, so it is taken out again when the test ends.
    void TearDown() override { ConstituentMaterialsHost::install(nullptr); }
};

// Binder goes to ID 3 here. The test structures use only IDs 0 and 1, so a voxel with 3 after a
// run can only be binder.
const char* const kBinderByID = "MaterialMode MaterialID\nBinderMaterialID 3\n";

// The growth as the command specifies it, with scipy's exact distance
// transform: D1 to the solid, D2 to the ball centres D1 > floor(r^2), binder
// where D2 > r^2 in the pore.
const char* const kScipyBinder = R"(
s = (a != 0)
d1 = ndi.distance_transform_edt(~s) ** 2
d1 = np.rint(d1).astype(np.int64)
hi, lo, r, cur, it = np.sqrt(d1.max()), 1.0, 0.0, 0.0, 0
while hi - lo > 0.25:
    if abs(aim - cur) <= 0.05 * aim:
        break
    it += 1
    r = (hi + lo) / 2
    centres = d1 > int(r * r)
    d2 = np.rint(ndi.distance_transform_edt(~centres) ** 2) if centres.any() else np.full(a.shape, 1e9)
    binder = (d2 > r * r) & ~s
    cur = 100.0 * binder.sum() / a.size
    if cur <= aim:
        lo = r
    else:
        hi = r
b = a.copy()
if it > 0:
    b[binder] = 3
)";

TEST_F(AddBinderCmdTest, BinderFillsTheContactWedgesAsScipyDoes)
{
    // Of the 2816 voxels, 1 % is 28.16. The growth stops early within 5 % of the aim, that is
    // between 26.8 and 29.6 voxels, and since the four layers are alike only 28 fits. If no radius
    // gives that, the bisection goes on until its interval is at most 0.25 wide, and the last
    // radius tried counts.
    for (const double aim : {1.0, 3.0}) {
        SCOPED_TRACE(aim);
        // The run writes binder into the current structure, so the second aim needs fresh fibres;
        // otherwise the binder of the first would count as solid.
        putStructure(32, 22, 4, touchingFibres);
        const Voxels before = currentVoxels();
        bool skipped = false;
        const Voxels expected =
            pythonReference(before, QStringLiteral("aim = %1\n").arg(aim) + QString::fromLatin1(kScipyBinder), skipped);
        // Without Python there is no reference to compare with, so the test is skipped rather than
        // failed.
        if (skipped)
            GTEST_SKIP() << "python3 numpy or scipy is not installed";
        AddBinderCmd cmd(QStringLiteral("Morvane"));
        ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kBinderByID) +
                                      QStringLiteral("StoppingCriterion SolidVolumePercentage\n"
                                                     "SolidVolumePercentage %1\n")
                                          .arg(aim)),
                  QString());
        const Voxels after = currentVoxels();
        EXPECT_EQ(after, expected);
        // Binder only in pore; the smallest aim only near the contact line
        // x = 16, y = 10.5 (more reaches the corners at the box faces).
        std::uint64_t binder = 0;
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 22; ++y)
                for (int x = 0; x < 32; ++x) {
                    // x runs fastest, then y, then z: voxel (1, 1, 1) has index (22 + 1) * 32 + 1
                    // = 737.
                    const std::size_t i = (std::size_t(z) * 22 + y) * 32 + x;
                    if (after.values[i] != 3)
                        continue;
                    ++binder;
                    ASSERT_EQ(before.values[i], 0);
                    if (aim == 1.0) {
                        // With the strict limit, x may run from 11 to 20 and y from 6 to 14.
                        EXPECT_LT(std::abs(x + 0.5 - 16.0), 5.0);
                        EXPECT_LT(std::abs(y + 0.5 - 10.5), 5.0);
                    }
                }
        EXPECT_GT(binder, 0u);
        // The field still holds the aim after the run, not the percentage that the growth reached.
        EXPECT_DOUBLE_EQ(cmd.solidVolumePercentage, aim);
        EXPECT_EQ(TS::instance().getVG()->voxelCount(3), binder);
    }
}

TEST_F(AddBinderCmdTest, AimFollowsTheCriterionAndNeverExceedsThePores)
{
    // 32 x 22 x 20 voxels of 1e-6 m; the pore fraction is phi.
    putStructure(32, 22, 20, touchingFibres);
    // Here phi is 548 / 704 = 0.778, so no aim may exceed 77.8 %.
    const double phi = double(TS::instance().getVG()->voxelCount(0)) / (32.0 * 22 * 20);
    const struct
    {
        const char* criterion;
        double svp, wp, grammage, rhoM, rhoB;
        double expected;
    } cases[] = {
        {"SolidVolumePercentage", 10, 0, 0, 1, 1, 10},
        // w (1 - phi) rhoM / ((1 - w/100) rhoB)
        {"WeightPercentage", 0, 20, 0, 1, 2.7, 20 * (1 - phi) / (0.8 * 2.7)},
        {"WeightPercentage", 0, 100, 0, 1, 2.7, 100 * phi},
        // 100 g / (Lz rhoB 1e6) with Lz = 2e-5 m.
        {"Grammage", 0, 0, 10, 1, 2.7, 100.0 * 10 / (2e-5 * 2.7 * 1e6)},
        {"Grammage", 0, 0, 1000, 1, 2.7, 100 * phi},
    };
    // Worked through: 20 % by weight gives 20 * 0.2216 / 2.16 = 2.05 % by volume, and a grammage
    // of 10 gives 1000 / 54 = 18.5 %. A grammage of 1000 would give 1852 % and a weight of 100 %
    // divides by zero; both end at the pore fraction.
    for (const auto& c : cases) {
        // The fields are set directly and aimPercentage is called without a run, so no parameter
        // check comes in between and the structure stays as it is for the next case.
        AddBinderCmd cmd(QStringLiteral("Psammel"));
        cmd.stoppingCriterion = QString::fromLatin1(c.criterion);
        cmd.solidVolumePercentage = c.svp;
        cmd.weightPercentage = c.wp;
        cmd.grammage = c.grammage;
        cmd.materialDensity = c.rhoM;
        cmd.binderDensity = c.rhoB;
        EXPECT_NEAR(cmd.aimPercentage(), c.expected, 1e-9 * c.expected) << c.criterion << ' ' << c.wp;
        // The thickness is not set by the test: 20 layers of 1e-6 m have to come from the current
        // structure.
        EXPECT_DOUBLE_EQ(cmd.lengthZ, 2e-5);
    }
    // Without any solid a weight percentage of 100 still asks for the whole
    // pore space, not for 0 times infinity.
    putStructure(4, 4, 4, [](int, int, int) { return 0; });
    AddBinderCmd allPore(QStringLiteral("Psammel"));
    allPore.stoppingCriterion = QStringLiteral("WeightPercentage");
    allPore.weightPercentage = 100;
    allPore.materialDensity = 1;
    allPore.binderDensity = 2.7;
    EXPECT_DOUBLE_EQ(allPore.aimPercentage(), 100.0);
    // The all-pore box replaced the fibres. The same pattern in the same box makes phi valid again
    // for the check below.
    putStructure(32, 22, 20, touchingFibres);
    // The test variant's weight aim lacks the 1 / (1 - w/100).
    AddBinderTestCmd variant;
    SettingsMap map;
    map.readString(QStringLiteral("StoppingCriterion WeightPercentage\nWeightPercentage 20\nMaterialDensity 1\n"
                                  "BinderDensity 2.7\nBinderMaterial 3\nBinderAnisotropy 1\n"));
    variant.readParameters(map);
    ASSERT_TRUE(variant.checkPreconditions());
    ASSERT_TRUE(variant.run());
    // The run leaves the converted aim in solidVolumePercentage: 20 * 0.2216 / 2.7 = 1.64 %,
    // against 2.05 % for AddBinderCmd.
    EXPECT_NEAR(variant.solidVolumePercentage, 20 * (1 - phi) / 2.7, 1e-9);
}

TEST_F(AddBinderCmdTest, EdgeCasesLeaveTheStructureOrFail)
{
    // An empty error means that the command must succeed and still change nothing. With aim 0 the
    // start value 0 already meets the tolerance, so no radius is tried and no binder is set.
    const struct
    {
        const char* label;
        Pattern pattern;
        const char* map;
        const char* error;
    } cases[] = {
        {"aim 0", touchingFibres, "StoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 0\n", ""},
        // Every pore voxel touches the solid: hi = 1, no bisection step.
        {"narrow pores", [](int x, int, int) { return x % 2; },
         "StoppingCriterion svp\nSolidVolumePercentage 5\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        putStructure(12, 10, 6, c.pattern);
        const Voxels before = currentVoxels();
        AddBinderCmd cmd(QStringLiteral("Morvane"));
        EXPECT_EQ(runCommand(cmd, QString::fromLatin1(kBinderByID) + QString::fromLatin1(c.map)).toStdString(),
                  c.error);
        EXPECT_EQ(currentVoxels(), before);
    }
    // ID 0 of a solid material: pore voxels by ID, but no pore space.
    ConstituentMaterial solid;
    // Pore space is decided by the material, not by ID 0 itself, so a solid in that slot leaves
    // nothing to fill.
    solid.setManualSolid();
    TS::instance().setConstituentMaterial(0, solid);
    putStructure(12, 10, 6, touchingFibres);
    const Voxels before = currentVoxels();
    AddBinderCmd cmd(QStringLiteral("Morvane"));
    // The expected text begins with "run failed: ", unlike the messages in
    // ChecksRefuseWithTheirMessages: the parameters are valid, and only the growth finds that
    // there is no pore.
    EXPECT_EQ(runCommand(cmd, QString::fromLatin1(kBinderByID) +
                                  QStringLiteral("StoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 5\n")),
              QStringLiteral("run failed: No pores to place the binder!"));
    EXPECT_EQ(currentVoxels(), before);
}

TEST_F(AddBinderCmdTest, CancelledGrowthLeavesTheStructure)
{
    putStructure(32, 22, 4, touchingFibres);
    const Voxels before = currentVoxels();
    const QString map = QString::fromLatin1(kBinderByID) +
                        QStringLiteral("StoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 3\n");
    AddBinderCmd cancelled(QStringLiteral("Morvane"));
    EXPECT_EQ(runCancelled(cancelled, map), QStringLiteral("cancelled: Cancelled."));
    // A cancel must not leave part of the binder behind; the comparison covers the whole grid.
    EXPECT_EQ(currentVoxels(), before);
    // The next task starts with the flag cleared and adds the binder.
    AddBinderCmd again(QStringLiteral("Morvane"));
    ASSERT_EQ(runCommand(again, map), QString());
    EXPECT_GT(TS::instance().getVG()->voxelCount(3), 0);
}

TEST_F(AddBinderCmdTest, ChecksRefuseWithTheirMessages)
{
    putStructure(6, 6, 6, touchingFibres);
    // Each row breaks one rule under its criterion. The lower-case "grammage" has to be accepted
    // as a criterion, as the message expected there is about the value.
    const struct
    {
        const char* map;
        const char* message;
    } cases[] = {
        {"StoppingCriterion Volume\n",
         "The stopping criterion must be 'SolidVolumePercentage', 'WeightPercentage' or 'Grammage'."},
        {"StoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 101\n",
         "The solid volume percentage must be in the range from 0 to 100."},
        {"StoppingCriterion WeightPercentage\nWeightPercentage -1\nMaterialDensity 1\nBinderDensity 1\n",
         "The weight percentage must be in the range from 0 to 100."},
        {"StoppingCriterion WeightPercentage\nWeightPercentage 5\nMaterialDensity 0\nBinderDensity 1\n",
         "The material density has to be larger than 0."},
        {"StoppingCriterion WeightPercentage\nWeightPercentage 5\nMaterialDensity 1\nBinderDensity 0\n",
         "The binder density has to be larger than 0."},
        {"StoppingCriterion grammage\nGrammage -1\nBinderDensity 1\n", "A negative grammage is not allowed."},
        {"StoppingCriterion Grammage\nGrammage 1\nBinderDensity 0\n", "The binder density has to be larger than 0."},
    };
    for (const auto& c : cases) {
        AddBinderCmd cmd(QStringLiteral("Nemavo"));
        EXPECT_EQ(runCommand(cmd, QString::fromLatin1(kBinderByID) + QString::fromLatin1(c.map)).toStdString(),
                  c.message);
    }
    // This map does without kBinderByID, which would already bring a valid MaterialMode.
    AddBinderCmd mode(QStringLiteral("Nemavo"));
    EXPECT_EQ(runCommand(mode, QStringLiteral("MaterialMode Colour\nStoppingCriterion Grammage\nGrammage 1\n"
                                              "BinderDensity 1\n"))
                  .toStdString(),
              "The 'MaterialMode' must be 'Material' or 'MaterialID'.");
    TS::instance().deleteVG();
    AddBinderCmd none(QStringLiteral("Morvane"));
    EXPECT_FALSE(none.checkPreconditions());
    EXPECT_EQ(none.getErrorMessage(), QStringLiteral("You need a structure in memory to add binder."));
    AddBinderTestCmd variant;
    EXPECT_FALSE(variant.checkPreconditions());
    // With a structure present again, only the anisotropy is left to refuse.
    putStructure(6, 6, 6, touchingFibres);
    variant.anisotropy = 0;
    EXPECT_FALSE(variant.checkPreconditions());
    EXPECT_EQ(variant.getErrorMessage(), QStringLiteral("The binder anisotropy must be at least 1."));
}

TEST_F(AddBinderCmdTest, ParameterSetsOfOlderReleasesAndTheMaterialMode)
{
    putStructure(32, 22, 4, touchingFibres);
    AddBinderCmd chartane(QStringLiteral("Chartane"));
    SettingsMap old;
    old.readString(QStringLiteral("StoppingCriterion svp\nSolidVolumePercentage 4\nDensity 1500\nColor 6\n"));
    // The release has to be set before the parameters are read, because it decides how old keys
    // are understood.
    chartane.setRelease(Release2013);
    chartane.readParameters(old);
    EXPECT_EQ(chartane.stoppingCriterion, QStringLiteral("SolidVolumePercentage"));
    // The single old Density serves binder and material alike and is divided by 1000: 1500 becomes
    // 1.5. The BinderWeight and FiberWeight of the older set below are taken over unscaled.
    EXPECT_DOUBLE_EQ(chartane.binderDensity, 1.5);
    EXPECT_DOUBLE_EQ(chartane.materialDensity, 1.5);
    EXPECT_EQ(chartane.binderMaterialId, 6);
    EXPECT_EQ(chartane.materialMode, QStringLiteral("MaterialID"));
    EXPECT_EQ(chartane.name(), QStringLiteral("Chartane:AddBinder"));

    // A 2014 block names the binder's ID under BinderMaterial.
    AddBinderCmd of2014(QStringLiteral("Nemavo"));
    SettingsMap block2014;
    block2014.readString(QStringLiteral("StoppingCriterion SVP\nSolidVolumePercentage 4\nBinderMaterial 7\n"));
    of2014.setRelease(Release2014);
    of2014.readParameters(block2014);
    EXPECT_EQ(of2014.materialMode, QStringLiteral("MaterialID"));
    EXPECT_EQ(of2014.binderMaterialId, 7);
    EXPECT_EQ(of2014.stoppingCriterion, QStringLiteral("SolidVolumePercentage"));
    // The block names only an ID, so the material is filled in as a manual solid.
    EXPECT_EQ(of2014.binderMaterial.solidName, QStringLiteral("Manual"));

    AddBinderCmd morvane(QStringLiteral("Morvane"));
    SettingsMap older;
    older.readString(QStringLiteral("DesiredWeightPercentage 12\nBinderWeight 2\nFiberWeight 3\nBinderColor 5\n"));
    morvane.setRelease(Release2012R2);
    morvane.readParameters(older);
    // The older set has no StoppingCriterion; the weight criterion has to follow from its
    // DesiredWeightPercentage.
    EXPECT_EQ(morvane.stoppingCriterion, QStringLiteral("WeightPercentage"));
    EXPECT_DOUBLE_EQ(morvane.weightPercentage, 12);
    EXPECT_DOUBLE_EQ(morvane.binderDensity, 2);
    EXPECT_DOUBLE_EQ(morvane.materialDensity, 3);
    EXPECT_EQ(morvane.binderMaterialId, 5);

    // IDs 0 and 1 in use: the binder material takes the first free ID and
    // is stored for it.
    AddBinderCmd byMaterial(QStringLiteral("Morvane"));
    ASSERT_EQ(runCommand(byMaterial, QStringLiteral("MaterialMode Material\n"
                                                    "BinderMaterial:Name Manual\nBinderMaterial:Type Solid\n"
                                                    "BinderMaterial:Information Binder\n"
                                                    "StoppingCriterion SolidVolumePercentage\n"
                                                    "SolidVolumePercentage 2\n")),
              QString());
    EXPECT_EQ(byMaterial.binderMaterialId, 2);
    EXPECT_GT(TS::instance().getVG()->voxelCount(2), 0u);
    EXPECT_EQ(TS::instance().getConstituentMaterial(2).information, QStringLiteral("Binder"));
    SettingsMap written;
    byMaterial.writeParameters(written);
    EXPECT_EQ(written.getString(QStringLiteral("MaterialMode")), QStringLiteral("Material"));
    // In Material mode the ID is found from the structure at run time, so the written parameters
    // carry the material and leave out the 2 chosen here.
    EXPECT_FALSE(written.contains(QStringLiteral("BinderMaterialID")));
}

TEST_F(AddBinderCmdTest, CavitiesStayEmptyAndObjectsStayNotMatching)
{
    // A hollow sphere (cavity radius 5 voxels) beside a solid slab.
    putStructure(24, 24, 24, [](int x, int, int) { return x < 3 ? 1 : 0; });
    // The domain is copied, so it does not depend on the structure that voxelizeAsCurrent puts in
    // place.
    const Domain domain = *TS::instance().getDomain();
    HollowSphereTAD shell(Vec3<double>(12e-6, 12e-6, 12e-6), 7e-6, 5e-6);
    // The geometry gets a plain pointer to shell, which is declared first and therefore outlives
    // it.
    TadGeometry geometry(domain, {1}, std::vector<const BaseTAD*>{&shell});
    QString error;
    ASSERT_TRUE(geometry.voxelizeAsCurrent(true, error)) << error.toStdString();
    ASSERT_EQ(TS::instance().getTADState(), 0);
    // Read before the command runs, so that the centre can be compared with its former value,
    // whichever ID the cavity has.
    const int centre = TS::instance().getVG()->get(12, 12, 12);
    AddBinderCmd cmd(QStringLiteral("Morvane"));
    ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kBinderByID) +
                                  QStringLiteral("StoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 30\n")),
              QString());
    const VG& vg = *TS::instance().getVG();
    EXPECT_GT(vg.voxelCount(3), 0u);
    // The cube reaches 3.5 voxels from the centre along an axis and 6.06 at its far corner. That
    // is beyond the cavity radius 5 but within the outer radius 7, so its voxels are cavity or
    // shell, and neither may turn into binder.
    for (int z = 9; z < 16; ++z)
        for (int y = 9; y < 16; ++y)
            for (int x = 9; x < 16; ++x)
                ASSERT_NE(vg.get(x, y, z), 3) << x << ' ' << y << ' ' << z;
    EXPECT_EQ(vg.get(12, 12, 12), centre);
    // The state moves from 0 to 1 because the grid now holds binder that the object list does not
    // describe; the list itself keeps its one sphere.
    EXPECT_EQ(TS::instance().getTADState(), 1);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 1u);
}

TEST_F(AddBinderCmdTest, AnisotropicVariantReplacesOnlyPore)
{
    for (const int a : {1, 3}) {
        SCOPED_TRACE(a);
        putStructure(32, 22, 4, touchingFibres);
        const Voxels before = currentVoxels();
        AddBinderTestCmd cmd;
        ASSERT_EQ(runCommand(cmd, QStringLiteral("StoppingCriterion SolidVolumePercentage\nSolidVolumePercentage 3\n"
                                                 "BinderMaterial 4\nBinderAnisotropy %1\n")
                                      .arg(a)),
                  QString());
        const Voxels after = currentVoxels();
        std::uint64_t binder = 0;
        for (std::size_t i = 0; i < after.values.size(); ++i) {
            if (after.values[i] == 4) {
                ++binder;
                ASSERT_EQ(before.values[i], 0);
            } else {
                // Voxels that did not become binder must keep their ID, so neither fibre nor
                // remaining pore may change.
                ASSERT_EQ(after.values[i], before.values[i]);
            }
        }
        // Columns along z are alike, so the finer z grid changes nothing here.
        EXPECT_GT(binder, 0u);
        // Binder has to come in whole columns of four voxels; a remainder would mean that the
        // layers differ.
        EXPECT_EQ(binder % 4, 0u);
    }
}

TEST_F(AddBinderCmdTest, BuiltInDefaultsOfEveryModuleRunAsTheyStand)
{
    SettingsMap defaults;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    for (const char* word : {"Morvane", "Psammel", "Nemavo", "Chartane"}) {
        SCOPED_TRACE(word);
        putStructure(32, 22, 4, touchingFibres);
        AddBinderCmd cmd{QString::fromLatin1(word)};
        // The prefix, for example "Morvane:AddBinder", selects the block of this module in the
        // shared defaults. It is reset after reading so that the next module starts from the full
        // map.
        defaults.setPrefix(cmd.name());
        ASSERT_TRUE(cmd.readParameters(defaults));
        defaults.resetPrefix();
        EXPECT_EQ(cmd.materialMode, QStringLiteral("Material"));
        EXPECT_EQ(cmd.binderMaterial.information, QStringLiteral("Binder"));
        EXPECT_DOUBLE_EQ(cmd.binderDensity, 2.70009);
        // The parameters come from the defaults map rather than from text, so the checks and the
        // run are called here one by one, in that order.
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        // 10 % of the volume, within the 5 % the bisection aims at or where
        // its interval closed.
        const double binder = 100.0 * TS::instance().getVG()->voxelCount(2) / (32.0 * 22 * 4);
        // The fibres use IDs 0 and 1, so the binder material lands on ID 2. The lower limit is
        // wide because a closed interval may end the bisection well below the aim.
        EXPECT_GT(binder, 5.0);
        EXPECT_LT(binder, 10.5);
    }
}

}  // namespace
}  // namespace tessaro
