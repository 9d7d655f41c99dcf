/*
 * Runs the object editing commands against the structure held by TS and checks the objects, voxel
 * counts, material IDs and error texts they leave behind. The fixture puts a known sample in place
 * before each test, and a test can replace it with its own objects through install. Parameters go
 * in as a SettingsMap, mostly through readCheckRun, and the result is read back from TS. Because
 * TS is shared, a run changes what the next block sees, so blocks that need the starting state
 * again reinstall it. Refused commands are checked by comparing the structure hash with one taken
 * beforehand.
 */
#include "generators/objectediting/commands/ChangeTadMaterialCmd.h"
#include "generators/objectediting/commands/CoarsenFibersCmd.h"
#include "generators/objectediting/commands/CutFibersToWorldCmd.h"
#include "generators/objectediting/commands/DeleteTadCmd.h"
#include "generators/objectediting/commands/EditDomainCmd.h"
#include "generators/objectediting/commands/ExposePeriodicCopiesCmd.h"
#include "generators/objectediting/commands/PeriodicDomainCopiesCmd.h"
#include "generators/objectediting/commands/RemoveTadOverlapCmd.h"
#include "generators/objectediting/commands/RotateTadCmd.h"
#include "generators/objectediting/commands/ScaleTadCmd.h"
#include "generators/objectediting/commands/ShiftTadCmd.h"

#include "app/core/TS.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tessaro {
namespace {

using V = Vec3<double>;

// Returns the base pointer so the result can go straight into an object list. The default radius
// of 1.2 makes a rod 2.4 voxels thick in the domain that install builds.
std::unique_ptr<BaseTAD> fibre(V a, V b, double r = 1.2)
{
    return std::make_unique<FiniteFiberTAD>(a, b, 0, 0, std::make_unique<CircularFiberProfile>(r));
}

// Installs the objects, voxelized into a 20 x 12 x 12 domain of voxel length 1.
void install(std::vector<std::unique_ptr<BaseTAD>> list, std::vector<int> ids, bool periodicX = false)
{
    Domain d;
    // Only x can be made periodic here; y and z stay closed. The box therefore spans 0 to 20 in x
    // and 0 to 12 in y and z.
    d.setByVoxelNumber(V(0, 0, 0), 20, 12, 12, 1.0, {periodicX, false, false});
    // Entry i of the IDs belongs to object i of the list, so callers must pass both in the same
    // order and with equal length.
    TadGeometry g(d, std::move(ids), list);
    QString error;
    // A failed ASSERT leaves only this helper, not the calling test body. When it fails during
    // SetUp, googletest skips the test body.
    ASSERT_TRUE(g.voxelizeAsCurrent(false, error)) << error.toStdString();
}

// Two spheres (IDs 1, 2) and a fibre along x (ID 3).
void installSample()
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(V(4.3, 6.1, 6.2), 2.1));
    list.push_back(std::make_unique<SphereTAD>(V(14.3, 6.1, 6.2), 2.1));
    // The rod's axis lies about 4.8 from the spheres' centres in the y-z plane, more than 2.1 +
    // 1.2, so no two sample objects touch and each material's voxel count belongs to one object.
    list.push_back(fibre(V(2.2, 2.3, 9.1), V(17.8, 2.3, 9.1)));
    install(std::move(list), {1, 2, 3});
}

// Counts in the structure current at the time of the call. A baseline must therefore be taken
// before the command under test runs.
std::uint64_t count(int material)
{
    return TS::instance().getVG()->voxelCount(material);
}

// Takes the command through the full sequence and stops at the first step that returns false, so a
// refused command never reaches run. The result doesn't tell which step refused; the tests tell by
// the message.
bool readCheckRun(Cmd& cmd, SettingsMap& map, QString& error)
{
    const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    // Read on success as well, so a reused error string doesn't keep the text of an earlier
    // command.
    error = cmd.getErrorMessage();
    return ok;
}

// Gives each test the sample as its starting point, whatever the previous test left in the shared
// TS.
class ObjectEditCmdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host is installed before the sample, so it is already in place when the first
        // structure is voxelized.
        ConstituentMaterialsHost::install(&TS::instance());
        installSample();
    }
    void TearDown() override { ConstituentMaterialsHost::install(nullptr); }
};

// One row per command. The name only labels failures, while the two messages are the exact texts
// expected for the two refused states.
struct Refusals
{
    const char* name;
    // The lambdas return pointers to different command types, which std::function converts to
    // Cmd*. The caller owns the new object and wraps it in a unique_ptr.
    std::function<Cmd*()> make;
    const char* none;
    const char* notMatching;
};

