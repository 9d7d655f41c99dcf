/*
 * Edits the settings of a packing command (mode 0) or a piling command (other modes) and previews
 * the sphere counts that the entered distribution gives. readFromMap() fills the widgets, signal
 * handlers keep previews, material IDs and dependent fields in step while the user edits, and
 * checkInputs() and writeToMap() read the same widgets back. Lengths are shown in the chosen unit
 * and divided by unitFactor to get metres, so unitFactor must match the text in the fields
 * whenever they are read. Code that fills the table blocks its signals, and previewReady holds the
 * preview back until loading is done.
 */
#include "generators/external/dialogs/StipavoPackingOptionsDLG.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/Logger.h"
#include "generators/external/SphereNumbers.h"
#include "generators/external/dialogs/PackDistributionDialog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/widgets/ExtendedTableWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// Limit for the reciprocal of the smallest probability in suggest(), applied before the factor of
// 5. It equals the upper end of the range of spheresSpin.
constexpr int kMaximalSuggestedSpheres = 10000000;

// Field texts are later parsed back into values, so a number that passes through a field keeps at
// most six significant digits: 1.23456789 becomes 1.23457. Small numbers take the exponent form,
// 0.00001 becomes 1e-05, which numberOf() can read.
QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

// Text that is not a number counts as 0.
double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// The validator is a child of the edit and is deleted with it. It restricts typing but lets
// unfinished input such as an empty field stand, so readers go through numberOf().
QLineEdit* doubleEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

// A spin box moves a value outside its range to the nearest end. readFromMap() relies on this: a
// missing NX is read as 0 and shown as 1.
QSpinBox* spin(int minimum, int maximum, int minimumWidth = 0)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    if (minimumWidth > 0)
        box->setMinimumWidth(minimumWidth);
    return box;
}

// A read-only cell for computed values. As a cell widget and not a table item, it can be rewritten
// without the table emitting cellChanged, so showing the preview does not start another preview.
QLineEdit* previewCell()
{
    auto* edit = new QLineEdit;
    edit->setEnabled(false);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

} // namespace

// Mode 0 is packing, other values are piling. The value is set in the initialiser list because
// buildWidgets() and readFromMap() depend on it.
StipavoPackingOptionsDLG::StipavoPackingOptionsDLG(int m)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false),
      mode(m),
      m_commandName(m == 0 ? QStringLiteral("Psammel:RozoDezovaz") : QStringLiteral("Psammel:PileSpheres"))
{
    setWindowTitle(m == 0 ? QStringLiteral("Psammel - Pack Options") : QStringLiteral("Psammel - Pile Options"));
    createButtons();
    loadCurrentSettings();
}

// The index follows the order of the entries in unitBox. Values other than 1 and 2 mean metres, in
// line with the factor of 1.0 that unitsChanged() and readFromMap() use for them.
QString StipavoPackingOptionsDLG::unitText() const
{
    switch (unitIndex) {
    case 1:
        return QStringLiteral("mm");
    case 2:
        return micrometreText();
    default:
        return QStringLiteral("m");
    }
}

