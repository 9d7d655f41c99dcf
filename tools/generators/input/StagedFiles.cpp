#include "tools/generators/input/StagedFiles.h"

#include "core/TSUtilityLib/ReplacementFile.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace tessaro {

StagedFiles::StagedFiles() = default;

StagedFiles::~StagedFiles() = default;

bool StagedFiles::fail(const std::string& name, int error)
{
    if (m_failure.empty())
        m_failure = name + ": " + std::strerror(error != 0 ? error : EIO);
    return false;
}

std::FILE* StagedFiles::add(const std::string& name, const char* mode)
{
    // A folder of that name would refuse only the rename, after the whole
    // set was written.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        fail(name, EISDIR);
        return nullptr;
    }
    auto file = std::make_unique<ReplacementFile>(QString::fromLocal8Bit(name.c_str()), mode);
    std::FILE* stream = file->stream();
    if (!stream) {
        fail(name, file->error());
        return nullptr;
    }
    m_names.push_back(name);
    m_files.push_back(std::move(file));
    return stream;
}

bool StagedFiles::flush()
{
    for (std::size_t k = 0; k < m_files.size(); ++k) {
        std::FILE* stream = m_files[k]->stream();
        errno = 0;
        // A buffered write that failed shows in the error flag, the rest at
        // the flush; the sync catches blocks the file system only promised.
        if (std::fflush(stream) != 0 || std::ferror(stream))
            return fail(m_names[k], errno);
        if (::fsync(::fileno(stream)) != 0 && errno != EINVAL && errno != ENOTSUP)
            return fail(m_names[k], errno);
    }
    return true;
}

bool StagedFiles::commit()
{
    for (std::size_t k = 0; k < m_files.size(); ++k) {
        if (!m_files[k]->commit())
            return fail(m_names[k], m_files[k]->error());
    }
    m_files.clear();
    m_names.clear();
    return true;
}

}  // namespace tessaro
