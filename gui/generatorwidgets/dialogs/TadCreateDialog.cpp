/*
 * Lets the user edit the settings for creating a random structure from analytic objects, and
 * carries them to and from a settings map. The command name fixes a variant once; it decides the
 * title, the object table's mode and whether the sheet thickness takes part. Inputs belong to
 * groups that are read, written and checked as a whole, while the domain and object widgets handle
 * their own share of the map. Signals tie the widgets together: choices about the current
 * structure drive the domain, and material changes renumber the material labels. Reading a map
 * blocks the object table's signals, applies dependent states by explicit calls and renumbers at
 * the end.
 */
#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"
#include "solverrun/inputs/widgets/StopCriterionInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>

namespace tessaro {

namespace {

// A name other than the two tested gives 0, so an unknown command opens as the grain variant
// instead of failing. The numbers are compared again in buildWidgets, changeDomain and the map
// methods and are passed to TadObjectWidget, so a changed value has to change in those places too.
int createVariant(const QString& commandName)
{
    if (commandName == QLatin1String("Nemavo:CreateTAD"))
        return 2;
    if (commandName == QLatin1String("Chartane:Random"))
        return 4;
    return 0;
}

// Variant 0 has no case of its own and takes the default title, in line with the fallback in
// createVariant.
QString createTitle(int variant)
{
    switch (variant) {
    case 2:
        return QStringLiteral("Nemavo Create Options");
    case 4:
        return QStringLiteral("Create Cellulose Fibers Options");
    default:
        return QStringLiteral("Psammel Create Options");
    }
}

// A structure counts as present as soon as TS holds a VG. checkInputs asks this before it accepts
// a choice that refers to the current structure.
bool structureInMemory()
{
    return TS::instance().getVG() != nullptr;
}

}  // namespace

// The variant is computed from the parameter in the initializer list, so it is ready before the
// body runs and before buildWidgets reads it. The set-up calls stand in the body because virtual
// calls reach the overrides of this class only once the TDialog base is constructed.
TadCreateDialog::TadCreateDialog(const QString& commandName_)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false), m_commandName(commandName_),
      m_variant(createVariant(commandName_)), m_materialDataBase(readMaterialDataBase(false))
{
    setWindowTitle(createTitle(m_variant));
    createButtons();
    loadCurrentSettings();
}

TadCreateDialog::~TadCreateDialog() = default;

