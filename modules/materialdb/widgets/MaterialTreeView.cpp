/*
 * Shows materials in one tree that holds two families of top-level groups, by type and by topic,
 * of which one is hidden at a time. The original item of a material sits under its type group and
 * is listed in m_materialItems in index order; assignTopics hangs a clone under each of its
 * topics. Selecting and searching work on the originals or on the clones, depending on
 * m_groupMode, so that mode has to be set before either is used. The group vectors only point at
 * items the tree owns.
 */
#include "modules/materialdb/widgets/MaterialTreeView.h"

#include "gui/inputs/DialogInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace tessaro {

namespace {

constexpr int nameColumn = 0;
constexpr int typeColumn = 1;
constexpr int topicColumn = 2;
// Lies beyond the three columns the tree is given, so the index travels with the item and its
// clones without being displayed.
constexpr int indexColumn = 3;

}  // namespace

MaterialTreeView::MaterialTreeView(const QString& searchCaption)
    : QTreeWidget(nullptr)
{
    m_searchLabel = new QLabel(searchCaption, this);
    setColumnCount(3);
    setColumnHidden(typeColumn, true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(QStringLiteral("Group by Type"), this, &MaterialTreeView::groupType);
    m_contextMenu->addAction(QStringLiteral("Group by Topic"), this, &MaterialTreeView::groupTopic);
    connect(this, &QTreeWidget::customContextMenuRequested, this, &MaterialTreeView::ShowContextMenu);
}

MaterialTreeView::~MaterialTreeView()
{
    // The search field is made without a parent, and the guard turns null if a layout's widget has
    // already deleted it.
    deleteUnplacedPart(m_searchGuard);
}

void MaterialTreeView::addToLayout(QGridLayout* grid, int row, int column)
{
    place(grid, row, column, 1, 1);
}

void MaterialTreeView::addToLayout(QGridLayout* grid, int row, int column, int rowSpan, int columnSpan)
{
    place(grid, row, column, rowSpan, columnSpan);
}

void MaterialTreeView::place(QGridLayout* grid, int row, int column, int rowSpan, int columnSpan)
{
    auto* own = new QGridLayout;
    // Created on the first placing only, so placing the tree again reuses the field and does not
    // connect search twice.
    if (!m_searchEdit) {
        m_searchEdit = new QLineEdit;
        m_searchGuard = m_searchEdit;
        connect(m_searchEdit, &QLineEdit::textChanged, this, &MaterialTreeView::search);
    }
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Topic")});
    own->addWidget(this, 0, 0, 5, 2);
    own->addWidget(m_searchLabel, 5, 0);
    own->addWidget(m_searchEdit, 5, 1);
    grid->addLayout(own, row, column, rowSpan, columnSpan);
}

QTreeWidgetItem* MaterialTreeView::typeGroup(const QString& name)
{
    for (QTreeWidgetItem* item : m_typeItems)
        if (item->text(nameColumn) == name)
            return item;
    auto* group = new QTreeWidgetItem(QStringList{name});
    m_typeItems.push_back(group);
    addTopLevelItem(group);
    group->setExpanded(false);
    return group;
}

// Splits the topic text at the commas and adds one clone per part, creating missing groups on the
// way. "Metal, ,Alloy" puts clones under "Metal", "Basic" and "Alloy"; an empty text still yields
// one empty part and so lands under "Basic".
void MaterialTreeView::assignTopics(QTreeWidgetItem* item)
{
    const QStringList parts = item->text(topicColumn).split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        // A part of blanks only is as empty as no part.
        QString topic = part.trimmed();
        if (topic.isEmpty())
            topic = QStringLiteral("Basic");
        QTreeWidgetItem* group = nullptr;
        for (QTreeWidgetItem* candidate : m_topicItems)
            if (candidate->text(nameColumn) == topic)
                group = candidate;
        if (!group) {
            group = new QTreeWidgetItem(QStringList{topic});
            m_topicItems.push_back(group);
            addTopLevelItem(group);
        }
        group->addChild(item->clone());
    }
}

