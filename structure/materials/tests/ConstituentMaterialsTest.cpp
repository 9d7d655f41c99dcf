/*
 * Checks how a list of materials is mapped to IDs from 0 to 15 and how the result reaches the
 * settings and the core. The usual path is init() to take over the structure's materials, then
 * assignMaterialIDs() or setMaterials(), then checkMaterialIDLimit() and materialsByID() or
 * writeToSettings(). The code under test reaches the application through one installed host, so
 * the fixture installs a fake that records calls in order. Modes and flags are set before the IDs
 * are assigned, because they steer the grouping.
 */
#include "structure/materials/ConstituentMaterials.h"

#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

using IDs = std::vector<std::int32_t>;

ConstituentMaterial solid(const char* name)
{
    ConstituentMaterial m;
    m.makeSolid(QLatin1String(name));
    return m;
}

ConstituentMaterial manualSolid()
{
    ConstituentMaterial m;
    m.setManualSolid();
    return m;
}

ConstituentMaterial pore()
{
    ConstituentMaterial m;
    m.setPore();
    return m;
}

// The application core as the bookkeeping sees it: a structure, a table, the
// current settings, and the data-base steps recorded in call order.
class FakeHost : public ConstituentMaterialsHost {
public:
    // An empty grid counts as no structure, so a test has none until it calls useStructure.
    const VG* structure() const override { return grid.size() > 0 ? &grid : nullptr; }
    ConstituentMaterial constituentMaterial(int id) const override { return core[std::size_t(id)]; }
    void setConstituentMaterials(const MaterialTable& table) override
    {
        calls.push_back("setConstituentMaterials");
        core = table;
    }
    void setConstituentMaterial(int id, const ConstituentMaterial& material) override
    {
        calls.push_back("setConstituentMaterial " + std::to_string(id));
        core[std::size_t(id)] = material;
    }
    SettingsMap& currentSettings() override { return settings; }
    // Returns the set chosen by the test instead of working out what changed, and ignores the
    // table. The recorded prefix shows which section was open at the time of the call.
    MaterialIdSet updateMaterialsInMap(SettingsMap& map, const MaterialTable&) override
    {
        calls.push_back("updateMaterialsInMap at " + map.currentPrefix().toStdString());
        return changed;
    }
    // Edits the caller's table in place, so a test can tell whether later steps use the table from
    // before or after this call.
    void updateConstituentMaterialsFromDataBase(SettingsMap& map, MaterialTable& table) override
    {
        calls.push_back("updateFromDataBase at " + map.currentPrefix().toStdString());
        // The data base knows no "Felt": it becomes a manual solid.
        for (ConstituentMaterial& m : table) {
            if (m.solidName == QLatin1String("Felt"))
                m.solidName = QStringLiteral("Manual");
        }
    }
    void writeConstituentMaterials(SettingsMap& map, const MaterialTable&, const MaterialIdSet& ids) override
    {
        // The bit set prints its highest ID first, so ID 1 alone appears as 0000000000000010.
        // Nothing is written to the map here.
        calls.push_back("writeConstituentMaterials " + ids.to_string() + " at " + map.currentPrefix().toStdString());
    }

    VG grid;
    MaterialTable core;
    SettingsMap settings;
    MaterialIdSet changed;
    std::vector<std::string> calls;
};

class ConstituentMaterialsTest : public ::testing::Test {
protected:
    // The host is shared through a static function while the object belongs to the fixture. It
    // must be removed in TearDown, or the pointer would outlive the host it refers to.
    void SetUp() override { ConstituentMaterialsHost::install(&host); }
    void TearDown() override { ConstituentMaterialsHost::install(nullptr); }

    // A 4x1x1 structure holding the given IDs, with core materials for them.
    void useStructure(const IDs& ids, const std::vector<ConstituentMaterial>& coreMaterials)
    {
        // The grid is a single row with one voxel per entry, so its length follows the list.
        host.grid.resize(int(ids.size()), 1, 1);
        for (std::size_t x = 0; x < ids.size(); ++x)
            host.grid.set(int(x), 0, 0, static_cast<unsigned char>(ids[x]));
        // Has to come after the voxels are set, as statistics gathered earlier would not include
        // them.
        host.grid.gatherStatistics();
        // Materials pair with IDs by position, so there must not be more of them than IDs. With
        // IDs 0, 1, 1, 0 and two materials, just IDs 0 and 1 are filled.
        for (std::size_t i = 0; i < coreMaterials.size(); ++i)
            host.core[std::size_t(ids[i])] = coreMaterials[i];
    }

