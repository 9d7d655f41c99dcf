/*
 * Edits a list of module, command, key and value rows in a table and exchanges it with a settings
 * map as numbered text pairs. addRow fills a row from three choices in a catalogue file,
 * readFromMap rebuilds the table from Key1, Value1 and so on, and writeToMap numbers the usable
 * rows afresh. Rows are made through tableSizeChanged, which gives each cell an item, so code that
 * sets cell text depends on it having run first. applySettings runs the command and leaves its
 * error text in message.
 */
#include "gui/mainwindow/ExpertSettingsDialog.h"

#include "app/commands/Cmd.h"
#include "app/generalcommands/SetExpertSettingsCmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>

namespace tessaro {

namespace {

// A cell without an item counts as empty. Blanks around the text are dropped, so writeToMap treats
// a cell of spaces like an empty one.
QString cellText(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

ExpertSettingsDialog::ExpertSettingsDialog(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Expert Settings"));
    setMinimumWidth(500);
    // The list is editable, so chosen may be a name that is not among items. It is written on
    // cancel too, hence callers must go by the return value.
    m_chooser = [this](const QString& title, const QString& label, const QStringList& items, QString& chosen) {
        bool ok = false;
        chosen = QInputDialog::getItem(this, title, label, items, 0, true, &ok);
        return ok;
    };
    createButtons();
    loadCurrentSettings();
}

QLayout* ExpertSettingsDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    table = new QTableWidget(10, 4);
    grid->addWidget(table, 1, 1, 1, 2);
    addButton = new QPushButton(QStringLiteral("Add Row"));
    deleteButton = new QPushButton(QStringLiteral("Delete Row"));
    grid->addWidget(addButton, 3, 1);
    grid->addWidget(deleteButton, 3, 2);
    connect(addButton, &QPushButton::clicked, this, &ExpertSettingsDialog::addRow);
    connect(deleteButton, &QPushButton::clicked, this, &ExpertSettingsDialog::deleteRow);
    table->setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("Command"), QStringLiteral("Key"),
                                      QStringLiteral("Value")});
    // Drops the ten rows of the constructor call but keeps the four columns and their headers.
    table->setRowCount(0);
    return grid;
}

// Sets the row count and fills the gaps with empty items, since QTableWidget makes none by itself
// and item() would return null for them. Cells that already have an item keep their text.
void ExpertSettingsDialog::tableSizeChanged(int rows)
{
    table->setRowCount(rows);
    if (rows > 0)
        deleteButton->setEnabled(true);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            if (!table->item(r, c))
                table->setItem(r, c, new QTableWidgetItem);
}

// Each list comes from the catalogue level reached by the pushes so far. The table is touched only
// after the third choice, so a cancel at any step changes nothing.
void ExpertSettingsDialog::addRow()
{
    SettingsMap catalogue;
    catalogue.readFile(Config::instance().getExpertSettingsChoiceFile());
    QString module;
    if (!m_chooser(QStringLiteral("Choose Module"), QStringLiteral("Module"), catalogue.childNames(false), module))
        return;
    catalogue.push(module);
    QString command;
    if (!m_chooser(QStringLiteral("Choose Command"), QStringLiteral("Command"), catalogue.childNames(false), command))
        return;
    catalogue.push(command);
    QString key;
    if (!m_chooser(QStringLiteral("Choose Key"), QStringLiteral("Key"), catalogue.keys(false), key))
        return;
    // The old row count is the index of the new row: with 3 rows, tableSizeChanged(4) creates row
    // 3 with the items that the setText calls need.
    const int row = table->rowCount();
    tableSizeChanged(row + 1);
    table->item(row, 0)->setText(module);
    table->item(row, 1)->setText(command);
    table->item(row, 2)->setText(key);
    table->item(row, 3)->setText(QString());
    table->resizeColumnsToContents();
}

void ExpertSettingsDialog::deleteRow()
{
    // Without a current row nothing is removed: the user picks the row to go.
    if (table->rowCount() > 0 && table->currentRow() >= 0)
        table->removeRow(table->currentRow());
    if (table->rowCount() == 0)
        deleteButton->setEnabled(false);
}

// Pairs are numbered from 1 and rows from 0, so Key1 fills row 0. A missing key or one with fewer
// than three parts leaves its row blank, and writeToMap later skips that row. A negative count
// gives an empty table.
bool ExpertSettingsDialog::readFromMap(SettingsMap& map)
{
    const int n = map.contains(QStringLiteral("NumberOfParameters")) ? map.getInt(QStringLiteral("NumberOfParameters")) : 0;
    tableSizeChanged(std::max(0, n));
    for (int i = 1; i <= n; ++i) {
        const QString keyName = QStringLiteral("Key") + QString::number(i);
        const QString valueName = QStringLiteral("Value") + QString::number(i);
        const QStringList parts = map.contains(keyName) ? map.getString(keyName).split(QLatin1Char(':')) : QStringList();
        for (int c = 0; c < 4; ++c)
            table->item(i - 1, c)->setText(QString());
        if (parts.size() < 3)
            continue;
        table->item(i - 1, 0)->setText(parts[0]);
        table->item(i - 1, 1)->setText(parts[1]);
        // Only the first two colons separate: "A:B:c:d" gives module A, command B and key "c:d",
        // which writeToMap joins to the same text again.
        table->item(i - 1, 2)->setText(parts.mid(2).join(QLatin1Char(':')));
        table->item(i - 1, 3)->setText(map.contains(valueName) ? map.getString(valueName) : QString());
    }
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    return true;
}

// Leaves out rows without module, command or key and numbers the rest without gaps: if the second
// of three rows is incomplete, the map gets NumberOfParameters 2, Key1 and Key2. An empty value is
// kept.
bool ExpertSettingsDialog::writeToMap(SettingsMap& map)
{
    int count = 0;
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString module = cellText(table, r, 0);
        const QString command = cellText(table, r, 1);
        const QString key = cellText(table, r, 2);
        if (module.isEmpty() || command.isEmpty() || key.isEmpty())
            continue;
        rows.emplace_back(module + QLatin1Char(':') + command + QLatin1Char(':') + key, cellText(table, r, 3));
    }
    map.put(QStringLiteral("NumberOfParameters"), static_cast<int>(rows.size()));
    for (const auto& [key, value] : rows) {
        ++count;
        map.put(QStringLiteral("Key") + QString::number(count), key);
        map.put(QStringLiteral("Value") + QString::number(count), value);
    }
    return true;
}

bool ExpertSettingsDialog::applySettings()
{
    SetExpertSettingsCmd cmd;
    // The framework's "Can't Apply" box after a failed run shows message, so
    // it carries the command's error rather than an empty or older text.
    const bool ok = Cmd::runInGui(cmd, true, QString());
    message = ok ? QString() : cmd.getErrorMessage();
    return ok;
}

}  // namespace tessaro
