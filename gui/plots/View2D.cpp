/*
 * Shows a window of the plane with grid, axes, lines and dots, and lets the mouse pan, zoom and
 * drag. m_view is the shared state: toPixel() and toData() convert through it, and both panning
 * and the wheel replace it by way of setView(). A press chooses the mode in m_dragState, and moves
 * then either shift the window or reposition m_dragged. Dots and lines are bare pointers owned by
 * the caller, connected on insertion and disconnected on removal, so they must be removed before
 * they are deleted.
 */
#include "gui/plots/View2D.h"

#include "gui/plots/View1D.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <cmath>
#include <stdexcept>

namespace tessaro {

View2D_Dot::View2D_Dot(const Vector2d& pos)
    : position(pos)
{
}

void View2D_Dot::emitMoved()
{
    // Breaks recursion: a slot of moved() that changes the dot and calls emitMoved() again returns
    // here at once. The flag is public, so setting it beforehand silences the next call too.
    if (emitting)
        return;
    emitting = true;
    emit moved();
    emitting = false;
}

View2D_Line::View2D_Line(const Vector2d& a, const Vector2d& b)
    : p1(a)
    , p2(b)
{
}

View2D::View2D(QWidget* parent)
    : QWidget(parent)
{
}

void View2D::addDot(View2D_Dot* dot)
{
    // Refused before connecting, as a dot connected twice would run the view's slots twice for
    // each signal.
    if (m_dots.count(dot))
        throw std::logic_error("dot already inserted!");
    m_dots.insert(dot);
    connect(dot, &View2D_Dot::disposeMe, this, &View2D::disposeDot);
    connect(dot, &View2D_Dot::repaintMe, this, &View2D::repaint_slot);
    update();
}

void View2D::addLine(View2D_Line* line)
{
    if (m_lines.count(line))
        throw std::logic_error("line already inserted!");
    connect(line, &View2D_Line::disposeMe, this, &View2D::disposeLine);
    connect(line, &View2D_Line::repaintMe, this, &View2D::repaint_slot);
    m_lines.insert(line);
    update();
}

void View2D::removeDot(View2D_Dot* dot)
{
    if (!m_dots.count(dot))
        throw std::logic_error("dot not found!");
    m_dots.erase(dot);
    // Without this, a removed dot would still trigger repaints of a view that no longer shows it.
    disconnect(dot, nullptr, this, nullptr);
    update();
}

void View2D::removeLine(View2D_Line* line)
{
    if (!m_lines.count(line))
        throw std::logic_error("line not found");
    m_lines.erase(line);
    disconnect(line, nullptr, this, nullptr);
    update();
}

void View2D::clear()
{
    // Both sets are walked before they are emptied, since they are the only record of what is
    // connected.
    for (View2D_Dot* dot : m_dots)
        disconnect(dot, nullptr, this, nullptr);
    for (View2D_Line* line : m_lines)
        disconnect(line, nullptr, this, nullptr);
    m_dots.clear();
    m_lines.clear();
    update();
}

void View2D::setView(const BoundingBox2d& v)
{
    // Sent before the window is stored: during the signal view() still returns the former window,
    // and the new one is in the argument.
    emit viewChanged(v);
    m_view = v;
    update();
}

void View2D::disposeDot()
{
    // A slot must not throw: a sender that is not on the view is ignored.
    if (auto* dot = qobject_cast<View2D_Dot*>(sender()); dot && m_dots.count(dot))
        removeDot(dot);
    // Ends a drag in progress whichever dot was disposed of, so that no later move writes through
    // m_dragged.
    m_dragState = 2;
    m_dragged = nullptr;
    update();
}

void View2D::disposeLine()
{
    // The cast gives null when the slot is called directly rather than by a signal, and nothing is
    // removed then.
    if (auto* line = qobject_cast<View2D_Line*>(sender()); line && m_lines.count(line))
        removeLine(line);
    m_dragState = 2;
    m_dragged = nullptr;
    update();
}

void View2D::repaint_slot()
{
    update();
}

QPointF View2D::toPixel(const Vector2d& p) const
{
    // The y axis is flipped, as pixels count downward. With the window 0, 0, 100, 100 on a widget
    // of 200 by 100 px, the point (25, 25) lands at (50, 75). Width and height of the window must
    // not be zero.
    return {width() * (p.x - m_view.x0) / m_view.width, height() * (m_view.height - (p.y - m_view.y0)) / m_view.height};
}

Vector2d View2D::toData(const QPointF& pixel) const
{
    // Exact inverse of toPixel(): on that same widget, pixel (50, 75) leads back to (25, 25).
    return {m_view.x0 + m_view.width * pixel.x() / width(),
            m_view.y0 + m_view.height * (height() - pixel.y()) / height()};
}

View2D_Dot* View2D::hitDot(const QPointF& pixel) const
{
    // The set is ordered by address, so where dots overlap the lowest address wins, not the one
    // added last.
    for (View2D_Dot* dot : m_dots) {
        // Hidden or fixed dots cannot be hit, so a press on one is reported as a click on the
        // plane.
        if (!dot->movable || !dot->shown)
            continue;
        const QPointF p = toPixel(dot->position);
        const double s = dot->size;
        if (p.x() - s <= pixel.x() && pixel.x() < p.x() + s && p.y() - s <= pixel.y() && pixel.y() < p.y() + s) {
            // Emitted by the search itself, so a right click on a dot yields clicked() and then
            // rightClick().
            emit dot->clicked();
            return dot;
        }
    }
    return nullptr;
}

void View2D::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (event->button() == Qt::RightButton) {
        m_dragState = 0;
        m_moved = false;
        // Starting point for the first pan step; without it the window would jump by the distance
        // from an earlier drag.
        m_lastPointer = pos;
    } else if (event->button() == Qt::LeftButton) {
        if (View2D_Dot* dot = hitDot(pos)) {
            m_dragState = 1;
            m_dragged = dot;
        } else {
            emit clicked(toData(pos));
        }
    }
}