// Every command refuses objects that are missing or no longer match the
// structure, before it changes anything.
TEST_F(ObjectEditCmdsTest, StateRefusals)
{
    const char* const notMatching = "TAD data must match VG to do this (green dot).";
    const Refusals cases[] = {
        {"shift", [] { return new ShiftTadCmd; }, "No TAD data in memory to shift.", notMatching},
        {"rotate", [] { return new RotateTadCmd; }, "No TAD data in memory to rotate.", notMatching},
        {"scale", [] { return new ScaleTadCmd; }, "No TAD data in memory to scale.", notMatching},
        {"delete", [] { return new DeleteTadCmd; }, "No TAD data in memory to delete.", notMatching},
        {"material", [] { return new ChangeTadMaterialCmd; }, "No TAD data in memory to delete.", notMatching},
        {"domain", [] { return new EditDomainCmd; }, "No TAD data in memory to edit.", notMatching},
        {"overlap", [] { return new RemoveTadOverlapCmd; }, "No TAD in memory.",
         "TAD must match VG to do this (green dot)."},
        {"copies", [] { return new PeriodicDomainCopiesCmd; }, "No TAD data in memory.", notMatching},
    };
    TS& core = TS::instance();
    for (const auto& c : cases) {
        // State 1 stands for objects that no longer match the structure and state 2 for no usable
        // objects; a successful run leaves state 0.
        for (int state : {1, 2}) {
            // The previous pass left the state at 1 or 2, so the sample is installed again to
            // start from matching objects.
            installSample();
            {
                const std::vector<BaseTAD*> objects = core.getTADObjects();
                TadGeometry copy(*core.getDomain(), core.getTADMaterialIDs(),
                                 std::vector<const BaseTAD*>(objects.begin(), objects.end()));
                // Puts the same objects back under the state being tested, without voxelizing them
                // again.
                copy.setAsCurrent(state, nullptr);
            }
            std::unique_ptr<Cmd> cmd(c.make());
            // Only the preconditions are asked, with no parameters read, so the refusal can't come
            // from a bad parameter.
            EXPECT_FALSE(cmd->checkPreconditions()) << c.name << state;
            EXPECT_EQ(cmd->getErrorMessage(), QString::fromLatin1(state == 1 ? c.notMatching : c.none))
                << c.name << state;
        }
    }
    // Exposing accepts objects that no longer match.
    {
        // Works on what the last pass of the loop left and sets state 1, the state that the
        // commands in the table refuse.
        const std::vector<BaseTAD*> objects = core.getTADObjects();
        TadGeometry copy(*core.getDomain(), core.getTADMaterialIDs(),
                         std::vector<const BaseTAD*>(objects.begin(), objects.end()));
        copy.setAsCurrent(1, nullptr);
    }
    ExposePeriodicCopiesCmd expose;
    EXPECT_TRUE(expose.checkPreconditions());
    // From here on TS holds no objects, which the three remaining refusals rely on. The same
    // expose command is asked again, so its preconditions must follow the current state rather
    // than an earlier answer.
    core.clearTAD();
    EXPECT_FALSE(expose.checkPreconditions());
    EXPECT_EQ(expose.getErrorMessage(),
              QStringLiteral("No analytic data (TAD) in memory. Expose periodic objects is not possible."));
    CutFibersToWorldCmd cut;
    EXPECT_FALSE(cut.checkPreconditions());
    EXPECT_EQ(cut.getErrorMessage(), QStringLiteral("No analytic data (TAD) in memory."));
    CoarsenFibersCmd coarsen;
    EXPECT_FALSE(coarsen.checkPreconditions());
    EXPECT_EQ(coarsen.getErrorMessage(), QStringLiteral("No analytic data (TAD) in memory to coarsen."));
}

