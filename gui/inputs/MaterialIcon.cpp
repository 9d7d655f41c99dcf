#include "gui/inputs/MaterialIcon.h"

#include "core/text/TextFormat.h"
#include "gui/util/TextMetrics.h"
#include "view/state/ColorOptions.h"

#include <QColor>
#include <QPainter>

namespace tessaro {

QColor materialColor(int materialId)
{
    const TSColors& colors = ColorOptions::instance().colors;
    return QColor(colors.getMaterialColor(materialId, 0), colors.getMaterialColor(materialId, 1),
                  colors.getMaterialColor(materialId, 2), 255);
}

QPixmap makeMaterialIcon(int materialId)
{
    const QColor colour = materialColor(materialId);
    const QSize size = getNumberLabelSize();
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(contrastTextColor(colour));
    painter.drawText(QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)), Qt::AlignCenter,
                     twoDigitNumber(materialId));
    return pixmap;
}

}  // namespace tessaro
