#pragma once

#include <QTreeWidget>

namespace tessaro {

// A tree that can keep a single branch expanded: its owner connects
// itemExpanded to setToCurrentItem and switches the mode.
class TSTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TSTreeWidget(int singleBranchMode);

    int singleBranchMode() const { return m_singleBranchMode; }
    void setSingleBranchMode(int mode) { m_singleBranchMode = mode; }

public slots:
    // In single-branch mode: everything collapses but the item and its ancestors.
    void setToCurrentItem(QTreeWidgetItem* item);

private:
    int m_singleBranchMode;
};

}  // namespace tessaro