// Creates every input for every variant and only hides what does not apply, so the slots can use
// the pointers without null checks. Widgets made without a parent get one when their layout is
// installed on a widget or when they become a tab page. The returned grid has no parent yet; the
// caller has to install it.
QLayout* TadCreateDialog::buildWidgets()
{
    const bool paper = m_variant == 4;
    // The group given to an input decides where and when it is stored: mainGroup for all variants,
    // sheetGroup for paper alone, temperatureGroup inside the GUI block.
    temperatureGroup = new InputGroup(this);
    mainGroup = new InputGroup(this);
    sheetGroup = new InputGroup(this);
    unitBox = new LengthUnitBox(true, false);
    temperature = new TemperatureUnitBox(temperatureGroup, QStringLiteral("Temperature"));
    temperature->setToolTip(QStringLiteral("The density of the constituent materials might be temperature dependent."));

    resultFileName = new TextInput(mainGroup, QStringLiteral("Result File Name (*.tsr)"),
                                   QStringLiteral("ResultFileName"), QString());
    inExisting = new BoolInput(mainGroup, QStringLiteral("Create in Current Domain"), QStringLiteral("InExisting"),
                               QString());
    keepStructure = new BoolInput(mainGroup, QStringLiteral("Keep Current Objects / Structure"),
                                  QStringLiteral("KeepStructure"), QString());
    sheetThickness = new DoubleInput(sheetGroup, QStringLiteral("Sheet Thickness"), QStringLiteral("LayerHeight"),
                                     QStringLiteral("m"), QString(), QStringLiteral("positive"));
    materialIdMode = new ComboInput(
        mainGroup, QStringLiteral("Material ID Mode"), QStringLiteral("MaterialIDMode"),
        QStringLiteral("Material ID per Object-Type;Material ID per Material"),
        QStringLiteral("MaterialIDPerObjectType;MaterialIDPerMaterial"),
        QStringLiteral("Per Material: One 'Constituent Material' e.g. 'Glass' gets one distinct 'MaterialID'.\n"
                       "Per Type: Each 'Type' gets one distinct 'MaterialID' even if they have the same 'Material'."));
    randomSeed = new UintInput(mainGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QStringLiteral("min1;max10000"));
    // Objects overlap where they are solid: no pore material for the overlap.
    overlapMaterial = new MaterialChooserInput(
        mainGroup, QStringLiteral("Overlap Material"), QStringLiteral("OverlapMaterial"), false, false, true, true,
        QStringLiteral("The overlap material is aplied where the objects / fibers overlap."));
    stopCriterion = new StopCriterionInput(mainGroup, this, true, true, true, !paper, false, true,
                                           QStringLiteral("The grammage is calculated in the z-direction."));
    // Negative isolation distances let fibres interpenetrate by that much; the
    // paper defaults use one.
    overlapMode = new OverlapModeInput(mainGroup, this, true, true, !paper, true, true, true, true);
    saveStructure = new BoolInput(mainGroup, QStringLiteral("Save Structure File (*.tad or *.tst)"),
                                  QStringLiteral("SaveStructure"), QString());
    const QString intermediateTip = QStringLiteral("Save intermediate structures as .tad files.");
    recordIntermediate = new BoolInput(mainGroup, QStringLiteral("Save Intermediate Result every"),
                                       QStringLiteral("RecordIntermediateResult"), intermediateTip);
    // Has no label because it completes the row on the result page, which reads "Save Intermediate
    // Result every", this number, "Objects".
    saveTadStep = new UintInput(mainGroup, QString(), QStringLiteral("SaveTadStep"), QString(), intermediateTip,
                                QStringLiteral("min1;max10000"));
    domain = new DomainWidget(true, true);
    objects = new TadObjectWidget(m_variant);

    auto* tabs = new QTabWidget;
    auto* createPage = new QWidget;
    auto* create = new QGridLayout(createPage);
    inExisting->addToLayout(create, 0, 0);
    materialIdMode->addToLayout(create, 0, 3);
    keepStructure->addToLayout(create, 1, 0);
    overlapMaterial->addToLayout(create, 1, 3);
    sheetThickness->addToLayout(create, 3, 0);
    if (!paper)
        sheetThickness->setGUIMode(Hidden);
    auto* domainBox = new QGroupBox(QStringLiteral("Domain"));
    auto* domainGrid = new QGridLayout(domainBox);
    domainGrid->addWidget(domain, 0, 0);
    create->addWidget(domainBox, 4, 0, 1, 6);
    domain->setMaterialChooserVisible(true);
    auto* overlapBox = new QGroupBox(QStringLiteral("Overlap Mode"));
    overlapMode->addToLayout(new QGridLayout(overlapBox), 0, 0);
    create->addWidget(overlapBox, 5, 0, 1, 3);
    auto* stopBox = new QGroupBox(QStringLiteral("Stopping Criterion"));
    stopCriterion->addToLayout(new QGridLayout(stopBox), 0, 0);
    create->addWidget(stopBox, 5, 3, 1, 3);
    // The temperature box lays out five cells of its own (label, range,
    // edit, range, unit): a grid of their own keeps them within the first
    // three columns, clear of the seed.
    auto* bottom = new QGridLayout;
    auto* temperatureCells = new QGridLayout;
    temperature->addToLayout(temperatureCells, 0, 0);
    temperature->hide();
    bottom->addLayout(temperatureCells, 0, 0, 1, 3);
    randomSeed->addToLayout(bottom, 0, 3);
    create->addLayout(bottom, 6, 0, 1, 6);

    auto* resultPage = new QWidget;
    auto* result = new QGridLayout(resultPage);
    saveStructure->addToLayout(result, 0, 0);
    recordIntermediate->addToLayout(result, 1, 0);
    saveTadStep->addToLayout(result, 1, 2);
    result->addWidget(new QLabel(QStringLiteral("Objects")), 1, 5);

    tabs->addTab(createPage, QStringLiteral("Create Options"));
    tabs->addTab(objects, m_variant == 0 ? QStringLiteral("Object Options") : QStringLiteral("Fiber Options"));
    tabs->addTab(resultPage, QStringLiteral("Result Options"));

    auto* grid = new QGridLayout;
    resultFileName->addToLayout(grid, 0, 0);
    grid->addWidget(unitBox, 0, 4, Qt::AlignRight);
    grid->addWidget(tabs, 1, 0, 1, 5);

    connect(unitBox, &LengthUnitBox::unitChanged, overlapMode, &OverlapModeInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, objects, &TadObjectWidget::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, domain, &DomainWidget::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, sheetThickness, &DoubleInput::setUnit);
    // The unit box and the domain depend on each other: the domain reports its voxel length to the
    // box, and the box sends the chosen unit back to the domain.
    connect(domain, &DomainWidget::voxelLength, unitBox, &LengthUnitBox::setVoxelLength);
    // Qt runs slots in the order they were connected. inCurrent may change keepStructure, which
    // materialChanged reads, so materialChanged has to stay the last of these three.
    connect(inExisting, &QCheckBox::toggled, this, &TadCreateDialog::changeDomain);
    connect(inExisting, &QCheckBox::toggled, this, &TadCreateDialog::inCurrent);
    connect(inExisting, &QCheckBox::toggled, this, &TadCreateDialog::materialChanged);
    // These two slots take the check state as an int, hence stateChanged and not toggled.
    connect(inExisting, &QCheckBox::stateChanged, overlapMode, &OverlapModeInput::ovWithStrucActive);
    connect(inExisting, &QCheckBox::stateChanged, objects, &TadObjectWidget::UseOCS);
    connect(overlapMode, &OverlapModeInput::notWithVG, this, &TadCreateDialog::changeDomain);
    connect(stopCriterion, &StopCriterionInput::needMaterialDensity, this, &TadCreateDialog::showDensity);
    connect(objects, &TadObjectWidget::ShowTemp, this, &TadCreateDialog::showTemp);
    connect(temperature, qOverload<double>(&TemperatureUnitBox::temperatureChanged), domain,
            qOverload<double>(&DomainWidget::updateMatrixDensity));
    connect(temperature, qOverload<double>(&TemperatureUnitBox::temperatureChanged), objects, &TadObjectWidget::updateTemperature);
    connect(materialIdMode, &ComboInput::currentIndexChanged, this, &TadCreateDialog::materialChanged);
    connect(domain, &DomainWidget::materialChanged, this, &TadCreateDialog::materialChanged);
    connect(overlapMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &TadCreateDialog::materialChanged);
    connect(objects, &TadObjectWidget::materialChanged, this, &TadCreateDialog::materialChanged);
    connect(objects, &TadObjectWidget::deleted, this, &TadCreateDialog::materialChanged);
    connect(objects, &TadObjectWidget::added, this, &TadCreateDialog::materialChanged);
    connect(keepStructure, &QCheckBox::toggled, this, &TadCreateDialog::materialChanged);
    connect(keepStructure, &QCheckBox::toggled, stopCriterion, &StopCriterionInput::grammageUseable);
    connect(keepStructure, &QCheckBox::toggled, stopCriterion, &StopCriterionInput::densityUseable);
    connect(keepStructure, &QCheckBox::toggled, stopCriterion, &StopCriterionInput::changeSVPLabel);
    // For these signals materialChanged is connected first and so runs before the overlap material
    // is copied. The labels then catch up through the overlap chooser's own materialChanged
    // connection above.
    connect(objects, &TadObjectWidget::deleted, this, &TadCreateDialog::setOverlapMa);
    connect(objects, &TadObjectWidget::added, this, &TadCreateDialog::setOverlapMa);
    connect(objects, &TadObjectWidget::materialChanged, this, &TadCreateDialog::setOverlapMa);
    return grid;
}

