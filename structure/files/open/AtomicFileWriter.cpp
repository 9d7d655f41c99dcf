#include "structure/files/open/AtomicFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

namespace tessaro {

AtomicFileWriter::AtomicFileWriter(const QString& target, const QString& mode)
    : m_file(target)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const int fd = ::fcntl(m_file.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    m_stream = ::fdopen(fd, mode.toLatin1().constData());
    if (!m_stream)
        ::close(fd);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_stream)
        std::fclose(m_stream);
    // QSaveFile removes its temporary file when it was not committed.
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool AtomicFileWriter::commit()
{
    if (!m_stream)
        return false;
    bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream);
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (!ok) {
        m_file.cancelWriting();
        return false;
    }
    return m_file.commit();
}

}  // namespace tessaro
