/*
 * Binds one value-distribution line to a block of a settings map. The parts, the unit handling and
 * the dialog come from the line base class; this code connects the signals, places the parts in a
 * caller's grid and moves the distribution between map and line. Values cross that border in
 * stored units, while the display factor stays inside the line.
 */
#include "generators/distributions/widgets/ValueDistributionInput.h"

#include "generators/distributions/widgets/DistributionLineLayout.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>

namespace tessaro {

ValueDistributionInput::ValueDistributionInput(InputGroup* group, const QString& nameText, const QString& keyText,
                                               double factor, const QString& unit, int offered)
    : ValueDistributionInput(nameText, keyText, factor, unit, offered)
{
    // The delegated constructor has already run, so the parts and the key exist when the group
    // receives the input. A null group skips the registration.
    if (group)
        group->add(this);
}

ValueDistributionInput::ValueDistributionInput(const QString& nameText, const QString& keyText, double factor,
                                               const QString& unit, int offered)
    : ValueDistributionLine(nameText, offered)
    , key(keyText)
{
    connect(editButton, &QToolButton::clicked, this, &ValueDistributionInput::startDialog);
    connect(summaryLine, &QLineEdit::textChanged, this, &ValueDistributionInput::textChanged);
    growToSummary(summaryLine);
    setUnit(unit, factor);
}

ValueDistributionInput::~ValueDistributionInput()
{
    // The parts were created without a parent, and a layout may have given them one since. A
    // parent that is destroyed first deletes them, and the QPointers then read null.
    deleteUnplacedPart(nameLabel);
    deleteUnplacedPart(summaryLine);
    deleteUnplacedPart(editButton);
}

void ValueDistributionInput::write(SettingsMap& map)
{
    map.push(key);
    getDistribution().write(map);
    map.pop(1);
}

void ValueDistributionInput::read(SettingsMap& map)
{
    // Reading fills a fresh distribution in stored units; setDistribution() then applies the
    // display factor, so a stored 0.002 with factor 1000 is held as 2.
    ValueDistribution stored;
    map.push(key);
    stored.read(map);
    map.pop(1);
    setDistribution(std::move(stored));
}

bool ValueDistributionInput::check(QString&)
{
    return true;
}

void ValueDistributionInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(nameLabel, row, column);
    grid->addWidget(summaryLine, row, column + 1);
    grid->addWidget(editButton, row, column + 2);
}

int ValueDistributionInput::rowCount()
{
    return 1;
}

void ValueDistributionInput::setGUIMode(Mode)
{
}

void ValueDistributionInput::setUnit(const QString& unit, double factor)
{
    changeUnit(factor, unit);
}

void ValueDistributionInput::show()
{
    setPartVisible(nameLabel, true);
    setPartVisible(summaryLine, true);
    setPartVisible(editButton, true);
}

void ValueDistributionInput::hide()
{
    setPartVisible(nameLabel, false);
    setPartVisible(summaryLine, false);
    setPartVisible(editButton, false);
}

// Acts on the parts because they sit in the caller's grid and are not children of this widget, so
// its own enabled state would not reach them.
void ValueDistributionInput::setEnabled(bool enabled)
{
    nameLabel->setEnabled(enabled);
    summaryLine->setEnabled(enabled);
    editButton->setEnabled(enabled);
}

void ValueDistributionInput::startDialog()
{
    editInDialog();
}

void ValueDistributionInput::textChanged(const QString& text)
{
    takeText(text);
}

void ValueDistributionInput::activeInactiveEdit(bool active)
{
    const Mode mode = active ? Active : Inactive;
    nameLabel->setPalette(makeInactivePalette(mode));
    summaryLine->setPalette(makeFixedPalette(mode));
    editButton->setPalette(makeFixedPalette(mode));
}

}  // namespace tessaro