// Decides afresh from both conditions whenever one of them changes. With inExisting unchecked but
// the mode at ProhibitWithExisting the domain still follows the current structure, so clearing one
// condition cannot release it while the other holds.
void TadCreateDialog::changeDomain()
{
    const bool follow = inExisting->isChecked() ||
                        overlapMode->getOverlapMode() == QLatin1String("ProhibitWithExisting");
    domain->useCurrentStructure(follow, true);
    if (!follow) {
        // Only a domain of its own gets its periodicity flags set here. Paper fixes the third
        // direction, the other variants fix none.
        if (m_variant == 4)
            domain->setPeriodicFixed(false, false, true);
        else
            domain->setPeriodicFixed(false, false, false);
    }
}

// Keeping the current objects makes sense only inside the current domain, so leaving that domain
// clears and locks the box, and entering it makes the box editable again.
void TadCreateDialog::inCurrent(bool checked)
{
    if (checked) {
        keepStructure->setChecked(savedKeepStructure);
        keepStructure->setGUIMode(Active);
    } else {
        // Has to come before the box is cleared, otherwise the remembered choice would be false
        // each time.
        savedKeepStructure = keepStructure->isChecked();
        keepStructure->setChecked(false);
        keepStructure->setFixed(false);
        keepStructure->setGUIMode(Fixed);
    }
}