// Forces exactly three fields before the index is appended, or it would miss its column.
// "Manual;Solid" with index 4 becomes "Manual", "Solid", "" and "4"; a fourth field in the text is
// dropped.
QTreeWidgetItem* MaterialTreeView::newMaterialItem(const QString& entry, int index) const
{
    QStringList fields = entry.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    while (fields.size() < 3)
        fields.append(QString());
    fields = fields.mid(0, 3);
    fields.append(QString::number(index));
    return new QTreeWidgetItem(fields);
}

void MaterialTreeView::setFamilyVisible(const std::vector<QTreeWidgetItem*>& family, bool visible)
{
    for (QTreeWidgetItem* item : family)
        item->setHidden(!visible);
}

void MaterialTreeView::finishAdding()
{
    resizeColumnToContents(nameColumn);
    resize(2 * columnWidth(nameColumn), height());
    update();
}

void MaterialTreeView::addGroup(const QString& groupName, const QStringList& entries)
{
    QTreeWidgetItem* group = typeGroup(groupName);
    QList<QTreeWidgetItem*> added;
    const int first = materialCount();
    for (const QString& entry : entries) {
        // m_materialItems grows only after the loop, so the items made so far are added to the
        // starting count: with 2 materials held, the new ones get 2, 3 and so on.
        QTreeWidgetItem* item = newMaterialItem(entry, first + static_cast<int>(added.size()));
        assignTopics(item);
        added.append(item);
    }
    group->addChildren(added);
    m_materialItems.insert(m_materialItems.end(), added.begin(), added.end());

    // Expanded first because the name column is fitted to the rows laid out, and those inside
    // collapsed groups would not count.
    expandAll();
    if (!m_materialItems.empty())
        setCurrentItem(m_materialItems.front());
    finishAdding();
    group->setExpanded(false);
    setFamilyVisible(m_typeItems, true);
    setFamilyVisible(m_topicItems, false);
}

void MaterialTreeView::setEntries(const QStringList& entries)
{
    for (const QString& entry : entries) {
        QTreeWidgetItem* item = newMaterialItem(entry, materialCount());
        // The type comes from the entry itself, so an entry without one goes under a group with an
        // empty name.
        typeGroup(item->text(typeColumn))->addChild(item);
        m_materialItems.push_back(item);
        assignTopics(item);
    }
    expandAll();
    if (!m_materialItems.empty())
        setCurrentItem(m_materialItems.front());
    finishAdding();
    setFamilyVisible(m_typeItems, true);
    setFamilyVisible(m_topicItems, false);
}

void MaterialTreeView::clearMaterials()
{
    // The lists are emptied before clear deletes the items, so a slot that runs during clear finds
    // no dangling pointers in them.
    m_materialItems.clear();
    m_topicItems.clear();
    m_typeItems.clear();
    clear();
}

QTreeWidgetItem* MaterialTreeView::materialItem(int i) const
{
    if (i < 0 || i >= materialCount())
        return nullptr;
    return m_materialItems[std::size_t(i)];
}

// A childless group counts as a material while materials are held: "Undefined" gives its own text
// and an empty type.
QStringList MaterialTreeView::currentMaterial() const
{
    QTreeWidgetItem* current = currentItem();
    if (!m_materialItems.empty() && current && current->childCount() == 0)
        return {current->text(nameColumn), current->text(typeColumn)};
    return {QStringLiteral("Undefined"), current ? current->text(nameColumn) : QString()};
}

int MaterialTreeView::currentMaterialIndex() const
{
    QTreeWidgetItem* current = currentItem();
    if (!current)
        return -1;
    // A clone carries the index of its original, so both groupings report the same number for a
    // material; groups have none and are sorted out here.
    for (const auto* family : {&m_topicItems, &m_typeItems})
        for (QTreeWidgetItem* group : *family)
            if (group == current)
                return -1;
    bool ok = false;
    const int index = current->text(indexColumn).toInt(&ok);
    return ok ? index : -1;
}

