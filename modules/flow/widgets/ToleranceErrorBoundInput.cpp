/*
 * Manages up to three stopping criteria of which at most one should be checked, and optionally a
 * choice of the permeability directions they look at. The criteria live in an inner group, so the
 * outer group sees a single input with several rows. Checking one criterion runs its slot, which
 * unchecks the others and enables the matching combo. All three may be unchecked;
 * isAnyCriterionChecked() lets the owning tab judge that.
 */
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"

#include <QComboBox>
#include <QGridLayout>

namespace tessaro {

namespace {

const char* const errorToolTip =
    "Stops the solver if the relative difference to a predicted permeability, mean velocity or pressure drop\n"
    "within the last 100 iterations is smaller than the given threshold.\n"
    "The stopping criterion predicts a correct solution based on previous iterations and detects oscillatory "
    "behavior.\nApproximates relative error to the correct solution.";
const char* const toleranceToolTip =
    "Stops the solver if the relative change of permeability, mean velocity, pressure drop, conductivity, or "
    "diffusivity\nwithin the last iterations (100 in DurozoZUV and Ramix, 5 in EJ) is smaller than the given "
    "threshold.\nThis is the old stopping criterion and had the name \"Accuracy\" in previous Tessaro versions.";
const char* const lateralToolTip =
    "Flow permeability: The solver considers permeability in flow direction for the stopping criterion only.\n"
    "Flow & tangential permeability: The solver considers permeability in flow & tangential directions for the "
    "stopping criterion.";

}  // namespace

ToleranceErrorBoundInput::ToleranceErrorBoundInput(InputGroup* group, bool lateralChoice, bool errorBound,
                                                   bool residual)
    : m_inner(nullptr)
{
    // With a null group the caller has to place, read and write this input itself.
    if (group)
        group->add(this);
    if (errorBound)
        m_errorBound = new DoubleWithCheckInput(&m_inner, QStringLiteral("Error Bound"),
                                                keys::UseErrorBound, keys::ErrorBound,
                                                QString(), QString::fromUtf8(errorToolTip), QStringLiteral("positive"));
    // Tolerance is created whatever the flags say; the other two pointers may stay null, which is
    // why the helpers below test for null.
    m_tolerance = new DoubleWithCheckInput(&m_inner, QStringLiteral("Tolerance"), keys::UseTolerance, keys::Tolerance,
                                           QString(), QString::fromUtf8(toleranceToolTip),
                                           QStringLiteral("positive"));
    if (residual)
        m_residual = new DoubleWithCheckInput(&m_inner, QStringLiteral("Residual"), keys::UseResidual, keys::Residual,
                                              QString(), QString(),
                                              QStringLiteral("positive"));
    // The tolerance combo exists whenever the choice is offered, the error combo only if there is
    // an error bound as well. Other methods therefore test m_toleranceCombo to learn whether there
    // is a choice.
    if (lateralChoice) {
        m_toleranceCombo = makeCombo();
        m_tolerance->indent = 1;
        if (m_errorBound) {
            m_errorCombo = makeCombo();
            m_errorBound->indent = 1;
            // One setting behind two combos.
            connect(m_errorCombo, &QComboBox::currentIndexChanged, m_toleranceCombo, &QComboBox::setCurrentIndex);
            // The two connections do not loop, because setCurrentIndex() emits only on a change.
            // Moving the error combo from 0 to 1 sets the tolerance combo to 1, which sets the
            // error combo to 1 again, and there it ends.
            connect(m_toleranceCombo, &QComboBox::currentIndexChanged, m_errorCombo, &QComboBox::setCurrentIndex);
        }
    }
    if (m_errorBound)
        connect(m_errorBound, &QCheckBox::toggled, this, &ToleranceErrorBoundInput::useErrorSlot);
    connect(m_tolerance, &QCheckBox::toggled, this, &ToleranceErrorBoundInput::useToleranceSlot);
    if (m_residual)
        connect(m_residual, &QCheckBox::toggled, this, &ToleranceErrorBoundInput::useResidualSlot);
}

ToleranceErrorBoundInput::~ToleranceErrorBoundInput()
{
    // Parts never laid out on a page have no owner but this input.
    for (QComboBox* combo : {m_errorCombo.data(), m_toleranceCombo.data()})
        if (combo && !combo->parentWidget())
            delete combo;
    for (DoubleWithCheckInput* input : {m_errorBound, m_tolerance, m_residual})
        if (input && !input->parentWidget())
            delete input;
}

// The order of the items matters: index 0 is stored as false and index 1 as true under UseLateral.
// The combo starts disabled and is enabled by the slot of its criterion.
QComboBox* ToleranceErrorBoundInput::makeCombo()
{
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("Flow permeability"));
    combo->addItem(QStringLiteral("Flow & tangential permeability"));
    combo->setToolTip(QString::fromUtf8(lateralToolTip));
    combo->setEnabled(false);
    return combo;
}

