/*
 * Keeps one temperature in degrees Celsius and converts it at the edges: to the chosen unit for
 * the field and the range labels, to kelvin for the settings map. Typed text goes through the text
 * slot, which converts, limits and reports it, while a unit change rewrites the text from the
 * stored value. Since setText() emits textChanged, a text changed by the code passes through the
 * same slot, so value and range must be up to date before the text is refreshed.
 */
#include "gui/inputs/TemperatureUnitBox.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/InputGroup.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace tessaro {

namespace {

constexpr double kelvinOffset = 273.15;

}  // namespace

TemperatureUnitBox::TemperatureUnitBox(InputGroup* group, const QString& keyStr)
{
    if (group)
        group->add(this);
    key = keyStr;
    label = new QLabel(QStringLiteral("Temperature"));
    setMinimumWidth(40);
    setValidator(new QDoubleValidator(this));
    minLabel = new QLabel;
    maxLabel = new QLabel;
    unitBox = new QComboBox;
    unitBox->addItem(QStringLiteral("[K]"));
    unitBox->addItem(unitMarkupToText(QStringLiteral("[%degC]")));
    unitBox->addItem(unitMarkupToText(QStringLiteral("[%degF]")));
    m_partGuards = {label, minLabel, maxLabel, unitBox};
    // Connected only after the box is filled, because adding the first item already changes the
    // current index. The empty qOverload picks the slot without arguments over the signal of the
    // same name.
    connect(unitBox, &QComboBox::currentIndexChanged, this,
            qOverload<>(&TemperatureUnitBox::temperatureUnitChanged));
    connect(this, &QLineEdit::textChanged, this,
            qOverload<const QString&>(&TemperatureUnitBox::temperatureChanged));
}

TemperatureUnitBox::~TemperatureUnitBox()
{
    for (QPointer<QWidget>& part : m_partGuards)
        deleteUnplacedPart(part);
}

QString TemperatureUnitBox::unitName() const
{
    switch (unitBox->currentIndex()) {
    case 0:
        return QStringLiteral("K");
    case 1:
        return unitMarkupToText(QStringLiteral("%degC"));
    default:
        return unitMarkupToText(QStringLiteral("%degF"));
    }
}

double TemperatureUnitBox::toShownUnit(double celsius) const
{
    switch (unitBox->currentIndex()) {
    case 0:
        return celsius + kelvinOffset;
    case 1:
        return celsius;
    default:
        // 25 degrees Celsius show as 25 * 1.8 + 32 = 77 here and as 298.15 in kelvin.
        return celsius * 1.8 + 32.0;
    }
}

double TemperatureUnitBox::toCelsius(double shown) const
{
    switch (unitBox->currentIndex()) {
    case 0:
        return shown - kelvinOffset;
    case 1:
        return shown;
    default:
        return (shown - 32.0) / 1.8;
    }
}

QString TemperatureUnitBox::shownText(double celsius) const
{
    return QString::number(toShownUnit(celsius), 'g', 6);
}

void TemperatureUnitBox::refreshText()
{
    setText(shownText(value));
}

void TemperatureUnitBox::refreshRangeLabels()
{
    minLabel->setText(QString::number(toShownUnit(minimum), 'f', 2) + QStringLiteral(" <="));
    maxLabel->setText(QStringLiteral("<= ") + QString::number(toShownUnit(maximum), 'f', 2));
}

void TemperatureUnitBox::write(SettingsMap& map)
{
    map.put(key, value + kelvinOffset, QStringLiteral("K"));
    map.put(keys::TemperatureUnit, unitBox->currentIndex());
}

void TemperatureUnitBox::read(SettingsMap& map)
{
    const double t = map.getDouble(key) - kelvinOffset;
    // The range is widened to take in the stored temperature; otherwise refreshing the text would
    // clamp it. With a range of 0 to 100, a stored 393.15 K is 120 degrees Celsius and raises the
    // maximum to 120.
    minimum = std::min(minimum, t);
    maximum = std::max(maximum, t);
    logDebug("temp = %lf, (min,max) = (%lf,%lf).\n", t, minimum, maximum);
    // Assigned before the unit is switched, because a new index in the unit box runs
    // temperatureUnitChanged() at once, and that formats the text from value.
    value = t;
    // An index without an entry would show the field without a unit: the
    // current unit is kept instead.
    const int unitIndex = map.getInt(keys::TemperatureUnit);
    if (unitIndex >= 0 && unitIndex < unitBox->count())
        unitBox->setCurrentIndex(unitIndex);
    // Still needed after the switch: the unit box emits nothing when the stored index is already
    // the current one.
    refreshText();
    if (showRange)
        refreshRangeLabels();
    emit temperatureUnitChanged(unitName());
}

void TemperatureUnitBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(label, row, column);
    // Without a range the two limit labels stay out of the grid, but the field and the unit box
    // keep their columns.
    if (showRange)
        grid->addWidget(minLabel, row, column + 1);
    grid->addWidget(this, row, column + 2);
    if (showRange)
        grid->addWidget(maxLabel, row, column + 3);
    grid->addWidget(unitBox, row, column + 4);
}

void TemperatureUnitBox::setRange(double min, double max)
{
    minimum = min;
    maximum = max;
    refreshText();
    if (showRange)
        refreshRangeLabels();
    emit temperatureUnitChanged(unitName());
}

void TemperatureUnitBox::setTemperature(double celsius)
{
    if (showRange)
        celsius = std::clamp(celsius, minimum, std::max(minimum, maximum));
    // std::clamp needs a lower bound that is not above the upper one, hence the inner std::max: a
    // minimum of 50 with a maximum of 20 clamps to 50.
    value = celsius;
    refreshText();
}

void TemperatureUnitBox::setToolTip(const QString& toolTip)
{
    QLineEdit::setToolTip(toolTip);
    label->setToolTip(toolTip);
    minLabel->setToolTip(toolTip);
    maxLabel->setToolTip(toolTip);
    unitBox->setToolTip(toolTip);
}

void TemperatureUnitBox::show()
{
    setPartVisible(this, true);
    setPartVisible(label, true);
    setPartVisible(unitBox, true);
    if (showRange) {
        setPartVisible(minLabel, true);
        setPartVisible(maxLabel, true);
    }
}

void TemperatureUnitBox::hide()
{
    QLineEdit::setVisible(false);
    label->setVisible(false);
    // Hidden whatever showRange says, so limit labels shown earlier do not stay behind once the
    // flag is switched off.
    minLabel->setVisible(false);
    maxLabel->setVisible(false);
    unitBox->setVisible(false);
}

void TemperatureUnitBox::temperatureChanged(const QString& text)
{
    if (m_replacingText)
        return;
    // Text that is not a number converts as 0 in the shown unit.
    double celsius = toCelsius(text.toDouble());
    if (showRange && (celsius < minimum || celsius > maximum)) {
        // With a maximum of 100, typing 400 in kelvin means 126.85 degrees Celsius, so value
        // becomes 100 and the field reads 373.15.
        celsius = celsius < minimum ? minimum : maximum;
        // The bound is reported here, not by the replaced text: read back,
        // a shown bound can land a rounding step outside the range again.
        m_replacingText = true;
        setText(shownText(celsius));
        m_replacingText = false;
    }
    value = celsius;
    emit temperatureChanged(celsius);
}

void TemperatureUnitBox::temperatureUnitChanged()
{
    refreshText();
    if (showRange)
        refreshRangeLabels();
    emit temperatureUnitChanged(unitName());
}

}  // namespace tessaro
