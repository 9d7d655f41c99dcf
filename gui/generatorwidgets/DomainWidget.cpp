/*
 * Builds the domain inputs and moves their values to and from a Domain, which does the reading,
 * checking and writing of the map block. The matrix density is no part of the Domain and travels
 * beside it. Visibility flags set by the host decide which optional rows appear, and the input
 * modes combine these flags with the read-only requests. useCurrentStructure swaps the user's
 * values for those of the structure in memory and keeps a snapshot to restore them. Size labels,
 * density and overlap ID are derived again whenever the inputs they depend on change.
 */
#include "gui/generatorwidgets/DomainWidget.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/DensityProperty.h"
#include "structure/objects/Domain.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

// Passed to both the read and the write of the domain, so the two treat the block alike.
const QString automaticBlock = QStringLiteral("automatic");
// Compared with the combo text, so it must match the entry in the overlap mode list exactly.
const QString givenMaterial = QStringLiteral("GivenMaterial");
// Upper bound of the search below; it has to grow with the list of overlap modes.
constexpr int overlapModeCount = 4;

Mode fixedIf(bool fixed)
{
    return fixed ? Fixed : Active;
}

// Inverse of Domain::overlapModeName, found by trying each mode number in turn. A text that
// matches no name gives -1.
int overlapModeOfText(const QString& text)
{
    for (int mode = 0; mode < overlapModeCount; ++mode) {
        if (Domain::overlapModeName(mode) == text)
            return mode;
    }
    return -1;
}

}  // namespace

