/*
 * Combines a mode combo with a diameter factor and reports both in one signal. A selection in the
 * combo and a change of the factor text both lead to pRadiusModeChanged, so receivers always get
 * the current pair. The setters end up there as well, setFactor only if the text really changes.
 */
#include "modules/filtration/widgets/FilterSecondaryRadiusInput.h"

#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QLineEdit>

namespace tessaro {

FilterSecondaryRadiusInput::FilterSecondaryRadiusInput(QObject* parent, const QString& name,
                                                       const QString& factorKey, const QString& modeKey)
    : InputGroup(parent)
{
    factor = new DoubleInput(this, QStringLiteral("Diameter factor"), factorKey, QString(),
                             QStringLiteral("Particle diameter is multiplied by this factor"), QString());
    factor->setValue(1.0);
    // The widget list follows the order of the items: the factor belongs to index 1, the same
    // index that enables it in pRadiusModeChanged.
    modeCombo = new ComboBoxInputWithWidgets(
        this, QStringLiteral("Particle ") + name + QStringLiteral(" Diameter"), modeKey,
        QStringLiteral("Same as particle diameter;Multiple of particle diameter;Individual per particle type"),
        QStringLiteral("NONE;CALCULATED;PER_TYPE"), QString(), {nullptr, factor, nullptr});
    connect(modeCombo, &ComboBoxInputWithWidgets::itemSelected, this, &FilterSecondaryRadiusInput::pRadiusModeChanged);
    connect(factor, &QLineEdit::textChanged, this, &FilterSecondaryRadiusInput::pRadiusModeChanged);
}

FilterSecondaryRadiusInput::~FilterSecondaryRadiusInput() = default;

void FilterSecondaryRadiusInput::addToLayout(QGridLayout* grid, int row, int column)
{
    modeCombo->addToLayout(grid, row, column);
}

int FilterSecondaryRadiusInput::mode()
{
    return modeCombo->currentIndex();
}

void FilterSecondaryRadiusInput::setMode(int index)
{
    modeCombo->setCurrentIndex(index);
    // Called directly so that receivers are told even when the index was already the current one.
    pRadiusModeChanged();
}

void FilterSecondaryRadiusInput::setFactor(double value)
{
    factor->setValue(value);
}

void FilterSecondaryRadiusInput::pRadiusModeChanged()
{
    const int m = modeCombo->currentIndex();
    factor->setEnabled(m == 1);
    // The factor is sent in every mode, also while its field is disabled, and is 0 if the text is
    // not a number. The cast relies on the items having the order of the enum.
    emit radiusModeChanged(static_cast<ParticleVarMode>(m), factor->text().toDouble());
}

}  // namespace tessaro
