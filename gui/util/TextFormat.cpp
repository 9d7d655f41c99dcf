#include "gui/util/TextFormat.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>

namespace tessaro {

int getLabelHeight()
{
    const QLabel label;
    return QFontMetrics(label.font()).height();
}

int getLabelTextWidth(const QString& text)
{
    const QLabel label;
    return QFontMetrics(label.font()).horizontalAdvance(text);
}

int getLineEditHeight()
{
    const QLineEdit edit(QStringLiteral("Text"));
    return edit.sizeHint().height();
}

QSize getIdLabelSize()
{
    const QLabel label(QStringLiteral("ID 00"));
    const QFontMetrics metrics(label.font());
    return QSize(metrics.horizontalAdvance(label.text()) + 2, metrics.height());
}

QSize getNumberLabelSize()
{
    const QLabel label(QStringLiteral("00"));
    const QFontMetrics metrics(label.font());
    return QSize(metrics.horizontalAdvance(label.text()) + 2, metrics.height());
}

QColor contrastTextColor(const QColor& background)
{
    const int r = background.red();
    const int g = background.green();
    const int b = background.blue();
    auto near = [](int a, int t) { return std::abs(a - t) < 20; };
    const QColor black(0, 0, 0, 255);
    const QColor white(255, 255, 255, 255);
    if (near(r, 255) && near(g, 0) && near(b, 0))
        return black;
    if (near(r, 0) && near(g, 255) && near(b, 0))
        return black;
    if (near(r, 0) && near(g, 0) && near(b, 255))
        return white;
    if (near(r, 127) && near(g, 127) && near(b, 0))
        return black;
    return r + g + b > 375 ? black : white;
}

int getLabelFontPixelSize()
{
    const QLabel label;
    return label.font().pixelSize();
}

}  // namespace tessaro
