/*
 * Builds the options dialog for a grid made by repeating a user-defined unit cell, given by three
 * basis vectors and a list of objects. The basis edits are plain text in the displayed unit, and
 * m_unitFactor (displayed units per metre) converts them; the other lengths are inputs that
 * deliver metres. Changes to lengths, cells or diagonal basis components end in domainChanged,
 * which derives the voxel counts, and material changes end in materialChanged, which renumbers the
 * IDs. In rectangular mode the domain lengths follow from the cells instead of being typed.
 * Loading blocks most signals and then runs the update methods once, in a fixed order.
 */
#include "gui/gridstructures/dialogs/GridUnitCellDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/Vec3.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/grids/SphereLattice.h"
#include "gui/gridstructures/dialogs/GridDialogParts.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

namespace tessaro {

namespace {

// Keeps six significant digits, so 0.00000123456789 becomes 1.23457e-06. The basis edits are read
// back from this text, which means a unit switch keeps no more digits than these.
QString unitCellNumber(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

GridUnitCellDlg::GridUnitCellDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("User Defined Grid Options"));
    createButtons();
    // Loading fills widgets, so it has to follow their creation.
    loadCurrentSettings();
}

GridUnitCellDlg::~GridUnitCellDlg() = default;

QLayout* GridUnitCellDlg::buildWidgets()
{
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(true, false);
    const QString m = QStringLiteral("m");
    // The second list holds the stored keys for the entries of the first and must keep the same
    // order. materialChanged passes the current key on to ConstituentMaterials.
    idMode = new ComboInput(group, QStringLiteral("Material ID Mode"), QStringLiteral("MaterialIDMode"),
                            QStringLiteral("Material ID per Object-Type;Material ID per Material"),
                            QStringLiteral("MaterialIDPerObjectType;MaterialIDPerMaterial"),
                            QStringLiteral("Per Material: One 'Constituent Material' e.g. 'Glass' gets one distinct "
                                           "'MaterialID'.\nPer Type: Each 'Type' gets one distinct 'MaterialID' even "
                                           "if they have the same 'Material'."));
    inlet = new DoubleInput(group, QStringLiteral("Inlet"), QStringLiteral("Inlet"), m, QString(), QString());
    outlet = new DoubleInput(group, QStringLiteral("Outlet"), QStringLiteral("Outlet"), m, QString(), QString());
    const char* const lengthLabels[3][2] = {
        {"Width (X)", "LengthX"}, {"Length (Y)", "LengthY"}, {"Height (Z)", "LengthZ"}};
    for (int axis = 0; axis < 3; ++axis)
        lengths[axis] = new DoubleInput(group, QString::fromLatin1(lengthLabels[axis][0]),
                                        QString::fromLatin1(lengthLabels[axis][1]), m, QString(), QString());
    voxelLength = new DoubleInput(group, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m, QString(),
                                  QStringLiteral("positive"));
    matrixMaterial = new MaterialChooserInput(group, QStringLiteral("Pore / Matrix Material (ID 00)"),
                                              QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    matrixMaterial->setMaterialID(true, 0);
    // Its label and ID are provisional: the ID depends on how many materials the unit cell has, so
    // materialChanged sets both.
    overlapMaterial = new MaterialChooserInput(group, QStringLiteral("Overlap Material"),
                                               QStringLiteral("OverlapMaterial"), false, false, true, true, QString());
    saveTad = new BoolInput(group, QStringLiteral("Save Analytic Geometry File"), QStringLiteral("SaveAsTAD"), QString());
    fileName = new FileInput(group, QString(), QStringLiteral("FileName"), QStringLiteral("tad"), QString(), QString());
    fileName->openMode = 0;

    auto* tabs = new QTabWidget;
    auto* optionsPage = new QWidget;
    auto* options = new QGridLayout(optionsPage);
    // The object list is not part of the group, so it is written and read by its own calls in
    // writeToMap and readFromMap.
    objects = new TadSingleObjectWidget(false, 0);
    tabs->addTab(optionsPage, QStringLiteral("Grid Options"));
    tabs->addTab(objects, QStringLiteral("Objects in Unit Cell"));

    idMode->addToLayout(options, 0, 0);
    rectangular = new QCheckBox(QStringLiteral("Create Rectangular Grid"));
    options->addWidget(rectangular, 1, 0);
    for (int row = 0; row < 3; ++row) {
        basisCaptions[row] = new QLabel(QStringLiteral("Basis Vector %1 [m]").arg(row + 1));
        options->addWidget(basisCaptions[row], 2 + row, 0);
        for (int c = 0; c < 3; ++c) {
            basis[row][c] = new QLineEdit;
            basis[row][c]->setValidator(new QDoubleValidator(basis[row][c]));
            options->addWidget(basis[row][c], 2 + row, 1 + c);
        }
    }

    auto* domainBox = new QGroupBox(QStringLiteral("Domain"));
    auto* domain = new QGridLayout(domainBox);
    const char* const axisNames[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        lengths[axis]->addToLayout(domain, axis, 0);
        domain->addWidget(new QLabel(QStringLiteral("N") + QLatin1String(axisNames[axis])), 3 + axis, 0);
        countSpins[axis] = new QSpinBox;
        countSpins[axis]->setRange(1, 10000);
        countSpins[axis]->setDisabled(true);
        countLabels[axis] = new QLabel;
        countLabels[axis]->setDisabled(true);
        domain->addWidget(countSpins[axis], 3 + axis, 1);
        domain->addWidget(countLabels[axis], 3 + axis, 2);
        cellSpins[axis] = new QSpinBox;
        // QSpinBox clamps what it is given, so a stored cell count of 0 is loaded as 1.
        cellSpins[axis]->setRange(1, 100);
        cellCaptions[axis] = new QLabel(QStringLiteral("Number Cells ") + QLatin1String(axisNames[axis]));
        domain->addWidget(cellSpins[axis], axis, 4);
        domain->addWidget(cellCaptions[axis], axis, 5);
    }
    voxelLength->addToLayout(domain, 6, 0);
    voxelLengthCopy = gridstructures::makeVoxelLengthCopy();
    // Placed in the same cells as the editable voxel length; only one of the two is visible at a
    // time.
    voxelLengthCopy->addToLayout(domain, 6, 0);
    voxelLengthCopy->setGUIMode(Hidden);
    inlet->addToLayout(domain, 3, 4);
    outlet->addToLayout(domain, 4, 4);
    matrixMaterial->addToLayout(domain, 5, 4);
    overlapMaterial->addToLayout(domain, 6, 4);
    options->addWidget(domainBox, 5, 0, 1, 4);

    auto* grid = new QGridLayout;
    // The check box takes three cells, the file input the next three.
    saveTad->addToLayout(grid, 0, 0);
    fileName->addToLayout(grid, 0, 3);
    grid->addWidget(unitBox, 0, 6, Qt::AlignRight);
    grid->addWidget(tabs, 1, 0, 1, 7);

    connect(unitBox, &LengthUnitBox::currentIndexChanged, this, &GridUnitCellDlg::unitsChanged);
    // These inputs convert their own display when the unit changes. The basis edits cannot, so
    // unitsChanged converts them.
    for (DoubleInput* length : {inlet, outlet, lengths[0], lengths[1], lengths[2], voxelLength})
        connect(unitBox, &LengthUnitBox::unitChanged, length, &DoubleInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, objects, &TadSingleObjectWidget::setUnit);
    connect(voxelLength, &DoubleInput::valueChanged, unitBox, &LengthUnitBox::setVoxelLength);
    connect(rectangular, &QCheckBox::stateChanged, this, &GridUnitCellDlg::cubicChanged);
    // The casts give the list a single element type. Of the basis only the diagonal is connected,
    // because domainChanged reads no other component.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(voxelLength), static_cast<QLineEdit*>(lengths[0]),
                            static_cast<QLineEdit*>(lengths[1]), static_cast<QLineEdit*>(lengths[2]),
                            static_cast<QLineEdit*>(inlet), static_cast<QLineEdit*>(outlet), basis[0][0], basis[1][1],
                            basis[2][2]})
        connect(edit, &QLineEdit::textChanged, this, &GridUnitCellDlg::domainChanged);
    for (QSpinBox* spin : cellSpins)
        connect(spin, &QSpinBox::valueChanged, this, &GridUnitCellDlg::domainChanged);
    connect(idMode, &ComboInput::currentIndexChanged, this, &GridUnitCellDlg::materialChanged);
    connect(objects, &TadSingleObjectWidget::materialChanged, this, &GridUnitCellDlg::materialChanged);
    connect(objects, &TadSingleObjectWidget::deleted, this, &GridUnitCellDlg::materialChanged);
    connect(objects, &TadSingleObjectWidget::added, this, &GridUnitCellDlg::materialChanged);
    // MaterialChooserInput overloads this signal, so the wanted form has to be named. The slot
    // takes no argument and reads the materials from the inputs itself.
    connect(matrixMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this, &GridUnitCellDlg::materialChanged);
    connect(overlapMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this, &GridUnitCellDlg::materialChanged);
    return grid;
}

