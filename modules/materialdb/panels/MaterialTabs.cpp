/*
 * Shows one material of a settings map as a set of tabs and writes the edited state back into that
 * map. setMaterial reads the entry into property records, fills the pages and records in m_loaded
 * which blocks could be read. The type selector and the property boxes then decide, through
 * propertiesChanged, which pages are in the tab bar, while pages taken out keep their contents.
 * getMap rewrites the entry from the visible choices and removes blocks that are switched off. Map
 * prefixes are pushed and popped in pairs, so both work relative to the material's key.
 */
#include "modules/materialdb/panels/MaterialTabs.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "modules/materialdb/panels/ConductivityWidget.h"
#include "modules/materialdb/panels/MechanicsSelectorWidget.h"
#include "modules/materialdb/panels/TableCells.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/MechanicalProperties.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <tuple>

namespace tessaro {

namespace {

// Converts only the unit from markup, so the caption may hold ordinary text.
QString header(const QString& caption, const QString& unitMarkup)
{
    return caption + QStringLiteral(" [") + unitMarkupToText(unitMarkup) + QStringLiteral("]");
}

// The number in a cell; false for a missing, empty or non-numeric cell.
bool cellNumber(const DistributionTableWidget* table, int row, int column, double& value)
{
    const QString text = table->getCellText(row, column);
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

}  // namespace

// This form has no general page; propertiesChanged and getMap test m_generalPage to recognise it.
MaterialTabs::MaterialTabs(QWidget* parent)
    : QTabWidget(parent)
{
    buildSolidPage();
    addTab(m_solidPage, QStringLiteral("Solid"));
}

// Builds the pages before setMaterial fills them, and connects the type and the boxes only
// afterwards, so that the first filling does not run propertiesChanged.
MaterialTabs::MaterialTabs(const SettingsMap& map, const QString& folder, const QString& key, QWidget* parent)
    : QTabWidget(parent)
    , m_folder(folder)
{
    buildGeneralPage();
    buildFluidPage();
    buildSolidPage();
    // buildSolidPage creates its page without a parent because the other constructor puts it
    // straight into a tab. Here the page may stay out of the tab bar, so it needs this owner.
    m_solidPage->setParent(this);
    m_solidPage->hide();
    buildPermeabilityPage();
    m_mechanics = new MechanicsSelectorWidget(folder, this);
    m_mechanics->hide();
    const QString parameterItems = QStringLiteral("None;Temperature");
    m_thermal = new ConductivityWidget(folder, QStringLiteral("Thermal Conductivity"), parameterItems, this);
    m_thermal->hide();
    m_electrical = new ConductivityWidget(folder, QStringLiteral("Electrical Conductivity"), parameterItems, this);
    m_electrical->hide();
    buildDiffusionPage();
    setMaterial(map, key);
    connect(m_type, &QComboBox::currentIndexChanged, this, &MaterialTabs::propertiesChanged);
    for (QCheckBox* box : m_propertyBoxes)
        connect(box, &QCheckBox::toggled, this, &MaterialTabs::propertiesChanged);
}

namespace {

// The builders fetch the layout back with a static_cast, so the page must keep a QGridLayout.
QWidget* newPage(QWidget* owner)
{
    // Pages removed from the tab bar stay children of the tabs.
    auto* page = new QWidget(owner);
    page->hide();
    new QGridLayout(page);
    return page;
}

// "None" is item 0 and "Temperature" item 1. The slots and the set methods rely on these
// positions, the write methods on the keys.
ComboInput* parameterInput(QGridLayout* grid)
{
    auto* input = new ComboInput(QStringLiteral("Parameter"), QStringLiteral("Parameter"),
                                 QStringLiteral("None;Temperature"), QStringLiteral("None;Temperature"), QString());
    input->addToLayout(grid, 0, 0);
    return input;
}

DoubleInput* valueInput(QGridLayout* grid, int row, int column, const QString& caption, const QString& key,
                        const QString& unitMarkup)
{
    auto* input = new DoubleInput(caption, key, unitMarkupToText(unitMarkup), QString(), QString());
    input->addToLayout(grid, row, column);
    return input;
}

// A plain table (no probability row) that empties a cell that is not a number
// and keeps its columns, which the entry reads by position.
DistributionTableWidget* numberTable(const QStringList& headers)
{
    auto* table = new DistributionTableWidget(static_cast<int>(headers.size()), headers, false, true);
    table->keepsColumnCount = true;
    return table;
}

// The input and the table occupy the same grid cell, so exactly one of them may be visible.
void showOne(DoubleInput* input, DistributionTableWidget* table, bool showTable)
{
    table->setVisible(showTable);
    if (showTable)
        input->hide();
    else
        input->show();
}

// Asks for the stored key rather than the position, which is the text that ends up in the map.
bool isNone(const ComboInput* parameter)
{
    return parameter->getCurrentKey() == QLatin1String("None");
}

}  // namespace

// Used by both constructors, so it creates a page without a parent and leaves the ownership to the
// caller or the tab widget.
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
    m_solidTable = numberTable({header(QStringLiteral("Temperature"), QStringLiteral("%degC")),
                                header(QStringLiteral("Density"), QStringLiteral("kg/m%pow3"))});
    // Starts in the same cell as the density input; solidParameterChanged shows one of the two.
    grid->addWidget(m_solidTable, 1, 0, 1, 3);

