/*
 * Checks the disk, memory and machine queries against independent sources: std::filesystem,
 * hand-computed figures, fixed meminfo texts, getpid and Qt. The memory calculation is split so
 * that fixed input can drive it: a text becomes a MemoryStatus of load percentage and total bytes,
 * and the KiB figures are derived from that status. The queries without a status argument answer
 * for the running machine, so their memory figures are tested only for bounds and relations.
 */
#include "core/TSUtilityLib/SystemInfo.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"

#include <QString>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

TEST(SystemInfoTest, DiskSpaceOfAFolderMatchesItsFileSystem)
{
    const std::string dir = testing::testDir().string();
    const fs::space_info space = fs::space(dir);
    EXPECT_EQ(totalDiskSpaceKB(dir), space.capacity >> 10);
    EXPECT_EQ(diskSpaceKB(true, dir), space.capacity >> 10);
    // Free space may move a little while the test runs.
    const double freeKB = static_cast<double>(freeDiskSpaceKB(dir));
    // The allowed drift is 65536 KiB, that is 64 MiB.
    EXPECT_NEAR(freeKB, static_cast<double>(space.available >> 10), 64.0 * 1024);
    EXPECT_GT(totalDiskSpaceKB(dir), 0u);
}

TEST(SystemInfoTest, DiskSpacePathForms)
{
    const std::string dir = testing::testDir().string();
    // Capacity is compared rather than free space because writes by other processes do not shift
    // it between the calls.
    const std::uint64_t total = totalDiskSpaceKB(dir);
    struct Case
    {
        std::string path;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"\"" + dir + "\"", total},            // quoted
        {"\"" + dir, total},                   // opening quote only
        {dir + "/not/yet/created", total},     // measured on the nearest existing folder
        {"relative/sub", totalDiskSpaceKB(fs::current_path().string())},
        {"\\\\server\\share\\folder", 0},      // network path
        {"", 0},
        {"\"", 0},
    };
    // Debug output is switched on before the capture, so a message logged for one of these paths
    // would show up in it.
    setDebugToConsole(true);
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases)
        EXPECT_EQ(totalDiskSpaceKB(c.path), c.expected) << c.path;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), ""); // nothing to report for any of them
    setDebugToConsole(false);
}

TEST(SystemInfoTest, MemoryFiguresFollowFromLoadAndTotal)
{
    struct Case
    {
        std::uint32_t load;
        std::uint64_t totalBytes;
        // Available is total minus used, both already in whole KiB: 101 - 50 = 51, although the
        // 51799 bytes left would round down to 50.
        std::uint64_t availableKB;
        std::uint64_t usedKB;
        std::uint64_t totalKB;
    };
    // 103499 bytes: 101 KiB in all; total / 100 = 1034.
    const Case cases[] = {
        {0, 103499, 101, 0, 101},
        {50, 103499, 51, 50, 101},   // 1034 * 50 = 51700 bytes used: 50 KiB
        {100, 103499, 1, 100, 101},  // not exactly 0: total is no multiple of 100
        {100, 102400, 0, 100, 100},
        {37, 16ull << 30, 10569647, 6207569, 16ull << 20}, // 16 GiB / 100 = 171798691 bytes per percent
    };
    for (const Case& c : cases) {
        const MemoryStatus status{c.load, c.totalBytes};
        EXPECT_EQ(availableMemoryKB(status), c.availableKB) << c.load << "% of " << c.totalBytes;
        EXPECT_EQ(totalMemoryKB(status), c.totalKB);
        // Both start at 1 so that an expected 0 proves the call wrote it.
        std::uint64_t used = 1, total = 1;
        EXPECT_EQ(memoryStatusKB(status, &used, &total), c.load);
        EXPECT_EQ(used, c.usedKB);
        EXPECT_EQ(total, c.totalKB);
        EXPECT_EQ(memoryStatusKB(status, nullptr, nullptr), c.load);
    }
}

TEST(SystemInfoTest, MemoryStatusFromKernelFigures)
{
    struct Case
    {
        const char* text;
        std::uint32_t load;
        std::uint64_t totalBytes;
    };
    // Load is the share of MemTotal that is not available: (1000 - 250) / 1000 = 75%. Row two has
    // no MemAvailable, and free, buffers and cached, 100 + 50 + 100, give the same 250. Without a
    // total both fields are 0.
    const Case cases[] = {
        {"MemTotal:        1000 kB\nMemFree:          100 kB\nMemAvailable:     250 kB\n", 75, 1024000},
        {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 100 kB\n", 75, 1024000},
        {"MemTotal: 3 kB\nMemAvailable: 0 kB\n", 100, 3072},
        {"MemTotal: 3 kB\nMemAvailable: 3 kB\n", 0, 3072},
        {"MemFree: 100 kB\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const MemoryStatus status = memoryStatusFromMeminfo(c.text);
        EXPECT_EQ(status.loadPercent, c.load) << c.text;
        EXPECT_EQ(status.totalBytes, c.totalBytes) << c.text;
    }
}

TEST(SystemInfoTest, MachineQueriesAnswerForThisMachine)
{
    std::uint64_t used = 0, total = 0;
    EXPECT_LE(memoryStatusKB(&used, &total), 100u);
    EXPECT_GT(total, 0u);
    EXPECT_LE(used, total);
    EXPECT_LE(availableMemoryKB(), totalMemoryKB());
    EXPECT_GE(processorCount(), 1u);
    EXPECT_EQ(currentProcessId(), static_cast<int>(::getpid()));
    EXPECT_EQ(hostName(), QSysInfo::machineHostName().toStdString());
    const std::string user = userName();
    EXPECT_FALSE(user.empty());
    // rfind with position 0 can match only at the start, so this rejects a name with that prefix.
    EXPECT_NE(user.rfind("ERROR: ", 0), 0u) << user;
}

} // namespace
} // namespace tessaro
