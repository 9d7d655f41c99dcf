#include "core/TSUtilityLib/ReplacementFile.h"

#include "core/TSUtilityLib/RunFilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {

namespace {

QString temporaryPrefix(const QFileInfo& target)
{
    return target.fileName() + QStringLiteral(".tmp");
}

constexpr int randomDigits = 8;

// The writer's pid from what follows ".tmp" in a temporary's name, exactly as
// the writer spells it: "<pid>_" and then its 8 lower-case hex digits or, for
// a writer with a fixed tag, that tag; 0 for any other text, which is then no
// temporary of that writer.
long temporaryPid(QStringView rest, const QString& tag)
{
    const qsizetype separator = rest.indexOf(QLatin1Char('_'));
    if (separator < 1 || separator > 10 || rest[0] == QLatin1Char('0'))
        return 0;
    long pid = 0;
    for (qsizetype i = 0; i < separator; ++i) {
        const QChar c = rest[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        pid = pid * 10 + (c.unicode() - '0');
    }
    const QStringView tail = rest.mid(separator + 1);
    if (!tag.isEmpty()) {
        if (tail != tag)
            return 0;
    } else {
        if (tail.size() != randomDigits)
            return 0;
        for (const QChar c : tail) {
            if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
                return 0;
        }
    }
    return pid <= INT_MAX ? pid : 0;
}

}  // namespace

void ReplacementFile::removeStaleTemporaries(const QString& targetName, const QString& writerTag)
{
    const QFileInfo target(targetName);
    const QString prefix = temporaryPrefix(target);
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        const long pid = temporaryPid(QStringView(name).mid(prefix.size()), writerTag);
        if (pid <= 0)
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;  // alive, or not ours to ask: it may still be written
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // A deck may name a file that looks like a temporary of another.
        if (isKeptRunFile(std::filesystem::path(path.constData())))
            continue;
        ::unlink(path.constData());
    }
}

ReplacementFile::ReplacementFile(const QString& target, const char* mode)
{
    const QFileInfo info(target);
    m_targetName = info.isSymLink() ? info.symLinkTarget() : target;
    removeStaleTemporaries(m_targetName);
    std::random_device seed;
    std::mt19937 random(seed());
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof(suffix), ".tmp%ld_%0*x", static_cast<long>(::getpid()),
                      randomDigits, static_cast<unsigned>(random()));
        m_temporaryName = m_targetName + QString::fromLatin1(suffix);
        fd = ::open(QFile::encodeName(m_temporaryName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_error = errno ? errno : EIO;
        m_temporaryName.clear();
        return;
    }
    // Replacing a file keeps its permissions, as truncating it would.
    struct stat st;
    if (::stat(QFile::encodeName(m_targetName).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    m_stream = ::fdopen(fd, mode);
    if (!m_stream) {
        m_error = errno ? errno : EIO;
        ::close(fd);
        discard();
    }
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::write(const QByteArray& bytes)
{
    if (!m_stream)
        return false;
    const std::size_t size = std::size_t(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, m_stream) == size)
        return true;
    if (m_error == 0)
        m_error = errno ? errno : EIO;
    return false;
}

bool ReplacementFile::commit()
{
    if (!m_stream) {
        if (m_error == 0)
            m_error = EBADF;
        return false;
    }
    // A full disk often shows only when the buffer goes out, or at the sync
    // of blocks the file system had promised; both are failures here.
    int error = m_error;
    if ((std::fflush(m_stream) != 0 || std::ferror(m_stream)) && error == 0)
        error = errno ? errno : EIO;
    if (error == 0 && ::fsync(::fileno(m_stream)) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    const int closed = std::fclose(m_stream);
    m_stream = nullptr;
    if (closed != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error == 0
        && std::rename(QFile::encodeName(m_temporaryName).constData(), QFile::encodeName(m_targetName).constData())
               != 0)
        error = errno;
    if (error != 0) {
        m_error = error;
        discard();
        return false;
    }
    m_temporaryName.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
    if (!m_temporaryName.isEmpty())
        ::unlink(QFile::encodeName(m_temporaryName).constData());
    m_temporaryName.clear();
}

QString ReplacementFile::errorString() const
{
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

}  // namespace tessaro
