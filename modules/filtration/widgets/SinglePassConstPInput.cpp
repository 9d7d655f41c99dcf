#include "modules/filtration/widgets/SinglePassConstPInput.h"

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

namespace {

DoubleWithUnitInput* makeRigPressureInput(const QString& label, const QString& key)
{
    auto* input = new DoubleWithUnitInput(label, key, QStringLiteral("Pa"), QString(), QStringLiteral("positive"));
    input->setUnits(QStringLiteral("bar;mBar;in H2O;psi"), QStringLiteral("100000;100;248.84;6894.757"));
    return input;
}

}  // namespace

SinglePassConstPInput::SinglePassConstPInput(InputGroup* group)
{
    testDust = new DoubleWithUnitInput(QStringLiteral("Test Dust"), QStringLiteral("TestDustConcentration"),
                                       QStringLiteral("g/l"), QString(), QStringLiteral("positive"));
    testDust->setUnits(unitMarkupToText(QStringLiteral("g/m%pow3")), QStringLiteral("1e-3"));
    fluid = makeRigPressureInput(QStringLiteral("Fluid Pressure"), QStringLiteral("FluidPressure"));
    outlet = makeRigPressureInput(QStringLiteral("Outlet Pressure"), QStringLiteral("OutletPressure"));
    filterAreaEdit = new QLineEdit;
    drop = new QLabel;

    const double u = rigplacement::unitFor(QStringLiteral("Filter Area"), 0.14);
    setFixedSize(int(100 * u), int(55 * u));
    auto* diagram = new RigDiagram(RigDiagram::SinglePassPressure, this);
    diagram->setGeometry(10, 10, int(61 * u), int(30 * u));
    auto* fluidBox = new QWidget;
    fluid->placeInto(fluidBox);
    rigplacement::place(this, fluidBox, u, 2, 8);
    auto* dustBox = new QWidget;
    testDust->placeInto(dustBox);
    rigplacement::place(this, dustBox, u, 2, 17);
    rigplacement::place(this, new QLabel(QStringLiteral("Filter Area")), u, 40, 22);
    rigplacement::place(this, filterAreaEdit, u, 40, 24.4);
    rigplacement::place(this, new QLabel(unitMarkupToText(QStringLiteral("[cm%pow2]"))), u, 48.4, 24.4);
    rigplacement::place(this, drop, u, 40, 28);
    auto* outletBox = new QWidget;
    outlet->placeInto(outletBox);
    rigplacement::place(this, outletBox, u, 61, 12);
    filterAreaEdit->setFixedWidth(int(8 * u));

    // A change of unit rewrites the text, so this also follows unit changes.
    connect(fluid, &QLineEdit::textChanged, this, &SinglePassConstPInput::determinePressureDrop);
    connect(outlet, &QLineEdit::textChanged, this, &SinglePassConstPInput::determinePressureDrop);
    if (group)
        group->add(this);
}

SinglePassConstPInput::~SinglePassConstPInput() = default;

double SinglePassConstPInput::fluidPressure() const
{
    return fluid->getValue();
}

double SinglePassConstPInput::outletPressure() const
{
    return outlet->getValue();
}

double SinglePassConstPInput::testDustConcentration() const
{
    return testDust->getValue();
}

double SinglePassConstPInput::filterArea() const
{
    return rigplacement::editNumber(filterAreaEdit);
}

double SinglePassConstPInput::pressureDrop() const
{
    return fluidPressure() - outletPressure();
}

void SinglePassConstPInput::determinePressureDrop()
{
    drop->setText(rigplacement::computedText(QStringLiteral("Pressure Drop"), pressureDrop(), QStringLiteral("Pa")));
}

void SinglePassConstPInput::write(SettingsMap& map)
{
    map.put("Type", QStringLiteral("SinglePassConstPressure"));
    testDust->write(map);
    fluid->write(map);
    outlet->write(map);
    map.put("FilterArea", filterArea());
}

void SinglePassConstPInput::read(SettingsMap& map)
{
    testDust->read(map);
    fluid->read(map);
    outlet->read(map);
    filterAreaEdit->setText(map.getString("FilterArea"));
}

bool SinglePassConstPInput::check(QString& message)
{
    bool ok = true;
    if (fluidPressure() <= outletPressure()) {
        message += QStringLiteral("Fluid pressure must be larger than outlet pressure.\n");
        ok = false;
    }
    for (DoubleWithUnitInput* input : {testDust, fluid, outlet}) {
        QString text;
        if (!input->check(text)) {
            message += text + QStringLiteral("\n");
            ok = false;
        }
    }
    return ok;
}

void SinglePassConstPInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
