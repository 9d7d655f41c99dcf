/*
 * Edits the settings of a perforated foil, either free, with width and length entered, or
 * periodic, with both derived from the hole spacing and the number of unit cells. Lengths are held
 * in metres in m_lengths, while the edits show them multiplied by m_unitFactor. Typing runs a slot
 * that converts the text back and refreshes the voxel counts and derived sizes. Setting a text
 * from code runs the same slot, so unitsChanged and readFromMap must save and restore values
 * around showLengths. The unit factor has to be valid before an edit is read or filled.
 */
#include "gui/gridstructures/dialogs/CanceloFoilGridOptionsDLG.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/grids/SphereLattice.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/FileInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace tessaro {

namespace {

// One line of the length table: label text, settings key and grid position. The caption goes to
// the given column, the edit and the unit label to the two columns after it. Edits and m_lengths
// use the same index, so an entry out of step with the Length enum would store a length under the
// wrong key.
struct FoilLengthRow
{
    const char* caption;
    const char* key;
    int row;
    int column;
};

// Per length, in the order of the Length enum: caption, key and place.
const FoilLengthRow foilLengthRows[CanceloFoilGridOptionsDLG::LengthCount] = {
    {"Width (X)", "LengthX", 6, 0},
    {"Length (Y)", "LengthY", 7, 0},
    {"Foil Thickness", "LayerHeight", 4, 5},
    {"Inlet", "Inlet", 9, 0},
    {"Outlet", "Outlet", 10, 0},
    {"Hole Spacing in X", "DeltaX", 2, 5},
    {"Hole Spacing in Y", "DeltaY", 3, 5},
    {"Row Shift", "ShiftX", 5, 5},
    {"Hole Top Width (X)", "TopDiameterX", 11, 5},
    {"Hole Top Length (Y)", "TopDiameterY", 12, 5},
    {"Hole Bottom Width (X)", "BottomDiameterX", 13, 5},
    {"Hole Bottom Length (Y)", "BottomDiameterY", 14, 5},
    {"Voxel Length", "VoxelLength", 14, 0},
};

// Six significant digits, so a text may hold less than the member it came from: 1.23456789e-4 is
// shown as 0.000123457.
QString foilNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// The cases follow the order of the entries in unitCombo and must change together with them and
// with foilUnitFactor.
QString foilUnitName(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("mm");
    case 2:
        return micrometreText();
    case 3:
        return QStringLiteral("Voxel");
    default:
        return QStringLiteral("m");
    }
}

// Gives the number of units in one metre, so metres times the factor is the shown number. For the
// voxel unit it depends on the voxel length: at 2e-6 m the factor is 500000, and 1e-4 m appears as
// 50. Without a positive voxel length it falls back to 1, which keeps the division in editValue
// valid.
double foilUnitFactor(int index, double voxelLength)
{
    switch (index) {
    case 1:
        return 1000.0;
    case 2:
        return 1e6;
    case 3:
        return voxelLength > 0.0 ? 1.0 / voxelLength : 1.0;
    default:
        return 1.0;
    }
}

}  // namespace

CanceloFoilGridOptionsDLG::CanceloFoilGridOptionsDLG()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Perforated Foil Options"));
    createButtons();
    // readFromMap fills the widgets through their pointers, so they have to exist before the
    // settings are loaded.
    loadCurrentSettings();
}

CanceloFoilGridOptionsDLG::~CanceloFoilGridOptionsDLG() = default;

