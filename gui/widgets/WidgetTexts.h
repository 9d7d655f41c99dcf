#pragma once

#include "gui/util/TextMetrics.h"

#include <QChar>
#include <QLineEdit>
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
// number with a three-digit exponent.
inline int exponentEditWidth(const QLineEdit* edit)
{
    return lineEditWidthFor(edit, QStringLiteral("-0.00000e+000"));
}

}  // namespace tessaro::detail
