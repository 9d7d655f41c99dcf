/*
 * Edits three numbers in one row, where the widget itself is the field of component 0 and yEdit
 * and zEdit hold the other two; edit() hides that difference from the loops. The fields show
 * values multiplied by unitFactor, and getValue() divides by it again, so the settings map and the
 * checks work on base values whatever unit is shown. A mirror shares the cell of its field and
 * replaces it in Fixed mode.
 */
#include "gui/inputs/Vector3dInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"
#include "gui/inputs/SingleFieldInput.h"

#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace tessaro {

Vector3dInput::Vector3dInput(InputGroup* group, const QString& labelStr, const QString& keyStr,
                             const QString& unitStr, const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unitStr, toolTip, check);
    if (group)
        group->add(this);
}

Vector3dInput::Vector3dInput(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                             const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unitStr, toolTip, check);
}

Vector3dInput::~Vector3dInput()
{
    for (QPointer<QWidget>& part : m_partGuards)
        deleteUnplacedPart(part);
}

void Vector3dInput::init(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                         const QString& toolTip, const QString& check)
{
    caption = labelStr;
    unit = unitStr;
    label = new QLabel(labelText());
    yEdit = new QLineEdit;
    zEdit = new QLineEdit;
    // The object itself is left out although it is the first field: the list holds only the
    // separate widgets that the destructor may have to free.
    m_partGuards = {label, yEdit, zEdit};
    // The loop variable is a reference to the pointer, so the assignment fills the mirrors array
    // itself.
    for (FixedEdit*& mirror : mirrors) {
        mirror = new FixedEdit;
        mirror->setToolTip(toolTip);
        m_partGuards.emplace_back(mirror);
    }
    label->setToolTip(toolTip);
    setToolTip(toolTip);
    yEdit->setToolTip(toolTip);
    zEdit->setToolTip(toolTip);
    key = keyStr;
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString Vector3dInput::labelText() const
{
    return labelWithUnit(caption, unit);
}

QLineEdit* Vector3dInput::edit(int component)
{
    return component == 0 ? this : (component == 1 ? yEdit : zEdit);
}

Vec3<double> Vector3dInput::getValue() const
{
    // With a factor of 1000, a field reading 2500 yields 2.5. Empty or unreadable text counts as
    // 0.
    return {text().toDouble() / unitFactor, yEdit->text().toDouble() / unitFactor,
            zEdit->text().toDouble() / unitFactor};
}

void Vector3dInput::setValue(const Vec3<double>& value)
{
    // Six significant digits are shown, so 0.1234567 with a factor of 1 appears as 0.123457, and
    // getValue() then reads that shorter number.
    for (int i = 0; i < 3; ++i)
        edit(i)->setText(QString::number(value[i] * unitFactor, 'g', 6));
}

void Vector3dInput::write(SettingsMap& map)
{
    map.put(key, getValue());
}

void Vector3dInput::read(SettingsMap& map)
{
    setValue(map.getVec3(key));
}

bool Vector3dInput::check(QString& message)
{
    const Vec3<double> v = getValue();
    for (int i = 0; i < 3; ++i) {
        for (const QString& keyword : checks) {
            // Keywords are applied to the base value, not to the number on screen, and the first
            // failure ends the check.
            if (!checkValue(v[i], label->text(), keyword, message))
                return false;
        }
    }
    return true;
}

void Vector3dInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(edit(i), row, column + 1 + i);
        grid->addWidget(mirrors[i], row, column + 1 + i);
        mirrors[i]->setVisible(false);
    }
}

void Vector3dInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    // Label and fields are shown again first, so that leaving Fixed or Hidden needs no knowledge
    // of the previous mode.
    setPartVisible(label, true);
    for (int i = 0; i < 3; ++i) {
        QLineEdit* e = edit(i);
        e->setPalette(makeInactiveEditPalette(mode));
        setPartVisible(e, true);
        mirrors[i]->setVisible(false);
        if (mode == Fixed) {
            mirrors[i]->setText(e->text());
            setPartVisible(mirrors[i], true);
            e->QWidget::setVisible(false);
        } else if (mode == Hidden) {
            e->QWidget::setVisible(false);
        }
    }
    if (mode == Hidden)
        label->setVisible(false);
}

void Vector3dInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    for (int i = 0; i < 3; ++i) {
        edit(i)->QWidget::setEnabled(enabled);
        mirrors[i]->setVisible(false);
    }
}

void Vector3dInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void Vector3dInput::show()
{
    setPartVisible(label, true);
    for (int i = 0; i < 3; ++i) {
        setPartVisible(edit(i), true);
        // Field and mirror share a cell, so the mirror has to go when the field comes back.
        mirrors[i]->setVisible(false);
    }
}

void Vector3dInput::hide()
{
    label->setVisible(false);
    for (int i = 0; i < 3; ++i) {
        edit(i)->QWidget::setVisible(false);
        mirrors[i]->setVisible(false);
    }
}

// Changes the shown unit while keeping the base value. The negated comparison also catches NaN,
// for which factor > 0 is false, and a rejected factor leaves the caption untouched too.
void Vector3dInput::setUnit(const QString& unitText, double factor)
{
    // A zero, negative or non-finite factor would lose the shown value.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    unit = unitText;
    label->setText(labelText());
    // Must be read while the old factor is still in place. Going from factor 1 to 1000, a field
    // reading 2.5 gives the base value 2.5 and then shows 2500; with the new factor set first, the
    // text would stay 2.5 and mean 0.0025.
    const Vec3<double> base = getValue();
    unitFactor = factor;
    setValue(base);
}

void Vector3dInput::setLabel(const QString& labelStr)
{
    // Only the caption is replaced; the unit is appended anew, so "Size" with the unit "m" reads
    // "Size [m]".
    caption = labelStr;
    label->setText(labelText());
}

TESSARO_DEFINE_MODE_TOGGLES(Vector3dInput)

}  // namespace tessaro
