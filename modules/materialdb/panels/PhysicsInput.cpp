/*
 * Drives the constituent material panel, where each material ID has a material, one record per
 * property kind and a row of widgets showing both. Records flow out to the widgets through
 * redraw() and typed values flow back through takeShownValues(), so methods that rebuild records
 * first take and afterwards redraw. materialChanged() holds the rules that turn a material into
 * records, from the data-base entries loaded by readMaterialDataBase(), from typed values or from
 * fixed ones. setChooseFluidTypes() then groups the IDs into the fluid entries behind the
 * selectors, the use marks and the phase marks. read() and write() move the same state between the
 * panel and a settings map.
 */
#include "modules/materialdb/panels/PhysicsInput.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DensityUnitBox.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialConsistency.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "modules/materialdb/panels/SetAllFluidsHost.h"
#include "modules/materialdb/widgets/DataBaseEditorHost.h"
#include "modules/materialdb/widgets/ConductivityInput.h"
#include "modules/materialdb/widgets/ContactAngleInput.h"
#include "modules/materialdb/widgets/DiffusivityInput.h"
#include "modules/materialdb/widgets/ElasticPropertiesInput.h"
#include "modules/materialdb/widgets/FluidTypeInput.h"
#include "modules/materialdb/widgets/PermeabilityInput.h"
#include "modules/materialdb/widgets/SolidTypeInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/materialdb/widgets/MechanicsInputSelectorWidget.h"
#include "modules/materialdb/widgets/WettingModelInput.h"
#include "gui/util/TextMetrics.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/grid/VG.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <utility>

namespace tessaro {

namespace {

// Indexed by Kind, as are the titles below, so the order must follow that enumeration. The leading
// colon joins the block to the ID's key: for ID 3 and the third entry the full key becomes
// "Material03:Permeability".
const char* const kindKeys[] = {":SolidProperties",     ":FluidProperties",        ":Permeability",
                                ":MechanicalProperties", ":ThermalConductivity",    ":ElectricalConductivity",
                                ":DiffusionCoefficient"};
// These texts are more than captions: rowTexts() finds a kind by comparing the tab title it is
// given with this table, so a changed title also changes what its callers have to pass.
const char* const kindTitles[] = {"Solid Density",    "Fluid Density/Viscosity", "Permeability",
                                  "Mechanical Prop.", "Thermal Conductivity",    "Electrical Conductivity",
                                  "Diffusion Coefficient"};

// The rows of all 16 IDs line up across the material page and the tabs.
void setFixedHeights(std::initializer_list<QWidget*> widgets, int height)
{
    for (QWidget* widget : widgets)
        widget->setFixedHeight(height);
}

// The lowest temperature the panel accepts, in degrees Celsius.
constexpr double lowestTemperature = -273.15;

// Rounds to six significant digits, so 1234567 becomes "1.23457e+06". The text is for display and
// must not be the source of a stored value.
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// The degree sign is built from its code point, so the source file's encoding has no influence.
// tempUnitChanged() compares the unit name with exactly this text to recognise Celsius.
QString degreesCelsius()
{
    return QString(QChar(0xb0)) + QLatin1Char('C');
}

QString rangeHeaderText(const QString& unit)
{
    return QStringLiteral("Temp. Range [") + unit + QLatin1Char(']');
}

// The record's values at its temperature, or why there are none.
template <typename Record, typename Values>
QString valueText(Record& record, Values values)
{
    switch (record.state()) {
    case PropertyState::NotDefined:
        return QStringLiteral("not defined");
    case PropertyState::OutOfRange:
        return QStringLiteral("out of range");
    // The callable runs only in this branch, so a record that is undefined or outside its range is
    // not evaluated.
    default:
        return values();
    }
}

// Unit 0 kelvin, 1 degrees Celsius, 2 degrees Fahrenheit.
double temperatureInUnit(double celsius, int unit)
{
    // Any unit other than 0 and 2 falls through to the Celsius value itself. For 20 degrees
    // Celsius the results are 293.15 for unit 0, 20 for unit 1 and 68 for unit 2.
    return unit == 0 ? celsius + 273.15 : unit == 2 ? celsius * 1.8 + 32.0 : celsius;
}

// The record's temperature range in the unit, '-' for values without one.
template <typename Record>
QString rangeText(const Record& record, int unit)
{
    // An out-of-range record still shows its range, because that tells the user which temperatures
    // would work. Manual, fixed and undefined records have no range to show.
    if (record.state() != PropertyState::TempRange && record.state() != PropertyState::OutOfRange)
        return QStringLiteral("-");
    const QString low = number(temperatureInUnit(record.minTemperature(), unit));
    const QString high = number(temperatureInUnit(record.maxTemperature(), unit));
    // The rounded texts are compared, not the numbers, so limits that look alike at six digits
    // collapse to one. A table from 20 to 100 degrees Celsius shown in kelvin reads "293.15 ,
    // 373.15".
    return low == high ? low : low + QStringLiteral(" , ") + high;
}

// Declared ahead because readKeepingTemperature() uses it before its definition further down.
template <typename Record>
void notDefinedKeepingTemperature(Record& record);

// Every row of the ID's table equals the entry's row at its place; an empty
// table of the ID counts as equal, a shorter entry table as different.
bool sameConductivityTable(const ConductivityProperty& id, const ConductivityProperty& entry)
{
    const auto& rows = id.table().table();
    const auto& other = entry.table().table();
    // The comparison is one-sided, so the argument order matters. An ID with one row matches an
    // entry that has this row followed by others, while the swapped call would report a
    // difference.
    if (other.size() < rows.size())
        return false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k] != other[k])
            return false;
    }
    return true;
}

// A fresh record of the row's kind read under key, taking over the row's
// temperature so that the range state follows the panel. A map without the
// block gives a not-defined record rather than one of empty values.
template <typename Record>
void readKeepingTemperature(Record& record, SettingsMap& map, const QString& key)
{
    if (!map.contains(key)) {
        notDefinedKeepingTemperature(record);
        return;
    }
    const double temperature = record.temperature();
    // The new values are read into a copy and assigned in one step at the end. The temperature
    // goes in after the read, so that it is applied to the new table and not to the old one.
    Record fresh = record;
    fresh.reset();
    fresh.read(map, PresentRelease, key);
    fresh.setTemperature(temperature);
    record = fresh;
}

template <typename Record>
void notDefinedKeepingTemperature(Record& record)
{
    // The temperature is saved before reset() and put back last, so a record without values still
    // stands at the panel's temperature and later values start from there.
    const double temperature = record.temperature();
    record.reset();
    record.setState(PropertyState::NotDefined);
    record.setTemperature(temperature);
}

}  // namespace