// Creates the widgets of both modes and afterwards hides those that do not belong to the current
// one, so readFromMap() and writeToMap() can use them without asking for the mode. The signals are
// connected at the end, so the set-up itself does not start the handlers.
QLayout* StipavoPackingOptionsDLG::buildWidgets()
{
    inputs = new InputGroup(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 0);
    resultFileEdit = new QLineEdit;
    top->addWidget(resultFileEdit, 0, 1, 1, 2);
    unitBox = new QComboBox;
    unitBox->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText()});
    top->addWidget(unitBox, 0, 3);
    tabs = new QTabWidget;
    top->addWidget(tabs, 1, 0, 1, 4);

    // First tab: packing mode, restart file or materials, controls, domain, analyses.
    auto* options = new QWidget;
    auto* optionsGrid = new QGridLayout(options);
    auto* left = new QGridLayout;
    left->addWidget(new QLabel(QStringLiteral("Packing Mode")), 0, 0);
    packingModeBox = new QComboBox;
    // The position in this list is what the map stores as PackFromFile, and the handlers compare
    // it with numbers: 0 new, 1 re-discretize, 2 re-compact. Reordering the entries would change
    // the meaning of stored settings.
    packingModeBox->addItems({QStringLiteral("Create New Packing"), QStringLiteral("Re-Discretize Existing Packing"),
                              QStringLiteral("Re-Compact Existing Packing")});
    left->addWidget(packingModeBox, 0, 1);

    auto* restartRow = new QHBoxLayout;
    restartEdit = new QLineEdit;
    browseButton = new QPushButton(QStringLiteral("Browse"));
    restartRow->addWidget(restartEdit);
    restartRow->addWidget(browseButton);
    left->addLayout(restartRow, 1, 0, 1, 2);
    materialsGroup = new QGroupBox(QStringLiteral("Materials"));
    auto* materialsGrid = new QGridLayout(materialsGroup);
    // The shown texts and the stored keys are two parallel lists separated by semicolons, so both
    // must keep the same order.
    materialIDModeInput = new ComboInput(
        inputs, QStringLiteral("Material ID Mode"), QStringLiteral("MaterialIDMode"),
        QStringLiteral("Material ID per Object-Type;Material ID per Material"),
        QStringLiteral("MaterialIDPerObjectType;MaterialIDPerMaterial"),
        QStringLiteral("Per Material: One 'Constituent Material' e.g. 'Glass' gets one distinct 'MaterialID'.\nPer "
                       "Type: Each 'Type' gets one distinct 'MaterialID' even if they have the same 'Material'."));
    materialIDModeInput->addToLayout(materialsGrid, 0, 0);
    matrixChooser = new MaterialChooserInput(inputs, QStringLiteral("Pore / Matrix Material (ID 00)"),
                                             QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    matrixChooser->setMaterialID(true, 0);
    matrixChooser->addToLayout(materialsGrid, 1, 0);
    materialsGroup->hide();
    left->addWidget(materialsGroup, 2, 0, 1, 2);

    packingGroup = new QGroupBox(mode == 0 ? QStringLiteral("Packing") : QStringLiteral("Piling"));
    auto* packingGrid = new QGridLayout(packingGroup);
    seedSpin = spin(1, 1000000, 100);
    iterationsSpin = spin(1, 5000000, 100);
    densityEdit = doubleEdit(this);
    timeEdit = doubleEdit(this);
    dropBox = new QComboBox;
    dropBox->addItems({QStringLiteral("Random"), QStringLiteral("Center")});
    auto* iterationsLabel = new QLabel(QStringLiteral("Maximal Iterations"));
    auto* densityLabel = new QLabel(QStringLiteral("Packing Density"));
    auto* timeLabel = new QLabel(QStringLiteral("Maximal Run Time (h)"));
    auto* dropLabel = new QLabel(QStringLiteral("Drop Position"));
    packingGrid->addWidget(new QLabel(QStringLiteral("Random Seed")), 0, 0);
    packingGrid->addWidget(seedSpin, 0, 1);
    packingGrid->addWidget(iterationsLabel, 0, 2);
    packingGrid->addWidget(iterationsSpin, 0, 3);
    packingGrid->addWidget(densityLabel, 1, 0);
    packingGrid->addWidget(densityEdit, 1, 1);
    packingGrid->addWidget(timeLabel, 1, 2);
    packingGrid->addWidget(timeEdit, 1, 3);
    packingGrid->addWidget(dropLabel, 2, 0);
    packingGrid->addWidget(dropBox, 2, 1);
    left->addWidget(packingGroup, 3, 0, 1, 2);
    optionsGrid->addLayout(left, 0, 0);

    auto* domainGroup = new QGroupBox(QStringLiteral("Domain"));
    auto* domainGrid = new QGridLayout(domainGroup);
    nxSpin = spin(1, 10000);
    nySpin = spin(1, 10000);
    nzSpin = spin(1, 10000);
    auto* nzLabel = new QLabel(QStringLiteral("NZ"));
    domainGrid->addWidget(new QLabel(QStringLiteral("NX")), 0, 0);
    domainGrid->addWidget(nxSpin, 0, 1);
    domainGrid->addWidget(new QLabel(QStringLiteral("NY")), 1, 0);
    domainGrid->addWidget(nySpin, 1, 1);
    domainGrid->addWidget(nzLabel, 2, 0);
    domainGrid->addWidget(nzSpin, 2, 1);
    auto* voxelLabel = new QLabel(QStringLiteral("Voxel Length"));
    voxelLengthEdit = doubleEdit(this);
    voxelUnitLabel = new QLabel(QStringLiteral("m"));
    domainGrid->addWidget(voxelLabel, 3, 0);
    domainGrid->addWidget(voxelLengthEdit, 3, 1);
    domainGrid->addWidget(voxelUnitLabel, 3, 2);
    optionsGrid->addWidget(domainGroup, 0, 1);

    auto* analysisGroup = new QGroupBox(QStringLiteral("Analysis"));
    auto* analysisGrid = new QGridLayout(analysisGroup);
    tpcBox = new QCheckBox(QStringLiteral("Save Two-Point Correlation Information (*.tpc File)"));
    tptBox = new QCheckBox(QStringLiteral("Save Sphere Trajectories for Visualization (*.tpt File)"));
    ociBox = new QCheckBox(QStringLiteral("Save Object-Contacts Based on Voxel Image (*.oci File)"));
    cniBox = new QCheckBox(QStringLiteral("Save Object-Contacts Based on Analytic Data (*.cni File)"));
    cniBox->setChecked(true);
    analysisGrid->addWidget(tpcBox, 0, 0, 1, 3);
    analysisGrid->addWidget(tptBox, 1, 0, 1, 3);
    analysisGrid->addWidget(ociBox, 2, 0, 1, 3);
    analysisGrid->addWidget(cniBox, 3, 0, 1, 3);
    contactDistanceInput = new DoubleInput(inputs, QStringLiteral("Contact Distance"),
                                           QStringLiteral("ContactDistance"), QStringLiteral("m"), QString(), QString());
    analysisGrid->setColumnMinimumWidth(0, 20);
    contactDistanceInput->addToLayout(analysisGrid, 4, 1);
    optionsGrid->addWidget(analysisGroup, 1, 0, 1, 2);
    tabs->addTab(options, mode == 0 ? QStringLiteral("Pack Options") : QStringLiteral("Pile Options"));

    // Second tab: the size distribution.
    m_distributionTab = new QWidget;
    auto* distGrid = new QGridLayout(m_distributionTab);
    probabilityModeBox = new QComboBox;
    // Index 1 is tested for as the volume mode and is also what writeToMap() stores, so the order
    // of the entries matters.
    probabilityModeBox->addItems({QStringLiteral("Count Probability"), QStringLiteral("Volume Probability")});
    drawModeBox = new QComboBox;
    drawModeBox->addItems({QStringLiteral("Draw Spheres"), QStringLiteral("Draw Sphere Type Numbers")});
    spheresSpin = spin(1, 10000000, 100);
    suggestButton = new QPushButton(QStringLiteral("Suggest Sphere Number"));
    typesSpin = spin(1, 1000);
    distGrid->addWidget(new QLabel(QStringLiteral("Probability Mode")), 0, 0);
    distGrid->addWidget(probabilityModeBox, 0, 1);
    distGrid->addWidget(new QLabel(QStringLiteral("Draw Mode")), 1, 0);
    distGrid->addWidget(drawModeBox, 1, 1);
    distGrid->addWidget(new QLabel(QStringLiteral("Spheres")), 2, 0);
    distGrid->addWidget(spheresSpin, 2, 1);
    distGrid->addWidget(suggestButton, 2, 2);
    distGrid->addWidget(new QLabel(QStringLiteral("Sphere Types")), 3, 0);
    distGrid->addWidget(typesSpin, 3, 1);
    table = new ExtendedTableWidget(m_distributionTab);
    // Columns 0 and 1 hold editable items for diameter and probability, 2 and 3 preview edits, 4
    // the material ID label and 5 the material chooser. Other methods address them by these
    // numbers.
    table->setColumnCount(6);
    distGrid->addWidget(table, 4, 0, 1, 3);
    editTableButton = new QPushButton(QStringLiteral("Edit / Paste Distribution Table"));
    editTableButton->setToolTip(QStringLiteral(
        "Easy way to edit the distribution table, e.g. copy/paste distribution from excel or save/load from file."));
    distGrid->addWidget(editTableButton, 5, 0, 1, 3);
    forceBox = new QCheckBox(QStringLiteral("Choose force depending on sphere size"));
    gravityBox = new QCheckBox(QStringLiteral("Apply Gravity"));
    distGrid->addWidget(forceBox, 6, 0, 1, 3);
    distGrid->addWidget(gravityBox, 7, 0, 1, 3);
    tabs->addTab(m_distributionTab, QStringLiteral("Sphere Distribution"));
    setHeaders();

    // Labels are listed together with their fields so that both disappear. Hidden fields are still
    // read from and written to the map, so their settings are carried along in the mode that does
    // not show them.
    m_packingOnly = {iterationsLabel, iterationsSpin, timeLabel, timeEdit, densityLabel, densityEdit,
                     nzLabel,         nzSpin,         forceBox,  gravityBox};
    m_pilingOnly = {dropLabel, dropBox, voxelLabel, voxelLengthEdit, voxelUnitLabel};
    for (QWidget* w : m_packingOnly)
        w->setVisible(mode == 0);
    for (QWidget* w : m_pilingOnly)
        w->setVisible(mode != 0);
    // Piling starts from nothing, so the packing mode is fixed at 0. Code that asks packingModeBox
    // for 0 then takes the new packing path in this mode without a separate test.
    if (mode != 0) {
        packingModeBox->setCurrentIndex(0);
        packingModeBox->setEnabled(false);
        restartEdit->hide();
        browseButton->hide();
    }

    connect(browseButton, &QPushButton::clicked, this, &StipavoPackingOptionsDLG::startBrowse);
    connect(suggestButton, &QPushButton::clicked, this, &StipavoPackingOptionsDLG::suggest);
    connect(typesSpin, &QSpinBox::valueChanged, this, &StipavoPackingOptionsDLG::numOfSphereTypesChanged);
    connect(packingModeBox, &QComboBox::currentIndexChanged, this, &StipavoPackingOptionsDLG::startFromFileChanged);
    connect(restartEdit, &QLineEdit::textChanged, this, &StipavoPackingOptionsDLG::startEditChanged);
    connect(nxSpin, &QSpinBox::valueChanged, this, &StipavoPackingOptionsDLG::changeNX);
    connect(unitBox, &QComboBox::currentIndexChanged, this, &StipavoPackingOptionsDLG::unitsChanged);
    // Edits in the diameter and probability cells and changes of count, seed and modes lead to the
    // same handler, which recomputes the preview from the widgets and therefore needs no signal
    // arguments.
    connect(table, &QTableWidget::cellChanged, this, &StipavoPackingOptionsDLG::distributionChanged);
    connect(spheresSpin, &QSpinBox::valueChanged, this, &StipavoPackingOptionsDLG::distributionChanged);
    connect(seedSpin, &QSpinBox::valueChanged, this, &StipavoPackingOptionsDLG::distributionChanged);
    connect(probabilityModeBox, &QComboBox::currentIndexChanged, this, &StipavoPackingOptionsDLG::distributionChanged);
    connect(drawModeBox, &QComboBox::currentIndexChanged, this, &StipavoPackingOptionsDLG::distributionChanged);
    connect(matrixChooser, QOverload<const ConstituentMaterial&>::of(&MaterialChooserInput::materialChanged), this,
            &StipavoPackingOptionsDLG::materialChanged);
    connect(materialIDModeInput, &QComboBox::currentIndexChanged, this, &StipavoPackingOptionsDLG::materialChanged);
    connect(cniBox, &QCheckBox::toggled, contactDistanceInput, &DoubleInput::toggleActiveInactive);
    connect(editTableButton, &QPushButton::clicked, this, &StipavoPackingOptionsDLG::startEditTable);
    return top;
}