QLayout* CanceloFoilGridOptionsDLG::buildWidgets()
{
    auto* grid = new QGridLayout;
    saveTad = new BoolInput(QStringLiteral("Save Analytic Geometry File"), QStringLiteral("SaveAsTAD"), QString());
    fileName = new FileInput(QString(), QStringLiteral("FileName"), QStringLiteral("tad"), QString(), QString());
    fileName->openMode = 0;
    // The check box takes three cells, the file input the next three; the
    // row spans all eight columns of the grid, so the name gets the room the
    // blocks below leave it instead of the narrow gap column.
    auto* saveRow = new QGridLayout;
    saveTad->addToLayout(saveRow, 0, 0);
    fileName->addToLayout(saveRow, 0, 3);
    saveRow->setColumnStretch(4, 1);
    grid->addLayout(saveRow, 0, 0, 1, 8);

    foilType = new QComboBox;
    foilType->addItems({QStringLiteral("Free Foil"), QStringLiteral("Periodic Foil")});
    grid->addWidget(foilType, 1, 0, 1, 3);
    unitCombo = new QComboBox;
    unitCombo->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText(), QStringLiteral("Voxel")});
    grid->addWidget(unitCombo, 1, 6);

    cellsXCaption = new QLabel(QStringLiteral("Unit CellsX"));
    cellsYCaption = new QLabel(QStringLiteral("Unit CellsY"));
    cellsXSpin = new QSpinBox;
    cellsYSpin = new QSpinBox;
    // Raising the minimum to 1 also lifts the spin boxes from their default of 0, so there is at
    // least one cell per direction.
    for (QSpinBox* spin : {cellsXSpin, cellsYSpin})
        spin->setRange(1, 100);
    grid->addWidget(cellsXCaption, 2, 0);
    grid->addWidget(cellsXSpin, 2, 1, 1, 2);
    grid->addWidget(cellsYCaption, 3, 0);
    grid->addWidget(cellsYSpin, 3, 1, 1, 2);
    matrixMaterial = new MaterialChooserInput(QStringLiteral("Pore / Matrix Material (ID 00)"),
                                              QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    matrixMaterial->setMaterialID(true, 0);
    foilMaterial = new MaterialChooserInput(QStringLiteral("Material (ID 01)"), QStringLiteral("FoilMaterial"), false,
                                            false, true, true, QString());
    foilMaterial->setMaterialID(true, 1);
    matrixMaterial->addToLayout(grid, 4, 0);
    foilMaterial->addToLayout(grid, 5, 0);

    for (int i = 0; i < LengthCount; ++i) {
        const FoilLengthRow& row = foilLengthRows[i];
        captions[i] = new QLabel(QString::fromLatin1(row.caption));
        edits[i] = new QLineEdit;
        edits[i]->setValidator(new QDoubleValidator(edits[i]));
        unitLabels[i] = new QLabel(QStringLiteral("m"));
        grid->addWidget(captions[i], row.row, row.column);
        grid->addWidget(edits[i], row.row, row.column + 1);
        grid->addWidget(unitLabels[i], row.row, row.column + 2);
    }
    // The row shift is shown for the free foil only; periodicityChanged hides its whole row.
    captions[RowShift]->setToolTip(QStringLiteral(" Offset between hole positions \n in consecutive rows "));
    widthDisplay = new QLabel;
    lengthDisplay = new QLabel;
    widthDisplay->setDisabled(true);
    lengthDisplay->setDisabled(true);
    // These labels share cells with the width and length edits. periodicityChanged shows the
    // labels for a periodic foil and the edits for a free one.
    grid->addWidget(widthDisplay, 6, 1);
    grid->addWidget(lengthDisplay, 7, 1);
    auto* heightCaption = new QLabel(QStringLiteral("Height (Z)"));
    heightDisplay = new QLabel;
    heightUnit = new QLabel(QStringLiteral("m"));
    for (QLabel* label : {heightCaption, heightDisplay, heightUnit})
        label->setDisabled(true);
    grid->addWidget(heightCaption, 8, 0);
    grid->addWidget(heightDisplay, 8, 1);
    grid->addWidget(heightUnit, 8, 2);
    const char* const countNames[3] = {"NX", "NY", "NZ"};
    for (int axis = 0; axis < 3; ++axis) {
        countSpins[axis] = new QSpinBox;
        // The range clamps what is shown: a count of 0 appears as 1, while m_counts keeps the 0.
        countSpins[axis]->setRange(1, 10000);
        countSpins[axis]->setDisabled(true);
        grid->addWidget(new QLabel(QString::fromLatin1(countNames[axis])), 11 + axis, 0);
        grid->addWidget(countSpins[axis], 11 + axis, 1);
        grid->addWidget(new QLabel(QStringLiteral("Voxel")), 11 + axis, 2);
    }

    rotationCaption = new QLabel(QStringLiteral("Rotation Angle"));
    rotationEdit = new QLineEdit;
    rotationEdit->setValidator(new QDoubleValidator(rotationEdit));
    rotationUnit = new QLabel(degreeSign());
    grid->addWidget(rotationCaption, 7, 5);
    grid->addWidget(rotationEdit, 7, 6);
    grid->addWidget(rotationUnit, 7, 7);
    curvedWalls = new QCheckBox(QStringLiteral("curved"));
    squareHoles = new QRadioButton(QStringLiteral("square"));
    roundHoles = new QRadioButton(QStringLiteral("round"));
    grid->addWidget(new QLabel(QStringLiteral("Hole walls")), 8, 5);
    grid->addWidget(curvedWalls, 8, 6);
    grid->addWidget(new QLabel(QStringLiteral("Hole shape")), 9, 5);
    grid->addWidget(squareHoles, 9, 6);
    grid->addWidget(roundHoles, 10, 6);

    // The signals are connected after the widgets are built, since the slots reach across many of
    // them.
    connect(unitCombo, &QComboBox::currentIndexChanged, this, &CanceloFoilGridOptionsDLG::unitsChanged);
    // Only lengths that affect a count or a derived size have a slot. For the row shift and the
    // four hole widths and lengths, the edit's text is the current value, and m_lengths follows
    // only on a unit change or a load.
    const std::pair<Length, void (CanceloFoilGridOptionsDLG::*)(const QString&)> textSlots[] = {
        {WidthX, &CanceloFoilGridOptionsDLG::gridLengthXChanged},
        {LengthY, &CanceloFoilGridOptionsDLG::gridLengthYChanged},
        {Thickness, &CanceloFoilGridOptionsDLG::gridHeightChanged},
        {Inlet, &CanceloFoilGridOptionsDLG::inletChanged},
        {Outlet, &CanceloFoilGridOptionsDLG::outletChanged},
        {Voxel, &CanceloFoilGridOptionsDLG::voxelLengthChanged},
        {SpacingX, &CanceloFoilGridOptionsDLG::spacingXChanged},
        {SpacingY, &CanceloFoilGridOptionsDLG::spacingYChanged},
    };
    for (const auto& [which, slot] : textSlots)
        connect(edits[which], &QLineEdit::textChanged, this, slot);
    connect(foilType, &QComboBox::currentIndexChanged, this, &CanceloFoilGridOptionsDLG::periodicityChanged);
    connect(cellsXSpin, &QSpinBox::valueChanged, this, &CanceloFoilGridOptionsDLG::numberSymCellsChangedX);
    connect(cellsYSpin, &QSpinBox::valueChanged, this, &CanceloFoilGridOptionsDLG::numberSymCellsChangedY);
    return grid;
}