    connect(m_solidParameter, &QComboBox::currentIndexChanged, this, &MaterialTabs::solidParameterChanged);
    // The state the slot gives for "None", set without running it.
    m_solidParameter->setCurrentIndex(0);
    m_solidDensity->setValue(0.0);
    m_solidTable->hide();
}

// The three value inputs are linked: density and dynamic viscosity are the stored pair, and the
// kinematic viscosity is kept in step by the slots connected here. The table carries the same
// relation in its last two columns.
void MaterialTabs::buildFluidPage()
{
    m_fluidPage = newPage(this);
    auto* grid = static_cast<QGridLayout*>(m_fluidPage->layout());
    m_fluidParameter = parameterInput(grid);
    m_fluidDensity = valueInput(grid, 1, 0, QStringLiteral("Density"), QStringLiteral("Density"),
                                QStringLiteral("kg/m%pow3"));
    m_dynamicViscosity = valueInput(grid, 2, 0, QStringLiteral("Dynamic Viscosity"), QStringLiteral("Viscosity"),
                                    QStringLiteral("kg/(ms)"));
    // A derived input: writeFluidBlock stores the density and the dynamic viscosity but not this
    // value.
    m_kinematicViscosity = valueInput(grid, 3, 0, QStringLiteral("Kinematic Viscosity"), QStringLiteral("unused"),
                                      QStringLiteral("m%pow2/s"));
    m_fluidTable = numberTable({header(QStringLiteral("Temperature"), QStringLiteral("%degC")),
                                header(QStringLiteral("Density"), QStringLiteral("kg/m%pow3")),
                                QStringLiteral("Dynamic Viscosity [kg/(ms)]"),
                                header(QStringLiteral("Kinematic Viscosity"), QStringLiteral("m%pow2/s"))});
    grid->addWidget(m_fluidTable, 1, 0, 2, 3);

    connect(m_fluidParameter, &QComboBox::currentIndexChanged, this, &MaterialTabs::fluidParameterChanged);
    // A changed density keeps the dynamic viscosity and derives the kinematic one again, hence the
    // same slot as for the dynamic input.
    connect(m_fluidDensity, &QLineEdit::textChanged, this, &MaterialTabs::dynamicViscosityChanged);
    connect(m_dynamicViscosity, &QLineEdit::textChanged, this, &MaterialTabs::dynamicViscosityChanged);
    connect(m_kinematicViscosity, &QLineEdit::textChanged, this, &MaterialTabs::kinematicViscosityChanged);
    // Gives each edited row the relation that the single inputs have.
    connect(m_fluidTable, &DistributionTableWidget::cellChanged, this, &MaterialTabs::changeViscosityTable);
    m_fluidParameter->setCurrentIndex(0);
    for (DoubleInput* input : {m_fluidDensity, m_dynamicViscosity, m_kinematicViscosity})
        input->setValue(0.0);
    m_fluidTable->hide();
}

// Holds four alternative forms, single values or table for isotropic or anisotropic material, in
// overlapping grid cells. showPermeabilityChoice makes one of them visible.
void MaterialTabs::buildPermeabilityPage()
{
    m_permPage = newPage(this);
    auto* grid = static_cast<QGridLayout*>(m_permPage->layout());
    m_permParameter = parameterInput(grid);
    m_permType = new ComboInput(QStringLiteral("Type"), QStringLiteral("Type"), QStringLiteral("Isotropic;Anisotropic"),
                                QStringLiteral("Isotropic;Anisotropic"), QString());
    m_permType->addToLayout(grid, 1, 0);
    const QString unit = QStringLiteral("m%pow2");
    // Element 0 is the isotropic value and elements 1 to 3 are X, Y and Z. Elements 0 and 1 share
    // a grid cell and must not be visible together.
    m_perm[0] = valueInput(grid, 2, 0, QStringLiteral("Permeability"), QStringLiteral("Permeability"), unit);
    m_perm[1] = valueInput(grid, 2, 0, QStringLiteral("Permeability X"), QStringLiteral("PermeabilityX"), unit);
    m_perm[2] = valueInput(grid, 3, 0, QStringLiteral("Permeability Y"), QStringLiteral("PermeabilityY"), unit);
    m_perm[3] = valueInput(grid, 4, 0, QStringLiteral("Permeability Z"), QStringLiteral("PermeabilityZ"), unit);
    const QString temperature = header(QStringLiteral("Temperature"), QStringLiteral("%degC"));
    m_permTable = numberTable({temperature, header(QStringLiteral("Permeability"), unit)});
    m_permTableXYZ = numberTable({temperature, header(QStringLiteral("Permeability X"), unit),
                                  header(QStringLiteral("Permeability Y"), unit),
                                  header(QStringLiteral("Permeability Z"), unit)});
    grid->addWidget(m_permTable, 2, 0, 1, 3);
    grid->addWidget(m_permTableXYZ, 2, 0, 1, 3);

    connect(m_permParameter, &QComboBox::currentIndexChanged, this, &MaterialTabs::permParameterChanged);
    connect(m_permType, &QComboBox::currentIndexChanged, this, &MaterialTabs::permTypeChanged);
    m_permParameter->setCurrentIndex(0);
    m_permType->setCurrentIndex(0);
    for (DoubleInput* input : m_perm)
        input->setValue(0.0);
    // Start state for "None" and "Isotropic": only element 0 stays visible. It is set by hand
    // because selecting index 0 again emits no signal.
    for (int i = 1; i < 4; ++i)
        m_perm[static_cast<std::size_t>(i)]->setGUIMode(Hidden);
    m_permTable->hide();
    m_permTableXYZ->hide();
}

void MaterialTabs::buildDiffusionPage()
{
    m_diffPage = newPage(this);
    auto* grid = static_cast<QGridLayout*>(m_diffPage->layout());
    m_diffParameter = parameterInput(grid);
    m_diffusivity = valueInput(grid, 1, 0, QStringLiteral("Diffusion Coefficient"), QStringLiteral("Diffusivity"),
                               QStringLiteral("m%pow2/s"));
    m_diffTable = numberTable({unitMarkupToText(QStringLiteral("Temperature [%degC]")),
                               unitMarkupToText(QStringLiteral("Diffusion Coefficient [m%pow2/s]"))});
    // Shares its cell with the single value, so diffCoeParameterChanged has to hide one when it
    // shows the other.
    grid->addWidget(m_diffTable, 1, 0, 1, 3);
    connect(m_diffParameter, &QComboBox::currentIndexChanged, this, &MaterialTabs::diffCoeParameterChanged);
    m_diffParameter->setCurrentIndex(0);
    m_diffusivity->setValue(0.0);
    m_diffTable->hide();
}

// Builds the page that controls the others: its type selector and boxes are what propertiesChanged
// evaluates. They are connected in the constructor, not here, because the other pages do not exist
// yet.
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
    // Has to follow the creation of the button, whose background setColor paints.
    setColor(QColor(128, 128, 128));
    const QString topicsTip = QStringLiteral("Enter the topics for a material as comma sperated list.");
    auto* topicsLabel = new QLabel(QStringLiteral("Material Topics"));
    topicsLabel->setToolTip(topicsTip);
    grid->addWidget(topicsLabel, 3, 0);
    m_topics = new QLineEdit;
    m_topics->setToolTip(topicsTip);
    grid->addWidget(m_topics, 3, 1, 1, 2);
    // The order fixes the box indices used in the rest of the class: 0 permeability, 1 mechanics,
    // 2 thermal, 3 electrical, 4 diffusion. Inserting a box means adapting those uses.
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

// Rebuilds the colour from red, green and blue, which drops any transparency; getMap stores only
// these three numbers.
void MaterialTabs::setColor(const QColor& color)
{
    m_color = QColor(color.red(), color.green(), color.blue());
    m_colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(m_color.name()));
}

