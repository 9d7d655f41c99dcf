/*
 * Ties a line edit to one settings key; label, mirror and mode handling come from
 * SingleFieldInput.
 */
#include "gui/inputs/TextInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

TextInput::TextInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& toolTip)
{
    init(labelStr, keyStr, toolTip);
    if (group)
        group->add(this);
}

TextInput::TextInput(const QString& labelStr, const QString& keyStr, const QString& toolTip)
{
    init(labelStr, keyStr, toolTip);
}

void TextInput::init(const QString& labelStr, const QString& keyStr, const QString& toolTip)
{
    initParts(this, labelStr, keyStr, toolTip);
}

void TextInput::write(SettingsMap& map)
{
    map.put(key, text(), QString());
}

void TextInput::read(SettingsMap& map)
{
    setText(map.getString(key));
}

void TextInput::setGUIMode(Mode mode)
{
    // The mirror receives a copy of the text as it is at the switch to Fixed; applyMode() ignores
    // the argument in other modes.
    applyMode(mode, text());
}

void TextInput::hide()
{
    // hideParts() leaves the mirror alone, so after Fixed mode it would stay visible without this.
    mirror->setVisible(false);
    hideParts();
}

void TextInput::show()
{
    showParts();
}

}  // namespace tessaro
