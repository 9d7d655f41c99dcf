#pragma once

#include <QChar>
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

}  // namespace tessaro::detail
