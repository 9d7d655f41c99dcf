/*
 * Collects the stopping criteria, the permitted moves and an optional isolation distance for an
 * overlap removal. The inputs are registered with one InputGroup, which reads, writes and checks
 * them together, while the unit index is stored separately. Four switches decide which dependent
 * inputs are active: signals handle later clicks, and readFromMap sets the same states again after
 * loading. buildWidgets has to run first, because the other methods use the widgets it creates.
 */
#include "gui/objecteditors/dialogs/RemoveTadOverlapDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

RemoveTadOverlapDialog::RemoveTadOverlapDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Remove TAD-Overlap"));
    createButtons();
    loadCurrentSettings();
}

RemoveTadOverlapDialog::~RemoveTadOverlapDialog() = default;

QLayout* RemoveTadOverlapDialog::buildWidgets()
{
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(true, false);
    // The three stopping inputs and the seed are kept in local variables only. After this method
    // they are reached through the group under their settings keys.
    auto* iterations = new UintInput(group, QStringLiteral("Iterations"), QStringLiteral("Iterations"), QString(),
                                     QStringLiteral("The algorithm stops if the given number of iterations is reached."),
                                     QStringLiteral("min1"));
    auto* unchanged = new UintInput(
        group, QStringLiteral("Iterations SVP Unchanged"), QStringLiteral("SVPUnchanged"), QString(),
        QStringLiteral("The algorithm stops if the SVP of the overlap does not change for the given number of "
                       "iterations."),
        QStringLiteral("min1"));
    auto* overlapSvp = new DoubleInput(group, QStringLiteral("Overlap SVP"), QStringLiteral("OverlapSVP"),
                                       QStringLiteral("%"),
                                       QStringLiteral("The algorithm stops if the given SVP of the Overlap is reached."),
                                       QStringLiteral("min0"));
    allowShift = new BoolInput(group, QStringLiteral("Allow Object Shifts"), QStringLiteral("AllowShift"), QString());
    numberOfShifts = new UintInput(group, QStringLiteral("Number of Shifts"), QStringLiteral("NumberOfShifts"),
                                   QString(), QString(), QStringLiteral("min1"));
    // Counted in voxels, so this input is not connected to the unit box, unlike the isolation
    // distance.
    shiftDistance = new UintInput(group, QStringLiteral("Shift Distance"), QStringLiteral("ShiftDistance"),
                                  QStringLiteral("Voxel"), QString(), QStringLiteral("min1"));
    allowRotation = new BoolInput(group, QStringLiteral("Allow Object Rotations"), QStringLiteral("AllowRotation"),
                                  QString());
    numberOfRotations = new UintInput(group, QStringLiteral("Number of Rotations"), QStringLiteral("NumberOfRotations"),
                                      QString(), QString(), QStringLiteral("min1"));
    allowDeformation = new BoolInput(group, QStringLiteral("Allow Fiber Deformations"),
                                     QStringLiteral("AllowDeformation"), QString());
    // The range is written with the separator the input checks understand.
    maximalAngle = new DoubleInput(group, QStringLiteral("Maximal Bending Angle"), QStringLiteral("MaximalAngle"),
                                   degreeSign(),
                                   QStringLiteral("Specifies the maximal angle between two fiber segments."),
                                   QStringLiteral("min0;max90"));
    useIsolationDistance = new BoolInput(group, QStringLiteral("Use Isolation Distance"),
                                         QStringLiteral("UseIsolationDistance"), QString());
    isolationDistance = new DoubleInput(group, QStringLiteral("Isolation Distance"), QStringLiteral("IsolationDistance"),
                                        QStringLiteral("m"), QString(), QString());
    auto* seed = new UintInput(group, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(), QString(),
                               QStringLiteral("min1"));
    // These are the five inputs that a switch turns on or off; the indent sets them apart from the
    // switches above them.
    for (DialogInput* input : std::initializer_list<DialogInput*>{numberOfShifts, shiftDistance, numberOfRotations,
                                                                   maximalAngle, isolationDistance})
        input->indent = 1;

    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 2, Qt::AlignRight);
    auto* stopBox = new QGroupBox(QStringLiteral("Stopping Criterion"));
    auto* stop = new QGridLayout(stopBox);
    iterations->addToLayout(stop, 0, 0);
    unchanged->addToLayout(stop, 1, 0);
    overlapSvp->addToLayout(stop, 2, 0);
    grid->addWidget(stopBox, 1, 0, 1, 3);
    // Row 0 holds the unit box and row 1 the stopping box. The ten inputs that follow take rows 2
    // to 11 in list order, so the order of this list is the order on screen: allowShift is in row
    // 2 and seed in row 11.
    int row = 2;
    for (DialogInput* input : std::initializer_list<DialogInput*>{
             allowShift, numberOfShifts, shiftDistance, allowRotation, numberOfRotations, allowDeformation,
             maximalAngle, useIsolationDistance, isolationDistance, seed})
        input->addToLayout(grid, row++, 0);

    // The three kinds of move are on by default. These calls come before the connections, so they
    // do not reach the slots; readFromMap brings the dependent inputs in line later.
    allowShift->setChecked(true);
    allowRotation->setChecked(true);
    allowDeformation->setChecked(true);
    // The number and the distance of the shifts both follow the one shift switch, and toggled
    // hands its bool straight to the inputs.
    connect(allowShift, &QCheckBox::toggled, numberOfShifts, &UintInput::toggleActiveInactive);
    connect(allowShift, &QCheckBox::toggled, shiftDistance, &UintInput::toggleActiveInactive);
    connect(allowRotation, &QCheckBox::toggled, numberOfRotations, &UintInput::toggleActiveInactive);
    // The two slots without a parameter drop the bool of toggled and ask the switch itself, so
    // readFromMap can call them directly as well.
    connect(allowDeformation, &QCheckBox::toggled, this, &RemoveTadOverlapDialog::maxAngleActive);
    connect(useIsolationDistance, &QCheckBox::toggled, this, &RemoveTadOverlapDialog::useIsoDist);
    // The isolation distance is the only input here that follows the chosen length unit.
    connect(unitBox, &LengthUnitBox::unitChanged, isolationDistance, &DoubleInput::setUnit);
    return grid;
}

void RemoveTadOverlapDialog::maxAngleActive()
{
    // Reads the current state of the switch instead of relying on a signal, so calling it
    // repeatedly gives the same result.
    maximalAngle->setGUIMode(allowDeformation->isChecked() ? Active : Inactive);
}

void RemoveTadOverlapDialog::useIsoDist()
{
    // Works like maxAngleActive: the distance is active exactly when its switch is checked.
    isolationDistance->setGUIMode(useIsolationDistance->isChecked() ? Active : Inactive);
}

bool RemoveTadOverlapDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    // The unit is not part of the group and has its own key. If the key is absent, the current
    // index stays selected.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), unitBox->currentIndex()));
    // A checkbox emits toggled only when its state changes. If the map holds the same value as the
    // default, for example AllowShift true, no signal comes, so the state of each dependent input
    // is set explicitly here. This has to follow the read of the group, which loads the switches.
    numberOfShifts->toggleActiveInactive(allowShift->isChecked());
    shiftDistance->toggleActiveInactive(allowShift->isChecked());
    numberOfRotations->toggleActiveInactive(allowRotation->isChecked());
    maxAngleActive();
    useIsoDist();
    return true;
}

bool RemoveTadOverlapDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

bool RemoveTadOverlapDialog::checkInputs()
{
    // The dialog adds no rule of its own; the limits were given to the inputs in buildWidgets.
    return group->check(message);
}

}  // namespace tessaro