// Creates the inputs whatever the flags say, and the flags then decide what is shown. Therefore
// redraw(), the rules in materialChanged() and the group calls can work on rows that have no tab.
// The shared inputs are connected after all pages exist, because their slots reach across the
// whole panel. The first fill comes last.
PhysicsInput::PhysicsInput(InputGroup* parentGroup, const QString& keyPrefix, bool withSolidDensity, bool withFluid,
                           bool withPermeability, bool withMechanics, bool withElectricalConductivity,
                           bool withThermalConductivity, bool withDiffusion, bool chooseFluid, bool porousFluids,
                           bool twoPhase, bool withContactAngle)
    : QObject(parentGroup)
    , m_keyPrefix(keyPrefix)
    , m_withSolidDensity(withSolidDensity)
    , m_withFluid(withFluid)
    , m_withPermeability(withPermeability)
    , m_withMechanics(withMechanics)
    , m_withElectrical(withElectricalConductivity)
    , m_withThermal(withThermalConductivity)
    , m_withDiffusion(withDiffusion)
    , m_chooseFluid(chooseFluid)
    , m_porousFluids(porousFluids)
    , m_twoPhase(twoPhase)
    , m_withContactAngle(withContactAngle)
{
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    // With a structure already loaded the panel starts by listing only the IDs that occur in it.
    // Without a host or a structure it starts with the full list.
    m_structureMaterialsOnly = host && host->structure();
    if (parentGroup)
        parentGroup->add(this);
    // True only when mechanics is the single flag set. addToLayout() then hides the temperature
    // box.
    m_mechanicsOnly = withMechanics && !(withSolidDensity || withFluid || withPermeability || withElectricalConductivity
                                         || withThermalConductivity || withDiffusion || withContactAngle);
    // The contact angle counts as a property tab here. When this is true the chosen fluid only
    // names the pores, which changes the grouping and the keys of manual fluids in
    // setChooseFluidTypes() and write(), and check() no longer demands a selection.
    m_noPropertyTab = !(withSolidDensity || withFluid || withPermeability || withMechanics
                        || withElectricalConductivity || withThermalConductivity || withDiffusion
                        || withContactAngle);

    m_mainGroup = new InputGroup(this);
    // The fluid selector has a group of its own because write() and read() handle its key by hand
    // through selectedFluidKey() and selectFluidKey(). Only check() runs this group.
    m_chosenFluidGroup = new InputGroup(this);
    temperatureBox = new TemperatureUnitBox(m_mainGroup, QStringLiteral("Temperature"));
    chosenFluid = new ComboInput(m_chosenFluidGroup, QStringLiteral("Use"), keys::path(keys::ChosenFluid, keys::Fluid),
                                 QString(), QString(),
                                 QStringLiteral("Choose one fluid from the constituent materials below for the flow "
                                                "simulation (other fluids are handled as solids)."));
    noFluidLabel = new QLabel(QStringLiteral("No fluid in geometry."));
    noFluidLabel->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    noFluidLabel->setToolTip(
        QStringLiteral("Define at least one fluid in the constituent materials and choose it for the simulation."));
    // The guards let the destructor find widgets that addToLayout() or the material page did not
    // give a parent.
    m_noFluidGuard = noFluidLabel;
    m_temperatureGuard = temperatureBox;
    m_chosenFluidGuard = chosenFluid;

    // The angles and the mode are in separate groups since they are stored under different
    // conditions: the mode goes into the map whenever the panel has contact angles, while the
    // angles are written one by one, either a single shared one or one per defined ID.
    m_contactAngleGroup = new InputGroup(this);
    m_contactModeGroup = new InputGroup(this);
    m_twoPhaseGroup = new InputGroup(this);
    // The item order is part of the logic: index 0 is tested as the constant mode and index 2
    // switches on the solid curvature radius. Labels and keys are parallel lists separated by
    // semicolons, so an item has to be inserted at the same place in both.
    contactAngleMode = new ComboInput(
        m_contactModeGroup, QStringLiteral("Material Mode"), QStringLiteral("ContactAngleMode"),
        QStringLiteral("Constant Contact Angle;Multiple Contact Angle;Multiple Contact Angle, RNVK"),
        QStringLiteral("CONSTANT_CA;MULTIPLE_CA_SCHULZ;MULTIPLE_CA_RNVK"),
        QStringLiteral("Constant Contact Angle: assigns the same Contact Angle to each material. [1]\n"
                       "Multiple Contact Angle: assigns a different Contact Angle to each material. Uses planar "
                       "surface assumption. [2]\n"
                       "Multiple Contact Angle, RNVK: assigns a different Contact Angle to each material. Uses "
                       "circular fiber assumption.\n"
                       "\n"
                       "[1] Journal article (2008): numerical determination of two-phase material parameters of a "
                       "gas diffusion layer from tomography images.\n"
                       "[2] Article (2015): pore-morphology-based simulation of drainage with a locally variable "
                       "contact angle."));
    surfaceTension = new DoubleInput(m_contactModeGroup, QStringLiteral("Interfacial / Surface Tension:"),
                                     QStringLiteral("SurfaceTension"), QStringLiteral("N/m"), QString(),
                                     QStringLiteral("positive"));
    const QString replacedTip = QStringLiteral("Choose one fluid from the constituent materials below that will be "
                                               "replaced in the simulation (other fluids are handled as solids).");
    // The two phase choosers belong to no group. write() and read() call them one at a time, since
    // a map may hold either a full material record or just a fluid name for them.
    invadingFluid = new MaterialChooserInput(QStringLiteral("Invading Fluid"), keys::InvadingFluid, false, true, false,
                                             false,
                                             QStringLiteral("Choose one fluid from the constituent materials that "
                                                            "will invade the structure in the simulation."));
    replacedFluid = new MaterialChooserInput(QStringLiteral("Replaced Fluid"), keys::ReplacedFluid, false, true, false,
                                             false, replacedTip);
    // One column each: the wetting model stands beside the invading chooser.
    invadingFluid->columnSpan = 1;
    replacedFluid->columnSpan = 1;
    // The replaced phase has two inputs. This box picks one of the grouped fluid entries and is
    // used while the phases are not assigned per ID; the chooser above serves the per-ID mode.
    // Both stand for the same "ReplacedFluid" key, so only one of them may write it.
    replacedFluidBox = new ComboInput(m_twoPhaseGroup, QStringLiteral("Replaced Fluid"),
                                      keys::path(keys::ReplacedFluid, keys::Fluid), QString(), QString(), replacedTip);
    replacedFluidBox->setColumnSpan(1);
    wettingModel = new WettingModelInput(m_twoPhaseGroup);
    curvatureRadiusHeader = new QLabel(QStringLiteral("Solid Curvature Radius"));
    m_thermalPhaseGroup = new InputGroup(this);
    m_electricalPhaseGroup = new InputGroup(this);
    const QString thermalKey = QStringLiteral(":ThermalConductivity");
    const QString electricalKey = QStringLiteral(":ElectricalConductivity");
    invadingThermal = new ConductivityInput(m_thermalPhaseGroup, QStringLiteral("Invading Thermal Conductivity  "),
                                            keys::InvadingFluid + thermalKey, QStringLiteral("W/(m K)"));
    replacedThermal = new ConductivityInput(m_thermalPhaseGroup, QStringLiteral("Replaced Thermal Conductivity  "),
                                            keys::ReplacedFluid + thermalKey, QStringLiteral("W/(m K)"));
    invadingElectrical =
        new ConductivityInput(m_electricalPhaseGroup, QStringLiteral("Invading Electrical Conductivity  "),
                              keys::InvadingFluid + electricalKey, QStringLiteral("S/m"));
    replacedElectrical =
        new ConductivityInput(m_electricalPhaseGroup, QStringLiteral("Replaced Electrical Conductivity  "),
                              keys::ReplacedFluid + electricalKey, QStringLiteral("S/m"));
    m_twoPhaseGuards[0] = contactAngleMode;
    m_twoPhaseGuards[1] = surfaceTension;
    m_twoPhaseGuards[2] = invadingFluid;
    m_twoPhaseGuards[3] = replacedFluid;
    m_replacedBoxGuard = replacedFluidBox;

    // The row number in this grid is the ID plus one, because row 0 holds the headers. The
    // property pages use the same offset, which keeps an ID on one line across both halves of the
    // splitter.
    materialTabs = new QTabWidget;
    auto* materialPage = new QWidget;
    auto* grid = new QGridLayout(materialPage);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("ID")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Name")), 0, 2);
    wettingHeader = new QLabel(QStringLiteral("WP"));
    wettingHeader->setToolTip(QStringLiteral("Wetting Phase"));
    nonWettingHeader = new QLabel(QStringLiteral("NWP"));
    nonWettingHeader->setToolTip(QStringLiteral("Non-Wetting Phase"));
    grid->addWidget(wettingHeader, 0, 6);
    grid->addWidget(nonWettingHeader, 0, 9);
    // The selector and the red label share one cell. With no fluid entry setChooseFluidTypes()
    // hides the selector and chosenFluidChanged() shows the label, otherwise it is the other way
    // round.
    if (m_chooseFluid) {
        chosenFluid->addToLayout(grid, 0, 5);
        grid->addWidget(noFluidLabel, 0, 5);
    }
    for (int id = 0; id < materialCount; ++id) {
        // Pads the ID to two digits as perIdKey() does, so ID 3 is shown as "03" and stored under
        // "Material03".
        idLabels[id] = new QLabel(QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0')));
        grid->addWidget(idLabels[id], id + 1, 1);
        // No group and no key: the panel writes the materials itself.
        materialChoosers[id] = new MaterialChooserInput(QString(), QString(), true, true, true, true, QString());
        materialChoosers[id]->setMaterialID(true, id);
        materialChoosers[id]->addToLayout(grid, id + 1, 1);
        setFixedHeights({materialChoosers[id], materialChoosers[id]->label, materialChoosers[id]->fixedLabel},
                        getLabelHeight() + 3);
        // The overload with the int is needed here, since materialChanged() takes the ID of the
        // row. The phase choosers are connected with the overload that carries the material.
        connect(materialChoosers[id], qOverload<int>(&MaterialChooserInput::materialChanged), this,
                &PhysicsInput::materialChanged);
        // The use mark and the wetting mark share column 6, so the layout works with either
        // chooseFluid or twoPhase set, not with both.
        useMarks[id] = new BoolInput(QString(), QString(), QString());
        useMarks[id]->addToLayout(grid, id + 1, 6);
        wettingMarks[id] = new BoolInput(QString(), QString(), QString());
        wettingMarks[id]->addToLayout(grid, id + 1, 6);
        nonWettingMarks[id] = new BoolInput(QString(), QString(), QString());
        nonWettingMarks[id]->addToLayout(grid, id + 1, 9);
        // The marks are results of the current selection and not choices, which is why they are
        // fixed when shown. applyRowModes() later hides them on rows that hold no fluid.
        useMarks[id]->setGUIMode(m_chooseFluid ? Fixed : Hidden);
        wettingMarks[id]->setGUIMode(m_twoPhase ? Fixed : Hidden);
        nonWettingMarks[id]->setGUIMode(m_twoPhase ? Fixed : Hidden);
    }
    wettingHeader->setVisible(m_twoPhase);
    nonWettingHeader->setVisible(m_twoPhase);
    // Lies over the ID rows and is visible only while the list is limited to the structure and
    // there is no structure, when no row is left to show.
    noGeometryLabel = new QLabel(QStringLiteral("No material geometry in memory!"));
    grid->addWidget(noGeometryLabel, 2, 2, 1, 3);
    materialTabs->addTab(materialPage, QStringLiteral("Material"));
    if (!m_chooseFluid) {
        chosenFluid->hide();
        noFluidLabel->hide();
    }

    {
        // Decided once: a structure loaded later does not change the rows.
        ConstituentMaterialsHost* rowHost = ConstituentMaterialsHost::instance();
        const VG* rowStructure = rowHost ? rowHost->structure() : nullptr;
        // Without a host or a structure all IDs count as absent.
        for (int id = 0; id < materialCount; ++id)
            m_rowPresent[std::size_t(id)] = rowStructure && rowStructure->voxelCount(id) != 0;
    }
    propertyTabs = new QTabWidget;
    // Every kind has its rows; a kind without a tab keeps its page unshown.
    for (Kind kind : {SolidDensity, Fluid, Permeability, Mechanics, Thermal, Electrical, Diffusion}) {
        QWidget* page = buildPropertyPage(kind);
        // A page added to the tabs belongs to the tab widget from then on. An unshown page stays
        // without a parent, so it is remembered here for the destructor.
        if (shows(kind))
            propertyTabs->addTab(page, QString::fromLatin1(kindTitles[kind]));
        else
            m_unusedPropertyPages.emplace_back(page);
    }
    {
        auto* page = new QWidget;
        auto* angleGrid = new QGridLayout(page);
        angleGrid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        angleGrid->addWidget(new QLabel(QStringLiteral("Wetting Phase CA [") + QChar(0xb0) + QLatin1Char(']')), 0, 0);
        angleGrid->addWidget(new QLabel(QStringLiteral("Non-Wetting Phase CA [") + QChar(0xb0) + QLatin1Char(']')), 0,
                             1);
        angleGrid->addWidget(curvatureRadiusHeader, 0, 2, 1, 2);
        curvatureRadiusHeader->hide();
        ConstituentMaterialsHost* angleHost = ConstituentMaterialsHost::instance();
        // The presence of the contact angles is only a starting value: updateAllMaterials() sets
        // it again from the current structure, unlike the presence of the property rows.
        const VG* angleStructure = angleHost ? angleHost->structure() : nullptr;
        for (int id = 0; id < materialCount; ++id) {
            // The per-ID key is used in the modes with several angles. In the constant mode
            // updateConstantContantAngle() makes the input keyless, and the one angle then lies
            // directly at the panel's prefix.
            contactAngles[id] =
                new ContactAngleInput(m_contactAngleGroup, perIdKey(id) + QStringLiteral(":ContactAngle"));
            contactAngles[id]->addToLayout(angleGrid, id + 1, 0);
            ContactAngleInput* angle = contactAngles[id];
            setFixedHeights({angle->wettingEdit(), angle->nonWettingEdit(), angle->solidTypeBox(), angle->radiusEdit(),
                             angle->messageLabel()},
                            getLabelHeight() + 4);
            contactAngles[id]->setPresent(angleStructure && angleStructure->voxelCount(id) != 0);
            connect(contactAngles[id], &ContactAngleInput::contactAngleChanged, this,
                    &PhysicsInput::contactAngleChanged);
        }
        if (m_withContactAngle)
            propertyTabs->addTab(page, QStringLiteral("Contact Angle"));
        else
            m_unusedContactPage = page;
    }

    // "+" means the list is shortened to the structure and can be expanded, "-" means all IDs are
    // listed. hideMaterialsClicked() keeps the text in step with the flag.
    hideMaterialsButton = new QPushButton(m_structureMaterialsOnly ? QStringLiteral("+") : QStringLiteral("-"));
    hideMaterialsButton->setFixedWidth(20);
    hideMaterialsButton->setToolTip(QStringLiteral("Show all materials. <-> Show all materials in structure."));
    m_hideButtonGuard = hideMaterialsButton;
    setAllFluidsButton = new QPushButton(QStringLiteral("Set all Fluids to ..."));
    setAllFluidsButton->setToolTip(QStringLiteral("Set all fluids of the constituent materials to the chosen material."));
    m_setAllFluidsGuard = setAllFluidsButton;
    editDataBaseButton = new QPushButton(QStringLiteral("Edit Material Data-Base"));
    editDataBaseButton->setToolTip(QStringLiteral("Click here to edit the constituent material data-base."));
    m_editDataBaseGuard = editDataBaseButton;

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    // Two-phase dialogs stack more inputs above the scroll area.
    m_scroll->setMinimumSize(45 * getLabelHeight(), (m_twoPhase ? 15 : 20) * getLineEditHeight());
    // In this case no page was added to the tabs, since all of them went to the unused lists.
    // Deleting the empty tab widget therefore takes no input with it, and the pointer is cleared
    // so that it cannot be used afterwards.
    if (m_noPropertyTab) {
        m_scroll->setWidget(materialTabs);
        delete propertyTabs;
        propertyTabs = nullptr;
    } else {
        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->addWidget(materialTabs);
        splitter->addWidget(propertyTabs);
        // Extra width goes to the property tabs alone; the material list keeps its size when the
        // dialog grows.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        m_scroll->setWidget(splitter);
    }

    connect(chosenFluid, &QComboBox::currentIndexChanged, this, &PhysicsInput::chosenFluidChanged);
    connect(temperatureBox, qOverload<double>(&TemperatureUnitBox::temperatureChanged), this, &PhysicsInput::tempChanged);
    connect(temperatureBox, qOverload<const QString&>(&TemperatureUnitBox::temperatureUnitChanged), this,
            &PhysicsInput::tempUnitChanged);
    // The ranges start in the box's unit, which announces only changes.
    tempUnitChanged(temperatureBox->unitName());
    connect(hideMaterialsButton, &QPushButton::clicked, this, &PhysicsInput::hideMaterialsClicked);
    connect(setAllFluidsButton, &QPushButton::clicked, this, &PhysicsInput::setAllFluids);
    connect(editDataBaseButton, &QPushButton::clicked, this, &PhysicsInput::editMaterialDataBase);
    connect(contactAngleMode, &QComboBox::currentIndexChanged, this, &PhysicsInput::updateConstantContantAngle);
    connect(invadingFluid, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &PhysicsInput::chosenInvadingFluidChanged);
    connect(replacedFluid, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &PhysicsInput::chosenReplacedFluidChanged);
    connect(wettingModel->modelBox(), &QComboBox::currentIndexChanged, this, &PhysicsInput::chosenWettingModelChanged);
    connect(replacedFluidBox, &QComboBox::currentIndexChanged, this, &PhysicsInput::chosenReplacedBoxChanged);
    // Conductivities typed for a phase are passed on to the IDs that hold this phase, and they
    // also decide which manual fluids count as the same one.
    for (ConductivityInput* input : {invadingThermal, invadingElectrical})
        connect(input, &ConductivityInput::manualConChanged, this, &PhysicsInput::chosenInvadingPropChanged);
    for (ConductivityInput* input : {replacedThermal, replacedElectrical})
        connect(input, &ConductivityInput::manualConChanged, this, &PhysicsInput::chosenReplacedPropChanged);
    // The rows have to show their records before updateAllMaterials() runs. That call reaches
    // materialChanged(), which begins by taking typed values back from the widgets.
    for (int id = 0; id < materialCount; ++id)
        redraw(id);
    updateAllMaterials();
}

// The scroll area goes first and takes the widgets inside it along. Guards held as QPointer become
// null when their widget dies, so a part that was freed with its page is not deleted a second
// time.
PhysicsInput::~PhysicsInput()
{
    // Widgets that were never placed on a page have no parent to free them.
    deleteUnplacedPart(m_scroll);
    deleteUnplacedPart(m_hideButtonGuard);
    deleteUnplacedPart(m_setAllFluidsGuard);
    deleteUnplacedPart(m_editDataBaseGuard);
    deleteUnplacedPart(m_noFluidGuard);
    deleteUnplacedPart(m_temperatureGuard);
    deleteUnplacedPart(m_chosenFluidGuard);
    for (QPointer<QWidget>& guard : m_twoPhaseGuards)
        deleteUnplacedPart(guard);
    deleteUnplacedPart(m_replacedBoxGuard);
    // These pages never entered the tab widget, so nothing else deletes them.
    delete m_unusedContactPage;
    for (QPointer<QWidget>& page : m_unusedPropertyPages)
        delete page;
}

QScrollArea* PhysicsInput::scrollArea() const
{
    return m_scroll;
}

// Gives the constructor flag that belongs to a kind. A kind that answers false still has its rows
// and records, but takeShownValues() ignores its edits because the user cannot have typed there.
bool PhysicsInput::shows(Kind kind) const
{
    switch (kind) {
    case SolidDensity:
        return m_withSolidDensity;
    case Fluid:
        return m_withFluid;
    case Permeability:
        return m_withPermeability;
    case Mechanics:
        return m_withMechanics;
    case Thermal:
        return m_withThermal;
    case Electrical:
        return m_withElectrical;
    case Diffusion:
        return m_withDiffusion;
    default:
        return false;
    }
}

// Builds the page of one kind with a row per ID and returns it without a parent, so the caller has
// to place or keep it. The rows come before the headers, because the headers' unit boxes are
// connected to the rows just made.
QWidget* PhysicsInput::buildPropertyPage(Kind kind)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Returns the label so that a caller can keep it and change its text later, as the range
    // headers need.
    auto header = [&](const QString& text, int column, const QString& tip = QString()) {
        auto* label = new QLabel(text);
        label->setToolTip(tip);
        grid->addWidget(label, 0, column);
        return label;
    };
    // The density header contains a unit box instead of a fixed unit. It is handed back so that
    // the caller can connect it to the rows.
    auto densityHeader = [&] {
        auto* sub = new QGridLayout;
        sub->addWidget(new QLabel(QStringLiteral("Density")), 0, 0);
        auto* box = new DensityUnitBox;
        sub->addWidget(box, 0, 1);
        grid->addLayout(sub, 0, 0);
        return box;
    };
    // The labels are collected in one list over all kinds, which lets tempUnitChanged() rewrite
    // them together. They start with Celsius until the constructor passes on the real unit of the
    // temperature box.
    auto rangeHeader = [&](int column, const QString& tip) {
        m_rangeHeaders.push_back(header(rangeHeaderText(degreesCelsius()), column, tip));
    };
    // Mechanics leaves the method early. Its rows are selectors for a material law without a
    // temperature, are not handled as PropertyRow objects and have no range column, so the shared
    // steps below do not apply to them.
    if (kind == Mechanics) {
        header(QStringLiteral("E [GPa]"), 2,
               QStringLiteral("The Elastic Modulus (Young's Modulus) is always nonnegative.\nSet the elastic modulus "
                              "to zero for excluding the material from computations."));
        header(QStringLiteral("v"), 3,
               QStringLiteral("The Poisson Ratio is always in ]-1,0.5[ for isotropic materials.\nValues below 0.0 "
                              "are not yet validated."));
        header(QStringLiteral("G [GPa]"), 4, QStringLiteral("Shear Modulus"));
        header(QStringLiteral("a [1/K]"), 5, QStringLiteral("Linear coefficient of thermal expansion."));
        m_rowGroups[kind] = new InputGroup(this);
        for (int id = 0; id < materialCount; ++id) {
            auto* input = new MechanicsInputSelectorWidget(m_rowGroups[kind],
                                                           perIdKey(id) + QLatin1String(kindKeys[kind]));
            mechanicsInputs[std::size_t(id)] = input;
            input->addToLayout(grid, id + 1, 0);
            ElasticPropertiesInput* elastic = input->elasticInput();
            setFixedHeights({input->lawSelector(), elastic->valueLabel(0), elastic->valueLabel(1),
                             elastic->valueLabel(2), elastic->valueLabel(3), elastic->valueEdit(0),
                             elastic->valueEdit(1), elastic->valueEdit(2), elastic->notDefinedLabel()},
                            getLabelHeight() + 4);
            input->setPresent(m_rowPresent[std::size_t(id)]);
        }
        return page;
    }
    const QString rangeTip = QStringLiteral("Temperature range for which the %1 defined in the material data-base.");
    const QString square = QString(QChar(0xb2));
    m_rowGroups[kind] = new InputGroup(this);
    InputGroup* group = m_rowGroups[kind];
    const int rowHeight = getLabelHeight() + 4;
    for (int id = 0; id < materialCount; ++id) {
        const QString key = perIdKey(id) + QLatin1String(kindKeys[kind]);
        // Each row is stored twice: under its own type for reading and showing records, and
        // through this common pointer for layout, height and presence.
        PropertyRow* input = nullptr;
        switch (kind) {
        case SolidDensity:
            input = solidInputs[id] = new SolidTypeInput(group, key);
            break;
        case Fluid:
            input = fluidInputs[id] = new FluidTypeInput(group, key);
            // Typed density and viscosity decide whether two manual fluids are one selector entry,
            // so an edit regroups the fluids. Solid density, permeability and diffusivity play no
            // part in the grouping and need no such connection.
            connect(fluidInputs[id], &FluidTypeInput::manualFlChanged, this, &PhysicsInput::setChooseFluidTypes);
            break;
        case Permeability:
            input = permeabilityInputs[id] = new PermeabilityInput(group, key);
            break;
        case Thermal:
        case Electrical: {
            const QString unit = kind == Thermal ? QStringLiteral("W/(m K)") : QStringLiteral("S/m");
            auto* conductivity = new ConductivityInput(group, QString(), key, unit);
            // In two-phase panels manual fluids are told apart by their conductivities, hence the
            // regrouping after an edit here too.
            connect(conductivity, &ConductivityInput::manualConChanged, this, &PhysicsInput::setChooseFluidTypes);
            (kind == Thermal ? thermalInputs : electricalInputs)[id] = conductivity;
            input = conductivity;
            break;
        }
        case Diffusion:
            input = diffusivityInputs[id] = new DiffusivityInput(group, key);
            break;
        default:
            break;
        }
        input->addToLayout(grid, id + 1, 0);
        input->setRowHeight(rowHeight);
        input->setPresent(m_rowPresent[std::size_t(id)]);
    }
    // Runs after the loop above because the density unit boxes are connected to every row of the
    // kind, and these rows must exist by then.
    switch (kind) {
    case SolidDensity:
        solidDensityUnit = densityHeader();
        for (SolidTypeInput* input : solidInputs)
            connect(solidDensityUnit, &DensityUnitBox::unitChanged, input, &SolidTypeInput::setUnit);
        rangeHeader(1, rangeTip.arg(QStringLiteral("solid properties are")));
        break;
    case Fluid:
        fluidDensityUnit = densityHeader();
        for (FluidTypeInput* input : fluidInputs)
            connect(fluidDensityUnit, &DensityUnitBox::unitChanged, input, &FluidTypeInput::setUnit);
        header(QStringLiteral("Dyn. Viscosity [kg/(ms)]"), 1, QStringLiteral("Dynamic Viscosity"));
        rangeHeader(2, rangeTip.arg(QStringLiteral("fluid properties are")));
        break;
    case Permeability:
        header(QStringLiteral("Perm. X [m") + square + QLatin1Char(']'), 3);
        header(QStringLiteral("Perm. Y [m") + square + QLatin1Char(']'), 4);
        header(QStringLiteral("Perm. Z [m") + square + QLatin1Char(']'), 5);
        rangeHeader(6, rangeTip.arg(QStringLiteral("fluid properties are")));
        break;
    case Thermal:
    case Electrical: {
        const QString unit = kind == Thermal ? QStringLiteral("W/(m K)") : QStringLiteral("S/m");
        const QString transversal = QStringLiteral("Conductivity in transversal direction.");
        header(QStringLiteral("Long. [") + unit + QLatin1Char(']'), 4,
               QStringLiteral("Conductivity in longitudinal direction."));
        header(QStringLiteral("Trans. 1 [") + unit + QLatin1Char(']'), 5, transversal);
        header(QStringLiteral("Trans. 2 [") + unit + QLatin1Char(']'), 6, transversal);
        rangeHeader(7, rangeTip.arg(kind == Thermal ? QStringLiteral("thermal conductivity is")
                                                    : QStringLiteral("electrical conductivity is")));
        break;
    }
    case Diffusion:
        header(QStringLiteral("Diffusivity [m") + square + QStringLiteral("/s]"), 0);
        rangeHeader(1, rangeTip.arg(QStringLiteral("diffusion coefficient is")));
        break;
    default:
        break;
    }
    return page;
}

