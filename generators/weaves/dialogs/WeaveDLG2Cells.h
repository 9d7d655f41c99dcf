#pragma once

#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>

namespace tessaro::Textavo::weavecells {

// Lengths and broadenings in the tables: general format, 6 significant digits.
inline QString general6(double value)
{
    return QString::number(value, 'g', 6);
}

// The item of a cell, created when missing.
inline QTableWidgetItem* itemAt(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

inline void setCell(QTableWidget* table, int row, int column, const QString& text)
{
    itemAt(table, row, column)->setText(text);
}

// A cell's number; a missing cell or text that is no number counts as 0.
inline double cellNumber(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toDouble() : 0.0;
}

// Blocks a widget's signals for the lifetime of the guard.
class SignalBlock
{
public:
    explicit SignalBlock(QObject* object) : m_object(object), m_was(object->blockSignals(true)) {}
    ~SignalBlock() { m_object->blockSignals(m_was); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    QObject* m_object;
    bool m_was;
};

}  // namespace tessaro::Textavo::weavecells
