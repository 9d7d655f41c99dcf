/*
 * Manages the label, entry field and read-only mirror that share a row. initParts() has to run
 * before the layout, mode and visibility methods, which use the parts without a null check. Field
 * and mirror occupy the same cells, so applyMode() shows at most one of them.
 */
#include "gui/inputs/SingleFieldInput.h"

#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

SingleFieldInput::~SingleFieldInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void SingleFieldInput::initParts(QWidget* field, const QString& labelText, const QString& keyStr,
                                 const QString& toolTip)
{
    m_field = field;
    label = new QLabel(labelText);
    mirror = new FixedEdit;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    field->setToolTip(toolTip);
    key = keyStr;
}

void SingleFieldInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(m_field, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void SingleFieldInput::applyMode(Mode mode, const QString& fixedText)
{
    label->setPalette(makeInactivePalette(mode));
    m_field->setPalette(makeInactiveEditPalette(mode));
    // Starting from label and field shown and mirror hidden makes the result independent of the
    // previous mode; Fixed and Hidden then change only what differs.
    setPartVisible(label, true);
    setPartVisible(m_field, true);
    mirror->setVisible(false);
    if (mode == Fixed) {
        mirror->setText(fixedText);
        setPartVisible(mirror, true);
        // setVisible() is virtual; the qualified call runs QWidget's own version and bypasses an
        // override in the field's class.
        m_field->QWidget::setVisible(false);
    } else if (mode == Hidden) {
        label->setVisible(false);
        m_field->QWidget::setVisible(false);
    }
}

void SingleFieldInput::showParts()
{
    setPartVisible(label, true);
    setPartVisible(m_field, true);
}

void SingleFieldInput::hideParts()
{
    label->setVisible(false);
    m_field->QWidget::setVisible(false);
}

void SingleFieldInput::setPartsEnabled(bool enabled)
{
    label->setEnabled(enabled);
    m_field->QWidget::setEnabled(enabled);
}

QString labelWithUnit(const QString& caption, const QString& unit)
{
    return unit.isEmpty() ? caption : caption + QStringLiteral(" [") + unit + QStringLiteral("]");
}

}  // namespace tessaro
