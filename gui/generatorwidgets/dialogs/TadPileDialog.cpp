/*
 * Lets the user edit the settings for piling grains or fibres, or for laying down paper fibres,
 * and carries them to and from a settings map. The command name selects the variant; shared inputs
 * live in mainGroup, and either layDownGroup or pileGroup joins it in reading, writing and
 * checking. Slots keep dependent inputs in step: the pile mode can force the start position, the
 * start position decides which inputs are shown, and the current domain choice controls whether
 * objects may be kept. Material changes lead to a new assignment of IDs, which also accounts for
 * hollow objects. After a map is read, the same slots are called in a set order to bring the
 * inputs into line.
 */
#include "gui/generatorwidgets/dialogs/TadPileDialog.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/GeneratorSettingsWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"
#include "solverrun/inputs/widgets/StopCriterionInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>

namespace tessaro {

namespace {

// Any command other than the two tested becomes variant 1, without an error. The value selects the
// title and tab names and is passed on to TadObjectWidget and TADGenerator::create, so it cannot
// be renumbered here alone.
int pileVariant(const QString& commandName)
{
    if (commandName == QLatin1String("Nemavo:PileTAD"))
        return 5;
    if (commandName == QLatin1String("Chartane:LayDown"))
        return 3;
    return 1;
}

// Variant 1 is served by the default branch, as is any value without a case.
QString pileTitle(int variant)
{
    switch (variant) {
    case 5:
        return QStringLiteral("Nemavo Pile Options");
    case 3:
        return QStringLiteral("Lay Down Cellulose Fibers Options");
    default:
        return QStringLiteral("Psammel Pile Options");
    }
}

}  // namespace

// m_variant is set in the initializer list because buildWidgets passes it to the object table. The
// title, the buttons and the stored settings follow in the body, where virtual calls already reach
// this class.
TadPileDialog::TadPileDialog(const QString& commandName_)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false), m_commandName(commandName_),
      m_variant(pileVariant(commandName_))
{
    setWindowTitle(pileTitle(m_variant));
    createButtons();
    loadCurrentSettings();
}

TadPileDialog::~TadPileDialog() = default;

