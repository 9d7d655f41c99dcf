/*
 * Draws and drives a slider with two handles on top of QAbstractSlider, which knows only one
 * value: the base value is the lower handle, m_upper the other. Setters and mouse drags meet in
 * setHandleValue, which applies the gap, moves the other handle where needed and notes changes in
 * m_pending. A press picks the active handle, moves go through dragTo, and the release ends the
 * drag. Style options are filled separately for each handle, since a style option describes a
 * single position.
 */
#include "gui/widgets/RangeSlider.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>

#include <algorithm>

namespace tessaro {

RangeSlider::RangeSlider(int gap, QWidget* parent)
    : QAbstractSlider(parent), m_gap(gap)
{
    // QAbstractSlider starts out vertical.
    setOrientation(Qt::Horizontal);
    m_upper = maximum();
}

RangeSlider::RangeSlider(int gap, int minimum, int maximum, QWidget* parent)
    : QAbstractSlider(parent), m_gap(gap)
{
    setOrientation(Qt::Horizontal);
    QAbstractSlider::setRange(minimum, maximum);
    // Read back from the base, which raises a maximum below the minimum to the minimum; the
    // parameter may still hold the lower number.
    m_upper = this->maximum();
}

QSize RangeSlider::sizeHint() const
{
    ensurePolished();
    QStyleOptionSlider option;
    initStyleOption(&option, value());
    const int thickness = style()->pixelMetric(QStyle::PM_SliderThickness, &option, this);
    const int length = 84;
    QSize size = orientation() == Qt::Horizontal ? QSize(length, thickness) : QSize(thickness, length);
    return style()->sizeFromContents(QStyle::CT_Slider, &option, size, this);
}

QSize RangeSlider::minimumSizeHint() const
{
    QSize size = sizeHint();
    QStyleOptionSlider option;
    initStyleOption(&option, value());
    const int length = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    if (orientation() == Qt::Horizontal)
        size.setWidth(length);
    else
        size.setHeight(length);
    return size;
}

void RangeSlider::setValueLow(int value)
{
    setHandleValue(value, 1);
}

void RangeSlider::setValueHigh(int value)
{
    setHandleValue(value, 2);
}

void RangeSlider::setRange(int minimum, int maximum)
{
    setMinimum(minimum);
    setMaximum(maximum);
}

void RangeSlider::setValues(int lower, int upper)
{
    // The upper value is placed last and wins a conflict: with a range of 0 to 100 and a gap of
    // 10, setValues(50, 55) ends at 45 and 55.
    setHandleValue(lower, 1);
    setHandleValue(upper, 2);
}

void RangeSlider::setDelta(int gap)
{
    m_gap = gap;
    // Placing the lower handle again applies the new gap at once. With handles at 30 and 40, a gap
    // of 20 pushes the upper one to 50.
    setHandleValue(value(), 1);
}

void RangeSlider::EmitSignals()
{
    emit valueChanged(value(), m_upper);
}

void RangeSlider::setHandleValue(int v, int handle)
{
    if (handle != 1 && handle != 2)
        return;
    const int oldLower = value();
    const int oldUpper = m_upper;
    bool pushed = false;
    if (handle == 1) {
        // With a range of 0 to 100, a gap of 10 and the upper handle at 60, moving the lower to 55
        // pushes the upper to 65. Moving it to 95 stops the upper at 100 and holds the lower at
        // 90. Reaching the gap exactly, at 50, also counts as a push and is reported although the
        // upper handle stays.
        if (v + m_gap >= oldUpper) {
            m_upper = std::min(v + m_gap, maximum());
            pushed = true;
        }
        setValue(v + m_gap > maximum() ? maximum() - m_gap : v);
    } else {
        // The same downwards: with the lower handle at 40, an upper value of 45 pushes the lower
        // to 35, and an upper value of 4 ends at 0 and 10.
        if (v - m_gap <= value()) {
            setValue(std::max(v - m_gap, minimum()));
            pushed = true;
        }
        m_upper = v - m_gap < minimum() ? minimum() + m_gap : v;
    }
    update();
    if (value() != oldLower || m_upper != oldUpper)
        m_pending = true;
    // A change without a push sends no pair from here. It only leaves m_pending set, which dragTo
    // turns into a signal, so setters called from code stay quiet unless they move the other
    // handle.
    if (pushed) {
        emit valueChanged(value(), m_upper);
        m_pending = false;
    }
}

void RangeSlider::initStyleOption(QStyleOptionSlider* option, int handleValue) const
{
    option->initFrom(this);
    option->subControls = QStyle::SC_None;
    option->activeSubControls = QStyle::SC_None;
    option->orientation = orientation();
    option->maximum = maximum();
    option->minimum = minimum();
    option->tickPosition = QSlider::NoTicks;
    option->tickInterval = 0;
    option->upsideDown = orientation() == Qt::Horizontal
                             ? invertedAppearance() != (layoutDirection() == Qt::RightToLeft)
                             : !invertedAppearance();
    // The layout direction has already gone into upsideDown; leaving it in the option as well
    // would let the style mirror the slider twice.
    option->direction = Qt::LeftToRight;
    option->sliderPosition = handleValue;
    option->sliderValue = handleValue;
    option->singleStep = singleStep();
    option->pageStep = pageStep();
    if (orientation() == Qt::Horizontal)
        option->state |= QStyle::State_Horizontal;
}

int RangeSlider::pick(const QPoint& point) const
{
    return orientation() == Qt::Horizontal ? point.x() : point.y();
}

QRect RangeSlider::handleRect(int handleValue) const
{
    QStyleOptionSlider option;
    initStyleOption(&option, handleValue);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int RangeSlider::pixelPosToRangeValue(int pos, int handleValue) const
{
    QStyleOptionSlider option;
    initStyleOption(&option, handleValue);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int sliderMin = 0;
    int sliderMax = 0;
    if (orientation() == Qt::Horizontal) {
        sliderMin = groove.x();
        // The handle's leading edge can travel the groove less one handle, and the 1 makes up for
        // QRect::right() being the last pixel inside. A groove from 0 with width 100 and a handle
        // of 10 give 0 to 90, so position 45 in a range of 0 to 100 is the value 50.
        sliderMax = groove.right() - handle.width() + 1;
    } else {
        sliderMin = groove.y();
        sliderMax = groove.bottom() - handle.height() + 1;
    }
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos - sliderMin, sliderMax - sliderMin,
                                           option.upsideDown);
}

bool RangeSlider::event(QEvent* event)
{
    return QAbstractSlider::event(event);
}

void RangeSlider::mousePressEvent(QMouseEvent* event)
{
    // buttons() includes the button just pressed, so the exclusive or is nonzero exactly when
    // another one is already held.
    if (minimum() == maximum() || (event->buttons() ^ event->button()) || event->button() == Qt::MiddleButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint point = event->position().toPoint();
    QStyleOptionSlider option;
    const auto absoluteButtons =
        static_cast<Qt::MouseButtons>(style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons));
    const auto pageButtons = static_cast<Qt::MouseButtons>(style()->styleHint(QStyle::SH_Slider_PageSetButtons));
    if (event->button() & absoluteButtons) {
        const QRect rect = handleRect(value());
        const QPoint centre = rect.center() - rect.topLeft();
        setSliderPosition(pixelPosToRangeValue(pick(point - centre), value()));
        triggerAction(SliderMove);
        setRepeatAction(SliderNoAction, 500, 50);
        m_pressed = QStyle::SC_SliderHandle;
        update();
    } else if (event->button() & pageButtons) {
        initStyleOption(&option, value());
        m_pressed = style()->hitTestComplexControl(QStyle::CC_Slider, &option, point, this);
        m_activeHandle = 1;
        // Being on the groove means the pointer missed the lower handle, so the upper one is
        // tried. Where the handles overlap the lower one is taken. A press that misses both leaves
        // no active handle and moves nothing.
        if (m_pressed == QStyle::SC_SliderGroove) {
            initStyleOption(&option, m_upper);
            m_pressed = style()->hitTestComplexControl(QStyle::CC_Slider, &option, point, this);
            m_activeHandle = 2;
        }
    } else {
        event->ignore();
        return;
    }
    if (m_pressed == QStyle::SC_SliderHandle && (m_activeHandle == 1 || m_activeHandle == 2)) {
        setRepeatAction(SliderNoAction, 500, 50);
        const QRect rect = handleRect(m_activeHandle == 1 ? value() : m_upper);
        // Keeps the grabbed point under the pointer. A handle whose edge is at 40, pressed at 46,
        // gives an offset of 6; with the pointer at 60 the edge goes to 54.
        m_clickOffset = pick(point - rect.topLeft());
        update(rect);
        setSliderDown(true);
    } else {
        m_activeHandle = 0;
    }
}

void RangeSlider::dragTo(const QPoint& point)
{
    if (m_activeHandle != 1 && m_activeHandle != 2)
        return;
    const int handleValue = m_activeHandle == 1 ? value() : m_upper;
    setHandleValue(pixelPosToRangeValue(pick(point) - m_clickOffset, handleValue), m_activeHandle);
    // A push has already been reported by setHandleValue, which cleared the flag, so the same move
    // is not sent twice.
    if (m_pending) {
        emit valueChanged(value(), m_upper);
        m_pending = false;
    }
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed != QStyle::SC_SliderHandle) {
        event->ignore();
        return;
    }
    event->accept();
    dragTo(event->position().toPoint());
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // While another button is still held the release is ignored and the drag goes on.
    if (m_pressed == QStyle::SC_None || event->buttons()) {
        event->ignore();
        return;
    }
    event->accept();
    const QStyle::SubControl old = m_pressed;
    m_pressed = QStyle::SC_None;
    setRepeatAction(SliderNoAction, 500, 50);
    if (old == QStyle::SC_SliderHandle)
        setSliderDown(false);
    // The last position still counts, and dragTo needs m_activeHandle for it, so the handle is
    // cleared only afterwards.
    dragTo(event->position().toPoint());
    m_activeHandle = 0;
}

// Left empty so that the wheel does not reach the base, which would move the lower value without
// regard to the gap.
void RangeSlider::wheelEvent(QWheelEvent*)
{
}

void RangeSlider::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionSlider option;
    // The groove is drawn once, with the upper handle; drawing it again in the second pass would
    // paint over that handle. The lower handle comes last and lies on top, which matches the press
    // test that tries it first.
    initStyleOption(&option, m_upper);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (m_activeHandle == 2)
        option.activeSubControls = m_pressed;
    painter.drawComplexControl(QStyle::CC_Slider, option);

    initStyleOption(&option, value());
    option.subControls = QStyle::SC_SliderHandle;
    if (m_activeHandle == 1)
        option.activeSubControls = m_pressed;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

}  // namespace tessaro