// The first header names the unit, so this has to run again after unitIndex changes.
void StipavoPackingOptionsDLG::setHeaders()
{
    table->setHorizontalHeaderLabels({QStringLiteral("Diameter [") + unitText() + QLatin1Char(']'),
                                      QStringLiteral("Probability"), QStringLiteral("Achieved Probability"),
                                      QStringLiteral("Sphere Number"), QStringLiteral("Material ID"),
                                      QStringLiteral("Material")});
}

// Suits the item columns 0 and 1; a cell without an item counts as 0. A diameter comes back in the
// shown unit, and the caller divides it by unitFactor where metres are needed.
double StipavoPackingOptionsDLG::cellNumber(int row, int column) const
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? numberOf(item->text()) : 0.0;
}

// Null if the row does not exist or has no chooser, so callers check the result unless they have
// just added the row.
MaterialChooserInput* StipavoPackingOptionsDLG::rowChooser(int row) const
{
    return qobject_cast<MaterialChooserInput*>(table->cellWidget(row, 5));
}

// The fallback to a manual solid covers rows without a chooser, such as row 0 of an empty table,
// which startEditTable() asks for.
ConstituentMaterial StipavoPackingOptionsDLG::rowMaterial(int row) const
{
    if (MaterialChooserInput* chooser = rowChooser(row))
        return chooser->getMaterial();
    ConstituentMaterial solid;
    solid.setManualSolid();
    return solid;
}

// Appends a row with its items and cell widgets in place, so callers can use item() and
// rowChooser() on it at once without a null check. They block the table's signals around the call
// and then fill in diameter, probability and material.
void StipavoPackingOptionsDLG::addSphereTypeRow()
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(QString()));
    table->setItem(row, 1, new QTableWidgetItem(QString()));
    table->setCellWidget(row, 2, previewCell());
    table->setCellWidget(row, 3, previewCell());
    auto* id = new QLabel;
    id->setEnabled(false);
    table->setCellWidget(row, 4, id);
    auto* chooser = new MaterialChooserInput(QString(), QString(), false, false, true, true, QString());
    table->setCellWidget(row, 5, chooser);
    // This connection belongs to the chooser, so blocking the signals of the table does not
    // silence it.
    connect(chooser, QOverload<const ConstituentMaterial&>::of(&MaterialChooserInput::materialChanged), this,
            &StipavoPackingOptionsDLG::materialChanged);
}