TEST_F(ObjectEditCmdsTest, ShiftRotateAndScaleMoveEveryObject)
{
    TS& core = TS::instance();
    // Baselines from the untouched sample. They stay valid for later blocks because installSample
    // rebuilds the same objects.
    const std::uint64_t sphere = count(1);
    const std::uint64_t rod = count(3);
    {
        SettingsMap map;
        map.put(QStringLiteral("ShiftVector"), V(1, -0.5, 0.25));
        ShiftTadCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        // The three checks take a different object and axis each: 4.3 + 1 = 5.3, 6.1 - 0.5 = 5.6
        // and 9.1 + 0.25 = 9.35. Together they show that the whole vector is applied and no object
        // is left out.
        EXPECT_DOUBLE_EQ(core.getTADObjects()[0]->position().x, 5.3);
        EXPECT_DOUBLE_EQ(core.getTADObjects()[1]->position().y, 5.6);
        EXPECT_DOUBLE_EQ(core.getTADObjects()[2]->position().z, 9.35);
        // Moving the objects must not resize the grid, and state 0 means the objects match the
        // structure again.
        EXPECT_EQ(core.getVG()->nx(), 20);
        EXPECT_EQ(core.getTADState(), 0);
    }
    {
        // Theta 90 turns about x through the centre (10, 6, 6): the fibre
        // along x stays along x, at y = 6 - (9.35 - 6), z = 6 + (1.8 - 6).
        installSample();
        SettingsMap map;
        // Only Theta is given. The expected positions hold only if the absent Phi and Psi act as
        // zero.
        map.put(QStringLiteral("Theta"), 90.0);
        RotateTadCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        const auto& f = dynamic_cast<const FiniteFiberTAD&>(*core.getTADObjects()[2]);
        // The freshly installed rod has y 2.3 and z 9.1, so the turn gives y = 6 - 3.1 = 2.9 and z
        // = 6 - 3.7 = 2.3.
        EXPECT_NEAR(f.getStartPoint().y, 6 - (9.1 - 6), 1e-12);
        EXPECT_NEAR(f.getStartPoint().z, 6 + (2.3 - 6), 1e-12);
        EXPECT_NEAR(f.getEndPoint().x, 17.8, 1e-12);
        // A quarter turn about the centre maps the 12 x 12 cross-section onto itself, so the
        // sphere covers exactly as many voxels as before.
        EXPECT_EQ(count(1), sphere);
    }
    {
        // Phi 0, Theta 90 turns a fibre along y into z.
        std::vector<std::unique_ptr<BaseTAD>> list;
        // The ends lie 4 below and 3 above the centre in y, so the sense of the turn shows: the
        // expected z values are 2 and 9, while a turn the other way would give 10 and 3.
        list.push_back(fibre(V(10, 2, 6), V(10, 9, 6)));
        install(std::move(list), {4});
        SettingsMap map;
        map.put(QStringLiteral("Phi"), 0.0);
        map.put(QStringLiteral("Theta"), 90.0);
        map.put(QStringLiteral("Psi"), 0.0);
        RotateTadCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        const auto& f = dynamic_cast<const FiniteFiberTAD&>(*core.getTADObjects()[0]);
        EXPECT_NEAR(f.getStartPoint().z, 2, 1e-12);
        EXPECT_NEAR(f.getEndPoint().z, 9, 1e-12);
        EXPECT_NEAR(f.getEndPoint().y, 6, 1e-12);
    }
    {
        // Phi turns about z after Theta about x: R = Rz(Phi) Rx(Theta), about
        // the centre (10, 6, 6).
        const struct
        {
            double phi, theta;
            V from, to, start, end;
        } turns[] = {
            {90.0, 0.0, V(7, 6, 6), V(13, 6, 6), V(10, 3, 6), V(10, 9, 6)},
            {90.0, 90.0, V(10, 6, 3), V(10, 6, 9), V(7, 6, 6), V(13, 6, 6)},
        };
        // The second row fixes the order of the turns. Theta first takes the z offset -3 to y
        // offset +3, and Phi then takes that to x offset -3, giving (7, 6, 6). With Phi first, the
        // fibre along z would not change and would end up along y instead.
        for (const auto& t : turns) {
            std::vector<std::unique_ptr<BaseTAD>> list;
            list.push_back(fibre(t.from, t.to));
            install(std::move(list), {4});
            SettingsMap map;
            map.put(QStringLiteral("Phi"), t.phi);
            map.put(QStringLiteral("Theta"), t.theta);
            map.put(QStringLiteral("Psi"), 0.0);
            RotateTadCmd cmd;
            QString error;
            ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
            const auto& f = dynamic_cast<const FiniteFiberTAD&>(*core.getTADObjects()[0]);
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(f.getStartPoint()[a], t.start[a], 1e-12) << t.theta << " " << a;
                EXPECT_NEAR(f.getEndPoint()[a], t.end[a], 1e-12) << t.theta << " " << a;
            }
        }
    }
    {
        installSample();
        SettingsMap map;
        map.put(QStringLiteral("ScalingFactor"), 2.0);
        ScaleTadCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        // The radius doubles from 2.1 to 4.2 while the centre stays at x = 4.3, so an object is
        // scaled about its own centre and not about the domain's.
        EXPECT_DOUBLE_EQ(core.getTADObjects()[0]->radius(), 4.2);
        EXPECT_DOUBLE_EQ(core.getTADObjects()[0]->position().x, 4.3);
        // Twice the radius means about eight times the volume. The bound of 6 leaves room for
        // voxel rounding and for voxels lost where the enlarged objects overlap.
        EXPECT_GT(count(1), 6 * sphere);
        EXPECT_NE(count(3), rod);
    }
}

// A factor of 0 or below, or one that is not finite, would empty or wreck
// the structure and still report success: it is refused and the structure
// kept. A missing factor reads as the built-in 1.
TEST_F(ObjectEditCmdsTest, ScalingFactorsMustBePositiveAndFiniteAndDefaultToOne)
{
    const std::uint32_t hash = TS::instance().getStructureHash();
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for "zero or below" would let it through.
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SettingsMap map;
        map.put(QStringLiteral("ScalingFactor"), bad);
        ScaleTadCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << bad;
        EXPECT_EQ(error, QStringLiteral("The 'ScalingFactor' must be a positive number.")) << bad;
    }
    // One comparison after the loop is enough, since none of the four refusals may change the
    // structure.
    EXPECT_EQ(TS::instance().getStructureHash(), hash);

    SettingsMap empty;
    ScaleTadCmd missing;
    ASSERT_TRUE(missing.readParameters(empty));
    SettingsMap written;
    missing.writeParameters(written);
    // The fallback of 0.0 differs from the expected 1.0, so a key that was never written would
    // fail here instead of passing as the default.
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("ScalingFactor"), 0.0), 1.0);
}