// Turns a text in the current unit into metres: "50" in micrometres is 50 / 1e6 = 5e-5. An empty
// or unreadable text gives 0. It relies on m_unitFactor matching the unit in which the text was
// written.
double CanceloFoilGridOptionsDLG::editValue(const QString& text) const
{
    return text.toDouble() / m_unitFactor;
}

// Returns 0 while there is no positive voxel length, so callers need no check of their own.
int CanceloFoilGridOptionsDLG::voxels(double metres) const
{
    const double voxel = m_lengths[Voxel];
    return voxel > 0.0 ? roundedCount(metres / voxel) : 0;
}

// Takes axis 0 or 1 only, since any other value would write to the length label; the height goes
// through showHeight. The label shows the size the whole voxels cover: 50 voxels of 2e-6 m at a
// factor of 1e6 read 100.
void CanceloFoilGridOptionsDLG::showCount(int axis, int n)
{
    m_counts[axis] = n;
    countSpins[axis]->setValue(n);
    QLabel* display = axis == 0 ? widthDisplay : lengthDisplay;
    display->setText(foilNumber(m_lengths[Voxel] * m_unitFactor * n));
}

// The domain height is inlet plus foil plus outlet. With 1e-5, 2e-5 and 1e-5 m and a voxel length
// of 2e-6 m this is 4e-5 m or 20 voxels. The label shows the sum itself, not the sum rounded to
// voxels.
void CanceloFoilGridOptionsDLG::showHeight()
{
    const double height = m_lengths[Inlet] + m_lengths[Thickness] + m_lengths[Outlet];
    m_counts[2] = voxels(height);
    countSpins[2]->setValue(m_counts[2]);
    heightDisplay->setText(foilNumber(height * m_unitFactor));
}

