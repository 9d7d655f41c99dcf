/*
 * Couples a checkbox with a surface charge input: the charge shows only while the box is ticked,
 * and listeners learn the box's state through derozuvChanged.
 */
#include "modules/filtration/widgets/FilterDErozuvInput.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QGridLayout>

namespace tessaro {

FilterDErozuvInput::FilterDErozuvInput(QObject* parent, bool forParticles)
    : InputGroup(parent)
{
    useDErozuv = new BoolInput(this, QStringLiteral("Include Electrostatic Effects"), QStringLiteral("UseDErozuv"),
                               QString());
    // Only the label differs. Both uses share the same keys, so a filter and a particle instance
    // need separate map levels.
    const QString label = forParticles ? QStringLiteral("Surface Charge") : QStringLiteral("Filter Surface Charge");
    charge = new DoubleInput(this, label, QStringLiteral("ElectrostaticSurfaceCharge"),
                             unitMarkupToText(QStringLiteral("C/m%pow2")), QString(), QString());
    connect(useDErozuv, &QCheckBox::toggled, this, &FilterDErozuvInput::inputChanged);
}

FilterDErozuvInput::~FilterDErozuvInput() = default;

void FilterDErozuvInput::inputChanged()
{
    const bool on = useDErozuv->isChecked();
    // The group call also reaches the checkbox, which must be made active again after it, or an
    // unticked box would vanish and could not be ticked.
    InputGroup::setGUIMode(on ? Active : Hidden);
    useDErozuv->setGUIMode(Active);
    emit derozuvChanged(on);
}

void FilterDErozuvInput::emitDerozuvChanged()
{
    emit derozuvChanged(useDErozuv->isChecked());
}

void FilterDErozuvInput::read(SettingsMap& map)
{
    InputGroup::read(map);
    // toggled fires only on a change, so reading a value equal to the present one would otherwise
    // leave visibility and listeners without an update.
    inputChanged();
}

void FilterDErozuvInput::setGUIMode(Mode mode)
{
    // The caller's mode reaches the charge only while the box is ticked; the box itself takes it
    // either way.
    InputGroup::setGUIMode(useDErozuv->isChecked() ? mode : Hidden);
    useDErozuv->setGUIMode(mode);
}

void FilterDErozuvInput::addToLayout(QGridLayout* grid, int row, int column)
{
    useDErozuv->indent = indent;
    useDErozuv->addToLayout(grid, row, column);
    // The group takes two rows, so the caller continues at row + 2.
    charge->indent = indent + 1;
    charge->addToLayout(grid, row + 1, column);
}

}  // namespace tessaro