// Returns two texts, the values and the temperature range; for mechanics they are the law type and
// its values. The row is passed by value, so evaluating it works on a copy and rowTexts() can
// remain const.
QStringList PhysicsInput::recordTexts(Row row, Kind kind, int unit)
{
    auto conductivity = [&](ConductivityProperty& k) {
        return QStringList{
            valueText(k, [&] { return number(k.value(0)) + ", " + number(k.value(1)) + ", " + number(k.value(2)); }),
            rangeText(k, unit)};
    };
    switch (kind) {
    case SolidDensity:
        return {valueText(row.density, [&] { return number(row.density.value()); }), rangeText(row.density, unit)};
    case Fluid:
        return {valueText(row.fluid,
                          [&] { return number(row.fluid.density()) + ", " + number(row.fluid.viscosity()); }),
                rangeText(row.fluid, unit)};
    case Permeability:
        return {valueText(row.permeability,
                          [&] {
                              return number(row.permeability.component(0)) + ", "
                                     + number(row.permeability.component(1)) + ", "
                                     + number(row.permeability.component(2));
                          }),
                rangeText(row.permeability, unit)};
    case Mechanics: {
        // A record without laws, or with an index outside its list, is shown as not defined
        // instead of reading an entry that does not exist.
        const int current = row.mechanics.currentIndex();
        if (current >= 0 && current < row.mechanics.count())
            return {lawTypeText(row.mechanics.entry(current)), lawValuesText(row.mechanics.entry(current))};
        return {QStringLiteral("not defined"), QStringLiteral("-")};
    }
    case Thermal:
        return conductivity(row.thermal);
    case Electrical:
        return conductivity(row.electrical);
    case Diffusion:
        return {valueText(row.diffusion, [&] { return number(row.diffusion.value()); }), rangeText(row.diffusion, unit)};
    default:
        return {};
    }
}

// Pushes the material and the records of one ID into the widgets, the opposite direction to
// takeShownValues(). After a record changes, this must run before the next take, otherwise a
// manual row would write its old typed values over the new record.
void PhysicsInput::redraw(int id)
{
    const ConstituentMaterial& material = m_materials[std::size_t(id)];
    materialChoosers[id]->slotSetMaterial(material);
    Row& row = m_rows[std::size_t(id)];
    const std::size_t i = std::size_t(id);
    if (mechanicsInputs[i])
        mechanicsInputs[i]->setMechanicalProperties(row.mechanics);
    // The rows keep the temperature the panel gave them, which is the records'.
    if (solidInputs[i])
        solidInputs[i]->setDensity(row.density);
    if (fluidInputs[i])
        fluidInputs[i]->setFluidProperties(row.fluid);
    if (permeabilityInputs[i])
        permeabilityInputs[i]->setPermeability(row.permeability);
    if (thermalInputs[i])
        thermalInputs[i]->setConductivity(row.thermal);
    if (electricalInputs[i])
        electricalInputs[i]->setConductivity(row.electrical);
    if (diffusivityInputs[i])
        diffusivityInputs[i]->setDiffusivity(row.diffusion);
}

// Brings typed values into the records, so it has to run before anything reads, replaces or
// redraws them. A record changes only if its row reports the manual state; calling this again
// without an edit in between takes the same values.
void PhysicsInput::takeShownValues(int id)
{
    const std::size_t i = std::size_t(id);
    Row& row = m_rows[i];
    // Only manual rows hold typed values; the others show their record. A
    // hidden row's edits are not refreshed, so their text says nothing; the
    // rows of a kind without a tab were never seen, and their edits would
    // round the record to the digits they show.
    auto take = [this](Kind kind, auto& record, auto* input, auto current) {
        // Leaves the record alone when the kind has no tab, or when the row is hidden because its
        // ID is absent from the structure.
        if (!shows(kind) || (input->hideAbsent() && !input->present()))
            return;
        auto shown = (input->*current)();
        if (shown.state() == PropertyState::Manual)
            record = shown;
    };
    take(SolidDensity, row.density, solidInputs[i], &SolidTypeInput::currentDensity);
    take(Fluid, row.fluid, fluidInputs[i], &FluidTypeInput::currentFluidProperties);
    take(Permeability, row.permeability, permeabilityInputs[i], &PermeabilityInput::currentPermeability);
    take(Thermal, row.thermal, thermalInputs[i], &ConductivityInput::currentConductivity);
    take(Electrical, row.electrical, electricalInputs[i], &ConductivityInput::currentConductivity);
    take(Diffusion, row.diffusion, diffusivityInputs[i], &DiffusivityInput::currentDiffusivity);
    // The same two exclusions as for the other kinds, but worked out from the panel's own flags,
    // as the law selector is not a PropertyRow.
    if (shows(Mechanics) && !(m_structureMaterialsOnly && !m_rowPresent[i])) {
        MechanicalProperties shown = mechanicsInputs[i]->currentMechanicalProperties();
        // Lists of different length mean that the widget and the record do not describe the same
        // laws, and the selected index would then point at another law. The test for an empty list
        // protects the access to the current entry.
        if (shown.count() == row.mechanics.count() && shown.count() > 0) {
            // The law the user selected; its typed values only when manual.
            const int k = shown.currentIndex();
            if (shown.entry(k).state() == PropertyState::Manual)
                row.mechanics = shown;
            else
                row.mechanics.setCurrentIndex(k);
        }
    }
}

void PhysicsInput::takeAllShownValues()
{
    for (int id = 0; id < materialCount; ++id)
        takeShownValues(id);
}

void PhysicsInput::readPhaseFluid(MaterialChooserInput* chooser, SettingsMap& map, const QString& key)
{
    // A stored type marks a full material record, which the chooser reads by itself. Without it
    // only the name is left, and a pore filled with that fluid is built from it.
    if (map.contains(keys::path(key, keys::Type))) {
        chooser->read(map);
        return;
    }
    // Maps of the commands hold only the fluid's name.
    const QString name = map.getString(keys::path(key, keys::Fluid));
    // A map that names no fluid leaves the chooser at its present material.
    if (name.isEmpty())
        return;
    ConstituentMaterial material;
    material.makeFluid(name);
    chooser->setMaterial(material);
}

// The one place that forms an ID's key, used for materials, properties and contact angles alike.
// The number is padded to two digits: 3 gives "Material03" and 12 gives "Material12". Changing the
// form would make stored settings unreadable.
QString PhysicsInput::perIdKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// Stores the panel under its prefix, after taking the typed values so that unsaved edits are
// included. Each push is matched by a pop on the way out; an early return added in between would
// leave the caller's map at the wrong level.
void PhysicsInput::write(SettingsMap& map)
{
    takeAllShownValues();
    if (!m_keyPrefix.isEmpty())
        map.push(m_keyPrefix);
    m_mainGroup->write(map);
    if (m_withContactAngle) {
        m_contactModeGroup->write(map);
        // One angle for all IDs at the prefix: the reference's, which the others
        // copy; ID 0's when no structure names a reference, so that settings
        // stored without a structure keep the angle.
        if (contactAngleMode->currentIndex() == 0) {
            const int reference = m_referenceContactAngleID < materialCount ? m_referenceContactAngleID : 0;
            contactAngles[std::size_t(reference)]->write(map);
        }
    }
    for (int id = 0; id < materialCount; ++id) {
        ConstituentMaterial material = m_materials[std::size_t(id)];
        const QString key = perIdKey(id);
        material.write(map, key);
        // Type 3 is an undefined material. Its records would hold no values, so nothing beyond the
        // material itself is stored, and read() resets such an ID without looking for property
        // blocks.
        if (material.materialType == 3)
            continue;
        Row& row = m_rows[std::size_t(id)];
        if (m_withSolidDensity)
            row.density.write(map, key + QLatin1String(kindKeys[SolidDensity]));
        // The fluid block depends on the material as well as on the panel's flag: without a fluid
        // there is nothing to store, and read() clears the record in the same case.
        if (m_withFluid && material.hasFluid == 1)
            row.fluid.write(map, key + QLatin1String(kindKeys[Fluid]));
        if (m_withPermeability)
            row.permeability.write(map, key + QLatin1String(kindKeys[Permeability]));
        // Laws are left out when none are defined. read() treats a missing block as an empty list,
        // so both directions agree.
        if (m_withMechanics && row.mechanics.isDefined())
            row.mechanics.write(map, key + QLatin1String(kindKeys[Mechanics]));
        if (m_withThermal)
            row.thermal.write(map, key + QLatin1String(kindKeys[Thermal]));
        if (m_withElectrical)
            row.electrical.write(map, key + QLatin1String(kindKeys[Electrical]));
        if (m_withDiffusion)
            row.diffusion.write(map, key + QLatin1String(kindKeys[Diffusion]));
        // An undefined ID wrote only its material record above.
        if (m_withContactAngle && contactAngleMode->currentIndex() != 0 && !contactAngles[std::size_t(id)]->keyless())
            contactAngles[std::size_t(id)]->write(map);
    }
    if (m_chooseFluid) {
        // The fluid's own key: the commands find their pores by the name.
        const QString chosenKey = selectedFluidKey(chosenFluid);
        map.put(keys::path(keys::ChosenFluid, keys::Fluid), chosenKey);
        // Copies are handed to the helpers, because they take the records by non-const reference
        // to evaluate them; the panel's own rows stay as they are.
        std::array<FluidProperties, materialCount> fluids;
        for (int id = 0; id < materialCount; ++id)
            fluids[std::size_t(id)] = m_rows[std::size_t(id)].fluid;
        // The helper below searches these names for chosenKey, so they need the selector's form,
        // where a manual fluid carries a number such as "Manual1".
        std::array<QString, materialCount> identifiers = fluidIdentifiers(m_materials, fluids);
        // Without a property tab the selector joins manual fluids by name and
        // keys them "Manual", the name the commands find their pores by.
        if (m_noPropertyTab) {
            for (int id = 0; id < materialCount; ++id) {
                if (m_materials[std::size_t(id)].fluidName == QLatin1String("Manual"))
                    identifiers[std::size_t(id)] = m_materials[std::size_t(id)].fluidName;
            }
        }
        double density = 0.0;
        double viscosity = 0.0;
        // Both values stay 0 when no ID carries the chosen key, for example when there is no fluid
        // at all. They are stored in any case, beside the fluid's name.
        findFluidDensityViscosity(density, viscosity, chosenKey, identifiers, fluids);
        map.push(keys::ChosenFluid);
        map.put(keys::Density, density, QString());
        map.put(keys::Viscosity, viscosity, QString());
        map.pop(1);
    }
    if (m_twoPhase) {
        // The two-phase commands take the fluid's name from "Fluid", which the
        // material record of a pore leaves out.
        invadingFluid->write(map);
        map.put(keys::path(keys::InvadingFluid, keys::Fluid), invadingFluid->getMaterial().fluidName, QString());
        // m_twoPhaseGroup holds the replaced-fluid box together with the wetting model. While the
        // phases are assigned per ID the box is hidden and the chooser supplies the replaced
        // fluid, so the wetting model is written alone and the group is skipped.
        if (m_phasesPerID) {
            replacedFluid->write(map);
            map.put(keys::path(keys::ReplacedFluid, keys::Fluid), replacedFluid->getMaterial().fluidName, QString());
            wettingModel->write(map);
        } else {
            m_twoPhaseGroup->write(map);
            // Put after the group was written, so that the entry's full key replaces what the box
            // itself stored in the same place.
            map.put(keys::path(keys::ReplacedFluid, keys::Fluid), selectedFluidKey(replacedFluidBox));
        }
        if (m_withThermal)
            m_thermalPhaseGroup->write(map);
        if (m_withElectrical)
            m_electricalPhaseGroup->write(map);
    }
    if (!m_keyPrefix.isEmpty())
        map.pop(m_keyPrefix);
}