void MaterialTabs::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(m_color, this);
    // A cancelled colour dialog returns an invalid colour, and the old one is then kept.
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
    // Merging changes only the weight and leaves italics, size and colour of the selection as they
    // are.
    cursor.mergeCharFormat(format);
}

void MaterialTabs::makeUnBold()
{
    QTextCursor cursor = m_description->textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format;
    // Only the weight is set in the format, so the other attributes of the selection survive here
    // too.
    format.setFontWeight(QFont::Normal);
    cursor.mergeCharFormat(format);
}

QString MaterialTabs::currentType() const
{
    return m_type->getCurrentKey();
}

// Replaces the shown entry completely: it drops the tabs, reads each block from a copy of the
// entry and adds a tab only where the type or a readable block calls for one. An empty or unknown
// key ends with an empty tab bar.
void MaterialTabs::setMaterial(const SettingsMap& map, const QString& key)
{
    // The blockers live until the method returns. Without them each change of the type or a box
    // would run propertiesChanged on a half-filled set of pages.
    const QSignalBlocker typeBlock(m_type);
    std::vector<std::unique_ptr<QSignalBlocker>> boxBlocks;
    for (QCheckBox* box : m_propertyBoxes)
        boxBlocks.push_back(std::make_unique<QSignalBlocker>(box));

    m_map = map;
    // The key is looked up from the root, so a prefix carried over in the copied map has to go
    // first.
    m_map.resetPrefix();
    m_key = key;
    for (QCheckBox* box : m_propertyBoxes)
        box->setChecked(false);
    // QTabWidget::clear takes the pages out of the bar without deleting them, so the same page
    // widgets can be added again.
    clear();
    m_loaded.fill(false);
    if (key.isEmpty() || !m_map.contains(key))
        return;

    // From here to the matching pop, keys such as "Name" are relative to the material.
    m_map.push(key);
    m_nameLabel->setText(m_map.getString(QStringLiteral("Name"), QString()));
    addTab(m_generalPage, QStringLiteral("General"));

    // Entries before "2015" carry no type: a "Flow" block makes a fluid.
    const QString release = m_map.contains(QStringLiteral("Release")) ? m_map.getString(QStringLiteral("Release"))
                                                                       : QStringLiteral("2013");
    const int releaseNumber = parseRelease(release.toStdString());
    // An entry without "Release" counts as "2013", so its type comes from the "Flow" test and not
    // from a "Type" key.
    if (releaseNumber < Release2015)
        m_type->setCurrentItemText(m_map.contains(QStringLiteral("Flow")) ? QStringLiteral("Fluid")
                                                                          : QStringLiteral("Solid"));
    else
        m_type->read(m_map);
    const QString type = currentType();

    QCheckBox* permeability = m_propertyBoxes[0];
    QCheckBox* diffusion = m_propertyBoxes[4];
    for (QCheckBox* box : {m_propertyBoxes[1], permeability, diffusion})
        box->show();
    // Permeability belongs to porous materials only. The block is removed from the map before the
    // entry is copied below, so the reader does not see it and getMap does not return it.
    if (type != QLatin1String("Porous")) {
        permeability->hide();
        m_map.remove(QStringLiteral("Permeability"));
    }
    // The same rule for the diffusion coefficient, which only fluids have.
    if (type != QLatin1String("Fluid")) {
        diffusion->hide();
        m_map.remove(QStringLiteral("DiffusionCoefficient"));
    }

    QColor color(128, 128, 128);
    if (m_map.contains(QStringLiteral("Color"))) {
        std::vector<std::int32_t> rgb = m_map.getIntVector(QStringLiteral("Color:RGB"));
        // Brings the list to exactly three numbers, and the clamp keeps each within 0 to 255:
        // {300, 20} becomes 255, 20, 0.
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

    // The readers work on copies of the entry.
    std::unique_ptr<SettingsMap> entry = m_map.makeSubMap();
    // A fluid gets the fluid page; solid and porous materials share the solid page, which
    // describes the density.
    if (type == QLatin1String("Fluid")) {
        addTab(m_fluidPage, QStringLiteral("Fluid"));
        FluidProperties fluid;
        // The flag is kept for propertiesChanged, which must not reset a page that was filled from
        // the entry.
        m_loaded[FluidBlock] = readFlowFromDataBase(entry.get(), fluid);
        if (m_loaded[FluidBlock])
            setFluid(fluid);
        else
            resetFluidPage();
    } else {
        addTab(m_solidPage, QStringLiteral("Solid"));
        DensityProperty density;
        m_loaded[SolidBlock] = readSolidDensityFromDataBase(entry.get(), density);
        if (m_loaded[SolidBlock])
            setSolidDensity(density);
        else
            resetSolidPage();
    }
    if (type == QLatin1String("Porous") && m_map.contains(QStringLiteral("Permeability"))) {
        PermeabilityProperty record;
        m_loaded[PermeabilityBlock] = readPermeabilityFromDataBase(entry.get(), record);
        // A rejected block gets no tab: with its box unchecked, the writing
        // would drop whatever was typed there.
        if (m_loaded[PermeabilityBlock]) {
            addTab(m_permPage, QStringLiteral("Permeability"));
            permeability->setChecked(true);
            setPermeability(record);
        }
    }

    MechanicalProperties mechanics;
    m_loaded[MechanicsBlock] = readMechanicsFromDataBase(entry.get(), mechanics);
    // Handed over even when nothing was read, so the page does not keep the mechanics of the
    // previous material.
    m_mechanics->setProperties(mechanics, type);
    if (m_loaded[MechanicsBlock]) {
        m_propertyBoxes[1]->setChecked(true);
        addTab(m_mechanics, QStringLiteral("Mechanical Properties"));
    }

    // Remembers the type the conductivity pages are filled for, so that propertiesChanged can tell
    // a changed type from a mere change of a box.
    m_conductivityType = type;
    const std::array<std::pair<QString, ConductivityWidget*>, 2> conductivities{
        {{QStringLiteral("Thermal"), m_thermal}, {QStringLiteral("Electrical"), m_electrical}}};
    for (std::size_t i = 0; i < conductivities.size(); ++i) {
        ConductivityList list;
        const Block block = i == 0 ? ThermalBlock : ElectricalBlock;
        m_loaded[block] = readConductivityFromDataBase(conductivities[i].first, entry.get(), list, releaseNumber, type);
        if (!m_loaded[block]) {
            // Nothing of the entry shown before stays for this one.
            conductivities[i].second->setProperties(ConductivityList(), type);
            continue;
        }
        // Thermal and electrical are boxes 2 and 3, hence the offset.
        m_propertyBoxes[2 + i]->setChecked(true);
        addTab(conductivities[i].second, i == 0 ? QStringLiteral("Thermal Conductivity")
                                                : QStringLiteral("Electrical Conductivity"));
        conductivities[i].second->setProperties(list, type);
    }

    DiffusivityProperty diffusivity;
    m_loaded[DiffusionBlock] = readDiffusionFromDataBase(entry.get(), diffusivity);
    if (m_loaded[DiffusionBlock]) {
        diffusion->setChecked(true);
        addTab(m_diffPage, QStringLiteral("Diffusion Coefficient"));
        setDiffusivity(diffusivity);
    }
    // Balances the push of the key, so the map is back at the root for the next caller.
    m_map.pop(1);
}

// Rebuilds the tab bar from the type and the boxes. It first notes which pages are visible, then
// switches off boxes the type does not allow, and finally adds the pages in a fixed order,
// resetting only those that are new and were not loaded.
void MaterialTabs::propertiesChanged()
{
    if (!m_generalPage)
        return;
    logDebug("Material properties changed.\n");
    // A page that stays on keeps its edits; only a page that comes back
    // for a block the entry lacks starts from the defaults.
    const auto wasShown = [this](QWidget* page) { return indexOf(page) >= 0; };
    const bool fluidShown = wasShown(m_fluidPage);
    const bool solidShown = wasShown(m_solidPage);
    const bool permShown = wasShown(m_permPage);
    const bool mechanicsShown = wasShown(m_mechanics);
    const bool thermalShown = wasShown(m_thermal);
    const bool electricalShown = wasShown(m_electrical);
    const bool diffShown = wasShown(m_diffPage);
    clear();
    addTab(m_generalPage, QStringLiteral("General"));

    const QString type = currentType();
    QCheckBox* permeability = m_propertyBoxes[0];
    QCheckBox* mechanics = m_propertyBoxes[1];
    QCheckBox* diffusion = m_propertyBoxes[4];
    // Shown again first, because an earlier type may have hidden them; the branches below hide
    // those that do not fit the new type.
    for (QCheckBox* box : {mechanics, permeability, diffusion})
        box->show();
    const auto switchOff = [](QCheckBox* box) {
        // Unchecking here would run this slot once more to the same end.
        const QSignalBlocker block(box);
        box->setChecked(false);
        box->hide();
    };
    if (type == QLatin1String("Fluid")) {
        switchOff(permeability);
    } else if (type == QLatin1String("Solid")) {
        switchOff(permeability);
        switchOff(diffusion);
    } else if (type == QLatin1String("Porous")) {
        switchOff(diffusion);
    }

    if (type == QLatin1String("Fluid")) {
        addTab(m_fluidPage, QStringLiteral("Fluid"));
        // If a solid is changed to a fluid and has no flow block, the page starts from zero. If a
        // box is ticked while the fluid page is already visible, the typed values stay.
        if (!m_loaded[FluidBlock] && !fluidShown)
            resetFluidPage();
    } else if (type == QLatin1String("Solid") || type == QLatin1String("Porous")) {
        addTab(m_solidPage, QStringLiteral("Solid"));
        if (!m_loaded[SolidBlock] && !solidShown)
            resetSolidPage();
    }
    if (permeability->isChecked()) {
        addTab(m_permPage, QStringLiteral("Permeability"));
        // Ticking the box in an entry without this block gives an empty page; ticking another box
        // afterwards finds the page shown and leaves it alone.
        if (!m_loaded[PermeabilityBlock] && !permShown)
            resetPermeabilityPage();
    }
    if (mechanics->isChecked()) {
        addTab(m_mechanics, QStringLiteral("Mechanical"));
        if (!m_loaded[MechanicsBlock] && !mechanicsShown)
            m_mechanics->reset();
        // Passed on at each run while the page is shown, since the type may have changed without
        // the page leaving the tab bar.
        m_mechanics->setFluidMode(type == QLatin1String("Fluid"));
    }
    // A porous type refills the fluid lists, which shows their first fluid:
    // only a changed type is passed on, so that shown edits stay.
    const bool typeChanged = type != m_conductivityType;
    m_conductivityType = type;
    const std::array<std::tuple<ConductivityWidget*, QCheckBox*, Block, bool, QString>, 2> conductivities{
        {{m_thermal, m_propertyBoxes[2], ThermalBlock, thermalShown, QStringLiteral("Thermal Conductivity")},
         {m_electrical, m_propertyBoxes[3], ElectricalBlock, electricalShown,
          QStringLiteral("Electrical Conductivity")}}};
    for (const auto& [page, box, block, shown, label] : conductivities) {
        // Done before the box is tested, so that a page switched on later already has the layout
        // of the current type.
        if (typeChanged)
            page->setMaterialType(type);
        if (!box->isChecked())
            continue;
        addTab(page, label);
        // Resets only the visible inputs. The stored list is brought up to date when getMap asks
        // the page for its properties.
        if (!m_loaded[block] && !shown)
            page->reset();
    }
    if (diffusion->isChecked()) {
        addTab(m_diffPage, QStringLiteral("Diffusion Coefficient"));
        if (!m_loaded[DiffusionBlock] && !diffShown)
            resetDiffusionPage();
    }
}

// Covers the single values as well as the hidden table, so switching the parameter afterwards does
// not bring back rows of another material.
void MaterialTabs::resetFluidPage()
{
    m_fluidParameter->setCurrentIndex(0);
    m_fluidDensity->setValue(0.0);
    m_dynamicViscosity->setValue(0.0);
    resetTable(m_fluidTable);
}

void MaterialTabs::resetSolidPage()
{
    m_solidParameter->setCurrentIndex(0);
    m_solidDensity->setValue(0.0);
    resetTable(m_solidTable);
}

// Only one of the four forms is visible, but both tables and the four inputs are reset, since the
// user can switch to the others at any time.
void MaterialTabs::resetPermeabilityPage()
{
    m_permParameter->setCurrentIndex(0);
    m_permType->setCurrentIndex(0);
    resetTable(m_permTable);
    resetTable(m_permTableXYZ);
    for (DoubleInput* input : m_perm)
        input->setValue(0.0);
}

// Used when the page appears for an entry without a diffusion block; the single value is the start
// form.
void MaterialTabs::resetDiffusionPage()
{
    m_diffParameter->setCurrentIndex(0);
    m_diffusivity->setValue(0.0);
    resetTable(m_diffTable);
}

// Shows a record either as single values or as a table, depending on its state. The kinematic
// viscosity is not part of the record and is filled in by the connected slots.
void MaterialTabs::setFluid(FluidProperties fluid)
{
    if (fluid.state() == PropertyState::FixedTemp) {
        m_fluidParameter->setCurrentIndex(0);
        m_fluidDensity->setValue(fluid.density());
        m_dynamicViscosity->setValue(fluid.viscosity());
        return;
    }
    m_fluidParameter->setCurrentIndex(1);
    const FluidProperties::Table& rows = fluid.table().table();
    // Dropping the rows first removes old cells, including the derived ones in the last column.
    m_fluidTable->setRowCount(0);
    m_fluidTable->setRowCount(static_cast<int>(rows.size()));
    // Setting the dynamic viscosity fills the kinematic one.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        m_fluidTable->setCellText(r, 0, shownNumber(row.first));
        // The density has to be in the row before the viscosity, because changeViscosityTable
        // divides by it. With density 1000, writing 0.001 into column 2 puts 1e-06 into column 3.
        m_fluidTable->setCellText(r, 1, shownNumber(row.second[0]));
        m_fluidTable->setCellText(r, 2, shownNumber(row.second[1]));
    }
}

