#pragma once

#include <QTableWidget>

class QMenu;

namespace tessaro {

// A table whose selection can be copied to the clipboard as tab-separated
// text, from the context menu entry "Copy" or with the copy shortcut.
class ExtendedTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit ExtendedTableWidget(QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The text Copy puts on the clipboard; empty without a selection.
    QString selectionText() const;

public slots:
    void ShowContextMenu(const QPoint& position);
    void Copy();

private:
    QMenu* m_menu = nullptr;
};

}  // namespace tessaro