// Grows or shrinks the table at its end until it has n rows, then refreshes preview and material
// IDs. It is also called directly when the table already has n rows, in which case just the
// refresh takes place.
void StipavoPackingOptionsDLG::numOfSphereTypesChanged(int n)
{
    logDebug("Number of sphere types: %d(%d).\n", n, table->rowCount());
    const bool blocked = table->blockSignals(true);
    while (table->rowCount() < n) {
        const int row = table->rowCount();
        double diameter = 0.0;
        ConstituentMaterial material;
        // A new row copies diameter and material from the row above but gets probability 0, so it
        // has no weight until the user gives it one. Going from rows 0.1 and 0.2 to four rows adds
        // 0.2 twice, both with probability 0. The very first row has nothing to copy and starts
        // with diameter 0 and a manual solid.
        if (row > 0) {
            diameter = cellNumber(row - 1, 0);
            material = rowMaterial(row - 1);
        } else {
            material.setManualSolid();
        }
        addSphereTypeRow();
        table->item(row, 0)->setText(sixDigits(diameter));
        table->item(row, 1)->setText(sixDigits(0.0));
        rowChooser(row)->slotSetMaterial(material);
    }
    while (table->rowCount() > n)
        table->removeRow(table->rowCount() - 1);
    // Restores the former state and not plain false, so a block set by a caller would stay in
    // force.
    table->blockSignals(blocked);
    distributionChanged();
    materialChanged();
    setUpdatesEnabled(true);
    update();
}

// Recomputes columns 2 and 3 from the entered distribution: it turns the weights into count
// probabilities, draws a sphere number for each type and converts the numbers back into shares.
// Rows without a result are cleared, so no outdated preview remains after an invalid entry.
void StipavoPackingOptionsDLG::distributionChanged()
{
    // While readFromMap() fills the widgets their signals arrive here with half the data in place;
    // the preview waits until previewReady is set.
    if (!previewReady)
        return;
    const bool blocked = table->blockSignals(true);
    const int rows = table->rowCount();
    std::vector<double> d(static_cast<std::size_t>(rows));
    std::vector<double> p(static_cast<std::size_t>(rows));
    double sum = 0.0;
    for (int i = 0; i < rows; ++i) {
        // Diameters are taken in metres, so the preview does not depend on the shown unit. The
        // probabilities may have any positive sum; it is kept for scaling the result.
        d[std::size_t(i)] = cellNumber(i, 0) / unitFactor;
        p[std::size_t(i)] = cellNumber(i, 1);
        sum += p[std::size_t(i)];
    }
    const bool volume = probabilityModeBox->currentIndex() == 1;
    // Zero weights leave the shares undefined: show empty previews at once.
    const bool defined = rows > 0 && sum > 0.0 && std::isfinite(sum);
    std::vector<std::int32_t> numbers;
    std::vector<double> achieved;
    if (defined) {
        const std::vector<double> c = countProbabilities(volume, d, p);
        // If one share is infinite or not a number, nothing is drawn and numbers stays empty,
        // which clears the preview below.
        const bool usable = std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); });
        if (usable) {
            numbers = drawSphereNumbers(static_cast<std::uint32_t>(spheresSpin->value()), d, c,
                                        drawModeBox->currentIndex(), volume, seedSpin->value());
            const std::vector<std::uint32_t> counts(numbers.begin(), numbers.end());
            achieved = achievedProbabilities(volume, d, counts);
        }
    }
    for (int i = 0; i < rows; ++i) {
        auto* a = qobject_cast<QLineEdit*>(table->cellWidget(i, 2));
        auto* n = qobject_cast<QLineEdit*>(table->cellWidget(i, 3));
        const bool shown = std::size_t(i) < numbers.size();
        // The achieved shares are scaled by the sum of the entered weights so that both columns
        // can be compared directly. With weights 30 and 70 the sum is 100, and an achieved share
        // of 0.31 is shown as 31.
        if (a)
            a->setText(shown ? sixDigits(achieved[std::size_t(i)] * sum) : QString());
        if (n)
            n->setText(shown ? QString::number(numbers[std::size_t(i)]) : QString());
    }
    table->blockSignals(blocked);
}

// Assigns material IDs to the matrix and the sphere types in one go, since an ID depends on which
// other materials are present, and shows them in the rows. A change in one row can therefore alter
// the IDs of others.
void StipavoPackingOptionsDLG::materialChanged()
{
    // Allows a call before both widgets exist.
    if (!table || !matrixChooser)
        return;
    const int rows = table->rowCount();
    // The matrix comes first in the list, which shifts the rows by one: ids[1] belongs to row 0
    // and ids[2] to row 1.
    std::vector<ConstituentMaterial> list{matrixChooser->getMaterial()};
    for (int i = 0; i < rows; ++i) {
        list.push_back(rowMaterial(i));
        // The dash remains if the assignment returns no ID for this row.
        if (auto* label = qobject_cast<QLabel*>(table->cellWidget(i, 4)))
            label->setText(QStringLiteral("-"));
    }
    ConstituentMaterials model;
    model.setMaterialIDMode(materialIDModeInput->getCurrentKey());
    model.compareManualByValue = true;
    model.assignMaterialIDs(list);
    const std::vector<std::int32_t> ids = model.getMaterialIDs();
    for (std::size_t j = 1; j < ids.size() && int(j) <= rows; ++j) {
        const int row = int(j) - 1;
        if (auto* label = qobject_cast<QLabel*>(table->cellWidget(row, 4)))
            label->setText(twoDigitNumber(ids[j]));
        // The label shows the full ID while the chooser gets 15 at most: for ID 17 the label reads
        // 17 and the chooser is given 15.
        if (MaterialChooserInput* chooser = rowChooser(row))
            chooser->setMaterialID(true, std::min(ids[j], 15));
    }
}

