/*
 * Ties a check box to a number field and stores state and number under separate keys. The toggled
 * signal runs activeInactiveEdit(), which changes palettes only, so the number can be typed in
 * either state. check() tests the number against the check words while the box is ticked and
 * accepts anything otherwise.
 */
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QDoubleValidator>
#include <QGridLayout>

namespace tessaro {

DoubleWithCheckInput::DoubleWithCheckInput(InputGroup* group, const QString& labelText, const QString& checkKeyText,
                                           const QString& valueKeyText, const QString& unit, const QString& toolTip,
                                           const QString& words)
    : label(labelText)
    , checkKey(checkKeyText)
    , valueKey(valueKeyText)
    , checkWords(words.split(QLatin1Char(';'), Qt::SkipEmptyParts))
{
    setText(unit.isEmpty() ? label : label + " [" + unit + "]");
    setToolTip(toolTip);
    setChecked(false);
    valueEdit = new QLineEdit;
    valueEdit->setToolTip(toolTip);
    valueEdit->setValidator(new QDoubleValidator(valueEdit));
    connect(this, &QCheckBox::toggled, this, &DoubleWithCheckInput::activeInactiveEdit);
    if (group)
        group->add(this);
}

DoubleWithCheckInput::~DoubleWithCheckInput()
{
    deleteUnplacedPart(valueEdit);
}

void DoubleWithCheckInput::write(SettingsMap& map)
{
    map.put(checkKey, isChecked());
    map.put(valueKey, valueEdit->text());
}

void DoubleWithCheckInput::read(SettingsMap& map)
{
    setChecked(map.getBool(checkKey));
    // Six significant digits are shown, so 1234567 becomes 1.23457e+06, and write() stores the
    // text as shown.
    valueEdit->setText(QString::number(map.getDouble(valueKey), 'g', 6));
    // Called directly because toggled stays silent when the box already had this state, and the
    // constructor sets no palettes.
    activeInactiveEdit(isChecked());
}

bool DoubleWithCheckInput::check(QString& message)
{
    if (!isChecked())
        return true;
    const double value = valueEdit->text().toDouble();
    for (const QString& word : checkWords) {
        if (!checkValue(value, label, word, message))
            return false;
    }
    return true;
}

void DoubleWithCheckInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(this), row, column);
    // The span is read only here, so setColumnSpan() has to be called earlier.
    grid->addWidget(valueEdit, row, column + 1, 1, columnSpan);
}

void DoubleWithCheckInput::activeInactiveEdit(bool on)
{
    setPalette(makeInactivePalette(on ? Active : Inactive));
    valueEdit->setPalette(makeFixedPalette(on ? Active : Inactive));
}

}  // namespace tessaro
