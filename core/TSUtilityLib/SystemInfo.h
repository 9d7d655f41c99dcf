#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Questions about the machine the system runs on. Sizes are KiB (1024 bytes).
// Stateless; callable from any thread. Nothing throws: failures give 0 KiB,
// "unknown" for the host name and "ERROR: <errno>" for the user name.
namespace tessaro {

// Free or total space of the file system holding path. A path that does not
// exist yet is measured on its nearest existing parent folder; a leading
// double quote is skipped; a network path ("\\" at the start) and a failed
// query give 0.
std::uint64_t diskSpaceKB(bool size, const std::string& path);
std::uint64_t freeDiskSpaceKB(const std::string& path);
std::uint64_t totalDiskSpaceKB(const std::string& path);

// Memory load in percent and total physical memory, as the figures below are
// derived from them.
struct MemoryStatus
{
    std::uint32_t loadPercent = 0;
    std::uint64_t totalBytes = 0;
};

// From /proc/meminfo, or sysinfo when that cannot be read.
MemoryStatus queryMemoryStatus();
// The load is the share of MemTotal not counted in MemAvailable (or, on
// kernels without it, MemFree + Buffers + Cached); zero figures when the text
// holds no MemTotal.
MemoryStatus memoryStatusFromMeminfo(const std::string& meminfoText);

// total / 1024 - ((total / 100) * load) / 1024, all in integer division.
std::uint64_t availableMemoryKB(const MemoryStatus& status);
std::uint64_t availableMemoryKB();
// Writes used = ((total / 100) * load) / 1024 and total / 1024 into the
// outputs given; returns the load.
std::uint32_t memoryStatusKB(const MemoryStatus& status, std::uint64_t* usedKB, std::uint64_t* totalKB);
std::uint32_t memoryStatusKB(std::uint64_t* usedKB = nullptr, std::uint64_t* totalKB = nullptr);
std::uint64_t totalMemoryKB(const MemoryStatus& status);
std::uint64_t totalMemoryKB();

std::uint32_t processorCount();
int currentProcessId();
std::string hostName();
std::string userName();

// Asks for huge pages under the whole 2 MiB pages of [data, data + bytes).
// A large array written once takes a page fault per 4 KiB on first touch,
// served one by one under the process's memory lock however many threads
// fault at once; 2 MiB pages take 512 times fewer. Advice only: where the
// kernel has none, the memory works the same.
void adviseHugePages(const void* data, std::size_t bytes);

// Has the kernel back the whole pages of [data, data + bytes) now, zeroed,
// for whichever thread calls it; nothing is written. Where the advice is
// unknown the pages come on first touch as before.
void faultInPages(const void* data, std::size_t bytes);

} // namespace tessaro