// Does not look at the mode, because the edit is hidden for a periodic foil. Texts set by
// showLengths still arrive here.
void CanceloFoilGridOptionsDLG::gridLengthXChanged(const QString& text)
{
    m_lengths[WidthX] = editValue(text);
    showCount(0, voxels(m_lengths[WidthX]));
}

void CanceloFoilGridOptionsDLG::gridLengthYChanged(const QString& text)
{
    m_lengths[LengthY] = editValue(text);
    showCount(1, voxels(m_lengths[LengthY]));
}

void CanceloFoilGridOptionsDLG::gridHeightChanged(const QString& text)
{
    m_lengths[Thickness] = editValue(text);
    showHeight();
}

void CanceloFoilGridOptionsDLG::inletChanged(const QString& text)
{
    m_lengths[Inlet] = editValue(text);
    showHeight();
}

void CanceloFoilGridOptionsDLG::outletChanged(const QString& text)
{
    m_lengths[Outlet] = editValue(text);
    showHeight();
}

// The spacing sets the domain size only for a periodic foil; for a free one the value is just
// kept.
void CanceloFoilGridOptionsDLG::spacingXChanged(const QString& text)
{
    m_lengths[SpacingX] = editValue(text);
    if (m_periodic)
        showCount(0, voxels(m_cellsX * m_lengths[SpacingX]));
}

void CanceloFoilGridOptionsDLG::spacingYChanged(const QString& text)
{
    m_lengths[SpacingY] = editValue(text);
    if (m_periodic)
        showCount(1, voxels(m_cellsY * m_lengths[SpacingY]));
}

// Rounds the product of cells and spacing: 5 cells of 10.4 micrometres at a voxel length of 1
// micrometre give 52 voxels. A load can also run this for a free foil, and periodicityChanged then
// puts the width count back.
void CanceloFoilGridOptionsDLG::numberSymCellsChangedX(int number)
{
    m_cellsX = number;
    showCount(0, voxels(number * m_lengths[SpacingX]));
}

void CanceloFoilGridOptionsDLG::numberSymCellsChangedY(int number)
{
    m_cellsY = number;
    showCount(1, voxels(number * m_lengths[SpacingY]));
}

// The voxel length divides every size, so all three counts are worked out again, with width and
// length taken from the source that fits the mode.
void CanceloFoilGridOptionsDLG::voxelLengthChanged(const QString& text)
{
    m_lengths[Voxel] = editValue(text);
    showHeight();
    if (m_periodic) {
        showCount(0, voxels(m_cellsX * m_lengths[SpacingX]));
        showCount(1, voxels(m_cellsY * m_lengths[SpacingY]));
    } else {
        showCount(0, voxels(m_lengths[WidthX]));
        showCount(1, voxels(m_lengths[LengthY]));
    }
}

// Switches between entered and derived width and length. It recomputes both counts and sets the
// visibility of every widget that depends on the mode, so calling it again with the same value
// does no harm; readFromMap relies on that.
void CanceloFoilGridOptionsDLG::periodicityChanged(int value)
{
    m_periodic = value != 0;
    if (m_periodic) {
        // Each spacing a whole number of voxels first, then the cells.
        showCount(0, voxels(m_lengths[SpacingX]) * m_cellsX);
        // With 5 cells of 10.4 micrometres and a voxel length of 1 micrometre, the spacing becomes
        // 10 voxels and the domain 50.
        showCount(1, voxels(m_lengths[SpacingY]) * m_cellsY);
    } else {
        showCount(0, voxels(m_lengths[WidthX]));
        showCount(1, voxels(m_lengths[LengthY]));
    }
    widthDisplay->setVisible(m_periodic);
    lengthDisplay->setVisible(m_periodic);
    edits[WidthX]->setVisible(!m_periodic);
    edits[LengthY]->setVisible(!m_periodic);
    for (QWidget* w : {static_cast<QWidget*>(captions[RowShift]), static_cast<QWidget*>(edits[RowShift]),
                       static_cast<QWidget*>(unitLabels[RowShift]), static_cast<QWidget*>(rotationCaption),
                       static_cast<QWidget*>(rotationEdit), static_cast<QWidget*>(rotationUnit)})
        w->setVisible(!m_periodic);
    // Captions and units of width and length stay visible but greyed for a periodic foil, because
    // the labels beside them still show the derived sizes.
    for (Length which : {WidthX, LengthY})
        for (QWidget* w : {static_cast<QWidget*>(captions[which]), static_cast<QWidget*>(edits[which]),
                           static_cast<QWidget*>(unitLabels[which])})
            w->setEnabled(!m_periodic);
    for (QWidget* w : {static_cast<QWidget*>(cellsXCaption), static_cast<QWidget*>(cellsYCaption),
                       static_cast<QWidget*>(cellsXSpin), static_cast<QWidget*>(cellsYSpin)})
        w->setVisible(m_periodic);
}

