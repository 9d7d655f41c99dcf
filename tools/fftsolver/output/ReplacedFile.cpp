#include "tools/fftsolver/output/ReplacedFile.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

namespace tessaro::fft {

namespace {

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

}  // namespace

std::string temporaryFileName(const std::string& target)
{
    return target + ".tmp";
}

bool replaceByTemporary(const std::string& target)
{
    const std::string temporary = temporaryFileName(target);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(replacedMutex());
    replacedNames().insert(normalPath(target));
    return true;
}

void discardTemporary(const std::string& target)
{
    ::unlink(temporaryFileName(target).c_str());
}

bool replacedByThisRun(const std::string& target)
{
    std::lock_guard<std::mutex> lock(replacedMutex());
    return replacedNames().count(normalPath(target)) > 0;
}

}  // namespace tessaro::fft