// Selects the type and the parameter first, which makes the matching form visible, and then fills
// only that form.
void MaterialTabs::setPermeability(PermeabilityProperty permeability)
{
    const bool anisotropic = permeability.type() == QLatin1String("Anisotropic");
    const bool fixed = permeability.state() == PropertyState::FixedTemp;
    m_permType->setCurrentIndex(anisotropic ? 1 : 0);
    m_permParameter->setCurrentIndex(fixed ? 0 : 1);
    if (fixed) {
        if (anisotropic) {
            // Components 0 to 2 are X, Y and Z and go to inputs 1 to 3; input 0 is the isotropic
            // value.
            for (int i = 0; i < 3; ++i)
                m_perm[static_cast<std::size_t>(i + 1)]->setValue(permeability.component(i));
        } else {
            m_perm[0]->setValue(permeability.component(0));
        }
        return;
    }
    DistributionTableWidget* table = anisotropic ? m_permTableXYZ : m_permTable;
    const PermeabilityProperty::Table& rows = permeability.table().table();
    table->setRowCount(0);
    // Keeps at least one row, so that a record without rows still leaves a line to type into.
    table->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        table->setCellText(r, 0, shownNumber(row.first));
        table->setCellText(r, 1, shownNumber(row.second[0]));
        if (anisotropic) {
            table->setCellText(r, 2, shownNumber(row.second[1]));
            table->setCellText(r, 3, shownNumber(row.second[2]));
        }
    }
}