// Builds all inputs whatever the variant, then hides those that do not apply, so slots and map
// methods never meet a null pointer among them. The result is a grid without a parent widget,
// which the caller has to install; that also gives the unit box and the tabs their parent.
QLayout* TadPileDialog::buildWidgets()
{
    const bool laying = paper();
    const QString degrees = degreeSign();
    temperatureGroup = new InputGroup(this);
    // mainGroup is used by all variants. pileGroup and layDownGroup exclude each other in the map
    // methods and in checkInputs, so moving an input between groups changes which commands store
    // it.
    mainGroup = new InputGroup(this);
    pileGroup = new InputGroup(this);
    layDownGroup = new InputGroup(this);
    tabs = new QTabWidget;
    unitBox = new LengthUnitBox(true, false);
    temperature = new TemperatureUnitBox(temperatureGroup, QStringLiteral("Temperature"));
    temperature->setToolTip(QStringLiteral("The density of the constituent materials might be temperature dependent."));

    resultFileName = new TextInput(mainGroup, QStringLiteral("Result File Name (*.tsr)"),
                                   QStringLiteral("ResultFileName"), QString());
    inExisting = new BoolInput(mainGroup,
                               laying ? QStringLiteral("Lay Down in Current Domain")
                                      : QStringLiteral("Pile in Current Domain"),
                               QStringLiteral("InExisting"), QString());
    keepStructure = new BoolInput(mainGroup, QStringLiteral("Keep Current Objects / Structure"),
                                  QStringLiteral("KeepStructure"), QString());
    randomSeed = new UintInput(mainGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QStringLiteral("min1;max10000"));
    materialIdMode = new ComboInput(
        mainGroup, QStringLiteral("Material ID Mode"), QStringLiteral("MaterialIDMode"),
        QStringLiteral("Material ID per Object-Type;Material ID per Material"),
        QStringLiteral("MaterialIDPerObjectType;MaterialIDPerMaterial"),
        QStringLiteral("Per Material: One 'Constituent Material' e.g. 'Glass' gets one distinct 'MaterialID'.\n"
                       "Per Type: Each 'Type' gets one distinct 'MaterialID' even if they have the same 'Material'."));
    // This and several inputs below are local variables because no slot needs them. Their values
    // still reach the map through mainGroup.
    auto* saveStructure = new BoolInput(mainGroup, QStringLiteral("Save Structure File (*.tad or *.tst)"),
                                        QStringLiteral("SaveStructure"), QString());
    const QString intermediateTip = QStringLiteral("Save intermediate structures as .tad files.");
    auto* recordIntermediate = new BoolInput(mainGroup, QStringLiteral("Save Intermediate Result every"),
                                             QStringLiteral("RecordIntermediateResult"), intermediateTip);
    // The empty label is intended: the number stands between "Save Intermediate Result every" and
    // countLabel, which names what is counted.
    auto* saveTadStep = new UintInput(mainGroup, QString(), QStringLiteral("SaveTadStep"), QString(),
                                      intermediateTip, QStringLiteral("min1;max10000"));
    stopCriterion = new StopCriterionInput(mainGroup, this, true, !laying, true, !laying, !laying, false,
                                           QStringLiteral("The grammage is calculated in the direction of the piling "
                                                          "process."));
    overlapMode = new OverlapModeInput(mainGroup, this, false, true, false, true, false, false, laying);
    auto* shifts = new UintInput(mainGroup, QStringLiteral("Number of Shifts"), QStringLiteral("NumberOfShifts"),
                                 QString(), QStringLiteral("The maximal number of shift operations performed in one step"),
                                 QStringLiteral("min0;max10000"));
    auto* shiftAngle = new DoubleInput(
        mainGroup, QStringLiteral("Maximum Shift Angle"), QStringLiteral("ShiftMaxAngle"), degrees,
        QStringLiteral("The maximal angle an object is shifted in respect to the piling direction."),
        QStringLiteral("min0;max90"));
    auto* rotations = new UintInput(
        mainGroup, QStringLiteral("Number of Rotations"), QStringLiteral("NumberOfRotations"), QString(),
        QStringLiteral("The maximal number of rotation operations performed for one shift in one step"),
        QStringLiteral("min0;max10000"));
    auto* rotationAngle = new DoubleInput(mainGroup, QStringLiteral("Maximum Rotation Angle"),
                                          QStringLiteral("RotationMaxAngle"), degrees,
                                          QStringLiteral("The maximal angle an object is rotated in one step."),
                                          QStringLiteral("min0;max90"));

    findStableMinimum = new BoolInput(pileGroup, QStringLiteral("Find Stable Minimum"),
                                      QStringLiteral("FindStableMinimum"), QString());
    checkLength = new UintInput(pileGroup, QStringLiteral("Maximum Check Length [Voxel]"),
                                QStringLiteral("CheckStabilityShift"), QString(), QString(),
                                QStringLiteral("min1;max100"));
    direction = new ComboInput(pileGroup, QStringLiteral("Direction"), QStringLiteral("Direction"),
                               QStringLiteral("X;Y;Z"), QString());
    // pileModeChanged works with the index, where 1 is AllObjectsAtOnce. A new or moved entry has
    // to be matched there.
    pileMode = new ComboInput(
        pileGroup, QStringLiteral("Pile Mode"), QStringLiteral("PileMode"),
        QStringLiteral("Object after Object;All Objects at Once"), QStringLiteral("ObjectAfterObject;AllObjectsAtOnce"),
        QStringLiteral("With 'Object after Object' one object after the other is added to the structure (standard "
                       "mode).\nWith 'All Objects at Once' all objects move at the same time \n(one has to start "
                       "with non-overlapping objects from a tad-file)."));
    liftObjects = new DoubleInput(pileGroup, QStringLiteral("Lift Objects"), QStringLiteral("LiftInitialObjects"),
                                  QStringLiteral("m"),
                                  QStringLiteral("Objects from the tad-file are lifted by this value before the "
                                                 "piling starts."),
                                  QString());
    loosenObjects = new DoubleInput(
        pileGroup, QStringLiteral("Loosen Objects"), QStringLiteral("LoosenInitialObjects"), QString(),
        QStringLiteral("Objects from the tad-file are shifted in the piling direction by this factor times "
                       "position/length\nbefore the piling starts."),
        QString());
    // The position of the entries matters: posModeChanged and pileModeChanged take index 2 for the
    // tad-file, while checkInputs compares the key TadFile.
    initialPosition = new ComboInput(
        pileGroup, QStringLiteral("Initial Object Position"), QStringLiteral("InitialParticlePosition"),
        QStringLiteral("On Inflow Plane;On Inflow Plane Center;Objects from tad-File"),
        QStringLiteral("InflowPlane;InflowCenter;TadFile"), QString());
    startFile = new FileInput(pileGroup, QStringLiteral("Start File"), QStringLiteral("InitTadFileName"),
                              QStringLiteral("tad"), QString(), QString());
    positioningTrials = new UintInput(pileGroup, QStringLiteral("Number of Positioning Trials"),
                                      QStringLiteral("MaxNumberOfTrials"), QString(), QString(),
                                      QStringLiteral("min1;max100000"));

    // Objects overlap where they are solid: no pore material for the overlap.
    overlapMaterial = new MaterialChooserInput(
        layDownGroup, QStringLiteral("Overlap Material"), QStringLiteral("OverlapMaterial"), false, false, true, true,
        QStringLiteral("The overlap material is aplied where the objects / fibers overlap."));
    deformFibers = new BoolInput(layDownGroup, QStringLiteral("Deform Fibers"), QStringLiteral("DeformFibers"),
                                 QString());
    numberOfDeformations = new UintInput(
        layDownGroup, QStringLiteral("Number of Deformations"), QStringLiteral("NumberOfDeformations"), QString(),
        QStringLiteral("The maximal number of deformation operations performed until a new energy minimum is found"),
        QStringLiteral("min0;max10000"));

    domain = new DomainWidget(!laying, !laying);
    // All three directions are fixed for every variant, and no slot in this class changes that
    // later.
    domain->setPeriodicFixed(true, true, true);
    objects = new TadObjectWidget(m_variant);

    auto* firstPage = new QWidget;
    auto* first = new QGridLayout(firstPage);
    inExisting->addToLayout(first, 0, 0);
    materialIdMode->addToLayout(first, 0, 3);
    keepStructure->addToLayout(first, 1, 0);
    overlapMaterial->addToLayout(first, 1, 3);
    auto* domainBox = new QGroupBox(QStringLiteral("Domain"));
    (new QGridLayout(domainBox))->addWidget(domain, 0, 0);
    first->addWidget(domainBox, 3, 0, 1, 6);
    domain->setMaterialChooserVisible(true);
    auto* overlapBox = new QGroupBox(QStringLiteral("Overlap Mode"));
    overlapMode->addToLayout(new QGridLayout(overlapBox), 0, 0);
    first->addWidget(overlapBox, 4, 0, 1, 3);
    stopBox = new QGroupBox(QStringLiteral("Stopping Criterion"));
    stopCriterion->addToLayout(new QGridLayout(stopBox), 0, 0);
    first->addWidget(stopBox, 4, 3, 1, 3);
    // The temperature box lays out five cells of its own (label, range,
    // edit, range, unit): a grid of their own keeps them within the first
    // three columns, clear of the seed.
    auto* bottom = new QGridLayout;
    auto* temperatureCells = new QGridLayout;
    temperature->addToLayout(temperatureCells, 0, 0);
    temperature->hide();
    bottom->addLayout(temperatureCells, 0, 0, 1, 3);
    randomSeed->addToLayout(bottom, 0, 3);
    first->addLayout(bottom, 5, 0, 1, 6);

    auto* motionPage = new QWidget;
    auto* motion = new QGridLayout(motionPage);
    auto* stepBox = new QGroupBox(laying ? QStringLiteral("Lay Down Step") : QStringLiteral("Piling Step"));
    auto* step = new QGridLayout(stepBox);
    // Counts the grid rows, so an input can be added or moved without renumbering the others.
    // Inputs hidden for a variant still use up their row number.
    int row = 0;
    direction->addToLayout(step, row++, 0);
    shifts->addToLayout(step, row++, 0);
    shiftAngle->addToLayout(step, row++, 0);
    rotations->addToLayout(step, row++, 0);
    rotationAngle->addToLayout(step, row++, 0);
    deformFibers->addToLayout(step, row++, 0);
    numberOfDeformations->addToLayout(step, row++, 0);
    findStableMinimum->addToLayout(step, row++, 0);
    checkLength->addToLayout(step, row++, 0);
    // Spans four rows so that the pile mode and the object position box can stand beside it in the
    // second column.
    motion->addWidget(stepBox, 0, 0, 4, 1);
    auto* pileModeGrid = new QGridLayout;
    pileMode->addToLayout(pileModeGrid, 0, 0);
    motion->addLayout(pileModeGrid, 0, 1);
    positionBox = new QGroupBox(QStringLiteral("Object Position"));
    auto* position = new QGridLayout(positionBox);
    initialPosition->addToLayout(position, 0, 0);
    startFile->addToLayout(position, 1, 0);
    positioningTrials->addToLayout(position, 2, 0);
    loosenObjects->addToLayout(position, 3, 0);
    liftObjects->addToLayout(position, 4, 0);
    motion->addWidget(positionBox, 1, 1, 1, 3);

    auto* resultPage = new QWidget;
    auto* result = new QGridLayout(resultPage);
    saveStructure->addToLayout(result, 0, 0);
    recordIntermediate->addToLayout(result, 1, 0);
    saveTadStep->addToLayout(result, 1, 2);
    // Kept as a member because its text changes with the pile mode, from "Objects" to
    // "Iterations".
    countLabel = new QLabel(QStringLiteral("Objects"));
    result->addWidget(countLabel, 1, 5);

    // The order of the tabs is relied upon: posModeChanged reaches the object table as tab index
    // 1, so a page inserted before it would be disabled in its place.
    tabs->addTab(firstPage, laying ? QStringLiteral("Lay Down Options") : QStringLiteral("Pile Options"));
    tabs->addTab(objects, m_variant == 1 ? QStringLiteral("Object Options") : QStringLiteral("Fiber Options"));
    tabs->addTab(motionPage, m_variant == 1 ? QStringLiteral("Object Motion") : QStringLiteral("Fiber Motion"));
    tabs->addTab(resultPage, QStringLiteral("Result Options"));

    // Hides the inputs of the group that is not stored for this variant. Slots that show inputs
    // again have to respect this, which is why posModeChanged and isoDistChanged ask paper().
    if (laying) {
        direction->setGUIMode(Hidden);
        findStableMinimum->setGUIMode(Hidden);
        checkLength->setGUIMode(Hidden);
        pileMode->setGUIMode(Hidden);
        positionBox->hide();
    } else {
        deformFibers->setGUIMode(Hidden);
        numberOfDeformations->setGUIMode(Hidden);
        // Though hidden, the chooser still supplies the overlap entry in materialChanged, where
        // the index arithmetic counts on it.
        overlapMaterial->setGUIMode(Hidden);
    }

    auto* grid = new QGridLayout;
    resultFileName->addToLayout(grid, 0, 0);
    grid->addWidget(unitBox, 0, 4, Qt::AlignRight);
    grid->addWidget(tabs, 1, 0, 1, 5);

    connect(unitBox, &LengthUnitBox::unitChanged, overlapMode, &OverlapModeInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, liftObjects, &DoubleInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, objects, &TadObjectWidget::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, domain, &DomainWidget::setUnit);
    connect(domain, &DomainWidget::voxelLength, unitBox, &LengthUnitBox::setVoxelLength);
    connect(inExisting, &QCheckBox::toggled, this, &TadPileDialog::inCurrent);
    // stateChanged is used here because UseOCS takes the state as an int; readFromMap passes
    // checkState() to it in the same way.
    connect(inExisting, &QCheckBox::stateChanged, objects, &TadObjectWidget::UseOCS);
    connect(stopCriterion, &StopCriterionInput::needMaterialDensity, this, &TadPileDialog::showDensity);
    connect(objects, &TadObjectWidget::ShowTemp, this, &TadPileDialog::showTemp);
    connect(initialPosition, &ComboInput::currentIndexChanged, this, &TadPileDialog::posModeChanged);
    connect(pileMode, &ComboInput::currentIndexChanged, this, &TadPileDialog::pileModeChanged);
    connect(temperature, qOverload<double>(&TemperatureUnitBox::temperatureChanged), domain,
            qOverload<double>(&DomainWidget::updateMatrixDensity));
    connect(temperature, qOverload<double>(&TemperatureUnitBox::temperatureChanged), objects,
            &TadObjectWidget::updateTemperature);
    connect(findStableMinimum, &QCheckBox::toggled, this, &TadPileDialog::checkMinChanged);
    // The overlap material matters only if objects may interpenetrate, so its visibility hangs on
    // the isolation distance.
    connect(overlapMode, &OverlapModeInput::isolationDist, this, &TadPileDialog::isoDistChanged);
    connect(keepStructure, &QCheckBox::toggled, stopCriterion, &StopCriterionInput::changeSVPLabel);
    connect(keepStructure, &QCheckBox::toggled, this, &TadPileDialog::materialChanged);
    connect(materialIdMode, &ComboInput::currentIndexChanged, this, &TadPileDialog::materialChanged);
    connect(domain, &DomainWidget::materialChanged, this, &TadPileDialog::materialChanged);
    connect(objects, &TadObjectWidget::materialChanged, this, &TadPileDialog::materialChanged);
    connect(objects, &TadObjectWidget::deleted, this, &TadPileDialog::materialChanged);
    connect(objects, &TadObjectWidget::added, this, &TadPileDialog::materialChanged);
    connect(overlapMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &TadPileDialog::materialChanged);
    // The second set of connections to the same three signals runs after the first. When
    // setOverlapMa copies a material, the new label therefore depends on the overlap chooser's
    // materialChanged signal, which is connected above.
    connect(objects, &TadObjectWidget::deleted, this, &TadPileDialog::setOverlapMa);
    connect(objects, &TadObjectWidget::added, this, &TadPileDialog::setOverlapMa);
    connect(objects, &TadObjectWidget::materialChanged, this, &TadPileDialog::setOverlapMa);
    return grid;
}