// Fills the panel from a map in a fixed order: materials, property records, phases, contact
// angles, fluid list and at last the selections that need this list. The closing
// updateAllMaterials() applies the material rules to the result, which replaces constants read
// from the map by the data base's tables where an entry exists.
void PhysicsInput::read(SettingsMap& map)
{
    if (!m_keyPrefix.isEmpty())
        map.push(m_keyPrefix);
    m_mainGroup->read(map);
    // The materials are read into a table of their own and brought in line with the data base
    // there. The panel's table changes only afterwards, together with the records of each ID.
    MaterialTable table;
    for (int id = 0; id < materialCount; ++id)
        table[std::size_t(id)].read(map, PresentRelease, perIdKey(id));
    QString chosen;
    QString error;
    updateConstituentMaterialsFromDataBase(
        map, table, chosen, error,
        PhysicsSelection{m_withSolidDensity, m_withFluid, m_withPermeability, m_withMechanics, m_withThermal,
                         m_withElectrical, m_withDiffusion},
        false);
    for (int id = 0; id < materialCount; ++id) {
        m_materials[std::size_t(id)] = table[std::size_t(id)];
        const ConstituentMaterial& material = m_materials[std::size_t(id)];
        Row& row = m_rows[std::size_t(id)];
        const QString key = perIdKey(id);
        // An undefined ID loses the records of the previous settings, even if the map still has
        // property blocks under its key.
        if (material.materialType == 3) {
            resetToNotDefined(id);
        } else {
            if (m_withSolidDensity)
                readKeepingTemperature(row.density, map, key + QLatin1String(kindKeys[SolidDensity]));
            if (m_withFluid) {
                // A material without a fluid must not keep the fluid that the same ID had before
                // the read.
                if (material.hasFluid == 1)
                    readKeepingTemperature(row.fluid, map, key + QLatin1String(kindKeys[Fluid]));
                else
                    notDefinedKeepingTemperature(row.fluid);
            }
            if (m_withPermeability)
                readKeepingTemperature(row.permeability, map, key + QLatin1String(kindKeys[Permeability]));
            if (m_withMechanics) {
                const QString lawsKey = key + QLatin1String(kindKeys[Mechanics]);
                // Emptied before the test, so a map without laws leaves none behind instead of
                // those of the earlier material.
                row.mechanics = MechanicalProperties();
                if (map.contains(lawsKey))
                    row.mechanics.read(map, PresentRelease, lawsKey);
            }
            if (m_withThermal)
                readKeepingTemperature(row.thermal, map, key + QLatin1String(kindKeys[Thermal]));
            if (m_withElectrical)
                readKeepingTemperature(row.electrical, map, key + QLatin1String(kindKeys[Electrical]));
            if (m_withDiffusion)
                readKeepingTemperature(row.diffusion, map, key + QLatin1String(kindKeys[Diffusion]));
        }
    }
    // The rows show the records read before anything takes their values back.
    for (int id = 0; id < materialCount; ++id)
        redraw(id);
    if (m_twoPhase) {
        // The choosers' reactions would copy their fluids onto the IDs just read.
        const QSignalBlocker invadingBlocker(invadingFluid);
        const QSignalBlocker replacedBlocker(replacedFluid);
        readPhaseFluid(invadingFluid, map, keys::InvadingFluid);
        if (m_phasesPerID)
            readPhaseFluid(replacedFluid, map, keys::ReplacedFluid);
        if (m_withThermal)
            m_thermalPhaseGroup->read(map);
        if (m_withElectrical)
            m_electricalPhaseGroup->read(map);
    }
    if (m_withContactAngle) {
        {
            // The signal is blocked because it comes only when the index changes. The direct call
            // below does the same work in both cases and does it once.
            const QSignalBlocker blocker(contactAngleMode);
            m_contactModeGroup->read(map);
        }
        // The mode first: it decides where the angles lie and whether a
        // curvature is stored with them.
        updateConstantContantAngle();
        // In the constant mode the inputs are keyless and read the same angle at the prefix, so
        // undefined IDs can take part as well. In the other modes each angle has a key of its own,
        // which is written only for defined IDs.
        const bool constant = contactAngleMode->currentIndex() == 0;
        for (int id = 0; id < materialCount; ++id) {
            // An undefined ID has no angle of its own and keeps what it shows.
            if (constant || m_materials[std::size_t(id)].materialType != 3)
                contactAngles[std::size_t(id)]->read(map);
        }
    }
    // Builds the lists of fluid keys from the records just read. It has to precede the selections
    // below, as selectFluidKey() can only find keys that are already in the list.
    setChooseFluidTypes();
    if (m_chooseFluid) {
        selectFluidKey(chosenFluid, map.getString(keys::path(keys::ChosenFluid, keys::Fluid)));
    }
    if (m_twoPhase) {
        {
            // Restoring the box must not start its reaction halfway. The marks and contact angles
            // that depend on it are updated by the call after this block.
            const QSignalBlocker blocker(replacedFluidBox);
            m_twoPhaseGroup->read(map);
            selectFluidKey(replacedFluidBox, map.getString(keys::path(keys::ReplacedFluid, keys::Fluid)));
        }
        chosenWettingModelChanged();
    }
    if (!m_keyPrefix.isEmpty())
        map.pop(m_keyPrefix);
    for (int id = 0; id < materialCount; ++id)
        redraw(id);
    updateAllMaterials();
}

// Clears just the kinds that the panel was built with. The records keep their temperature; laws
// have none, so they are simply replaced by an empty list.
void PhysicsInput::resetToNotDefined(int id)
{
    Row& row = m_rows[std::size_t(id)];
    if (m_withSolidDensity)
        notDefinedKeepingTemperature(row.density);
    if (m_withFluid)
        notDefinedKeepingTemperature(row.fluid);
    if (m_withPermeability)
        notDefinedKeepingTemperature(row.permeability);
    if (m_withMechanics)
        row.mechanics = MechanicalProperties();
    if (m_withThermal)
        notDefinedKeepingTemperature(row.thermal);
    if (m_withElectrical)
        notDefinedKeepingTemperature(row.electrical);
    if (m_withDiffusion)
        notDefinedKeepingTemperature(row.diffusion);
}

// Stops at the first problem and leaves its text in message, so the order of the tests decides
// what the user sees. The typed values are taken first, because the records are tested and not the
// edit fields.
bool PhysicsInput::check(QString& message)
{
    takeAllShownValues();
    if (!m_mainGroup->check(message))
        return false;
    // Without a property tab the chosen fluid only defines the pores, and the panel accepts that
    // none is selected.
    if (m_chooseFluid && !m_noPropertyTab) {
        if (!m_chosenFluidGroup->check(message))
            return false;
        if (chosenFluid->currentIndex() < 0) {
            message = QStringLiteral("Set at least one fluid in your constituent materials and select it for the "
                                     "simulation.");
            return false;
        }
    }
    if (m_twoPhase && !m_noPropertyTab) {
        if (!m_twoPhaseGroup->check(message))
            return false;
        // A negative index means that the grouped list has no fluid to replace, which the group's
        // own check does not have to know.
        if (replacedFluidBox->currentIndex() < 0) {
            message = QStringLiteral("Set at least one constituent material as fluid that will be replaced.");
            return false;
        }
    }
    if (m_withContactAngle && !m_contactModeGroup->check(message))
        return false;
    for (int id = 0; id < materialCount; ++id) {
        Row& row = m_rows[std::size_t(id)];
        // The reason comes from the record or the input, and the property and the material's
        // number are put in front of it here, so the user can find the row.
        const QString n = QString::number(id + 1);
        QString reason;
        if (!row.thermal.check(reason)) {
            message = QStringLiteral("Thermal conductivity of material ") + n + QStringLiteral(": ") + reason;
            return false;
        }
        if (!row.electrical.check(reason)) {
            message = QStringLiteral("Electrical conductivity of material ") + n + QStringLiteral(": ") + reason;
            return false;
        }
        // An ID without laws (undefined, or none stored) has nothing to check.
        if (m_withMechanics && row.mechanics.isDefined() && !row.mechanics.check(reason)) {
            message = QStringLiteral("Mechanical properties of material ") + n + QStringLiteral(": ") + reason;
            return false;
        }
        if (!row.permeability.check(reason)) {
            message = QStringLiteral("Permeability of material ") + n + QStringLiteral(": ") + reason;
            return false;
        }
        if (!row.diffusion.check(reason)) {
            message = QStringLiteral("Diffusion Coefficient of material ") + n + QStringLiteral(": ") + reason;
            return false;
        }
        if (!contactAngles[std::size_t(id)]->check(reason)) {
            message = QStringLiteral("Contact Angle of material ") + n + QStringLiteral(": ") + reason;
            return false;
        }
    }
    return true;
}

// Places the parts in the caller's grid: contact angle and phase inputs in the first rows,
// temperature and data-base button at row + 5, the four phase conductivities at row + 6 to row + 9
// and the scroll area at row + 10. A caller has to keep all of these rows free.
void PhysicsInput::addToLayout(QGridLayout* grid, int row, int column)
{
    auto* temperatureGrid = new QGridLayout;
    temperatureBox->addToLayout(temperatureGrid, 0, 0);
    grid->addWidget(setAllFluidsButton, row, column + 3, 1, 4);
    setPartVisible(setAllFluidsButton, m_chooseFluid);
    contactAngleMode->addToLayout(grid, row + 1, column + 1);
    surfaceTension->addToLayout(grid, row + 2, column + 1);
    invadingFluid->addToLayout(grid, row + 3, column + 1);
    wettingModel->addToLayout(grid, row + 3, column + 3);
    replacedFluid->addToLayout(grid, row + 4, column + 1);
    // Goes into the same cell as the chooser before it. At most one of the two may be visible,
    // which setTwoPhaseMode() takes care of by giving them opposite modes.
    replacedFluidBox->addToLayout(grid, row + 4, column + 1);
    // Inputs that the panel does not need are placed first and hidden afterwards. In the layout
    // they get a parent that frees them, and their rows take no visible space.
    if (!m_withContactAngle) {
        contactAngleMode->setGUIMode(Hidden);
        surfaceTension->setGUIMode(Hidden);
    }
    if (!m_twoPhase) {
        invadingFluid->setGUIMode(Hidden);
        replacedFluidBox->setGUIMode(Hidden);
        wettingModel->setGUIMode(Hidden);
    }
    // Shown only while the phases are assigned per ID.
    replacedFluid->setGUIMode(Hidden);
    ConductivityInput* const phaseInputs[] = {invadingThermal, invadingElectrical, replacedThermal,
                                              replacedElectrical};
    // Even positions are thermal and odd ones electrical; the first two belong to the invading
    // phase and the last two to the replaced one. setTwoPhaseMode() relies on this order when it
    // hides containers 2 and 3.
    for (int c = 0; c < 4; ++c) {
        auto* container = new QWidget;
        phaseInputs[c]->addToLayout(new QGridLayout(container), 0, 0);
        grid->addWidget(container, row + 6 + c, column + 1, 1, 5);
        conductivityContainers[std::size_t(c)] = container;
        const bool thermalContainer = c % 2 == 0;
        container->setVisible(m_twoPhase && (thermalContainer ? m_withThermal : m_withElectrical));
    }
    // Two-phase dialogs give the temperature two columns; the others keep a
    // blank label beside it.
    if (m_twoPhase) {
        grid->addLayout(temperatureGrid, row + 5, column + 1, 1, 2);
    } else {
        grid->addLayout(temperatureGrid, row + 5, column + 1);
        grid->addWidget(new QLabel(QStringLiteral("     ")), row + 5, column + 2);
    }
    grid->addWidget(editDataBaseButton, row + 5, column + 3, 1, 4);
    grid->addWidget(hideMaterialsButton, row + 10, column, Qt::AlignTop);
    grid->addWidget(m_scroll, row + 10, column + 1, 1, 6);
    // Laws and contact angles hold no temperature.
    if (m_mechanicsOnly || m_withContactAngle)
        temperatureBox->hide();
    // The note takes the cell of the temperature box, which has no purpose here because no record
    // that depends on temperature is shown.
    if (m_noPropertyTab) {
        temperatureBox->hide();
        m_noPropertyNote = new QLabel(QStringLiteral("(The chosen fluid only defines the pores for the simulation.)"));
        temperatureGrid->addWidget(m_noPropertyNote, 0, 0);
    }
    chosenFluidChanged();
}

