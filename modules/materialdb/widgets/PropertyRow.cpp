/*
 * Draws a property record into labels, edits and a range label, and carries typed values back into
 * it. Subclasses own the record and supply it through virtual methods; the record's state decides
 * what is shown. Changes of temperature or units call storeEdits before redraw, because redraw
 * overwrites the edits from the record. The density value is scaled in both directions: redraw
 * multiplies by m_unitFactor, storeEdits divides by it.
 */
#include "modules/materialdb/widgets/PropertyRow.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

namespace {

// Six significant digits: 0.25 gives "0.25", 1234567 gives "1.23457e+06".
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

// The group may be null; otherwise it is also the row's QObject parent. Nothing is drawn here, as
// redraw needs the pure virtual methods: a subclass constructor must call it.
PropertyRow::PropertyRow(InputGroup* group, const QString& key_, int values, int densityIndex)
    : QObject(group), key(key_), m_densityIndex(densityIndex)
{
    if (group)
        group->add(this);
    for (int i = 0; i < values; ++i) {
        auto* label = new QLabel;
        label->setSizePolicy(QSizePolicy::MinimumExpanding, label->sizePolicy().verticalPolicy());
        m_labels.emplace_back(label);
        auto* edit = new QLineEdit;
        edit->setValidator(new QDoubleValidator(edit));
        m_edits.emplace_back(edit);
    }
    m_range = new QLabel;
    m_range->setSizePolicy(QSizePolicy::MinimumExpanding, m_range->sizePolicy().verticalPolicy());
}

// Widgets placed in a grid belong to its page and die with it; the QPointers then turn null
// instead of dangling.
PropertyRow::~PropertyRow()
{
    for (auto& label : m_labels)
        deleteUnplacedPart(label);
    for (auto& edit : m_edits)
        deleteUnplacedPart(edit);
    deleteUnplacedPart(m_range);
}

void PropertyRow::setRowHeight(int height)
{
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i]->setFixedHeight(height);
        m_edits[i]->setFixedHeight(height);
    }
    m_range->setFixedHeight(height);
}

QLabel* PropertyRow::valueLabel(int i) const
{
    return m_labels[std::size_t(i)];
}

QLineEdit* PropertyRow::valueEdit(int i) const
{
    return m_edits[std::size_t(i)];
}

QLabel* PropertyRow::rangeLabel() const
{
    return m_range;
}

void PropertyRow::placeValues(QGridLayout* grid, int row, int column)
{
    // Label and edit of a value share their cell; only one is shown.
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        grid->addWidget(m_labels[i], row, column + int(i));
        grid->addWidget(m_edits[i], row, column + int(i));
    }
    grid->addWidget(m_range, row, column + int(m_labels.size()));
    redraw();
}

void PropertyRow::setPresent(bool present)
{
    m_present = present;
    redraw();
}

void PropertyRow::setHideAbsent(bool hide)
{
    m_hideAbsent = hide;
    redraw();
}

void PropertyRow::setTemperature(double celsius)
{
    // Typed values go into the record while it still has the old temperature.
    storeEdits();
    setRecordTemperature(celsius);
    redraw();
}

void PropertyRow::setTemperatureUnit(const QString& unit)
{
    if (unit == QLatin1String("K"))
        m_temperatureUnit = 0;
    else if (unit == unitMarkupToText(QStringLiteral("%degC")))
        m_temperatureUnit = 1;
    else
        m_temperatureUnit = 2;
    storeEdits();
    redraw();
}

void PropertyRow::changeUnitFactor(double factor)
{
    // With factor 0.001 a density of 2000 shows as 2; it is stored as 2 / 0.001 = 2000 before
    // factor 1 shows it as 2000. The factor must not be zero, since storeEdits divides by it.
    storeEdits();
    m_unitFactor = factor;
    redraw();
}

void PropertyRow::storeEdits()
{
    // In the other states the edits hold no user input, and storing them would replace data-base
    // values.
    if (recordState() != PropertyState::Manual)
        return;
    std::vector<double> values;
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        // Empty or unfinished text such as "-" converts to 0.
        const double v = m_edits[i]->text().toDouble();
        values.push_back(int(i) == m_densityIndex ? v / m_unitFactor : v);
    }
    setRecordValues(values);
}

