#include "modules/materialdb/panels/MaterialTabs.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/widgets/ExtendedTableWidget.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTextEdit>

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
    buildSolidPage();
    addTab(m_solidPage, QStringLiteral("Solid"));
}

MaterialTabs::MaterialTabs(const SettingsMap& map, const QString& folder, const QString& key, QWidget* parent)
    : QTabWidget(parent)
    , m_folder(folder)
{
    buildGeneralPage();
    buildSolidPage();
    setMaterial(map, key);
}

void MaterialTabs::buildSolidPage()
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
}

void MaterialTabs::buildGeneralPage()
{
    // Pages removed from the tab bar stay children of the tabs.
    m_generalPage = new QWidget(this);
    m_generalPage->hide();
    auto* grid = new QGridLayout(m_generalPage);
    grid->addWidget(new QLabel(QStringLiteral("Name")), 0, 0);
    m_nameLabel = new QLabel;
    grid->addWidget(m_nameLabel, 0, 1);
    m_type = new ComboInput(QStringLiteral("Material Type"), QStringLiteral("Type"), QStringLiteral("Fluid;Porous;Solid"),
                            QStringLiteral("Fluid;Porous;Solid"), QString());
    m_type->addToLayout(grid, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Color")), 2, 0);
    m_colorButton = new QPushButton;
    grid->addWidget(m_colorButton, 2, 1, 1, 2);
    connect(m_colorButton, &QPushButton::clicked, this, &MaterialTabs::chooseColor);
    setColor(QColor(128, 128, 128));
    const QString topicsTip = QStringLiteral("Enter the topics for a material as comma sperated list.");
    auto* topicsLabel = new QLabel(QStringLiteral("Material Topics"));
    topicsLabel->setToolTip(topicsTip);
    grid->addWidget(topicsLabel, 3, 0);
    m_topics = new QLineEdit;
    m_topics->setToolTip(topicsTip);
    grid->addWidget(m_topics, 3, 1, 1, 2);
    const char* boxes[] = {"Permeability", "Mechanical Properties", "Thermal Conductivity", "Electrical Conductivity",
                           "Diffusion Coefficient"};
    for (int i = 0; i < 5; ++i) {
        m_propertyBoxes[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromLatin1(boxes[i]));
        grid->addWidget(m_propertyBoxes[static_cast<std::size_t>(i)], 4 + i, 0, 1, 5);
    }
    grid->addWidget(new QLabel, 9, 0, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Material Description:")), 10, 0, 1, 5);
    m_description = new QTextEdit;
    m_description->setAcceptRichText(true);
    grid->addWidget(m_description, 11, 0, 1, 5);
    auto* bold = new QPushButton(QStringLiteral("bold"));
    bold->setToolTip(QStringLiteral("Makes the selected text bold."));
    grid->addWidget(bold, 12, 3);
    auto* unBold = new QPushButton(QStringLiteral("un-bold"));
    unBold->setToolTip(QStringLiteral("Set bold letters in the selection to normal."));
    grid->addWidget(unBold, 12, 4);
    connect(bold, &QPushButton::clicked, this, &MaterialTabs::makeBold);
    connect(unBold, &QPushButton::clicked, this, &MaterialTabs::makeUnBold);
}

void MaterialTabs::setColor(const QColor& color)
{
    m_color = QColor(color.red(), color.green(), color.blue());
    m_colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(m_color.name()));
}

void MaterialTabs::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(m_color, this);
    if (chosen.isValid())
        setColor(chosen);
}

void MaterialTabs::makeBold()
{
    QTextCursor cursor = m_description->textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(format);
}

void MaterialTabs::makeUnBold()
{
    QTextCursor cursor = m_description->textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    cursor.mergeCharFormat(format);
}

QString MaterialTabs::currentType() const
{
    return m_type->getCurrentKey();
}