// The selection is inverted compared with read(): kinds that this panel was built without are
// passed as true. The material table is taken as it stands, without collecting typed values first,
// since typed values live in the property records.
void PhysicsInput::dialogToMap(SettingsMap& map)
{
    if (!m_keyPrefix.isEmpty())
        map.push(m_keyPrefix);
    MaterialIdSet all;
    all.set();
    writeConstituentMaterials(map, m_materials, all,
                              PhysicsSelection{!m_withSolidDensity, !m_withFluid, !m_withPermeability,
                                               !m_withMechanics, !m_withThermal, !m_withElectrical,
                                               !m_withDiffusion});
    if (!m_keyPrefix.isEmpty())
        map.pop(m_keyPrefix);
}

// Hands the material table to the host. Having no host also counts as success, so callers cannot
// learn from the result whether the materials arrived.
bool PhysicsInput::applyConstituentMaterials()
{
    if (ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance())
        host->setConstituentMaterials(m_materials);
    return true;
}

QString PhysicsInput::lawTypeText(const MaterialLaw& law)
{
    if (law.state() == PropertyState::NotDefined)
        return QStringLiteral("not defined");
    // Indexed by the numeric value of the law type, so a text must stand at the position of its
    // enumerator. This is not the page order of MechanicsWidget, where the anisotropic tensor
    // comes fourth; here it is last.
    static const char* const texts[] = {"Isotropic",     "Transverse Isotropic", "Orthotropic",
                                        "Neo Hookean",   "Mooney Rivlin",        "UMAT",
                                        "Compressible Fluid", "Anisotropic Tensor"};
    const int type = int(law.type());
    return type >= 0 && type < int(std::size(texts)) ? QString::fromLatin1(texts[type]) : QStringLiteral("unknown");
}

QString PhysicsInput::lawValuesText(const MaterialLaw& law)
{
    if (law.state() == PropertyState::NotDefined)
        return QStringLiteral("-");
    // Joins the first n of the three stored values, because a law may use fewer than three: an
    // isotropic law has one Young's modulus, a transverse isotropic law two.
    auto list = [](const MaterialLaw::Triple& v, int n) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << number(v[std::size_t(i)]);
        return parts.join(QStringLiteral(", "));
    };
    QString text;
    // How many expansion coefficients the law has. It stays 0 for the compressible fluid and for
    // UMAT, which therefore get no alpha part in the text.
    int expansions = 0;
    switch (law.type()) {
    case MaterialLawType::Isotropic:
    case MaterialLawType::NeoHookIsotropic:
    case MaterialLawType::MooneyRivlinIsotropic:
        text = QStringLiteral("E ") + list(law.youngsModuli(), 1) + QStringLiteral(" GPa, nu ")
               + list(law.poissonRatios(), 1);
        expansions = 1;
        break;
    case MaterialLawType::TransverseIsotropic:
        text = QStringLiteral("E ") + list(law.youngsModuli(), 2) + QStringLiteral(" GPa, nu ")
               + list(law.poissonRatios(), 2) + QStringLiteral(", G ") + list(law.shearModuli(), 1)
               + QStringLiteral(" GPa");
        expansions = 2;
        break;
    case MaterialLawType::Orthotropic:
        text = QStringLiteral("E ") + list(law.youngsModuli(), 3) + QStringLiteral(" GPa, nu ")
               + list(law.poissonRatios(), 3) + QStringLiteral(", G ") + list(law.shearModuli(), 3)
               + QStringLiteral(" GPa");
        expansions = 3;
        break;
    case MaterialLawType::AnisotropicTensor: {
        QStringList entries;
        for (double c : law.anisotropicStiffness())
            entries << number(c);
        text = QStringLiteral("C ") + entries.join(QStringLiteral(", ")) + QStringLiteral(" GPa");
        expansions = 3;
        break;
    }
    case MaterialLawType::CompressibleFluid:
        text = QStringLiteral("K ") + number(law.bulkModulus()) + QStringLiteral(" GPa");
        break;
    case MaterialLawType::UMAT:
        text = law.umatFile();
        break;
    default:
        return QStringLiteral("-");
    }
    // Appended only if the law switches expansion on. A transverse isotropic law could read "E 10,
    // 5 GPa, nu 0.3, 0.25, G 4 GPa, alpha 1e-05, 2e-05 1/K".
    if (expansions > 0 && law.allowThermalExpansion())
        text += QStringLiteral(", alpha ") + list(law.thermalExpansions(), expansions) + QStringLiteral(" 1/K");
    return text;
}

// Looks up the kind by its exact tab title. An unknown title, or one whose tab this panel lacks,
// gives an empty list. The ID is used as an index without a test, so it must lie between 0 and
// materialCount - 1.
QStringList PhysicsInput::rowTexts(const QString& tabTitle, int id) const
{
    for (int kind = 0; kind < KindCount; ++kind) {
        if (QLatin1String(kindTitles[kind]) == tabTitle && shows(Kind(kind)))
            return recordTexts(m_rows[std::size_t(id)], Kind(kind), m_temperatureUnit);
    }
    return {};
}

// Gives each ID the name under which its fluid is searched. Manual fluids are numbered by distinct
// pairs of viscosity and density, in order of their first ID: pairs A, B, A on three IDs give
// "Manual1", "Manual2", "Manual1". The values are compared exactly, at the records' current
// temperature.
std::array<QString, PhysicsInput::materialCount>
PhysicsInput::fluidIdentifiers(const MaterialTable& materials, std::array<FluidProperties, materialCount>& fluids)
{
    std::array<QString, materialCount> identifiers;
    std::map<std::pair<double, double>, int> manual;
    for (int id = 0; id < materialCount; ++id) {
        const QString& name = materials[std::size_t(id)].fluidName;
        if (name != QLatin1String("Manual")) {
            identifiers[std::size_t(id)] = name;
            continue;
        }
        FluidProperties& fluid = fluids[std::size_t(id)];
        const auto pair = std::make_pair(fluid.viscosity(), fluid.density());
        auto it = manual.find(pair);
        // The size before the insertion is the next free number, so the first pair gets 0, which
        // becomes 1 in the name.
        if (it == manual.end())
            it = manual.emplace(pair, int(manual.size())).first;
        identifiers[std::size_t(id)] = QStringLiteral("Manual") + QString::number(it->second + 1);
    }
    return identifiers;
}

// The first ID whose identifier equals the key word wins; others with the same name are not looked
// at. Both results are set to 0 beforehand, which is what the caller gets when nothing matches.
void PhysicsInput::findFluidDensityViscosity(double& density, double& viscosity, const QString& keyWord,
                                             const std::array<QString, materialCount>& identifiers,
                                             std::array<FluidProperties, materialCount>& fluids)
{
    density = 0.0;
    viscosity = 0.0;
    logDebug("   - find density and viscosity:\n");
    for (int id = 0; id < materialCount; ++id) {
        logDebug("      - fluid %d: %s.\n", id + 1, identifiers[std::size_t(id)].toUtf8().constData());
        if (identifiers[std::size_t(id)] == keyWord) {
            density = fluids[std::size_t(id)].density();
            viscosity = fluids[std::size_t(id)].viscosity();
            logDebug("      - (density,viscosity) = (%lf,%lf).\n", density, viscosity);
            return;
        }
    }
}

// Loads the data base into three lists in step, where one index means the same entry in each. It
// must run before data-base materials are set or read: while the lists are empty,
// findDataBaseIndices() finds no name and turns such materials into manual ones.
void PhysicsInput::readMaterialDataBase()
{
    m_dataBaseEntries.clear();
    m_dataBaseFluids.clear();
    m_dataBaseRecords.clear();
    // Each entry is read from a copy of its own keys: the cache's map is
    // shared and never changed, and a copy of it all would cost as much as
    // the entries together.
    const MaterialDataBaseMap dataBase = tessaro::readMaterialDataBase(false);
    QStringList fluidNames{QStringLiteral("Manual")};
    // Entries of the data base count from 1 and the lists from 0, so entry 1 is found at index 0.
    for (int c = 1; c <= dataBase.entryCount(); ++c) {
        const std::unique_ptr<SettingsMap> entryMap = dataBase.entry(c);
        SettingsMap* entry = entryMap.get();
        const QString name = entry->getString(keys::Name);
        QString type;
        readMaterialType(entry, type);
        logDebug("Material%d, Type: %s, %s.\n", c, name.toUtf8().constData(), type.toUtf8().constData());
        m_dataBaseEntries.push_back({type, name});
        // An entry without a release of its own is treated as one of release 2013. The number is
        // passed on to the conductivity readers.
        const QString releaseText =
            entry->contains(QStringLiteral("Release")) ? entry->getString(QStringLiteral("Release")) : QStringLiteral("2013");
        const int release = parseRelease(releaseText.toStdString());
        FluidProperties fluid;
        DataBaseRecords records;
        if (type == QLatin1String("Fluid")) {
            // The same flag means flow values for a fluid and a density for any other type.
            // materialChanged() tests it in both senses, depending on which list the index came
            // from.
            records.hasDensityOrFluid = readFlowFromDataBase(entry, fluid);
            fluidNames << name;
        } else {
            records.hasDensityOrFluid = readSolidDensityFromDataBase(entry, records.density);
        }
        records.hasPermeability = readPermeabilityFromDataBase(entry, records.permeability);
        records.hasMechanics = readMechanicsFromDataBase(entry, records.mechanics);
        records.hasThermal =
            readConductivityFromDataBase(QStringLiteral("Thermal"), entry, records.thermal, release, type);
        records.hasElectrical =
            readConductivityFromDataBase(QStringLiteral("Electrical"), entry, records.electrical, release, type);
        records.hasDiffusion = readDiffusionFromDataBase(entry, records.diffusion);
        // Appended for solids too, where the fluid stays empty. Leaving them out would shift the
        // later fluids against their entries.
        m_dataBaseFluids.push_back(fluid);
        m_dataBaseRecords.push_back(records);
    }
    m_fluidNameList = fluidNames.join(QLatin1Char(';'));
    // A changed data base is checked afresh.
    m_checkedFlow.clear();
}

void PhysicsInput::editMaterialDataBase()
{
    DataBaseEditorHost* editor = DataBaseEditorHost::instance();
    if (!editor)
        return;
    editor->editMaterialDataBase(WindowHost::instance(), QString());
    // Whatever the editor's result: it may have saved before a cancel.
    readMaterialDataBase();
    // Runs the rules for each ID, so that changed data-base values reach the records and materials
    // whose entry was deleted or renamed become manual.
    for (int id = 0; id < materialCount; ++id)
        materialChanged(id);
    setChooseFluidTypes();
}

void PhysicsInput::hideMaterialsClicked()
{
    m_structureMaterialsOnly = !m_structureMaterialsOnly;
    hideMaterialsButton->setText(m_structureMaterialsOnly ? QStringLiteral("+") : QStringLiteral("-"));
    updateAllMaterials();
}

// Brings the whole panel in line with the structure, the list mode and the data base. It is the
// common last step after a read, a change of the list mode and a change of the phase handling.
void PhysicsInput::updateAllMaterials()
{
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    const VG* structure = host ? host->structure() : nullptr;
    for (int id = 0; id < materialCount; ++id) {
        // Values read from a map become the data base's tables again, so a
        // later temperature change evaluates them instead of keeping constants.
        materialChanged(id);
        // Asked anew on each call, so a structure loaded after the panel was built is respected
        // for the ID labels and contact angles.
        const bool present = structure && structure->voxelCount(id) != 0;
        idLabels[id]->setHidden(m_structureMaterialsOnly && !present);
        contactAngles[id]->setPresent(present);
        contactAngles[id]->setHideAbsent(m_structureMaterialsOnly);
        const std::size_t i = std::size_t(id);
        if (mechanicsInputs[i]) {
            mechanicsInputs[i]->setHideAbsent(m_structureMaterialsOnly);
            mechanicsInputs[i]->showLawSelector();
        }
        PropertyRow* const inputs[] = {solidInputs[i],   fluidInputs[i],      permeabilityInputs[i],
                                       thermalInputs[i], electricalInputs[i], diffusivityInputs[i]};
        for (PropertyRow* input : inputs) {
            if (input)
                input->setHideAbsent(m_structureMaterialsOnly);
        }
    }
    noGeometryLabel->setVisible(m_structureMaterialsOnly && !structure);
    // The phase inputs follow the same data-base rules as the rows, and they are updated after the
    // IDs but before the fluids are grouped, because the grouping compares their conductivities
    // with those of the entries.
    if (m_twoPhase) {
        invadingFluidChanged();
        if (m_phasesPerID)
            replacedFluidChanged();
        for (ConductivityInput* input : {invadingThermal, replacedThermal, invadingElectrical, replacedElectrical})
            input->setHideAbsent(true);
    }
    setChooseFluidTypes();
}

// The flag is kept as a member, since materialChanged() applies the row modes again for each ID
// and would otherwise unlock the rows.
void PhysicsInput::setMaterialRowsFixed(bool fixed)
{
    m_materialRowsFixed = fixed;
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    for (int id = 0; id < materialCount; ++id)
        applyRowModes(id, host ? host->structure() : nullptr);
}

// Decides how a row may be used. A present ID is active, an absent one is greyed in the full list
// and hidden in the short list, and a locked list or a phase ID makes the row fixed.
void PhysicsInput::applyRowModes(int id, const VG* structure)
{
    const bool present = structure && structure->voxelCount(id) != 0;
    // IDs the structure does not use are greyed, or left out while only the
    // structure's materials are listed.
    const bool hidden = m_structureMaterialsOnly && !present;
    // A phase ID's material follows the invading or replaced chooser, so the
    // user must not pick another one in its row.
    MaterialChooserInput* chooser = materialChoosers[std::size_t(id)];
    // A locked list fixes only rows that are shown, because a fixed row would become visible
    // again. A phase ID needs no such test: isPhaseMaterialID() accepts only IDs present in the
    // structure.
    if (isPhaseMaterialID(id) || (m_materialRowsFixed && !hidden))
        chooser->setGUIMode(Fixed);
    else
        chooser->setGUIMode(present ? Active : hidden ? Hidden : Inactive);
    const ConstituentMaterial material = chooser->getMaterial();
    // Without property tabs a pore counts as a fluid even without a name.
    const bool fluid = m_noPropertyTab ? material.materialType == 0 : material.hasFluid == 1;
    const bool markShown = fluid && !hidden;
    useMarks[std::size_t(id)]->setGUIMode(m_chooseFluid && markShown ? Fixed : Hidden);
    wettingMarks[std::size_t(id)]->setGUIMode(m_twoPhase && markShown ? Fixed : Hidden);
    nonWettingMarks[std::size_t(id)]->setGUIMode(m_twoPhase && markShown ? Fixed : Hidden);
}

