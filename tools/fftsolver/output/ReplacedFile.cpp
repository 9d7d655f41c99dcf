/*
 * Lets a result file be written beside its target and swapped in by a rename. A writer asks for
 * the temporary name, fills that file, then either replaces the target by it or discards it; all
 * three calls derive the same name from the target, so nothing is handed between them. Replaced
 * targets are noted in one process-wide set behind a mutex.
 */
#include "tools/fftsolver/output/ReplacedFile.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

namespace tessaro::fft {

namespace {

// Works on the text of the path: "a/../b.zur" and "b.zur" become one entry, but links are not
// resolved.
std::string normalPath(const std::string& path)
{
    std::error_code error;
    return std::filesystem::absolute(path, error).lexically_normal().string();
}

std::mutex& replacedMutex()
{
    static std::mutex m;
    return m;
}

std::set<std::string>& replacedNames()
{
    static std::set<std::string> names;
    return names;
}

// A device or pipe (/dev/null, /dev/full) is written in place.
bool writtenInPlace(const std::string& target)
{
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// A symbolic link is followed, as writing through it would.
std::string replacedPath(const std::string& target)
{
    std::error_code error;
    // The temporary then lies beside the file linked to, and the rename leaves the link standing.
    // A link that cannot be resolved falls back to its own name.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) {
        const auto resolved = std::filesystem::canonical(target, error);
        if (!error)
            return resolved.string();
    }
    return target;
}

}  // namespace

std::string temporaryFileName(const std::string& target)
{
    return writtenInPlace(target) ? target : replacedPath(target) + ".tmp";
}

bool replaceByTemporary(const std::string& target)
{
    if (!writtenInPlace(target)) {
        const std::string path = replacedPath(target);
        const std::string temporary = path + ".tmp";
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    // Targets written in place are noted as well, though nothing was renamed.
    std::lock_guard<std::mutex> lock(replacedMutex());
    replacedNames().insert(normalPath(target));
    return true;
}

void discardTemporary(const std::string& target)
{
    if (!writtenInPlace(target))
        ::unlink((replacedPath(target) + ".tmp").c_str());
}

bool replacedByThisRun(const std::string& target)
{
    std::lock_guard<std::mutex> lock(replacedMutex());
    return replacedNames().count(normalPath(target)) > 0;
}

}  // namespace tessaro::fft
