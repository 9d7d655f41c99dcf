/*
 * Shows a flat list of weave levels as shaded cells and reads it back in the same order.
 * setDiagram sizes the grid and passes each level to setCellLevel; diagram parses the cell texts,
 * so the text is the stored value and the shading merely follows it. Both directions must apply
 * reversedRows alike, or the list would come back upside down.
 */
#include "generators/weaves/widgets/WeaveDiagramTable.h"

#include <QSignalBlocker>

#include <algorithm>

namespace tessaro::Textavo {

WeaveDiagramTable::WeaveDiagramTable() = default;

void WeaveDiagramTable::setDiagram(int warpCount, int weftCount, int layerCount,
                                   const std::vector<std::int32_t>& diagram)
{
    const QSignalBlocker blocker(this);
    setColumnCount(warpCount);
    setRowCount(weftCount);
    // Needs the new row count, from which weftOfRow works out reversed rows.
    updateHeaders();
    for (int c = 0; c < warpCount; ++c) {
        setColumnWidth(c, 40);
        for (int r = 0; r < weftCount; ++r) {
            setRowHeight(r, 40);
            if (item(r, c) == nullptr) {
                auto* cell = new QTableWidgetItem;
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                setItem(r, c, cell);
            }
            // With 4 wefts and reversed rows, row 0 of column 2 shows weft 3, entry 3 + 2 * 4 =
            // 11. Entries beyond the end of the list show 0.
            const std::size_t k = std::size_t(weftOfRow(r)) + std::size_t(c) * std::size_t(weftCount);
            setCellLevel(r, c, k < diagram.size() ? diagram[k] : 0, layerCount);
        }
    }
}

void WeaveDiagramTable::setCellLevel(int row, int column, int value, int layerCount)
{
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr)
        return;
    // With 4 layers, level 1 gives 191 and level 4 gives 0, where the text turns white. Levels
    // outside the range are clamped below, and zero layers give white.
    const int g = layerCount != 0 ? static_cast<int>(255.0 - value * 255.0 / layerCount) : 255;
    const int grey = std::clamp(g, 0, 255);
    cell->setBackground(QColor(grey, grey, grey, 255));
    cell->setForeground(g < 128 ? QColor(Qt::white) : QColor(Qt::black));
    cell->setText(QString::number(value));
}

void WeaveDiagramTable::updateHeaders()
{
    QStringList columns;
    for (int c = 1; c <= columnCount(); ++c)
        columns << QStringLiteral("wa,") + QString::number(c);
    setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (int r = 0; r < rowCount(); ++r)
        rows << QStringLiteral("we,") + QString::number(weftOfRow(r) + 1);
    setVerticalHeaderLabels(rows);
}

std::vector<std::int32_t> WeaveDiagramTable::diagram(int maxLevel) const
{
    std::vector<std::int32_t> levels;
    for (int c = 0; c < columnCount(); ++c) {
        for (int j = 0; j < rowCount(); ++j) {
            const QTableWidgetItem* cell = item(reversedRows ? rowCount() - 1 - j : j, c);
            // A missing cell or a text that is no number counts as level 0.
            bool ok = false;
            int v = cell ? cell->text().toInt(&ok) : 0;
            if (!ok)
                v = 0;
            levels.push_back(std::min(v, maxLevel));
        }
    }
    return levels;
}

}  // namespace tessaro::Textavo
