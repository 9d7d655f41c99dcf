#include "gui/objecteditors/TadImageWidget.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace tessaro {

TadImageWidget::TadImageWidget(int typeIndex, const QString& file, int width, int height)
    : m_typeIndex(typeIndex), m_file(file)
{
    setFixedSize(width, height);
}

void TadImageWidget::setViewMode(bool expanded)
{
    setFixedHeight(expanded ? width() : 0);
}

void TadImageWidget::paintEvent(QPaintEvent*)
{
    if (height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    painter.setBrush(QColor(170, 190, 220));
    const QRectF r = QRectF(rect()).adjusted(width() * 0.15, height() * 0.15, -width() * 0.15, -height() * 0.15);
    const QString name = m_file.mid(2);
    if (name.startsWith(QLatin1String("Short"))) {
        painter.save();
        painter.translate(r.center());
        painter.rotate(-30.0);
        const double w = r.width() * 0.9;
        const double h = name.contains(QLatin1String("Rectangular")) ? r.height() * 0.12 : r.height() * 0.18;
        painter.drawRoundedRect(QRectF(-w / 2, -h / 2, w, h), h / 2, h / 2);
        painter.restore();
    } else if (name == QLatin1String("Sphere") || name == QLatin1String("CircularCrossSection")) {
        painter.drawEllipse(r);
    } else if (name == QLatin1String("Ellipsoid") || name == QLatin1String("EllipticalCrossSection")) {
        painter.drawEllipse(r.adjusted(0, r.height() * 0.2, 0, -r.height() * 0.2));
    } else if (name == QLatin1String("HollowCrossSection")) {
        painter.drawEllipse(r);
        painter.setBrush(palette().window());
        painter.drawEllipse(r.adjusted(r.width() * 0.25, r.height() * 0.25, -r.width() * 0.25, -r.height() * 0.25));
    } else if (name == QLatin1String("Box") || name == QLatin1String("RectangularCrossSection")) {
        painter.drawRect(r.adjusted(0, r.height() * 0.15, 0, -r.height() * 0.15));
    } else if (name == QLatin1String("CombinedObject")) {
        painter.drawEllipse(QRectF(r.left(), r.top(), r.width() * 0.6, r.height() * 0.6));
        painter.drawRect(QRectF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.4, r.width() * 0.6,
                                r.height() * 0.6));
    } else if (name == QLatin1String("DefaultObject")) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
    } else {
        // Polyhedra, pyramids and the remaining cross sections.
        const int corners = name.contains(QLatin1String("Rosetta")) ? 8
                            : name.contains(QLatin1String("Pyramid")) || name.contains(QLatin1String("Angular")) ? 3
                                                                                                              : 6;
        QPolygonF polygon;
        for (int i = 0; i < corners; ++i) {
            const double a = 6.283185307179586 * i / corners - 1.5707963267948966;
            polygon << QPointF(r.center().x() + 0.5 * r.width() * std::cos(a),
                               r.center().y() + 0.5 * r.height() * std::sin(a));
        }
        painter.drawPolygon(polygon);
    }
}

}  // namespace tessaro
