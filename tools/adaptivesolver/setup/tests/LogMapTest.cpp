#include "tools/adaptivesolver/setup/LogMap.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;

bool hasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(RamixLogMapTest, MemoryEntriesAddUpPerCategory)
{
    logMemory("Boundary", "Table", 8, 1000);
    EXPECT_EQ(logMapValue("Debug:Type:Table:Boundary", ""), "8");
    EXPECT_EQ(logMapValue("Debug:Memory:Table:Boundary", ""), "8000");
    EXPECT_EQ(logMapValue("Memory:Table", ""), "8000");
    logMemory("Boundary", "Table", 8, 10);
    EXPECT_EQ(logMapValue("Debug:Memory:Table:Boundary", ""), "80");
    EXPECT_EQ(logMapValue("Memory:Table", ""), "8080");

    logMemory("Loose", "", 4, 3);
    EXPECT_EQ(logMapValue("Debug:Type:Loose", ""), "4");
    EXPECT_EQ(logMapValue("Debug:Memory:Loose", ""), "12");
    EXPECT_EQ(logMapValue("Memory:", "none"), "none");
    recordDebugMemory("Direct", "Table", 100);
    EXPECT_EQ(logMapValue("Debug:Memory:Table:Direct", ""), "100");
    EXPECT_EQ(logMapValue("Memory:Table", ""), "8080");
}

TEST(RamixLogMapTest, TotalSumsTheDebugMemoryEntries)
{
    std::uint64_t before = 0;
    for (const auto& e : logMap().children()) {
        if (e->name().find("Debug:Memory") != std::string::npos) {
            before += std::stoull(e->nodeValue());
        }
    }
    recordDebugMemory("ForTotal", "Sum", 1000);
    ::testing::internal::CaptureStdout();
    const std::uint64_t total = logMemoryTotal();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(total, before + 1000);
    EXPECT_EQ(logMapValue("Memory:TotalEstimate", ""), std::to_string(total));
    const std::string key = "Debug:Memory:Sum:ForTotal";
    EXPECT_TRUE(hasLine(out, key + std::string(60 - key.size(), ' ') + "1000")) << out;
}

TEST(RamixLogMapTest, BlockShowsKilobytesSecondsAndBytes)
{
    setLogValue("Memory:Shown", "8000");
    setLogValue("Runtime:Memory:Both", "1024");
    setLogValue("Runtime:Shown", "0.5");
    setLogValue("Debug:Type:Shown", "8");
    setLogValue("Iterations", "12");
    const std::string longKey(64, 'k');
    setLogValue(longKey, "1");
    ::testing::internal::CaptureStdout();
    writeLogMap();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const auto line = [](const std::string& key, const std::string& shown, const std::string& unit) {
        return key + std::string(60 - key.size(), ' ') + shown + " " + std::string(14 - shown.size(), ' ') + unit;
    };
    EXPECT_EQ(out.rfind("<LogMap>\n", 0), 0u);
    EXPECT_TRUE(hasLine(out, line("Memory:Shown", "7.8125", "[KB]"))) << out;
    EXPECT_TRUE(hasLine(out, line("Runtime:Memory:Both", "1", "[KB]"))) << out;
    EXPECT_TRUE(hasLine(out, line("Runtime:Shown", "0.5", "[s]"))) << out;
    EXPECT_TRUE(hasLine(out, line("Debug:Type:Shown", "8", "[B]"))) << out;
    EXPECT_TRUE(hasLine(out, line("Iterations", "12", "[1]"))) << out;
    EXPECT_TRUE(hasLine(out, longKey + " 1 " + std::string(13, ' ') + "[1]")) << out;
    EXPECT_EQ(out.substr(out.size() - 10), "</LogMap>\n");
}

TEST(RamixLogMapTest, LogFileCopiesTheConsoleOnceOpened)
{
    std::cout << "before the log" << std::endl;
    openLogFile("first.log");
    std::cout << "into the first log" << std::endl;
    printKeyValue("Key", "value");
    openLogFile("second.log");
    std::cout << "into the second log" << std::endl;
    EXPECT_EQ(readFile("first.log"), "into the first log\nKey" + std::string(57, ' ') + "value\n");
    EXPECT_EQ(readFile("second.log"), "into the second log\n");

    ::testing::internal::CaptureStdout();
    std::cout << "both" << std::endl;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "both\n");
    openLogFile("no/such/folder/x.log");
    std::cout << "console only" << std::endl;
}

}  // namespace
}  // namespace tessaro::Ramix