// A table row here is a pair of temperature and one coefficient, unlike the fluid and permeability
// rows, which carry several values.
void MaterialTabs::setDiffusivity(DiffusivityProperty diffusivity)
{
    if (diffusivity.state() == PropertyState::FixedTemp) {
        m_diffParameter->setCurrentIndex(0);
        m_diffusivity->setValue(diffusivity.value());
        return;
    }
    m_diffParameter->setCurrentIndex(1);
    const DiffusivityProperty::Table& rows = diffusivity.table().table();
    m_diffTable->setRowCount(0);
    m_diffTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        m_diffTable->setCellText(r, 0, shownNumber(rows[static_cast<std::size_t>(r)].first));
        m_diffTable->setCellText(r, 1, shownNumber(rows[static_cast<std::size_t>(r)].second));
    }
}

void MaterialTabs::writeSolidBlock(SettingsMap& map)
{
    // The block holds exactly the shown form; keys of the other form go.
    map.remove(QStringLiteral("Solid"));
    // The keys below land inside the "Solid" block until the pop at the end, which must be reached
    // on both paths.
    map.push(QStringLiteral("Solid"));
    m_solidParameter->write(map);
    if (isNone(m_solidParameter)) {
        map.put(QStringLiteral("Density"), m_solidDensity->getValue(), QStringLiteral("kg/m^3"));
    } else {
        // The columns are written as parallel lists, so position i of one belongs to position i of
        // the other.
        map.put(QStringLiteral("Temperature"), columnNumbers(m_solidTable, 0), QStringLiteral("Celsius"));
        map.put(QStringLiteral("Density"), columnNumbers(m_solidTable, 1), QStringLiteral("kg/m^3"));
    }
    map.pop(1);
}

