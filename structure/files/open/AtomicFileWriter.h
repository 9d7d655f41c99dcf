#pragma once

#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace tessaro {

// Writes a file as a whole: the standard stream goes to a temporary file in the
// target's folder, and commit() renames it over the target only when every
// write and the close succeeded, so a failed write never destroys the file that
// was there before. Without a successful commit the temporary file is removed.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& target, const QString& mode = QStringLiteral("wb"));
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // nullptr when the temporary file could not be created.
    std::FILE* stream() const { return m_stream; }

    // Flushes and closes the stream and replaces the target; false when any
    // earlier write, the close or the rename failed (the target is then unchanged).
    bool commit();

private:
    QSaveFile m_file;
    std::FILE* m_stream = nullptr;
};

}  // namespace tessaro