// Proposes a sphere number at which the rarest type can expect about five spheres, with 100 as the
// lower limit. A smallest count probability of 0.001 gives 1000, times 5 is 5000; with 0.2 the
// product is 25 and the limit of 100 applies.
void StipavoPackingOptionsDLG::suggest()
{
    const int rows = table->rowCount();
    std::vector<double> d(static_cast<std::size_t>(rows));
    std::vector<double> p(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        d[std::size_t(i)] = cellNumber(i, 0) / unitFactor;
        p[std::size_t(i)] = cellNumber(i, 1);
    }
    const std::vector<double> c = countProbabilities(probabilityModeBox->currentIndex() == 1, d, p);
    // Types with probability 0 are passed over, as they would make the reciprocal infinite.
    // Without a positive probability the start value 1 remains, which leads to the lower limit of
    // 100.
    double pMin = 1.0;
    for (double v : c)
        if (v > 0.0 && v < pMin)
            pMin = v;
    logDebug("The minimal count probability is %lf.\n", pMin);
    const double inverse = 1.0 / pMin;
    const double rounded = inverse >= 0.0 ? std::floor(inverse + 0.5) : std::ceil(inverse - 0.5);
    long long k = 0;
    // The negated comparison is also true for NaN, and infinity fails it as well. Both must be
    // caught here, because converting them to an integer in the other branch would be undefined.
    if (!(rounded <= double(std::numeric_limits<std::int32_t>::max())) || rounded > kMaximalSuggestedSpheres) {
        messageBoxWarning(this, QStringLiteral("warning"),
                          QStringLiteral("Sphere number to large! It is set to the maximum value."));
        k = kMaximalSuggestedSpheres;
    } else {
        k = static_cast<long long>(rounded);
    }
    // At the limit this is 5 * 10000000 = 50000000; the spin box then cuts it to its own maximum
    // of 10000000. A changed value also refreshes the preview through the valueChanged signal.
    const long long s = std::max(5 * k, 100LL);
    spheresSpin->setValue(int(std::min<long long>(s, std::numeric_limits<int>::max())));
    // Tests the product before the spin box limits it. The warning appears once the rounded
    // reciprocal exceeds 100000, since 5 * 100000 is 500000.
    if (s > 500000)
        messageBoxWarning(this, QStringLiteral("warning"),
                          QStringLiteral("The suggested sphere number is very large causing a long packing time!"));
}

// Passes the two editable columns to the editor in the shown unit and rebuilds the table from what
// comes back. The editor knows a single material: it starts with that of row 0, and after OK the
// chosen one replaces the materials of the separate rows. After a cancel the rows stay as they
// were.
void StipavoPackingOptionsDLG::startEditTable()
{
    std::vector<double> diameters;
    std::vector<double> probabilities;
    for (int i = 0; i < table->rowCount(); ++i) {
        diameters.push_back(cellNumber(i, 0));
        probabilities.push_back(cellNumber(i, 1));
    }
    const ConstituentMaterial material = rowMaterial(0);
    PackDistributionDialog editor(diameters, probabilities, material, unitText(), probabilityModeBox->currentText());
    if (editor.exec() == QDialog::Accepted) {
        const std::vector<double> d = editor.diameters();
        const std::vector<double> p = editor.probabilities();
        const ConstituentMaterial chosen = editor.material();
        const bool blocked = table->blockSignals(true);
        // The rows are built anew instead of adjusted, because the editor may have dropped, added
        // or reordered entries.
        table->setRowCount(0);
        const std::size_t n = std::min(d.size(), p.size());
        for (std::size_t i = 0; i < n; ++i) {
            addSphereTypeRow();
            table->item(int(i), 0)->setText(sixDigits(d[i]));
            table->item(int(i), 1)->setText(sixDigits(p[i]));
            rowChooser(int(i))->slotSetMaterial(chosen);
        }
        table->blockSignals(blocked);
        // The spin box is set silently and the handler called directly, because setValue() emits
        // nothing when the number of types is unchanged, while preview and IDs still need the
        // refresh.
        const bool spinBlocked = typesSpin->blockSignals(true);
        typesSpin->setValue(int(n));
        typesSpin->blockSignals(spinBlocked);
        numOfSphereTypesChanged(int(n));
    }
    previewReady = true;
    distributionChanged();
    table->resizeColumnsToContents();
    materialChanged();
}

// Setting the text emits textChanged, which makes startEditChanged() read the chosen file. An
// empty selection keeps the present file.
void StipavoPackingOptionsDLG::startBrowse()
{
    const QString file = selectFile(QStringLiteral("Result Files"), QStringLiteral("Result File (*.tsr)"), nullptr, this);
    if (!file.isEmpty())
        restartEdit->setText(file);
}

// Takes the domain size of the existing packing from its result file as the base for changeNX().
// The sizes are set to 0 first, so an empty name, an unreadable file or a missing entry leaves 0.
// The spin boxes then show their minimum of 1, but nx0 stays 0 and tells changeNX() that there is
// nothing to scale.
void StipavoPackingOptionsDLG::startEditChanged()
{
    nx0 = ny0 = nz0 = 0;
    QFile file(restartEdit->text());
    if (!restartEdit->text().isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SettingsMap result;
        if (result.read(file)) {
            result.push(QStringLiteral("InputMap"));
            nx0 = result.getInt(QStringLiteral("NX"), 0);
            ny0 = result.getInt(QStringLiteral("NY"), 0);
            nz0 = result.getInt(QStringLiteral("NZ"), 0);
            result.pop(QStringLiteral("InputMap"));
        }
    }
    // NX is set without a signal so that changeNX() does not derive NY and NZ from it; both are
    // taken from the file directly.
    const bool blocked = nxSpin->blockSignals(true);
    nxSpin->setValue(nx0);
    nxSpin->blockSignals(blocked);
    nySpin->setValue(ny0);
    nzSpin->setValue(nz0);
}

