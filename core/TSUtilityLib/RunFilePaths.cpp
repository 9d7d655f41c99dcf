/*
 * Answers questions about the files a run writes: whether two names mean one file, whether a name
 * lies in a folder, whether writing there could work, and whether a file is on the process-wide
 * list to keep. File system queries report through error codes, so a failed query becomes an
 * ordinary answer. The list is guarded by a mutex, and its lookup relies on sameFile().
 */
#include "core/TSUtilityLib/RunFilePaths.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro {

namespace fs = std::filesystem;

namespace {

// Compares whole components rather than text, so /data/run10 is not below /data/run1.
bool below(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // the trailing separator of a folder name
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end() && !p->empty();
}

struct KeptFiles
{
    std::mutex mutex;
    std::vector<fs::path> names;
};

// Never destroyed: an error report made while the process exits still asks.
KeptFiles& keptFiles()
{
    static KeptFiles* const kept = new KeptFiles;
    return *kept;
}

}  // namespace

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // Links are resolved in the part of the path that exists and the rest is only normalised, so
    // files not yet created can be compared too.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    if (!ca.empty() && ca == cb)
        return true;
    std::error_code eq;
    // Catches hard links, whose canonical names differ; a failed query counts as not the same.
    return fs::equivalent(a, b, eq);
}

bool insideFolder(const fs::path& name, const fs::path& folder)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec).lexically_normal();
    // As spelled first: a link lying in the folder counts as inside even if it points elsewhere.
    // The resolved comparison below covers folders reached through links.
    if (below(absolute, fs::absolute(folder, ec).lexically_normal()))
        return true;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    const fs::path base = fs::weakly_canonical(folder, ec);
    return !resolved.empty() && !base.empty() && below(resolved, base);
}

std::string writeProblem(const fs::path& name)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec).lexically_normal();
    if (fs::is_directory(absolute, ec))
        return std::strerror(EISDIR);
    // The writers make a temporary beside the target and rename it over an
    // existing file (whose own permissions therefore do not matter): a probe
    // of the same kind shows whether the folder takes one.
    static std::atomic<unsigned> counter{0};
    // The pid and the counter keep probes of different processes and threads apart; with O_EXCL an
    // existing file is never opened, so the unlink removes only the probe made here.
    const fs::path probe = absolute.parent_path() / (".write-probe-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(counter.fetch_add(1)));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

void keepRunFile(const fs::path& name)
{
    if (name.empty())
        return;
    std::error_code ec;
    // Made absolute at once, so a later change of working directory does not alter which file is
    // meant.
    const fs::path absolute = fs::absolute(name, ec).lexically_normal();
    KeptFiles& kept = keptFiles();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.names.push_back(absolute.empty() ? name : absolute);
}

bool isKeptRunFile(const fs::path& name)
{
    if (name.empty())
        return false;
    KeptFiles& kept = keptFiles();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    // Names are resolved at each lookup, so a file created or linked after registration still
    // matches. Duplicates only lengthen the scan.
    for (const fs::path& k : kept.names) {
        if (sameFile(name, k))
            return true;
    }
    return false;
}

void clearKeptRunFiles()
{
    KeptFiles& kept = keptFiles();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.names.clear();
}

}  // namespace tessaro
