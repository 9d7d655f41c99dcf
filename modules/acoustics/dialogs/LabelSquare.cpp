/*
 * Paints a fixed-size square with a settable brush.
 */
#include "modules/acoustics/dialogs/LabelSquare.h"

#include <QPainter>

namespace tessaro::Sonivar {

LabelSquare::LabelSquare(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(20, 20);
}

void LabelSquare::setBrush(const QBrush& brush)
{
    m_brush = brush;
    update();
}

void LabelSquare::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBrush(m_brush);
    // The outline adds one pixel, so corners at 0 and 18 paint pixels 0 to 19.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
}

}  // namespace tessaro::Sonivar
