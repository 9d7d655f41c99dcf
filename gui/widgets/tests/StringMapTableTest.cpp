/*
 * Fills a StringMapTable from a SettingsMap and checks the resulting tree. Colon-separated keys
 * become nested rows, each with key, unit and value columns, shaded by depth. setMap reads from
 * the map's current prefix, leaves that prefix as it was and replaces earlier rows.
 */
#include "gui/widgets/StringMapTable.h"

#include "core/settings/SettingsMap.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(StringMapTableTest, PrefixesBecomeNodesShadedByDepth)
{
    SettingsMap map;
    map.put("A", 1.5, "m");
    map.put("B:C", "c");
    map.put("B:D:E", "e");
    map.put("B:D:F:G:H", "h");
    // The empty entry between the two commas is dropped, so the row shows three parts joined by a
    // comma and a space.
    map.put("L", "a,b,,c");

    StringMapTable table;
    EXPECT_EQ(table.headerItem()->text(0), "Key");
    EXPECT_EQ(table.headerItem()->text(1), "Unit");
    EXPECT_EQ(table.headerItem()->text(2), "Value");
    table.setMap(map);

    ASSERT_EQ(table.topLevelItemCount(), 3);
    const QTreeWidgetItem* a = table.topLevelItem(0);
    EXPECT_EQ(a->text(0), "A");
    EXPECT_EQ(a->text(1), "m");
    EXPECT_EQ(a->text(2), "1.5");
    EXPECT_EQ(a->childCount(), 0);
    // The grey starts at 180 and rises by 20 per level: 200 for C, 220 below D, 240 for G at depth
    // 3.
    EXPECT_EQ(a->background(0).color(), QColor(180, 180, 180));
    EXPECT_EQ(a->foreground(0).color(), QColor(Qt::black));

    const QTreeWidgetItem* b = table.topLevelItem(1);
    EXPECT_EQ(b->text(0), "B");
    // B exists only as a prefix and has no value of its own.
    EXPECT_EQ(b->text(2), "");
    ASSERT_EQ(b->childCount(), 2);
    EXPECT_EQ(b->child(0)->text(0), "C");
    EXPECT_EQ(b->child(0)->text(2), "c");
    EXPECT_EQ(b->child(0)->background(0).color(), QColor(200, 200, 200));
    const QTreeWidgetItem* d = b->child(1);
    EXPECT_EQ(d->text(0), "D");
    ASSERT_EQ(d->childCount(), 2);
    EXPECT_EQ(d->child(0)->background(0).color(), QColor(220, 220, 220));
    const QTreeWidgetItem* g = d->child(1)->child(0);
    EXPECT_EQ(g->background(0).color(), QColor(240, 240, 240));
    ASSERT_EQ(g->childCount(), 1);
    EXPECT_EQ(g->child(0)->text(2), "h");
    EXPECT_EQ(g->child(0)->background(0).style(), Qt::NoBrush);  // depth 4 is not shaded

    EXPECT_EQ(table.topLevelItem(2)->text(2), "a, b, c");
    // Walking the nested keys must leave the map at the prefix it had before, here that of a fresh
    // map.
    EXPECT_EQ(map.currentPrefix(), SettingsMap().currentPrefix());

    // Filling again replaces the rows.
    SettingsMap small;
    small.put("Only", 1);
    table.setMap(small);
    EXPECT_EQ(table.topLevelItemCount(), 1);
}

TEST(StringMapTableTest, ShowsTheMapAtItsCurrentPrefix)
{
    SettingsMap map;
    map.put("Outer", 1);
    map.put("Block:Inner", 2);
    // Only what lies below Block is shown, with keys relative to it, so Outer is absent.
    map.push("Block");
    StringMapTable table;
    table.setMap(map);
    ASSERT_EQ(table.topLevelItemCount(), 1);
    EXPECT_EQ(table.topLevelItem(0)->text(0), "Inner");
    EXPECT_EQ(table.topLevelItem(0)->text(2), "2");
    EXPECT_EQ(map.currentPrefix(), "Block");
}

TEST(StringMapTableTest, LongValuesAreCutWithTheFullTextInTheToolTip)
{
    const QString longValue(200, QLatin1Char('x'));
    // Exactly 150 characters is the longest value shown whole; one more would be cut.
    const QString exact(150, QLatin1Char('y'));
    SettingsMap map;
    map.put("Long", longValue);
    map.put("Exact", exact);
    StringMapTable table;
    table.setMap(map);
    // Rows keep the order of the put calls: Long comes first although Exact sorts before it.
    const QTreeWidgetItem* cut = table.topLevelItem(0);
    EXPECT_EQ(cut->text(2), QString(150, QLatin1Char('x')) + " ...");
    // The tag makes Qt treat the tool tip as rich text, which wraps long text instead of showing
    // one endless line.
    EXPECT_EQ(cut->toolTip(2), "<FONT>" + longValue + "</FONT>");
    const QTreeWidgetItem* whole = table.topLevelItem(1);
    EXPECT_EQ(whole->text(2), exact);
    EXPECT_EQ(whole->toolTip(2), "");
}

TEST(StringMapTableTest, KeyAndUnitColumnsFitTheirContents)
{
    SettingsMap map;
    map.put("AVeryLongKeyNameThatNeedsRoomToBeRead", 1.0, "m");
    StringMapTable table;
    table.resize(600, 300);
    table.setMap(map);
    EXPECT_GE(table.columnWidth(0), table.fontMetrics().horizontalAdvance("AVeryLongKeyNameThatNeedsRoomToBeRead"));
}

}  // namespace
}  // namespace tessaro
