/*
 * Ties a spin box to one settings key and keeps its mirror in step with the value. The methods for
 * showing, hiding and enabling hide the non-virtual QWidget ones of the same name so that the
 * label follows the field; a call through a QWidget pointer reaches the field alone.
 */
#include "gui/inputs/UintInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"

#include <QLabel>

namespace tessaro {

UintInput::UintInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& unit,
                     const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
    if (group)
        group->add(this);
}

UintInput::UintInput(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
}

void UintInput::init(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    initParts(this, labelWithUnit(labelStr, unit), keyStr, toolTip);
    // A spin box starts with the range 0 to 99, so the maximum is raised first and the keywords
    // narrow it afterwards: "min1;max50" leaves 1 to 50.
    setMaximum(2147483647);
    applyRangeKeywords(
        check, [this](const QString& number) { setMinimum(number.toInt()); },
        [this](const QString& number) { setMaximum(number.toInt()); });
}

void UintInput::write(SettingsMap& map)
{
    map.put(key, value());
}

void UintInput::read(SettingsMap& map)
{
    setValue(map.getInt(key));
}

void UintInput::setGUIMode(Mode mode)
{
    applyMode(mode, QString::number(value()));
}

void UintInput::hideLabel()
{
    label->setVisible(false);
}

void UintInput::setValue(int v)
{
    QSpinBox::setValue(v);
    // Takes value() and not v, since the spin box limits what it is given: with a maximum of 50,
    // setting 80 puts 50 in both places.
    mirror->setText(QString::number(value()));
}

void UintInput::setEnabled(bool enabled)
{
    setPartsEnabled(enabled);
}

void UintInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void UintInput::show()
{
    showParts();
}

void UintInput::hide()
{
    hideParts();
}

void UintInput::setLabel(const QString& labelText)
{
    label->setText(labelText);
}

TESSARO_DEFINE_MODE_TOGGLES(UintInput)

}  // namespace tessaro
