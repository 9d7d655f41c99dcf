/*
 * Builds the page that selects the solver's output and moves its state to and from a settings map.
 * The field check boxes sit in one vector whose positions match the key table, and reading and
 * writing walk both in step. The mode given at construction decides which of the two
 * mode-dependent parts is laid out visibly and which keys are used. The volume fields of the
 * deformed geometry depend on the geometry switch, and their last choice is remembered while that
 * switch is off.
 */
#include "modules/elasticity/widgets/OutputInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/InputGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

namespace tessaro {

namespace {

// Keys of the field boxes, in the order they are written.
const char* const kFieldKeys[] = {
    "DisplacementEnabledU", "DisplacementEnabledV", "DisplacementEnabledW", "StressEnabledXX",
    "StressEnabledYY",      "StressEnabledZZ",      "StressEnabledYZ",      "StressEnabledXZ",
    "StressEnabledXY",      "StressEnabledVonMises", "StrainEnabledXX",     "StrainEnabledYY",
    "StrainEnabledZZ",      "StrainEnabledYZ",      "StrainEnabledXZ",      "StrainEnabledXY",
    "StrainEnabledVonMises", "StateVariables"};

}  // namespace

// The widgets of both modes are created in either case, so the accessors never return null. The
// mode only decides what addToLayout hides and which keys read and write use.
OutputInput::OutputInput(InputGroup* group, QWidget* parent, bool largeDeformation)
    : QObject(parent)
    , m_largeDeformation(largeDeformation)
{
    m_deformedBox = new QGroupBox(QStringLiteral("Deformed Geometry"), parent);
    m_writeDeformedGeometry =
        new BoolInput(QStringLiteral("Write Deformed Geometry"), QStringLiteral("WriteDeformedGeometry"), QString());
    m_writeDeformedField =
        new BoolInput(QStringLiteral("Write Volume Fields for Deformed Geometry"), QStringLiteral("WriteDeformedField"),
                      QStringLiteral("Writes the result fields (*.zur) also for the deformed geometry."));
    auto* deformedGrid = new QGridLayout(m_deformedBox);
    m_writeDeformedGeometry->addToLayout(deformedGrid, 0, 0);
    m_writeDeformedField->addToLayout(deformedGrid, 1, 0);

    m_fieldBox = new QGroupBox(QStringLiteral("Write Volume Field"), parent);
    m_checkAll = new QPushButton(QStringLiteral("check all"), m_fieldBox);
    m_uncheckAll = new QPushButton(QStringLiteral("uncheck all"), m_fieldBox);
    m_displacementBox = new QGroupBox(QStringLiteral("Displacement"), m_fieldBox);
    m_stressBox = new QGroupBox(QStringLiteral("Stress"), m_fieldBox);
    m_strainBox = new QGroupBox(QStringLiteral("Strain"), m_fieldBox);
    auto* displacementGrid = new QGridLayout(m_displacementBox);
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString(QChar('X' + i)), m_displacementBox);
        displacementGrid->addWidget(box, 0, i);
        // The order of these calls is the link to kFieldKeys: captions X, Y, Z take positions 0 to
        // 2, the U, V and W keys. A box added elsewhere would shift the keys of all boxes after
        // it.
        m_fieldBoxes.push_back(box);
    }
    const QString components[] = {QStringLiteral("XX"), QStringLiteral("YY"), QStringLiteral("ZZ"),
                                  QStringLiteral("YZ"), QStringLiteral("XZ"), QStringLiteral("XY"),
                                  QStringLiteral("Von Mises")};
    // Stress has to come before strain: its seven boxes take positions 3 to 9, those of strain 10
    // to 16.
    for (QGroupBox* tensorBox : {m_stressBox, m_strainBox}) {
        auto* grid = new QGridLayout(tensorBox);
        for (int i = 0; i < 7; ++i) {
            auto* box = new QCheckBox(components[i], tensorBox);
            // The normal components fill the first row, the shear components and von Mises the
            // second: i = 6 lands in row 1, column 3.
            grid->addWidget(box, i < 3 ? 0 : 1, i < 3 ? i : i - 3);
            m_fieldBoxes.push_back(box);
        }
    }
    auto* state = new QCheckBox(QStringLiteral("UMAT State Variables"), m_fieldBox);
    // Last position, 17, matching the last key.
    m_fieldBoxes.push_back(state);
    auto* fieldGrid = new QGridLayout(m_fieldBox);
    // Spans two rows so that the two buttons fit beside it, one above the other, in column 3.
    fieldGrid->addWidget(m_displacementBox, 0, 0, 2, 3);
    fieldGrid->addWidget(m_checkAll, 0, 3);
    fieldGrid->addWidget(m_uncheckAll, 1, 3);
    fieldGrid->addWidget(m_stressBox, 2, 0, 1, 4);
    fieldGrid->addWidget(m_strainBox, 3, 0, 1, 4);
    fieldGrid->addWidget(state, 4, 0, 1, 4);

    m_exportVtk = new QCheckBox(QStringLiteral("Export VTK File"), parent);
    m_discardFiles = new QCheckBox(QStringLiteral("Discard PDE Solver Files"), parent);
    m_discardFiles->setToolTip(QStringLiteral("Choose this option to save hard disk space:\n"
                                              "All log files, flow fields etc are removed after the run.\n"
                                              "Only the Tessaro result file is stored.\n"
                                              "This disables the 3D Visualisation of the results."));

    connect(m_checkAll, &QPushButton::clicked, this, &OutputInput::checkAll);
    connect(m_uncheckAll, &QPushButton::clicked, this, &OutputInput::uncheckAll);
    // The signal comes with each change of state, also one made by read, which therefore has to
    // put the dependent box right afterwards.
    connect(m_writeDeformedGeometry, &QCheckBox::toggled, this, &OutputInput::writeDefChanged);
    // Without a group the input still works, but its owner has to call read and write itself.
    if (group)
        group->add(this);
}