// Keeps the proportions of the existing packing when NX changes. For a file with 100 x 50 x 200,
// NX 150 gives the factor 1.5 and thus NY 75 and NZ 300; fractions are cut off, so 33 becomes 49.
// For a new packing the three sizes are independent, and without a size from the file the division
// by nx0 must not happen.
void StipavoPackingOptionsDLG::changeNX()
{
    if (packingModeBox->currentIndex() == 0 || nx0 == 0)
        return;
    const double f = double(nxSpin->value()) / double(nx0);
    nySpin->setValue(int(double(ny0) * f));
    nzSpin->setValue(int(double(nz0) * f));
}

// Shows and enables what the chosen packing mode can use. Re-discretizing keeps the spheres, so
// the packing controls and the distribution tab are out of reach; re-compacting offers the packing
// controls but locks seed and distribution. NY and NZ are locked for both, as changeNX() derives
// them from NX.
void StipavoPackingOptionsDLG::startFromFileChanged()
{
    const int packingMode = packingModeBox->currentIndex();
    const bool fresh = packingMode == 0;
    materialsGroup->setVisible(fresh);
    // In piling mode buildWidgets() has hidden the restart fields, and they must stay hidden.
    if (mode == 0) {
        restartEdit->setVisible(!fresh);
        browseButton->setVisible(!fresh);
    }
    packingGroup->setVisible(packingMode != 1);
    tabs->setTabEnabled(tabs->indexOf(m_distributionTab), packingMode != 1);
    tpcBox->setVisible(packingMode != 1);
    tptBox->setVisible(packingMode != 1);
    nySpin->setEnabled(fresh);
    nzSpin->setEnabled(fresh);
    // For index 1 these widgets lie in the hidden group or the disabled tab, so their state is
    // left alone and is set on the next change to another mode.
    if (packingMode != 1) {
        for (QWidget* w : std::initializer_list<QWidget*>{spheresSpin, seedSpin, typesSpin, probabilityModeBox,
                                                          drawModeBox, table, forceBox, suggestButton})
            w->setEnabled(fresh);
    }
    // Reads the file again because the size fields may still hold the values of a new packing.
    if (!fresh)
        startEditChanged();
}

// Converts the length fields to the new unit without changing the lengths. The old text has to be
// read with the old factor before unitFactor is replaced: 0.5 in mm is 0.5 / 1000 = 0.0005 m, and
// in micrometres it becomes 0.0005 * 1000000 = 500.
void StipavoPackingOptionsDLG::unitsChanged()
{
    const double oldFactor = unitFactor;
    voxelLength = numberOf(voxelLengthEdit->text()) / oldFactor;
    unitIndex = unitBox->currentIndex();
    unitFactor = unitIndex == 1 ? 1000.0 : unitIndex == 2 ? 1000000.0 : 1.0;
    setHeaders();
    voxelUnitLabel->setText(unitText());
    voxelLengthEdit->setText(sixDigits(voxelLength * unitFactor));
    contactDistanceInput->setUnit(unitText(), unitFactor);
    // The diameters in metres stay the same, so the preview remains valid and need not be
    // recomputed for each rewritten cell.
    const bool blocked = table->blockSignals(true);
    for (int i = 0; i < table->rowCount(); ++i)
        if (QTableWidgetItem* item = table->item(i, 0))
            item->setText(sixDigits(cellNumber(i, 0) / oldFactor * unitFactor));
    table->blockSignals(blocked);
}