// Converts each basis text through metres, dividing by the old factor and multiplying by the new
// one: 0.1 at a factor of 1000 is 0.0001 m and reads 0.0001 at a factor of 1. The old factor must
// be saved before m_unitFactor is replaced.
void GridUnitCellDlg::unitsChanged()
{
    const double oldFactor = m_unitFactor;
    m_unitIndex = unitBox->currentIndex();
    m_unitFactor = unitBox->getFactor(m_unitIndex);
    for (auto& row : basis)
        for (QLineEdit* edit : row) {
            // A diagonal edit would otherwise call domainChanged while some texts are still in the
            // old unit and m_unitFactor is already the new one. One call at the end does the work.
            const QSignalBlocker block(edit);
            edit->setText(unitCellNumber(edit->text().toDouble() / oldFactor * m_unitFactor));
        }
    for (int row = 0; row < 3; ++row)
        basisCaptions[row]->setText(
            QStringLiteral("Basis Vector %1 [").arg(row + 1) + unitBox->getUnitName(m_unitIndex) + QLatin1Char(']'));
    gridstructures::swapVoxelLengthDisplay(unitBox, voxelLength, voxelLengthCopy);
    domainChanged();
}

// Switches between free basis vectors and a rectangular grid. In rectangular mode only the
// diagonal stays editable, as the cell size per axis, and the domain lengths become results.
void GridUnitCellDlg::cubicChanged()
{
    const bool cubic = rectangular->isChecked();
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            if (c == row)
                continue;
            basis[row][c]->setEnabled(!cubic);
            // The former off-diagonal values are not kept: unchecking the box enables the edits
            // again, but they still show 0.
            if (cubic) {
                const QSignalBlocker block(basis[row][c]);
                basis[row][c]->setText(QStringLiteral("0"));
            }
        }
        basisCaptions[row]->setEnabled(!cubic);
        cellSpins[row]->setVisible(cubic);
        cellCaptions[row]->setVisible(cubic);
        // domainChanged overwrites the lengths in rectangular mode, so typing into them would have
        // no effect.
        lengths[row]->setDisabled(cubic);
    }
    // Inlet and outlet enter the domain height only in rectangular mode, hence they are hidden
    // otherwise.
    for (DoubleInput* input : {inlet, outlet})
        input->setGUIMode(cubic ? Active : Hidden);
    domainChanged();
}

