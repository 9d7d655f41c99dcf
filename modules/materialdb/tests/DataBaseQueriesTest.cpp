/*
 * Checks the look-ups in a data base held as a SettingsMap and the update that brings such a map
 * in line with a material table. The maps are made in memory, from text or from an empty map. Both
 * tests also follow the current prefix, since the functions must hand a map back at the prefix it
 * came with.
 */
#include "modules/materialdb/DataBaseQueries.h"

#include "modules/materialdb/tests/DataBaseFixture.h"

namespace tessaro {
namespace {

using testing::mapOf;

TEST(DataBaseQueriesTest, NameLookUpStopsAtFirstGapAndComparesExactly)
{
    // Entry 2 is missing, so the walk from 1 ends there and 'Glass' in entry 3 counts as absent
    // though its keys exist.
    SettingsMap dataBase = mapOf(QStringLiteral("Material1:Name Water\nMaterial1:Type Fluid\n"
                                                "Material1:Color:RGB 200\nMaterial3:Name Glass\n"));
    EXPECT_TRUE(dataBaseContainsMaterial(QStringLiteral("Water"), dataBase));
    EXPECT_FALSE(dataBaseContainsMaterial(QStringLiteral("water"), dataBase));
    EXPECT_FALSE(dataBaseContainsMaterial(QStringLiteral("Glass"), dataBase));
    EXPECT_EQ(dataBase.currentPrefix(), QString());

    EXPECT_EQ(getDataBaseMaterial(QStringLiteral("Glass"), dataBase), nullptr);
    const auto water = getDataBaseMaterial(QStringLiteral("Water"), dataBase);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->getString(QStringLiteral("Name")), QStringLiteral("Water"));
    EXPECT_EQ(dataBase.currentPrefix(), QString());

    // The 9 must not survive: the single value 200 is filled up with zeros to three, and a failed
    // read empties the list.
    std::vector<std::int32_t> rgb{9};
    EXPECT_TRUE(readMaterialColor(water.get(), rgb));
    EXPECT_EQ(rgb, (std::vector<std::int32_t>{200, 0, 0}));
    SettingsMap plain = mapOf(QStringLiteral("Name Glass\n"));
    EXPECT_FALSE(readMaterialColor(&plain, rgb));
    EXPECT_TRUE(rgb.empty());
    EXPECT_FALSE(readMaterialColor(nullptr, rgb));

    // A failed read clears the type too, so 'Fluid' is not left for the next caller.
    QString type = QStringLiteral("old");
    EXPECT_TRUE(readMaterialType(water.get(), type));
    EXPECT_EQ(type, QStringLiteral("Fluid"));
    EXPECT_FALSE(readMaterialType(&plain, type));
    EXPECT_EQ(type, QString());
}

TEST(DataBaseQueriesTest, UpdateMaterialsInMapWritesOnlyDifferingIds)
{
    MaterialTable table;
    table[0].setPore();
    table[1].makeSolid(QStringLiteral("Glass"));
    SettingsMap map;
    map.push(QStringLiteral("ConstituentMaterials"));
    const MaterialIdSet first = updateMaterialsInMap(map, table);
    // IDs 2 to 15 are undefined and so is a missing block: only 0 and 1 differ.
    EXPECT_EQ(first, MaterialIdSet(0b11));
    EXPECT_EQ(map.getString(QStringLiteral("Material01:Name")), QStringLiteral("Glass"));
    EXPECT_EQ(map.getString(QStringLiteral("Material00:Type")), QStringLiteral("Pore"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("ConstituentMaterials"));

    // The second run meets what the first one wrote, so no bit is set and the text stays the same.
    const QString before = map.toText(false, false);
    EXPECT_TRUE(updateMaterialsInMap(map, table).none());
    EXPECT_EQ(map.toText(false, false), before);

    table[1].information = QStringLiteral("fibres");
    EXPECT_EQ(updateMaterialsInMap(map, table), MaterialIdSet(0b10));
    EXPECT_EQ(map.getString(QStringLiteral("Material01:Information")), QStringLiteral("fibres"));
}

}  // namespace
}  // namespace tessaro
