/*
 * Builds the message texts for file errors and holds the destructors of the command error kinds.
 * The text functions only return the string; raising the error is left to the caller.
 */
#include "core/errors/CmdError.h"

namespace tessaro {

CmdError::~CmdError() = default;
CmdCancelled::~CmdCancelled() = default;
FileOpenError::~FileOpenError() = default;
FileReadError::~FileReadError() = default;
FileWriteError::~FileWriteError() = default;

QString fileOpenErrorText(const QString& fileName, const QString& detail)
{
    QString text = QStringLiteral("Could not open file '") + fileName + QStringLiteral("'.");
    // An empty detail adds no line, so the text then ends at the full stop without a line break.
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

QString fileWriteErrorText(const QString& fileName, const QString& detail)
{
    QString text = QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'.");
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

QString fileReadErrorText(const QString& fileName, const QString& found, const QString& expected)
{
    // Found "100 bytes" and expected "800 bytes" end the text as "100 bytes, expected 800 bytes."
    return QStringLiteral("Error while reading file '") + fileName + QStringLiteral("': ") + found
           + QStringLiteral(", expected ") + expected + QLatin1Char('.');
}

QString fileReadErrorText(const QString& fileName, const QString& detail)
{
    QString text = QStringLiteral("Error while reading file '") + fileName + QStringLiteral("'.");
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

} // namespace tessaro