// Switches between the current domain and one of its own. Objects can be kept only in the current
// domain, so the box is cleared and locked otherwise, and the earlier choice waits in
// savedKeepStructure until the domain is chosen again.
void TadPileDialog::inCurrent(bool checked)
{
    if (checked) {
        keepStructure->setChecked(savedKeepStructure);
        keepStructure->setGUIMode(Active);
        domain->setNZVisible(true);
    } else {
        // The choice must be saved before the next line clears it. Calling this branch twice in a
        // row would save the cleared state, so the caller has to make sure the box holds the
        // wanted value first.
        savedKeepStructure = keepStructure->isChecked();
        keepStructure->setChecked(false);
        keepStructure->setFixed(false);
        keepStructure->setGUIMode(Fixed);
    }
    domain->useCurrentStructure(checked, false);
    // Paper shows the NZ input only while it works in the current domain; the other variants keep
    // it visible in both cases.
    if (paper() && !checked)
        domain->setNZVisible(false);
}

// Shows the inputs that fit the chosen start position. mode is the index in initialPosition: 0 and
// 1 start on the inflow plane and use positioning trials and a stopping criterion, 2 takes the
// objects from a tad-file and offers the file name, loosening and lifting instead.
void TadPileDialog::posModeChanged(int mode)
{
    const bool fromFile = mode == 2;
    stopBox->setVisible(!fromFile);
    positioningTrials->setGUIMode(fromFile ? Hidden : Active);
    startFile->setGUIMode(fromFile ? Active : Hidden);
    loosenObjects->setGUIMode(fromFile ? Active : Hidden);
    liftObjects->setGUIMode(fromFile ? Active : Hidden);
    // With objects taken from a file the table of object types does not apply, so its whole page
    // is disabled. Its contents are kept and return when another position is chosen.
    tabs->widget(1)->setEnabled(!fromFile);
    if (fromFile) {
        findStableMinimum->setGUIMode(Hidden);
        checkLength->setGUIMode(Hidden);
    } else if (!paper()) {
        // Reached only when paper() is false, because for paper these inputs were hidden for good
        // in buildWidgets.
        findStableMinimum->setGUIMode(Active);
        // The check length belongs to the search for a stable minimum, so it returns only if that
        // search is switched on.
        checkLength->setGUIMode(findStableMinimum->isChecked() ? Active : Hidden);
    }
    adjustSize();
    adjustSize();
}