TEST_F(ObjectEditCmdsTest, ObjectsThatCannotMoveStopEveryMove)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(V(4.3, 6.1, 6.2), 2.1));
    // The surface object is the one that can't be moved. It comes second, so a command that moved
    // objects one by one until it met a problem would already have moved the sphere.
    list.push_back(std::make_unique<SurfaceTAD>());
    install(std::move(list), {1, 2});
    const std::uint32_t hash = TS::instance().getStructureHash();
    const struct
    {
        // As in the refusal table above, each call hands over a new command that the loop must
        // own.
        std::function<Cmd*()> make;
        const char* key;
        const char* message;
    } cases[] = {
        {[] { return new ShiftTadCmd; }, "ShiftVector", "Not all objects in tad-data can be shifted.\n"},
        {[] { return new RotateTadCmd; }, "Phi", "Not all objects in tad-data can be rotated.\n"},
        {[] { return new ScaleTadCmd; }, "ScalingFactor", "Not all objects in tad-data can be scaled.\n"},
    };
    for (const auto& c : cases) {
        SettingsMap map;
        // Shifting takes a vector and the other two a number. The value 2.0 is valid both as an
        // angle and as a scaling factor, so the refusal must come from the objects.
        if (QLatin1String(c.key) == QLatin1String("ShiftVector"))
            map.put(QLatin1String(c.key), V(1, 0, 0));
        else
            map.put(QLatin1String(c.key), 2.0);
        std::unique_ptr<Cmd> cmd(c.make());
        QString error;
        EXPECT_FALSE(readCheckRun(*cmd, map, error)) << c.key;
        // The trailing line break is part of the message, because the comparison is exact.
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.key;
        EXPECT_EQ(TS::instance().getStructureHash(), hash) << c.key;
        // The sphere could have moved by itself, so its position is checked along with the hash.
        EXPECT_DOUBLE_EQ(TS::instance().getTADObjects()[0]->position().x, 4.3) << c.key;
    }
}

TEST_F(ObjectEditCmdsTest, DeleteByTypeIdAndMaterial)
{
    MaterialTable table;
    // IDs 1 and 3 get equal materials and ID 2 a different one, so deleting by material can hit
    // two objects that carry different IDs.
    table[1].setManualSolid();
    table[2].setPore();
    table[3].setManualSolid();
    const struct
    {
        const char* name;
        int release;
        // Values are given as text, even for switches and numbers, and the command has to convert
        // them. The key names depend on the release: 2014 reads "Material" as an ID, and 2013 uses
        // "Color" for it.
        std::vector<std::pair<const char*, QString>> keys;
        // The IDs left after the deletion, in their original order. In the union row the fibre
        // type removes 3 and the material ID removes 1, so 2 remains. Rows that select nothing
        // keep all three and still succeed.
        std::vector<int> ids;
    } cases[] = {
        {"type", Release2017, {{"DeleteType", "true"}, {"Type", "Sphere"}}, {3}},
        {"typeIsExact", Release2017, {{"DeleteType", "true"}, {"Type", "sphere"}}, {1, 2, 3}},
        {"union", Release2017, {{"DeleteType", "true"}, {"Type", "ShortCircularFiber"}, {"DeleteMaterialID", "true"},
                                {"MaterialID", "1"}}, {2}},
        {"allOff", Release2017, {}, {1, 2, 3}},
        {"material", Release2017, {{"DeleteMaterial", "true"}}, {2}},
        {"release2014", Release2014, {{"DeleteMaterial", "true"}, {"Material", "3"}}, {1, 2}},
        {"release2013", Release2013, {{"DeleteColor", "true"}, {"Color", "2"}}, {1, 3}},
    };
    for (const auto& c : cases) {
        // The previous row deleted objects, so each row starts again from the full sample.
        installSample();
        TS::instance().setConstituentMaterials(table);
        SettingsMap map;
        for (const auto& [key, value] : c.keys)
            map.put(QLatin1String(key), value);
        // A whole material is a block of keys rather than one value, so the row can't hold it and
        // the material writes itself under its prefix. It equals table entries 1 and 3, which
        // leaves only ID 2.
        if (QLatin1String(c.name) == QLatin1String("material")) {
            ConstituentMaterial solid;
            solid.setManualSolid();
            solid.write(map, QStringLiteral("Material"));
        }
        DeleteTadCmd cmd;
        // Must be set before the parameters are read, since the release decides which keys are
        // looked up.
        cmd.setRelease(c.release);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(TS::instance().getTADMaterialIDs(), c.ids) << c.name;
        EXPECT_EQ(TS::instance().getTADState(), 0) << c.name;
        // Checks the voxels as well as the ID list: a deleted object's material must vanish from
        // the grid, and a kept one must still be there.
        for (int id : {1, 2, 3}) {
            const bool kept = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ(count(id) > 0, kept) << c.name << id;
        }
    }
}