OutputInput::~OutputInput() = default;

// Takes four rows starting at the given one and lets the row below them absorb the spare height.
void OutputInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_deformedBox, row, column, 1, 3);
    grid->addWidget(m_fieldBox, row + 1, column, 1, 3);
    grid->addWidget(m_exportVtk, row + 2, column, 1, 3);
    grid->addWidget(m_discardFiles, row + 3, column, 1, 3);
    grid->setRowStretch(row + 4, 1);
    if (m_largeDeformation)
        m_discardFiles->hide();
    else
        m_deformedBox->hide();
}

void OutputInput::write(SettingsMap& map)
{
    for (std::size_t i = 0; i < m_fieldBoxes.size(); ++i)
        map.put(QString::fromLatin1(kFieldKeys[i]), m_fieldBoxes[i]->isChecked(), QString());
    map.put(QStringLiteral("PrintVtkFile"), m_exportVtk->isChecked(), QString());
    if (m_largeDeformation) {
        m_writeDeformedGeometry->write(map);
        m_writeDeformedField->write(map);
    } else {
        // Each mode writes only its own keys, so a map filled by one mode lacks those of the
        // other.
        map.put(QStringLiteral("DiscardTemporaryFiles"), m_discardFiles->isChecked(), QString());
    }
}

void OutputInput::read(SettingsMap& map)
{
    for (std::size_t i = 0; i < m_fieldBoxes.size(); ++i)
        m_fieldBoxes[i]->setChecked(map.getBool(QString::fromLatin1(kFieldKeys[i])));
    m_exportVtk->setChecked(map.getBool(QStringLiteral("PrintVtkFile")));
    if (m_largeDeformation) {
        // The geometry is read first: if it toggles, writeDefChanged changes the field box, and
        // the next read then replaces that with the stored value.
        m_writeDeformedGeometry->read(map);
        m_writeDeformedField->read(map);
    } else {
        m_discardFiles->setChecked(map.getBool(QStringLiteral("DiscardTemporaryFiles")));
    }
    // Must follow both reads and precede the unchecking below. For geometry off and field on in
    // the map, the box ends unchecked, but true is remembered and returns once the geometry is
    // switched on.
    m_rememberedDeformedField = m_writeDeformedField->isChecked();
    if (m_writeDeformedGeometry->isChecked()) {
        m_writeDeformedField->setGUIMode(Active);
    } else {
        m_writeDeformedField->setChecked(false);
        m_writeDeformedField->setGUIMode(Inactive);
    }
}

// Covers the field boxes only; the VTK export, the discarding and the deformed-geometry switches
// stay as they are.
void OutputInput::checkAll()
{
    for (QCheckBox* box : m_fieldBoxes)
        box->setChecked(true);
}

void OutputInput::uncheckAll()
{
    for (QCheckBox* box : m_fieldBoxes)
        box->setChecked(false);
}

void OutputInput::writeDefChanged(bool on)
{
    if (on) {
        m_writeDeformedField->setGUIMode(Active);
        m_writeDeformedField->setChecked(m_rememberedDeformedField);
    } else {
        // Remember before unchecking, or the choice would be lost. As toggled comes only on a real
        // change, a second switching off does not replace it with false.
        m_rememberedDeformedField = m_writeDeformedField->isChecked();
        m_writeDeformedField->setGUIMode(Inactive);
        m_writeDeformedField->setChecked(false);
    }
}

}  // namespace tessaro
