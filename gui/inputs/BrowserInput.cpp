/*
 * Handles a line edit, its label and its button as one input whose text is stored under a key. The
 * constructor makes the button, while the label arrives later through setLabelWidget(). Layout,
 * mode changes, hiding and enabling all use the label, so a derived class must set it before any
 * of them.
 */
#include "gui/inputs/BrowserInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

BrowserInput::BrowserInput(InputGroup* group, const QString& keyStr, const QString& toolTip)
    : key(keyStr)
{
    button = new QPushButton(QStringLiteral("Browse..."));
    m_buttonGuard = button;
    button->setToolTip(toolTip);
    setToolTip(toolTip);
    if (group)
        group->add(this);
}

BrowserInput::~BrowserInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_buttonGuard);
}

void BrowserInput::setLabelWidget(QLabel* labelWidget)
{
    label = labelWidget;
    m_labelGuard = label;
}

void BrowserInput::write(SettingsMap& map)
{
    map.put(key, text(), QString());
}

void BrowserInput::read(SettingsMap& map)
{
    setText(map.getString(key));
}

void BrowserInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addLayout(makeLayout(this), row, column + 1);
    grid->addLayout(makeLayout(button), row, column + 2);
}

void BrowserInput::setGUIMode(Mode mode)
{
    const bool active = mode == Active;
    const bool visible = mode != Hidden;
    // Treats each part as a plain QWidget, so this class's own setEnabled(), which would reach all
    // three, stays out of the loop.
    for (QWidget* part : std::initializer_list<QWidget*>{this, label, button}) {
        part->QWidget::setEnabled(active);
        if (visible)
            setPartVisible(part, true);
        else
            part->QWidget::setVisible(false);
    }
}

// Hides QWidget's non-virtual method of the same name; a call through a QWidget pointer affects
// the line edit alone.
void BrowserInput::hide()
{
    label->setVisible(false);
    button->setVisible(false);
    QLineEdit::setVisible(false);
}

void BrowserInput::show()
{
    setPartVisible(label, true);
    setPartVisible(button, true);
    setPartVisible(this, true);
}

void BrowserInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    button->setEnabled(enabled);
    QLineEdit::setEnabled(enabled);
}

void BrowserInput::setDisabled(bool disabled)
{
    // Goes through this class's setEnabled() so that label and button follow the line edit.
    setEnabled(!disabled);
}

}  // namespace tessaro
