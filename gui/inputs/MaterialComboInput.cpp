/*
 * Gives a material combo its label and its mirror and switches their visibility and palettes by
 * mode. Combo and mirror occupy the same grid cells, so setGUIMode shows one and hides the other.
 * Derived classes supply the items and fill the mirror through updateFixedMirror.
 */
#include "gui/inputs/MaterialComboInput.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIcon.h"
#include "gui/inputs/Palettes.h"
#include "gui/util/TextMetrics.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

MaterialComboInput::MaterialComboInput(InputGroup* group, const QString& labelText, const QString& keyText,
                                       const QString& toolTip)
    : key(keyText)
{
    label = new QLabel(labelText);
    mirror = new FixedEdit;
    // Label and mirror start without a parent, and a parent gained through a layout may delete
    // them first. The guards then turn null, where the raw pointers would dangle in the
    // destructor.
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    QComboBox::setToolTip(toolTip);
    // This runs before the derived constructor's body, so the combo has no items yet.
    if (group)
        group->add(this);
}

MaterialComboInput::~MaterialComboInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void MaterialComboInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void MaterialComboInput::setLabel(const QString& text)
{
    label->setText(text);
}

void MaterialComboInput::hide()
{
    label->setVisible(false);
    QComboBox::setVisible(false);
}

void MaterialComboInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void MaterialComboInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    // Qualified, because the method of the same name in this class would call itself.
    QComboBox::setEnabled(enabled);
}

void MaterialComboInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void MaterialComboInput::setGUIMode(Mode mode)
{
    // Each change starts from label and combo shown and mirror hidden, so leaving Fixed or Hidden
    // needs no knowledge of the previous mode.
    setPartVisible(label, true);
    setPartVisible(this, true);
    mirror->setVisible(false);
    if (mode == Fixed) {
        // The mirror is filled only now, since the pick may have changed while it was hidden.
        updateFixedMirror();
        setPartVisible(mirror, true);
        QComboBox::setVisible(false);
    } else if (mode == Hidden) {
        label->setVisible(false);
        QComboBox::setVisible(false);
    }
    label->setPalette(makeInactivePalette(mode));
    setPalette(makeInactiveEditPalette(mode));
}

void MaterialComboInput::updateMirror(int id)
{
    const QColor colour = materialColor(id);
    QPalette palette = mirror->palette();
    palette.setBrush(QPalette::All, QPalette::Base, colour);
    palette.setBrush(QPalette::All, QPalette::Text, contrastTextColor(colour));
    mirror->setPalette(palette);
    mirror->setText(twoDigitNumber(id));
    mirror->setFixedWidth(36);
}

}  // namespace tessaro