// Recomputes the material IDs and shows them in the labels. The materials go into one list in a
// fixed order: matrix (unless the structure is kept), one entry per object row, then overlap. The
// IDs are read back by position, so the order of the push_back calls and the index arithmetic
// below must change together.
void TadCreateDialog::materialChanged()
{
    ConstituentMaterials materials;
    std::vector<ConstituentMaterial> list;
    // base is the index of the entry just before the first object row. Without a kept structure
    // the matrix sits at 0, so with two rows the objects are at 1 and 2 and the overlap at 0 + 1 +
    // 2 = 3. If init returns 3 for a kept structure, base is 2, the rows are at 3 and 4 and the
    // overlap at 5.
    int base = 0;
    if (keepStructure->isChecked()) {
        base = materials.init(true) - 1;
    } else {
        list.push_back(domain->getMatrixMaterial());
    }
    const int rows = objects->rowCount();
    for (int row = 0; row < rows; ++row)
        list.push_back(objects->getMaterial(row));
    list.push_back(overlapMaterial->getMaterial());
    // Depends on the domain choice alone: the ID is reserved even if the current objects are not
    // kept.
    if (inExisting->isChecked())
        materials.setReservedMaterialIDs(1);
    materials.setMaterialIDMode(materialIdMode->getCurrentKey());
    materials.assignMaterialIDs(list);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    // An index outside the returned IDs yields 0 instead of reading past the end of the vector.
    const auto at = [&](int index) { return index >= 0 && index < int(ids.size()) ? ids[std::size_t(index)] : 0; };
    for (int row = 0; row < rows; ++row) {
        const int id = at(base + 1 + row);
        objects->setMaterialLabel(row, QStringLiteral("Material (ID ") + twoDigitNumber(id) + QLatin1Char(')'), id);
    }
    const int overlapId = at(base + 1 + rows);
    // Stays in force to the end of the method. A materialChanged signal caused by the updates
    // below would otherwise enter this slot again.
    const QSignalBlocker blocker(overlapMaterial);
    overlapMaterial->setLabelText(QStringLiteral("Overlap Material (ID ") + twoDigitNumber(overlapId) +
                                  QLatin1Char(')'));
    overlapMaterial->setMaterialID(true, overlapId);
}

// Copies the material of a single object type to the overlap. With no rows there is nothing to
// read, and with two or more there is no obvious source, so the current choice stays. Deleting the
// second of two rows also triggers the copy.
void TadCreateDialog::setOverlapMa()
{
    if (objects->rowCount() != 1)
        return;
    logDebug("Set the overlap material automatically.\n");
    overlapMaterial->setMaterial(objects->getMaterial(0));
}