// The typed values are taken first, as the redraw at the end would overwrite edits that have not
// reached the records. The records then get the new temperature, and with it their values and
// range states.
void PhysicsInput::tempChanged(double celsius)
{
    takeAllShownValues();
    for (int id = 0; id < materialCount; ++id) {
        const std::size_t i = std::size_t(id);
        PropertyRow* const inputs[] = {solidInputs[i],   fluidInputs[i],      permeabilityInputs[i],
                                       thermalInputs[i], electricalInputs[i], diffusivityInputs[i]};
        for (PropertyRow* input : inputs) {
            if (input)
                input->setTemperature(celsius);
        }
    }
    // The records need the temperature as well as the rows, because redraw() hands over records
    // but relies on both sides standing at the same temperature.
    for (Row& row : m_rows) {
        row.density.setTemperature(celsius);
        row.fluid.setTemperature(celsius);
        row.permeability.setTemperature(celsius);
        row.thermal.setTemperature(celsius);
        row.electrical.setTemperature(celsius);
        row.diffusion.setTemperature(celsius);
    }
    for (int id = 0; id < materialCount; ++id)
        redraw(id);
    // The chosen fluid has other values at the new temperature, so its entry is updated and
    // compared with the data base again.
    chosenFluidChanged();
}

// Groups the IDs by fluid and rebuilds both selectors. The five lists cleared here run in
// parallel, and their index is also the item's index in the boxes. With "Water" on IDs 0 and 2 and
// a manual fluid on ID 1 the entries are "Water" for {0, 2} and "Manual" for {1}. A selection is
// kept by key where possible.
void PhysicsInput::setChooseFluidTypes()
{
    takeAllShownValues();
    m_fluidNames.clear();
    m_fluidEntries.clear();
    m_fluidIDs.clear();
    m_fluidThermal.clear();
    m_fluidElectrical.clear();
    const bool phaseThermal = m_twoPhase && m_withThermal;
    const bool phaseElectrical = m_twoPhase && m_withElectrical;
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    const VG* structure = host ? host->structure() : nullptr;
    for (int id = 0; id < materialCount; ++id) {
        // With the short list only fluids that occur in the structure can be chosen. In the full
        // list absent IDs take part as well.
        if (m_structureMaterialsOnly && (!structure || structure->voxelCount(id) == 0))
            continue;
        const ConstituentMaterial& material = m_materials[std::size_t(id)];
        // Without a property tab each pore counts, even one without a named fluid. Porous
        // materials are sorted out next unless the panel was built to accept them.
        bool candidate = material.hasFluid == 1 || (m_noPropertyTab && material.materialType == 0);
        if (material.materialType == 2 && !m_porousFluids)
            candidate = false;
        if (!candidate)
            continue;
        FluidProperties fluid = m_rows[std::size_t(id)].fluid;
        const QString& name = material.fluidName;
        std::size_t entry = 0;
        const std::size_t known = std::size_t(m_fluidNames.size());
        for (; entry < known; ++entry) {
            // Fluids of different name are never one entry. Equal names are enough for data-base
            // fluids, and without a property tab for manual ones too; otherwise manual fluids must
            // also agree in the values compared below.
            if (m_fluidNames[qsizetype(entry)] != name)
                continue;
            if (name != QLatin1String("Manual") || m_noPropertyTab)
                break;
            if (m_twoPhase) {
                // Two manual phases differ by what the simulation computes with.
                const Row& row = m_rows[std::size_t(id)];
                if ((!phaseThermal || sameConductivityTable(row.thermal, m_fluidThermal[entry]))
                    && (!phaseElectrical || sameConductivityTable(row.electrical, m_fluidElectrical[entry])))
                    break;
                continue;
            }
            // Exact comparison of the values at the current temperature: two manual fluids fall
            // together only if the same numbers were typed.
            FluidProperties& other = m_fluidEntries[entry];
            if (other.density() == fluid.density() && other.viscosity() == fluid.viscosity())
                break;
        }
        // The search ran through all entries without a match, so this ID starts a new one.
        // Conductivities that are not compared are stored as empty records to keep the lists the
        // same length.
        if (entry == known) {
            m_fluidNames << name;
            m_fluidEntries.push_back(fluid);
            m_fluidIDs.push_back({id});
            m_fluidThermal.push_back(phaseThermal ? m_rows[std::size_t(id)].thermal : ConductivityProperty());
            m_fluidElectrical.push_back(phaseElectrical ? m_rows[std::size_t(id)].electrical : ConductivityProperty());
        } else {
            m_fluidIDs[entry].push_back(id);
        }
    }

    QStringList texts;
    QStringList keys;
    int manual = 0;
    for (const QString& name : m_fluidNames) {
        QString text = name == QLatin1String("Undefined") ? QStringLiteral("None") : name;
        QString key = name;
        // A two-phase panel without conductivities joins all manual fluids into one entry, which
        // needs no number. The same holds without a property tab, where the key stays "Manual". In
        // the other cases the entries become "Manual 1", "Manual 2" on display and "Manual1",
        // "Manual2" as keys.
        if (name == QLatin1String("Manual") && (!m_twoPhase || m_withThermal || m_withElectrical)) {
            ++manual;
            if (!m_noPropertyTab) {
                text += QLatin1Char(' ') + QString::number(manual);
                key += QString::number(manual);
            }
        }
        texts << text;
        keys << key;
    }
    // The old selections must be read before m_fluidKeys is replaced, because selectedFluidKey()
    // translates the box's index through this list.
    const QString current = selectedFluidKey(chosenFluid);
    const QString replacedKey = selectedFluidKey(replacedFluidBox);
    m_fluidKeys = keys;
    {
        // Refilling the box changes its index in between, and the reaction would then work with a
        // half-built state. The earlier fluid is selected by key, as its position may have moved.
        const QSignalBlocker blocker(chosenFluid);
        chosenFluid->setItems(texts.join(QLatin1Char(';')), keys.join(QLatin1Char(';')));
        selectFluidKey(chosenFluid, current);
    }
    // The entry that holds the invading fluid, or -1 if no ID has it. For a manual fluid the name
    // is not enough, so the conductivities of the invading phase have to match the entry's too.
    m_invadingEntry = -1;
    if (m_twoPhase) {
        const QString invading = invadingFluid->getMaterial().fluidName;
        for (int k = 0; k < int(m_fluidNames.size()); ++k) {
            if (m_fluidNames[k] != invading)
                continue;
            if (invading == QLatin1String("Manual")
                && !((!phaseThermal
                      || sameConductivityTable(invadingThermal->currentConductivity(), m_fluidThermal[std::size_t(k)]))
                     && (!phaseElectrical
                         || sameConductivityTable(invadingElectrical->currentConductivity(),
                                                  m_fluidElectrical[std::size_t(k)]))))
                continue;
            m_invadingEntry = k;
        }
    }
    {
        const QSignalBlocker blocker(replacedFluidBox);
        replacedFluidBox->setItems(texts.join(QLatin1Char(';')), keys.join(QLatin1Char(';')));
        selectFluidKey(replacedFluidBox, replacedKey);
        // A fluid cannot replace itself, so its item is disabled in the replaced-fluid box. If it
        // is the selected one, the first other entry is taken: index 1 when the invading fluid is
        // at 0, otherwise 0. With a single entry there is no alternative and the selection stays.
        if (m_invadingEntry >= 0) {
            if (auto* model = qobject_cast<QStandardItemModel*>(replacedFluidBox->model())) {
                if (QStandardItem* item = model->item(m_invadingEntry))
                    item->setFlags(Qt::NoItemFlags);
            }
            if (!m_phasesPerID && replacedFluidBox->currentIndex() == m_invadingEntry && m_fluidNames.size() > 1)
                replacedFluidBox->setCurrentIndex(m_invadingEntry == 0 ? 1 : 0);
        }
    }
    // The selection the rebuild left (its signal was blocked) brings its
    // entry's conductivities, as a pick by hand does.
    if (m_twoPhase && !m_phasesPerID)
        takeReplacedEntryConductivity();
    if (m_chooseFluid)
        chosenFluid->setGUIMode(m_fluidNames.isEmpty() ? Hidden : Active);
    // The boxes were rebuilt with their signals blocked, so the reactions to the selection are run
    // by hand once all lists are complete.
    chosenFluidChanged();
    chosenWettingModelChanged();
}

// Takes the key from the panel's own list by index, which keeps the fluid's full name, blanks
// included. Only when the index has no entry there, as before the first grouping, does the box's
// key serve instead.
QString PhysicsInput::selectedFluidKey(const ComboInput* box) const
{
    const int k = box->currentIndex();
    if (k >= 0 && k < int(m_fluidKeys.size()))
        return m_fluidKeys[k];
    return box->getCurrentKey();
}

void PhysicsInput::selectFluidKey(ComboInput* box, const QString& key)
{
    // A map without a stored fluid leaves the present selection untouched.
    if (key.isEmpty())
        return;
    const int k = int(m_fluidKeys.indexOf(key));
    if (k >= 0 && k < box->count()) {
        box->setCurrentIndex(k);
        return;
    }
    // Maps written before kept the selector's blank-free form ("SeaWater").
    box->setCurrentItemText(QString(key).remove(QLatin1Char(' ')));
}

void PhysicsInput::chosenFluidChanged()
{
    if (!m_chooseFluid)
        return;
    const int k = chosenFluid->currentIndex();
    // Covers an empty selection as well as an index beyond the grouped entries, so the accesses
    // below are within range.
    const bool none = k < 0 || k >= int(m_fluidNames.size());
    setPartVisible(noFluidLabel, none);
    // The entry is a copy made during the grouping, so it needs the panel's temperature before its
    // density and viscosity are evaluated.
    if (!none)
        m_fluidEntries[std::size_t(k)].setTemperature(temperatureBox->value);
    if (k < 0 || none)
        return;
    for (BoolInput* mark : useMarks)
        mark->setChecked(false);
    // An entry can stand for several IDs, and all of them take part in the flow, so each one gets
    // its mark after the old marks were removed.
    for (int id : m_fluidIDs[std::size_t(k)]) {
        if (m_materials[std::size_t(id)].materialType == 2 && !m_porousFluids)
            continue;
        useMarks[id]->setChecked(true);
    }
    checkChosenFluidInDataBase(k);
}

// Warns when the values in use differ from what the data base gives for that fluid and
// temperature. Manual and undefined fluids have no entry to compare with; they also clear the
// memory, so a later return to the earlier fluid is checked again.
void PhysicsInput::checkChosenFluidInDataBase(int entry)
{
    const QString& name = m_fluidNames[entry];
    if (name == QLatin1String("Manual") || name == QLatin1String("Undefined")) {
        m_checkedFlow.clear();
        return;
    }
    FluidProperties fluid = m_fluidEntries[std::size_t(entry)];
    const double kelvin = temperatureBox->value + 273.15;
    const double density = fluid.density();
    const double viscosity = fluid.viscosity();
    // Identifies the case by name, temperature and values. Seventeen significant digits are enough
    // to tell any two doubles apart, so even the smallest change leads to a new check, while a
    // mere refresh does not repeat the warning.
    const QString checked = name + QLatin1Char('\n') + QString::number(kelvin, 'g', 17) + QLatin1Char('\n') +
                            QString::number(density, 'g', 17) + QLatin1Char('\n') +
                            QString::number(viscosity, 'g', 17);
    if (checked == m_checkedFlow)
        return;
    // Remembered before the message opens, so that another call arriving while it is on screen
    // returns above and does not open a second one.
    m_checkedFlow = checked;
    SettingsMap dataBase = tessaro::readMaterialDataBase(false);
    QString error;
    if (!checkFlowPropertiesInDataBase(name, kelvin, density, viscosity, dataBase, error))
        messageBoxWarning(m_scroll ? m_scroll->window() : nullptr, QStringLiteral("Data Base"),
                          error + QStringLiteral("\n") + QStringLiteral("Set fluid to 'Manual'."), MsgOk, MsgOk);
}

// Lets the user pick one fluid for all pores and porous materials; solids and undefined IDs are
// skipped. Without a host, or if the choice is cancelled, nothing changes.
void PhysicsInput::setAllFluids()
{
    SetAllFluidsHost* host = SetAllFluidsHost::instance();
    if (!host)
        return;
    QList<QStringList> entries(m_dataBaseEntries.begin(), m_dataBaseEntries.end());
    QString name;
    FluidProperties chosen;
    if (!host->chooseFluid(m_scroll ? m_scroll->window() : nullptr, m_fluidNameList, entries, m_dataBaseFluids, name,
                           chosen))
        return;
    // Each pore takes the fluid as choosing it in its row does: the chooser's
    // change runs materialChanged, which brings a data-base fluid's records.
    for (int id = 0; id < materialCount; ++id) {
        ConstituentMaterial material = materialChoosers[std::size_t(id)]->getMaterial();
        if (material.materialType != 0 && material.materialType != 2)
            continue;
        material.hasFluid = 1;
        material.fluidName = name;
        materialChoosers[std::size_t(id)]->setMaterial(material);
        if (name == QLatin1String("Manual")) {
            // Also into the record: the rows of a kind without a tab are not
            // read back.
            FluidProperties& fluid = m_rows[std::size_t(id)].fluid;
            // The chosen record comes with its own temperature, so the row's is saved and put back
            // after the copy.
            const double temperature = fluid.temperature();
            fluid = chosen;
            fluid.setTemperature(temperature);
            // The widget needs the values too. materialChanged() below starts by taking what a
            // manual row shows, and would bring the old typed values back over the new record.
            fluidInputs[std::size_t(id)]->setFluidProperties(chosen);
        }
        materialChanged(id);
    }
}