void View2D::mouseMoveEvent(QMouseEvent* event)
{
    m_moved = true;
    const QPointF pos = event->position();
    if (m_dragState == 0) {
        BoundingBox2d v = m_view;
        // Each 1000 px of movement shifts the window by its full width, whatever the widget's
        // size. With a width of 100, moving 10 px to the right lowers x0 by 1, so the content
        // follows the pointer. The sign for y is reversed because pixel y grows downward.
        v.x0 += (m_lastPointer.x() - pos.x()) * v.width / 1000;
        v.y0 -= (m_lastPointer.y() - pos.y()) * v.height / 1000;
        // Each move is measured from the previous one, so the shifts add up instead of being
        // counted again.
        m_lastPointer = pos;
        setView(v);
    } else if (m_dragState == 1 && m_dragged) {
        View2D_Dot& dot = *m_dragged;
        dot.position = toData(pos);
        // moved() is sent for the raw position first and again after each correction, so slots may
        // see a point outside the bounds before the clamped one. The last emit carries the final
        // position.
        dot.emitMoved();
        if (dot.clampX) {
            if (dot.position.x < dot.bounds.x0) {
                dot.position.x = dot.bounds.x0;
                dot.emitMoved();
            } else if (dot.position.x > dot.bounds.x0 + dot.bounds.width) {
                dot.position.x = dot.bounds.x0 + dot.bounds.width;
                dot.emitMoved();
            }
        }
        if (dot.clampY) {
            if (dot.position.y < dot.bounds.y0) {
                dot.position.y = dot.bounds.y0;
                dot.emitMoved();
            } else if (dot.position.y > dot.bounds.y0 + dot.bounds.height) {
                dot.position.y = dot.bounds.y0 + dot.bounds.height;
                dot.emitMoved();
            }
        }
        if (dot.snap) {
            dot.position.x = std::trunc(dot.position.x + 0.5);
            dot.position.y = std::trunc(dot.position.y + 0.5);
            dot.emitMoved();
        }
        dot.emitMoved();
        update();
    }
}

void View2D::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends a dot drag or a pan without a click; only a right press released without movement goes
    // further.
    if (m_dragState != 0 || m_moved) {
        m_dragState = 2;
        m_dragged = nullptr;
        update();
        return;
    }
    const QPointF pos = event->position();
    const QPoint global = event->globalPosition().toPoint();
    if (View2D_Dot* dot = hitDot(pos)) {
        emit dot->rightClick(global);
        return;
    }
    emit rightClick(toData(pos), global);
    m_dragState = 2;
}