// Writes the density and the dynamic viscosity. The kinematic viscosity is left out, because it is
// derived again when the block is shown.
void MaterialTabs::writeFluidBlock(SettingsMap& map)
{
    // Removing the block first drops keys of the other form, so a former table leaves no
    // temperature list beside single values.
    map.remove(QStringLiteral("Flow"));
    map.push(QStringLiteral("Flow"));
    m_fluidParameter->write(map);
    if (isNone(m_fluidParameter)) {
        map.put(QStringLiteral("Density"), m_fluidDensity->getValue(), QStringLiteral("kg/m^3"));
        map.put(QStringLiteral("Viscosity"), m_dynamicViscosity->getValue(), QStringLiteral("kg/(ms)"));
    } else {
        map.put(QStringLiteral("Temperature"), columnNumbers(m_fluidTable, 0), QStringLiteral("Celsius"));
        // Column 2 is the dynamic viscosity and column 1 the density; the numbers follow the
        // header order in buildFluidPage.
        map.put(QStringLiteral("Viscosity"), columnNumbers(m_fluidTable, 2), QStringLiteral("kg/(ms)"));
        map.put(QStringLiteral("Density"), columnNumbers(m_fluidTable, 1), QStringLiteral("kg/m^3"));
    }
    map.pop(1);
}

// Writes one of four layouts chosen by parameter and type. The isotropic forms use one
// "Permeability" key, the anisotropic ones a key per axis.
void MaterialTabs::writePermeabilityBlock(SettingsMap& map)
{
    const QString unit = QStringLiteral("m^2");
    map.remove(QStringLiteral("Permeability"));
    map.push(QStringLiteral("Permeability"));
    m_permParameter->write(map);
    m_permType->write(map);
    const bool anisotropic = m_permType->getCurrentKey() == QLatin1String("Anisotropic");
    const QStringList xyz{QStringLiteral("PermeabilityX"), QStringLiteral("PermeabilityY"),
                          QStringLiteral("PermeabilityZ")};
    if (isNone(m_permParameter)) {
        if (anisotropic) {
            // Names count from 0 but the axis inputs from 1, so "PermeabilityY" at index 1 takes
            // input 2.
            for (int i = 0; i < 3; ++i)
                map.put(xyz[i], m_perm[static_cast<std::size_t>(i + 1)]->getValue(), unit);
        } else {
            map.put(QStringLiteral("Permeability"), m_perm[0]->getValue(), unit);
        }
    } else if (anisotropic) {
        map.put(QStringLiteral("Temperature"), columnNumbers(m_permTableXYZ, 0), QStringLiteral("Celsius"));
        // Column 0 is the temperature, so the three axes are in columns 1 to 3.
        for (int i = 0; i < 3; ++i)
            map.put(xyz[i], columnNumbers(m_permTableXYZ, i + 1), unit);
    } else {
        map.put(QStringLiteral("Temperature"), columnNumbers(m_permTable, 0), QStringLiteral("Celsius"));
        map.put(QStringLiteral("Permeability"), columnNumbers(m_permTable, 1), unit);
    }
    map.pop(1);
}

