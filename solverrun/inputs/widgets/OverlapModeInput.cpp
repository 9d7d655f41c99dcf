/*
 * Offers the overlap modes as radio buttons and turns the ticked one into a key word for the
 * settings. The toggled signals run slots that decide whether the distance row shows the editable
 * field or a fixed text, and some of them pass the change on as a signal. The distance is typed in
 * the display unit and divided by unitFactor on its way to the settings. The removal options are
 * edited in a separate dialog and stay in options until write().
 */
#include "solverrun/inputs/widgets/OverlapModeInput.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "solverrun/inputs/widgets/RemoveOverlapDialog.h"

#include <QDoubleValidator>
#include <QGridLayout>

namespace tessaro {

namespace {

// The order must follow Choice, because the loops below use one index for key word, radio and
// offered flag.
const char* const overlapModeKeyWords[OverlapModeInput::ChoiceCount] = {
    "AllowOverlap", "ProhibitOverlap", "RemoveOverlap", "IsolationDistance", "ProhibitWithExisting", "ForceConnection"};

}  // namespace

OverlapModeInput::OverlapModeInput(InputGroup* group, QObject* parent, bool allow, bool prohibit, bool remove,
                                   bool isolation, bool prohibitWithExisting, bool forceConnection,
                                   bool negativeIsolationAllowed)
    : QObject(parent)
    , offered{allow, prohibit, remove, isolation, prohibitWithExisting, forceConnection}
    , negativeAllowed(negativeIsolationAllowed)
{
    radios[Allow] = new QRadioButton("Allow Object Overlap");
    radios[Prohibit] = new QRadioButton("Prohibit Objects Overlap");
    radios[Remove] = new QRadioButton("Remove Objects Overlap");
    radios[Isolation] = new QRadioButton("Use Isolation Distance [m]: ");
    radios[ProhibitWithExisting] = new QRadioButton("Prohibit Overlap with Current Objects");
    radios[ForceConnection] = new QRadioButton("Enforce Overlap");
    isoEdit = new QLineEdit;
    isoEdit->setValidator(new QDoubleValidator(isoEdit));
    display = new FixedEdit;
    button = new QPushButton("Edit ...");

    // Ticked before the connections are made, so no slot runs and the next two lines set the
    // matching look by hand.
    radios[Allow]->setChecked(true);
    setPartVisible(isoEdit, false);
    display->setText("-");

    radios[Prohibit]->setToolTip(
        "Prohibit overlap of objects during the creation process. May lead to long run-times and works only for high "
        "porosity.\nOne should be very careful to use this without periodic boundary conditions, this leads to "
        "artefacts at the domain boundaries.\nA fiber which is longer than the domain may overlap with itself.");
    const QString removeTip = "Remove overlap after the creation process. Works also for low porosity. It may slightly "
                              "change the statistical properties.\nThis works also in domains which are not "
                              "periodic.\nA fiber which is longer than the domain may overlap with itself.";
    radios[Remove]->setToolTip(removeTip);
    button->setToolTip(removeTip);
    const QString isoTip =
        "Positive value: fibers have the specified distance.\nNegative value: fibers may overlap by the specified value.";
    radios[Isolation]->setToolTip(isoTip);
    isoEdit->setToolTip(isoTip);
    radios[ForceConnection]->setToolTip("All objects are part of one large connected component.");
    radios[ProhibitWithExisting]->setToolTip(
        "Prohibit overlap of the new objects with the objects (structure) currently in memory.");

    connect(radios[Allow], &QRadioButton::toggled, this, &OverlapModeInput::allowActive);
    connect(radios[Prohibit], &QRadioButton::toggled, this, &OverlapModeInput::prohibitActive);
    connect(radios[Remove], &QRadioButton::toggled, this, &OverlapModeInput::removeActive);
    connect(radios[Isolation], &QRadioButton::toggled, this, &OverlapModeInput::isolationActive);
    connect(radios[ProhibitWithExisting], &QRadioButton::toggled, this, &OverlapModeInput::notWithVGActive);
    connect(radios[ForceConnection], &QRadioButton::toggled, this, &OverlapModeInput::forceConActive);
    connect(button, &QPushButton::clicked, this, &OverlapModeInput::showRemoveDialog);
    connect(isoEdit, &QLineEdit::textChanged, this, &OverlapModeInput::isoDistChanged);
    if (group)
        group->add(this);
}

OverlapModeInput::~OverlapModeInput()
{
    for (auto& r : radios)
        deleteUnplacedPart(r);
    deleteUnplacedPart(isoEdit);
    deleteUnplacedPart(display);
    deleteUnplacedPart(button);
}

QLineEdit* OverlapModeInput::displayEdit() const
{
    return display.data();
}

QString OverlapModeInput::getOverlapMode() const
{
    // A ticked radio counts only if its choice is offered. The constructor ticks Allow whatever
    // its flags say, so where allow is false the result is an empty string until setOverlapMode()
    // has ticked an offered one.
    for (int i = 0; i < ChoiceCount; ++i) {
        if (offered[i] && radios[i]->isChecked())
            return overlapModeKeyWords[i];
    }
    return QString();
}

void OverlapModeInput::setOverlapMode(const QString& keyWord)
{
    for (int i = 0; i < ChoiceCount; ++i) {
        if (offered[i] && keyWord == overlapModeKeyWords[i]) {
            // Qt unticks the other radios only if they share a parent widget, which they get from
            // the layout.
            radios[i]->setChecked(true);
            return;
        }
    }
    // An unknown or unoffered key word falls back to the first offered choice: with only prohibit
    // and remove offered, "AllowOverlap" ticks Prohibit.
    for (int i = 0; i < ChoiceCount; ++i) {
        if (offered[i]) {
            radios[i]->setChecked(true);
            return;
        }
    }
}

bool OverlapModeInput::prohibitWithExistingChecked() const
{
    return radios[ProhibitWithExisting]->isChecked();
}

void OverlapModeInput::write(SettingsMap& map)
{
    map.put(keys::OverlapMode, getOverlapMode());
    // unitFactor is the number of display units in one base unit, the reverse of the factors in
    // DoubleWithUnitInput: at 1000, a typed 5 is stored as 0.005.
    if (offered[Isolation])
        map.put(keys::IsolationDistance, isoEdit->text().toDouble() / unitFactor);
    if (offered[Remove])
        options.write(map);
}

void OverlapModeInput::read(SettingsMap& map)
{
    setOverlapMode(map.getString(keys::OverlapMode));
    if (offered[Isolation])
        isoEdit->setText(QString::number(map.getDouble(keys::IsolationDistance) * unitFactor, 'g', 6));
    if (offered[Remove])
        options.read(map, PresentRelease);
    // Text and radio signals come only on a change, so this call makes sure that listeners hear
    // the distance after each read.
    isoDistChanged();
}

bool OverlapModeInput::check(QString& message)
{
    if (offered[Isolation] && !negativeAllowed && isoEdit->text().toDouble() < 0.0) {
        message = "The isolation distance is not allowed to be negative.";
        return false;
    }
    if (offered[Remove])
        return options.check(message);
    return true;
}

void OverlapModeInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(radios[Allow], row, column, 1, 2);
    grid->addWidget(radios[Remove], row + 1, column);
    grid->addWidget(button, row + 1, column + 1);
    grid->addWidget(radios[Prohibit], row + 2, column, 1, 2);
    grid->addWidget(radios[Isolation], row + 3, column);
    grid->addWidget(isoEdit, row + 3, column + 1);
    // Shares its cell with isoEdit; showDisplay() and isolationActive() hide one of the two when
    // they show the other.
    grid->addWidget(display, row + 3, column + 1);
    grid->addWidget(radios[ProhibitWithExisting], row + 4, column, 1, 2);
    grid->addWidget(radios[ForceConnection], row + 5, column, 1, 2);
    for (int i = 0; i < ChoiceCount; ++i) {
        if (!offered[i])
            setPartVisible(radios[i], false);
    }
    if (!offered[Remove])
        setPartVisible(button, false);
    if (!offered[Isolation]) {
        setPartVisible(isoEdit, false);
        setPartVisible(display, false);
    }
    // toggled has not fired for a Remove radio that was never ticked, so the off state is set
    // here. read() belongs after this call, or a Remove choice would end up with a disabled
    // button.
    if (offered[Remove]) {
        button->setEnabled(false);
        emit removeOV(false);
    }
}

