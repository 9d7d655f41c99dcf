#include "modules/materialdb/panels/TableCells.h"

#include <QSignalBlocker>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace tessaro {

void checkNumericCells(QTableWidget* table)
{
    QObject::connect(table, &QTableWidget::cellChanged, table, [table](int row, int column) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item || item->text().isEmpty())
            return;
        bool ok = false;
        item->text().toDouble(&ok);
        if (!ok)
            item->setText(QString());
    });
}

void setCellText(QTableWidget* table, int row, int column, const QString& text)
{
    // Set on an existing item, so that the table reports the change.
    if (!table->item(row, column))
        table->setItem(row, column, new QTableWidgetItem);
    table->item(row, column)->setText(text);
}

QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

std::vector<double> columnNumbers(const QTableWidget* table, int column)
{
    std::vector<double> numbers;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString text = cellText(table, r, column);
        if (!text.isEmpty())
            numbers.push_back(text.toDouble());
    }
    return numbers;
}

QString shownNumber(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace tessaro
