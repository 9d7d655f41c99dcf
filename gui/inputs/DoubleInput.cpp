#include "gui/inputs/DoubleInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

DoubleInput::DoubleInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                         const QString& toolTip, const QString& check)
{
    init(label, key, unit, toolTip, check);
    if (group)
        group->add(this);
}

DoubleInput::DoubleInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                         const QString& check)
{
    init(label, key, unit, toolTip, check);
}

DoubleInput::~DoubleInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void DoubleInput::init(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                       const QString& toolTip, const QString& check)
{
    caption = labelStr;
    unit = unitStr;
    label = new QLabel(labelText());
    label->setTextFormat(Qt::RichText);
    mirror = new FixedEdit;
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    setToolTip(toolTip);
    key = keyStr;
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    setValidator(new QDoubleValidator(this));
    unitFactor = 1.0;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    connect(this, &QLineEdit::textChanged, this, &DoubleInput::valueTextChanged);
}

QString DoubleInput::labelText() const
{
    return unit.isEmpty() ? caption : caption + QStringLiteral(" [") + unit + QStringLiteral("]");
}

void DoubleInput::write(SettingsMap& map)
{
    map.put(key, getValue());
}

void DoubleInput::write(SettingsMap& map, const QString& unitText)
{
    map.put(key, getValue(), unitText);
}

void DoubleInput::read(SettingsMap& map)
{
    setValue(map.getDouble(key));
}

bool DoubleInput::check(QString& message)
{
    const double v = getValue();
    for (const QString& keyword : checks) {
        if (!checkValue(v, caption, keyword, message))
            return false;
    }
    return true;
}

void DoubleInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void DoubleInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    QLineEdit::setPalette(makeInactiveEditPalette(mode));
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

double DoubleInput::getValue() const
{
    return text().toDouble() / unitFactor;
}

void DoubleInput::hideLabel()
{
    label->setVisible(false);
}

void DoubleInput::setCaption(const QString& text)
{
    label->setText(unit.isEmpty() ? text : text + QStringLiteral(" [") + unit + QStringLiteral("]"));
}

TESSARO_DEFINE_MODE_TOGGLES(DoubleInput)

void DoubleInput::toggleFixedHidden(bool b)
{
    setGUIMode(b ? Fixed : Hidden);
}

void DoubleInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    QLineEdit::setEnabled(enabled);
}

void DoubleInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void DoubleInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void DoubleInput::hide()
{
    label->setVisible(false);
    QLineEdit::setVisible(false);
}

void DoubleInput::setUnit(const QString& unitText, double factor)
{
    unit = unitText;
    label->setText(labelText());
    const double base = text().toDouble() / unitFactor;
    unitFactor = factor;
    setText(QString::number(base * unitFactor, 'g', 6));
}

void DoubleInput::setLabel(const QString& labelStr)
{
    caption = labelStr;
    label->setText(labelText());
}

void DoubleInput::setValue(double value)
{
    setText(QString::number(value * unitFactor, 'g', 6));
}

void DoubleInput::valueTextChanged(const QString& text)
{
    emit valueChanged(text.toDouble() / unitFactor);
}

void DoubleInput::setText(const QString& text)
{
    QLineEdit::setText(text);
    mirror->setText(text);
}

}  // namespace tessaro
