/*
 * Keeps an interval, m_lowValue and m_highValue, in step between two edits, a two-handled slider
 * working in whole percents and up to two variables. The members hold the exact numbers; slider
 * positions are derived from them through the bounds in m_rangeHolder. Only when the slider itself
 * reports a change does the conversion run the other way, in UpdateBoxValues, and the numbers then
 * become those of whole percents. Changes end in EmitSignal, which sends the pair and both single
 * values whichever of them moved.
 */
#include "gui/widgets/LineRangeSlider.h"

#include "gui/widgets/RangeSlider.h"
#include "gui/widgets/SliderPercent.h"
#include "gui/widgets/WidgetTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace tessaro {

namespace {

using detail::exponentText;

}  // namespace

void LineRangeSlider::MyQLineEdit::focusInEvent(QFocusEvent* event)
{
    m_saved = text();
    QLineEdit::focusInEvent(event);
}

void LineRangeSlider::MyQLineEdit::focusOutEvent(QFocusEvent* event)
{
    // The text is put back before the base handler runs, because that handler looks at the text to
    // decide on editingFinished; listeners then read the restored text and not the rejected one.
    if (!hasAcceptableInput())
        setText(m_saved);
    QLineEdit::focusOutEvent(event);
}

LineRangeSlider::LineRangeSlider(const QString& label, QGridLayout* layout, int row, int column, double gap,
                                 bool /*showLabel*/, QObject* parent, Var<double>* lowVariable,
                                 Var<double>* highVariable, bool checkable)
    : QObject(parent),
      m_lowEdit(new MyQLineEdit),
      m_highEdit(new MyQLineEdit),
      m_slider(new RangeSlider(sliderpercent::clampedTrunc(gap), 0, 100)),
      m_gap(gap)
{
    // The holder only supplies the bounds for the percent conversion; it is not attached to the
    // edits.
    m_rangeHolder.setDecimals(5);
    m_rangeHolder.setNotation(QDoubleValidator::ScientificNotation);
    showValues();
    m_lowEdit->setMinimumWidth(detail::exponentEditWidth(m_lowEdit));
    m_highEdit->setMinimumWidth(detail::exponentEditWidth(m_highEdit));
    if (checkable) {
        m_check = new QCheckBox(label);
        m_check->setChecked(true);
        layout->addWidget(m_check, row, column);
    } else {
        m_label = new QLabel(label);
        layout->addWidget(m_label, row, column);
    }
    layout->addWidget(m_lowEdit, row, column + 1);
    layout->addWidget(m_slider, row, column + 2);
    layout->addWidget(m_highEdit, row, column + 3);

    // Qt calls slots in the order they were connected. UpdateBoxValues has to come first, or
    // EmitSignal would send the numbers from before the move.
    connect(m_slider, qOverload<int, int>(&RangeSlider::valueChanged), this, &LineRangeSlider::UpdateBoxValues);
    connect(m_slider, qOverload<int, int>(&RangeSlider::valueChanged), this, &LineRangeSlider::EmitSignal);
    connect(m_lowEdit, &QLineEdit::editingFinished, this, &LineRangeSlider::LinetoSliderLow);
    connect(m_highEdit, &QLineEdit::editingFinished, this, &LineRangeSlider::LinetoSliderHigh);
    if (m_check)
        connect(m_check, &QCheckBox::toggled, this, &LineRangeSlider::setUse);

    if (lowVariable) {
        // Read before connecting, so that the start value is not written back. Later echoes from
        // the variable end in setValueLow, which returns when the number is already held.
        setValueLow(lowVariable->value());
        connect(this, &LineRangeSlider::signalValueLowChanged, lowVariable, qOverload<double>(&VarBase::set));
        connect(lowVariable, qOverload<double>(&VarBase::changed), this, &LineRangeSlider::setValueLow);
    }
    if (highVariable) {
        setValueHigh(highVariable->value());
        connect(this, &LineRangeSlider::signalValueHighChanged, highVariable, qOverload<double>(&VarBase::set));
        connect(highVariable, qOverload<double>(&VarBase::changed), this, &LineRangeSlider::setValueHigh);
    }
}

int LineRangeSlider::toSlider(double value) const
{
    return sliderpercent::toSlider(value, m_rangeHolder.bottom(), m_rangeHolder.top());
}