// Creates every input, lays them out, hides the optional rows and connects the signals last, so
// building the page triggers none of the slots.
DomainWidget::DomainWidget(bool offerSolid, bool offerPorous)
{
    const QString noCheck;
    const QString noTip;
    voxelLengthInput = new DoubleInput("Voxel Length", QString(), "m", noTip, "positive");
    voxelLengthShown = new DoubleInput("Voxel Length", QString(), "m", noTip, noCheck);
    originX = new DoubleInput("Origin X", QString(), "m", noTip, noCheck);
    originY = new DoubleInput("Origin Y", QString(), "m", noTip, noCheck);
    originZ = new DoubleInput("Origin Z", QString(), "m", noTip, noCheck);
    periodicX = new BoolInput("Periodic X", QString(), noTip);
    periodicY = new BoolInput("Periodic Y", QString(), noTip);
    periodicZ = new BoolInput("Periodic Z", QString(), noTip);
    centerButton = new QPushButton("Center Domain");
    nx = new UintInput("NX", QString(), QString(), noTip, noCheck);
    ny = new UintInput("NY", QString(), QString(), noTip, noCheck);
    nz = new UintInput("NZ", QString(), QString(), noTip, noCheck);
    matrixDensity = new DoubleInput("Matrix Density", "MatrixDensity", unitMarkupToText("g/cm%pow3"),
                                    "Density of the matrix material", "larger0");
    // The matrix is always a pore or a fluid unless the host offers more.
    matrixMaterial = new MaterialChooserInput("Pore / Matrix Material (ID 00)", QString(), false, true, offerSolid,
                                              offerPorous, noTip);
    matrixMaterial->setMaterialID(true, 0);
    const QString overlapModes = QStringLiteral("OverlapMaterial;NewMaterial;OldMaterial;GivenMaterial");
    overlapMode = new ComboInput(
        "Overlap Mode", QString(), overlapModes, overlapModes,
        "OverlapMaterial: The object overlap material ID is the bitwise sum of the material IDs of the "
        "overlapping objects.\nNewMaterial: Object overlap has the material ID of the last object.\n"
        "OldMaterial: Object overlap has the material ID of the first object.\nGivenMaterial: Object overlap "
        "has a specified material ID.");
    overlapMaterialID = new MaterialIDInput("Overlap Material ID", QString(), noTip);
    hollowMaterialID = new MaterialIDInput("Hollow Parts Material ID", QString(), noTip);

    // Read once and kept, because every density look-up in updateMatrixDensity uses it.
    materialDataBase = readMaterialDataBase(false);

    for (QLabel*& label : sizeLabels)
        label = new QLabel;

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Axes 0 to 2 fill rows 1 to 3: count from column 1, resulting length in column 4, origin from
    // column 5, periodicity from column 8.
    for (int axis = 0; axis < 3; ++axis) {
        const int row = axis + 1;
        counts()[axis]->addToLayout(grid, row, 1);
        grid->addWidget(sizeLabels[axis], row, 4);
        origins()[axis]->addToLayout(grid, row, 5);
        periodics()[axis]->addToLayout(grid, row, 8);
    }
    // Both voxel length inputs occupy the same cell, so one of them has to be hidden at any time;
    // setUnit swaps them.
    voxelLengthInput->addToLayout(grid, 4, 1);
    voxelLengthShown->addToLayout(grid, 4, 1);
    grid->addWidget(centerButton, 4, 5, 1, 2);
    matrixMaterial->addToLayout(grid, 4, 8);
    matrixDensity->addToLayout(grid, 5, 8);
    overlapMode->addToLayout(grid, 6, 1);
    overlapMaterialID->addToLayout(grid, 6, 5);
    hollowMaterialID->addToLayout(grid, 7, 1);

    // The starting state matches the flags in the header, which are all false until the host asks
    // for a row.
    voxelLengthShown->setGUIMode(Hidden);
    matrixMaterial->setGUIMode(Hidden);
    matrixDensity->setGUIMode(Hidden);
    overlapMode->setGUIMode(Hidden);
    overlapMaterialID->setGUIMode(Hidden);
    hollowMaterialID->setGUIMode(Hidden);

    for (UintInput* count : counts())
        connect(count, &QSpinBox::valueChanged, this, &DomainWidget::sizeChanged);
    // textEdited fires for typing but not for setValue from code, which is why setVoxelLength
    // refreshes the labels itself.
    connect(voxelLengthInput, &QLineEdit::textEdited, this, &DomainWidget::sizeChanged);
    connect(centerButton, &QPushButton::clicked, this, &DomainWidget::centerDomain);
    connect(voxelLengthInput, &DoubleInput::valueChanged, this, &DomainWidget::voxelLengthChanged);
    // Both sides are overloaded. The slot without arguments is chosen, so the material in the
    // signal is dropped and read again from the chooser.
    connect(matrixMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            qOverload<>(&DomainWidget::updateMatrixDensity));
    connect(overlapMode, &QComboBox::currentIndexChanged, this, &DomainWidget::ovModeChanged);
}

DomainWidget::~DomainWidget() = default;

// Lets a Domain parse the block and then copies it into the inputs, so defaults and conversions
// stay in one place.
bool DomainWidget::readFromMap(SettingsMap& map)
{
    Domain domain;
    domain.read(map, PresentRelease, automaticBlock);
    // The domain gives the counts of a length-mode block as round(L/h).
    setVoxelLength(domain.voxelLength());
    setVoxelCounts(domain.getNX(), domain.getNY(), domain.getNZ());
    setPeriodic(domain.periodic[0], domain.periodic[1], domain.periodic[2]);
    setOrigin(domain.origin.x, domain.origin.y, domain.origin.z);
    matrixMaterial->setMaterial(domain.getMatrixMaterial());
    // Read after the material is set, because a material change runs updateMatrixDensity, which
    // overwrites the density.
    matrixDensity->read(map);
    setHollowMaterialID(domain.HollowMaterialID);
    setOverlapMode(domain.OverlapMode);
    setOverlapMaterialID(domain.OverlapMaterialID);
    sizeChanged();
    // The combo box sends no signal when its index stays the same, so the overlap ID row is
    // brought up to date here.
    ovModeChanged();
    // The values just read are now the user's own; restoring an older snapshot would undo the
    // load.
    m_snapshot.valid = false;
    return true;
}