// Moving all objects at once needs objects to start with, so mode 1 forces the position to the
// tad-file and locks it. Any other mode unlocks it and restores the previous position. Example:
// with index 1 chosen, switching to mode 1 saves 1 and shows 2; switching back shows 1 again.
void TadPileDialog::pileModeChanged(int mode)
{
    if (mode == 1) {
        // Has to be read before the index is overwritten with 2. A second call in mode 1 without a
        // change in between would save 2.
        savedPosition = initialPosition->currentIndex();
        initialPosition->setCurrentIndex(2);
        // Called explicitly because currentIndexChanged is not emitted when the index is already
        // 2. If the signal did come, the repeated call only sets the same states again.
        posModeChanged(2);
        initialPosition->setGUIMode(Fixed);
        countLabel->setText(QStringLiteral("Iterations"));
    } else {
        initialPosition->setGUIMode(Active);
        initialPosition->setCurrentIndex(savedPosition);
        // Explicit for the same reason: the restored index may equal the current one, and then no
        // signal arrives.
        posModeChanged(savedPosition);
        countLabel->setText(QStringLiteral("Objects"));
    }
}

// Governs the check length on its own, without regard to the start position. Code that calls it
// directly must let posModeChanged follow, which hides the input again for objects from a file.
void TadPileDialog::checkMinChanged(bool checked)
{
    checkLength->setGUIMode(checked ? Active : Hidden);
}

