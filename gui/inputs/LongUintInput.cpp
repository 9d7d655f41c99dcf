/*
 * Edits an unsigned 64-bit count in a spin box that stores a double. Both constructors run init,
 * which builds the parts and settles the range. A count enters through setValue, which fills spin
 * box and mirror, and leaves through getValue, which brings the double back into the integer range
 * for write.
 */
#include "gui/inputs/LongUintInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"

#include <QLabel>

#include <limits>

namespace tessaro {

LongUintInput::LongUintInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& unit,
                     const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
    if (group)
        group->add(this);
}

LongUintInput::LongUintInput(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
}

void LongUintInput::init(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    initParts(this, labelWithUnit(labelStr, unit), keyStr, toolTip);
    setDecimals(0);
    setMinimum(0);
    // The full range comes before the check keywords; set afterwards, it would undo the limits
    // they narrow.
    setMaximum(static_cast<double>(std::numeric_limits<std::uint64_t>::max()));
    applyRangeKeywords(
        check, [this](const QString& number) { setMinimum(number.toDouble()); },
        [this](const QString& number) { setMaximum(number.toDouble()); });
}

std::uint64_t LongUintInput::getValue() const
{
    // The largest count as a double is 2^64, one above what the type holds.
    const double v = value();
    // The negated comparison also catches NaN; casting NaN or a double of -1 or below to an
    // unsigned type is undefined.
    if (!(v > 0.0))
        return 0;
    // A count of 18446744073709551615 is held as 2^64, so it ends here and returns unchanged
    // instead of overflowing the cast.
    if (v >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

void LongUintInput::write(SettingsMap& map)
{
    map.put(key, static_cast<unsigned long long>(getValue()));
}

void LongUintInput::read(SettingsMap& map)
{
    setValue(map.getULongLong(key));
}

void LongUintInput::setGUIMode(Mode mode)
{
    applyMode(mode, QString::number(value(), 'g', 6));
}

void LongUintInput::hideLabel()
{
    label->setVisible(false);
}

void LongUintInput::setValue(std::uint64_t v)
{
    // The base call must be qualified: a plain setValue would convert the double back and call
    // this method without end.
    QDoubleSpinBox::setValue(static_cast<double>(v));
    mirror->setText(QString::number(static_cast<unsigned long long>(v)));
}

void LongUintInput::setEnabled(bool enabled)
{
    setPartsEnabled(enabled);
}

void LongUintInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void LongUintInput::show()
{
    showParts();
}

void LongUintInput::hide()
{
    hideParts();
}

void LongUintInput::setLabel(const QString& labelText)
{
    label->setText(labelText);
}

TESSARO_DEFINE_MODE_TOGGLES(LongUintInput)

}  // namespace tessaro