// Finds the data-base entries of a chooser's material: soDBIndex for a solid, poDBIndex for the
// solid part of a porous material and flDBIndex for a fluid. An index stays -1 for a manual or
// missing part. Since an unknown name turns the material into a manual one, callers have to fetch
// the material again afterwards.
void PhysicsInput::findDataBaseIndices(MaterialChooserInput* chooser, int& soDBIndex, int& poDBIndex,
                                       int& flDBIndex)
{
    soDBIndex = poDBIndex = flDBIndex = -1;
    ConstituentMaterial material = chooser->getMaterial();
    // Compares names only, and the first entry with the name wins. The result counts from 0 and is
    // valid in all three data-base lists.
    auto find = [&](const QString& name) {
        for (std::size_t e = 0; e < m_dataBaseEntries.size(); ++e) {
            if (m_dataBaseEntries[e].value(1) == name)
                return int(e);
        }
        return -1;
    };
    const QString manual = QStringLiteral("Manual");
    bool changed = false;
    if (material.materialType == 1 && material.hasSolid == 1 && material.solidName != manual) {
        soDBIndex = find(material.solidName);
        if (soDBIndex < 0) {
            material.setManualSolid();
            changed = true;
        }
    }
    if (material.materialType == 2 && material.hasSolid == 1 && material.solidName != manual) {
        poDBIndex = find(material.solidName);
        if (poDBIndex < 0) {
            material.setManualPorous();
            changed = true;
        }
    }
    if (material.materialType != 1 && material.hasFluid == 1 && material.fluidName != manual) {
        flDBIndex = find(material.fluidName);
        if (flDBIndex < 0) {
            // A porous material keeps its solid: only the fluid's values
            // become typed ones (a manual pore would drop the solid's data).
            if (material.materialType == 2)
                material.fluidName = manual;
            else
                material.setManualFluid();
            changed = true;
        }
    }
    // The values shown stay: the nested run of materialChanged finds a
    // manual material and keeps them.
    if (changed)
        chooser->setMaterial(material);
}

namespace {

// Which sides of a material its type gives, and which of them are typed in
// by hand: the row rules and the conductivity rule decide by these.
struct MaterialSides {
    // 0 is a pore, 1 a solid, 2 a porous material and 3 an undefined one.
    int type;
    bool solidGiven;
    bool fluidGiven;
    // These two compare nothing but the name, so they have a meaning only together with solidGiven
    // or fluidGiven.
    bool manualSolid;
    bool manualFluid;
};

MaterialSides sidesOf(const ConstituentMaterial& material)
{
    const QString manual = QStringLiteral("Manual");
    const int type = material.materialType;
    // The type limits which flags count: a solid has no fluid side and a pore no solid side, even
    // if the material record still carries the flag. Only a porous material can have both.
    return {type, material.hasSolid == 1 && (type == 1 || type == 2),
            material.hasFluid == 1 && (type == 0 || type == 2), material.solidName == manual,
            material.fluidName == manual};
}

// The record's values at its temperature as one constant manual row.
template <typename Record, typename Values>
void keepAsManual(Record& record, const Values& values)
{
    // The values were evaluated by the caller before this call, so reset() cannot lose them. The
    // temperature is saved for the same reason.
    const double temperature = record.temperature();
    record.reset();
    record.setTable({{20.0, values}});
    record.setState(PropertyState::Manual);
    record.setTemperature(temperature);
}

template <typename Record>
void installKeepingTemperature(Record& record, const Record& from)
{
    // Replaces table, values and state, but the record stays at the temperature of the panel and
    // not at the one the source was stored with.
    const double temperature = record.temperature();
    record = from;
    record.setTemperature(temperature);
}

template <typename Record, typename Values>
void fixedValue(Record& record, const Values& values)
{
    // Differs from a manual value only in its state. takeShownValues() accepts manual rows alone,
    // so a value given by the material type cannot be replaced by an edit.
    keepAsManual(record, values);
    record.setState(PropertyState::FixedTemp);
}

ConductivityProperty::Values conductivityValues(ConductivityProperty& k)
{
    return {k.value(0), k.value(1), k.value(2)};
}

}  // namespace

// Applies the rules for one ID after its material, the data base or the structure changed: for
// each property the record becomes fixed, typed, taken from the data base or not defined. It can
// run nested, when the lookup replaces an unknown material by a manual one; the outer run then
// goes on with that new material.
void PhysicsInput::materialChanged(int id)
{
    if (id < 0 || id >= materialCount)
        return;
    // A manual material keeps what was typed into its rows.
    takeShownValues(id);
    MaterialChooserInput* chooser = materialChoosers[std::size_t(id)];
    {
        ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
        applyRowModes(id, host ? host->structure() : nullptr);
    }
    int so = -1;
    int po = -1;
    int fl = -1;
    findDataBaseIndices(chooser, so, po, fl);
    // Fetched after the lookup, which may just have made it manual.
    const ConstituentMaterial material = chooser->getMaterial();
    Row& row = m_rows[std::size_t(id)];
    const auto [type, solidGiven, fluidGiven, manualSolid, manualFluid] = sidesOf(material);
    // The density comes from the solid's entry or from the porous one. For pores and undefined
    // materials the index is -1, which the branches below rule out.
    const int solidEntry = type == 1 ? so : po;

    // A pore has no solid, so its solid density is fixed at 0. A manual solid keeps the value at
    // the current temperature, and a data-base solid brings its whole table.
    if (type == 0) {
        fixedValue(row.density, 0.0);
    } else if (solidGiven && manualSolid) {
        keepAsManual(row.density, row.density.value());
    } else if (solidGiven && solidEntry >= 0
               && (type == 2 || m_dataBaseRecords[std::size_t(solidEntry)].hasDensityOrFluid)) {
        installKeepingTemperature(row.density, m_dataBaseRecords[std::size_t(solidEntry)].density);
        raiseHighestTableTemperature(row.density.maxTemperature());
    } else {
        notDefinedKeepingTemperature(row.density);
    }

    // The current values become the typed ones. After a switch from a data-base fluid to "Manual"
    // the row therefore starts with that fluid's density and viscosity at the panel's temperature.
    if (fluidGiven && manualFluid)
        keepAsManual(row.fluid, FluidProperties::Values{row.fluid.density(), row.fluid.viscosity()});
    else if (fluidGiven && fl >= 0 && m_dataBaseRecords[std::size_t(fl)].hasDensityOrFluid) {
        installKeepingTemperature(row.fluid, m_dataBaseFluids[std::size_t(fl)]);
        raiseHighestTableTemperature(row.fluid.maxTemperature());
    } else
        notDefinedKeepingTemperature(row.fluid);

    // A solid lets nothing through, so its permeability is fixed at 0 in all three directions. A
    // pore gets no permeability record at all, and a porous material takes typed values or its
    // entry's.
    if (type == 1) {
        fixedValue(row.permeability, PermeabilityProperty::Values{0.0, 0.0, 0.0});
        row.permeability.setType(QStringLiteral("Isotropic"));
    } else if (type == 2 && solidGiven && manualSolid) {
        // The type is read before keepAsManual() resets the record and is set again afterwards,
        // since only the three components are passed along.
        const QString shownType = row.permeability.type();
        keepAsManual(row.permeability, PermeabilityProperty::Values{row.permeability.component(0),
                                                                    row.permeability.component(1),
                                                                    row.permeability.component(2)});
        row.permeability.setType(shownType);
    } else if (type == 2 && solidGiven && po >= 0 && m_dataBaseRecords[std::size_t(po)].hasPermeability) {
        installKeepingTemperature(row.permeability, m_dataBaseRecords[std::size_t(po)].permeability);
    } else {
        notDefinedKeepingTemperature(row.permeability);
    }

    // The same rule serves both conductivities, with 0 for thermal and 1 for electrical.
    applyConductivityRule(row.thermal, 0, so, po, fl, material);
    applyConductivityRule(row.electrical, 1, so, po, fl, material);

    // Before the table takes the new material: the mechanics rule compares.
    setMechanicalProperties(id, material, so, po, fl);
    m_materials[std::size_t(id)] = material;

    // Fluid-filled pores and porous materials keep the diffusivity on display as a typed value.
    // Inside a solid it is fixed at 0, and everything else has none.
    if ((type == 2 && solidGiven) || (type == 0 && fluidGiven))
        keepAsManual(row.diffusion, row.diffusion.value());
    else if (type == 1)
        fixedValue(row.diffusion, 0.0);
    else
        notDefinedKeepingTemperature(row.diffusion);

    redraw(id);
    // After the redraw: the box announces its unit again, and that reaction
    // takes the rows' shown values back into the records.
    temperatureBox->setRange(lowestTemperature, m_highestTableTemperature);
    setChooseFluidTypes();
}

// Sets a conductivity record from the material's sides and the three data-base indices. It is
// shared by the ID rows and, through updateConductivityInput(), by the inputs of the two phases,
// so both follow the same rules.
void PhysicsInput::applyConductivityRule(ConductivityProperty& k, int kind, int so, int po, int fl,
                                         const ConstituentMaterial& material)
{
    const bool thermal = kind == 0;
    const auto [type, solidGiven, fluidGiven, manualSolid, manualFluid] = sidesOf(material);
    const QString unit = thermal ? QStringLiteral("W/(m K)") : QStringLiteral("S/m");
    // Returns null for a missing index, for an entry without this conductivity and for an empty
    // list, so the branches below need only one test before they use entry 0.
    auto listOf = [&](int entry) -> ConductivityList* {
        if (entry < 0)
            return nullptr;
        DataBaseRecords& records = m_dataBaseRecords[std::size_t(entry)];
        if (!(thermal ? records.hasThermal : records.hasElectrical))
            return nullptr;
        ConductivityList& list = thermal ? records.thermal : records.electrical;
        return list.count() > 0 ? &list : nullptr;
    };
    auto install = [&](const ConductivityProperty& from) {
        // The unit is set after the copy, because the copied record brings whatever unit it was
        // stored with.
        installKeepingTemperature(k, from);
        k.setUnit(unit);
        raiseHighestTableTemperature(k.maxTemperature());
    };
    auto keep = [&] {
        // Keeps the conductivity type across the reset inside keepAsManual(), which is given only
        // the three values.
        const QString shownType = k.type();
        keepAsManual(k, conductivityValues(k));
        k.setType(shownType);
        k.setUnit(unit);
    };
    if (type == 0 && fluidGiven) {
        if (manualFluid)
            keep();
        else if (ConductivityList* list = listOf(fl))
            install(list->entry(0));
        else
            notDefinedKeepingTemperature(k);
    } else if (type == 0) {
        // A pore without a fluid conducts nothing, which is a known value and not an undefined
        // one.
        fixedValue(k, ConductivityProperty::Values{0.0, 0.0, 0.0});
        k.setUnit(unit);
    } else if (type == 1 && solidGiven) {
        if (manualSolid)
            keep();
        else if (ConductivityList* list = listOf(so))
            install(list->entry(0));
        else
            notDefinedKeepingTemperature(k);
    } else if (type == 2 && solidGiven) {
        // In a porous material either typed part makes the conductivity a typed one, because the
        // stored values apply to a known solid with a known fluid. A manual solid is not looked up
        // at all.
        ConductivityList* list = manualSolid ? nullptr : listOf(po);
        if (manualSolid || (fluidGiven && manualFluid))
            keep();
        else if (list)
            // A porous entry holds one conductivity per fluid that fills it.
            install(list->findOrAdd(fluidGiven ? material.fluidName : QStringLiteral("None")));
        else
            notDefinedKeepingTemperature(k);
    } else {
        notDefinedKeepingTemperature(k);
    }
}

// Works on the record that the input shows, so a manual phase keeps the conductivity typed there.
void PhysicsInput::updateConductivityInput(int kind, int soDBIndex, int poDBIndex, int flDBIndex,
                                           const ConstituentMaterial& material, ConductivityInput* input)
{
    ConductivityProperty record = input->currentConductivity();
    applyConductivityRule(record, kind, soDBIndex, poDBIndex, flDBIndex, material);
    input->setConductivity(record);
}

// Only ever raises the limit of the temperature box. Choosing a material with a shorter table does
// not lower it again, and such a record is reported as out of range instead.
void PhysicsInput::raiseHighestTableTemperature(double celsius)
{
    // A record without a table has no last temperature (NaN): nothing to raise.
    if (celsius > m_highestTableTemperature)
        m_highestTableTemperature = celsius;
}

// Sets the laws of row i. m_materials must still hold the previous material when this runs, since
// the comparison with it tells a mere refresh from a new choice.
void PhysicsInput::setMechanicalProperties(int i, const ConstituentMaterial& ma, int soDBIndex, int poDBIndex,
                                           int /*flDBIndex*/)
{
    MechanicalProperties& current = m_rows[std::size_t(i)].mechanics;
    // Builds a list with a single selected isotropic law, so that the row has a law to show where
    // the material supplies none.
    auto oneLaw = [](PropertyState state) {
        MaterialLaw law;
        law.setType(MaterialLawType::Isotropic);
        law.setState(state);
        MechanicalProperties laws;
        laws.add(law);
        laws.setCurrentIndex(0);
        return laws;
    };
    const MaterialSides sides = sidesOf(ma);
    const int entry = ma.materialType == 1 ? soDBIndex : poDBIndex;
    MechanicalProperties result;
    if (ma.materialType == 0) {
        result = oneLaw(PropertyState::FixedTemp);
    } else if (sides.solidGiven && sides.manualSolid) {
        // A refresh of the same manual solid (after a read, "+"/"-", the
        // editor) keeps its laws: the manual row shows only an isotropic
        // law, so collapsing would turn laws read from a map into one.
        if (m_materials[std::size_t(i)] == ma && current.count() > 0)
            return;
        // On a change to a manual solid only the selected law survives, now with typed values. If
        // a three-law entry had its second law selected, the new list holds just that one at index
        // 0; without any law a default one is used.
        const int k = current.currentIndex();
        MaterialLaw law = k >= 0 && k < current.count() ? current.entry(k) : MaterialLaw();
        law.setState(PropertyState::Manual);
        result.add(law);
        result.setCurrentIndex(0);
    } else if (sides.solidGiven && entry >= 0 && m_dataBaseRecords[std::size_t(entry)].hasMechanics
               && m_dataBaseRecords[std::size_t(entry)].mechanics.count() > 0) {
        result = m_dataBaseRecords[std::size_t(entry)].mechanics;
        // An entry with fewer laws than the selected index selects its last law.
        const int k = std::clamp(current.currentIndex(), 0, result.count() - 1);
        result.setCurrentIndex(k);
        // The law is changed as a copy and then written back as the current one. Only the selected
        // law gets the fixed state.
        MaterialLaw law = result.entry(k);
        law.setState(PropertyState::FixedTemp);
        result.setCurrent(law);
    } else {
        result = oneLaw(PropertyState::NotDefined);
    }
    current = result;
}