    FakeHost host;
};

TEST_F(ConstituentMaterialsTest, AssignsIdsByMode)
{
    const ConstituentMaterial a = solid("Glass");
    const ConstituentMaterial b = solid("PET");
    // For the materials A, B, A, one ID per type gives 0, 1, 2, while grouping by material gives
    // 0, 1, 0. Two manual solids count as different unless compareManualByValue is set, even
    // though their fields are equal.
    struct Case {
        const char* what;
        const char* mode;
        bool shareFirst;
        bool byValue;
        std::vector<ConstituentMaterial> materials;
        IDs ids;
    };
    const Case cases[] = {
        {"per type", "MaterialIDPerObjectType", false, false, {pore(), a, b}, {0, 1, 2}},
        {"per type A B A", "MaterialIDPerObjectType", false, false, {a, b, a}, {0, 1, 2}},
        {"per type sharing the first", "MaterialIDPerObjectType", true, false, {a, b, a}, {0, 1, 0}},
        {"per material A B A", "MaterialIDPerMaterial", false, false, {a, b, a}, {0, 1, 0}},
        {"other mode texts group", "anything", false, false, {a, b, b}, {0, 1, 1}},
        {"manual solids apart", "MaterialIDPerMaterial", false, false, {pore(), manualSolid(), manualSolid()},
         {0, 1, 2}},
        {"manual solids by value", "MaterialIDPerMaterial", false, true, {pore(), manualSolid(), manualSolid()},
         {0, 1, 1}},
        {"ties go to the earliest group", "MaterialIDPerMaterial", false, false, {a, b, a, b}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        ConstituentMaterials cm;
        cm.setMaterialIDMode(QLatin1String(c.mode));
        cm.shareFirstMaterialID = c.shareFirst;
        cm.compareManualByValue = c.byValue;
        cm.assignMaterialIDs(c.materials);
        EXPECT_EQ(cm.getMaterialIDs(), c.ids) << c.what;
        // Grouping merges IDs, not entries: the material list keeps one entry for each input.
        EXPECT_EQ(cm.getMaterials().size(), c.materials.size()) << c.what;
        QString message;
        EXPECT_TRUE(cm.checkMaterialIDLimit(message)) << c.what;
    }
}

// Sharing applies to the first material only. In A, B, A, B the second A gets ID 0, but the second
// B still gets its own, and that is 2 because the shared object used up no number.
TEST_F(ConstituentMaterialsTest, MatrixSharedGivesEqualObjectsTheMatrixID)
{
    const ConstituentMaterial a = solid("Glass");
    const ConstituentMaterial b = solid("PET");
    for (const bool shared : {true, false}) {
        ConstituentMaterials cm;
        cm.setMatrixShared(shared);
        cm.assignMaterialIDs({a, b, a, b});
        EXPECT_EQ(cm.getMaterialIDs(), shared ? (IDs{0, 1, 0, 2}) : (IDs{0, 1, 2, 3})) << shared;
    }
}

TEST_F(ConstituentMaterialsTest, AddsToStructureMaterials)
{
    const ConstituentMaterial glass = solid("Glass");
    useStructure({0, 1, 1, 0}, {pore(), glass});
    const std::pair<const char*, IDs> modes[] = {{"MaterialIDPerMaterial", {0, 1, 1}},
                                                 {"MaterialIDPerObjectType", {0, 1, 2}}};
    for (const auto& [mode, expected] : modes) {
        ConstituentMaterials cm;
        // The return value counts the distinct IDs taken from the structure, 2 for the voxels 0,
        // 1, 1, 0. They lead the ID list, so the added glass is the third entry: it joins ID 1 per
        // material and gets ID 2 per type.
        EXPECT_EQ(cm.init(true), 2);
        cm.setMaterialIDMode(QLatin1String(mode));
        cm.assignMaterialIDs({glass});
        EXPECT_EQ(cm.getMaterialIDs(), expected) << mode;
    }
    // Not adding, or no structure: nothing is taken over.
    ConstituentMaterials fresh;
    EXPECT_EQ(fresh.init(false), 0);
    // Without a host there is no structure to ask, and init() returns 0 even when told to add.
    ConstituentMaterialsHost::install(nullptr);
    EXPECT_EQ(fresh.init(true), 0);
}

TEST_F(ConstituentMaterialsTest, StructureMaterialsNeverMergeAndKeepTheirIds)
{
    // IDs 0, 1 and 3 used, 2 free; ID 3 holds the same material as ID 1.
    const ConstituentMaterial glass = solid("Glass");
    useStructure({0, 1, 3, 3}, {pore(), glass, glass, glass});
    ConstituentMaterials cm;
    EXPECT_EQ(cm.init(true), 3);
    cm.setMaterialIDMode(QStringLiteral("MaterialIDPerMaterial"));
    // PET takes the gap at 2, glass joins the first equal structure material at 1, and PA gets 4
    // because 3 is occupied. The structure's own IDs 1 and 3 stay separate although they hold the
    // same glass.
    cm.assignMaterialIDs({solid("PET"), glass, solid("PA")});
    // The new materials fill the unused ID 2 first, never reuse ID 3.
    EXPECT_EQ(cm.getMaterialIDs(), (IDs{0, 1, 3, 2, 1, 4}));
    const MaterialTable table = cm.materialsByID();
    EXPECT_EQ(table[2].solidName, QStringLiteral("PET"));
    EXPECT_EQ(table[4].solidName, QStringLiteral("PA"));
    // IDs without a material hold a default one in the table.
    EXPECT_EQ(table[5], ConstituentMaterial());
}

TEST_F(ConstituentMaterialsTest, LimitCountsGroupsThenRangesIds)
{
    // One more than the 16 IDs. All are equal, yet the default mode gives each its own ID, so the
    // limit is exceeded.
    std::vector<ConstituentMaterial> seventeen(17, solid("Glass"));
    const QString count16 = QStringLiteral("One cannot use more than the 16 available material IDs.\n");
    const QString hint = QStringLiteral(
        "Switch the 'MaterialIDMode' to 'MaterialIDPerMaterial' to reduce the number of used material IDs.\n"
        "For 'MaterialIDPerMaterial' e.g. all 'Glass' materials get the same material ID");

    ConstituentMaterials perType;
    perType.assignMaterialIDs(seventeen);
    QString message;
    EXPECT_FALSE(perType.checkMaterialIDLimit(message));
    EXPECT_EQ(message, count16 + hint + QStringLiteral("\n(each 'Manual' material gets a separate material ID).\n"));
    // Changed without assigning again: the count stays too high, and just the end of the hint
    // differs, as the remark on manual materials no longer applies.
    perType.compareManualByValue = true;
    EXPECT_FALSE(perType.checkMaterialIDLimit(message));
    EXPECT_EQ(message, count16 + hint + QStringLiteral("."));

    ConstituentMaterials reserved;
    // Returns what is left, 16 - 2 = 14. Exactly 14 materials still pass and leave the message
    // untouched; the 15th fails, and the message states the reduced number.
    EXPECT_EQ(reserved.setReservedMaterialIDs(2), 14);
    reserved.assignMaterialIDs(std::vector<ConstituentMaterial>(14, pore()));
    message = QStringLiteral("untouched");
    EXPECT_TRUE(reserved.checkMaterialIDLimit(message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
    reserved.assignMaterialIDs(std::vector<ConstituentMaterial>(15, pore()));
    EXPECT_FALSE(reserved.checkMaterialIDLimit(message));
    EXPECT_EQ(message, QStringLiteral("One cannot use more than the 14 available material IDs.\n") + hint +
                           QStringLiteral("\n(each 'Manual' material gets a separate material ID).\n"));

    // Per material: no hint.
    ConstituentMaterials perMaterial;
    perMaterial.setMaterialIDMode(QStringLiteral("MaterialIDPerMaterial"));
    std::vector<ConstituentMaterial> distinct;
    // The names "0" to "16" all differ, so grouping by material cannot merge any. The hint is left
    // out because this mode is the one it recommends.
    for (int i = 0; i < 17; ++i)
        distinct.push_back(solid(std::to_string(i).c_str()));
    perMaterial.assignMaterialIDs(distinct);
    EXPECT_FALSE(perMaterial.checkMaterialIDLimit(message));
    EXPECT_EQ(message, count16);

    const QString range =
        QStringLiteral("The materil ID for a constituent material must be in the range from 0 to 15.");
    // The nearest values outside 0 to 15 on either side.
    for (std::int32_t bad : {16, -1}) {
        ConstituentMaterials given;
        given.setMaterials({pore(), solid("Glass")}, {0, bad});
        EXPECT_FALSE(given.checkMaterialIDLimit(message)) << bad;
        EXPECT_EQ(message, range);
    }
    // Given IDs are not counted against the limit.
    ConstituentMaterials many;
    // Leaves 16 - 15 = 1 ID available, yet three materials with given IDs pass, and the reserved
    // range does not rule out ID 15 either.
    many.setReservedMaterialIDs(15);
    many.setMaterials({pore(), solid("Glass"), solid("PET")}, {0, 1, 15});
    EXPECT_TRUE(many.checkMaterialIDLimit(message));
}

TEST_F(ConstituentMaterialsTest, SetMaterialsKeepsStructureIdsAndFirstEntryWins)
{
    useStructure({0, 3}, {pore(), solid("Glass")});
    ConstituentMaterials cm;
    cm.init(true);
    // Both new materials claim ID 5. The ID list keeps both entries after the structure's 0 and 3,
    // but a table slot holds one material and the earlier, PET, stays. Given IDs form no groups.
    cm.setMaterials({solid("PET"), solid("PA")}, {5, 5});
    EXPECT_EQ(cm.getMaterialIDs(), (IDs{0, 3, 5, 5}));
    EXPECT_TRUE(cm.getGroups().empty());
    const MaterialTable table = cm.materialsByID();
    EXPECT_EQ(table[3].solidName, QStringLiteral("Glass"));
    EXPECT_EQ(table[5].solidName, QStringLiteral("PET"));
    EXPECT_EQ(table[1], ConstituentMaterial());
}

// The search starts at 1, so an empty list gives 1 and not 0, and order starts to matter only with
// gaps: 0 and 2 give 1. The result is capped at 15, which is returned both when 15 is free and
// when 1 to 15 are all taken.
TEST_F(ConstituentMaterialsTest, FirstUnusedMaterialId)
{
    EXPECT_EQ(firstUnusedMaterialID({0, 1, 2}), 3);
    EXPECT_EQ(firstUnusedMaterialID({}), 1);
    EXPECT_EQ(firstUnusedMaterialID({0, 2}), 1);
    EXPECT_EQ(firstUnusedMaterialID({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), 15);
    EXPECT_EQ(firstUnusedMaterialID({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), 15);
}

TEST_F(ConstituentMaterialsTest, WriteToSettingsRecordsInSectionAndInstallsInCore)
{
    // Marks ID 1 as changed; the same bit must arrive in writeConstituentMaterials.
    host.changed.set(1);
    // Opens another section first, to show that the steps run in ConstituentMaterials at the top
    // level and not nested below SomeCommand. Afterwards the prefix is empty.
    host.settings.push(QStringLiteral("SomeCommand"));
    ConstituentMaterials cm;
    cm.assignMaterialIDs({pore(), solid("Felt"), solid("Glass")});
    cm.writeToSettings();
    // The order matters: the data-base step may alter the table, so it has to run before the table
    // is written and before the core receives it.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"updateMaterialsInMap at ConstituentMaterials",
                                        "updateFromDataBase at ConstituentMaterials",
                                        "writeConstituentMaterials 0000000000000010 at ConstituentMaterials",
                                        "setConstituentMaterials"}));
    EXPECT_EQ(host.settings.currentPrefix(), QString());
    // The core gets the table as the data-base check left it.
    EXPECT_EQ(host.core[1].solidName, QStringLiteral("Manual"));
    EXPECT_EQ(host.core[2].solidName, QStringLiteral("Glass"));
    EXPECT_EQ(host.core[3], ConstituentMaterial());
}

TEST_F(ConstituentMaterialsTest, SetConstituentMaterialWritesOnlyAChange)
{
    host.core[5] = solid("Glass");
    // An equal material must cause no host call and no settings entry at all.
    setConstituentMaterial(5, solid("Glass"));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.settings.childNames(false).isEmpty());

    setConstituentMaterial(5, solid("PET"));
    // Unlike writeToSettings, this path does not ask the host which IDs changed; it passes a set
    // with bit 5 alone and installs a single material.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"updateFromDataBase at ConstituentMaterials",
                                                     "writeConstituentMaterials 0000000000100000 at "
                                                     "ConstituentMaterials",
                                                     "setConstituentMaterial 5"}));
    EXPECT_EQ(host.settings.currentPrefix(), QString());
    // The fake host writes no keys, so these come from setConstituentMaterial itself. The ID is
    // padded to two digits in the key, 5 becoming Material05.
    EXPECT_EQ(host.settings.getString(QStringLiteral("ConstituentMaterials:Material05:Type")),
              QStringLiteral("Solid"));
    EXPECT_EQ(host.settings.getString(QStringLiteral("ConstituentMaterials:Material05:Name")), QStringLiteral("PET"));
    EXPECT_EQ(host.core[5].solidName, QStringLiteral("PET"));
}

}  // namespace
}  // namespace tessaro
