#include "tools/adaptivesolver/setup/Reporting.h"

#include "core/TSUtilityLib/RunFilePaths.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

namespace tessaro::Ramix {

namespace {

std::mutex& reportMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Prints the line and writes "error.txt" under the report lock.
void storeFatal(const std::string& line, const std::string& text)
{
    std::lock_guard<std::mutex> lock(reportMutex());
    std::cout << (line + "\n") << std::flush;
    // A deck that happens to be named "error.txt" outlives its own failure.
    if (isKeptRunFile("error.txt")) {
        return;
    }
    std::ofstream file("error.txt", std::ios::out | std::ios::trunc);
    file << text;
}

}  // namespace

void reportError(bool failed, const std::string& message)
{
    if (!failed) {
        return;
    }
    storeFatal("Error: " + message + "!", message);
    throw FatalError(message);
}

bool reportWarning(bool failed, const std::string& message)
{
    if (!failed) {
        return false;
    }
    std::lock_guard<std::mutex> lock(reportMutex());
    std::cout << ("Warning: " + message + "!\n") << std::flush;
    // Nor is a deck or input named "warning.txt" appended to.
    if (isKeptRunFile("warning.txt")) {
        return true;
    }
    std::ofstream file("warning.txt", std::ios::out | std::ios::app);
    file << message << "\n" << std::flush;
    return true;
}

void assertFailed(bool failed, const std::string& expression)
{
    if (!failed) {
        return;
    }
    const std::string text = "Assertion (" + expression + ") failed! Please report to the doridudez.";
    storeFatal(text, text);
    throw FatalError(text);
}

std::uint64_t freeDiskSpace(const std::string& path)
{
    // A network path has no drive of its own to ask: no amount, no warning.
    if (path.rfind("\\\\", 0) == 0) {
        return 0;
    }
    std::string query = path;
    if (!query.empty() && query.front() == '"') {
        query.erase(0, 1);
    }
    struct statvfs status {};
    if (statvfs(query.c_str(), &status) != 0) {
        // A path that names nothing on disk (a new file given without its
        // folder) names no drive either: no amount, no warning.
        if (errno == ENOENT || errno == ENOTDIR) {
            return 0;
        }
        reportWarning(true, "Disk space checking not available");
        return 0;
    }
    return static_cast<std::uint64_t>(status.f_bavail) * static_cast<std::uint64_t>(status.f_frsize);
}

bool enoughDiskSpace(const std::string& path, std::uint64_t requiredBytes)
{
    const std::uint64_t free = freeDiskSpace(path);
    return free == 0 || free >= requiredBytes;
}

std::uint64_t availableMemory(std::uint64_t totalBytes, std::uint64_t loadPercent)
{
    return totalBytes - loadPercent * (totalBytes / 100);
}

namespace {

// MemTotal and MemAvailable of /proc/meminfo in bytes; 0 when unreadable.
void readMemInfo(std::uint64_t& total, std::uint64_t& available)
{
    total = 0;
    available = 0;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kilobytes = 0;
        fields >> key >> kilobytes;
        if (key == "MemTotal:") {
            total = kilobytes * 1024;
        } else if (key == "MemAvailable:") {
            available = kilobytes * 1024;
        }
    }
}

}  // namespace

bool enoughMemory(std::uint64_t requiredBytes, std::uint64_t availableBytes)
{
    std::uint64_t available = availableBytes;
    if (available == 0) {
        std::uint64_t total = 0;
        std::uint64_t free = 0;
        readMemInfo(total, free);
        if (total > 0) {
            const std::uint64_t load = 100 - (100 * free) / total;
            available = availableMemory(total, load);
        }
    }
    return available == 0 || available >= requiredBytes;
}

}  // namespace tessaro::Ramix
