/*
 * Edits one real number whose stored value and shown text differ by unitFactor: setValue
 * multiplies by it, and getValue divides again for writing and checking. setValue and setUnit go
 * through the class's own setText, which also fills the mirror edit, while typing changes just the
 * field and setGUIMode passes the current text on. Either way textChanged fires and is re-emitted
 * as valueChanged in the base unit.
 */
#include "gui/inputs/DoubleInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"

#include <QDoubleValidator>
#include <QLabel>

#include <cmath>

namespace tessaro {

DoubleInput::DoubleInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                         const QString& toolTip, const QString& check)
{
    init(label, key, unit, toolTip, check);
    if (group)
        group->add(this);
}

DoubleInput::DoubleInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                         const QString& check)
{
    init(label, key, unit, toolTip, check);
}

void DoubleInput::init(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                       const QString& toolTip, const QString& check)
{
    caption = labelStr;
    unit = unitStr;
    // initParts has to come first, since the label used on the next line is one of the parts it
    // sets up.
    initParts(this, labelWithUnit(caption, unit), keyStr, toolTip);
    label->setTextFormat(Qt::RichText);
    // "positive;max10" becomes two keywords; an empty string gives no checks at all.
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    setValidator(new QDoubleValidator(this));
    unitFactor = 1.0;
    connect(this, &QLineEdit::textChanged, this, &DoubleInput::valueTextChanged);
}

void DoubleInput::write(SettingsMap& map)
{
    map.put(key, getValue());
}

void DoubleInput::write(SettingsMap& map, const QString& unitText)
{
    map.put(key, getValue(), unitText);
}

void DoubleInput::read(SettingsMap& map)
{
    setValue(map.getDouble(key));
}

bool DoubleInput::check(QString& message)
{
    const double v = getValue();
    // Stops at the first failing keyword, so message holds one complaint at a time.
    for (const QString& keyword : checks) {
        if (!checkValue(v, caption, keyword, message))
            return false;
    }
    return true;
}

void DoubleInput::setGUIMode(Mode mode)
{
    applyMode(mode, text());
}

double DoubleInput::getValue() const
{
    // Text that is not a number, including an empty field, counts as 0.
    return text().toDouble() / unitFactor;
}

void DoubleInput::hideLabel()
{
    label->setVisible(false);
}

void DoubleInput::setCaption(const QString& text)
{
    // The caption field stays as it was, so a later setUnit or setLabel replaces this text.
    label->setText(labelWithUnit(text, unit));
}

TESSARO_DEFINE_MODE_TOGGLES(DoubleInput)

void DoubleInput::toggleFixedHidden(bool b)
{
    setGUIMode(b ? Fixed : Hidden);
}

void DoubleInput::setEnabled(bool enabled)
{
    setPartsEnabled(enabled);
}

void DoubleInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void DoubleInput::show()
{
    showParts();
}

void DoubleInput::hide()
{
    hideParts();
}

void DoubleInput::setUnit(const QString& unitText, double factor)
{
    // A zero, negative or non-finite factor would lose the shown value.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    unit = unitText;
    label->setText(labelWithUnit(caption, unit));
    // The base value must be taken with the old factor: "5" at factor 1 becomes "5000" at factor
    // 1000, which is still 5 in the base unit.
    const double base = text().toDouble() / unitFactor;
    unitFactor = factor;
    setText(QString::number(base * unitFactor, 'g', 6));
}

void DoubleInput::setLabel(const QString& labelStr)
{
    caption = labelStr;
    label->setText(labelWithUnit(caption, unit));
}

void DoubleInput::setValue(double value)
{
    // Six significant digits are kept: at factor 1, 0.123456789 shows as 0.123457 and getValue
    // then returns the rounded number.
    setText(QString::number(value * unitFactor, 'g', 6));
}

void DoubleInput::valueTextChanged(const QString& text)
{
    emit valueChanged(text.toDouble() / unitFactor);
}

void DoubleInput::setText(const QString& text)
{
    // QLineEdit::setText is not virtual, so a call through a QLineEdit pointer would skip the
    // mirror.
    QLineEdit::setText(text);
    mirror->setText(text);
}

}  // namespace tessaro
