#pragma once

#include "core/errors/Error.h"

#include <QString>

namespace tessaro {

// The error of a command: one message text, shown as the command's error.
// The derived kinds let handlers tell a cancellation or a file fault apart,
// and every handler of CmdError catches them too. Lower layers throw the file
// kinds as well, so that a command reports them without translation.
class CmdError : public Error
{
public:
    using Error::Error;
    ~CmdError() override;
};

class CmdCancelled : public CmdError
{
public:
    using CmdError::CmdError;
    ~CmdCancelled() override;
};

class FileOpenError : public CmdError
{
public:
    using CmdError::CmdError;
    ~FileOpenError() override;
};

class FileReadError : public CmdError
{
public:
    using CmdError::CmdError;
    ~FileReadError() override;
};

class FileWriteError : public CmdError
{
public:
    using CmdError::CmdError;
    ~FileWriteError() override;
};

// The texts of FileOpenError and FileWriteError: "Could not open file '<name>'."
// and "Error while writing file '<name>'.", each followed on a new line by the
// detail when there is one.
QString fileOpenErrorText(const QString& fileName, const QString& detail = QString());
QString fileWriteErrorText(const QString& fileName, const QString& detail = QString());
// The text of FileReadError: "Error while reading file '<name>': <found>,
// expected <expected>."; what was found and what the format requires.
QString fileReadErrorText(const QString& fileName, const QString& found, const QString& expected);
// "Error while reading file '<name>'." followed on a new line by the detail
// when there is one.
QString fileReadErrorText(const QString& fileName, const QString& detail);

} // namespace tessaro