// Derives the voxel counts, and in rectangular mode first the domain lengths. With a factor of
// 1000, a diagonal of 0.1 and 5 cells, the length is 0.1 / 1000 * 5 = 0.0005 m; at a voxel length
// of 0.000001 m that makes 500 voxels, and the label shows 0.5 plus the unit name.
void GridUnitCellDlg::domainChanged()
{
    const double voxel = voxelLength->getValue();
    double values[3] = {lengths[0]->getValue(), lengths[1]->getValue(), lengths[2]->getValue()};
    if (rectangular->isChecked()) {
        for (int axis = 0; axis < 3; ++axis)
            values[axis] = basis[axis][axis]->text().toDouble() / m_unitFactor * cellSpins[axis]->value();
        // Added once to the whole height, not per cell: 2 cells of 0.0001 m with an inlet of
        // 0.00002 m and an outlet of 0.00003 m give 0.00025 m.
        values[2] += inlet->getValue() + outlet->getValue();
        for (int axis = 0; axis < 3; ++axis) {
            // The textChanged signals of the lengths are connected to this method, so an unblocked
            // setValue would call it again from within the loop.
            const QSignalBlocker block(lengths[axis]);
            lengths[axis]->setValue(values[axis]);
        }
    }
    const QString unit = unitBox->getUnitName(m_unitIndex);
    for (int axis = 0; axis < 3; ++axis) {
        // An empty or zero voxel length must not be divided by; the count is then 0.
        const int n = voxel > 0.0 ? roundedCount(values[axis] / voxel) : 0;
        {
            const QSignalBlocker block(countSpins[axis]);
            countSpins[axis]->setValue(n);
        }
        // Shows the length that the whole voxels cover, which can differ from the one entered: if
        // 10.4 voxels are rounded to 10, the label gives the length of 10.
        countLabels[axis]->setText(unitCellNumber(n * voxel * m_unitFactor) + unit);
    }
}