// Fills the dialog from the map, in an order that matters: the unit before the lengths, the
// packing mode and restart file before the domain size, and the table before the preview is
// switched on. Lengths in the map are in metres, and missing entries take the defaults given here.
bool StipavoPackingOptionsDLG::readFromMap(SettingsMap& map)
{
    previewReady = false;
    drawModeBox->setCurrentIndex(map.getInt(QStringLiteral("SphereDrawType"), 0));
    forceBox->setChecked(map.getInt(QStringLiteral("ForceControl"), 0) != 0);
    gravityBox->setChecked(map.getBool(QStringLiteral("Gravity"), false));
    tptBox->setChecked(map.getBool(QStringLiteral("TrajectoriesFile"), false));
    // The stored flag is the reverse of the list index: true selects Random at index 0, false
    // selects Center at index 1. writeToMap() reverses it in the same way.
    dropBox->setCurrentIndex(map.getBool(QStringLiteral("RandomStart"), false) ? 0 : 1);

    // The fields still show the old unit; the unit change below rescales
    // what readFromMap puts in afterwards only through unitFactor.
    const bool unitBlocked = unitBox->blockSignals(true);
    const int storedUnit = map.getInt(QStringLiteral("Unit"), 0);
    // A stored index outside 0 to 2 is treated as metres, which the box, unitFactor and unitIndex
    // must agree on.
    unitBox->setCurrentIndex(storedUnit >= 0 && storedUnit <= 2 ? storedUnit : 0);
    unitBox->blockSignals(unitBlocked);
    unitIndex = storedUnit;
    unitFactor = storedUnit == 1 ? 1000.0 : storedUnit == 2 ? 1000000.0 : 1.0;
    if (storedUnit < 0 || storedUnit > 2)
        unitIndex = 0;

    map.getString(QStringLiteral("MaterialMode"), QString());
    materialIDModeInput->read(map);
    matrixChooser->read(map);

    spheresSpin->setValue(map.getInt(QStringLiteral("NumberOfBalls"), 0));
    iterationsSpin->setValue(map.getInt(QStringLiteral("NumberOfMaxSteps"), 0));
    // The map holds one less than the field shows: a stored 3 appears as 4, and a missing seed as
    // 1, the lowest value of the spin box. writeToMap() subtracts the 1 again.
    seedSpin->setValue(map.getInt(QStringLiteral("RandomSeed"), 0) + 1);
    timeEdit->setText(sixDigits(map.getDouble(QStringLiteral("MaximalTime"), 0.0)));
    densityEdit->setText(sixDigits(map.getDouble(QStringLiteral("PackingDensity"), 0.0)));
    // The index is set silently and startFromFileChanged() is called below, so the handler runs
    // even if the index stays the same, and not before the restart file name is in place.
    const bool modeBlocked = packingModeBox->blockSignals(true);
    packingModeBox->setCurrentIndex(mode == 0 ? std::clamp(map.getInt(QStringLiteral("PackFromFile"), 0), 0, 2) : 0);
    packingModeBox->blockSignals(modeBlocked);
    const bool restartBlocked = restartEdit->blockSignals(true);
    restartEdit->setText(map.getString(QStringLiteral("RestartFileName"), QString()));
    restartEdit->blockSignals(restartBlocked);
    startFromFileChanged();
    // startFromFileChanged() reads the restart file just for the two modes that use one; this call
    // sets the sizes for a new packing too. Both write to NX, NY and NZ, so they must come before
    // the sizes from the map.
    startEditChanged();

    tpcBox->setChecked(map.getBool(QStringLiteral("SaveTpcFile"), false));
    ociBox->setChecked(map.getBool(QStringLiteral("AnalyzeContacts"), false));
    cniBox->setChecked(map.getBool(QStringLiteral("AnalyzeCniContacts"), false));
    // toggled is emitted only when the check mark changes, so the state of the distance field is
    // set explicitly.
    contactDistanceInput->toggleActiveInactive(cniBox->isChecked());
    probabilityModeBox->setCurrentIndex(map.getBool(QStringLiteral("ProbabilityMode"), false) ? 1 : 0);
    // The stored distance is read with a factor of 1, and the factor of the shown unit is set
    // after that.
    contactDistanceInput->setUnit(unitText(), 1.0);
    contactDistanceInput->read(map);
    contactDistanceInput->setUnit(unitText(), unitFactor);

    // A new packing takes its three sizes from the map. For an existing one NX alone comes from
    // the map, and changeNX() derives NY and NZ from the proportions in the file. If the file gave
    // no size, the fields keep what startEditChanged() left there.
    if (packingModeBox->currentIndex() == 0) {
        nxSpin->setValue(map.getInt(QStringLiteral("NX"), 0));
        nySpin->setValue(map.getInt(QStringLiteral("NY"), 0));
        nzSpin->setValue(map.getInt(QStringLiteral("NZ"), 0));
    } else if (nx0 != 0) {
        const bool blocked = nxSpin->blockSignals(true);
        nxSpin->setValue(map.getInt(QStringLiteral("NX"), 0));
        nxSpin->blockSignals(blocked);
        changeNX();
    }
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    voxelLengthEdit->setText(sixDigits(voxelLength * unitFactor));
    resultFileEdit->setText(map.getString(QStringLiteral("ResultFileName"), QString()));

    const bool blocked = table->blockSignals(true);
    table->setRowCount(0);
    map.push(QStringLiteral("SizeDistribution"));
    const std::vector<double> p = map.getDoubleVector(QStringLiteral("Probability"));
    const std::vector<double> d = map.getDoubleVector(QStringLiteral("Diameter"));
    // The shorter vector decides: three probabilities and two diameters give two rows.
    const std::size_t n = std::min(p.size(), d.size());
    for (std::size_t i = 0; i < n; ++i) {
        ConstituentMaterial material;
        // Material keys count from 1, so row 0 reads Material1. They lie inside the
        // SizeDistribution section and must be read before it is popped.
        material.read(map, Release2017, QStringLiteral("Material") + QString::number(i + 1));
        addSphereTypeRow();
        table->item(int(i), 0)->setText(sixDigits(d[i] * unitFactor));
        table->item(int(i), 1)->setText(sixDigits(p[i]));
        rowChooser(int(i))->slotSetMaterial(material);
    }
    map.pop(QStringLiteral("SizeDistribution"));
    table->blockSignals(blocked);

    const bool typesBlocked = typesSpin->blockSignals(true);
    typesSpin->setValue(int(n));
    typesSpin->blockSignals(typesBlocked);
    // The table already has n rows, so this call updates the material IDs; the preview is still
    // held back.
    numOfSphereTypesChanged(int(n));
    // From here on changes reach the preview, and the call that follows computes it once for the
    // complete data.
    previewReady = true;
    distributionChanged();
    setHeaders();
    voxelUnitLabel->setText(unitText());
    table->resizeColumnsToContents();
    materialChanged();
    return true;
}

// Writes the widgets back under the keys that readFromMap() reads, so a key added to one method is
// needed in the other. It does not check the input; text that is not a number is stored as 0, and
// checkInputs() is the place that reports such values.
bool StipavoPackingOptionsDLG::writeToMap(SettingsMap& map)
{
    // The unit is stored for display only, since lengths are written in metres. A diameter of 0.1
    // shown in mm is stored as 0.0001 together with Unit 1.
    map.put(QStringLiteral("Unit"), unitIndex);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    materialIDModeInput->write(map);
    matrixChooser->write(map);
    map.put(QStringLiteral("NumberOfBalls"), spheresSpin->value());
    map.put(QStringLiteral("NumberOfMaxSteps"), iterationsSpin->value());
    map.put(QStringLiteral("MaximalTime"), numberOf(timeEdit->text()));
    map.put(QStringLiteral("PackingDensity"), numberOf(densityEdit->text()));
    map.put(QStringLiteral("SaveTpcFile"), tpcBox->isChecked() ? 1 : 0);
    map.put(QStringLiteral("AnalyzeContacts"), ociBox->isChecked() ? 1 : 0);
    map.put(QStringLiteral("AnalyzeCniContacts"), cniBox->isChecked() ? 1 : 0);
    contactDistanceInput->write(map);
    map.put(QStringLiteral("RandomSeed"), seedSpin->value() - 1);
    map.put(QStringLiteral("ProbabilityMode"), probabilityModeBox->currentIndex());
    map.put(QStringLiteral("PackFromFile"), packingModeBox->currentIndex());
    map.put(QStringLiteral("RestartFileName"), restartEdit->text());
    map.put(QStringLiteral("SphereDrawType"), drawModeBox->currentIndex());
    map.put(QStringLiteral("RandomStart"), dropBox->currentIndex() == 0 ? 1 : 0);
    map.put(QStringLiteral("ForceControl"), forceBox->isChecked() ? 1 : 0);
    map.put(QStringLiteral("Gravity"), gravityBox->isChecked() ? 1 : 0);
    map.put(QStringLiteral("TrajectoriesFile"), tptBox->isChecked() ? 1 : 0);
    map.put(QStringLiteral("NX"), nxSpin->value());
    map.put(QStringLiteral("NY"), nySpin->value());
    map.put(QStringLiteral("NZ"), nzSpin->value());
    map.put(QStringLiteral("VoxelLength"), numberOf(voxelLengthEdit->text()) / unitFactor);
    map.put(QStringLiteral("ResultFileName"), resultFileEdit->text());
    std::vector<double> d;
    std::vector<double> p;
    // Rows with probability 0 are written too, so the vectors and the numbered materials below
    // keep the same order and length.
    for (int i = 0; i < table->rowCount(); ++i) {
        d.push_back(cellNumber(i, 0) / unitFactor);
        p.push_back(cellNumber(i, 1));
    }
    map.push(QStringLiteral("SizeDistribution"));
    map.put(QStringLiteral("Probability"), p);
    map.put(QStringLiteral("Diameter"), d);
    for (int i = 0; i < table->rowCount(); ++i) {
        ConstituentMaterial material = rowMaterial(i);
        material.write(map, QStringLiteral("Material") + QString::number(i + 1));
    }
    map.pop(QStringLiteral("SizeDistribution"));
    return true;
}