// Needs m_unitIndex and m_unitFactor set for the new unit. Each changed text runs its slot, which
// writes the rounded number back into m_lengths, so a caller that needs full precision must
// restore the members afterwards.
void CanceloFoilGridOptionsDLG::showLengths()
{
    for (int i = 0; i < LengthCount; ++i) {
        unitLabels[i]->setText(foilUnitName(m_unitIndex));
        edits[i]->setText(foilNumber(m_lengths[i] * m_unitFactor));
    }
    heightUnit->setText(foilUnitName(m_unitIndex));
}

void CanceloFoilGridOptionsDLG::unitsChanged()
{
    // The edits' texts re-enter the slots; read every member first.
    double read[LengthCount];
    // These texts are still in the old unit, so they are converted before the factor changes:
    // "0.1" in mm becomes 1e-4 m and is then shown as 100 in micrometres.
    for (int i = 0; i < LengthCount; ++i)
        read[i] = editValue(edits[i]->text());
    std::copy(std::begin(read), std::end(read), std::begin(m_lengths));
    m_unitIndex = unitCombo->currentIndex();
    // The voxel unit takes its factor from the voxel length, which must therefore be in m_lengths
    // already.
    m_unitFactor = foilUnitFactor(m_unitIndex, m_lengths[Voxel]);
    showLengths();
    // An edit whose text stays the same sends no signal, so the derived sizes are converted to the
    // new unit here and not left to the slots.
    widthDisplay->setText(foilNumber(m_lengths[Voxel] * m_unitFactor * m_counts[0]));
    lengthDisplay->setText(foilNumber(m_lengths[Voxel] * m_unitFactor * m_counts[1]));
    heightDisplay->setText(
        foilNumber((m_lengths[Inlet] + m_lengths[Thickness] + m_lengths[Outlet]) * m_unitFactor));
    enableVoxelLengthRow();
}

// In the voxel unit the voxel length is itself the unit and reads 1. Editing it would change the
// length that the factor was made from, so the row is locked.
void CanceloFoilGridOptionsDLG::enableVoxelLengthRow()
{
    const bool voxelUnit = m_unitIndex == 3;
    for (QWidget* w : {static_cast<QWidget*>(captions[Voxel]), static_cast<QWidget*>(edits[Voxel]),
                       static_cast<QWidget*>(unitLabels[Voxel])})
        w->setEnabled(!voxelUnit);
}

// Lengths are taken from the edits and not from m_lengths, because some of them have no slot to
// keep the member current. They are stored in metres whatever the unit, to the precision of the
// text.
bool CanceloFoilGridOptionsDLG::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), m_unitIndex);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    map.put(QStringLiteral("NumberSymCellsX"), m_cellsX);
    map.put(QStringLiteral("NumberSymCellsY"), m_cellsY);
    map.put(QStringLiteral("IsPeriodic"), foilType->currentIndex());
    map.put(QStringLiteral("RotationAngle"), rotationEdit->text().toDouble());
    for (int i = 0; i < LengthCount; ++i)
        map.put(QString::fromLatin1(foilLengthRows[i].key), editValue(edits[i]->text()));
    map.put(QStringLiteral("HoleIsSquare"), squareHoles->isChecked() ? 1 : 0);
    map.put(QStringLiteral("SlopeIsCurved"), curvedWalls->isChecked() ? 1 : 0);
    matrixMaterial->write(map);
    foilMaterial->write(map);
    saveTad->write(map);
    fileName->write(map);
    return true;
}