// Collects the materials in a fixed order, matrix first, then one per object row, overlap last,
// and has ConstituentMaterials number them. The IDs come back by position, so with 3 objects
// ids[1] to ids[3] belong to the rows and ids[4] to the overlap.
void GridUnitCellDlg::materialChanged()
{
    std::vector<ConstituentMaterial> list{matrixMaterial->getMaterial()};
    const int count = objects->rowCount();
    for (int row = 0; row < count; ++row)
        list.push_back(objects->getMaterial(row));
    list.push_back(overlapMaterial->getMaterial());
    ConstituentMaterials materials;
    materials.setMaterialIDMode(idMode->getCurrentKey());
    materials.assignMaterialIDs(list);
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    // The indexing below relies on one ID per material. If the sizes differ, the labels stay as
    // they were.
    if (ids.size() != list.size())
        return;
    for (int row = 0; row < count; ++row)
        objects->setMaterialLabel(row, QStringLiteral("Material (ID ") + twoDigitNumber(ids[row + 1]) + QLatin1Char(')'),
                                  ids[row + 1]);
    overlapMaterial->setLabelText(QStringLiteral("Overlap Material (ID ") + twoDigitNumber(ids.back()) +
                                  QLatin1Char(')'));
    overlapMaterial->setMaterialID(true, ids.back());
}

// Stores the basis vectors in metres, whatever unit is displayed, and the unit index beside them,
// so that readFromMap can show them in the same unit again.
bool GridUnitCellDlg::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), m_unitIndex);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    for (int row = 0; row < 3; ++row)
        map.put(QStringLiteral("BasisVector%1").arg(row + 1),
                Vec3<double>(basis[row][0]->text().toDouble() / m_unitFactor,
                             basis[row][1]->text().toDouble() / m_unitFactor,
                             basis[row][2]->text().toDouble() / m_unitFactor));
    map.put(QStringLiteral("CubicGrid"), rectangular->isChecked());
    map.put(QStringLiteral("NumberSymCellsX"), cellSpins[0]->value());
    map.put(QStringLiteral("NumberSymCellsY"), cellSpins[1]->value());
    map.put(QStringLiteral("NumberSymCellsZ"), cellSpins[2]->value());
    group->write(map);
    objects->writeToMap(map);
    return true;
}

