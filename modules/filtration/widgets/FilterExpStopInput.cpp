/*
 * Builds the stop criteria of a filter experiment as pairs of a switch and a value field, and
 * shows the pairs that fit the experiment type. setExpType stores the type and runs updateInputs,
 * which hides the pair that does not apply and couples each remaining switch to its value. The
 * same type decides which pair is written, read and checked, so it has to be set before those
 * calls. It is not stored in the map here; until setExpType is called with a known name, constant
 * flow applies.
 */
#include "modules/filtration/widgets/FilterExpStopInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QGridLayout>

namespace tessaro {

FilterExpStopInput::FilterExpStopInput(InputGroup* group)
{
    useMaxPressureDropIncrease = new BoolInput(QStringLiteral("Max. pressure drop increase"),
                                               QStringLiteral("UseMaxPressureDropIncrease"), QString());
    useMaxFlowRateDecay =
        new BoolInput(QStringLiteral("Max. flow rate decay"), QStringLiteral("UseMaxFlowRateDecay"), QString());
    useMaxTime = new BoolInput(QStringLiteral("Max. time reached"), QStringLiteral("UseMaxTime"), QString());
    inflowFilled = new BoolInput(QStringLiteral("Inflow region filled"), QStringLiteral("UseFilled"), QString());
    reservoirEmpty =
        new BoolInput(QStringLiteral("Injection reservoir empty"), QStringLiteral("UseEmpty"), QString());
    maxFlowRateDecay = new DoubleInput(QString(), QStringLiteral("MaxFlowRateDecay"), QStringLiteral("%"), QString(),
                                       QStringLiteral("positive;max100"));
    maxPressureDropIncrease = new DoubleWithUnitInput(QString(), QStringLiteral("MaxPressureDropIncrease"),
                                                      QStringLiteral("Pa"), QString(), QStringLiteral("positive"));
    // The two lists pair up by position, and each factor is the number of pascals in one of the
    // unit: 1 psi is 6894.757 Pa, 1 mBar is 100 Pa.
    maxPressureDropIncrease->setUnits(QStringLiteral("bar;mBar;in H2O;psi"),
                                      QStringLiteral("100000;100;248.84;6894.757"));
    maxTime = new DoubleWithUnitInput(QString(), QStringLiteral("MaxTime"), QStringLiteral("s"), QString(),
                                      QStringLiteral("positive"));
    maxTime->addUnit(QStringLiteral("min"), 60.0);

    // Holds all three switch and value pairs, so a pair hidden for the current type still keeps
    // its values in the map. The filled and empty boxes are not members, and write does not touch
    // them either.
    guiGroup = new InputGroup(this, QStringLiteral("GUI"));
    guiGroup->add(useMaxPressureDropIncrease);
    guiGroup->add(maxPressureDropIncrease);
    guiGroup->add(useMaxFlowRateDecay);
    guiGroup->add(maxFlowRateDecay);
    guiGroup->add(useMaxTime);
    guiGroup->add(maxTime);

    auto* grid = new QGridLayout(this);
    useMaxPressureDropIncrease->addToLayout(grid, 0, 0);
    maxPressureDropIncrease->addToLayout(grid, 0, 3);
    useMaxFlowRateDecay->addToLayout(grid, 1, 0);
    maxFlowRateDecay->addToLayout(grid, 1, 3);
    useMaxTime->addToLayout(grid, 2, 0);
    maxTime->addToLayout(grid, 2, 3);
    reservoirEmpty->addToLayout(grid, 3, 0);
    inflowFilled->addToLayout(grid, 4, 0);

    // Has to come before updateInputs, which takes the first mode of each value field from its
    // switch. No toggled connection exists yet, so checking the boxes here does not reach the
    // value fields.
    for (BoolInput* box : {useMaxPressureDropIncrease, useMaxFlowRateDecay, useMaxTime, inflowFilled, reservoirEmpty})
        box->setChecked(true);
    inflowFilled->setGUIMode(Fixed);
    reservoirEmpty->setGUIMode(Fixed);
    updateInputs();
    if (group)
        group->add(this);
}

FilterExpStopInput::~FilterExpStopInput() = default;

// An unknown name leaves expType as it was, but the modes are still applied again, which changes
// nothing in the choice of pair.
void FilterExpStopInput::setExpType(const QString& name)
{
    if (name == QLatin1String("SinglePassConstFlow"))
        expType = 0;
    else if (name == QLatin1String("SinglePassConstPressure"))
        expType = 1;
    else if (name == QLatin1String("MultiPass"))
        expType = 2;
    updateInputs();
}

// Can be called any number of times. It first removes all three connections and then makes only
// those the type needs. Without the removal, every further call would add one more connection and
// the slot would run several times per toggle. A hidden pair stays unconnected, so a change of its
// switch does not reach its hidden value field.
void FilterExpStopInput::updateInputs()
{
    disconnect(useMaxPressureDropIncrease, &QCheckBox::toggled, maxPressureDropIncrease,
               &DoubleWithUnitInput::toggleActiveInactive);
    disconnect(useMaxFlowRateDecay, &QCheckBox::toggled, maxFlowRateDecay, &DoubleInput::toggleActiveInactive);
    disconnect(useMaxTime, &QCheckBox::toggled, maxTime, &DoubleWithUnitInput::toggleActiveInactive);

    // The pressure-drop criterion belongs to the constant-flow rigs, the
    // flow-rate decay to the constant-pressure rig.
    const bool pressureDropCriterion = expType != 1;
    // The connections only react to later toggles, so the mode for the present state of the switch
    // has to be set directly.
    const auto valueMode = [](const BoolInput* on) { return on->isChecked() ? Active : Inactive; };
    if (pressureDropCriterion) {
        useMaxPressureDropIncrease->setGUIMode(Active);
        maxPressureDropIncrease->setGUIMode(valueMode(useMaxPressureDropIncrease));
        connect(useMaxPressureDropIncrease, &QCheckBox::toggled, maxPressureDropIncrease,
                &DoubleWithUnitInput::toggleActiveInactive);
        useMaxFlowRateDecay->setGUIMode(Hidden);
        maxFlowRateDecay->setGUIMode(Hidden);
    } else {
        useMaxPressureDropIncrease->setGUIMode(Hidden);
        maxPressureDropIncrease->setGUIMode(Hidden);
        useMaxFlowRateDecay->setGUIMode(Active);
        maxFlowRateDecay->setGUIMode(valueMode(useMaxFlowRateDecay));
        connect(useMaxFlowRateDecay, &QCheckBox::toggled, maxFlowRateDecay, &DoubleInput::toggleActiveInactive);
    }
    useMaxTime->setGUIMode(Active);
    maxTime->setGUIMode(valueMode(useMaxTime));
    connect(useMaxTime, &QCheckBox::toggled, maxTime, &DoubleWithUnitInput::toggleActiveInactive);
    // Only the multi pass shows the reservoir box, and then as fixed: type 2 gives Fixed, types 0
    // and 1 give Hidden.
    reservoirEmpty->setGUIMode(expType == 2 ? Fixed : Hidden);
    inflowFilled->setGUIMode(Fixed);
}

// Types 0 and 2 share the pressure-drop branch; only type 1 writes the flow-rate decay. readChosen
// and check branch in the same way, and a new type has to be added to all of them and to
// updateInputs.
void FilterExpStopInput::writeChosen(SettingsMap& map)
{
    useMaxTime->write(map);
    maxTime->write(map);
    if (expType == 1) {
        useMaxFlowRateDecay->write(map);
        maxFlowRateDecay->write(map);
    } else {
        useMaxPressureDropIncrease->write(map);
        maxPressureDropIncrease->write(map);
    }
}

void FilterExpStopInput::readChosen(SettingsMap& map)
{
    useMaxTime->read(map);
    maxTime->read(map);
    if (expType == 1) {
        useMaxFlowRateDecay->read(map);
        maxFlowRateDecay->read(map);
    } else {
        useMaxPressureDropIncrease->read(map);
        maxPressureDropIncrease->read(map);
    }
}

void FilterExpStopInput::write(SettingsMap& map)
{
    guiGroup->write(map);
    writeChosen(map);
}

void FilterExpStopInput::read(SettingsMap& map)
{
    // The group comes first and the directly stored values second, so for the time limit and the
    // chosen pair the direct values have the last word. The other pair gets its values from the
    // group alone.
    guiGroup->read(map);
    readChosen(map);
}

// Adds one line to the message for each failing value and goes on after the first failure, so both
// can be reported at once. The hidden pair is not checked.
bool FilterExpStopInput::check(QString& message)
{
    bool ok = true;
    QString text;
    if (!maxTime->check(text)) {
        message += text + QStringLiteral("\n");
        ok = false;
    }
    // Keeps the text of a failed time limit from turning up again in the second line.
    text.clear();
    const bool valueOk = expType == 1 ? maxFlowRateDecay->check(text) : maxPressureDropIncrease->check(text);
    if (!valueOk) {
        message += text + QStringLiteral("\n");
        ok = false;
    }
    return ok;
}

void FilterExpStopInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