double LineRangeSlider::fromSlider(int position) const
{
    return sliderpercent::fromSlider(position, m_rangeHolder.bottom(), m_rangeHolder.top());
}

void LineRangeSlider::showValue(QLineEdit* edit, double value)
{
    const QSignalBlocker block(edit);
    edit->setText(exponentText(value));
}

void LineRangeSlider::showValues()
{
    showValue(m_lowEdit, m_lowValue);
    showValue(m_highEdit, m_highValue);
}

void LineRangeSlider::placeHandles()
{
    // A handle that pushes the other makes the slider report at once. Unblocked, that would reach
    // UpdateBoxValues and overwrite the exact numbers with ones computed from whole percents.
    const QSignalBlocker block(m_slider);
    m_slider->setValueLow(toSlider(m_lowValue));
    m_slider->setValueHigh(toSlider(m_highValue));
}

void LineRangeSlider::LinetoSliderLow()
{
    m_lowValue = m_lowEdit->text().toDouble();
    // Not blocked here, so a low handle that comes within the gap of the high one carries it
    // along, and the slider's report updates both numbers and both edits through UpdateBoxValues.
    // Without a push the slider sends no pair and the typed number stays exact.
    m_slider->setValueLow(toSlider(m_lowValue));
    EmitSignal();
}

void LineRangeSlider::LinetoSliderHigh()
{
    m_highValue = m_highEdit->text().toDouble();
    m_slider->setValueHigh(toSlider(m_highValue));
    EmitSignal();
}

void LineRangeSlider::UpdateBoxValues(int low, int high)
{
    m_lowValue = fromSlider(low);
    m_highValue = fromSlider(high);
    showValues();
}

void LineRangeSlider::EmitSignal()
{
    emit signalValueChanged(m_lowValue, m_highValue);
    emit signalValueLowChanged(m_lowValue);
    emit signalValueHighChanged(m_highValue);
}

void LineRangeSlider::setValueLow(double value)
{
    if (value == m_lowValue)
        return;
    m_lowValue = value;
    showValue(m_lowEdit, value);
    placeHandles();
    EmitSignal();
}

void LineRangeSlider::setValueHigh(double value)
{
    if (value == m_highValue)
        return;
    m_highValue = value;
    showValue(m_highEdit, value);
    placeHandles();
    EmitSignal();
}

void LineRangeSlider::setValues(double low, double high)
{
    if (low == m_lowValue && high == m_highValue)
        return;
    m_lowValue = low;
    m_highValue = high;
    showValues();
    placeHandles();
    EmitSignal();
}

void LineRangeSlider::setDelta(double gap)
{
    // The gap is kept in units of the value, not in percent, so that setRange can convert it again
    // for new bounds.
    m_gap = gap;
    m_slider->setDelta(sliderpercent::gapToSlider(gap, m_rangeHolder.bottom(), m_rangeHolder.top()));
    m_slider->setValueLow(m_slider->lowerValue());
}

void LineRangeSlider::setRange(double minimum, double maximum)
{
    // The top lies a little above the bound so that the bound itself maps
    // inside the slider.
    m_rangeHolder.setRange(minimum, 1.0001 * maximum, 5);
    // Values the new range keeps emit nothing, yet their percentages moved.
    placeHandles();
    // The new gap may push a handle and so write percent-based numbers into the members. setValues
    // runs last to leave the exact bounds: after setRange(0, 200) the interval is 0 to 200,
    // whatever it was before, while the holder's top is 200.02.
    setDelta(m_gap);
    setValues(minimum, maximum);
}

void LineRangeSlider::setUse(bool use)
{
    // Setting the check box emits toggled, which calls this slot again; the comparison ends that
    // second call here. The box itself stays enabled so that the row can be switched on again.
    if (m_check && m_check->isChecked() != use)
        m_check->setChecked(use);
    m_lowEdit->setEnabled(use);
    m_highEdit->setEnabled(use);
    m_slider->setEnabled(use);
}

void LineRangeSlider::setToolTip(const QString& text)
{
    m_slider->setToolTip(text);
}

void LineRangeSlider::setText(const QString& text)
{
    if (m_check)
        m_check->setText(text);
}

}  // namespace tessaro
