#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QTreeWidgetItem;

namespace tessaro {

// The materials of the data base as a tree, grouped by type or by topic, with
// a search field beneath it. Callers hand in entry texts "name;type;topics"
// (topics separated by ",", "Basic" for none; the topics part may be left out).
// Each material item holds name, type, topics and, in the unshown column 3,
// its entry index. Every change of the current item made here emits
// currentItemChanged unless the caller blocked the signals.
class MaterialTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit MaterialTreeView(const QString& searchCaption);
    ~MaterialTreeView() override;

    // The tree over rows 0 to 4 of a grid of its own, caption and search
    // field in row 5; that grid goes into the caller's cell.
    void addToLayout(QGridLayout* grid, int row, int column);
    void addToLayout(QGridLayout* grid, int row, int column, int rowSpan, int columnSpan);

    // One type group (created on first use) holding the entries.
    void addGroup(const QString& groupName, const QStringList& entries);
    // Each entry under the type group named by its own type.
    void setEntries(const QStringList& entries);
    // Grouping mode and column visibility stay.
    void clearMaterials();

    int materialCount() const { return static_cast<int>(m_materialItems.size()); }
    QTreeWidgetItem* materialItem(int i) const;
    // Name and type of the current item; a group with children gives
    // "Undefined" and the group text, no current item "Undefined" and "".
    QStringList currentMaterial() const;
    // -1 for a group item or no current item.
    int currentMaterialIndex() const;
    void selectMaterial(const QString& name, const QString& type);
    void selectByName(const QString& name);
    // The tree with its caption and search field.
    void setTreeVisible(bool visible);

    int groupMode() const { return m_groupMode; }
    QLineEdit* searchField() const { return m_searchEdit; }
    QLabel* searchLabel() const { return m_searchLabel; }
    QMenu* contextMenu() const { return m_contextMenu; }

public slots:
    void search(const QString& text);
    void groupType();
    void groupTopic();
    void ShowContextMenu(const QPoint& position);

private:
    QTreeWidgetItem* typeGroup(const QString& name);
    void assignTopics(QTreeWidgetItem* item);
    QTreeWidgetItem* newMaterialItem(const QString& entry, int index) const;
    void finishAdding();
    void setFamilyVisible(const std::vector<QTreeWidgetItem*>& family, bool visible);
    template <typename Match>
    void selectFirst(Match match);
    void place(QGridLayout* grid, int row, int column, int rowSpan, int columnSpan);

    std::vector<QTreeWidgetItem*> m_materialItems;
    std::vector<QTreeWidgetItem*> m_typeItems;
    std::vector<QTreeWidgetItem*> m_topicItems;
    int m_groupMode = 0;  // 0 by type, 1 by topic
    QLabel* m_searchLabel = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QMenu* m_contextMenu = nullptr;
    QPointer<QLineEdit> m_searchGuard;
};

}  // namespace tessaro
