#include "gui/inputs/LongUintInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>

#include <limits>

namespace tessaro {

LongUintInput::LongUintInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& unit,
                     const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
    if (group)
        group->add(this);
}

LongUintInput::LongUintInput(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
}

LongUintInput::~LongUintInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void LongUintInput::init(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    label = new QLabel(unit.isEmpty() ? labelStr : labelStr + QStringLiteral(" [") + unit + QStringLiteral("]"));
    mirror = new FixedEdit;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    label->setToolTip(toolTip);
    setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    key = keyStr;
    setDecimals(0);
    setMinimum(0);
    setMaximum(static_cast<double>(std::numeric_limits<std::uint64_t>::max()));
    for (const QString& part : check.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString keyword = part.trimmed();
        if (keyword.startsWith(QLatin1String("min"), Qt::CaseInsensitive))
            setMinimum(keyword.remove(QLatin1String("min"), Qt::CaseInsensitive).toDouble());
        else if (keyword.startsWith(QLatin1String("max"), Qt::CaseInsensitive))
            setMaximum(keyword.remove(QLatin1String("max"), Qt::CaseInsensitive).toDouble());
        else if (keyword.compare(QLatin1String("positive"), Qt::CaseInsensitive) == 0)
            setMinimum(1);
    }
}

std::uint64_t LongUintInput::getValue() const
{
    // The largest count as a double is 2^64, one above what the type holds.
    const double v = value();
    if (!(v > 0.0))
        return 0;
    if (v >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

void LongUintInput::write(SettingsMap& map)
{
    map.put(key, static_cast<unsigned long long>(getValue()));
}

void LongUintInput::read(SettingsMap& map)
{
    setValue(map.getULongLong(key));
}

void LongUintInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void LongUintInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    setPalette(makeInactiveEditPalette(mode));
    setPartVisible(label, true);
    setPartVisible(this, true);
    mirror->setVisible(false);
    if (mode == Fixed) {
        mirror->setText(QString::number(value(), 'g', 6));
        setPartVisible(mirror, true);
        QDoubleSpinBox::setVisible(false);
    } else if (mode == Hidden) {
        label->setVisible(false);
        QDoubleSpinBox::setVisible(false);
    }
}

void LongUintInput::hideLabel()
{
    label->setVisible(false);
}

void LongUintInput::setValue(std::uint64_t v)
{
    QDoubleSpinBox::setValue(static_cast<double>(v));
    mirror->setText(QString::number(static_cast<unsigned long long>(v)));
}

void LongUintInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    QDoubleSpinBox::setEnabled(enabled);
}

void LongUintInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void LongUintInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void LongUintInput::hide()
{
    label->setVisible(false);
    QDoubleSpinBox::setVisible(false);
}

void LongUintInput::setLabel(const QString& labelText)
{
    label->setText(labelText);
}

TESSARO_DEFINE_MODE_TOGGLES(LongUintInput)

}  // namespace tessaro
