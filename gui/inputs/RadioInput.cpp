/*
 * Builds one radio button per item text and uses the item's position as its number in the button
 * group, the grid and the settings map, so reordering the items changes what stored numbers mean.
 */
#include "gui/inputs/RadioInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

RadioInput::RadioInput(InputGroup* group, const QString& title, const QString& keyStr, const QString& itemTexts,
                       const QString& toolTip)
    : QGroupBox(title)
    , key(keyStr)
{
    setToolTip(toolTip);
    buttons = new QButtonGroup(this);
    auto* grid = new QGridLayout(this);
    // Empty parts are dropped before numbering: "a;;b" gives a the number 0 and b the number 1.
    const QStringList items = itemTexts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i]);
        buttons->addButton(button, i);
        // Number 3 lands in row 1, column 1.
        grid->addWidget(button, i / 2, i % 2);
    }
    if (group)
        group->add(this);
}

void RadioInput::write(SettingsMap& map)
{
    map.put(key, buttons->checkedId());
}

void RadioInput::read(SettingsMap& map)
{
    if (QAbstractButton* button = buttons->button(map.getInt(key)))
        button->setChecked(true);
}

void RadioInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
