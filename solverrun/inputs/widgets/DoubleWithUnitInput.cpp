/*
 * Shows a number in a chosen unit while the settings get it in the base unit, the one at index 0.
 * The combo box entries and factors run in parallel, and current names the unit in which the text
 * is to be read. A change in the box goes through unitChanged(), which converts the text from the
 * old unit to the new one. Units have to be added before read() and addToLayout(), as both look at
 * how many there are.
 */
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QDoubleValidator>
#include <QGridLayout>

namespace tessaro {

DoubleWithUnitInput::DoubleWithUnitInput(InputGroup* group, const QString& labelText, const QString& keyText,
                                         const QString& unit, const QString& toolTip, const QString& words)
    : key(keyText)
{
    init(labelText, toolTip, words);
    // Qt selects the first item added and signals index 0; current is already 0, so unitChanged()
    // returns at once.
    box->addItem(unit);
    factors.push_back(1.0);
    if (group)
        group->add(this);
}

DoubleWithUnitInput::DoubleWithUnitInput(const QString& labelText, const QString& keyText, const QString& unit,
                                         const QString& toolTip, const QString& words)
    : DoubleWithUnitInput(nullptr, labelText, keyText, unit, toolTip, words)
{
}

DoubleWithUnitInput::~DoubleWithUnitInput()
{
    deleteUnplacedPart(label);
    deleteUnplacedPart(box);
    deleteUnplacedPart(unitLabel);
}

void DoubleWithUnitInput::init(const QString& labelText, const QString& toolTip, const QString& words)
{
    label = new QLabel(labelText);
    label->setToolTip(toolTip);
    checkWords = words.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    setToolTip(toolTip);
    setValidator(new QDoubleValidator(this));
    box = new QComboBox;
    connect(box, &QComboBox::currentIndexChanged, this, &DoubleWithUnitInput::unitChanged);
}

void DoubleWithUnitInput::addUnit(const QString& name, double factor)
{
    box->addItem(name);
    // The factor must not be 0, since unitChanged() and read() divide by it.
    factors.push_back(factor);
}

void DoubleWithUnitInput::setUnits(const QString& names, const QString& factorTexts)
{
    const QStringList nameParts = names.split(QLatin1Char(';'));
    const QStringList factorParts = factorTexts.split(QLatin1Char(';'));
    // A missing name would index past the list; such units are left out.
    for (int i = 0; i < factorParts.size() && i < nameParts.size(); ++i)
        addUnit(nameParts[i], factorParts[i].toDouble());
}

double DoubleWithUnitInput::getValue() const
{
    const double number = text().toDouble();
    if (!validIndex(current))
        return number;
    // With metres as base and millimetres at factor 0.001, a shown 5 gives 5 * 0.001 / 1 = 0.005.
    return number * factors[current] / factors[0];
}

void DoubleWithUnitInput::setValue(double baseValue)
{
    box->setCurrentIndex(0);
    current = 0;
    showNumber(baseValue);
}

void DoubleWithUnitInput::showNumber(double number)
{
    setText(QString::number(number, 'g', 6));
}

void DoubleWithUnitInput::placeInto(QWidget* widget)
{
    auto* grid = new QGridLayout(widget);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(this, 1, 0);
    grid->addWidget(box, 1, 1);
}

void DoubleWithUnitInput::write(SettingsMap& map)
{
    map.push(keys::GUI);
    map.put(key + "Unit", current);
    map.pop(1);
    // The value goes in after the pop, so it lands outside the GUI section.
    map.put(key, getValue());
}

void DoubleWithUnitInput::read(SettingsMap& map)
{
    map.push(keys::GUI);
    int index = map.getInt(key + "Unit");
    map.pop(1);
    if (index < 0 || index >= box->count())
        index = 0;
    // Selecting the unit can make unitChanged() convert the old text, so the value read is shown
    // last. With factor 0.001 a stored 0.005 is shown as 0.005 * 1 / 0.001 = 5.
    box->setCurrentIndex(index);
    current = index;
    const double base = map.getDouble(key);
    showNumber(validIndex(index) ? base * factors[0] / factors[index] : base);
}

bool DoubleWithUnitInput::check(QString& message)
{
    const double value = getValue();
    for (const QString& word : checkWords) {
        // The value is in the base unit, so the result does not depend on the unit shown.
        if (!checkValue(value, label->text(), word, message))
            return false;
    }
    return true;
}

void DoubleWithUnitInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1);
    // A single unit leaves nothing to choose, so a label takes the cell; the box stays unplaced
    // and is left to the destructor.
    if (box->count() == 1) {
        unitLabel = new QLabel(box->itemText(0));
        grid->addWidget(unitLabel, row, column + 2);
    } else {
        grid->addWidget(box, row, column + 2);
    }
}

void DoubleWithUnitInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    box->setPalette(makeInactivePalette(mode));
    if (unitLabel)
        unitLabel->setPalette(makeInactivePalette(mode));
    // Only the inactive mode greys the edit; a fixed input keeps the normal look.
    setPalette(makeFixedPalette(mode == Inactive ? Inactive : Active));
    const bool visible = mode != Hidden;
    setPartVisible(label, visible);
    setPartVisible(box, visible);
    if (unitLabel)
        setPartVisible(unitLabel, visible);
    setPartVisible(this, visible);
}

void DoubleWithUnitInput::unitChanged(int index)
{
    if (index == current)
        return;
    // Text that is not a number reads as 0, so an empty field shows 0 after a switch. Going from
    // factor 0.001 to 0.000001 turns 5 into 5000.
    double number = text().toDouble();
    if (validIndex(current) && validIndex(index))
        number = number * factors[current] / factors[index];
    current = index;
    showNumber(number);
}

void DoubleWithUnitInput::toggleActiveInactive(bool on)
{
    setGUIMode(on ? Active : Inactive);
}

void DoubleWithUnitInput::toggleInactiveActive(bool on)
{
    setGUIMode(on ? Inactive : Active);
}

}  // namespace tessaro