// Changes the display only: the records and their tables stay in Celsius, and the conversion
// happens when a range is shown. Typed values are taken first because the redraw at the end would
// discard them.
void PhysicsInput::tempUnitChanged(const QString& unit)
{
    takeAllShownValues();
    // The same numbering as in temperatureInUnit(). A unit name that is neither kelvin nor Celsius
    // is taken as Fahrenheit.
    m_temperatureUnit = unit == QLatin1String("K") ? 0 : unit == degreesCelsius() ? 1 : 2;
    for (QLabel* header : m_rangeHeaders)
        header->setText(rangeHeaderText(unit));
    for (int id = 0; id < materialCount; ++id) {
        const std::size_t i = std::size_t(id);
        PropertyRow* const inputs[] = {solidInputs[i],   fluidInputs[i],      permeabilityInputs[i],
                                       thermalInputs[i], electricalInputs[i], diffusivityInputs[i]};
        for (PropertyRow* input : inputs) {
            if (input)
                input->setTemperatureUnit(unit);
        }
    }
    for (int id = 0; id < materialCount; ++id)
        redraw(id);
}

// True for an ID whose material is dictated by one of the phase choosers: the phases are assigned
// per ID, the structure contains the ID and it holds the invading or the replaced fluid.
// applyRowModes() locks such rows.
bool PhysicsInput::isPhaseMaterialID(int id) const
{
    if (!m_twoPhase || !m_phasesPerID || id < 0 || id >= materialCount)
        return false;
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    const VG* structure = host ? host->structure() : nullptr;
    if (!structure || structure->voxelCount(id) == 0)
        return false;
    return m_holdsInvading[std::size_t(id)] || m_holdsReplaced[std::size_t(id)];
}

// Switches between one replaced fluid picked from the box and phases assigned per ID. The
// assignment itself comes from takeOverTwoPhaseMaterials() and is dropped when the per-ID mode
// ends, so stale phase IDs do not stay marked.
void PhysicsInput::setTwoPhaseMode(bool active, bool phasesPerID)
{
    m_phasesPerID = phasesPerID;
    if (!phasesPerID) {
        m_holdsInvading.fill(false);
        m_holdsReplaced.fill(false);
    }
    if (active) {
        replacedFluidBox->setGUIMode(phasesPerID ? Hidden : Active);
        replacedFluid->setGUIMode(phasesPerID ? Active : Hidden);
        // The two containers of the replaced phase. They are still null if addToLayout() has not
        // run.
        for (QWidget* container : {conductivityContainers[2], conductivityContainers[3]}) {
            if (container)
                container->hide();
        }
        if (!phasesPerID) {
            // The model goes back to its first item without a signal, because modelChanged() is
            // called right after this block in both cases.
            const QSignalBlocker blocker(wettingModel->modelBox());
            wettingModel->modelBox()->setCurrentIndex(0);
        }
        wettingModel->modelChanged();
        wettingModel->setGUIMode(Fixed);
    } else {
        wettingModel->setGUIMode(Active);
    }
    updateAllMaterials();
}

// Takes the materials and phases of an earlier two-phase result. An ID holds a phase if its fluid
// has the phase's name: with "Air" invading and "Water" replaced, an ID filled with "Air" is
// marked as invading. The marks act on the panel only while the phases are assigned per ID.
void PhysicsInput::takeOverTwoPhaseMaterials(SettingsMap& inputMap)
{
    inputMap.push(keys::ConstituentMaterials);
    // The phases go by the names of the result, also where the data base view
    // turns a fluid into a manual one.
    MaterialTable taken;
    for (int id = 0; id < materialCount; ++id) {
        taken[std::size_t(id)].read(inputMap, PresentRelease, perIdKey(id));
        // Setting the material can run materialChanged() and turn an unknown fluid into a manual
        // one in the chooser, while the table read here keeps the original name for the comparison
        // below.
        materialChoosers[std::size_t(id)]->setMaterial(taken[std::size_t(id)]);
    }
    const QString invading = inputMap.getString(keys::path(keys::InvadingFluid, keys::Fluid));
    const QString replaced = inputMap.getString(keys::path(keys::ReplacedFluid, keys::Fluid));
    for (int id = 0; id < materialCount; ++id) {
        const QString& fluid = taken[std::size_t(id)].fluidName;
        m_holdsInvading[std::size_t(id)] = fluid == invading;
        m_holdsReplaced[std::size_t(id)] = fluid == replaced;
    }
    ConstituentMaterial invadingMaterial;
    invadingMaterial.makeFluid(invading);
    ConstituentMaterial replacedMaterial;
    replacedMaterial.makeFluid(replaced);
    {
        // The per-ID materials were just taken over; the choosers' reactions
        // would only copy them again.
        const QSignalBlocker invadingBlocker(invadingFluid);
        const QSignalBlocker replacedBlocker(replacedFluid);
        invadingFluid->setMaterial(invadingMaterial);
        replacedFluid->setMaterial(replacedMaterial);
    }
    WettabilityProperty wettability;
    // The wetting model is stored with the invading fluid, so it is read from there.
    wettability.read(inputMap, PresentRelease, keys::InvadingFluid);
    {
        const QSignalBlocker blocker(wettingModel->modelBox());
        wettingModel->modelBox()->setCurrentIndex(wettability.index());
    }
    wettingModel->modelChanged();
    inputMap.pop(keys::ConstituentMaterials);
    // Applies the new phase marks to the rows, which locks them, and regroups the fluids.
    updateAllMaterials();
}

// Refreshes the conductivities of the invading phase from its material. The lookup comes first,
// because it may turn a fluid missing from the data base into a manual one, whose typed values are
// then kept.
void PhysicsInput::invadingFluidChanged()
{
    int so = -1;
    int po = -1;
    int fl = -1;
    findDataBaseIndices(invadingFluid, so, po, fl);
    const ConstituentMaterial material = invadingFluid->getMaterial();
    if (m_withThermal)
        updateConductivityInput(0, so, po, fl, material, invadingThermal);
    if (m_withElectrical)
        updateConductivityInput(1, so, po, fl, material, invadingElectrical);
}

void PhysicsInput::replacedFluidChanged()
{
    int so = -1;
    int po = -1;
    int fl = -1;
    findDataBaseIndices(replacedFluid, so, po, fl);
    const ConstituentMaterial material = replacedFluid->getMaterial();
    if (m_withThermal)
        updateConductivityInput(0, so, po, fl, material, replacedThermal);
    if (m_withElectrical)
        updateConductivityInput(1, so, po, fl, material, replacedElectrical);
}

// Conductivities typed for a manual invading phase are copied to each ID that holds it. A
// data-base fluid needs no copy, since its IDs take their values from the same entry.
void PhysicsInput::chosenInvadingPropChanged()
{
    if (m_phasesPerID && invadingFluid->getMaterial().fluidName == QLatin1String("Manual")) {
        for (int id = 0; id < materialCount; ++id) {
            if (!m_holdsInvading[std::size_t(id)])
                continue;
            Row& row = m_rows[std::size_t(id)];
            if (m_withThermal)
                installKeepingTemperature(row.thermal, invadingThermal->currentConductivity());
            if (m_withElectrical)
                installKeepingTemperature(row.electrical, invadingElectrical->currentConductivity());
            // Needed before the regrouping, which starts by taking the shown values; without it
            // the old texts of the rows would replace the values just copied.
            redraw(id);
        }
    }
    setChooseFluidTypes();
}

// The counterpart for the replaced phase. Outside the per-ID mode nothing is copied, and only the
// fluids are grouped again.
void PhysicsInput::chosenReplacedPropChanged()
{
    if (m_phasesPerID && replacedFluid->getMaterial().fluidName == QLatin1String("Manual")) {
        for (int id = 0; id < materialCount; ++id) {
            if (!m_holdsReplaced[std::size_t(id)])
                continue;
            Row& row = m_rows[std::size_t(id)];
            if (m_withThermal)
                installKeepingTemperature(row.thermal, replacedThermal->currentConductivity());
            if (m_withElectrical)
                installKeepingTemperature(row.electrical, replacedElectrical->currentConductivity());
            redraw(id);
        }
    }
    setChooseFluidTypes();
}

// The phase's own conductivities are updated before the material is passed to its IDs. The
// material is read from the chooser after that step and not from the signal, because the lookup
// inside may have changed it.
void PhysicsInput::chosenInvadingFluidChanged()
{
    if (!m_twoPhase)
        return;
    invadingFluidChanged();
    if (m_phasesPerID) {
        const ConstituentMaterial material = invadingFluid->getMaterial();
        for (int id = 0; id < materialCount; ++id) {
            if (m_holdsInvading[std::size_t(id)])
                materialChoosers[std::size_t(id)]->setMaterial(material);
        }
    }
    setChooseFluidTypes();
}

// Does nothing unless the phases are assigned per ID, as the replaced fluid otherwise comes from
// the box and chosenReplacedBoxChanged() handles it.
void PhysicsInput::chosenReplacedFluidChanged()
{
    if (!m_twoPhase || !m_phasesPerID)
        return;
    replacedFluidChanged();
    const ConstituentMaterial material = replacedFluid->getMaterial();
    for (int id = 0; id < materialCount; ++id) {
        if (m_holdsReplaced[std::size_t(id)])
            materialChoosers[std::size_t(id)]->setMaterial(material);
    }
    setChooseFluidTypes();
}

void PhysicsInput::chosenReplacedBoxChanged()
{
    if (!m_twoPhase || m_phasesPerID)
        return;
    takeReplacedEntryConductivity();
    chosenWettingModelChanged();
}

// The box lists the grouped fluids in order, so its index also selects the conductivities stored
// for that entry. The index is tested first, because the box may be empty or have no selection.
void PhysicsInput::takeReplacedEntryConductivity()
{
    const int k = replacedFluidBox->currentIndex();
    if (k < 0 || k >= int(m_fluidNames.size()))
        return;
    if (m_withThermal)
        replacedThermal->setConductivity(m_fluidThermal[std::size_t(k)]);
    if (m_withElectrical)
        replacedElectrical->setConductivity(m_fluidElectrical[std::size_t(k)]);
}

// Redraws the phase marks from scratch: all are cleared, then the IDs of both phases are marked.
// In the box mode the IDs come from the grouped entries, in the per-ID mode from the assignment
// taken from a result.
void PhysicsInput::chosenWettingModelChanged()
{
    if (m_twoPhase) {
        for (int id = 0; id < materialCount; ++id) {
            wettingMarks[std::size_t(id)]->setChecked(false);
            nonWettingMarks[std::size_t(id)]->setChecked(false);
            contactAngles[std::size_t(id)]->setResidualPhase(false);
            contactAngles[std::size_t(id)]->setReplacedFluid(false);
        }
        // Model index 0 makes the invading phase the wetting one and index 1 the replaced phase.
        // With index 0 an invading ID gets the WP mark and a replaced ID the NWP mark.
        auto mark = [&](int id, bool invading) {
            const int w = wettingModel->wettability().index();
            const bool wets = invading ? w == 0 : w == 1;
            wettingMarks[std::size_t(id)]->setChecked(wets);
            nonWettingMarks[std::size_t(id)]->setChecked(!wets);
            if (invading)
                contactAngles[std::size_t(id)]->setResidualPhase(true);
            else
                contactAngles[std::size_t(id)]->setReplacedFluid(true);
        };
        if (!m_phasesPerID) {
            wettingModel->modelChanged();
            const int k = replacedFluidBox->currentIndex();
            if (k >= 0 && k < int(m_fluidIDs.size())) {
                for (int id : m_fluidIDs[std::size_t(k)])
                    mark(id, false);
            }
            // The entry is -1 when the invading fluid fills no ID at the start, and then only the
            // replaced phase is marked.
            if (m_invadingEntry >= 0) {
                for (int id : m_fluidIDs[std::size_t(m_invadingEntry)])
                    mark(id, true);
            }
        } else {
            for (int id = 0; id < materialCount; ++id) {
                if (m_holdsInvading[std::size_t(id)])
                    mark(id, true);
                if (m_holdsReplaced[std::size_t(id)])
                    mark(id, false);
            }
        }
    }
    // Comes last, since the search for the reference angle skips the IDs just flagged as one of
    // the phases.
    updateConstantContantAngle();
}

// Adapts the contact angles to the chosen mode. The reference is the first ID in the structure
// that belongs to neither phase: with the phases on IDs 0 and 1 and solids on 2 and 3 it is ID 2.
// The value materialCount stands for no reference.
void PhysicsInput::updateConstantContantAngle()
{
    if (!m_withContactAngle)
        return;
    const int m = contactAngleMode->currentIndex();
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    const VG* structure = host ? host->structure() : nullptr;
    m_referenceContactAngleID = materialCount;
    for (int id = 0; id < materialCount && structure; ++id) {
        const ContactAngleInput* input = contactAngles[std::size_t(id)];
        if (!input->residualPhase() && !input->replacedFluid() && structure->voxelCount(id) != 0) {
            m_referenceContactAngleID = id;
            break;
        }
    }
    // In the constant mode only the reference can be edited and the others follow it; in the other
    // modes every angle is open. Without a reference the edit state stays as it was.
    if (m_referenceContactAngleID < materialCount) {
        for (int id = 0; id < materialCount; ++id)
            contactAngles[std::size_t(id)]->setReadOnly(id != m_referenceContactAngleID && m == 0);
    }
    curvatureRadiusHeader->setVisible(m == 2);
    for (ContactAngleInput* input : contactAngles) {
        // The record is fetched, given its curvature setting and shown again, so the angle itself
        // survives a change of mode. Keyless inputs read and write at the prefix, which suits the
        // single shared angle.
        ContactAngleProperty record = input->contactAngle();
        record.setSolidCurvature(m == 2);
        input->setKeyless(m == 0);
        input->setContactAngle(record);
    }
    // Copies the reference's angle to the other IDs at once, so they do not wait for the next
    // edit.
    contactAngleChanged();
}

// Spreads the reference angle over all other IDs, but only in the constant mode and only if there
// is a reference. In the other modes each ID keeps its own angle.
void PhysicsInput::contactAngleChanged()
{
    if (!m_withContactAngle || contactAngleMode->currentIndex() != 0 || m_referenceContactAngleID >= materialCount)
        return;
    const ContactAngleProperty reference = contactAngles[std::size_t(m_referenceContactAngleID)]->contactAngle();
    for (int id = 0; id < materialCount; ++id) {
        if (id != m_referenceContactAngleID)
            contactAngles[std::size_t(id)]->setContactAngle(reference);
    }
}

}  // namespace tessaro
