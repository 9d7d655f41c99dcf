#include "tools/adaptivesolver/setup/Reporting.h"

#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;

TEST(ReportingTest, FatalErrorPrintsStoresTheBareTextAndThrows)
{
    writeFile("error.txt", "an older error that is longer");
    reportError(false, "not reported");
    EXPECT_EQ(readFile("error.txt"), "an older error that is longer");

    ::testing::internal::CaptureStdout();
    EXPECT_THROW(reportError(true, "Voxellength must not be zero"), FatalError);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: Voxellength must not be zero!\n");
    EXPECT_EQ(readFile("error.txt"), "Voxellength must not be zero");
}

TEST(ReportingTest, AssertionTextGoesToConsoleAndErrorFile)
{
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(assertFailed(true, "Parallelization"), FatalError);
    const std::string text = "Assertion (Parallelization) failed! Please report to the doridudez.";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), text + "\n");
    EXPECT_EQ(readFile("error.txt"), text);
    EXPECT_NO_THROW(assertFailed(false, "Parallelization"));
}

TEST(ReportingTest, WarningsAppendLines)
{
    writeFile("warning.txt", "earlier\n");
    EXPECT_FALSE(reportWarning(false, "quiet"));
    EXPECT_TRUE(reportWarning(true, "a"));
    EXPECT_TRUE(reportWarning(true, "b"));
    EXPECT_EQ(readFile("warning.txt"), "earlier\na\nb\n");
}

// A run file of that name (a structure, say) is not written into.
TEST(ReportingTest, WarningsLeaveAKeptFileOfTheirNameAlone)
{
    writeFile("warning.txt", "structure bytes");
    keepRunFile("warning.txt");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(reportWarning(true, "a"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: a!\n");
    clearKeptRunFiles();
    EXPECT_EQ(readFile("warning.txt"), "structure bytes");
}

TEST(ReportingTest, ConcurrentReportsKeepWholeLines)
{
    std::filesystem::remove("warning.txt");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int k = 0; k < 50; ++k) {
                reportWarning(true, "thread " + std::to_string(t) + " warning line");
                try {
                    reportError(true, "thread " + std::to_string(t) + " fatal");
                } catch (const FatalError&) {
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const std::string warnings = readFile("warning.txt");
    std::size_t lines = 0;
    for (std::size_t p = 0; (p = warnings.find('\n', p)) != std::string::npos; ++p) {
        ++lines;
    }
    EXPECT_EQ(lines, 200u);
    const std::string error = readFile("error.txt");
    EXPECT_TRUE(error.size() == 14 && error.rfind("thread ", 0) == 0 && error.substr(8) == " fatal") << error;
}

TEST(ReportingTest, DiskSpaceQueriesThatFailPass)
{
    // A path that names nothing on disk, a new file without its folder
    // among them, has no amount to ask for and passes without a warning.
    std::filesystem::remove("warning.txt");
    for (const char* path : {"no/such/folder", "flow.vap"}) {
        EXPECT_EQ(freeDiskSpace(path), 0u) << path;
        EXPECT_TRUE(enoughDiskSpace(path, ~std::uint64_t(0))) << path;
    }
    EXPECT_FALSE(std::filesystem::exists("warning.txt"));
    EXPECT_EQ(freeDiskSpace("\\\\server\\share\\run"), 0u);
    EXPECT_TRUE(enoughDiskSpace("\\\\server\\share", ~std::uint64_t(0)));
    EXPECT_FALSE(std::filesystem::exists("warning.txt"));
    EXPECT_GT(freeDiskSpace("."), 0u);
    EXPECT_TRUE(enoughDiskSpace(".", 1));
    EXPECT_FALSE(enoughDiskSpace(".", ~std::uint64_t(0)));
    // A quoted path is the same folder. Tests running beside this one write
    // files, so the two queries may differ by the blocks written between them.
    const double quoted = double(freeDiskSpace("\"."));
    const double plain = double(freeDiskSpace("."));
    EXPECT_GT(quoted, 0.0);
    EXPECT_NEAR(quoted, plain, 64.0 * 1024 * 1024);
}

TEST(ReportingTest, MemoryIsTotalLessTheLoadShare)
{
    EXPECT_EQ(availableMemory(16000000000ull, 25), 12000000000ull);
    EXPECT_TRUE(enoughMemory(1000, 1000));
    EXPECT_FALSE(enoughMemory(1001, 1000));
    EXPECT_TRUE(enoughMemory(1, 0));
    EXPECT_FALSE(enoughMemory(~std::uint64_t(0), 0));
}

}  // namespace
}  // namespace tessaro::Ramix
