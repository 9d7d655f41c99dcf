/*
 * Keeps lengths in metres in the members while the edits show them multiplied by the factor of the
 * chosen unit. Typing runs a slot that divides by that factor and stores the result; changing the
 * unit rewrites the edits, and both end in updateLengthLabels, which multiplies counts by the
 * active edge length. The constructor restores the unit first, then fills in the structure's
 * values, and sets the domain's unit last. OK passes the new length to the command through the
 * shared settings.
 */
#include "modules/import/dialogs/GeoRevDLG.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/SetVoxelLengthCmd.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/LengthUnitBox.h"
#include "structure/grid/VG.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace tessaro {

namespace {

const QString dialogTitle = QStringLiteral("Reset Voxel Length");

// The validator is a child of the edit and goes with it. It restrains typing only: setText
// bypasses it and unfinished input such as an empty text is possible, so the slots check the
// conversion themselves.
QLineEdit* lengthEdit()
{
    auto* edit = new QLineEdit;
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

}  // namespace

GeoRevDLG::GeoRevDLG(const QString& name, const QString& title)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_name(name)
{
    setWindowTitle(title);
    createButtons();
    // Restores the unit before any length is filled in, so m_factor already fits: 2e-6 m with
    // nanometres stored shows as 2000.
    loadCurrentSettings();

    TS& core = TS::instance();
    const VG* vg = core.getVG();
    if (vg) {
        m_counts = {vg->nx(), vg->ny(), vg->nz()};
        // The boxes are for display. With 12000 voxels along an axis the box shows 10000, while
        // the length is still computed from m_counts.
        for (int axis = 0; axis < 3; ++axis)
            countBoxes[std::size_t(axis)]->setValue(int(m_counts[std::size_t(axis)]));
        m_voxelLength = core.getVoxelLength();
    } else {
        // Shown as the minimum 1, which the lengths then use too.
        for (int axis = 0; axis < 3; ++axis) {
            countBoxes[std::size_t(axis)]->setValue(0);
            m_counts[std::size_t(axis)] = countBoxes[std::size_t(axis)]->value();
        }
        m_voxelLength = 1e-6;
    }
    m_boxelLength = {m_voxelLength, m_voxelLength, m_voxelLength};
    voxelEdit->setText(number(m_factor * m_voxelLength));
    for (QLineEdit* edit : boxelEdits)
        edit->setText(number(m_factor * m_voxelLength));
    voxelsButton->setChecked(true);
    // toggled does not fire when the button was already on.
    useVoxel();

    if (vg) {
        // State 2: no analytic objects, so there is no object domain to show.
        if (core.getTADState() == 2)
            domainGroup->hide();
        else if (const Domain* domain = core.getDomain())
            domainWidget->setDomain(*domain);
    }
    domainWidget->setInputModes(true, true, true, true, true, true);
    // The factor has not changed since the edits were filled, so their numbers stay; the call
    // hands the unit to the domain widget after its domain is set.
    unitsChanged();
}

GeoRevDLG::~GeoRevDLG() = default;

QString GeoRevDLG::commandName()
{
    return m_name;
}

// Creates the widgets without parents; they get one when the returned layout is installed. Rows 2
// to 4 hold the counts, 5 the voxel length, 6 to 8 the boxel lengths and 9 the domain.
QLayout* GeoRevDLG::buildWidgets()
{
    auto* grid = new QGridLayout;
    unitBox = new LengthUnitBox(false, true);
    grid->addWidget(unitBox, 1, 3);

    const char* countNames[3] = {"NX", "NY", "NZ"};
    for (int axis = 0; axis < 3; ++axis) {
        auto* spin = new QSpinBox;
        // The minimum of 1 is what turns the constructor's setValue(0) into a shown 1.
        spin->setRange(1, 10000);
        spin->setEnabled(false);
        countBoxes[std::size_t(axis)] = spin;
        lengthLabels[std::size_t(axis)] = new QLabel;
        grid->addWidget(new QLabel(QLatin1String(countNames[axis])), 2 + axis, 1);
        grid->addWidget(spin, 2 + axis, 2);
        grid->addWidget(lengthLabels[std::size_t(axis)], 2 + axis, 3);
    }

    voxelsButton = new QRadioButton(QStringLiteral("Voxels"));
    boxelsButton = new QRadioButton(QStringLiteral("Boxels"));
    voxelLabel = new QLabel(QStringLiteral("Voxel Length"));
    voxelEdit = lengthEdit();
    voxelUnitLabel = new QLabel;
    grid->addWidget(voxelsButton, 5, 0);
    grid->addWidget(voxelLabel, 5, 1);
    grid->addWidget(voxelEdit, 5, 2);
    grid->addWidget(voxelUnitLabel, 5, 3);

    const char* boxelNames[3] = {"Boxel Length X", "Boxel Length Y", "Boxel Length Z"};
    grid->addWidget(boxelsButton, 6, 0);
    for (int axis = 0; axis < 3; ++axis) {
        const auto i = std::size_t(axis);
        boxelLabels[i] = new QLabel(QLatin1String(boxelNames[axis]));
        boxelEdits[i] = lengthEdit();
        boxelUnitLabels[i] = new QLabel;
        grid->addWidget(boxelLabels[i], 6 + axis, 1);
        grid->addWidget(boxelEdits[i], 6 + axis, 2);
        grid->addWidget(boxelUnitLabels[i], 6 + axis, 3);
    }

    domainGroup = new QGroupBox(QStringLiteral("Domain"));
    auto* domainLayout = new QGridLayout(domainGroup);
    domainWidget = new DomainWidget(true, true);
    domainLayout->addWidget(domainWidget, 0, 0);
    grid->addWidget(domainGroup, 9, 0, 1, 4);

    // Connected only after the widgets exist, since the slots touch nearly the whole set of them.
    connect(unitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &GeoRevDLG::unitsChanged);
    // A switch makes both buttons emit toggled, and the slots ignore its value. The old button is
    // unchecked first, so the slot of the newly chosen one runs last and its enabling stands.
    connect(voxelsButton, &QRadioButton::toggled, this, &GeoRevDLG::useVoxel);
    connect(boxelsButton, &QRadioButton::toggled, this, &GeoRevDLG::useBoxel);
    connect(voxelEdit, &QLineEdit::textChanged, this, &GeoRevDLG::voxelLengthChanged);
    connect(boxelEdits[0], &QLineEdit::textChanged, this, &GeoRevDLG::boxelLengthXChanged);
    connect(boxelEdits[1], &QLineEdit::textChanged, this, &GeoRevDLG::boxelLengthYChanged);
    connect(boxelEdits[2], &QLineEdit::textChanged, this, &GeoRevDLG::boxelLengthZChanged);
    return grid;
}

bool GeoRevDLG::readFromMap(SettingsMap& map)
{
    // An index the box does not have would leave it without a unit.
    const int unit = map.getInt(keys::Unit, 0);
    if (unit >= 0 && unit < unitBox->count())
        unitBox->setCurrentIndex(unit);
    // setCurrentIndex emits nothing when the index stays the same, so the factor is fetched here
    // in any case. While the dialog is being built the edits are still empty and count as 0; the
    // constructor fills them afterwards.
    unitsChanged();
    return true;
}

bool GeoRevDLG::writeToMap(SettingsMap& map)
{
    map.put(keys::Unit, unitBox->currentIndex());
    return true;
}

bool GeoRevDLG::applySettings()
{
    if (m_voxelLength <= 0.0) {
        messageBoxCritical(this, dialogTitle, QStringLiteral("The voxel length has to be positive!"));
        return true;
    }
    if (m_voxelLength == TS::instance().getVoxelLength())
        return true;
    SettingsMap& current = SettingsStore::instance().current;
    // The command takes its value from the settings. The prefix has two levels, and pop(2) removes
    // both again, so later keys do not end up below it. The value is stored in metres whatever
    // unit is shown.
    current.setPrefix(QStringLiteral("Tessaro:SetVoxelLength"));
    current.put(keys::VoxelLength, m_voxelLength);
    current.pop(2);
    SetVoxelLengthCmd cmd;
    // The executor logs the run; a failure is shown here, the dialog closes.
    if (!cmd.execute())
        messageBoxCritical(this, dialogTitle, cmd.getErrorMessage());
    return true;
}

// The boxel lengths keep their values while greyed out, so switching back to them restores the
// lengths they gave.
void GeoRevDLG::useVoxel()
{
    for (QWidget* widget : {static_cast<QWidget*>(voxelLabel), static_cast<QWidget*>(voxelEdit),
                            static_cast<QWidget*>(voxelUnitLabel)})
        widget->setEnabled(true);
    for (int axis = 0; axis < 3; ++axis) {
        const auto i = std::size_t(axis);
        boxelLabels[i]->setEnabled(false);
        boxelEdits[i]->setEnabled(false);
        boxelUnitLabels[i]->setEnabled(false);
    }
    updateLengthLabels();
}

void GeoRevDLG::useBoxel()
{
    for (QWidget* widget : {static_cast<QWidget*>(voxelLabel), static_cast<QWidget*>(voxelEdit),
                            static_cast<QWidget*>(voxelUnitLabel)})
        widget->setEnabled(false);
    for (int axis = 0; axis < 3; ++axis) {
        const auto i = std::size_t(axis);
        boxelLabels[i]->setEnabled(true);
        boxelEdits[i]->setEnabled(true);
        boxelUnitLabels[i]->setEnabled(true);
    }
    updateLengthLabels();
}

void GeoRevDLG::voxelLengthChanged(QString text)
{
    // Typing 0.005 with millimetres chosen stores 0.005 / 1000 = 5e-6 m. The labels follow only
    // valid numbers, so they do not jump to 0 while a number is half typed.
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A text that is no number stores 0, which OK then refuses.
    m_voxelLength = value / m_factor;
    if (ok)
        updateLengthLabels();
}

void GeoRevDLG::boxelLengthXChanged(QString text)
{
    boxelLengthChanged(0, text);
}

void GeoRevDLG::boxelLengthYChanged(QString text)
{
    boxelLengthChanged(1, text);
}

void GeoRevDLG::boxelLengthZChanged(QString text)
{
    boxelLengthChanged(2, text);
}

// Shared by the three axis slots, which exist because textChanged does not say which edit sent it.
// As with the voxel length, a text that is no number stores 0 and leaves the labels alone.
void GeoRevDLG::boxelLengthChanged(int axis, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_boxelLength[std::size_t(axis)] = value / m_factor;
    if (ok)
        updateLengthLabels();
}

void GeoRevDLG::unitsChanged()
{
    // The edits hold the numbers of the unit shown so far.
    const double oldFactor = m_factor;
    const double voxel = voxelEdit->text().toDouble() / oldFactor;
    std::array<double, 3> boxels{};
    for (int axis = 0; axis < 3; ++axis)
        boxels[std::size_t(axis)] = boxelEdits[std::size_t(axis)]->text().toDouble() / oldFactor;

    // Must change after the edits are read and before they are rewritten. setText runs the
    // textChanged slots, which divide by m_factor: from metres to millimetres 2e-06 becomes 0.002,
    // and only the new 1000 turns that back into 2e-6 m.
    m_factor = unitBox->getCurrentFactor();
    const QString unit = unitBox->getCurrentUnitName();
    voxelUnitLabel->setText(unit);
    for (QLabel* label : boxelUnitLabels)
        label->setText(unit);

    voxelEdit->setText(number(voxel * m_factor));
    for (int axis = 0; axis < 3; ++axis)
        boxelEdits[std::size_t(axis)]->setText(number(boxels[std::size_t(axis)] * m_factor));

    domainWidget->setUnit(unit, m_factor);
    // Needed even though the edits have slots: a text that stays equal, such as 0, emits no
    // signal, yet the unit name has changed.
    updateLengthLabels();
}

void GeoRevDLG::updateLengthLabels()
{
    const bool boxels = boxelsButton->isChecked();
    const QString unit = unitBox->getCurrentUnitName();
    for (int axis = 0; axis < 3; ++axis) {
        const auto i = std::size_t(axis);
        // Both lengths are in metres, so the factor is applied once: 4 voxels of 2e-6 m at 1000
        // per metre give 0.008 mm.
        const double edge = boxels ? m_boxelLength[i] : m_voxelLength;
        lengthLabels[i]->setText(number(double(m_counts[i]) * edge * m_factor) + QLatin1Char(' ') + unit);
    }
}

QString GeoRevDLG::number(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace tessaro
