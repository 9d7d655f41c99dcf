#include "tools/generators/input/StagedFiles.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

TEST(StagedFilesTest, ReplaceTheirTargetsOnlyTogetherAtCommit)
{
    const fs::path run = fs::current_path() / "staged";
    fs::create_directories(run);
    testing::writeFile(run / "a.txt", "old a");
    testing::writeFile(run / "b.txt", "old b");
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(run))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    };
    {
        StagedFiles files;
        std::fputs("new a", files.add((run / "a.txt").string()));
        std::fputs("new b", files.add((run / "b.txt").string()));
        ASSERT_TRUE(files.flush()) << files.failure();
        // Whatever the caller writes between the flush and the commit fails
        // here: the set is dropped.
    }
    EXPECT_EQ(testing::readFile(run / "a.txt"), "old a");
    EXPECT_EQ(testing::readFile(run / "b.txt"), "old b");
    EXPECT_TRUE(leftovers().empty());
    {
        StagedFiles files;
        std::fputs("new a", files.add((run / "a.txt").string()));
        std::fputs("new b", files.add((run / "b.txt").string()));
        ASSERT_TRUE(files.flush()) << files.failure();
        ASSERT_TRUE(files.commit()) << files.failure();
    }
    EXPECT_EQ(testing::readFile(run / "a.txt"), "new a");
    EXPECT_EQ(testing::readFile(run / "b.txt"), "new b");
    EXPECT_TRUE(leftovers().empty());

    StagedFiles none;
    EXPECT_EQ(none.add((run / "no/such/c.txt").string()), nullptr);
    EXPECT_EQ(none.failure().rfind((run / "no/such/c.txt").string() + ": ", 0), 0u) << none.failure();
    fs::create_directory(run / "d.txt");
    StagedFiles folder;
    EXPECT_EQ(folder.add((run / "d.txt").string()), nullptr);
    EXPECT_EQ(folder.failure(), (run / "d.txt").string() + ": " + std::strerror(EISDIR));
}

}  // namespace
}  // namespace tessaro