// The temperature has two possible users, the density of the stopping criterion and weight
// percentages in the object table. It is hidden only when neither needs it: if the density is no
// longer needed but percentages are by weight, it stays visible.
void TadCreateDialog::showDensity(bool needed)
{
    densityNeeded = needed;
    objects->setDensityRequired(needed);
    domain->showDensity(needed);
    if (needed)
        temperature->show();
    else if (!objects->isWeightPercentage())
        temperature->hide();
}

// Counterpart of showDensity for the other user of the temperature. It consults densityNeeded,
// which showDensity stores for this purpose.
void TadCreateDialog::showTemp(bool weightPercentages)
{
    if (weightPercentages)
        temperature->show();
    else if (!densityNeeded)
        temperature->hide();
}

// The sheet thickness is stored for paper alone, although its input exists in all variants.
bool TadCreateDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    mainGroup->write(map);
    if (m_variant == 4)
        sheetGroup->write(map);
    domain->writeToMap(map);
    objects->writeToMap(map);
    // The unit and the temperature go into a nested GUI block. push and pop must stay paired, or
    // later writes would land inside that block.
    map.push(QStringLiteral("GUI"));
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    temperatureGroup->write(map);
    map.pop(1);
    return true;
}

// Returns false as soon as the object table cannot be read, with the reason in message. By then
// the domain and the main inputs already hold the new values.
bool TadCreateDialog::readFromMap(SettingsMap& map)
{
    // Reading the rows would otherwise trigger setOverlapMa, which for a single row replaces the
    // overlap material just read from the map. Blocking stops only what objects emits; its own
    // slots still run when called.
    const QSignalBlocker blocked(objects);
    map.getString(QStringLiteral("MaterialMode"), QString());
    domain->readFromMap(map);
    mainGroup->read(map);
    if (m_variant == 4)
        sheetGroup->read(map);
    if (!objects->readFromMap(map, message))
        return false;
    map.push(QStringLiteral("GUI"));
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), unitBox->currentIndex()));
    temperatureGroup->read(map);
    map.pop(1);
    inCurrent(inExisting->isChecked());
    // A check box emits toggled only when its state changes. If the map holds the value already
    // shown, no slot has run, so the dependent states are applied by hand from here on.
    changeDomain();
    domain->showDensity(densityNeeded);
    // The state of a two-state box is 0 or 2, the same values that stateChanged delivers to these
    // slots.
    const int state = inExisting->checkState();
    overlapMode->ovWithStrucActive(state);
    objects->UseOCS(state);
    // The temperature is read after the domain and the objects, so both get the final value here.
    domain->updateMatrixDensity(temperature->value);
    objects->updateTemperature(temperature->value);
    // The blocker restores the earlier signal state at the end of the method in any case; this
    // call only moves the release ahead of materialChanged.
    objects->blockSignals(false);
    materialChanged();
    return true;
}

// Stops at the first failure, so message describes one problem at a time.
bool TadCreateDialog::checkInputs()
{
    if (inExisting->isChecked() && !structureInMemory()) {
        message = QStringLiteral("'Create in Current Domain' cannot be chosen because no structure is present.");
        return false;
    }
    // Needs its own test, because this overlap mode refers to current objects even when inExisting
    // is unchecked.
    if (overlapMode->getOverlapMode() == QLatin1String("ProhibitWithExisting") && !structureInMemory()) {
        message = QStringLiteral(
            "'Prohibit Overlap with Current Objects' cannot be chosen because no structure is present.");
        return false;
    }
    if (!objects->check(message))
        return false;
    if (densityNeeded && !domain->check(message))
        return false;
    // Matches writeToMap: the hidden thickness of the other variants is not stored and so cannot
    // block them.
    if (m_variant == 4 && !sheetGroup->check(message))
        return false;
    return mainGroup->check(message) && temperatureGroup->check(message);
}

}  // namespace tessaro
