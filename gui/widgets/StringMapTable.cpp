/*
 * Turns a parameter map with colon-separated keys into a tree, one prefix level at a time. setMap
 * clears the old items, fill recurses by pushing and popping the map's prefix, and the key and
 * unit columns are then fitted to their text. Expanding a node or resizing the widget fits them
 * again.
 */
#include "gui/widgets/StringMapTable.h"

#include "core/settings/SettingsMap.h"

#include <QPainter>
#include <QSet>

namespace tessaro {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(Qt::gray));
    painter->drawRect(option.rect);
    painter->restore();
}

StringMapTable::StringMapTable()
{
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Unit"), QStringLiteral("Value")});
    setItemDelegate(new GridDelegate(this));
    connect(this, &QTreeWidget::itemExpanded, this, &StringMapTable::resizeToContent);
}

void StringMapTable::setMap(SettingsMap& map)
{
    clear();
    fill(map, nullptr, 0);
    resizeToContent();
}

void StringMapTable::fill(SettingsMap& map, QTreeWidgetItem* parent, int depth)
{
    // Keys such as "A:x" and "A:y" share the first part "A": the first of them makes the node and
    // the recursion below it covers the other.
    QSet<QString> shown;
    const QStringList keys = map.keys(false);
    for (const QString& key : keys) {
        const QStringList parts = key.split(QLatin1Char(':'));
        const QString& name = parts.first();
        if (shown.contains(name))
            continue;
        shown.insert(name);

        auto* item = new QTreeWidgetItem;
        if (parts.size() == 1) {
            const QString value = map.getStringList(key).join(QStringLiteral(", "));
            item->setText(0, key);
            item->setText(1, map.getUnit(key));
            if (value.size() > maxValueLength) {
                item->setText(2, value.left(maxValueLength) + QStringLiteral(" ..."));
                item->setToolTip(2, QStringLiteral("<FONT>") + value + QStringLiteral("</FONT>"));
            } else {
                item->setText(2, value);
            }
        } else {
            item->setText(0, name);
        }
        item->setForeground(0, QBrush(Qt::black, Qt::SolidPattern));
        // Depth 0 gives 180, then 200, 220 and 240; from depth 4 on the value would be 260 or
        // more, so the item keeps the default background.
        const int grey = 180 + 20 * depth;
        if (grey < 255)
            item->setBackground(0, QBrush(QColor(grey, grey, grey)));

        if (parent)
            parent->addChild(item);
        else
            addTopLevelItem(item);

        if (parts.size() > 1) {
            map.push(name);
            fill(map, item, depth + 1);
            // Undoes the push above, since the loop goes on with keys that were read at the outer
            // prefix.
            map.pop(1);
        }
    }
}

void StringMapTable::resizeToContent()
{
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

void StringMapTable::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    resizeToContent();
}

}  // namespace tessaro
