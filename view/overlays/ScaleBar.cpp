/*
 * Draws the scale bar and words its length. paintScaleBar lays out the picture on a grid of 60 by
 * 30 units of k pixels, asks scaleBarLabel for the text, shrinks the font until it fits, and
 * finally turns the pixels grey.
 */
#include "view/overlays/ScaleBar.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tessaro {

QString scaleBarLabel(double length)
{
    // The unit is chosen before rounding, and a boundary value belongs to the larger unit: 0.05
    // gives 50.0mm, 0.1 gives 0.10m, and 0.09999 still reads 100.0mm.
    if (length < 1e-6)
        return QString::number(length * 1e9, 'f', 1) + QStringLiteral("nm");
    if (length < 0.001)
        return QString::number(length * 1e6, 'f', 1) + QChar(0x00B5) + QLatin1Char('m');
    if (length < 0.1)
        return QString::number(length * 1000.0, 'f', 1) + QStringLiteral("mm");
    if (length < 100.0)
        return QString::number(length, 'f', 2) + QLatin1Char('m');
    return QString::number(length / 1000.0, 'f', 1) + QStringLiteral("km");
}

void paintScaleBar(QImage& image, double lengthPerPixel, int scale, bool simple)
{
    if (image.isNull())
        return;
    const int k = std::max(1, scale);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        QPen pen(Qt::white);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
        painter.setBrush(Qt::white);

        if (simple) {
            pen.setWidth(1);
            painter.setPen(pen);
            painter.drawLine(5 * k, 10 * k, 54 * k, 10 * k);
            painter.drawLine(5 * k, 5 * k, 5 * k, 15 * k);
            painter.drawLine(54 * k, 5 * k, 54 * k, 15 * k);
        } else {
            // Three white fields with the black background between them make five. QRect corners
            // are inclusive, hence the -1: for k = 4 the fields cover 20 to 59, 100 to 139 and 180
            // to 219, which is 200 pixels from end to end.
            for (int x : {5, 25, 45})
                painter.fillRect(QRect(QPoint(x * k, 7 * k + 1), QPoint(x * k + 10 * k - 1, 13 * k - 1)), Qt::white);
            pen.setWidth(k);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(5 * k, 7 * k), QPoint(55 * k - 1, 13 * k - 1)));
        }

        pen.setWidth(k);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Half the pen width keeps the whole stroke inside: for k = 4 the outline runs from 2 to
        // 238 and the 4-pixel pen covers 0 to 240.
        const int h = k / 2;
        painter.drawRect(QRect(QPoint(h, h), QPoint(59 * k + h - 1, 29 * k + h - 1)));

        // Text needs the font database, which only a GUI application has.
        // A console run builds the 2D view (to check or set its keys) and
        // gets the bar without its label instead of a fatal error.
        const bool fonts = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        // The bar spans 50 k pixels: k = 4 at 1e-6 metres per pixel gives 200.0µm.
        const QString label = scaleBarLabel(50.0 * k * lengthPerPixel);
        QFont font(QStringLiteral("Arial"), 40, QFont::Bold);
        font.setStyleStrategy(QFont::PreferAntialias);
        int size = 40;
        // The height is fitted first, then the width, both stopping at size 2. Testing fonts first
        // keeps QFontMetrics from being built without a GUI application.
        while (fonts && QFontMetrics(font).height() > 15 * k && size > 2)
            font.setPointSize(--size);
        while (fonts && QFontMetrics(font).horizontalAdvance(label) > 54 * k && size > 2)
            font.setPointSize(--size);
        if (fonts) {
            painter.setFont(font);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.drawText((60 * k - QFontMetrics(font).horizontalAdvance(label)) / 2, 25 * k, label);
        }
    }
    // The painter's scope has closed by now, so nothing else is painting on the image while its
    // pixels are rewritten.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The weights add up to 32, so white stays 255 and black 0.
            const int level = (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) / 32;
            image.setPixel(x, y, qRgba(level, level, level, 255));
        }
}

}  // namespace tessaro
