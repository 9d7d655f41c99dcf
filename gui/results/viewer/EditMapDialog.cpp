/*
 * Lets the user edit a settings map in a table and copies the result back only when it passes the
 * checks. mapToRows fills the table when the dialog's widgets are built, and rowsToMap turns the
 * rows into a map again. The OK button and the table's own saving both go through rowsToMap, so
 * they accept and refuse the same rows. Both directions share the fixed columns for key, unit and
 * value.
 */
#include "gui/results/viewer/EditMapDialog.h"

#include "core/startup/MessageBox.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"

#include <QGridLayout>
#include <QSet>

namespace tessaro {

namespace {

constexpr int keyColumn = 0;
constexpr int unitColumn = 1;
constexpr int valueColumn = 2;

const QString boxTitle = QStringLiteral("Edit Parameter-Map");

// The key, unit and value table whose files are settings maps, so that texts
// and units survive Save... and Load... as they are.
class MapTableWidget : public DistributionTableWidget
{
public:
    MapTableWidget()
        : DistributionTableWidget(3, {QStringLiteral("Key"), QStringLiteral("Unit"), QStringLiteral("Value")},
                                  false, false)
    {
    }

    bool loadFromFile(const QString& path) override
    {
        // The file is read into a map of its own, so a failed read leaves the rows on screen as
        // they were.
        SettingsMap map;
        if (!map.readFile(path, false)) {
            messageBoxCritical(this, boxTitle,
                               QStringLiteral("The file ") + path + QStringLiteral(" could not be read: ")
                                   + map.errorText().trimmed(),
                               MsgOk, MsgOk);
            return false;
        }
        EditMapDialog::mapToRows(map, *this);
        return true;
    }

    bool saveToFile(const QString& path) override
    {
        SettingsMap map;
        QString problem;
        if (!EditMapDialog::rowsToMap(*this, map, problem)) {
            messageBoxWarning(this, boxTitle, problem + QStringLiteral("\nNothing was saved."), MsgOk, MsgOk);
            return false;
        }
        if (!map.writeFile(path, true, false)) {
            messageBoxCritical(this, boxTitle,
                               QStringLiteral("The file ") + path + QStringLiteral(" could not be written: ")
                                   + map.errorText().trimmed(),
                               MsgOk, MsgOk);
            return false;
        }
        return true;
    }
};

}  // namespace

EditMapDialog::EditMapDialog(const QString& title, SettingsMap* map)
    : TSDialog(nullptr, Qt::WindowFlags(), false, false)
    , m_map(map)
{
    createButtons();
    setWindowTitle(title);
    setMinimumSize(400, 400);
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
}

// The target is emptied first and filled row by row, so after a false return it can hold the rows
// before the refused one. Both callers here therefore pass a fresh map and use it only on true.
bool EditMapDialog::rowsToMap(const DistributionTableWidget& table, SettingsMap& map, QString& problem)
{
    map.clear();
    QSet<QString> seen;
    for (int row = 0; row < table.numberOfRows; ++row) {
        const QString key = table.getCellText(row, keyColumn);
        // A row without a key is passed over, even when it has a value or a unit.
        if (key.isEmpty())
            continue;
        const QString value = table.getCellText(row, valueColumn);
        const QString unit = table.getCellText(row, unitColumn);
        problem = ResultInfo::parameterEntryProblem(key, value, unit);
        // A repeated key is looked for only when the entry itself is fine, so the first reason
        // found is the one reported.
        if (problem.isEmpty() && seen.contains(key))
            problem = QStringLiteral("The parameter '") + key + QStringLiteral("' is given twice.");
        if (!problem.isEmpty()) {
            // Rows count from 1 in the message: row index 4 is reported as "Row 5: ".
            problem = QStringLiteral("Row %1: ").arg(row + 1) + problem;
            return false;
        }
        seen.insert(key);
        map.put(key, value, unit);
    }
    // The entries have passed one by one; the finished map gets a check of its own, whose reason
    // carries no row number.
    problem = ResultInfo::parameterMapProblem(map);
    return problem.isEmpty();
}

void EditMapDialog::mapToRows(SettingsMap& map, DistributionTableWidget& table)
{
    const QStringList keys = map.keys(true);
    // The row count follows the keys, so rows left over from a longer map disappear.
    table.setRowCount(static_cast<int>(keys.size()));
    for (int row = 0; row < keys.size(); ++row) {
        const QString& key = keys[row];
        table.setCellText(row, keyColumn, key);
        table.setCellText(row, unitColumn, map.getUnit(key));
        table.setCellText(row, valueColumn, map.getString(key));
    }
    table.innerTable->resizeColumnsToContents();
}

QLayout* EditMapDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_table = new MapTableWidget;
    mapToRows(*m_map, *m_table);
    grid->addWidget(m_table, 0, 0);
    return grid;
}

void EditMapDialog::clickedOk()
{
    // The rows go into a local map because rowsToMap clears its target before it checks anything.
    SettingsMap edited;
    QString problem;
    // The caller's map stays as it was and the dialog stays open.
    if (!rowsToMap(*m_table, edited, problem)) {
        messageBoxWarning(this, boxTitle, problem, MsgOk, MsgOk);
        return;
    }
    *m_map = edited;
    accept();
}

}  // namespace tessaro