// 25 degrees Celsius gives 298.15 for Kelvin and 77 for Fahrenheit.
double PropertyRow::shownTemperature(double celsius) const
{
    switch (m_temperatureUnit) {
    case 0:
        return celsius + 273.15;
    case 2:
        return celsius * 1.8 + 32.0;
    default:
        return celsius;
    }
}

QString PropertyRow::rangeText() const
{
    const QString low = number(shownTemperature(minTemperature()));
    const QString high = number(shownTemperature(maxTemperature()));
    // The texts are compared, so limits that agree to six digits show as one number.
    return low == high ? low : low + QStringLiteral(" , ") + high;
}

void PropertyRow::showManualValues()
{
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        setPartVisible(m_edits[i], true);
}

void PropertyRow::setValuePartVisible(int i, bool label, bool edit)
{
    setPartVisible(m_labels[std::size_t(i)], label);
    setPartVisible(m_edits[std::size_t(i)], edit);
}

void PropertyRow::redraw()
{
    selectMode();
    // Every part is hidden first, so each state below only has to show what it needs.
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        setPartVisible(m_labels[i], false);
        setPartVisible(m_edits[i], false);
    }
    setPartVisible(m_range, false);
    m_range->setStyleSheet(QStringLiteral("QLabel { color : black; }"));
    if (m_hideAbsent && !m_present) {
        setModeLook(recordState(), Hidden);
        return;
    }

    const Mode look = m_present ? Active : Inactive;
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i]->setPalette(makeInactivePalette(look));
        m_edits[i]->setPalette(makeInactiveEditPalette(look));
    }
    m_range->setPalette(makeInactivePalette(look));

    const auto shown = [this](std::size_t i, double v) {
        return number(int(i) == m_densityIndex ? v * m_unitFactor : v);
    };
    const auto showLabels = [&](const std::vector<double>& values) {
        for (std::size_t i = 0; i < m_labels.size(); ++i) {
            const double v = i < values.size() ? values[i] : 0.0;
            m_labels[i]->setText(shown(i, v));
            setPartVisible(m_labels[i], true);
            // Blocked, so that filling an edit does not look like typing to slots on textChanged.
            const QSignalBlocker block(m_edits[i]);
            m_edits[i]->setText(shown(i, v));
        }
    };

    switch (recordState()) {
    case PropertyState::NotDefined:
        m_labels[0]->setText(QStringLiteral("not defined"));
        setPartVisible(m_labels[0], true);
        if (showsRangeWhenNotDefined()) {
            m_range->setText(QStringLiteral("-"));
            setPartVisible(m_range, true);
        }
        // Returns before the common end, which would show the range label.
        setModeLook(PropertyState::NotDefined, look);
        return;
    case PropertyState::FixedTemp:
        showLabels(recordValues());
        m_range->setText(QStringLiteral("-"));
        break;
    case PropertyState::TempRange:
    case PropertyState::OutOfRange: {
        // Both states are judged anew from the temperature, so a row can recover: with limits 0
        // and 100 it is OutOfRange at 150 and TempRange again at 50.
        const double t = recordTemperature();
        // NaN limits (an empty table) count as outside.
        if (!(minTemperature() <= t && t <= maxTemperature())) {
            setRecordState(PropertyState::OutOfRange);
            m_labels[0]->setText(QStringLiteral("out of range"));
            setPartVisible(m_labels[0], true);
            m_range->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
        } else {
            setRecordState(PropertyState::TempRange);
            showLabels(recordValues());
        }
        m_range->setText(rangeText());
        break;
    }
    case PropertyState::Manual: {
        const std::vector<double> values = recordValues();
        for (std::size_t i = 0; i < m_edits.size(); ++i) {
            const double v = i < values.size() ? values[i] : 0.0;
            const QSignalBlocker block(m_edits[i]);
            m_edits[i]->setText(shown(i, v));
            m_labels[i]->setText(shown(i, v));
        }
        // Runs after the texts are set, since an override may copy the first edit into the others.
        showManualValues();
        m_range->setText(QStringLiteral("-"));
        break;
    }
    }
    // The state is read again because the range case may have changed it.
    setModeLook(recordState(), look);
    setPartVisible(m_range, true);
}

}  // namespace tessaro
