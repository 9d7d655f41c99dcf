/*
 * Passes opening and committing on to ReplacementFile, which provides the stream and replaces the
 * target.
 */
#include "structure/files/open/AtomicFileWriter.h"

namespace tessaro {

AtomicFileWriter::AtomicFileWriter(const QString& target, const QString& mode)
    : m_file(target, mode.toLatin1().constData())
{
}

bool AtomicFileWriter::commit()
{
    return m_file.commit();
}

}  // namespace tessaro
