/*
 * Paints a tube open at the top and stacks the layers upward from the wall in the order they were
 * added.
 */
#include "modules/acoustics/dialogs/KundtTubeWidget.h"

#include <QPainter>

namespace tessaro::Sonivar {

KundtTubeWidget::KundtTubeWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(200, 300);
    setAutoFillBackground(true);
}

void KundtTubeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(QStringLiteral("Black")), 2));
    painter.drawLine(20, 0, 20, 280);
    painter.drawLine(20, 280, 180, 280);
    painter.drawLine(180, 280, 180, 0);
    painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
    painter.drawRect(QRect(QPoint(20, 280), QPoint(179, 569)));
    int y = 280;
    for (const auto& [thickness, brush] : m_layers) {
        // 100 mm fill the 280 pixels of the tube.
        const int h = int(thickness / 100.0 * 280.0);
        // The top edge moves up before drawing: a first layer of 25 mm has h = 70 and covers rows
        // 210 to 279.
        y -= h;
        painter.setBrush(brush);
        painter.drawRect(QRect(QPoint(20, y), QPoint(179, y + h - 1)));
    }
}

}  // namespace tessaro::Sonivar
