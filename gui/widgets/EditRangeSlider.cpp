/*
 * Edits an integer interval with two spin boxes and a range slider whose ends stay a minimum gap
 * apart. While a number is being typed, only the slider follows; when editing finishes, or after a
 * wheel, key or mouse action, setValueLow or setValueHigh enforces the gap and may move the other
 * box. A dragged slider writes both boxes. Each of these paths leads to EmitSignal, which reads
 * the boxes, so they must be settled before it runs.
 */
#include "gui/widgets/EditRangeSlider.h"

#include "gui/widgets/RangeSlider.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWheelEvent>

namespace tessaro {

EditRangeSlider::EditRangeSlider(const QString& label, QGridLayout* layout, int row, int column, int gap,
                                 bool showLabel, QWidget* parent, bool checkable)
    : QWidget(parent),
      m_low(new QSpinBox(this)),
      m_high(new QSpinBox(this)),
      m_slider(new RangeSlider(gap, this))
{
    // The parts live in the caller's layout; this widget must not cover them.
    QWidget::setVisible(false);
    // The interval starts fully open, as the low box starts at its minimum.
    m_high->setValue(m_high->maximum());
    m_low->installEventFilter(this);
    m_high->installEventFilter(this);
    if (checkable) {
        m_check = new QCheckBox(label, this);
        m_check->setChecked(true);
        layout->addWidget(m_check, row, column);
    } else if (showLabel) {
        m_label = new QLabel(label, this);
        layout->addWidget(m_label, row, column);
    }
    layout->addWidget(m_low, row, column + 1);
    layout->addWidget(m_slider, row, column + 2);
    layout->addWidget(m_high, row, column + 3);

    connect(m_slider, qOverload<int, int>(&RangeSlider::valueChanged), this, &EditRangeSlider::UpdateBoxValues);
    // The gap rule is connected before EmitSignal, so the values sent out already obey it.
    connect(m_low, &QSpinBox::editingFinished, this, &EditRangeSlider::setValueLow);
    connect(m_low, &QSpinBox::editingFinished, this, &EditRangeSlider::EmitSignal);
    connect(m_high, &QSpinBox::editingFinished, this, &EditRangeSlider::setValueHigh);
    connect(m_high, &QSpinBox::editingFinished, this, &EditRangeSlider::EmitSignal);
    connect(m_low, &QSpinBox::valueChanged, this, &EditRangeSlider::setValueLowI);
    connect(m_high, &QSpinBox::valueChanged, this, &EditRangeSlider::setValueHighI);
    if (m_check)
        connect(m_check, &QCheckBox::toggled, this, &EditRangeSlider::setUse);
}

int EditRangeSlider::lowValue() const
{
    return m_low->value();
}

int EditRangeSlider::highValue() const
{
    return m_high->value();
}

// The inner signals are held back so that listeners get one report after all limits are in place.
// It is sent even if no value moved and even if the check box is not ticked.
void EditRangeSlider::setRange(int minimum, int maximum)
{
    {
        const QSignalBlocker blockLow(m_low);
        const QSignalBlocker blockHigh(m_high);
        const QSignalBlocker blockSlider(m_slider);
        m_low->setRange(minimum, maximum);
        m_high->setRange(minimum, maximum);
        m_slider->setMinimum(minimum);
        m_slider->setMaximum(maximum);
    }
    EmitSignal();
}

void EditRangeSlider::setToolTip(const QString& text)
{
    m_low->setToolTip(text);
    m_high->setToolTip(text);
    m_slider->setToolTip(text);
}

// Acts on the parts in the caller's layout, not on this widget, which stays hidden. The
// constructor therefore names QWidget::setVisible explicitly.
void EditRangeSlider::setVisible(bool visible)
{
    m_low->setVisible(visible);
    m_high->setVisible(visible);
    m_slider->setVisible(visible);
}

// The low box wins and pushes the high one. With limits 0 to 100 and gap 1, a low of 30 against a
// high of 30 gives 30 and 31; a low of 100 has no room above it and gives 99 and 100. The slider
// is blocked because its report of a half-changed pair would overwrite the boxes.
void EditRangeSlider::setValueLow()
{
    const QSignalBlocker block(m_slider);
    const int low = m_low->value();
    const int high = m_high->value();
    const int gap = m_slider->delta();
    if (low < high - gap) {
        // Both ends are set, since typing may have pushed the slider's other end away from its
        // box.
        m_slider->setValueLow(low);
        m_slider->setValueHigh(high);
    } else if (low + gap > m_slider->maximum()) {
        m_high->setValue(m_slider->maximum());
        m_slider->setValueHigh(m_slider->maximum());
        // The changed box runs setValueLowI, which moves the slider's lower end.
        m_low->setValue(m_slider->maximum() - gap);
    } else {
        m_high->setValue(low + gap);
        m_slider->setValueHigh(low + gap);
        m_slider->setValueLow(low);
    }
}

// The mirror of setValueLow, where the high box wins: with limits from 0 and gap 1, a high of 0
// gives 0 and 1.
void EditRangeSlider::setValueHigh()
{
    const QSignalBlocker block(m_slider);
    const int low = m_low->value();
    const int high = m_high->value();
    const int gap = m_slider->delta();
    if (low < high - gap) {
        m_slider->setValueHigh(high);
        m_slider->setValueLow(low);
    } else if (high - gap < m_slider->minimum()) {
        m_low->setValue(m_slider->minimum());
        m_slider->setValueLow(m_slider->minimum());
        m_high->setValue(m_slider->minimum() + gap);
    } else {
        m_low->setValue(high - gap);
        m_slider->setValueLow(high - gap);
        m_slider->setValueHigh(high);
    }
}

void EditRangeSlider::setValueLowI()
{
    const QSignalBlocker block(m_slider);
    const int low = m_low->value();
    const int gap = m_slider->delta();
    if (m_high->value() - gap < low) {
        m_slider->setValueLow(low);
        m_slider->setValueHigh(low + gap);
    } else {
        m_slider->setValueLow(low);
    }
}

// Leaves the low box alone, because numbers on the way to the final one may be too small. Typing
// 150 over a low of 100 passes through 1 and 15; the slider's lower end gives way for the moment,
// and setValueHigh puts it back from the box at the end.
void EditRangeSlider::setValueHighI()
{
    const QSignalBlocker block(m_slider);
    const int high = m_high->value();
    const int gap = m_slider->delta();
    if (high - gap < m_low->value())
        m_slider->setValueLow(high - gap);
    m_slider->setValueHigh(high);
}

void EditRangeSlider::UpdateBoxValues(int low, int high)
{
    {
        const QSignalBlocker blockLow(m_low);
        const QSignalBlocker blockHigh(m_high);
        m_low->setValue(low);
        m_high->setValue(high);
    }
    EmitSignal();
}

void EditRangeSlider::EmitSignal()
{
    const int low = m_low->value();
    const int high = m_high->value();
    emit signalValueLowChanged(low);
    emit signalValueHighChanged(high);
    emit signalValueChanged(low, high);
}

void EditRangeSlider::setValue(int low, int high)
{
    if (m_check && !m_check->isChecked())
        return;
    // If the caller has blocked this widget, its block is left in place and the final EmitSignal
    // stays unheard. Otherwise the block lasts only until both ends are set.
    const bool callerBlocked = signalsBlocked();
    bool sliderWasBlocked = m_slider->signalsBlocked();
    if (!callerBlocked) {
        blockSignals(true);
        m_slider->blockSignals(true);
    }
    m_low->setValue(low);
    m_high->setValue(high);
    // The low rule runs first, so equal values open upwards where there is room: 50 and 50 with
    // gap 1 become 50 and 51.
    setValueLow();
    setValueHigh();
    if (!callerBlocked) {
        m_slider->blockSignals(sliderWasBlocked);
        blockSignals(false);
    }
    EmitSignal();
}

void EditRangeSlider::setUse(bool use)
{
    // A changed tick calls this slot once more through toggled; the state then matches, so the
    // nesting ends there.
    if (m_check && m_check->isChecked() != use)
        m_check->setChecked(use);
    m_low->setEnabled(use);
    m_high->setEnabled(use);
    m_slider->setEnabled(use);
}

bool EditRangeSlider::eventFilter(QObject* watched, QEvent* event)
{
    QSpinBox* box = watched == m_low ? m_low : watched == m_high ? m_high : nullptr;
    if (!box)
        return QWidget::eventFilter(watched, event);
    // Steps made here do not raise editingFinished, so the gap rule and the report are called
    // directly.
    const auto applyRule = [&] {
        if (box == m_low)
            setValueLow();
        else
            setValueHigh();
        EmitSignal();
    };
    int step = 0;
    switch (event->type()) {
    case QEvent::Wheel: {
        const QPoint turn = static_cast<QWheelEvent*>(event)->angleDelta();
        // The horizontal turn counts when there is no vertical one.
        step = (turn.y() != 0 ? turn.y() : turn.x()) > 0 ? 1 : -1;
        break;
    }
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
            step = 1;
            break;
        case Qt::Key_Down:
            step = -1;
            break;
        case Qt::Key_PageUp:
            step = 10;
            break;
        case Qt::Key_PageDown:
            step = -10;
            break;
        default:
            return false;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The filter sees the event before the box does, so it is the release that applies the
        // rule to a value stepped by the press.
        applyRule();
        return false;
    default:
        return false;
    }
    box->setValue(box->value() + step);
    applyRule();
    // The event ends here; passed on, it would make the spin box step a second time.
    return true;
}

}  // namespace tessaro