template <typename Match>
void MaterialTreeView::selectFirst(Match match)
{
    // Only the group of the match is opened again. Without a match the tree stays collapsed and
    // the current item is unchanged.
    collapseAll();
    auto makeCurrent = [this](QTreeWidgetItem* item) {
        if (QTreeWidgetItem* parent = item->parent())
            parent->setExpanded(true);
        setCurrentItem(item);
        scrollToItem(item);
    };
    if (m_groupMode == 0) {
        for (QTreeWidgetItem* item : m_materialItems)
            if (match(item))
                return makeCurrent(item);
    } else {
        for (QTreeWidgetItem* group : m_topicItems)
            for (int i = 0; i < group->childCount(); ++i)
                if (match(group->child(i)))
                    return makeCurrent(group->child(i));
    }
    // Childless groups such as "Undefined"; the hidden family is not offered.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isHidden() && match(item))
            return makeCurrent(item);
    }
}

void MaterialTreeView::selectMaterial(const QString& name, const QString& type)
{
    selectFirst([&](const QTreeWidgetItem* item) {
        return item->text(nameColumn) == name && item->text(typeColumn) == type;
    });
}

// A name such as "Manual" can occur under several types; the first one in the order of the active
// grouping is taken.
void MaterialTreeView::selectByName(const QString& name)
{
    selectFirst([&](const QTreeWidgetItem* item) { return item->text(nameColumn) == name; });
}

void MaterialTreeView::setTreeVisible(bool visible)
{
    setPartVisible(this, visible);
    setPartVisible(m_searchLabel, visible);
    if (m_searchEdit)
        setPartVisible(m_searchEdit, visible);
}

// An empty text matches everything, which brings back the rows hidden by an earlier search. The
// first match becomes current and so signals a new choice; without a match the current item stays.
// In topic mode, groups without a match end up collapsed.
void MaterialTreeView::search(const QString& text)
{
    auto matches = [&text](const QTreeWidgetItem* item) {
        if (text.isEmpty())
            return true;
        for (int column : {nameColumn, typeColumn, topicColumn})
            if (item->text(column).contains(text, Qt::CaseInsensitive))
                return true;
        return false;
    };
    QTreeWidgetItem* first = nullptr;
    if (m_groupMode == 0) {
        for (QTreeWidgetItem* item : m_materialItems) {
            const bool match = matches(item);
            item->setHidden(!match);
            if (match && !first)
                first = item;
        }
    } else {
        for (QTreeWidgetItem* group : m_topicItems) {
            group->setExpanded(false);
            for (int i = 0; i < group->childCount(); ++i) {
                QTreeWidgetItem* child = group->child(i);
                child->setHidden(true);
                if (!matches(child))
                    continue;
                group->setExpanded(true);
                child->setHidden(false);
                if (!first)
                    first = child;
            }
        }
    }
    if (first)
        setCurrentItem(first);
}

// The new mode and the visible family must be in place before selectMaterial, which searches by
// the one and skips hidden groups by the other. Name and type are the same in clone and original,
// so they find the material again in the other family.
void MaterialTreeView::groupType()
{
    m_groupMode = 0;
    setColumnHidden(typeColumn, true);
    setColumnHidden(topicColumn, false);
    const QStringList remembered = currentMaterial();
    setFamilyVisible(m_topicItems, false);
    setFamilyVisible(m_typeItems, true);
    selectMaterial(remembered[0], remembered[1]);
}

void MaterialTreeView::groupTopic()
{
    m_groupMode = 1;
    setColumnHidden(topicColumn, true);
    setColumnHidden(typeColumn, false);
    const QStringList remembered = currentMaterial();
    setFamilyVisible(m_topicItems, true);
    setFamilyVisible(m_typeItems, false);
    selectMaterial(remembered[0], remembered[1]);
}

void MaterialTreeView::ShowContextMenu(const QPoint& position)
{
    // The position arrives in viewport coordinates, so the viewport and not the tree has to map it
    // to the screen.
    m_contextMenu->exec(viewport()->mapToGlobal(position));
}

}  // namespace tessaro
