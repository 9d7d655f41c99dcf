/*
 * Paints one side view of the weave in layers and gives the widget a matching size. Its data comes
 * from the adapter: counts, marks, cross-sections, thread paths and the transform from model units
 * to widget pixels. The adapter's needUpdate signal leads to a new size hint and a queued repaint,
 * which fetches everything afresh, so no model data is kept here. The stored transform is shared
 * state: paintEvent sets it before paintPaths reads it. The paint order is white ground, band of
 * the current stack, other threads, cross-sections, current thread and finally the frame.
 */
#include "generators/weaves/layered/widgets/ThreadVisualizer.h"

#include "core/TSUtilityLib/Logger.h"
#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/widgets/ThreadViewAdapterBase.h"
#include "generators/weaves/layered/widgets/ViewModel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <exception>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kViewUnit = "ThreadView";

// A yellow warning triangle with a dark mark, drawn here rather than kept as
// an image file.
QPixmap warningIcon()
{
    QPixmap pixmap(16, 16);
    // A new pixmap starts with undefined pixels, so it is cleared first; the area around the
    // triangle stays see-through over the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)}));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.drawLine(QPointF(8, 6), QPointF(8, 10));
    p.drawPoint(QPointF(8, 13));
    return pixmap;
}

// Joins the points with cubic curves whose control points lie at the
// vertical middle of each pair (pixel points).
QPainterPath sCurve(const std::vector<QPointF>& pts)
{
    // Needs at least one point, since front() is read at once; a single point gives a start
    // without a curve.
    QPainterPath path(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const QPointF& p = pts[i - 1];
        const QPointF& q = pts[i];
        // Both control points share this height, so the curve leaves p and reaches q vertically; y
        // values 10 and 35 give 22.
        const double ym = std::trunc((p.y() + q.y()) / 2.0);
        path.cubicTo(QPointF(p.x(), ym), QPointF(q.x(), ym), q);
    }
    return path;
}

}  // namespace

ThreadVisualizer::ThreadVisualizer(ThreadViewAdapterBase* view, QWidget* parent)
    : QFrame(parent), _view(view), m_warning(warningIcon())
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    connect(view, &ThreadViewAdapterBase::needUpdate, this, &ThreadVisualizer::modelChanged);
}

void ThreadVisualizer::modelChanged()
{
    // The size hint depends on the adapter's counts and transform, so the layout has to ask for it
    // again; update() alone would repaint at the old size.
    updateGeometry();
    update();
}

QSize ThreadVisualizer::sizeHint() const
{
    const QTransform t = _view->getTransform(this);
    const double b = double(_view->getNumberOfCrossedStacks());
    const double c = double(_view->getNumberOfLayers());
    // The measured rectangle runs from s = -1 to b + 1 and from v = 1 to c + 2: 10 stacks and 4
    // levels give 12 by 5 units, which the transform turns into pixels.
    const QPointF a = t.map(QPointF(-1, 1));
    const QPointF z = t.map(QPointF(b + 1, c + 2));
    // The absolute values keep the size positive whichever corner the transform puts first.
    return QSize(int(std::trunc(std::abs(a.x() - z.x()))), int(std::trunc(std::abs(a.y() - z.y()))));
}

QPoint ThreadVisualizer::layerPosition(const QWidget* target, std::uint64_t layerIdx)
{
    // The message names the same place whatever this file's layout, so logs
    // and reports of it stay comparable.
    if (!(layerIdx < _view->getNumberOfLayers()))
        failAssert(kViewUnit, 69, "layerIdx < _view->getNumberOfLayers()");
    // Fetched anew, because this can be called before any paint has stored a transform.
    m_transform = _view->getTransform(this);
    const QPointF p = m_transform.map(QPointF(0, double(layerIdx) + 0.5));
    // mapTo needs target to be an ancestor of this widget.
    return mapTo(target, QPoint(int(std::lround(p.x())), int(std::lround(p.y()))));
}

void ThreadVisualizer::paintPaths(QPainter& painter, int stack, double opacity) const
{
    for (const ThreadPath& path : _view->getThreadPaths(stack)) {
        // sCurve reads the first point, so an empty path must not reach it.
        if (path.points.empty())
            continue;
        QColor color = path.color;
        color.setAlphaF(float(opacity));
        QPen pen(color, opacity == 1.0 ? 4 : 2, opacity == 1.0 ? Qt::SolidLine : Qt::DotLine, Qt::SquareCap,
                 Qt::BevelJoin);
        // The points are mapped here, not by a painter transform, so pen widths stay in pixels and
        // sCurve truncates to whole pixels instead of whole levels.
        std::vector<QPointF> pixels;
        pixels.reserve(path.points.size());
        for (const QPointF& p : path.points)
            pixels.push_back(m_transform.map(p));
        painter.setPen(pen);
        // The painter still holds the brush of the step before, which would fill the open curve.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(sCurve(pixels));
    }
}

