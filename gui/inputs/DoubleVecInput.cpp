#include "gui/inputs/DoubleVecInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

DoubleVecInput::DoubleVecInput(InputGroup* group, const QString& labelStr, const QString& keyStr,
                               const QString& unitStr, const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unitStr, toolTip, check);
    if (group)
        group->add(this);
}

DoubleVecInput::DoubleVecInput(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                               const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unitStr, toolTip, check);
}

DoubleVecInput::~DoubleVecInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void DoubleVecInput::init(const QString& labelStr, const QString& keyStr, const QString& unitStr,
                          const QString& toolTip, const QString& check)
{
    caption = labelStr;
    unit = unitStr;
    label = new QLabel(labelText());
    mirror = new FixedEdit;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    setToolTip(toolTip);
    key = keyStr;
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    connect(this, &QLineEdit::textChanged, this, &DoubleVecInput::valueTextChanged);
}

QString DoubleVecInput::labelText() const
{
    return unit.isEmpty() ? caption : caption + QStringLiteral(" [") + unit + QStringLiteral("]");
}

std::vector<double> DoubleVecInput::getValues() const
{
    std::vector<double> values;
    for (const QString& part : text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(part.trimmed().toDouble() / unitFactor);
    return values;
}

void DoubleVecInput::setValues(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v * unitFactor, 'g', 6);
    setText(parts.join(QStringLiteral(", ")));
}

void DoubleVecInput::write(SettingsMap& map)
{
    map.put(key, getValues());
}

void DoubleVecInput::read(SettingsMap& map)
{
    setValues(map.getDoubleVector(key));
}

bool DoubleVecInput::check(QString& message)
{
    for (double v : getValues()) {
        for (const QString& keyword : checks) {
            if (!checkValue(v, label->text(), keyword, message))
                return false;
        }
    }
    return true;
}

void DoubleVecInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void DoubleVecInput::setGUIMode(Mode mode)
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

void DoubleVecInput::hideLabel()
{
    label->setVisible(false);
}

void DoubleVecInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    QLineEdit::setEnabled(enabled);
}

void DoubleVecInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void DoubleVecInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void DoubleVecInput::hide()
{
    label->setVisible(false);
    QLineEdit::setVisible(false);
}

void DoubleVecInput::setUnit(const QString& unitText, double factor)
{
    unit = unitText;
    label->setText(labelText());
    const std::vector<double> values = getValues();
    unitFactor = factor;
    setValues(values);
}

void DoubleVecInput::setLabel(const QString& labelStr)
{
    caption = labelStr;
    label->setText(labelText());
}

void DoubleVecInput::valueTextChanged(const QString&)
{
    emit valuesChanged(getValues());
}

void DoubleVecInput::setText(const QString& text)
{
    QLineEdit::setText(text);
    mirror->setText(text);
}

TESSARO_DEFINE_MODE_TOGGLES(DoubleVecInput)

}  // namespace tessaro
