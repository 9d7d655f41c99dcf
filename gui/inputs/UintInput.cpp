#include "gui/inputs/UintInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

UintInput::UintInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& unit,
                     const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
    if (group)
        group->add(this);
}

UintInput::UintInput(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                     const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
}

UintInput::~UintInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void UintInput::init(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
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
    setMaximum(2147483647);
    for (const QString& part : check.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString keyword = part.trimmed();
        if (keyword.startsWith(QLatin1String("min"), Qt::CaseInsensitive))
            setMinimum(keyword.remove(QLatin1String("min"), Qt::CaseInsensitive).toInt());
        else if (keyword.startsWith(QLatin1String("max"), Qt::CaseInsensitive))
            setMaximum(keyword.remove(QLatin1String("max"), Qt::CaseInsensitive).toInt());
        else if (keyword.compare(QLatin1String("positive"), Qt::CaseInsensitive) == 0)
            setMinimum(1);
    }
}

void UintInput::write(SettingsMap& map)
{
    map.put(key, value());
}

void UintInput::read(SettingsMap& map)
{
    setValue(map.getInt(key));
}

void UintInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void UintInput::setGUIMode(Mode mode)
{
    label->setPalette(makeInactivePalette(mode));
    setPalette(makeInactiveEditPalette(mode));
    setPartVisible(label, true);
    setPartVisible(this, true);
    mirror->setVisible(false);
    if (mode == Fixed) {
        mirror->setText(QString::number(value()));
        setPartVisible(mirror, true);
        QSpinBox::setVisible(false);
    } else if (mode == Hidden) {
        label->setVisible(false);
        QSpinBox::setVisible(false);
    }
}

void UintInput::hideLabel()
{
    label->setVisible(false);
}

void UintInput::setValue(int v)
{
    QSpinBox::setValue(v);
    mirror->setText(QString::number(value()));
}

void UintInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    QSpinBox::setEnabled(enabled);
}

void UintInput::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void UintInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void UintInput::hide()
{
    label->setVisible(false);
    QSpinBox::setVisible(false);
}

void UintInput::setLabel(const QString& labelText)
{
    label->setText(labelText);
}

TESSARO_DEFINE_MODE_TOGGLES(UintInput)

}  // namespace tessaro
