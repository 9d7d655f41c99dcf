/*
 * Draws a ruler along one axis with markers on it and turns mouse input into signals, marker moves
 * and zooming. The pair m_min and m_span ties it together: painting and hit tests map values
 * through toPixel(), while the mouse and wheel handlers go back through toValue(). A button press
 * sets m_dragState, which the following moves and the release read. Changes reach the screen
 * through update(), which only schedules a repaint. Markers are held as bare pointers and stay the
 * caller's, so one has to be taken off the view before it is deleted.
 */
#include "gui/plots/View1D.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <cmath>
#include <stdexcept>

namespace tessaro {

View1D_Dot::View1D_Dot(double pos)
    : position(pos)
{
}

View1D::View1D(int orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    // Only the size across the axis gets a minimum; the length along it is left to the layout.
    if (m_orientation == 0)
        setMinimumHeight(25);
    else
        setMinimumWidth(25);
}

void View1D::addDot(View1D_Dot* dot)
{
    // Checked before connect(): a second insertion would leave one entry in the set but connect
    // the signals twice.
    if (m_dots.count(dot))
        throw std::logic_error("dot already inserted!");
    connect(dot, &View1D_Dot::disposeMe, this, &View1D::disposeDot);
    connect(dot, &View1D_Dot::repaintMe, this, &View1D::repaint_slot);
    m_dots.insert(dot);
    update();
}

void View1D::removeDot(View1D_Dot* dot)
{
    if (!m_dots.count(dot))
        throw std::logic_error("dot not found!");
    m_dots.erase(dot);
    // Cuts every connection from this dot to this view; its connections to other receivers stay.
    disconnect(dot, nullptr, this, nullptr);
    update();
}

void View1D::removeAllDots()
{
    // The connections go first, because after clear() the view no longer knows which dots it had.
    for (View1D_Dot* dot : m_dots)
        disconnect(dot, nullptr, this, nullptr);
    m_dots.clear();
    update();
}

void View1D::setView(const Vector2d& v)
{
    // Stored before the signal, so a slot that calls view() already reads the new range. The
    // signal goes out on each call, even when the range is unchanged.
    m_min = v.x;
    m_span = v.y;
    emit viewChanged(v);
    update();
}

void View1D::UpdateElements()
{
}

void View1D::disposeDot()
{
    // A slot must not throw: a sender that is not on the view is ignored.
    if (auto* dot = qobject_cast<View1D_Dot*>(sender()); dot && m_dots.count(dot))
        removeDot(dot);
    // Any drag ends here, whichever dot was disposed of, so m_dragged cannot keep pointing at a
    // dot its owner may delete next.
    m_dragState = 2;
    m_dragged = nullptr;
    update();
}

void View1D::repaint_slot()
{
    update();
}

QPointF View1D::toPixel(double value) const
{
    // With the range 0 to 100, value 25 gives f = 0.25: x = 50 on a ruler 200 px wide, but y = 150
    // on one 200 px high, since pixel y grows downward. The span must not be zero.
    const double f = (value - m_min) / m_span;
    if (m_orientation == 0)
        return {f * width(), height() / 2.0};
    return {width() / 2.0, (1 - f) * height()};
}

// Inverse of toPixel() along the axis; the pixel coordinate across the axis is ignored.
double View1D::toValue(const QPointF& pixel) const
{
    if (m_orientation == 0)
        return pixel.x() / width() * m_span + m_min;
    return (height() - pixel.y()) / height() * m_span + m_min;
}

double View1D::majorStep(double span)
{
    // The cast cuts the exponent toward zero: a span of 50 has log10 of about 1.7, hence exponent
    // 1 and step 10, while 100 gives 100. The limit of -5 keeps the step from falling below
    // 0.00001. The span must be positive, which the callers check first.
    const int e = static_cast<int>(std::trunc(std::log10(span)));
    return std::pow(10.0, std::max(e, -5));
}

View1D_Dot* View1D::hitDot(const QPointF& pixel) const
{
    // Half the side of the hit box: 2 * 8 = 16 px each way, wider than the painted 8 px point so
    // that it is easier to grab.
    const double s = 2.0 * m_dotSize;
    for (View1D_Dot* dot : m_dots) {
        // A fixed dot is passed over, so a left press on it counts as a click on the ruler.
        if (!dot->movable)
            continue;
        const QPointF p = toPixel(dot->position);
        if (p.x() - s <= pixel.x() && pixel.x() < p.x() + s && p.y() - s <= pixel.y() && pixel.y() < p.y() + s)
            return dot;
    }
    return nullptr;
}

void View1D::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (event->button() == Qt::RightButton) {
        m_dragState = 0;
        m_moved = false;
    } else if (event->button() == Qt::LeftButton) {
        if (View1D_Dot* dot = hitDot(pos)) {
            m_dragState = 1;
            m_dragged = dot;
            emit dot->clicked();
        } else {
            emit clicked(toValue(pos));
        }
    }
}

void View1D::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragState == 0) {
        m_moved = true;
    } else if (m_dragState == 1 && m_dragged) {
        double value = toValue(event->position());
        // For example 2.6 becomes 3.1 and is cut to 3.
        if (m_dragged->snap)
            value = std::trunc(value + 0.5);
        // Written before moved(), so slots can read the new position from the dot.
        m_dragged->position = value;
        emit m_dragged->moved();
        update();
    }
}