bool DomainWidget::writeToMap(SettingsMap& map)
{
    matrixDensity->write(map);
    getDomain().write(map, PresentRelease, automaticBlock);
    return true;
}

// Checks the density first, then the domain, and stops at the first failure, so at most one text
// is appended.
bool DomainWidget::check(QString& message)
{
    // Both checks replace the text they are given; the caller's text stays in front.
    QString failure;
    // A density that is not on show, or that belongs to material type 0, is left unchecked.
    if (densityShown && getMatrixMaterial().materialType != 0 && !matrixDensity->check(failure)) {
        message += failure;
        return false;
    }
    if (!getDomain().check(failure)) {
        message += failure;
        return false;
    }
    return true;
}

// Builds a new Domain from the inputs on each call. Voxel length comes from the editable input
// even while the read-only copy is the one on show.
Domain DomainWidget::getDomain()
{
    Domain domain;
    domain.setByVoxelNumber({originX->getValue(), originY->getValue(), originZ->getValue()}, nx->value(),
                            ny->value(), nz->value(), voxelLengthInput->getValue(),
                            {periodicX->isChecked(), periodicY->isChecked(), periodicZ->isChecked()});
    domain.setMatrixMaterial(getMatrixMaterial());
    domain.HollowMaterialID = getHollowMaterialID();
    domain.OverlapMode = getOverlapMode();
    domain.OverlapMaterialID = getOverlapMaterialID();
    return domain;
}

void DomainWidget::setDomain(const Domain& domain)
{
    setVoxelLength(domain.voxelLength());
    setOrigin(domain.origin.x, domain.origin.y, domain.origin.z);
    setVoxelCounts(domain.getNX(), domain.getNY(), domain.getNZ());
    setPeriodic(domain.periodic[0], domain.periodic[1], domain.periodic[2]);
    matrixMaterial->setMaterial(domain.getMatrixMaterial());
    setHollowMaterialID(domain.HollowMaterialID);
    setOverlapMode(domain.OverlapMode);
    setOverlapMaterialID(domain.OverlapMaterialID);
    sizeChanged();
    logDebug("set the matrix material to %s.\n", qPrintable(domain.getMatrixMaterial().solidName));
}

ConstituentMaterial DomainWidget::getMatrixMaterial() const
{
    return matrixMaterial->getMaterial();
}

void DomainWidget::setMatrixMaterial(const ConstituentMaterial& material)
{
    matrixMaterial->setMaterial(material);
}

// The closing sizeChanged also covers the case where no count changed and the spin boxes stayed
// silent.
void DomainWidget::setVoxelCounts(unsigned x, unsigned y, unsigned z)
{
    const std::array<unsigned, 3> n{x, y, z};
    for (int axis = 0; axis < 3; ++axis)
        counts()[axis]->setValue(static_cast<int>(n[axis]));
    sizeChanged();
}

void DomainWidget::setVoxelLength(double metres)
{
    voxelLengthInput->setValue(metres);
    sizeChanged();
}

void DomainWidget::setOrigin(double x, double y, double z)
{
    originX->setValue(x);
    originY->setValue(y);
    originZ->setValue(z);
}

void DomainWidget::setPeriodic(bool x, bool y, bool z)
{
    periodicX->setChecked(x);
    periodicY->setChecked(y);
    periodicZ->setChecked(z);
}

// Selects by name, so the order of the combo entries need not follow the mode numbers.
void DomainWidget::setOverlapMode(int mode)
{
    overlapMode->setCurrentItemText(Domain::overlapModeName(mode));
}

// The list position serves as the material ID, here and in getOverlapMaterialID.
void DomainWidget::setOverlapMaterialID(int id)
{
    overlapMaterialID->setCurrentIndex(id);
}

void DomainWidget::setHollowMaterialID(int id)
{
    hollowMaterialID->setCurrentIndex(id);
}

