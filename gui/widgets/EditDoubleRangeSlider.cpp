/*
 * Keeps two spin boxes and a percent slider in step, with the boxes holding the exact values and
 * the slider a coarse picture of them. A moved slider rewrites the boxes, and a typed number moves
 * the slider under a guard that keeps the number as typed. Both paths end in EmitSignal, which
 * reads the boxes and reports the pair and each end. The setters block the inner signals and call
 * EmitSignal once themselves.
 */
#include "gui/widgets/EditDoubleRangeSlider.h"

#include "gui/widgets/RangeSlider.h"
#include "gui/widgets/SliderPercent.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

namespace tessaro {

EditDoubleRangeSlider::EditDoubleRangeSlider(const QString& label, QGridLayout* layout, int row, int column,
                                             double gap, bool showLabel, bool integer, QObject* parent,
                                             Var<double>* lowVariable, Var<double>* highVariable)
    : QObject(parent),
      m_low(new QDoubleSpinBox),
      m_high(new QDoubleSpinBox),
      m_slider(new RangeSlider(sliderpercent::clampedTrunc(gap), 0, 100)),
      m_gap(gap)
{
    // With Qt's default range for these boxes the step is about 1; setRange replaces it.
    for (QDoubleSpinBox* box : {m_low, m_high}) {
        box->setDecimals(integer ? 0 : 5);
        box->setSingleStep((box->maximum() - box->minimum()) / 100.0);
    }
    int next = column;
    if (showLabel) {
        m_label = new QLabel(label);
        layout->addWidget(m_label, row, next++);
    }
    layout->addWidget(m_low, row, next);
    layout->addWidget(m_slider, row, next + 1);
    layout->addWidget(m_high, row, next + 2);

    // Qt calls slots in the order of connection, and EmitSignal reads the boxes, so
    // UpdateBoxValues has to be connected first.
    connect(m_slider, qOverload<int, int>(&RangeSlider::valueChanged), this,
            &EditDoubleRangeSlider::UpdateBoxValues);
    connect(m_slider, qOverload<int, int>(&RangeSlider::valueChanged), this, &EditDoubleRangeSlider::EmitSignal);
    connect(m_low, &QDoubleSpinBox::valueChanged, this, &EditDoubleRangeSlider::DoubletoSliderLow);
    connect(m_high, &QDoubleSpinBox::valueChanged, this, &EditDoubleRangeSlider::DoubletoSliderHigh);

    if (lowVariable) {
        // Read before the variable is connected, so that taking over its value does not write to
        // it.
        setValueLow(lowVariable->value());
        connect(this, &EditDoubleRangeSlider::signalValueLowChanged, lowVariable, qOverload<double>(&VarBase::set));
        connect(lowVariable, qOverload<double>(&VarBase::changed), this, &EditDoubleRangeSlider::setValueLow);
    }
    if (highVariable) {
        setValueHigh(highVariable->value());
        connect(this, &EditDoubleRangeSlider::signalValueHighChanged, highVariable,
                qOverload<double>(&VarBase::set));
        connect(highVariable, qOverload<double>(&VarBase::changed), this, &EditDoubleRangeSlider::setValueHigh);
    }
}

double EditDoubleRangeSlider::lowValue() const
{
    return m_low->value();
}

double EditDoubleRangeSlider::highValue() const
{
    return m_high->value();
}

// Both ends are converted with the limits of the low box, so the two boxes must have the same
// range; setRange keeps them equal.
int EditDoubleRangeSlider::toSlider(double value) const
{
    return sliderpercent::toSlider(value, m_low->minimum(), m_low->maximum());
}

double EditDoubleRangeSlider::fromSlider(int position) const
{
    return sliderpercent::fromSlider(position, m_low->minimum(), m_low->maximum());
}

// The guard stops UpdateBoxValues from replacing the typed number by a whole percent: in a range
// of 0 to 1, 0.123 would otherwise come back as a number such as 0.12. The high box is not guarded
// and takes the slider's upper end if the slider reports a change. EmitSignal is called here as
// well, because a step from 0.501 to 0.502 may leave the slider where it is.
void EditDoubleRangeSlider::DoubletoSliderLow(double value)
{
    m_lowGuard = true;
    m_slider->setValueLow(toSlider(value));
    m_lowGuard = false;
    EmitSignal();
}

void EditDoubleRangeSlider::DoubletoSliderHigh(double value)
{
    m_highGuard = true;
    m_slider->setValueHigh(toSlider(value));
    m_highGuard = false;
    EmitSignal();
}

void EditDoubleRangeSlider::UpdateBoxValues(int low, int high)
{
    if (!m_lowGuard) {
        const QSignalBlocker block(m_low);
        m_low->setValue(fromSlider(low));
    }
    if (!m_highGuard) {
        const QSignalBlocker block(m_high);
        m_high->setValue(fromSlider(high));
    }
}

void EditDoubleRangeSlider::EmitSignal()
{
    const double low = m_low->value();
    const double high = m_high->value();
    emit signalValueChanged(low, high);
    emit signalValueLowChanged(low);
    emit signalValueHighChanged(high);
}

// The comparison ends the circle with a bound variable. With 5 decimals, 0.123456789 is held as
// 0.12346 and emitted so; when the variable reports 0.12346 back, it equals the box and the call
// returns.
void EditDoubleRangeSlider::setValueLow(double value)
{
    if (value == m_low->value())
        return;
    {
        const QSignalBlocker blockBox(m_low);
        m_low->setValue(value);
    }
    {
        const QSignalBlocker blockSlider(m_slider);
        // The box is read again because it may have rounded the value or cut it to its range.
        m_slider->setValueLow(toSlider(m_low->value()));
    }
    EmitSignal();
}

void EditDoubleRangeSlider::setValueHigh(double value)
{
    if (value == m_high->value())
        return;
    {
        const QSignalBlocker blockBox(m_high);
        m_high->setValue(value);
    }
    {
        const QSignalBlocker blockSlider(m_slider);
        m_slider->setValueHigh(toSlider(m_high->value()));
    }
    EmitSignal();
}

// Both ends are in place before anything is emitted, so a listener does not see a new low value
// with an old high one.
void EditDoubleRangeSlider::setValues(double low, double high)
{
    if (low == m_low->value() && high == m_high->value())
        return;
    {
        const QSignalBlocker blockLow(m_low);
        const QSignalBlocker blockHigh(m_high);
        m_low->setValue(low);
        m_high->setValue(high);
    }
    {
        const QSignalBlocker blockSlider(m_slider);
        m_slider->setValueLow(toSlider(m_low->value()));
        m_slider->setValueHigh(toSlider(m_high->value()));
    }
    EmitSignal();
}

void EditDoubleRangeSlider::setDelta(double gap)
{
    // The gap is kept in units of the value, since its share of the slider depends on the range: 5
    // is 10 percent of 0 to 50 but 1 percent of 0 to 500. For this reason setRange applies it
    // again.
    m_gap = gap;
    m_slider->setDelta(sliderpercent::gapToSlider(gap, m_low->minimum(), m_low->maximum()));
    m_slider->setValueLow(m_slider->lowerValue());
}

void EditDoubleRangeSlider::setRange(double minimum, double maximum)
{
    // The limits come first, because toSlider and setDelta read them from the low box. A value
    // outside them is cut here, and the box reports it like a typed one.
    m_low->setRange(minimum, maximum);
    m_high->setRange(minimum, maximum);
    // Values the new range keeps emit nothing, yet their percentages moved.
    {
        const QSignalBlocker blockSlider(m_slider);
        m_slider->setValueLow(toSlider(m_low->value()));
        m_slider->setValueHigh(toSlider(m_high->value()));
    }
    setDelta(m_gap);
    m_low->setSingleStep((maximum - minimum) / 50.0);
    m_high->setSingleStep((maximum - minimum) / 50.0);
}

void EditDoubleRangeSlider::setToolTip(const QString& text)
{
    m_slider->setToolTip(text);
}

void EditDoubleRangeSlider::setText(const QString& text)
{
    if (m_label)
        m_label->setText(text);
}

}  // namespace tessaro
