/*
 * Edits a comma-separated list of real numbers and converts between the shown text and a vector in
 * the base unit. The text is the store: getValues parses it afresh for writing, checking and the
 * change signal, and setValues rebuilds it after reading or a unit change. Rebuilt text goes
 * through the class's own setText, which keeps the mirror edit in step.
 */
#include "gui/inputs/DoubleVecInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"

#include <QLabel>

#include <cmath>

namespace tessaro {

DoubleVecInput::DoubleVecInput(InputGroup* group, const QString& labelStr, const QString& keyStr,
                               const QString& unitStr, const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unitStr, toolTip, check);
    if (group)
        group->add(this);
}

DoubleVecInput::DoubleVecInput(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                               const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unitStr, toolTip, check);
}

void DoubleVecInput::init(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                          const QString& toolTip, const QString& check)
{
    caption = labelStr;
    unit = unitStr;
    initParts(this, labelWithUnit(caption, unit), keyStr, toolTip);
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // No validator is installed, so any text can be typed and getValues has to cope with it.
    connect(this, &QLineEdit::textChanged, this, &DoubleVecInput::valueTextChanged);
}

std::vector<double> DoubleVecInput::getValues() const
{
    std::vector<double> values;
    // "1,,2" gives two values because empty parts are dropped, but in "1, ,2" the blank part
    // survives the split and is read as 0, as is any part that is not a number.
    for (const QString& part : text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(part.trimmed().toDouble() / unitFactor);
    return values;
}

void DoubleVecInput::setValues(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v * unitFactor, 'g', 6);
    // The values 1.5 and 2 at factor 1 become "1.5, 2"; getValues trims the blank after the comma
    // again.
    setText(parts.join(QStringLiteral(", ")));
}

void DoubleVecInput::write(SettingsMap& map)
{
    map.put(key, getValues());
}

void DoubleVecInput::read(SettingsMap& map)
{
    setValues(map.getDoubleVector(key));
}

bool DoubleVecInput::check(QString& message)
{
    // An empty list passes whatever the keywords are, since there is no value to test.
    for (double v : getValues()) {
        for (const QString& keyword : checks) {
            // The message names the input by the label's current text, where DoubleInput uses the
            // caption.
            if (!checkValue(v, label->text(), keyword, message))
                return false;
        }
    }
    return true;
}

void DoubleVecInput::setGUIMode(Mode mode)
{
    applyMode(mode, text());
}

void DoubleVecInput::hideLabel()
{
    label->setVisible(false);
}

void DoubleVecInput::setEnabled(bool enabled)
{
    setPartsEnabled(enabled);
}

void DoubleVecInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void DoubleVecInput::show()
{
    showParts();
}

void DoubleVecInput::hide()
{
    hideParts();
}

void DoubleVecInput::setUnit(const QString& unitText, double factor)
{
    // A zero, negative or non-finite factor would lose the shown value.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    unit = unitText;
    label->setText(labelWithUnit(caption, unit));
    // Parse before the factor changes: "1, 2" at factor 1 yields 1 and 2, which factor 1000 then
    // shows as "1000, 2000". Parsing afterwards would divide the old text by the new factor.
    const std::vector<double> values = getValues();
    unitFactor = factor;
    setValues(values);
}

void DoubleVecInput::setLabel(const QString& labelStr)
{
    caption = labelStr;
    label->setText(labelWithUnit(caption, unit));
}

void DoubleVecInput::valueTextChanged(const QString&)
{
    emit valuesChanged(getValues());
}

void DoubleVecInput::setText(const QString& text)
{
    // The qualified call avoids recursion, as this method hides the one in QLineEdit.
    QLineEdit::setText(text);
    mirror->setText(text);
}

TESSARO_DEFINE_MODE_TOGGLES(DoubleVecInput)

}  // namespace tessaro
