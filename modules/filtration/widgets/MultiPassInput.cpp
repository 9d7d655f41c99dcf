/*
 * Shows the parameters of a multi-pass test as edit fields placed over a drawing of the rig.
 * Changes of the flow rates or the area recompute two labels, the injection flow rate and the mean
 * velocity, which are display only and are not stored. write and read walk the same list of keys
 * and edits; reading fills the edits, whose change signals then refresh the labels.
 */
#include "modules/filtration/widgets/MultiPassInput.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/InputGroup.h"
#include "modules/filtration/widgets/RigDiagram.h"
#include "modules/filtration/widgets/RigPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>
#include <vector>

namespace tessaro {

namespace {

QLineEdit* makeRigEdit(const QString& toolTip)
{
    auto* edit = new QLineEdit;
    edit->setToolTip(toolTip);
    return edit;
}

// Keys in the order they are written, with their edits.
std::vector<std::pair<const char*, QLineEdit*>> multiPassKeys(QLineEdit* injectionVolume, QLineEdit* testVolume,
                                                              QLineEdit* dustMass, QLineEdit* pump,
                                                              QLineEdit* upstream, QLineEdit* area,
                                                              QLineEdit* downstream)
{
    // Some keys differ from the names of the edits: the injection volume is stored as
    // "SuspensionVolume" and the test volume as "ReservoirVolume". The parameters all have the
    // same type, so two swapped arguments would compile and exchange the stored values.
    return {{"SuspensionVolume", injectionVolume}, {"ReservoirVolume", testVolume}, {"ParticleMass", dustMass},
            {"PumpFlowRate", pump},                {"UpstreamOut", upstream},       {"FilterArea", area},
            {"DownstreamOut", downstream}};
}

}  // namespace

MultiPassInput::MultiPassInput(InputGroup* group)
{
    downstream = makeRigEdit(QStringLiteral("Outflow to downstream sampler."));
    upstream = makeRigEdit(QStringLiteral("Outflow to upstream sampler."));
    injectionVolume = makeRigEdit(QStringLiteral("Injection reservoir volume"));
    testVolume = makeRigEdit(QStringLiteral("Test reservoir volume"));
    dustMass = makeRigEdit(QStringLiteral("Dust particle mass"));
    pump = makeRigEdit(QStringLiteral("Pump flow rate"));
    area = makeRigEdit(QStringLiteral("Test filter area"));
    injectionRate = new QLabel;
    injectionRate->setToolTip(
        QStringLiteral("Injection flow rate.\nMatches the sum of the upstream and downstream outflow."));
    velocity = new QLabel;

    // Sizes and positions below are multiples of u, so the fields keep their places relative to
    // each other when u changes.
    const double u = rigplacement::unitFor(QStringLiteral("Test Dust"), 0.22);
    setFixedSize(int(70 * u), int(35 * u));
    rigplacement::place(this, new QLabel(QStringLiteral("Multi Pass Parameters\n[ISO 4548-12]")), u, 1, 1);
    // Created before the fields are placed, because Qt stacks later children above earlier ones
    // and the drawing has to stay behind them.
    auto* diagram = new RigDiagram(RigDiagram::MultiPass, this);
    diagram->setGeometry(10, 10, int(46.5 * u), int(30 * u));
    const QString mlPerMin = QStringLiteral("[ml/min]");
    const QString litres = QStringLiteral("[l]");
    const struct
    {
        // Each part has the position of its edit (a, b) and of its unit label. Edits are 5 units
        // wide, so the upstream edit spans 39 to 44 and its label starts at 44.5.
        QLineEdit* edit;
        QString unit;
        double a, b, unitA, unitB;
    } parts[] = {
        {upstream, mlPerMin, 39, 5, 44.5, 5.18},
        {area, unitMarkupToText(QStringLiteral("[cm%pow2]")), 42, 11, 48, 11.18},
        {downstream, mlPerMin, 39, 22, 44.5, 22.18},
        {injectionVolume, litres, 1.5, 27, 7, 27.18},
        {testVolume, litres, 13, 27, 18.5, 27.18},
        {pump, QStringLiteral("[l/min]"), 25.5, 28, 31, 28.18},
        {dustMass, QStringLiteral("[g]"), 3, 31.5, 8.5, 31.68},
    };
    for (const auto& part : parts) {
        part.edit->setFixedWidth(int(5 * u));
        rigplacement::place(this, part.edit, u, part.a, part.b);
        rigplacement::place(this, new QLabel(part.unit), u, part.unitA, part.unitB);
    }
    rigplacement::place(this, velocity, u, 25, 11);
    rigplacement::place(this, injectionRate, u, 7, 17);
    rigplacement::place(this, new QLabel(QStringLiteral("Test Dust")), u, 3, 30);

    // Each label is connected only to the edits its formula uses: the downstream flow does not
    // enter the velocity, the pump does not enter the injection rate. Both labels stay empty until
    // one of their edits changes.
    connect(upstream, &QLineEdit::textChanged, this, &MultiPassInput::determineInjectionFR);
    connect(downstream, &QLineEdit::textChanged, this, &MultiPassInput::determineInjectionFR);
    connect(upstream, &QLineEdit::textChanged, this, &MultiPassInput::determineVelocity);
    connect(pump, &QLineEdit::textChanged, this, &MultiPassInput::determineVelocity);
    connect(area, &QLineEdit::textChanged, this, &MultiPassInput::determineVelocity);
    if (group)
        group->add(this);
}

MultiPassInput::~MultiPassInput() = default;

double MultiPassInput::downstreamOut() const { return rigplacement::editNumber(downstream); }
double MultiPassInput::upstreamOut() const { return rigplacement::editNumber(upstream); }
double MultiPassInput::suspensionVolume() const { return rigplacement::editNumber(injectionVolume); }
double MultiPassInput::reservoirVolume() const { return rigplacement::editNumber(testVolume); }
double MultiPassInput::particleMass() const { return rigplacement::editNumber(dustMass); }
double MultiPassInput::pumpFlowRate() const { return rigplacement::editNumber(pump); }
double MultiPassInput::filterArea() const { return rigplacement::editNumber(area); }

// The volume drawn off by the two samplers is replaced by the injection, so 100 and 50 ml/min
// outflow need 150 ml/min.
double MultiPassInput::injectionFlowRate() const
{
    return upstreamOut() + downstreamOut();
}

double MultiPassInput::meanVelocity() const
{
    // The upstream sample leaves before the filter and is taken from the pump flow, with 1000
    // turning ml/min into l/min. One l/min per cm^2 is 10 m/min, and 60 leads to m/s. With 6.1
    // l/min, 100 ml/min and 10 cm^2 this is 6 / 10 * 10 / 60 = 0.1 m/s. An area of zero gives
    // infinity or NaN, which goes on to the label text.
    return (pumpFlowRate() - upstreamOut() / 1000.0) / filterArea() * 10.0 / 60.0;
}

void MultiPassInput::determineInjectionFR()
{
    injectionRate->setText(QStringLiteral("%1 %2").arg(injectionFlowRate(), 0, 'g').arg(QStringLiteral("[ml/min]")));
}

void MultiPassInput::determineVelocity()
{
    velocity->setText(
        rigplacement::computedText(QStringLiteral("Mean Velocity"), meanVelocity(), QStringLiteral("m/s")));
}

void MultiPassInput::write(SettingsMap& map)
{
    // The type is a constant here, as this input has no choice of its own, and read does not look
    // at it.
    map.put("Type", QStringLiteral("MultiPass"));
    // Values are stored as numbers in the units shown beside the edits, without conversion.
    for (const auto& [key, edit] :
         multiPassKeys(injectionVolume, testVolume, dustMass, pump, upstream, area, downstream))
        map.put(key, rigplacement::editNumber(edit));
}

void MultiPassInput::read(SettingsMap& map)
{
    // The stored text goes into the edits as it is. The labels are recomputed after each changed
    // edit, so they may mix old and new values until the last key is read.
    for (const auto& [key, edit] :
         multiPassKeys(injectionVolume, testVolume, dustMass, pump, upstream, area, downstream))
        edit->setText(map.getString(key));
}

// Accepts every input without looking at the fields and leaves the message untouched.
bool MultiPassInput::check(QString&)
{
    return true;
}

void MultiPassInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