// The order matters: first the members, then the unit factor, which needs the voxel length, then
// the texts, and last the counts and the visibility. Showing a value can run a slot that
// overwrites members, hence the copies and signal blockers.
bool CanceloFoilGridOptionsDLG::readFromMap(SettingsMap& map)
{
    map.getString(QStringLiteral("MaterialMode"));
    const bool square = map.getBool(QStringLiteral("HoleIsSquare"));
    squareHoles->setChecked(square);
    // A checked radio button in an exclusive set ignores being unchecked, so going from square to
    // round takes effect by checking the round one.
    roundHoles->setChecked(!square);
    curvedWalls->setChecked(map.getBool(QStringLiteral("SlopeIsCurved")));
    m_periodic = map.getBool(QStringLiteral("IsPeriodic"));
    for (int i = 0; i < LengthCount; ++i)
        m_lengths[i] = map.getDouble(QString::fromLatin1(foilLengthRows[i].key));
    m_rotation = map.getDouble(QStringLiteral("RotationAngle"));
    // At least one cell, so that a missing or zero entry does not give an empty periodic domain.
    m_cellsX = std::max(1, int(map.getInt(QStringLiteral("NumberSymCellsX"))));
    m_cellsY = std::max(1, int(map.getInt(QStringLiteral("NumberSymCellsY"))));
    matrixMaterial->read(map);
    foilMaterial->read(map);
    const int unit = map.getInt(QStringLiteral("Unit"), 0);
    // An index outside the four units falls back to metres.
    m_unitIndex = unit >= 0 && unit <= 3 ? unit : 0;
    m_unitFactor = foilUnitFactor(m_unitIndex, m_lengths[Voxel]);
    const bool periodic = m_periodic;
    // Lasts until the method returns. The mode is applied once by the direct call at the end, when
    // all values are in place.
    const QSignalBlocker blockType(foilType);
    foilType->setCurrentIndex(periodic ? 1 : 0);
    // Every edit shown re-enters its slot; keep the members as read.
    double read[LengthCount];
    // In mm, 1.23456789e-4 m is shown as 0.123457, and the slot would leave 1.23457e-4 in the
    // member.
    std::copy(std::begin(m_lengths), std::end(m_lengths), std::begin(read));
    showLengths();
    std::copy(std::begin(read), std::end(read), std::begin(m_lengths));
    rotationEdit->setText(foilNumber(m_rotation));
    // The slots of the spin boxes assign m_cellsX and m_cellsY, so the numbers read are held here
    // and set again afterwards.
    const int cellsX = m_cellsX, cellsY = m_cellsY;
    cellsXSpin->setValue(cellsX);
    cellsYSpin->setValue(cellsY);
    m_cellsX = cellsX;
    m_cellsY = cellsY;
    saveTad->read(map);
    fileName->read(map);
    {
        // Without the blocker, unitsChanged would read the rounded texts back into m_lengths.
        const QSignalBlocker blockUnit(unitCombo);
        unitCombo->setCurrentIndex(m_unitIndex);
    }
    // The blocked combo did not run unitsChanged: a stored "Voxel" unit
    // still locks the voxel length.
    enableVoxelLengthRow();
    // From here on the counts come from the restored members and replace what the slots left
    // behind while the texts were being filled.
    showHeight();
    periodicityChanged(periodic ? 1 : 0);
    return true;
}

// Both spacings must be positive in either mode, and the first failure sets the message. An empty
// or unreadable edit counts as 0 and is refused too. The factor is positive, so the chosen unit
// does not affect the result.
bool CanceloFoilGridOptionsDLG::extraCheck()
{
    if (editValue(edits[SpacingX]->text()) <= 0.0) {
        message = QStringLiteral("The 'Hole Spacing in X' must be positive.");
        return false;
    }
    if (editValue(edits[SpacingY]->text()) <= 0.0) {
        message = QStringLiteral("The 'Hole Spacing in Y' must be positive.");
        return false;
    }
    return true;
}

}  // namespace tessaro
