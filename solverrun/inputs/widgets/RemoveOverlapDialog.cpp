/*
 * Lets the user edit a set of removal options and hands them back only on OK. buildWidgets() makes
 * the fields and links the check boxes to the fields that depend on them. The constructor fills
 * the fields from the options and sets which ones are active, and clickedOk() copies them all back
 * before it closes the dialog. No settings map is involved here; the options object carries the
 * values both ways.
 */
#include "solverrun/inputs/widgets/RemoveOverlapDialog.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/UintInput.h"

#include <QGridLayout>
#include <QGroupBox>

#include <initializer_list>

namespace tessaro {

RemoveOverlapDialog::RemoveOverlapDialog(RemoveOverlapOptions& options, const QString& unit, double factor)
    : TSDialog(nullptr, Qt::WindowFlags(), false, false)
    , m_options(options)
    , m_unit(unit)
    , m_factor(factor)
{
    setWindowTitle("Remove Overlap Options");
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);

    // buildWidgets() must have run before this line, as it creates the fields. It uses m_unit and
    // m_factor, so both have to be set in the initializer list.
    iterations->setValue(options.Iterations);
    svpUnchanged->setValue(options.SVPUnchanged);
    overlapSVP->setValue(options.OverlapSVP);
    allowShift->setChecked(options.AllowShift);
    numberOfShifts->setValue(options.NumberOfShifts);
    shiftDistance->setValue(options.ShiftDistance);
    allowRotation->setChecked(options.AllowRotation);
    numberOfRotations->setValue(options.NumberOfRotations);
    allowDeformation->setChecked(options.AllowDeformation);
    maximalAngle->setValue(options.MaximalAngle);
    useIsolationDistance->setChecked(options.UseIsolationDistance);
    // Passed as stored; the field got its unit and factor in buildWidgets().
    isolationDistance->setValue(options.IsolationDistance);
    // setChecked() emits no toggled when the box already has that state, so the dependent fields
    // get their mode here by hand.
    numberOfShifts->setGUIMode(options.AllowShift ? Active : Inactive);
    shiftDistance->setGUIMode(options.AllowShift ? Active : Inactive);
    numberOfRotations->setGUIMode(options.AllowRotation ? Active : Inactive);
    maxAngleActive();
    useIsoDist();
}

QLayout* RemoveOverlapDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* box = new QGroupBox("Stopping Criterion");
    auto* boxGrid = new QGridLayout(box);
    iterations = new UintInput("Iterations", "", "", "The algorithm stops if the given number of iterations is reached.",
                               "min1");
    svpUnchanged = new UintInput("Iterations SVP Unchanged", "", "",
                                 "The algorithm stops if the SVP of the overlap does not change for the given number "
                                 "of iterations.",
                                 "min1");
    overlapSVP = new DoubleInput("Overlap SVP", "", "%",
                                 "The algorithm stops if the given SVP of the Overlap is reached.\nIf such a structure "
                                 "is sufficient this option might reduce the run-time significantly.\nIf one uses an "
                                 "isolation distance larger than zero the overlap inludes the isolation distance.",
                                 "min0");
    iterations->addToLayout(boxGrid, 0, 0);
    svpUnchanged->addToLayout(boxGrid, 1, 0);
    overlapSVP->addToLayout(boxGrid, 2, 0);
    grid->addWidget(box, 0, 0, 1, 3);

    allowShift = new BoolInput("Allow Object Shifts", "", "");
    numberOfShifts = new UintInput("Number of Shifts", "", "", "", "");
    shiftDistance = new UintInput("Shift Distance", "", "Voxel", "", "");
    allowRotation = new BoolInput("Allow Object Rotations", "", "");
    numberOfRotations = new UintInput("Number of Rotations", "", "", "", "");
    allowDeformation = new BoolInput("Allow Fiber Deformations", "", "");
    maximalAngle = new DoubleInput("Maximal Bending Angle", "", QString(QChar(0x00B0)),
                                   "Specifies the maximal angle between two fiber segments.", "");
    const QString isoTip = "Tries to reach a certain isolation distance between the objects.";
    useIsolationDistance = new BoolInput("Use Isolation Distance", "", isoTip);
    isolationDistance = new DoubleInput("Isolation Distance", "", m_unit, isoTip, "");
    isolationDistance->setUnit(m_unit, m_factor);
    // The element type is spelled out because the list mixes UintInput and DoubleInput pointers,
    // from which no common type is deduced.
    for (DialogInput* indented : std::initializer_list<DialogInput*>{numberOfShifts, shiftDistance,
                                                                    numberOfRotations, maximalAngle,
                                                                    isolationDistance})
        indented->indent = 1;
    DialogInput* const rows[] = {allowShift, numberOfShifts, shiftDistance, allowRotation, numberOfRotations,
                                 allowDeformation, maximalAngle, useIsolationDistance, isolationDistance};
    // Row 0 holds the group box, so the nine inputs go to rows 1 to 9; the bound has to match the
    // length of rows.
    for (int i = 0; i < 9; ++i)
        rows[i]->addToLayout(grid, i + 1, 0);

    // Shift and rotation boxes pass their state straight to the fields; the last two boxes go
    // through slots that the constructor also calls.
    connect(allowShift, &QCheckBox::toggled, numberOfShifts, &UintInput::toggleActiveInactive);
    connect(allowShift, &QCheckBox::toggled, shiftDistance, &UintInput::toggleActiveInactive);
    connect(allowRotation, &QCheckBox::toggled, numberOfRotations, &UintInput::toggleActiveInactive);
    connect(allowDeformation, &QCheckBox::toggled, this, &RemoveOverlapDialog::maxAngleActive);
    connect(useIsolationDistance, &QCheckBox::toggled, this, &RemoveOverlapDialog::useIsoDist);
    // The grid has no parent yet; it and the widgets in it get an owner once it is installed on a
    // widget.
    return grid;
}

void RemoveOverlapDialog::maxAngleActive()
{
    // Reads the box instead of taking the signal's argument, so the constructor can call it too.
    maximalAngle->setGUIMode(allowDeformation->isChecked() ? Active : Inactive);
}

void RemoveOverlapDialog::useIsoDist()
{
    isolationDistance->setGUIMode(useIsolationDistance->isChecked() ? Active : Inactive);
}

void RemoveOverlapDialog::clickedOk()
{
    // Nothing is written before OK, so leaving the dialog any other way keeps the old options.
    m_options.Iterations = iterations->value();
    m_options.SVPUnchanged = svpUnchanged->value();
    m_options.OverlapSVP = overlapSVP->getValue();
    m_options.AllowShift = allowShift->isChecked();
    // Stored even when shifts are off, so the number is there again when the box is next ticked.
    m_options.NumberOfShifts = numberOfShifts->value();
    m_options.ShiftDistance = shiftDistance->value();
    m_options.AllowRotation = allowRotation->isChecked();
    m_options.NumberOfRotations = numberOfRotations->value();
    m_options.AllowDeformation = allowDeformation->isChecked();
    m_options.MaximalAngle = maximalAngle->getValue();
    m_options.UseIsolationDistance = useIsolationDistance->isChecked();
    m_options.IsolationDistance = isolationDistance->getValue();
    // accept() ends exec(), after which the caller goes on with the options, so the copying comes
    // first.
    accept();
}

}  // namespace tessaro
