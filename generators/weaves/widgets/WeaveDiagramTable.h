#pragma once

#include <QTableWidget>

#include <cstdint>
#include <vector>

namespace tessaro::Textavo {

// The weave diagram as a grid: one column per warp thread, one row per weft
// position, each cell the level at which that warp crosses the weft layers
// there, shaded from white (0) to black (the number of layers). Cells are
// not editable; the owner turns clicks into level changes. With reversedRows
// the last weft position is the top row.
class WeaveDiagramTable : public QTableWidget
{
    Q_OBJECT

public:
    WeaveDiagramTable();

    // Entry j + i*weftCount of the diagram is warp i at weft position j.
    void setDiagram(int warpCount, int weftCount, int layerCount, const std::vector<std::int32_t>& diagram);
    void setCellLevel(int row, int column, int value, int layerCount);
    void updateHeaders();
    // The shown levels in diagram order, each at most maxLevel.
    std::vector<std::int32_t> diagram(int maxLevel) const;
    // The weft position a row shows.
    int weftOfRow(int row) const { return reversedRows ? rowCount() - 1 - row : row; }

    bool reversedRows = true;
};

}  // namespace tessaro::Textavo
