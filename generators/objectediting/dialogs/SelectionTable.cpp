#include "generators/objectediting/dialogs/SelectionTable.h"

#include <QHeaderView>

namespace tessaro {

QTableWidget* makeSelectionTable(const QString& firstHeader, const QString& secondHeader)
{
    auto* table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({firstHeader, secondHeader});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

void sizeSelectionTable(QTableWidget& table, int n)
{
    table.setRowCount(n);
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < 2; ++column)
            if (!table.item(row, column))
                table.setItem(row, column, new QTableWidgetItem());
}

}  // namespace tessaro
