/*
 * Fills editable rows from a settings map by walking its key prefix down to each parameter block,
 * and on save walks the same path to put the cell texts back. The constructor and save() must push
 * and pop the same levels, or texts would land under other keys than they came from. The map's
 * current prefix is shared state, so the methods that read or write a single value reset it first.
 */
#include "modules/manufacturingdb/dialogs/TreeModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/text/TextFormat.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/SettingsText.h"

namespace tessaro {

using detail::textOrEmpty;

namespace {

const char* const definitionColumns[] = {"Name", "ValType", "Description", "Unit", "Range", "TypicalValue"};
const char* const valueColumns[] = {"Name", "Value"};

// Reads below the map's current prefix, so the caller must have pushed the block. Text that is no
// whole number, empty text included, counts as 0 and leaves the group without rows.
int paramCount(SettingsMap& map)
{
    bool ok = false;
    const int n = textOrEmpty(map, QStringLiteral("ParamCount")).trimmed().toInt(&ok);
    return ok ? n : 0;
}

QStringList groupsOf(ItemKind kind)
{
    switch (kind) {
    case MachineTypeKind:
        return {QStringLiteral("MachineParameters")};
    case MaterialTypeKind:
        return {QStringLiteral("StructuralParameters"), QStringLiteral("FunctionalParameters")};
    default:
        return {QStringLiteral("MachineParameters"), QStringLiteral("StructuralParameters"),
                QStringLiteral("FunctionalParameters")};
    }
}

}  // namespace

TreeModel::TreeModel(ManufacturingDataBase* store, std::unique_ptr<SettingsMap> map, ItemKind kind)
    : QStandardItemModel(0, 6)
    , m_map(std::move(map))
    , m_kind(kind)
    , m_store(store)
{
    m_map->resetPrefix();
    m_map->push(prefix());
    bool first = true;
    for (const QString& section : groupsOf(kind)) {
        auto* group = new QStandardItem(section);
        appendRow(group);
        // The model starts with the six definition columns; a material shows just names and
        // values.
        if (kind == MaterialKind && first)
            setColumnCount(2);
        first = false;
        // A machine type's parameters sit directly in its block.
        const bool pushed = kind != MachineTypeKind;
        if (pushed)
            m_map->push(section);
        // A count of 2 reads Parameter01 and Parameter02. The count is looked up again on each
        // pass, so the pop at the end of the body must match the push, or the lookup would run
        // inside a parameter block.
        for (int i = 1; i <= paramCount(*m_map); ++i) {
            m_map->push(QStringLiteral("Parameter") + twoDigitNumber(i));
            if (kind == MaterialKind)
                addValueRow(group, i);
            else
                addDefinitionRow(group, i);
            m_map->pop(1);
        }
        if (pushed)
            m_map->pop(1);
    }
    m_map->resetPrefix();
    setHeaders();
}

void TreeModel::addDefinitionRow(QStandardItem* group, int i)
{
    QList<QStandardItem*> cells;
    for (const char* column : definitionColumns)
        cells << new QStandardItem(textOrEmpty(*m_map, QString::fromLatin1(column)));
    // The value type is shown but can't be edited in the view.
    cells[1]->setEditable(false);
    group->insertRow(i - 1, cells);
}

void TreeModel::addValueRow(QStandardItem* group, int i)
{
    QList<QStandardItem*> cells;
    for (const char* column : valueColumns)
        cells << new QStandardItem(textOrEmpty(*m_map, QString::fromLatin1(column)));
    group->insertRow(i - 1, cells);
}

void TreeModel::setHeaders()
{
    QStringList headers;
    if (m_kind == MaterialKind) {
        for (const char* column : valueColumns)
            headers << QString::fromLatin1(column);
    } else {
        for (const char* column : definitionColumns)
            headers << QString::fromLatin1(column);
    }
    setHorizontalHeaderLabels(headers);
}

QString TreeModel::name()
{
    return value(QStringLiteral("Name"));
}

QString TreeModel::description()
{
    return value(QStringLiteral("Description"));
}

// Looks the key up by its full path from the root. This leaves the prefix at the root, so it must
// not be called in the middle of a push and pop walk.
QString TreeModel::value(const QString& key)
{
    m_map->resetPrefix();
    return textOrEmpty(*m_map, prefix() + QLatin1Char(':') + key);
}

void TreeModel::setDescription(const QString& description)
{
    m_map->resetPrefix();
    m_map->put(prefix() + QStringLiteral(":Description"), description, QString());
}

// Row j counts from 0 and blocks from 1: row 0 goes to Parameter01. The header text is the key, so
// relabelling a column would change what is written.
void TreeModel::writeRow(int j, QStandardItem* group)
{
    m_map->push(QStringLiteral("Parameter") + twoDigitNumber(j + 1));
    const int columns = m_kind == MaterialKind ? 2 : 6;
    for (int c = 0; c < columns; ++c) {
        const QStandardItem* cell = group->child(j, c);
        m_map->put(horizontalHeaderItem(c)->text(), cell ? cell->text() : QString(), QString());
    }
    m_map->pop(1);
}

void TreeModel::save()
{
    m_map->resetPrefix();
    m_map->push(prefix());
    for (int i = 0; i < rowCount(); ++i) {
        QStandardItem* group = item(i);
        const bool pushed = m_kind != MachineTypeKind;
        if (pushed)
            m_map->push(group->text());
        for (int j = 0; j < group->rowCount(); ++j)
            writeRow(j, group);
        if (pushed)
            m_map->pop(1);
    }
    m_map->pop(1);
    // The file is named by the item's "Name"; a name that would leave the
    // kind folder is not written.
    const QString itemName = name();
    // The cells are in the map by now, even when the name is refused.
    if (!ManufacturingDataBase::isValidItemName(itemName)) {
        logDebug("Item name '%s' is no file name; nothing written.\n", itemName.toUtf8().constData());
        return;
    }
    m_store->writeItemFile(*m_map, itemKindToDirectory(m_kind), itemName);
}

}  // namespace tessaro