// The second check runs only after the first has passed, so message keeps the text of the failure
// that was found first.
bool StipavoPackingOptionsDLG::checkInputs()
{
    return inputs->check(message) && extraCheck();
}

// Checks relations that a single field cannot check. The first violation sets message and returns
// false; a large diameter ratio just brings up a warning and lets the check go on.
bool StipavoPackingOptionsDLG::extraCheck()
{
    if (mode == 0) {
        const double density = numberOf(densityEdit->text());
        // Accepts 1 and rejects 0. In the negated form a NaN is rejected as well.
        if (!(density > 0.0 && density <= 1.0)) {
            message = QStringLiteral("Only density values between 0 and 1 are feasible.");
            return false;
        }
        if (packingModeBox->currentIndex() != 0) {
            const QFileInfo restart(restartEdit->text());
            if (restartEdit->text().isEmpty() || !restart.exists()) {
                message = QStringLiteral("The *.tsr file for the restart/discretization does not exist.");
                return false;
            }
            // Both names are made absolute, so a result name typed as a relative path is
            // recognised as the file picked with its full path.
            if (QFileInfo(resultFileEdit->text()).absoluteFilePath() == restart.absoluteFilePath()) {
                message = QStringLiteral(
                    "Result *.tsr file cannot be the same as the *.tsr file for the restart/discretization.");
                return false;
            }
        }
        if (!(numberOf(timeEdit->text()) > 0.0)) {
            message = QStringLiteral("The run time must be larger than 0.");
            return false;
        }
    }
    if (seedSpin->value() <= 0) {
        message = QStringLiteral("The random seed must be positive.");
        return false;
    }
    std::vector<ConstituentMaterial> rowMaterials;
    bool any = false;
    double largest = 0.0;
    double smallest = 0.0;
    const int rows = std::min(typesSpin->value(), table->rowCount());
    for (int i = 0; i < rows; ++i) {
        const double d = cellNumber(i, 0);
        const double p = cellNumber(i, 1);
        // The material is collected before the row can be skipped, so types with probability 0
        // count towards the limit on material IDs as well.
        rowMaterials.push_back(rowMaterial(i));
        // A type without weight produces no spheres, so its diameter is not checked. A row just
        // added with diameter 0 and probability 0 therefore does not block the dialog.
        if (!(p > 0.0))
            continue;
        if (d <= 0.0) {
            message = QStringLiteral("All aphere diameters must be positive.");
            return false;
        }
        // The first weighted row sets both extremes; otherwise the start value 0 would remain as
        // the smallest. Diameters 0.2 and 0.1 end as largest 0.2 and smallest 0.1.
        if (!any || d > largest)
            largest = d;
        if (!any || d < smallest)
            smallest = d;
        any = true;
    }
    // Converted to metres because the domain size is computed in metres and the message names that
    // unit; the ratio of the two is not affected.
    largest /= unitFactor;
    smallest /= unitFactor;
    if (mode != 0) {
        // The shorter horizontal side limits the sphere. With a voxel length of 1e-06 m, NX 100
        // and NY 80 it is 8e-05 m, so a sphere of 0.0001 m is refused.
        const double size = numberOf(voxelLengthEdit->text()) / unitFactor * double(std::min(nxSpin->value(),
                                                                                              nySpin->value()));
        if (largest > size) {
            message = QStringLiteral("The largest sphere diameter (") + sixDigits(largest)
                      + QStringLiteral(" m) is not allowed to be larger than the domain size in x- or y-direction (")
                      + sixDigits(size) + QStringLiteral(" m).");
            return false;
        }
    }
    // Without a weighted row there is no ratio, and the test for a positive smallest diameter
    // keeps the division defined.
    if (any && smallest > 0.0 && largest / smallest > 100.0)
        messageBoxWarning(this, QStringLiteral("Stipavo"),
                          QStringLiteral("The diameter ratio between the smallest and the largest sphere is ")
                              + sixDigits(largest / smallest)
                              + QStringLiteral(".\nThis might lead to very large run-times and very large structures "
                                               "if the small spheres are resolved in the voxel image."));
    // Uses the same ID mode and comparison setting as materialChanged(). The limit check comes
    // last, and its result is the result of the whole check.
    ConstituentMaterials model;
    model.setMaterialIDMode(materialIDModeInput->getCurrentKey());
    model.compareManualByValue = true;
    model.assignMaterialIDs(rowMaterials);
    return model.checkMaterialIDLimit(message);
}

} // namespace tessaro
