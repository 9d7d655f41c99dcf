#pragma once

#include <QChar>
#include <QLineEdit>
#include <QStyle>
#include <QString>

// Texts that several widgets of this folder show alike.
namespace tessaro::detail {

inline QString cubicMetre()
{
    return QStringLiteral("m") + QChar(0x00B3);
}

// A slider value in the edits: five digits after the point, with exponent.
inline QString exponentText(double value)
{
    return QString::number(value, 'e', 5);
}

// The least width of an edit that shows such values: a grid squeezed to its
// minimum would otherwise cut the first digits. The widest text is a negative
// number with a three-digit exponent; the line edit keeps 2 pixels each side
// inside its frame, and one more for the cursor.
inline int exponentEditWidth(const QLineEdit* edit)
{
    const int text = edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.00000e+000"));
    const QMargins margins = edit->textMargins();
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    return text + margins.left() + margins.right() + 2 * frame + 2 * 2 + 1;
}

}  // namespace tessaro::detail
