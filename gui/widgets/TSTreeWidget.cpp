/*
 * Collapses the tree and reopens the path to one item, unless the mode is 0.
 */
#include "gui/widgets/TSTreeWidget.h"

namespace tessaro {

TSTreeWidget::TSTreeWidget(int singleBranchMode)
    : m_singleBranchMode(singleBranchMode)
{
}

void TSTreeWidget::setToCurrentItem(QTreeWidgetItem* item)
{
    if (m_singleBranchMode == 0)
        return;
    // setExpanded would emit itemExpanded and re-enter this slot through the owner's connection.
    const bool wasBlocked = blockSignals(true);
    collapseAll();
    for (QTreeWidgetItem* level = item; level; level = level->parent())
        level->setExpanded(true);
    blockSignals(wasBlocked);
}

}  // namespace tessaro
