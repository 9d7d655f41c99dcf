/*
 * Edits one whole number and moves it between the field and the map under a single key. There is
 * no unit conversion; the unit appears in the label alone. Typing and setValue both change the
 * text, and valueTextChanged turns that into valueChanged with the parsed integer.
 */
#include "gui/inputs/IntInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"

#include <QIntValidator>
#include <QLabel>

namespace tessaro {

IntInput::IntInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& unit,
                   const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
    if (group)
        group->add(this);
}

IntInput::IntInput(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                   const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
}

void IntInput::init(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                    const QString& check)
{
    // No blank before the bracket, unlike the other numeric inputs.
    initParts(this, unit.isEmpty() ? labelStr : labelStr + QStringLiteral("[") + unit + QStringLiteral("]"), keyStr,
              toolTip);
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The validator limits typing to whole numbers in the int range; text set by code bypasses it.
    setValidator(new QIntValidator(this));
    connect(this, &QLineEdit::textChanged, this, &IntInput::valueTextChanged);
}

void IntInput::write(SettingsMap& map)
{
    map.put(key, getValue());
}

void IntInput::read(SettingsMap& map)
{
    setValue(map.getInt(key));
}

bool IntInput::check(QString& message)
{
    // Parsed as double because that is what checkValue compares; an empty field is checked as 0.
    const double value = text().toDouble();
    for (const QString& keyword : checks) {
        // The label's text includes the bracketed unit, so a message reads like "'Size[px]' must
        // be positive."
        if (!checkValue(value, label->text(), keyword, message))
            return false;
    }
    return true;
}

void IntInput::setGUIMode(Mode mode)
{
    applyMode(mode, text());
}

int IntInput::getValue() const
{
    // Gives 0 for text that is empty or not a whole number, such as a lone "-" during typing.
    return text().toInt();
}

void IntInput::setValue(int value)
{
    setText(QString::number(value));
}

void IntInput::show()
{
    showParts();
}

void IntInput::hide()
{
    hideParts();
}

void IntInput::valueTextChanged(const QString& text)
{
    emit valueChanged(text.toInt());
}

TESSARO_DEFINE_MODE_TOGGLES(IntInput)

}  // namespace tessaro
