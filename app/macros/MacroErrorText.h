#pragma once

#include <QString>

// The file-fault texts of the macro readers and writers. Kept in their own
// namespace so they never collide with the same texts of the command layer.
namespace tessaro::macros {

inline QString withDetail(QString text, const QString& detail)
{
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

// "Error while reading file '<name>'." and, on the next line, the detail.
inline QString readErrorText(const QString& fileName, const QString& detail)
{
    return withDetail(QStringLiteral("Error while reading file '") + fileName + QStringLiteral("'."), detail);
}

// "Could not open file '<name>'." and, on the next line, the detail.
inline QString openErrorText(const QString& fileName, const QString& detail)
{
    return withDetail(QStringLiteral("Could not open file '") + fileName + QStringLiteral("'."), detail);
}

}  // namespace tessaro::macros