void MaterialTabs::setMaterial(const SettingsMap& map, const QString& key)
{
    const QSignalBlocker typeBlock(m_type);
    std::vector<std::unique_ptr<QSignalBlocker>> boxBlocks;
    for (QCheckBox* box : m_propertyBoxes)
        boxBlocks.push_back(std::make_unique<QSignalBlocker>(box));

    m_map = map;
    m_map.resetPrefix();
    m_key = key;
    for (QCheckBox* box : m_propertyBoxes)
        box->setChecked(false);
    clear();
    if (key.isEmpty() || !m_map.contains(key))
        return;

    m_map.push(key);
    m_nameLabel->setText(m_map.getString(QStringLiteral("Name"), QString()));
    addTab(m_generalPage, QStringLiteral("General"));

    // Entries before "2015" carry no type: a "Flow" block makes a fluid.
    const QString release = m_map.contains(QStringLiteral("Release")) ? m_map.getString(QStringLiteral("Release"))
                                                                       : QStringLiteral("2013");
    if (parseRelease(release.toStdString()) < Release2015)
        m_type->setCurrentItemText(m_map.contains(QStringLiteral("Flow")) ? QStringLiteral("Fluid")
                                                                          : QStringLiteral("Solid"));
    else
        m_type->read(m_map);
    const QString type = currentType();

    QCheckBox* permeability = m_propertyBoxes[0];
    QCheckBox* diffusion = m_propertyBoxes[4];
    for (QCheckBox* box : {m_propertyBoxes[1], permeability, diffusion})
        box->show();
    if (type != QLatin1String("Porous")) {
        permeability->hide();
        m_map.remove(QStringLiteral("Permeability"));
    }
    if (type != QLatin1String("Fluid")) {
        diffusion->hide();
        m_map.remove(QStringLiteral("DiffusionCoefficient"));
    }

    QColor color(128, 128, 128);
    if (m_map.contains(QStringLiteral("Color"))) {
        std::vector<std::int32_t> rgb = m_map.getIntVector(QStringLiteral("Color:RGB"));
        rgb.resize(3, 0);
        color = QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
    }
    setColor(color);

    QStringList topics;
    if (m_map.contains(QStringLiteral("Topics"))) {
        for (const QString& topic : m_map.getStringList(QStringLiteral("Topics")))
            topics << topic.simplified();
    }
    m_topics->setText(topics.join(QStringLiteral(", ")));
    m_description->setHtml(m_map.contains(QStringLiteral("Description"))
                               ? m_map.getString(QStringLiteral("Description"))
                               : QString());

    if (type != QLatin1String("Fluid")) {
        addTab(m_solidPage, QStringLiteral("Solid"));
        std::unique_ptr<SettingsMap> entry = m_map.makeSubMap();
        DensityProperty density;
        if (readSolidDensityFromDataBase(entry.get(), density)) {
            setSolidDensity(density);
        } else {
            m_solidParameter->setCurrentIndex(0);
            m_solidDensity->setValue(0.0);
            m_solidTable->setRowCount(1);
            m_solidTable->setItem(0, 0, new QTableWidgetItem(QStringLiteral("0.0")));
            m_solidTable->setItem(0, 1, new QTableWidgetItem(QStringLiteral("0.0")));
        }
    }
    // Blocks without a page of their own here: their switches tell whether
    // the entry has them.
    permeability->setChecked(m_map.contains(QStringLiteral("Permeability")));
    m_propertyBoxes[1]->setChecked(m_map.contains(QStringLiteral("Elasticity")));
    m_propertyBoxes[2]->setChecked(m_map.contains(QStringLiteral("Thermal")));
    m_propertyBoxes[3]->setChecked(m_map.contains(QStringLiteral("Electrical")));
    diffusion->setChecked(m_map.contains(QStringLiteral("DiffusionCoefficient")));
    m_map.pop(1);
}

void MaterialTabs::writeSolidBlock(SettingsMap& map)
{
    map.push(QStringLiteral("Solid"));
    m_solidParameter->write(map);
    if (m_solidParameter->getCurrentKey() == QLatin1String("None")) {
        map.put(QStringLiteral("Density"), m_solidDensity->getValue(), QStringLiteral("kg/m^3"));
    } else {
        // Empty cells are skipped column by column.
        std::vector<double> temperatures;
        std::vector<double> densities;
        for (int r = 0; r < m_solidTable->rowCount(); ++r) {
            const QTableWidgetItem* t = m_solidTable->item(r, 0);
            const QTableWidgetItem* rho = m_solidTable->item(r, 1);
            if (t && !t->text().isEmpty())
                temperatures.push_back(t->text().toDouble());
            if (rho && !rho->text().isEmpty())
                densities.push_back(rho->text().toDouble());
        }
        map.put(QStringLiteral("Temperature"), temperatures, QStringLiteral("Celsius"));
        map.put(QStringLiteral("Density"), densities, QStringLiteral("kg/m^3"));
    }
    map.pop(1);
}

SettingsMap MaterialTabs::getMap()
{
    m_map.resetPrefix();
    if (m_key.isEmpty() || !m_map.contains(m_key))
        return m_map;
    logDebug("Get new map for Material: %s.\n", m_key.toUtf8().constData());
    m_map.push(m_key);
    m_type->write(m_map);
    m_map.put(QStringLiteral("Color:RGB"), std::vector<std::int32_t>{m_color.red(), m_color.green(), m_color.blue()},
              QString());
    QStringList topics;
    for (const QString& topic : m_topics->text().simplified().split(QLatin1Char(',')))
        topics << topic.simplified();
    m_map.put(QStringLiteral("Topics"), topics, QString());
    m_map.put(QStringLiteral("Description"), m_description->toHtml(), QString());
    const QString type = currentType();
    if (type == QLatin1String("Fluid")) {
        m_map.remove(QStringLiteral("Solid"));
    } else {
        m_map.remove(QStringLiteral("Flow"));
        writeSolidBlock(m_map);
    }
    m_map.remove(QStringLiteral("ThermalConductivity"));
    m_map.remove(QStringLiteral("ElectricalConductivity"));
    m_map.pop(1);
    return m_map;
}

void MaterialTabs::setDataBase(const SettingsMap& map, const QString& folder)
{
    m_map = map;
    m_map.resetPrefix();
    m_folder = folder;
}

void MaterialTabs::setValue(const QString& key, const QString& value)
{
    show();
    m_map.resetPrefix();
    m_map.put(key, value, QString());
    const SettingsMap copy = m_map;
    setMaterial(copy, key.section(QLatin1Char(':'), 0, 0));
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
