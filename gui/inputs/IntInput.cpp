#include "gui/inputs/IntInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>

namespace tessaro {

IntInput::IntInput(InputGroup* group, const QString& labelStr, const QString& keyStr, const QString& unit,
                   const QString& toolTip, const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
    if (group)
        group->add(this);
}

IntInput::IntInput(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                   const QString& check)
{
    init(labelStr, keyStr, unit, toolTip, check);
}

IntInput::~IntInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void IntInput::init(const QString& labelStr, const QString& keyStr, const QString& unit, const QString& toolTip,
                    const QString& check)
{
    // No blank before the bracket, unlike the other numeric inputs.
    label = new QLabel(unit.isEmpty() ? labelStr : labelStr + QStringLiteral("[") + unit + QStringLiteral("]"));
    mirror = new FixedEdit;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
    setToolTip(toolTip);
    key = keyStr;
    checks = check.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    setValidator(new QIntValidator(this));
    connect(this, &QLineEdit::textChanged, this, &IntInput::valueTextChanged);
}

void IntInput::write(SettingsMap& map)
{
    map.put(key, getValue());
}

void IntInput::read(SettingsMap& map)
{
    setValue(map.getInt(key));
}

bool IntInput::check(QString& message)
{
    const double value = text().toDouble();
    for (const QString& keyword : checks) {
        if (!checkValue(value, label->text(), keyword, message))
            return false;
    }
    return true;
}

void IntInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addWidget(this, row, column + 1, 1, 2);
    grid->addWidget(mirror, row, column + 1, 1, 2);
    mirror->setVisible(false);
}

void IntInput::setGUIMode(Mode mode)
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

int IntInput::getValue() const
{
    return text().toInt();
}

void IntInput::setValue(int value)
{
    setText(QString::number(value));
}

void IntInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void IntInput::hide()
{
    label->setVisible(false);
    QLineEdit::setVisible(false);
}

void IntInput::valueTextChanged(const QString& text)
{
    emit valueChanged(text.toInt());
}

TESSARO_DEFINE_MODE_TOGGLES(IntInput)

}  // namespace tessaro
