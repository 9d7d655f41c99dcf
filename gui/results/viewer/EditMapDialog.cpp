#include "gui/results/viewer/EditMapDialog.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"

#include <QGridLayout>

namespace tessaro {

namespace {

constexpr int keyColumn = 0;
constexpr int unitColumn = 1;
constexpr int valueColumn = 2;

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

QLayout* EditMapDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_table = new DistributionTableWidget(3, {QStringLiteral("Key"), QStringLiteral("Unit"), QStringLiteral("Value")},
                                          false, false);
    const QStringList keys = m_map->keys(true);
    m_table->setRowCount(static_cast<int>(keys.size()));
    for (int row = 0; row < keys.size(); ++row) {
        const QString& key = keys[row];
        m_table->setCellText(row, keyColumn, key);
        m_table->setCellText(row, unitColumn, m_map->getUnit(key));
        m_table->setCellText(row, valueColumn, m_map->getString(key));
    }
    m_table->innerTable->resizeColumnsToContents();
    grid->addWidget(m_table, 0, 0);
    return grid;
}

void EditMapDialog::clickedOk()
{
    m_map->clear();
    for (int row = 0; row < m_table->numberOfRows; ++row) {
        const QString key = m_table->getCellText(row, keyColumn);
        if (!key.isEmpty())
            m_map->put(key, m_table->getCellText(row, valueColumn), m_table->getCellText(row, unitColumn));
    }
    accept();
}

}  // namespace tessaro
