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

}  // namespace tessaro
