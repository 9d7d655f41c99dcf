#include "gui/util/TextMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cstdlib>

namespace tessaro {

namespace {

// The font a new label takes, read without building one: a widget's
// destructor searches the whole posted-event queue, so a temporary label per
// call made filling a list of n rows cost n squared.
QFont labelFont()
{
    return QApplication::font("QLabel");
}

}  // namespace

int getLabelHeight()
{
    return QFontMetrics(labelFont()).height();
}

int getLabelTextWidth(const QString& text)
{
    return QFontMetrics(labelFont()).horizontalAdvance(text);
}

int getLineEditHeight()
{
    const QLineEdit edit(QStringLiteral("Text"));
    return edit.sizeHint().height();
}

QSize getIdLabelSize()
{
    const QFontMetrics metrics(labelFont());
    return QSize(metrics.horizontalAdvance(QStringLiteral("ID 00")) + 2, metrics.height());
}

QSize getNumberLabelSize()
{
    const QFontMetrics metrics(labelFont());
    return QSize(metrics.horizontalAdvance(QStringLiteral("00")) + 2, metrics.height());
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
    return labelFont().pixelSize();
}

int lineEditWidthFor(const QLineEdit* line, const QString& text)
{
    // 2 pixels each side inside the frame, and one more for the cursor.
    const QMargins textMargins = line->textMargins();
    const QMargins contents = line->contentsMargins();
    const int w = line->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + textMargins.left() + textMargins.right() +
                  contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(line);
    option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    const QSize contentsSize(w, line->sizeHint().height());
    return line->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contentsSize, line).width();
}

int lineEditWidthForText(const QLineEdit* line)
{
    return lineEditWidthFor(line, line->text());
}

}  // namespace tessaro