// Any axis outside 0 to 2 gives 0.0 instead of reading past the array.
double DomainWidget::getOrigin(int axis) const
{
    if (axis < 0 || axis > 2)
        return 0.0;
    return origins()[axis]->getValue();
}

int DomainWidget::getOverlapMode() const
{
    return overlapModeOfText(overlapMode->currentText());
}

int DomainWidget::getOverlapMaterialID() const
{
    return overlapMaterialID->currentIndex();
}

int DomainWidget::getHollowMaterialID() const
{
    return hollowMaterialID->currentIndex();
}

bool DomainWidget::overlapIsGiven() const
{
    return overlapMode->currentText() == givenMaterial;
}

// Showing the row also announces the current material, so listeners catch up. The density look-up
// comes last, since it sets the final mode of the density input and hides it again if densityShown
// is false.
void DomainWidget::setMaterialChooserVisible(bool visible)
{
    materialChooserShown = visible;
    if (!visible) {
        matrixMaterial->setGUIMode(Hidden);
        matrixDensity->setGUIMode(Hidden);
        return;
    }
    matrixMaterial->setGUIMode(Active);
    matrixDensity->setGUIMode(Active);
    emit materialChanged(getMatrixMaterial());
    updateMatrixDensity(temperature);
}

void DomainWidget::setOverlapVisible(bool visible)
{
    overlapShown = visible;
    if (!visible) {
        overlapMode->setGUIMode(Hidden);
        overlapMaterialID->setGUIMode(Hidden);
        return;
    }
    overlapMode->setGUIMode(Active);
    overlapMaterialID->setGUIMode(Active);
    // Takes the ID input off the page again unless the mode is GivenMaterial.
    ovModeChanged();
}

void DomainWidget::setHollowMaterialVisible(bool visible)
{
    hollowShown = visible;
    hollowMaterialID->setGUIMode(visible ? Active : Hidden);
}

void DomainWidget::setNZVisible(bool visible)
{
    if (visible) {
        nz->show();
        sizeLabels[2]->show();
    } else {
        // hide() leaves the mirror of a fixed count on the page.
        nz->hide();
        nz->mirror->hide();
        sizeLabels[2]->hide();
    }
}

void DomainWidget::setInputModes(bool periodicity, bool origin, bool countsFixed, bool voxelLengthFixedFlag,
                                 bool material, bool overlap)
{
    // Stored even while the unit is Voxel, so that setUnit can apply it once a length unit
    // returns.
    voxelLengthFixed = voxelLengthFixedFlag;
    for (DoubleInput* input : origins())
        input->setGUIMode(fixedIf(origin));
    for (UintInput* input : counts())
        input->setGUIMode(fixedIf(countsFixed));
    // In voxel units the editable input must stay hidden; setting a mode here would bring it back
    // on top of its read-only copy.
    if (!unitIsVoxel)
        voxelLengthInput->setGUIMode(fixedIf(voxelLengthFixed));
    if (materialChooserShown) {
        matrixMaterial->setGUIMode(fixedIf(material));
        if (!densityShown)
            matrixDensity->setGUIMode(Hidden);
        else if (getMatrixMaterial().solidName == QLatin1String("Manual"))
            matrixDensity->setGUIMode(Active);
        else
            matrixDensity->setGUIMode(fixedIf(material));
    }
    // Centering writes the origin, so the button disappears when the origin is read-only.
    centerButton->setVisible(!origin);
    for (BoolInput* input : periodics())
        input->setGUIMode(fixedIf(periodicity));
    if (overlapShown) {
        overlapMode->setGUIMode(fixedIf(overlap));
        overlapMaterialID->setGUIMode(overlapIsGiven() ? fixedIf(overlap) : Hidden);
    }
}

// Sets the axes one by one. A later setInputModes replaces this with one mode for all three.
void DomainWidget::setPeriodicFixed(bool x, bool y, bool z)
{
    periodicX->setGUIMode(fixedIf(x));
    periodicY->setGUIMode(fixedIf(y));
    periodicZ->setGUIMode(fixedIf(z));
}