void ThreadVisualizer::paintEvent(QPaintEvent* event)
{
    // A paint never brings the dialog down: an inconsistent model leaves the
    // view white.
    try {
        if (_view->getNumberOfCrossedStacks() != 0) {
            m_transform = _view->getTransform(this);
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(rect(), Qt::white);
            const ViewModel* vm = _view->viewModel();
            if (vm->currentRow() >= 0 && vm->currentColumn() >= 0) {
                // The band of the current stack, following the shifted layers.
                const std::vector<float> marks = _view->getStackMarks();
                if (!marks.empty()) {
                    const double k = _view->getCurrentCrossedStack();
                    // The left edge runs half a stack left of each mark, at the middle of its
                    // level. With k = 3 and marks 3.0 and 3.2 the points are (2.5, -10), (2.5, 0),
                    // (2.5, 0.5), (2.7, 1.5) and (2.7, 10).
                    std::vector<QPointF> pts{{k - 0.5, -10.0}, {k - 0.5, 0.0}};
                    for (std::size_t i = 0; i < marks.size(); ++i)
                        pts.emplace_back(double(marks[i]) - 0.5, double(i) + 0.5);
                    pts.emplace_back(double(marks.back()) - 0.5, 10.0);
                    const auto curve = [](const std::vector<QPointF>& p, QPainterPath& path, bool start) {
                        if (start)
                            path.moveTo(p.front());
                        else
                            path.lineTo(p.front());
                        for (std::size_t i = 1; i < p.size(); ++i)
                            path.cubicTo(QPointF(p[i - 1].x(), p[i - 1].y() + 0.2), QPointF(p[i].x(), p[i].y() - 0.2),
                                         p[i]);
                    };
                    QPainterPath band;
                    curve(pts, band, true);
                    std::vector<QPointF> back;
                    // The right edge is the left one moved by one stack and walked backwards, so
                    // that the outline closes into a single area.
                    for (auto it = pts.rbegin(); it != pts.rend(); ++it)
                        back.emplace_back(it->x() + 1.0, it->y());
                    // Reversed, the control points swap sides of the curve.
                    band.lineTo(back.front());
                    for (std::size_t i = 1; i < back.size(); ++i)
                        band.cubicTo(QPointF(back[i - 1].x(), back[i - 1].y() - 0.2),
                                     QPointF(back[i].x(), back[i].y() + 0.2), back[i]);
                    band.closeSubpath();
                    painter.setTransform(m_transform);
                    QPen pen(QColor(160, 160, 164));
                    // The band is drawn in model units; a cosmetic pen keeps the outline width
                    // from being scaled with them.
                    pen.setCosmetic(true);
                    painter.setPen(pen);
                    painter.setBrush(QColor(255, 255, 0));
                    painter.drawPath(band);
                    painter.resetTransform();
                }
                // The other threads, faintest first.
                const std::int64_t N = std::int64_t(_view->getNumberOfStacks());
                const std::int64_t c = _view->getCurrentStack();
                for (std::int64_t n = N - 1; n >= 1; --n) {
                    // The nearest following stack is the strongest: with N = 4 the opacities are
                    // 0.1 (raised from 0.0625), 0.25 and 0.5625. The modulo below wraps past the
                    // last stack.
                    const float h = 1.0f - float(n) / float(N);
                    paintPaths(painter, int((c + n) % N), std::max(double(h * h), 0.1));
                }
                // Cross-sections.
                const QPen black(QBrush(Qt::black), 1.5);
                for (const CrossSection& s : _view->getCrossSections()) {
                    const float x = float(s.position + s.offset);
                    const float y = float(double(s.level) + 0.5);
                    // The colour fades to white at the next stack's centre. The wedge stops at 0.9
                    // of the way and narrows from 0.3 to 0.2; a levelStep of 0 leaves it without
                    // area.
                    QLinearGradient gradient(QPointF(x, y), QPointF(x + s.shift, y + s.levelStep));
                    gradient.setColorAt(0, s.color);
                    gradient.setColorAt(1, Qt::white);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(gradient);
                    painter.setTransform(m_transform);
                    painter.drawPolygon(QPolygonF({QPointF(x - 0.15, y),
                                                   QPointF(x - 0.1 + s.shift, y + 0.9 * s.levelStep),
                                                   QPointF(x + 0.1 + s.shift, y + 0.9 * s.levelStep),
                                                   QPointF(x + 0.15, y)}),
                                        Qt::OddEvenFill);
                    // Back to pixels, so that the dot is a round 12 by 12 whatever the scale of
                    // the two axes.
                    painter.resetTransform();
                    const QPointF centre = m_transform.map(QPointF(x, y));
                    painter.setBrush(s.color);
                    painter.setPen(black);
                    painter.drawEllipse(QRectF(centre - QPointF(6, 6), QSizeF(12, 12)));
                    if (s.conflict)
                        painter.drawPixmap(QPoint(int(centre.x()), int(centre.y())), m_warning);
                }
                // Drawn last, so that the current thread lies over the dots and the fainter
                // threads.
                paintPaths(painter, int(c), 1.0);
            }
        }
    } catch (const std::exception& e) {
        logDebug("ThreadVisualizer::paintEvent(): %s\n", e.what());
    }
    // The frame comes after the white fill, which would otherwise cover it, and after the local
    // painter has gone out of scope, as a widget takes one active painter at a time.
    QFrame::paintEvent(event);
}

}  // namespace tessaro::Textavo::NewWeave