// Follows the pattern of the other blocks: remove, push, write the visible form, pop. getMap calls
// it only when the box is ticked.
void MaterialTabs::writeDiffusionBlock(SettingsMap& map)
{
    map.remove(QStringLiteral("DiffusionCoefficient"));
    map.push(QStringLiteral("DiffusionCoefficient"));
    m_diffParameter->write(map);
    if (isNone(m_diffParameter)) {
        map.put(QStringLiteral("Diffusivity"), m_diffusivity->getValue(), QStringLiteral("m^2/s"));
    } else {
        map.put(QStringLiteral("Temperature"), columnNumbers(m_diffTable, 0), QStringLiteral("Celsius"));
        map.put(QStringLiteral("Diffusivity"), columnNumbers(m_diffTable, 1), QStringLiteral("m^2/s"));
    }
    map.pop(1);
}

// Checks the mechanics page only while its box is ticked, since getMap ignores that page
// otherwise. The null test covers the tabs that have only a solid page.
QString MaterialTabs::inputError() const
{
    if (m_key.isEmpty() || !m_propertyBoxes[1] || !m_propertyBoxes[1]->isChecked())
        return QString();
    const QString error = m_mechanics->inputError();
    // An empty text means no error and is passed on as it is; a message gets the material's name
    // in front.
    return error.isEmpty() ? error
                           : QStringLiteral("Material '") + m_nameLabel->text() +
                                 QStringLiteral("', mechanical properties:\n") + error;
}

// Transfers the shown state into m_map and returns a copy. Blocks are removed and written anew
// rather than merged, so unticked or obsolete parts do not survive. Other materials in the map
// stay as they are.
SettingsMap MaterialTabs::getMap()
{
    m_map.resetPrefix();
    // Without a current material there is nothing to write, and the map goes back unchanged.
    if (m_key.isEmpty() || !m_map.contains(m_key))
        return m_map;
    logDebug("Get new map for Material: %s.\n", m_key.toUtf8().constData());
    m_map.push(m_key);
    m_type->write(m_map);
    m_map.put(QStringLiteral("Color:RGB"), std::vector<std::int32_t>{m_color.red(), m_color.green(), m_color.blue()},
              QString());
    QStringList topics;
    // Inner and outer blanks are reduced for each topic: "steel,  light  metal" gives "steel" and
    // "light metal".
    for (const QString& topic : m_topics->text().simplified().split(QLatin1Char(',')))
        topics << topic.simplified();
    m_map.put(QStringLiteral("Topics"), topics, QString());
    m_map.put(QStringLiteral("Description"), m_description->toHtml(), QString());
    const QString type = currentType();
    if (type == QLatin1String("Fluid")) {
        writeFluidBlock(m_map);
        // A material keeps only the density block of its present type, so one changed from solid
        // to fluid loses "Solid", and the other branch does the reverse.
        m_map.remove(QStringLiteral("Solid"));
    } else {
        m_map.remove(QStringLiteral("Flow"));
        writeSolidBlock(m_map);
    }
    // The default-constructed tabs have the Solid page only.
    if (!m_generalPage) {
        m_map.pop(1);
        return m_map;
    }
    if (m_propertyBoxes[0]->isChecked())
        writePermeabilityBlock(m_map);
    else
        m_map.remove(QStringLiteral("Permeability"));

    MechanicalProperties mechanics;
    // With the box off the record stays default-constructed, and the block is written below only
    // if the record holds something.
    if (m_propertyBoxes[1]->isChecked())
        mechanics = m_mechanics->properties();
    m_map.remove(QStringLiteral("Elasticity"));
    if (mechanics.count() > 0)
        mechanics.writeDataBase(m_map, QStringLiteral("Elasticity"));

    const std::array<std::pair<QString, ConductivityWidget*>, 2> conductivities{
        {{QStringLiteral("Thermal"), m_thermal}, {QStringLiteral("Electrical"), m_electrical}}};
    for (std::size_t i = 0; i < conductivities.size(); ++i) {
        const QString& block = conductivities[i].first;
        m_map.remove(block);
        if (!m_propertyBoxes[2 + i]->isChecked())
            continue;
        // Also stores the values now visible on the page into its list, so the last edits are
        // included.
        ConductivityList list = conductivities[i].second->properties();
        // A porous material has one block per fluid and writes the whole list; the other types
        // have a single conductivity, taken from the first block.
        if (type == QLatin1String("Porous"))
            list.writeDataBase(m_map, block);
        else if (list.count() > 0)
            list.entry(0).writeDataBase(m_map, block);
    }
    // The conductivities are stored under "Thermal" and "Electrical" above, so blocks with these
    // longer names are not kept beside them.
    m_map.remove(QStringLiteral("ThermalConductivity"));
    m_map.remove(QStringLiteral("ElectricalConductivity"));

    if (m_propertyBoxes[4]->isChecked())
        writeDiffusionBlock(m_map);
    else
        m_map.remove(QStringLiteral("DiffusionCoefficient"));
    m_map.pop(1);
    return m_map;
}

// Exchanges only the underlying map and folder. The key and the tabs stay until setMaterial or
// setValue fills them again.
void MaterialTabs::setDataBase(const SettingsMap& map, const QString& folder)
{
    m_map = map;
    m_map.resetPrefix();
    m_folder = folder;
}