TEST_F(ObjectEditCmdsTest, ChangeMaterialRefusesIdsOutsideTheGrid)
{
    const std::uint32_t hash = TS::instance().getStructureHash();
    const std::uint64_t sphere = count(2);
    SettingsMap map;
    map.put(QStringLiteral("OldMaterial"), 2);
    // 16 is the first value above the allowed range of 0 to 15.
    map.put(QStringLiteral("NewMaterial"), 16);
    ChangeTadMaterialCmd refused;
    QString error;
    EXPECT_FALSE(readCheckRun(refused, map, error));
    EXPECT_EQ(error, QStringLiteral("The material must be in the range from 0 to 15."));
    EXPECT_EQ(TS::instance().getStructureHash(), hash);

    // 0 is the lower end of the range and is accepted. The object stays in the list with ID 0, so
    // the list keeps three entries while no voxel of material 2 remains.
    map.put(QStringLiteral("NewMaterial"), 0);
    ChangeTadMaterialCmd cmd;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(count(2), 0u);
    EXPECT_EQ(count(1), sphere);

    // Continues from the IDs {1, 0, 3} left above and uses the older key names, so only the last
    // entry changes, from 3 to 7.
    SettingsMap old;
    old.put(QStringLiteral("OldColor"), 3);
    old.put(QStringLiteral("NewColor"), 7);
    ChangeTadMaterialCmd oldCmd;
    oldCmd.setRelease(Release2013);
    ASSERT_TRUE(readCheckRun(oldCmd, old, error));
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1, 0, 7}));
}

TEST_F(ObjectEditCmdsTest, EditDomainRevoxelizesIntoTheNewDomain)
{
    TS& core = TS::instance();
    const std::uint64_t sphere = count(1);
    SettingsMap map;
    Domain larger;
    // Same origin and voxel length as before, only longer in x and z. The objects keep their
    // coordinates, and the sphere must cover the same number of voxels.
    larger.setByVoxelNumber(V(0, 0, 0), 30, 12, 14, 1.0, {false, false, false});
    ConstituentMaterial matrix;
    matrix.setManualSolid();
    matrix.solidName = QStringLiteral("Resin");
    larger.setMatrixMaterial(matrix);
    larger.write(map, Release2017, QStringLiteral("automatic"));
    // Makes sure material 0 differs beforehand; otherwise the check after the run would pass
    // without the command doing anything.
    ASSERT_FALSE(core.getConstituentMaterial(0) == matrix);
    EditDomainCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    // The domain's matrix material becomes material 0 of the structure.
    EXPECT_TRUE(core.getConstituentMaterial(0) == matrix);
    // The grid and the domain are read from TS separately, so both are checked to have taken the
    // new size.
    EXPECT_EQ(core.getVG()->nx(), 30);
    EXPECT_EQ(core.getVG()->nz(), 14);
    EXPECT_EQ(core.getDomain()->getNX(), 30);
    EXPECT_EQ(core.getTADObjects().size(), 3u);
    EXPECT_DOUBLE_EQ(core.getTADObjects()[1]->position().x, 14.3);
    EXPECT_EQ(count(1), sphere);
    EXPECT_EQ(core.getTADState(), 0);

    // A cancelled voxelization keeps structure, objects and domain, yet the
    // matrix material is stored as material 0 all the same.
    const std::uint32_t hash = core.getStructureHash();
    ConstituentMaterial pore;
    pore.setPore();
    Domain smaller;
    smaller.setByVoxelNumber(V(0, 0, 0), 20, 12, 14, 1.0, {false, false, false});
    smaller.setMatrixMaterial(pore);
    SettingsMap cancelMap;
    smaller.write(cancelMap, Release2017, QStringLiteral("automatic"));
    EditDomainCmd cancelled;
    // The steps are called by hand here because the cancel has to be requested between the checks
    // and run.
    ASSERT_TRUE(cancelled.readParameters(cancelMap) && cancelled.checkPreconditions());
    {
        const ProgressScope task(QStringLiteral("test"), 1);
        // Requested while the task is open and before run starts, so run finds the cancel already
        // pending.
        ProgressData::instance().requestCancel();
        EXPECT_FALSE(cancelled.run());
    }
    EXPECT_EQ(cancelled.getErrorMessage(), QStringLiteral("Cancelled."));
    // The hash stays equal although material 0 changes from solid to pore, so it can't stand in
    // for the material check below.
    EXPECT_EQ(core.getStructureHash(), hash);
    EXPECT_EQ(core.getDomain()->getNX(), 30);
    EXPECT_TRUE(core.getConstituentMaterial(0) == pore);

    // The built-in block's zero domain is refused before anything is stored.
    SettingsMap zero;
    zero.put(QStringLiteral("Domain:DomainMode"), QStringLiteral("VoxelNumber"));
    zero.put(QStringLiteral("Domain:NX"), 0);
    zero.put(QStringLiteral("Domain:VoxelLength"), 0.0);
    zero.put(QStringLiteral("Domain:OverlapMode"), QStringLiteral("OverlapMaterial"));
    EditDomainCmd refused;
    EXPECT_FALSE(readCheckRun(refused, zero, error));
    EXPECT_EQ(error, QStringLiteral("Domain dimensions must be larger than 0"));
    EXPECT_EQ(core.getStructureHash(), hash);
    EXPECT_EQ(core.getDomain()->getNX(), 30);
}

