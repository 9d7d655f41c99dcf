#include "modules/filtration/widgets/SinglePassInput.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/InputGroup.h"
#include "modules/filtration/widgets/RigDiagram.h"
#include "modules/filtration/widgets/RigPlacement.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

SinglePassInput::SinglePassInput(InputGroup* group)
{
    testDust = new DoubleWithUnitInput(QStringLiteral("Test Dust"), QStringLiteral("TestDustConcentration"),
                                       QStringLiteral("g/l"), QString(), QStringLiteral("positive"));
    testDust->setUnits(unitMarkupToText(QStringLiteral("g/m%pow3")), QStringLiteral("1e-3"));
    flowEdit = new QLineEdit;
    filterAreaEdit = new QLineEdit;
    velocity = new QLabel;

    const double u = rigplacement::unitFor(QStringLiteral("Flow Rate"), 0.075);
    setFixedSize(int(200 * u), int(100 * u));
    auto* diagram = new RigDiagram(RigDiagram::SinglePassFlow, this);
    diagram->setGeometry(10, 10, int(165 * u), int(30 * u));
    auto* dustBox = new QWidget;
    testDust->placeInto(dustBox);
    rigplacement::place(this, dustBox, u, 8, 8);
    rigplacement::place(this, new QLabel(QStringLiteral("Flow Rate")), u, 77, 32);
    rigplacement::place(this, flowEdit, u, 77, 36);
    rigplacement::place(this, new QLabel(QStringLiteral("[l/min]")), u, 93, 36);
    rigplacement::place(this, new QLabel(QStringLiteral("Filter Area")), u, 120, 32);
    rigplacement::place(this, filterAreaEdit, u, 120, 36);
    rigplacement::place(this, new QLabel(unitMarkupToText(QStringLiteral("[cm%pow2]"))), u, 136, 36);
    rigplacement::place(this, velocity, u, 120, 42);
    flowEdit->setFixedWidth(int(15 * u));
    filterAreaEdit->setFixedWidth(int(15 * u));

    connect(flowEdit, &QLineEdit::textChanged, this, &SinglePassInput::determineVelocity);
    connect(filterAreaEdit, &QLineEdit::textChanged, this, &SinglePassInput::determineVelocity);
    if (group)
        group->add(this);
}

SinglePassInput::~SinglePassInput() = default;

double SinglePassInput::flowRate() const
{
    return rigplacement::editNumber(flowEdit);
}

double SinglePassInput::filterArea() const
{
    return rigplacement::editNumber(filterAreaEdit);
}

double SinglePassInput::testDustConcentration() const
{
    return testDust->getValue();
}

double SinglePassInput::meanVelocity() const
{
    return flowRate() / filterArea() * 10.0 / 60.0;
}

void SinglePassInput::determineVelocity()
{
    velocity->setText(
        rigplacement::computedText(QStringLiteral("Mean Velocity"), meanVelocity(), QStringLiteral("m/s")));
}

void SinglePassInput::write(SettingsMap& map)
{
    map.put("Type", QStringLiteral("SinglePassConstFlow"));
    testDust->write(map);
    map.put("PumpFlowRate", flowRate());
    map.put("FilterArea", filterArea());
}

void SinglePassInput::read(SettingsMap& map)
{
    testDust->read(map);
    flowEdit->setText(map.getString("PumpFlowRate"));
    filterAreaEdit->setText(map.getString("FilterArea"));
}

bool SinglePassInput::check(QString& message)
{
    return testDust->check(message);
}

void SinglePassInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