void View2D::wheelEvent(QWheelEvent* event)
{
    // A wheel delta of zero or less widens the window by a tenth, a positive one narrows it to
    // nine tenths.
    const double f = event->angleDelta().y() < 1 ? 1.1 : 0.9;
    const Vector2d c = toData(event->position());
    BoundingBox2d v;
    // Both edges are scaled about the point under the pointer, which keeps its pixel. From x0 = 0
    // and width 100 with c.x = 20 and f = 0.9, the left edge becomes 2 and the right 92, so the
    // width is 90.
    v.x0 = (m_view.x0 - c.x) * f + c.x;
    v.width = (m_view.x0 + m_view.width - c.x) * f + c.x - v.x0;
    v.y0 = (m_view.y0 - c.y) * f + c.y;
    v.height = (m_view.y0 + m_view.height - c.y) * f + c.y - v.y0;
    setView(v);
}

void View2D::paintEvent(QPaintEvent*)
{
    QPixmap buffer(size());
    buffer.fill(QColor(240, 240, 240));
    QPainter painter(&buffer);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const int w = width();
    const int h = height();

    if (m_showAxes) {
        const QPen minorPen(QColor(220, 220, 220), 1);
        const QPen majorPen(QColor(200, 200, 200), 3);
        auto first = [](double min, double step) {
            if (min == 0 || step == 0)
                return min;
            // Rounds the magnitude up to a multiple of the step, then restores the sign: with step
            // 10, 25 gives 30 and -25 gives -30, a line just outside the window.
            const float sign = min < 0 ? -1.0f : 1.0f;
            return static_cast<double>(sign * std::ceil(static_cast<float>(std::fabs(min)) / static_cast<float>(step))
                                       * static_cast<float>(step));
        };
        auto grid = [&](double min, double span, bool vertical) {
            // Also catches NaN; majorStep() takes a logarithm and needs a positive span.
            if (!(span > 0))
                return;
            const double major = View1D::majorStep(span);
            // The order of the pairs matters: major lines are drawn second and cover the minor
            // ones at the same values.
            for (const auto& [step, pen] : {std::make_pair(major / 10, minorPen), std::make_pair(major, majorPen)}) {
                painter.setPen(pen);
                for (double v = first(min, step); v < min + span; v += step) {
                    if (vertical) {
                        const int x = static_cast<int>(toPixel({v, 0}).x());
                        painter.drawLine(x, 0, x, h);
                    } else {
                        const int y = static_cast<int>(toPixel({0, v}).y());
                        painter.drawLine(0, y, w, y);
                    }
                }
            }
        };
        grid(m_view.x0, m_view.width, true);
        grid(m_view.y0, m_view.height, false);
        painter.setPen(QPen(Qt::black, 3));
        const QPointF origin = toPixel({0, 0});
        painter.drawLine(0, static_cast<int>(origin.y()), w, static_cast<int>(origin.y()));
        painter.drawLine(static_cast<int>(origin.x()), 0, static_cast<int>(origin.x()), h);
    }
    for (View2D_Line* line : m_lines) {
        if (!line->shown)
            continue;
        // A width below 1 is cut to 0, which Qt draws as a line one pixel wide.
        painter.setPen(QPen(line->color, static_cast<int>(line->width)));
        const QPointF a = toPixel(line->p1);
        const QPointF b = toPixel(line->p2);
        painter.drawLine(static_cast<int>(a.x()), static_cast<int>(a.y()), static_cast<int>(b.x()),
                         static_cast<int>(b.y()));
    }
    for (View2D_Dot* dot : m_dots) {
        if (!dot->shown)
            continue;
        // In mode 1 the dot grows with the zoom: on a 500 px wide widget showing 100 units, size 5
        // gives a 25 px pen.
        const double penWidth = dot->sizeMode == 1 ? w / m_view.width * dot->size : dot->size;
        painter.setPen(QPen(dot->color, static_cast<int>(penWidth)));
        const QPointF p = toPixel(dot->position);
        painter.drawPoint(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }
    painter.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}

}  // namespace tessaro
