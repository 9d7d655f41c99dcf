#include "modules/filtration/widgets/RigDiagram.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaro {

RigDiagram::RigDiagram(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
}

void RigDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(qMax(1.0, h / 60.0));
    p.setPen(pen);

    // Pipe from left to right with the filter standing across it.
    const double pipeTop = m_kind == MultiPass ? 0.15 * h : 0.35 * h;
    const double pipeBottom = pipeTop + 0.3 * h;
    const double filterX = m_kind == MultiPass ? 0.75 * w : 0.55 * w;
    p.drawLine(QPointF(0.02 * w, pipeTop), QPointF(0.98 * w, pipeTop));
    p.drawLine(QPointF(0.02 * w, pipeBottom), QPointF(0.98 * w, pipeBottom));
    p.setBrush(QBrush(palette().color(QPalette::Mid), Qt::BDiagPattern));
    p.drawRect(QRectF(filterX - 0.02 * w, pipeTop - 0.05 * h, 0.04 * w, pipeBottom - pipeTop + 0.1 * h));

    // Flow direction.
    const double y = 0.5 * (pipeTop + pipeBottom);
    QPainterPath arrow;
    arrow.moveTo(0.1 * w, y);
    arrow.lineTo(0.3 * w, y);
    arrow.moveTo(0.27 * w, y - 0.05 * h);
    arrow.lineTo(0.3 * w, y);
    arrow.lineTo(0.27 * w, y + 0.05 * h);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);

    if (m_kind == MultiPass) {
        // Injection and test reservoirs feeding the pump loop.
        p.drawRect(QRectF(0.02 * w, 0.6 * h, 0.2 * w, 0.35 * h));
        p.drawRect(QRectF(0.27 * w, 0.6 * h, 0.2 * w, 0.35 * h));
        p.drawEllipse(QPointF(0.6 * w, 0.78 * h), 0.05 * w, 0.05 * w);
        p.drawLine(QPointF(0.47 * w, 0.78 * h), QPointF(0.55 * w, 0.78 * h));
        p.drawLine(QPointF(0.65 * w, 0.78 * h), QPointF(0.98 * w, 0.78 * h));
        p.drawLine(QPointF(0.98 * w, 0.78 * h), QPointF(0.98 * w, pipeBottom));
    }
}

}  // namespace tessaro
