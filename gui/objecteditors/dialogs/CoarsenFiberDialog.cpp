/*
 * Edits three thresholds for coarsening curved fibers, each with a check box that switches it on.
 * Only the length has a unit: thresholdLength keeps it in metres, while the field shows it
 * multiplied by unitFactor. The angle and torsion fields are in degrees and are not scaled.
 * Loading sets the fields and then runs the same slots that user actions trigger, so labels and
 * enabled states follow from one place.
 */
#include "gui/objecteditors/dialogs/CoarsenFiberDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tessaro {

namespace {

// The dialog's own units: "m", "mm", "µm"; any other index is metres.
double coarsenFactor(int index)
{
    // Units per metre, so a length in metres is multiplied for display and a shown one divided for
    // storing.
    return index == 1 ? 1000.0 : index == 2 ? 1e6 : 1.0;
}

// The indexes must agree with coarsenFactor and with the order in which unitBox is filled.
QString coarsenUnitText(int index)
{
    return index == 1 ? QStringLiteral("mm") : index == 2 ? QString(QChar(0x00B5)) + QLatin1Char('m')
                                                           : QStringLiteral("m");
}

// Text that is not a number, such as an empty field, counts as 0.
double editNumber(const QLineEdit* edit)
{
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok ? v : 0.0;
}

// Six significant digits, so 0.00012345678 shows as 0.000123457.
QString shown(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

CoarsenFiberDialog::CoarsenFiberDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Coarsen Curved Fibers"));
    createButtons();
    loadCurrentSettings();
}

CoarsenFiberDialog::~CoarsenFiberDialog() = default;

QLayout* CoarsenFiberDialog::buildWidgets()
{
    unitBox = new QComboBox;
    unitBox->addItems({coarsenUnitText(0), coarsenUnitText(1), coarsenUnitText(2)});
    unitBox->setCurrentIndex(0);
    useAngle = new QCheckBox(QStringLiteral("Threshold Angle"));
    useTorsion = new QCheckBox(QStringLiteral("Threshold Torsion"));
    useLength = new QCheckBox(QStringLiteral("Threshold Length"));
    // Pointers to the member pointers, so that the loop can create each field and store it in its
    // member.
    QLineEdit** edits[3] = {&angle, &torsion, &length};
    for (QLineEdit** edit : edits) {
        *edit = new QLineEdit;
        (*edit)->setValidator(new QDoubleValidator(*edit));
    }
    angleUnit = new QLabel(degreeSign());
    torsionUnit = new QLabel(degreeSign());
    lengthUnit = new QLabel(coarsenUnitText(0));
    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 2, Qt::AlignRight);
    grid->addWidget(useAngle, 1, 0);
    grid->addWidget(angle, 1, 1);
    grid->addWidget(angleUnit, 1, 2);
    grid->addWidget(useTorsion, 2, 0);
    grid->addWidget(torsion, 2, 1);
    grid->addWidget(torsionUnit, 2, 2);
    grid->addWidget(useLength, 3, 0);
    grid->addWidget(length, 3, 1);
    grid->addWidget(lengthUnit, 3, 2);
    connect(unitBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &CoarsenFiberDialog::unitsChanged);
    connect(useAngle, &QCheckBox::toggled, this, &CoarsenFiberDialog::useThAngleChanged);
    connect(useTorsion, &QCheckBox::toggled, this, &CoarsenFiberDialog::useThTorsionChanged);
    connect(useLength, &QCheckBox::toggled, this, &CoarsenFiberDialog::useThLengthChanged);
    return grid;
}

void CoarsenFiberDialog::unitsChanged()
{
    // Must run before unitFactor changes, as the text is still in the old unit. Going from mm to
    // µm, a shown 2 becomes 2 / 1000 = 0.002 m and then 0.002 * 1e6 = 2000.
    thresholdLength = editNumber(length) / unitFactor;
    unitIndex = unitBox->currentIndex();
    unitFactor = coarsenFactor(unitIndex);
    lengthUnit->setText(coarsenUnitText(unitIndex));
    length->setText(shown(thresholdLength * unitFactor));
}

// Only greys out the field and its unit; the number stays and is still written by writeToMap.
void CoarsenFiberDialog::useThAngleChanged(bool on)
{
    angle->setEnabled(on);
    angleUnit->setEnabled(on);
}

void CoarsenFiberDialog::useThTorsionChanged(bool on)
{
    torsion->setEnabled(on);
    torsionUnit->setEnabled(on);
}

void CoarsenFiberDialog::useThLengthChanged(bool on)
{
    length->setEnabled(on);
    lengthUnit->setEnabled(on);
}

bool CoarsenFiberDialog::readFromMap(SettingsMap& map)
{
    const int unit = map.getInt(QStringLiteral("Unit"), 0);
    {
        // Without the block, unitsChanged would run in the middle of loading and rescale the
        // previous length.
        const QSignalBlocker blocked(unitBox);
        unitBox->setCurrentIndex(unit >= 0 && unit <= 2 ? unit : 0);
    }
    unitIndex = unit;
    unitFactor = coarsenFactor(unit);
    angle->setText(shown(map.getDouble(QStringLiteral("ThresholdAngle"), 0.0)));
    torsion->setText(shown(map.getDouble(QStringLiteral("ThresholdTorsion"), 0.0)));
    thresholdLength = map.getDouble(QStringLiteral("ThresholdLength"), 0.0);
    length->setText(shown(thresholdLength * unitFactor));
    // Written as 1 or 0 and as true or false; both read as switches.
    useAngle->setChecked(map.getBool(QStringLiteral("UseThresholdAngle"), false));
    useTorsion->setChecked(map.getBool(QStringLiteral("UseThresholdTorsion"), false));
    useLength->setChecked(map.getBool(QStringLiteral("UseThresholdLength"), false));
    // Sets the unit label and takes unitIndex from the box, so a stored unit of 7, for which the
    // box falls back to 0, ends up as 0 here too. The factor is already current, so the length
    // keeps its scale.
    unitsChanged();
    // toggled is emitted only when a box changes. An unchecked box that is loaded as unchecked
    // would leave its field enabled, hence the three direct calls.
    useThAngleChanged(useAngle->isChecked());
    useThTorsionChanged(useTorsion->isChecked());
    useThLengthChanged(useLength->isChecked());
    return true;
}

bool CoarsenFiberDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitIndex);
    // The thresholds are written even when their switches are off, so reading the map back
    // restores the numbers.
    map.put(QStringLiteral("ThresholdAngle"), editNumber(angle));
    map.put(QStringLiteral("ThresholdTorsion"), editNumber(torsion));
    // Taken from the field, because typing does not update thresholdLength; only unitsChanged and
    // readFromMap do.
    map.put(QStringLiteral("ThresholdLength"), editNumber(length) / unitFactor);
    map.put(QStringLiteral("UseThresholdAngle"), useAngle->isChecked() ? 1 : 0);
    map.put(QStringLiteral("UseThresholdTorsion"), useTorsion->isChecked());
    map.put(QStringLiteral("UseThresholdLength"), useLength->isChecked());
    return true;
}

}  // namespace tessaro
