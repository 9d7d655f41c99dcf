/*
 * Paints small pixmaps in a material's colour, with or without its number. The colour is looked up
 * in the shared ColorOptions on each call, so a pixmap made earlier keeps its old colour until the
 * caller makes a new one.
 */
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

namespace {

QPixmap labelledSwatch(int materialId, const QSize& size, const QString& text)
{
    const QColor colour = materialColor(materialId);
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(contrastTextColor(colour));
    // QRect built from two points includes both corners, hence the -1: a width of 20 spans the
    // pixels 0 to 19.
    painter.drawText(QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)), Qt::AlignCenter, text);
    return pixmap;
}

}  // namespace

QPixmap makeMaterialIcon(int materialId)
{
    return labelledSwatch(materialId, getNumberLabelSize(), twoDigitNumber(materialId));
}

QPixmap makeMaterialIdIcon(int materialId)
{
    return labelledSwatch(materialId, getIdLabelSize(), QStringLiteral("ID ") + twoDigitNumber(materialId));
}

QPixmap makeMaterialColorSwatch(int materialId)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(materialColor(materialId));
    return pixmap;
}

}  // namespace tessaro