TEST_F(ObjectEditCmdsTest, CutFibresKeepsPiecesInsideThePeriodicDomain)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    // The fibre starts 4 outside the domain. In the periodic x direction of length 20, the part
    // from -4 to 0 belongs at 16 to 20, while the part from 0 to 6 stays where it is.
    list.push_back(fibre(V(-4, 6, 6), V(6, 6, 6)));
    list.push_back(std::make_unique<SphereTAD>(V(14, 6, 6), 2));
    install(std::move(list), {2, 5}, true);
    CutFibersToWorldCmd cmd;
    // Stays empty: the command runs here without any parameter.
    SettingsMap map;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    // Both pieces take the fibre's ID 2 and its place in the list, ahead of the sphere with ID 5.
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{2, 2, 5}));
    const auto objects = TS::instance().getTADObjects();
    const auto& inner = dynamic_cast<const FiniteFiberTAD&>(*objects[0]);
    const auto& outer = dynamic_cast<const FiniteFiberTAD&>(*objects[1]);
    EXPECT_DOUBLE_EQ(inner.getStartPoint().x, 16.0);
    EXPECT_DOUBLE_EQ(inner.getEndPoint().x, 20.0);
    EXPECT_DOUBLE_EQ(outer.getStartPoint().x, 0.0);
    EXPECT_DOUBLE_EQ(outer.getEndPoint().x, 6.0);
}

TEST_F(ObjectEditCmdsTest, PeriodicCopiesAndExposure)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    // The sphere reaches from x = -1 to 2, so it wraps over the periodic face and also covers
    // voxels near x = 20.
    list.push_back(std::make_unique<SphereTAD>(V(0.5, 6, 6), 1.5));
    // The point at x = 25 lies outside the domain on purpose; its position is checked after
    // exposing.
    list.push_back(std::make_unique<InfiniteFiberTAD>(V(25, 3, 3), V(1, 0, 0),
                                                      std::make_unique<CircularFiberProfile>(1.0)));
    install(std::move(list), {1, 2}, true);
    TS& core = TS::instance();
    const std::uint64_t fibreVoxels = count(2);
    {
        SettingsMap map;
        // Two copies are added to the original, so the domain becomes 3 x 20 = 60 voxels long and
        // the two objects become six.
        map.put(QStringLiteral("PeriodicCopiesX"), 2);
        map.put(QStringLiteral("PeriodicCopiesY"), -1);
        PeriodicDomainCopiesCmd refused;
        QString error;
        EXPECT_FALSE(readCheckRun(refused, map, error));
        EXPECT_EQ(error, QStringLiteral("The 'PeriodicCopiesY' must not be negative."));
        // The same map is used again with only the negative value corrected, so that value alone
        // caused the refusal.
        map.put(QStringLiteral("PeriodicCopiesY"), 0);
        PeriodicDomainCopiesCmd cmd;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        EXPECT_EQ(core.getVG()->nx(), 60);
        EXPECT_EQ(core.getTADObjects().size(), 6u);
        EXPECT_EQ(count(2), 3 * fibreVoxels);
    }
    // The copies changed the structure, so the first setup is rebuilt. The list comes from a
    // lambda because unique_ptrs can't be copied out of a braced list.
    install([] {
        std::vector<std::unique_ptr<BaseTAD>> l;
        l.push_back(std::make_unique<SphereTAD>(V(0.5, 6, 6), 1.5));
        l.push_back(std::make_unique<InfiniteFiberTAD>(V(25, 3, 3), V(1, 0, 0),
                                                       std::make_unique<CircularFiberProfile>(1.0)));
        return l;
    }(), {1, 2}, true);
    const std::uint64_t sphereVoxels = count(1);
    ExposePeriodicCopiesCmd cmd;
    SettingsMap map;
    QString error;
    {
        // Without a window the warning box is its console block.
        testing::LogCapture log;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        EXPECT_NE(log.text().find("\n** Warning **\n Periodic Copies Warning\n "
                                  "Cannot add periodic copies of infinite fibers.\n\n\n"),
                  std::string::npos)
            << log.text();
    }
    const auto objects = core.getTADObjects();
    // A wrong count must end the test here, because the checks below index up to the third object.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_DOUBLE_EQ(objects[0]->position().x, 0.5);
    // The image is the sphere moved by one period, 0.5 + 20 = 20.5. The infinite fibre gets no
    // image, but its point is brought into the domain, 25 - 20 = 5.
    EXPECT_DOUBLE_EQ(objects[1]->position().x, 20.5);
    EXPECT_DOUBLE_EQ(objects[2]->position().x, 5.0);
    // The images now stand for the wrapped parts, so x is no longer periodic.
    EXPECT_FALSE(core.getDomain()->periodic[0]);
    // The image carries what wrapped over the face before.
    EXPECT_EQ(count(1), sphereVoxels);
    EXPECT_EQ(count(2), fibreVoxels);
}

