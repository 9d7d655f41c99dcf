/*
 * Fills the table from a flat list of levels and checks the cells, the headers and the list that
 * is read back. setDiagram takes the warp, weft and layer counts, then the levels, and lays them
 * out by the row order set beforehand. diagram turns the cells back into the same list whichever
 * row order is in use, capping levels at the layer count it is given.
 */
#include "generators/weaves/widgets/WeaveDiagramTable.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::WeaveDiagramTable;

// Holds six weft levels per warp, one warp after another: warp i at weft r is entry r + 6 i. The
// last weft of the first warp is entry 5, level 2.
const std::vector<std::int32_t> kDefaults{0, 1, 1, 1, 2, 2, 2, 2, 0, 1, 1, 1, 1, 1, 2, 2, 0, 1};

TEST(WeaveDiagramTableTest, ShowsTheDiagramInEitherRowOrder)
{
    WeaveDiagramTable table;
    ASSERT_TRUE(table.reversedRows);
    table.setDiagram(3, 6, 2, kDefaults);
    ASSERT_EQ(table.columnCount(), 3);
    ASSERT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("wa,1"));
    // Top to bottom: the top row is the last weft thread.
    EXPECT_EQ(table.verticalHeaderItem(0)->text(), QStringLiteral("we,6"));
    EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_FALSE(table.item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(table.columnWidth(1), 40);
    EXPECT_EQ(table.diagram(2), kDefaults);

    table.reversedRows = false;
    table.setDiagram(3, 6, 2, kDefaults);
    EXPECT_EQ(table.verticalHeaderItem(0)->text(), QStringLiteral("we,1"));
    // Warp 1 over the weft positions 1 .. 6.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(table.item(r, 0)->text().toInt(), kDefaults[std::size_t(r)]) << r;
    EXPECT_EQ(table.diagram(2), kDefaults);
    // A reduced layer count limits what is read back.
    const std::vector<std::int32_t> limited = table.diagram(1);
    for (std::size_t k = 0; k < limited.size(); ++k)
        EXPECT_EQ(limited[k], std::min(kDefaults[k], 1)) << k;
}

TEST(WeaveDiagramTableTest, ShadesLevelsFromWhiteToBlack)
{
    WeaveDiagramTable table;
    table.setDiagram(2, 2, 3, {0, 1, 2, 3});
    // Grey is 255 * (layers - level) / layers, truncated: level 1 of 2 gives 127.5, so 127.
    const struct
    {
        int layers, level, grey;
        bool whiteText;
    } cases[] = {{2, 1, 127, true}, {3, 1, 170, false}, {3, 2, 85, true}, {3, 0, 255, false}, {3, 3, 0, true}};
    for (const auto& c : cases) {
        table.setCellLevel(0, 0, c.level, c.layers);
        const QTableWidgetItem* cell = table.item(0, 0);
        EXPECT_EQ(cell->background().color(), QColor(c.grey, c.grey, c.grey, 255)) << c.layers << "/" << c.level;
        EXPECT_EQ(cell->foreground().color(), c.whiteText ? QColor(Qt::white) : QColor(Qt::black));
        EXPECT_EQ(cell->text(), QString::number(c.level));
    }
}

TEST(WeaveDiagramTableTest, FillingEmitsNothing)
{
    WeaveDiagramTable table;
    int changes = 0;
    QObject::connect(&table, &QTableWidget::cellChanged, [&changes](int, int) { ++changes; });
    table.setDiagram(2, 2, 1, {0, 1, 1, 0});
    // The second fill changes a level in cells that exist already, so overwriting is covered as
    // well as creating.
    table.setDiagram(2, 2, 1, {1, 1, 1, 0});
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace tessaro