// Switches between the user's values and those of the structure in memory. Giving back unlocks the
// inputs first, then restores the snapshot if there is one and drops it, so a second call with use
// false changes no values.
void DomainWidget::useCurrentStructure(bool use, bool withPeriodicity)
{
    if (!use) {
        setInputModes(!withPeriodicity, false, false, false, false, false);
        if (m_snapshot.valid) {
            const Snapshot& s = m_snapshot;
            setPeriodic(s.periodic[0], s.periodic[1], s.periodic[2]);
            setOrigin(s.origin[0], s.origin[1], s.origin[2]);
            setVoxelCounts(s.counts[0], s.counts[1], s.counts[2]);
            setVoxelLength(s.voxelLength);
            setMatrixMaterial(s.matrixMaterial);
            if (densityShown) {
                matrixDensity->setGUIMode(Active);
                // Runs after the material is restored, as the look-up depends on it, and decides
                // whether the density can be edited.
                updateMatrixDensity(temperature);
            } else {
                matrixDensity->setGUIMode(Hidden);
            }
            setOverlapMode(s.overlapMode);
            setOverlapMaterialID(s.overlapMaterialID);
            setHollowMaterialID(s.hollowMaterialID);
        }
        m_snapshot.valid = false;
        return;
    }

    // Taken on the first call only. A repeated take-over would otherwise store the structure's
    // values as if the user had entered them.
    if (!m_snapshot.valid) {
        Snapshot& s = m_snapshot;
        s.voxelLength = voxelLengthInput->getValue();
        for (int axis = 0; axis < 3; ++axis) {
            s.origin[axis] = origins()[axis]->getValue();
            s.counts[axis] = static_cast<unsigned>(counts()[axis]->value());
            s.periodic[axis] = periodics()[axis]->isChecked();
        }
        s.matrixMaterial = getMatrixMaterial();
        s.overlapMode = getOverlapMode();
        s.overlapMaterialID = getOverlapMaterialID();
        s.hollowMaterialID = getHollowMaterialID();
        s.valid = true;
    }

    TS& core = TS::instance();
    const VG* vg = core.getVG();
    // With no structure loaded, the page shows an empty, fully read-only domain: zero counts, a
    // voxel length of 1e-6 m and a pore matrix. Periodicity is cleared only if the caller includes
    // it.
    if (!vg) {
        setInputModes(true, true, true, true, true, true);
        if (withPeriodicity)
            setPeriodic(false, false, false);
        setOrigin(0.0, 0.0, 0.0);
        setVoxelCounts(0, 0, 0);
        setVoxelLength(1e-6);
        ConstituentMaterial pore;
        pore.setPore();
        setMatrixMaterial(pore);
        return;
    }

    setVoxelCounts(static_cast<unsigned>(TS::getVGDim(0)), static_cast<unsigned>(TS::getVGDim(1)),
                   static_cast<unsigned>(TS::getVGDim(2)));
    setVoxelLength(core.getVoxelLength());
    // A structure read from an image may come without a domain record.
    const Domain* coreDomain = core.getDomain();
    if (coreDomain) {
        setMatrixMaterial(coreDomain->getMatrixMaterial());
        setOverlapMode(coreDomain->OverlapMode);
        setOverlapMaterialID(coreDomain->OverlapMaterialID);
    }
    constexpr int noObjects = 2;
    // Without objects the origin is reset to zero but stays editable, and periodicity can be
    // edited if the caller includes it. Counts, voxel length, matrix and overlap are locked.
    if (core.getTADState() == noObjects) {
        setOrigin(0.0, 0.0, 0.0);
        setInputModes(!withPeriodicity, false, true, true, true, true);
        return;
    }
    if (coreDomain) {
        if (withPeriodicity)
            setPeriodic(coreDomain->periodic[0], coreDomain->periodic[1], coreDomain->periodic[2]);
        setOrigin(coreDomain->origin.x, coreDomain->origin.y, coreDomain->origin.z);
    }
    setInputModes(true, true, true, true, true, true);
}

