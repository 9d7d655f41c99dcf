#include "modules/materialdb/panels/MaterialTabs.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/widgets/ExtendedTableWidget.h"

#include <QGridLayout>
#include <QTableWidgetItem>

#include <algorithm>

namespace tessaro {

namespace {

QString header(const QString& caption, const QString& unitMarkup)
{
    return caption + QStringLiteral(" [") + unitMarkupToText(unitMarkup) + QStringLiteral("]");
}

// The number in a cell; false for a missing, empty or non-numeric cell.
bool cellNumber(const QTableWidget* table, int row, int column, double& value)
{
    const QTableWidgetItem* item = table->item(row, column);
    if (!item || item->text().isEmpty())
        return false;
    bool ok = false;
    value = item->text().toDouble(&ok);
    return ok;
}

}  // namespace

MaterialTabs::MaterialTabs(QWidget* parent)
    : QTabWidget(parent)
{
    m_solidPage = new QWidget;
    auto* grid = new QGridLayout(m_solidPage);
    m_solidParameter = new ComboInput(QStringLiteral("Parameter"), QStringLiteral("Parameter"),
                                      QStringLiteral("None;Temperature"), QStringLiteral("None;Temperature"),
                                      QString());
    m_solidParameter->addToLayout(grid, 0, 0);
    m_solidDensity = new DoubleInput(QStringLiteral("Density"), QStringLiteral("Density"),
                                     unitMarkupToText(QStringLiteral("kg/m%pow3")), QString(), QString());
    m_solidDensity->addToLayout(grid, 1, 0);
    m_solidTable = new ExtendedTableWidget(nullptr);
    m_solidTable->setColumnCount(2);
    m_solidTable->setHorizontalHeaderLabels(
        {header(QStringLiteral("Temperature"), QStringLiteral("%degC")),
         header(QStringLiteral("Density"), QStringLiteral("kg/m%pow3"))});
    grid->addWidget(m_solidTable, 1, 0, 1, 3);

    connect(m_solidParameter, &QComboBox::currentIndexChanged, this, &MaterialTabs::solidParameterChanged);
    // The state the slot gives for "None", set without running it.
    m_solidParameter->setCurrentIndex(0);
    m_solidDensity->setValue(0.0);
    m_solidTable->hide();

    addTab(m_solidPage, QStringLiteral("Solid"));
}

void MaterialTabs::solidParameterChanged(int index)
{
    // Any index but 0, also -1 of an emptied selector, means the table.
    const bool table = index != 0;
    m_solidTable->setVisible(table);
    if (table)
        m_solidDensity->hide();
    else
        m_solidDensity->show();
}

void MaterialTabs::setSolidDensity(DensityProperty density)
{
    if (density.state() == PropertyState::FixedTemp) {
        m_solidParameter->setCurrentIndex(0);
        m_solidDensity->setValue(density.value());
        return;
    }
    m_solidParameter->setCurrentIndex(1);
    const DensityProperty::Table& rows = density.table().table();
    m_solidTable->setRowCount(0);
    // At least one row, left empty when the record has none.
    m_solidTable->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        m_solidTable->setItem(r, 0, new QTableWidgetItem(QString::number(rows[r].first, 'g', 6)));
        m_solidTable->setItem(r, 1, new QTableWidgetItem(QString::number(rows[r].second, 'g', 6)));
    }
}

DensityProperty MaterialTabs::solidDensity() const
{
    DensityProperty density;
    if (m_solidParameter->getCurrentKey() == QLatin1String("None")) {
        density.setState(PropertyState::FixedTemp);
        density.setValue(m_solidDensity->getValue());
        return density;
    }
    DensityProperty::Table rows;
    for (int r = 0; r < m_solidTable->rowCount(); ++r) {
        double t = 0.0;
        double rho = 0.0;
        if (cellNumber(m_solidTable, r, 0, t) && cellNumber(m_solidTable, r, 1, rho))
            rows.emplace_back(t, rho);
    }
    density.setState(PropertyState::TempRange);
    density.setTable(std::move(rows));
    return density;
}

}  // namespace tessaro
