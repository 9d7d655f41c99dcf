#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>

class QTreeWidgetItem;

namespace tessaro {

class SettingsMap;

// Outlines every cell in grey, so that the tree reads as a table.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A parameter map as a tree with the columns "Key", "Unit" and "Value":
// key prefixes become expandable nodes shaded by depth, and long values are
// shortened with the full text in a tool tip.
class StringMapTable : public QTreeWidget
{
    Q_OBJECT

public:
    // Values longer than this are cut and followed by " ...".
    static constexpr int maxValueLength = 150;

    StringMapTable();

    // Fills the tree from the map at its current prefix; the prefix is the
    // same afterwards.
    void setMap(SettingsMap& map);

public slots:
    void resizeToContent();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(SettingsMap& map, QTreeWidgetItem* parent, int depth);
};

}  // namespace tessaro