// Writes one value and shows its material anew from the map. Edits on the pages that getMap has
// not yet written are replaced by that.
void MaterialTabs::setValue(const QString& key, const QString& value)
{
    show();
    m_map.resetPrefix();
    m_map.put(key, value, QString());
    // setMaterial takes its map by reference and assigns it to m_map, so it is given a separate
    // copy and not the member itself.
    const SettingsMap copy = m_map;
    // The material is the part before the first colon: "Material1:Color:RGB" shows "Material1".
    setMaterial(copy, key.section(QLatin1Char(':'), 0, 0));
}

void MaterialTabs::solidParameterChanged(int index)
{
    // Any index but 0, also -1 of an emptied selector, means the table.
    showOne(m_solidDensity, m_solidTable, index != 0);
}

void MaterialTabs::fluidParameterChanged(int index)
{
    // Switches the three linked inputs as a group, as they share the grid area with the table.
    const bool table = index != 0;
    m_fluidTable->setVisible(table);
    for (DoubleInput* input : {m_fluidDensity, m_dynamicViscosity, m_kinematicViscosity}) {
        if (table)
            input->hide();
        else
            input->show();
    }
}

// Index 0 is "None" and shows the single coefficient; any other index shows the table.
void MaterialTabs::diffCoeParameterChanged(int index)
{
    showOne(m_diffusivity, m_diffTable, index != 0);
}

void MaterialTabs::permParameterChanged(int /*index*/)
{
    showPermeabilityChoice();
}

void MaterialTabs::permTypeChanged(int /*index*/)
{
    showPermeabilityChoice();
}

// Hides the four forms and then shows the one for the current pair of parameter and type. Both
// selectors use it, so the result does not depend on which of them changed last.
void MaterialTabs::showPermeabilityChoice()
{
    m_permTable->hide();
    m_permTableXYZ->hide();
    for (DoubleInput* input : m_perm)
        input->hide();
    const bool none = m_permParameter->currentIndex() == 0;
    // An emptied type selector, at -1, counts as isotropic.
    const bool anisotropic = m_permType->currentIndex() == 1;
    if (none && !anisotropic) {
        m_perm[0]->show();
    } else if (none) {
        for (int i = 1; i < 4; ++i)
            m_perm[static_cast<std::size_t>(i)]->show();
    } else if (!anisotropic) {
        m_permTable->show();
    } else {
        m_permTableXYZ->show();
    }
}

// Kinematic viscosity is dynamic viscosity divided by density: 0.001 / 1000 = 1e-6.
void MaterialTabs::dynamicViscosityChanged()
{
    // Without the blocker the new text would run kinematicViscosityChanged, which would write a
    // rounded value back into the input being edited.
    const QSignalBlocker block(m_kinematicViscosity);
    m_kinematicViscosity->setValue(m_dynamicViscosity->getValue() / m_fluidDensity->getValue());
}

// The reverse direction with the density held: 2e-6 * 1000 = 0.002. The blocker again stops the
// two slots from calling each other.
void MaterialTabs::kinematicViscosityChanged()
{
    const QSignalBlocker block(m_dynamicViscosity);
    m_dynamicViscosity->setValue(m_kinematicViscosity->getValue() * m_fluidDensity->getValue());
}

// Applies the same relation within one table row: an edit in column 2 fills column 3 and the other
// way round, using the density in column 1.
void MaterialTabs::changeViscosityTable(int row, int column)
{
    // Writing the partner cell would otherwise report another change and bring the control back
    // here.
    const QSignalBlocker block(m_fluidTable->innerTable);
    const double density = m_fluidTable->getCellText(row, 1).toDouble();
    if (column == 2)
        m_fluidTable->setCellText(row, 3, shownNumber(m_fluidTable->getCellText(row, 2).toDouble() / density));
    else if (column == 3)
        m_fluidTable->setCellText(row, 2, shownNumber(m_fluidTable->getCellText(row, 3).toDouble() * density));
}

void MaterialTabs::setSolidDensity(DensityProperty density)
{
    if (density.state() == PropertyState::FixedTemp) {
        m_solidParameter->setCurrentIndex(0);
        m_solidDensity->setValue(density.value());
        return;
    }
    // Also makes the table visible through solidParameterChanged before its rows are filled.
    m_solidParameter->setCurrentIndex(1);
    const DensityProperty::Table& rows = density.table().table();
    m_solidTable->setRowCount(0);
    // At least one row, left empty when the record has none.
    m_solidTable->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        m_solidTable->setCellText(r, 0, shownNumber(rows[r].first));
        m_solidTable->setCellText(r, 1, shownNumber(rows[r].second));
    }
}

// Reads the solid page as a record without touching the map. It is the counterpart of
// setSolidDensity.
DensityProperty MaterialTabs::solidDensity() const
{
    DensityProperty density;
    if (m_solidParameter->getCurrentKey() == QLatin1String("None")) {
        density.setState(PropertyState::FixedTemp);
        density.setValue(m_solidDensity->getValue());
        return density;
    }
    DensityProperty::Table rows;
    for (int r = 0; r < tableRows(m_solidTable); ++r) {
        double t = 0.0;
        double rho = 0.0;
        // A row counts only if both cells hold numbers, so a half-filled or empty line is skipped.
        // Rows (20, 7850), (100, empty) give one table entry.
        if (cellNumber(m_solidTable, r, 0, t) && cellNumber(m_solidTable, r, 1, rho))
            rows.emplace_back(t, rho);
    }
    // The state is set even if no row was usable; the record is then a temperature range with an
    // empty table.
    density.setState(PropertyState::TempRange);
    density.setTable(std::move(rows));
    return density;
}

}  // namespace tessaro