void View1D::mouseReleaseEvent(QMouseEvent* event)
{
    // A right press counts as a click only if the pointer did not move in between. A dot under the
    // pointer then gets the signal in place of the ruler.
    if (m_dragState == 0 && !m_moved) {
        const QPointF pos = event->position();
        const QPoint global = event->globalPosition().toPoint();
        if (View1D_Dot* dot = hitDot(pos)) {
            emit dot->rightClick(global);
            return;
        }
        emit rightClick(toValue(pos), global);
    }
    m_dragState = 2;
    m_dragged = nullptr;
    update();
}

void View1D::wheelEvent(QWheelEvent* event)
{
    const double f = event->angleDelta().y() < 1 ? 1.1 : 0.9;
    const double c = toValue(event->position());
    // Scales both ends about the value under the pointer, which therefore stays in place. With 0
    // to 100, the pointer at 50 and f = 0.9, min becomes 5 and the span 95 - 5 = 90.
    const double min = (m_min - c) * f + c;
    const double span = (m_min + m_span - c) * f + c - min;
    setView({min, span});
}

namespace {

// The first tick of a step, in single precision as the ruler always drew it.
double firstTick(double min, double step)
{
    if (min == 0 || step == 0)
        return min;
    // The magnitude is rounded up and the sign put back. With step 10, a minimum of 25 starts at
    // 30, while -25 starts at -30, just outside the view.
    const float sign = min < 0 ? -1.0f : 1.0f;
    return static_cast<double>(sign * std::ceil(static_cast<float>(std::fabs(min)) / static_cast<float>(step))
                               * static_cast<float>(step));
}

}  // namespace

std::vector<View1D::ScaleLabel> View1D::scaleLabels() const
{
    std::vector<ScaleLabel> labels;
    // Written as a negated comparison so that a NaN span is refused as well.
    if (!m_showScale || !(m_span > 0))
        return labels;
    const bool horizontal = m_orientation == 0;
    const double major = majorStep(m_span);
    const double minor = major / 10;
    const QFontMetricsF metrics(font());
    // Two pixels apart at least, so that neighbouring numbers never touch.
    const auto rectAt = [&](double v, const QString& text) {
        const QPointF p = toPixel(v);
        const double w = metrics.horizontalAdvance(text) + 2;
        const double h = metrics.height();
        return QRectF(p.x() - w / 2, p.y() - h / 2, w, h);
    };
    const auto free = [&labels](const QRectF& rect) {
        for (const ScaleLabel& placed : labels)
            if (placed.rect.intersects(rect))
                return false;
        return true;
    };
    // The major labels first, then the minor ones into the gaps; a label
    // that would overlap one already placed is left out.
    const auto place = [&](double step, bool isMajor) {
        // The upper end is exclusive: a tick exactly at m_min + m_span is left out.
        for (double v = firstTick(m_min, step); v < m_min + m_span; v += step) {
            const QString text = QString::number(v, 'g', 6);
            const QRectF rect = rectAt(v, text);
            if (free(rect))
                labels.push_back({rect, text, isMajor});
        }
    };
    place(major, true);
    // The vertical ruler's screen spacing is negative, so only the
    // horizontal one labels its minor ticks.
    const double minorSpacing = horizontal ? toPixel(minor).x() - toPixel(0).x() : toPixel(minor).y() - toPixel(0).y();
    // On a ruler 300 px wide showing 0 to 100, the minor step is 10 and the spacing 30 px, so the
    // minor numbers appear. The minor 0 then meets the major 0 already placed and is dropped.
    if (minorSpacing > 10)
        place(minor, false);
    return labels;
}

void View1D::paintEvent(QPaintEvent*)
{
    QPixmap buffer(size());
    buffer.fill(QColor(255, 255, 255));
    QPainter painter(&buffer);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const bool horizontal = m_orientation == 0;

    if (m_showScale && m_span > 0) {
        const double major = majorStep(m_span);
        const double minor = major / 10;
        const QPen initialPen = painter.pen();
        auto drawTicks = [&](double step, const QPen& pen) {
            painter.setPen(pen);
            for (double v = firstTick(m_min, step); v < m_min + m_span; v += step) {
                const QPointF p = toPixel(v);
                if (horizontal)
                    painter.drawLine(QPointF(p.x(), p.y() + 6), QPointF(p.x(), p.y() + 6 + 2 * m_tickHalfLength));
                else
                    painter.drawLine(QPointF(p.x() + 6, p.y()), QPointF(p.x() + 6 + 2 * m_tickHalfLength, p.y()));
            }
        };
        const QPen minorPen(QColor(220, 220, 220), 1);
        const QPen majorPen(QColor(200, 200, 200), 3);
        // Minor ticks go first, because they also fall on the major positions and the wider major
        // strokes must cover them.
        drawTicks(minor, minorPen);
        drawTicks(major, majorPen);
        for (const ScaleLabel& label : scaleLabels()) {
            painter.setPen(label.major ? initialPen : minorPen);
            painter.drawText(label.rect, Qt::AlignCenter, label.text);
        }
    }
    // Drawn after the scale, so dots lie on top of ticks and numbers.
    for (View1D_Dot* dot : m_dots) {
        painter.setPen(QPen(dot->color, m_dotSize));
        const QPointF p = toPixel(dot->position);
        painter.drawPoint(QPoint(static_cast<int>(p.x()), static_cast<int>(p.y())));
    }
    // Painting on the pixmap has to be finished before it is copied to the widget.
    painter.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}

}  // namespace tessaro