TEST_F(ObjectEditCmdsTest, CoarseningMergesStraightJoints)
{
    auto f = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1.0));
    // Four segments of length 4 lie end to end from x = 2 to 18. Each starts where the last one
    // ended, so every joint has an angle of 0, below the threshold of 1 set below.
    for (double x : {2.0, 6.0, 10.0, 14.0})
        f->addSegment(V(x, 6, 6), V(x + 4, 6, 6));
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::move(f));
    install(std::move(list), {4});
    const std::uint64_t before = count(4);
    SettingsMap map;
    map.put(QStringLiteral("UseThresholdAngle"), true);
    map.put(QStringLiteral("ThresholdAngle"), 1.0);
    CoarsenFibersCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const auto& fibre = dynamic_cast<const FiberChainTAD&>(*TS::instance().getTADObjects()[0]);
    // Joining straight segments doesn't change the shape, so the voxel count must stay exactly the
    // same.
    EXPECT_EQ(fibre.numberOfSegments(), 1);
    EXPECT_EQ(count(4), before);

    // Every key comes back with its own value, in the recorded order.
    map.put(QStringLiteral("ThresholdLength"), 2e-6);
    map.put(QStringLiteral("ThresholdTorsion"), 7.5);
    map.put(QStringLiteral("UseThresholdLength"), true);
    // The command object is reused only to read and write; it doesn't run again.
    // "UseThresholdTorsion" is left out of the map on purpose and must come back as false.
    ASSERT_TRUE(cmd.readParameters(map));
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // Torsion comes before length among the switches, unlike among the values above them.
    EXPECT_EQ(written.keys(false), (QStringList{"ThresholdAngle", "ThresholdLength", "ThresholdTorsion",
                                                "UseThresholdAngle", "UseThresholdTorsion", "UseThresholdLength"}));
    EXPECT_EQ(written.getDouble(QStringLiteral("ThresholdAngle")), 1.0);
    EXPECT_EQ(written.getDouble(QStringLiteral("ThresholdLength")), 2e-6);
    EXPECT_EQ(written.getDouble(QStringLiteral("ThresholdTorsion")), 7.5);
    EXPECT_TRUE(written.getBool(QStringLiteral("UseThresholdAngle")));
    EXPECT_FALSE(written.getBool(QStringLiteral("UseThresholdTorsion")));
    EXPECT_TRUE(written.getBool(QStringLiteral("UseThresholdLength")));
}

// The recorded block lists the thirteen keys in their fixed order; a block
// of a release before 2017 knows no isolation distance.
TEST_F(ObjectEditCmdsTest, RemoveOverlapWritesItsKeysInOrderAndOlderBlocksHaveNoIsolation)
{
    // The keys go in differently from the order expected back, so the written order has to come
    // from the command. "FiberShape" is accepted when reading but isn't among the written keys.
    SettingsMap block;
    block.put(QStringLiteral("RandomSeed"), 3);
    block.put(QStringLiteral("Iterations"), 50);
    block.put(QStringLiteral("SVPUnchanged"), 7);
    block.put(QStringLiteral("OverlapSVP"), 1.5);
    block.put(QStringLiteral("AllowShift"), true);
    block.put(QStringLiteral("AllowRotation"), false);
    block.put(QStringLiteral("AllowDeformation"), true);
    block.put(QStringLiteral("FiberShape"), true);
    block.put(QStringLiteral("ShiftDistance"), 4);
    block.put(QStringLiteral("NumberOfShifts"), 6);
    block.put(QStringLiteral("NumberOfRotations"), 9);
    block.put(QStringLiteral("MaximalAngle"), 45.0);
    block.put(QStringLiteral("UseIsolationDistance"), true);
    block.put(QStringLiteral("IsolationDistance"), 2e-6);

    RemoveTadOverlapCmd present;
    ASSERT_TRUE(present.readParameters(block));
    SettingsMap written;
    ASSERT_TRUE(present.writeParameters(written));
    EXPECT_EQ(written.keys(false),
              (QStringList{"RandomSeed", "Iterations", "AllowShift", "AllowDeformation", "AllowRotation",
                           "ShiftDistance", "NumberOfShifts", "NumberOfRotations", "OverlapSVP", "SVPUnchanged",
                           "MaximalAngle", "UseIsolationDistance", "IsolationDistance"}));
    EXPECT_EQ(written.getInt(QStringLiteral("SVPUnchanged")), 7);
    EXPECT_FALSE(written.getBool(QStringLiteral("AllowRotation")));
    EXPECT_TRUE(written.getBool(QStringLiteral("UseIsolationDistance")));
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("IsolationDistance")), 2e-6);

    RemoveTadOverlapCmd older;
    // The block still contains both isolation keys; with this release they must be ignored, while
    // other values such as the shift distance are still read.
    older.setRelease(Release2015);
    ASSERT_TRUE(older.readParameters(block));
    SettingsMap olderWritten;
    ASSERT_TRUE(older.writeParameters(olderWritten));
    EXPECT_FALSE(olderWritten.getBool(QStringLiteral("UseIsolationDistance")));
    EXPECT_EQ(olderWritten.getDouble(QStringLiteral("IsolationDistance")), 0.0);
    EXPECT_EQ(olderWritten.getInt(QStringLiteral("ShiftDistance")), 4);
}

