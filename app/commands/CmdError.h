#pragma once

#include <QString>

namespace tessaro {

// The error of a command: one message text. The derived kinds let handlers
// tell a cancellation or a file fault apart, and every handler of CmdError
// catches them too.
class CmdError
{
public:
    explicit CmdError(const QString& message)
        : m_message(message)
    {
    }
    QString getMessage() const { return m_message; }

private:
    QString m_message;
};

class CmdCancelled : public CmdError
{
public:
    using CmdError::CmdError;
};

class FileOpenError : public CmdError
{
public:
    using CmdError::CmdError;
};

class FileReadError : public CmdError
{
public:
    using CmdError::CmdError;
};

class FileWriteError : public CmdError
{
public:
    using CmdError::CmdError;
};

// The texts of FileOpenError and FileWriteError: "Could not open file '<name>'."
// and "Error while writing file '<name>'.", each followed on a new line by the
// detail when there is one.
inline QString fileOpenErrorText(const QString& fileName, const QString& detail = QString())
{
    QString text = QStringLiteral("Could not open file '") + fileName + QStringLiteral("'.");
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

inline QString fileWriteErrorText(const QString& fileName, const QString& detail = QString())
{
    QString text = QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'.");
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

}  // namespace tessaro
