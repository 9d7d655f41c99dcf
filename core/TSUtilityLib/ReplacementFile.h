#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace tessaro {

// The new content of a file, written through a stream to a temporary file
// beside the target and renamed over it only when every write, the sync and
// the close succeeded, so that a failed write (a full disk, a size limit)
// never destroys the file that was there and never leaves a short file under
// the target's name.
//
// Temporaries are named "<target>.tmp<pid>_<8 lower-case hex digits>":
// before a new one is made, those of the same target whose process has died
// (a killed run) are removed; those of live processes, names of any other
// form and files kept as named by the run's deck (keepRunFile) stay.
// A symbolic link is followed, as writing through it would; replacing a file
// keeps its permissions. Without a successful commit the temporary is removed.
class ReplacementFile
{
public:
    // mode as for fdopen ("wb", "w").
    explicit ReplacementFile(const QString& target, const char* mode = "wb");
    ~ReplacementFile();

    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Null when the temporary could not be made; error() tells why.
    std::FILE* stream() const { return m_stream; }
    // All of bytes, or false.
    bool write(const QByteArray& bytes);
    // False, with error() set, when any write, the flush, the sync, the
    // close or the rename failed; the target is then unchanged.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

    // errno of the first failure, 0 while none.
    int error() const { return m_error; }
    QString errorString() const;
    // The file the commit replaces: the target, or what its link points to.
    const QString& targetName() const { return m_targetName; }
    const QString& temporaryName() const { return m_temporaryName; }

    // Removes the temporaries of targetName whose writing process has ended.
    // writerTag: for another writer that names its temporaries
    // "<target>.tmp<pid>_<tag>", that fixed tag; empty for this class's own.
    static void removeStaleTemporaries(const QString& targetName, const QString& writerTag = QString());

private:
    QString m_targetName;
    QString m_temporaryName;
    std::FILE* m_stream = nullptr;
    int m_error = 0;
};

}  // namespace tessaro
