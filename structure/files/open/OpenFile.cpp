#include "structure/files/open/OpenFile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro {

namespace {

QIODevice::OpenMode qtOpenMode(const QString& mode)
{
    // On POSIX the stream made by fdopen must not ask for more access than the
    // descriptor has, so an update mode ("+") needs a read-write descriptor.
    const bool update = mode.contains(QLatin1Char('+'));
    if (mode.contains(QLatin1Char('w')))
        return (update ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Truncate;
    if (mode.contains(QLatin1Char('r')))
        // "r+" updates an existing file and never creates one.
        return update ? QIODevice::ReadWrite | QIODevice::ExistingOnly : QIODevice::ReadOnly;
    if (mode.contains(QLatin1Char('a')))
        return (update ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Append;
    return QIODevice::ReadWrite;
}

}  // namespace

std::FILE* openFile(const QString& name, const QString& mode)
{
    QFile file(name);
    if (!file.open(qtOpenMode(mode) | QIODevice::Unbuffered))
        return nullptr;

    // The duplicate outlives the QFile; close-on-exec keeps it out of child processes.
    const int fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    file.close();
    if (fd < 0)
        return nullptr;

    std::FILE* stream = ::fdopen(fd, mode.toLatin1().constData());
    if (!stream)
        ::close(fd);
    return stream;
}

}  // namespace tessaro
