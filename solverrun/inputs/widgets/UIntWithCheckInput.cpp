/*
 * Joins a check box and a spin box into one optional count, stored under two keys: the state and
 * the number. The range words given at construction set the limits of the spin box, which then
 * clamps whatever is read into it. Switching off changes the palettes only, so the number can
 * still be edited and is still written.
 */
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>

#include <algorithm>
#include <limits>

namespace tessaro {

UIntWithCheckInput::UIntWithCheckInput(InputGroup* group, const QString& labelText, const QString& checkKeyText,
                                       const QString& valueKeyText, const QString& unit, const QString& toolTip,
                                       const QString& rangeWords)
    : label(labelText)
    , checkKey(checkKeyText)
    , valueKey(valueKeyText)
{
    setText(unit.isEmpty() ? label : label + " [" + unit + "]");
    setToolTip(toolTip);
    setChecked(false);
    box = new QSpinBox;
    box->setToolTip(toolTip);
    // A QSpinBox stops at 99 by default, which would cut larger counts when no maximum is given.
    box->setMaximum(std::numeric_limits<int>::max());
    // Words apply from left to right and a later one wins: "min3;positive" ends with a minimum of
    // 1. Empty and unknown words are skipped.
    for (const QString& part : rangeWords.split(QLatin1Char(';'))) {
        const QString word = part.trimmed();
        if (word.startsWith("min", Qt::CaseInsensitive))
            box->setMinimum(word.mid(3).toInt());
        else if (word.startsWith("max", Qt::CaseInsensitive))
            box->setMaximum(word.mid(3).toInt());
        else if (word.compare("positive", Qt::CaseInsensitive) == 0)
            box->setMinimum(1);
    }
    connect(this, &QCheckBox::toggled, this, &UIntWithCheckInput::activeInactiveSpinBox);
    if (group)
        group->add(this);
}

UIntWithCheckInput::~UIntWithCheckInput()
{
    deleteUnplacedPart(box);
}

void UIntWithCheckInput::write(SettingsMap& map)
{
    map.put(checkKey, isChecked());
    map.put(valueKey, box->value());
}

void UIntWithCheckInput::read(SettingsMap& map)
{
    setChecked(map.getBool(checkKey));
    // A stored count above INT_MAX must not wrap to a negative spin value.
    const auto stored = static_cast<unsigned long long>(map.getUInt(valueKey));
    box->setValue(static_cast<int>(std::min<unsigned long long>(stored, std::numeric_limits<int>::max())));
    // toggled is emitted only when the state changes, so the palettes are set here for a stored
    // state equal to the present one.
    activeInactiveSpinBox(isChecked());
}

void UIntWithCheckInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(this), row, column);
    grid->addWidget(box, row, column + 1, 1, 2);
}

void UIntWithCheckInput::activeInactiveSpinBox(bool on)
{
    setPalette(makeInactivePalette(on ? Active : Inactive));
    box->setPalette(makeFixedPalette(on ? Active : Inactive));
}

}  // namespace tessaro
