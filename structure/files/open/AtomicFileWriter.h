#pragma once

#include "core/TSUtilityLib/ReplacementFile.h"

#include <QString>

#include <cstdio>

namespace tessaro {

// Writes a file as a whole: the standard stream goes to a temporary file in the
// target's folder, and commit() renames it over the target only when every
// write and the close succeeded, so a failed write never destroys the file that
// was there before. Without a successful commit the temporary file is removed,
// and temporaries that a killed writer left behind go when the target is next
// written (see ReplacementFile).
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString& target, const QString& mode = QStringLiteral("wb"));

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // nullptr when the temporary file could not be created.
    std::FILE* stream() const { return m_file.stream(); }

    // Flushes and closes the stream and replaces the target; false when any
    // earlier write, the close or the rename failed (the target is then unchanged).
    bool commit();

private:
    ReplacementFile m_file;
};

}  // namespace tessaro
