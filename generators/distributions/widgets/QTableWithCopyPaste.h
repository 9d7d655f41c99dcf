#pragma once

#include <QTableWidget>

class QMenu;

namespace tessaro {

// A table whose selected block goes to the clipboard as tab- and
// newline-separated text and takes such text (from a spreadsheet, say) back
// into its cells, through the context menu or the copy and paste keys.
class QTableWithCopyPaste : public QTableWidget
{
    Q_OBJECT

public:
    QTableWithCopyPaste();

    // Columns from column to the last one that are not hidden.
    int visibleColumnsFrom(int column) const;

    QMenu* contextMenu = nullptr;

signals:
    void sizeChanged();

public slots:
    void ShowContextMenu(const QPoint& point);
    void copy();
    void paste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tessaro
