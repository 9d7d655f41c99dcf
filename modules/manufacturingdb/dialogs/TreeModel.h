#pragma once

#include "core/settings/SettingsMap.h"
#include "modules/manufacturingdb/ItemKind.h"

#include <QStandardItemModel>

#include <memory>

namespace tessaro {

class ManufacturingDataBase;

// One item of the manufacturing data base as editable rows: a group row per
// parameter set, one row per parameter with the map's texts. save() puts the
// cells back into the item's map (the column headers are the keys) and
// writes the item file through the store; the store's own map is not
// updated until it reads again.
class TreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    TreeModel(ManufacturingDataBase* store, std::unique_ptr<SettingsMap> map, ItemKind kind);

    QString name();
    QString description();
    QString value(const QString& key);
    // Into the map only; the file follows at the next save.
    void setDescription(const QString& text);
    void save();

    ItemKind itemKind() const { return m_kind; }
    SettingsMap& itemMap() { return *m_map; }

private:
    void addDefinitionRow(QStandardItem* group, int i);
    void addValueRow(QStandardItem* group, int i);
    void setHeaders();
    void writeRow(int j, QStandardItem* group);
    QString prefix() const { return itemKindToPrefix(m_kind); }

    std::unique_ptr<SettingsMap> m_map;
    ItemKind m_kind;
    ManufacturingDataBase* m_store;
};

}  // namespace tessaro