// Only paper with a negative distance shows the chooser: -0.000001 makes it active, while 0.0 or a
// positive distance hides it because the objects then have to stay apart.
void TadPileDialog::isoDistChanged(double isoDist)
{
    overlapMaterial->setGUIMode(paper() && isoDist < 0.0 ? Active : Hidden);
}

// Stores the need in densityNeeded so that showTemp can take it into account later. When the need
// ends, the temperature disappears only if the object table does not work with weight percentages.
void TadPileDialog::showDensity(bool useG)
{
    densityNeeded = useG;
    objects->setDensityRequired(useG);
    domain->showDensity(useG);
    if (useG)
        temperature->show();
    else if (!objects->isWeightPercentage())
        temperature->hide();
}

// Called when the object table changes its kind of percentage. Leaving weight percentages does not
// hide the temperature while the stopping criterion still needs densities.
void TadPileDialog::showTemp(bool weightPercentages)
{
    if (weightPercentages)
        temperature->show();
    else if (!densityNeeded)
        temperature->hide();
}

// Collects the materials in a fixed order, lets ConstituentMaterials assign the IDs and reads them
// back by position for the labels. The order is matrix (unless the structure is kept), one entry
// per object row, overlap, and possibly a pore. An entry added before the overlap would shift the
// indices used below.
void TadPileDialog::materialChanged()
{
    ConstituentMaterials materials;
    std::vector<ConstituentMaterial> list;
    // Index of the entry before the first object row. With the matrix at 0 and three rows, the
    // objects are at 1 to 3 and the overlap at 0 + 1 + 3 = 4. With a kept structure the result of
    // init takes the place of the matrix entry: if it is 2, base is 1 and the first row is at 2.
    int base = 0;
    const bool keep = keepStructure->isChecked();
    if (keep)
        base = materials.init(true) - 1;
    else
        list.push_back(domain->getMatrixMaterial());
    const int rows = objects->rowCount();
    // Becomes true as soon as one row has an inner material and stays true for the remaining rows.
    bool hollow = false;
    for (int row = 0; row < rows; ++row) {
        list.push_back(objects->getMaterial(row));
        // Whether the type has hollow parts is the generator's to say.
        if (GeneratorSettingsWidget* widget = objects->settingsWidget(row)) {
            // A fresh map for each row, used only to set up a temporary generator that can answer
            // the question. A row without a settings widget, or one for which no generator is
            // created, counts as not hollow.
            SettingsMap block;
            widget->writeToMap(block);
            if (std::unique_ptr<TADGenerator> generator = TADGenerator::create(block, PresentRelease, m_variant))
                hollow = hollow || generator->hasInnerMaterial();
        }
    }
    list.push_back(overlapMaterial->getMaterial());
    // A hollow needs an ID of its own only in a solid matrix. If the matrix has material type 0,
    // it is treated as pore already and no extra entry is made.
    const bool poreMatrix = domain->getMatrixMaterial().materialType == 0;
    const bool hollowInSolid = hollow && !poreMatrix;
    // Hollow objects in a solid matrix reserve a second ID, next to the one that is reserved in
    // all cases.
    materials.setReservedMaterialIDs(hollowInSolid ? 2 : 1);
    // A kept structure whose domain already has a nonzero hollow ID needs no further pore entry.
    // Otherwise the pore goes behind the overlap, so the positions of rows and overlap stay valid:
    // with two rows and no kept structure the overlap is at 3 and the pore at 4.
    if (hollowInSolid && !(keep && domain->getHollowMaterialID() != 0)) {
        ConstituentMaterial pore;
        pore.setPore();
        list.push_back(pore);
    }
    materials.setMaterialIDMode(materialIdMode->getCurrentKey());
    materials.assignMaterialIDs(list);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    // Guards the lookup: if fewer IDs come back than expected, the label gets 0 and the vector is
    // not read beyond its end.
    const auto at = [&](int index) { return index >= 0 && index < int(ids.size()) ? ids[std::size_t(index)] : 0; };
    for (int row = 0; row < rows; ++row) {
        const int id = at(base + 1 + row);
        objects->setMaterialLabel(row, QStringLiteral("Material (ID ") + twoDigitNumber(id) + QLatin1Char(')'), id);
    }
    const int overlapId = at(base + 1 + rows);
    // Without the blocker, a change signal from the chooser would start this method again from
    // within itself.
    const QSignalBlocker blocker(overlapMaterial);
    overlapMaterial->setLabelText(QStringLiteral("Overlap Material (ID ") + twoDigitNumber(overlapId) +
                                  QLatin1Char(')'));
    overlapMaterial->setMaterialID(true, overlapId);
}