bool GridUnitCellDlg::readFromMap(SettingsMap& map)
{
    const int unit = map.getInt(QStringLiteral("Unit"), 0);
    // A stored index outside the unit list falls back to the first unit, so getFactor is not asked
    // for an entry that does not exist.
    m_unitIndex = unit >= 0 && unit < unitBox->count() ? unit : 0;
    m_unitFactor = unitBox->getFactor(m_unitIndex);
    map.getString(QStringLiteral("MaterialMode"));
    bool read = false;
    {
        // The IDs are assigned over all rows once the list is read, not once
        // per added row (rows squared).
        const QSignalBlocker block(objects);
        read = objects->readFromMap(map, message);
    }
    if (!read) {
        // Rows may have been added while the signals of the list were blocked, so their IDs are
        // assigned before giving up. The remaining settings are then left unread, and message
        // holds the reason from the object list.
        materialChanged();
        return false;
    }
    group->read(map);
    // The unit factor may hang on the voxel length just read.
    m_unitFactor = unitBox->getFactor(m_unitIndex);
    for (int row = 0; row < 3; ++row) {
        const Vec3<double> v = map.getVec3(QStringLiteral("BasisVector%1").arg(row + 1));
        for (int c = 0; c < 3; ++c) {
            const QSignalBlocker block(basis[row][c]);
            // The stored vectors are in metres: 0.0001 at a factor of 1000 is shown as 0.1.
            basis[row][c]->setText(unitCellNumber(v[c] * m_unitFactor));
        }
    }
    {
        // cubicChanged must wait until the cell counts are loaded too; it is called once further
        // down.
        const QSignalBlocker block(rectangular);
        rectangular->setChecked(map.getBool(QStringLiteral("CubicGrid")));
    }
    const char* const cellKeys[3] = {"NumberSymCellsX", "NumberSymCellsY", "NumberSymCellsZ"};
    for (int axis = 0; axis < 3; ++axis) {
        const QSignalBlocker block(cellSpins[axis]);
        cellSpins[axis]->setValue(map.getInt(QString::fromLatin1(cellKeys[axis])));
    }
    {
        // The basis edits already show the stored unit; unitsChanged must
        // not convert them once more.
        const QSignalBlocker block(unitBox);
        unitBox->setCurrentIndex(m_unitIndex);
    }
    // The blocker above also swallowed the unit box's own signal, so it is sent by hand; the
    // length inputs and the object list learn the unit from it.
    emit unitBox->unitChanged(unitBox->getUnitName(m_unitIndex), m_unitFactor);
    // m_unitFactor is already the new factor, so old and new are equal here and the basis values
    // stay as they are. The call is needed for the captions and the voxel length display.
    unitsChanged();
    // Called directly so that the enabled and visible states are right even if the check box did
    // not change. It also ends in domainChanged, now that all inputs are loaded.
    cubicChanged();
    materialChanged();
    return true;
}

// Reports the first problem found through message: basis vectors, then domain lengths, then the
// checks of the inputs themselves.
bool GridUnitCellDlg::extraCheck()
{
    for (int row = 0; row < 3; ++row) {
        bool zero = true;
        // A vector fails only if all three components are 0, so (0, 0, 1) passes. Empty edits
        // count as 0. A negative diagonal passes too, but in rectangular mode it makes the X or Y
        // length negative, which the next test rejects.
        for (QLineEdit* edit : basis[row])
            zero = zero && edit->text().toDouble() == 0.0;
        if (zero) {
            message = QStringLiteral("The length of basis-vector %1 must be larger than 0.").arg(row + 1);
            return false;
        }
    }
    for (DoubleInput* length : lengths)
        if (length->getValue() <= 0.0) {
            message = QStringLiteral("The domain lengths must be larger than 0.");
            return false;
        }
    // The inputs' own check keywords (a voxel length above 0, ...) as well.
    return group->check(message);
}

}  // namespace tessaro