// Passes the unit to the length inputs and picks which of the two voxel length inputs is visible.
void DomainWidget::setUnit(const QString& unit, double factor)
{
    voxelLengthInput->setUnit(unit, factor);
    for (DoubleInput* input : origins())
        input->setUnit(unit, factor);
    if (unit == QLatin1String("Voxel")) {
        // A voxel length cannot be entered in voxels.
        unitIsVoxel = true;
        voxelLengthShown->setValue(voxelLengthInput->getValue());
        voxelLengthInput->setGUIMode(Hidden);
        voxelLengthShown->setGUIMode(Fixed);
    } else {
        unitIsVoxel = false;
        voxelLengthInput->setGUIMode(fixedIf(voxelLengthFixed));
        voxelLengthShown->setGUIMode(Hidden);
    }
}

// Looks up the matrix density at the given temperature, which is kept for later calls. A density
// known to the data base, or any material of type 0, is shown read-only; otherwise the input is
// reset to 0 and opened for the user.
void DomainWidget::updateMatrixDensity(double celsius)
{
    temperature = celsius;
    const ConstituentMaterial material = getMatrixMaterial();
    DensityProperty density;
    const std::unique_ptr<SettingsMap> entry = getDataBaseMaterial(material.solidName, materialDataBase);
    readSolidDensityFromDataBase(entry.get(), density);
    density.setTemperature(temperature);
    const PropertyState state = density.state();
    if (state == PropertyState::TempRange || state == PropertyState::FixedTemp || material.materialType == 0) {
        // The data base holds kg/m^3, the input shows g/cm^3.
        matrixDensity->setValue(density.value() / 1000.0);
        matrixDensity->setGUIMode(densityShown ? Fixed : Hidden);
    } else {
        matrixDensity->setGUIMode(densityShown ? Active : Hidden);
        matrixDensity->setValue(0.0);
    }
}

// The look-up after the flag is set may turn the input read-only again.
void DomainWidget::showDensity(bool shown)
{
    densityShown = shown;
    if (shown) {
        matrixDensity->setGUIMode(Active);
        updateMatrixDensity(temperature);
    } else {
        matrixDensity->setGUIMode(Hidden);
    }
}

// The ID matters for GivenMaterial alone, and a hidden overlap row keeps it hidden whatever the
// mode.
void DomainWidget::ovModeChanged()
{
    overlapMaterialID->setGUIMode(overlapIsGiven() && overlapShown ? Active : Hidden);
}

// Refreshes the edge lengths beside the counts: 200 voxels of 1e-6 m give 2e-4 m.
void DomainWidget::sizeChanged()
{
    const double h = voxelLengthInput->getValue();
    for (int axis = 0; axis < 3; ++axis)
        sizeLabels[axis]->setText(lengthToText(counts()[axis]->value() * h));
}

// Puts the origin half an edge below zero on each axis. With 100 voxels of 2e-6 m it becomes -1e-4
// m, and the domain reaches from there to +1e-4 m.
void DomainWidget::centerDomain()
{
    const double h = voxelLengthInput->getValue();
    for (int axis = 0; axis < 3; ++axis)
        origins()[axis]->setValue(-0.5 * counts()[axis]->value() * h);
}

// Follows a new choice of material: listeners are told first, then the density is looked up at the
// last temperature used.
void DomainWidget::updateMatrixDensity()
{
    emit materialChanged(getMatrixMaterial());
    updateMatrixDensity(temperature);
}

// Forwards the input's change as the widget's own signal, so hosts need not connect to the input.
void DomainWidget::voxelLengthChanged(double metres)
{
    emit voxelLength(metres);
}

}  // namespace tessaro