// Acts only if exactly one object type exists. The test also protects getMaterial(0) from an empty
// table, and with several types the overlap material is left as chosen.
void TadPileDialog::setOverlapMa()
{
    if (objects->rowCount() != 1)
        return;
    logDebug("Set the overlap material automatically.\n");
    overlapMaterial->setMaterial(objects->getMaterial(0));
}

// Writes only the group that belongs to the variant, so a paper block carries no piling settings
// and a piling block none from layDownGroup, such as the overlap material.
bool TadPileDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    domain->writeToMap(map);
    objects->writeToMap(map);
    mainGroup->write(map);
    if (paper())
        layDownGroup->write(map);
    else
        pileGroup->write(map);
    // Unit and temperature are kept apart in the nested GUI block. The pop returns to the level on
    // which the method was entered.
    map.push(QStringLiteral("GUI"));
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    temperatureGroup->write(map);
    map.pop(1);
    return true;
}

// Reads the values first and then calls the slots by hand, since Qt signals are not emitted for
// values that did not change. The order of those calls matters, because later ones override what
// earlier ones show.
bool TadPileDialog::readFromMap(SettingsMap& map)
{
    // Keeps the object table silent while its rows are filled. Its signals would run setOverlapMa
    // and, with a single row, replace the overlap material that was read before the objects.
    const QSignalBlocker blocked(objects);
    map.getString(QStringLiteral("MaterialMode"), QString());
    mainGroup->read(map);
    domain->readFromMap(map);
    if (paper())
        layDownGroup->read(map);
    else
        pileGroup->read(map);
    // Leaves before the GUI block is entered, so the map is still on its original level. The
    // blocker's destructor restores the signals on this path.
    if (!objects->readFromMap(map, message))
        return false;
    map.push(QStringLiteral("GUI"));
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), unitBox->currentIndex()));
    temperatureGroup->read(map);
    map.pop(1);
    // pileModeChanged puts savedPosition back into the box in the normal mode. Without this line
    // it would replace the position just read with an older one.
    savedPosition = initialPosition->currentIndex();
    // inCurrent(true) writes savedKeepStructure into the box, so it has to hold the value from the
    // map first.
    savedKeepStructure = keepStructure->isChecked();
    // Comes before posModeChanged, which hides the check length again if the objects come from a
    // file.
    checkMinChanged(findStableMinimum->isChecked());
    inCurrent(inExisting->isChecked());
    posModeChanged(initialPosition->currentIndex());
    // Runs last of the mode slots because the pile mode has the final say on the position: in mode
    // 1 it forces the tad-file whatever position was read.
    pileModeChanged(pileMode->currentIndex());
    domain->showDensity(densityNeeded);
    objects->UseOCS(inExisting->checkState());
    // Releases the signals ahead of the final renumbering. The blocker's destructor then merely
    // restores the state from before the method.
    objects->blockSignals(false);
    materialChanged();
    return true;
}