void OverlapModeInput::showDisplay(const QString& text)
{
    display->setText(text);
    setPartVisible(display, true);
    setPartVisible(isoEdit, false);
}

void OverlapModeInput::allowActive(bool on)
{
    // The off signal needs no action: the radio that takes over sets the row itself.
    if (on)
        showDisplay("-");
}

void OverlapModeInput::prohibitActive(bool on)
{
    if (on)
        showDisplay("0");
}

void OverlapModeInput::removeActive(bool on)
{
    if (on)
        showDisplay("0");
    // Runs for on and off alike, so leaving the mode disables the button and tells listeners.
    button->setEnabled(on);
    emit removeOV(on);
}

void OverlapModeInput::isolationActive(bool on)
{
    if (on) {
        setPartVisible(isoEdit, true);
        setPartVisible(display, false);
    }
    // Called when switched off too, which sends listeners a distance of 0.
    isoDistChanged();
}

void OverlapModeInput::notWithVGActive(bool on)
{
    if (on)
        showDisplay("-");
    emit notWithVG(on);
}

void OverlapModeInput::forceConActive(bool on)
{
    if (on)
        showDisplay("<=0");
}

void OverlapModeInput::ovWithStrucActive(int state)
{
    setPartVisible(radios[ProhibitWithExisting], state != 0);
}

void OverlapModeInput::setUnit(const QString& unitText, double factor)
{
    radios[Isolation]->setText("Use Isolation Distance [" + unitText + "]: ");
    // Back to the base unit with the old factor, then on with the new one: 0.002 at factor 1
    // becomes 2 at factor 1000.
    isoEdit->setText(QString::number(isoEdit->text().toDouble() / unitFactor * factor, 'g', 6));
    unit = unitText;
    unitFactor = factor;
}

void OverlapModeInput::showRemoveDialog()
{
    // The dialog changes options only when OK is clicked, so its result needs no test here.
    RemoveOverlapDialog dialog(options, unit, unitFactor);
    dialog.exec();
}

void OverlapModeInput::isoDistChanged()
{
    // Modes other than Isolation report 0, whatever the field holds.
    emit isolationDist(radios[Isolation]->isChecked() ? isoEdit->text().toDouble() / unitFactor : 0.0);
}

}  // namespace tessaro
