/*
 * Turns the selected cells into text and puts it on the clipboard. The menu action and the event
 * filter both end in Copy, which takes its text from selectionText.
 */
#include "gui/widgets/ExtendedTableWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace tessaro {

ExtendedTableWidget::ExtendedTableWidget(QWidget* parent)
    : QTableWidget(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu = new QMenu(this);
    QAction* copy = m_menu->addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &ExtendedTableWidget::Copy);
    installEventFilter(this);
    connect(this, &QWidget::customContextMenuRequested, this, &ExtendedTableWidget::ShowContextMenu);
}

void ExtendedTableWidget::ShowContextMenu(const QPoint& position)
{
    // The request's position is relative to the viewport, not to the whole table with its headers.
    m_menu->exec(viewport()->mapToGlobal(position));
}

bool ExtendedTableWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Returning true ends the key's handling; otherwise it would reach Qt's item view, which
        // copies just the current cell.
        Copy();
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

QString ExtendedTableWidget::selectionText() const
{
    QModelIndexList indexes = selectedIndexes();
    // Selected indexes come in no guaranteed order, and the separators below need the cells of a
    // row side by side. With a and b in one row and c in the next, the text is a, tab, b, newline,
    // c, newline.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString text;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QModelIndex& index = indexes[i];
        QString cell = model()->data(index, Qt::DisplayRole).toString();
        QWidget* widget = cellWidget(index.row(), index.column());
        if (cell.isEmpty()) {
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                cell = edit->text();
        }
        if (cell.isEmpty()) {
            // A combo box contributes its index as a number, not its visible text; without a
            // current entry that is -1.
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                cell = QString::number(combo->currentIndex());
        }
        text += cell;
        const bool sameRowFollows = i + 1 < indexes.size() && indexes[i + 1].row() == index.row();
        text += sameRowFollows ? QStringLiteral("\t") : QStringLiteral("\n");
    }
    return text;
}

void ExtendedTableWidget::Copy()
{
    // Without a selection the clipboard keeps what it holds.
    if (selectedIndexes().isEmpty())
        return;
    QApplication::clipboard()->setText(selectionText());
}

}  // namespace tessaro
