#include "core/TSUtilityLib/SystemInfo.h"

#include "core/TSUtilityLib/Logger.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <unistd.h>

namespace tessaro {

std::uint64_t diskSpaceKB(bool size, const std::string& path)
{
    if (path.rfind("\\\\", 0) == 0)
        return 0;
    std::string name = path;
    if (!name.empty() && name.front() == '"') {
        name.erase(0, 1);
        if (!name.empty() && name.back() == '"')
            name.pop_back();
    }
    if (name.empty())
        return 0;

    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(name, ec);
    if (ec)
        folder = name;
    // The folder a command is about to write to may not exist yet: ask about
    // the file system it will be created on.
    struct statvfs fs;
    while (::statvfs(folder.c_str(), &fs) != 0) {
        const std::filesystem::path parent = folder.parent_path();
        if (parent.empty() || parent == folder) {
            logDebug("Disk space checking not available!\n");
            return 0;
        }
        folder = parent;
    }
    const std::uint64_t blocks = size ? std::uint64_t(fs.f_blocks) : std::uint64_t(fs.f_bavail);
    return (blocks * std::uint64_t(fs.f_frsize)) >> 10;
}

std::uint64_t freeDiskSpaceKB(const std::string& path)
{
    return diskSpaceKB(false, path);
}

std::uint64_t totalDiskSpaceKB(const std::string& path)
{
    return diskSpaceKB(true, path);
}

MemoryStatus memoryStatusFromMeminfo(const std::string& meminfoText)
{
    std::uint64_t total = 0, available = 0, memFree = 0, buffers = 0, cached = 0;
    bool haveTotal = false, haveAvailable = false;
    std::istringstream lines(meminfoText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t value = 0;
        if (!(fields >> key >> value))
            continue;
        if (key == "MemTotal:") {
            total = value;
            haveTotal = true;
        } else if (key == "MemAvailable:") {
            available = value;
            haveAvailable = true;
        } else if (key == "MemFree:") {
            memFree = value;
        } else if (key == "Buffers:") {
            buffers = value;
        } else if (key == "Cached:") {
            cached = value;
        }
    }
    MemoryStatus status;
    if (!haveTotal || total == 0)
        return status;
    if (!haveAvailable)
        available = memFree + buffers + cached;
    if (available > total)
        available = total;
    // The figures of /proc/meminfo are KiB.
    status.totalBytes = total * 1024;
    status.loadPercent = static_cast<std::uint32_t>((total - available) * 100 / total);
    return status;
}

MemoryStatus queryMemoryStatus()
{
    std::ifstream file("/proc/meminfo");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        const MemoryStatus status = memoryStatusFromMeminfo(text.str());
        if (status.totalBytes > 0)
            return status;
    }
    MemoryStatus status;
    struct sysinfo info;
    if (::sysinfo(&info) == 0 && info.totalram > 0) {
        const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        const std::uint64_t total = std::uint64_t(info.totalram) * unit;
        std::uint64_t available = (std::uint64_t(info.freeram) + std::uint64_t(info.bufferram)) * unit;
        if (available > total)
            available = total;
        status.totalBytes = total;
        status.loadPercent = static_cast<std::uint32_t>((total - available) * 100 / total);
    }
    return status;
}

std::uint64_t availableMemoryKB(const MemoryStatus& status)
{
    return status.totalBytes / 1024 - ((status.totalBytes / 100) * status.loadPercent) / 1024;
}

std::uint64_t availableMemoryKB()
{
    return availableMemoryKB(queryMemoryStatus());
}

std::uint32_t memoryStatusKB(const MemoryStatus& status, std::uint64_t* usedKB, std::uint64_t* totalKB)
{
    if (usedKB)
        *usedKB = ((status.totalBytes / 100) * status.loadPercent) / 1024;
    if (totalKB)
        *totalKB = status.totalBytes / 1024;
    return status.loadPercent;
}

std::uint32_t memoryStatusKB(std::uint64_t* usedKB, std::uint64_t* totalKB)
{
    return memoryStatusKB(queryMemoryStatus(), usedKB, totalKB);
}

std::uint64_t totalMemoryKB(const MemoryStatus& status)
{
    return status.totalBytes / 1024;
}

std::uint64_t totalMemoryKB()
{
    return totalMemoryKB(queryMemoryStatus());
}

std::uint32_t processorCount()
{
    const unsigned count = std::thread::hardware_concurrency();
    if (count > 0)
        return count;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::uint32_t>(online) : 1;
}

int currentProcessId()
{
    return static_cast<int>(::getpid());
}

std::string hostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return "unknown";
    return buffer;
}

std::string userName()
{
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize));
    struct passwd entry;
    struct passwd* result = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error == 0 && !result)
        error = ENOENT; // no entry for this user id
    if (error != 0)
        return "ERROR: " + std::to_string(static_cast<long>(error));
    return result->pw_name;
}

} // namespace tessaro
