/*
 * Offers three ways to prescribe a flow experiment, each a radio button with its own value input,
 * the flow rate having a second one for the area. The buttons decide which word is stored and
 * which inputs are active, while the values pass through the shared input group whatever the
 * choice. User clicks update the inputs through signals; setExperiment() sets the same state
 * directly after reading. The two disable slots let outside conditions rule out a kind and move
 * the choice to one that remains.
 */
#include "modules/flow/widgets/ExperimentBox.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "modules/flow/widgets/RadioChoice.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

ExperimentBox::ExperimentBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Experiment Input / Output"), parent)
    , m_inputs(this)
{
    m_pressureDrop = new QRadioButton(QStringLiteral("Pressure Drop"));
    m_meanVelocity = new QRadioButton(QStringLiteral("Mean Velocity"));
    m_flowRate = new QRadioButton(QStringLiteral("Flow Rate"));

    m_pressure = new DoubleWithUnitInput(&m_inputs, QString(), keys::PressureDifference, QStringLiteral("Pa"),
                                         QStringLiteral("Applied pressure drop from inlet to outlet in flow direction"),
                                         QString());
    // The two lists run in parallel: each factor is the number of base units in one shown unit, so
    // 2 bar stand for 200000 Pa.
    m_pressure->setUnits(QStringLiteral("bar;mBar;in H2O;psi"), QStringLiteral("100000;100;248.84;6894.757"));
    m_velocity = new DoubleWithUnitInput(&m_inputs, QString(), keys::MeanVelocity, QStringLiteral("m/s"),
                                         QStringLiteral("Applied mean velocity in flow direction"), QString());
    m_velocity->addUnit(QStringLiteral("cm/s"), 0.01);
    // One cm/min is 0.01 m per 60 s, hence 1/6000 m/s.
    m_velocity->addUnit(QStringLiteral("cm/min"), 1.0 / 6000.0);
    m_rate = new DoubleWithUnitInput(&m_inputs, QString(), keys::FlowRate, QStringLiteral("l/min"), QString(),
                                     QString());
    m_rate->addUnit(QStringLiteral("l/s"), 60.0);
    // One cubic metre is 1000 l and a minute has 60 s, so 1 m^3/s equals 60000 l/min.
    m_rate->addUnit(unitMarkupToText(QStringLiteral("m%pow3/s")), 60000.0);
    m_area = new DoubleWithUnitInput(&m_inputs, QStringLiteral("on Flow Area "), keys::FlowArea,
                                     unitMarkupToText(QStringLiteral("cm%pow2")), QString(), QString());
    m_area->setUnits(unitMarkupToText(QStringLiteral("m%pow2")), QStringLiteral("1e4"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pressureDrop, 0, 0);
    m_pressure->addToLayout(grid, 0, 1);
    grid->addWidget(m_meanVelocity, 1, 0);
    m_velocity->addToLayout(grid, 1, 1);
    grid->addWidget(m_flowRate, 2, 0);
    m_rate->addToLayout(grid, 2, 1);
    m_area->addToLayout(grid, 2, 4);

    connect(m_pressureDrop, &QRadioButton::toggled, m_pressure, &DoubleWithUnitInput::toggleActiveInactive);
    connect(m_meanVelocity, &QRadioButton::toggled, m_velocity, &DoubleWithUnitInput::toggleActiveInactive);
    connect(m_flowRate, &QRadioButton::toggled, m_rate, &DoubleWithUnitInput::toggleActiveInactive);
    // The flow rate button drives two inputs, since a rate is entered together with the area it
    // passes through.
    connect(m_flowRate, &QRadioButton::toggled, m_area, &DoubleWithUnitInput::toggleActiveInactive);
}

ExperimentBox::~ExperimentBox() = default;

void ExperimentBox::write(SettingsMap& map)
{
    const QString word = radiochoice::checkedWord(
        {{m_pressureDrop, "PressureDrop"}, {m_meanVelocity, "MeanVelocity"}, {m_flowRate, "FlowRate"}});
    // With no button checked the key is not written, so a value already in the map stays. The
    // inputs are written in any case.
    if (!word.isEmpty())
        map.put(keys::ExperimentIO, word);
    m_inputs.write(map);
}

void ExperimentBox::read(SettingsMap& map)
{
    // The kind is set after the values so that the active states set by setExperiment() are the
    // last word.
    m_inputs.read(map);
    setExperiment(map.getString(keys::ExperimentIO));
}

void ExperimentBox::setExperiment(const QString& kind)
{
    radiochoice::select({{m_pressureDrop, "PressureDrop"}, {m_meanVelocity, "MeanVelocity"}, {m_flowRate, "FlowRate"}},
                        kind);
    // toggled() fires only on a change, so a button that keeps its state would not update its
    // input; the modes are therefore set here for all four.
    m_pressure->setGUIMode(m_pressureDrop->isChecked() ? Active : Inactive);
    m_velocity->setGUIMode(m_meanVelocity->isChecked() ? Active : Inactive);
    m_rate->setGUIMode(m_flowRate->isChecked() ? Active : Inactive);
    m_area->setGUIMode(m_flowRate->isChecked() ? Active : Inactive);
}

void ExperimentBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

void ExperimentBox::disablePressureDrop(bool disable)
{
    // The choice moves before the button is disabled, or write() would go on storing
    // "PressureDrop" from a disabled button. Enabling it again does not move the choice back.
    if (disable && m_pressureDrop->isChecked())
        m_meanVelocity->setChecked(true);
    m_pressureDrop->setEnabled(!disable);
    m_pressure->setGUIMode(disable ? Inactive : Active);
}

void ExperimentBox::disableMeanVelocity(bool disable)
{
    // Mean velocity and flow rate are ruled out together, so either one being checked sends the
    // choice to the pressure drop.
    if (disable && (m_meanVelocity->isChecked() || m_flowRate->isChecked()))
        m_pressureDrop->setChecked(true);
    m_meanVelocity->setEnabled(!disable);
    m_flowRate->setEnabled(!disable);
    const Mode mode = disable ? Inactive : Active;
    m_velocity->setGUIMode(mode);
    m_rate->setGUIMode(mode);
    m_area->setGUIMode(mode);
}

}  // namespace tessaro