void ToleranceErrorBoundInput::setChecked(DoubleWithCheckInput* input, bool on)
{
    if (input)
        input->setChecked(on);
}

bool ToleranceErrorBoundInput::isChecked(const DoubleWithCheckInput* input)
{
    return input && input->isChecked();
}

void ToleranceErrorBoundInput::setEnabled(QComboBox* combo, bool on)
{
    if (combo)
        combo->setEnabled(on);
}

// Unchecking the others fires their slots in turn, but those return early when their box is off,
// so there is no endless exchange. With tolerance on, checking the error bound unchecks tolerance,
// whose slot disables its combo, and then the error combo is enabled.
void ToleranceErrorBoundInput::useErrorSlot()
{
    if (isChecked(m_errorBound)) {
        setChecked(m_tolerance, false);
        setChecked(m_residual, false);
        setEnabled(m_errorCombo, true);
        setEnabled(m_toleranceCombo, false);
    } else {
        // Unchecking selects no other criterion in its place.
        setEnabled(m_errorCombo, false);
    }
}

void ToleranceErrorBoundInput::useToleranceSlot()
{
    if (!isChecked(m_tolerance)) {
        setEnabled(m_toleranceCombo, false);
        return;
    }
    setChecked(m_errorBound, false);
    setChecked(m_residual, false);
    // Set directly as well, since an error bound that was already off emits no signal when it is
    // unchecked.
    setEnabled(m_errorCombo, false);
    setEnabled(m_toleranceCombo, true);
}

void ToleranceErrorBoundInput::useResidualSlot()
{
    if (!isChecked(m_residual))
        return;
    setChecked(m_tolerance, false);
    setChecked(m_errorBound, false);
    // The residual has no combo, so neither is left enabled.
    setEnabled(m_errorCombo, false);
    setEnabled(m_toleranceCombo, false);
}

void ToleranceErrorBoundInput::write(SettingsMap& map)
{
    m_inner.write(map);
    // Both combos hold the same index, so one is enough. Without the choice the key is left
    // untouched in the map.
    if (m_toleranceCombo)
        map.put(keys::UseLateral, m_toleranceCombo->currentIndex() != 0);
}

void ToleranceErrorBoundInput::read(SettingsMap& map)
{
    m_inner.read(map);
    const int lateral = map.getBool(keys::UseLateral) ? 1 : 0;
    // Setting both directly does not depend on the signals; the second call finds its index
    // already in place.
    for (QComboBox* combo : {m_errorCombo.data(), m_toleranceCombo.data()})
        if (combo)
            combo->setCurrentIndex(lateral);
    // Values that match the current state emit no signal, so the slot is called once more. If the
    // error bound is checked at this point, it switches the other criteria off, even if the map
    // had them on.
    if (m_errorBound)
        useErrorSlot();
}

// Accepts any state, a missing criterion included, as the owning tab may have other limits that
// stop the solver.
bool ToleranceErrorBoundInput::check(QString&)
{
    return true;
}

void ToleranceErrorBoundInput::addToLayout(QGridLayout* grid, int row, int column)
{
    int r = row;
    for (DoubleWithCheckInput* input : {m_errorBound, m_tolerance, m_residual}) {
        // A missing criterion uses up no row, so the remaining ones close ranks without a gap.
        if (!input)
            continue;
        // Narrows the input to leave column + 2 free for the combo. This applies to the residual
        // too, though it gets none.
        if (m_toleranceCombo)
            input->setColumnSpan(1);
        input->addToLayout(grid, r, column);
        QComboBox* combo = input == m_errorBound ? m_errorCombo.data()
                           : input == m_tolerance ? m_toleranceCombo.data()
                                                  : nullptr;
        if (combo)
            grid->addWidget(combo, r, column + 2);
        ++r;
    }
}

int ToleranceErrorBoundInput::rowCount()
{
    // The 1 stands for tolerance. The sum must equal the rows addToLayout() fills, or the inputs
    // below would overlap or leave a gap: with an error bound and no residual it is 2.
    return 1 + (m_errorBound ? 1 : 0) + (m_residual ? 1 : 0);
}

bool ToleranceErrorBoundInput::isAnyCriterionChecked() const
{
    return isChecked(m_errorBound) || isChecked(m_tolerance) || isChecked(m_residual);
}

// Replaces the indent the constructor may have set; it does not add to it.
void ToleranceErrorBoundInput::setIndent(int level)
{
    for (DoubleWithCheckInput* input : {m_errorBound, m_tolerance, m_residual})
        if (input)
            input->indent = level;
}

}  // namespace tessaro