// Returns at the first problem and leaves its text in message. The tests on the current structure
// come first, followed by the object table, the start file and the input groups.
bool TadPileDialog::checkInputs()
{
    TS& core = TS::instance();
    if (inExisting->isChecked() && core.getVG() == nullptr) {
        message = QStringLiteral("'Pile in Current Domain' cannot be chosen because no structure is present.");
        return false;
    }
    // Piling in the current domain requires a matrix with ID 0. If there is no domain object the
    // test is skipped, so the pointer is not used when null.
    if (inExisting->isChecked() && core.getDomain() != nullptr && core.getDomain()->legacyMaterialID != 0) {
        message = QStringLiteral("'Pile in Current Domain' can only be chosen if the matrix material is 0 (matrix is void).");
        return false;
    }
    if (!objects->check(message))
        return false;
    // The key is compared here, not the index, and a file name made only of spaces counts as
    // empty. Since pile mode 1 forces this position, the test covers that mode as well.
    if (initialPosition->getCurrentKey() == QLatin1String("TadFile") && startFile->text().trimmed().isEmpty()) {
        message = QStringLiteral("Objects from tad-file is chosen, but no tad-file is selected.");
        return false;
    }
    // The conditions are evaluated from left to right and stop at the first failure, so a later
    // check cannot overwrite the message of an earlier one.
    if (!mainGroup->check(message) || !domain->check(message) || !temperatureGroup->check(message))
        return false;
    // Checks only the group that writeToMap stores, so a value in a hidden input of the other
    // group does not hold up the user.
    return paper() ? layDownGroup->check(message) : pileGroup->check(message);
}

}  // namespace tessaro
