#include "gui/inputs/TextInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>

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

TextInput::~TextInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void TextInput::init(const QString& labelStr, const QString& keyStr, const QString& toolTip)
{
    label = new QLabel(labelStr);
    mirror = new FixedEdit;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    key = keyStr;
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    setToolTip(toolTip);
}

void TextInput::write(SettingsMap& map)
{
    map.put(key, text(), QString());
}

void TextInput::read(SettingsMap& map)
{
    setText(map.getString(key));
}

void TextInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void TextInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    setPalette(makeInactiveEditPalette(mode));
    setPartVisible(label, true);
    setPartVisible(this, true);
    mirror->setVisible(false);
    if (mode == Fixed) {
        mirror->setText(text());
        setPartVisible(mirror, true);
        QLineEdit::setVisible(false);
    } else if (mode == Hidden) {
        label->setVisible(false);
        QLineEdit::setVisible(false);
    }
}

void TextInput::hide()
{
    label->setVisible(false);
    mirror->setVisible(false);
    QLineEdit::setVisible(false);
}

void TextInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

}  // namespace tessaro