TEST_F(ObjectEditCmdsTest, RemoveOverlapChecksAndRuns)
{
    // Each row spoils one value of a block that otherwise passes, so the expected message can be
    // traced to that key.
    const struct
    {
        const char* key;
        QString value;
        const char* message;
    } refusals[] = {
        {"ShiftDistance", "-1", "The shift distance in voxel is not allowed to be negative."},
        {"NumberOfRotations", "-1", "The number of rotations is not allowed to be negative."},
        {"NumberOfShifts", "-1", "The number of shifts is not allowed to be negative."},
        {"OverlapSVP", "100.5", "The stopping criterion 'OverlapSVP' must be in the range from 0.0 to 100.0."},
        {"MaximalAngle", "91", "The 'MaximalAngle' must be in the range from 0.0 to 90.0."},
        {"IsolationDistance", "-1e-6", "The 'IsolationDistance' must be positive."},
        {"AllowShift", "false", "One has to allow at least one of the options 'Shift', 'Rotation' or 'Deformation'."},
    };
    // Rotation and deformation are left out and so count as not allowed. That is why switching off
    // "AllowShift" alone leaves no allowed option. An isolation distance of 0 is accepted; only a
    // negative one is refused.
    auto defaults = [] {
        SettingsMap map;
        map.put(QStringLiteral("RandomSeed"), 3);
        map.put(QStringLiteral("Iterations"), 200);
        map.put(QStringLiteral("SVPUnchanged"), 20);
        map.put(QStringLiteral("OverlapSVP"), 0.0);
        map.put(QStringLiteral("AllowShift"), true);
        map.put(QStringLiteral("ShiftDistance"), 2);
        map.put(QStringLiteral("NumberOfShifts"), 10);
        map.put(QStringLiteral("NumberOfRotations"), 20);
        map.put(QStringLiteral("MaximalAngle"), 60.0);
        map.put(QStringLiteral("UseIsolationDistance"), true);
        map.put(QStringLiteral("IsolationDistance"), 0.0);
        return map;
    };
    const std::uint32_t hash = TS::instance().getStructureHash();
    for (const auto& r : refusals) {
        // A fresh block for each row, so a bad value from the previous row can't cause the
        // refusal.
        SettingsMap map = defaults();
        map.put(QLatin1String(r.key), r.value);
        // The angle row also allows deformation, so its limit is tested with that option in use.
        if (QLatin1String(r.key) == QLatin1String("MaximalAngle"))
            map.put(QStringLiteral("AllowDeformation"), true);
        RemoveTadOverlapCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << r.key;
        EXPECT_EQ(error, QString::fromLatin1(r.message)) << r.key;
    }
    EXPECT_EQ(TS::instance().getStructureHash(), hash);

    // Three spheres pushed into each other come apart.
    std::vector<std::unique_ptr<BaseTAD>> list;
    // The centres are 2.5 apart and the radii add up to 4, so each neighbouring pair overlaps by
    // 1.5, while the outer two, 5 apart, don't touch.
    for (double x : {8.0, 10.5, 13.0})
        list.push_back(std::make_unique<SphereTAD>(V(x, 6, 6), 2));
    // All three share ID 1, so the voxel counts per material can't show an overlap between them;
    // it has to be counted from the objects.
    install(std::move(list), {1, 1, 1});
    SettingsMap map = defaults();
    RemoveTadOverlapCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    TadGeometry after(*core.getDomain(), core.getTADMaterialIDs(),
                      std::vector<const BaseTAD*>(objects.begin(), objects.end()));
    VG counting;
    // The scratch grid has the same size as the domain that install sets up.
    counting.resize(20, 12, 12);
    // Starts at -1 so that the expected 0 can only come from the count itself.
    std::int64_t overlap = -1;
    std::int64_t weighted = -1;
    after.countOverlapVoxels(counting, false, nullptr, overlap, weighted);
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(core.getTADState(), 0);
}

}  // namespace
}  // namespace tessaro
