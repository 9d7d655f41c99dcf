#include "core/TSUtilityLib/RunFilePaths.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// A deck named relative to the folder the program started in stays the same
// file after the run has changed into its project folder.
TEST(RunFilePathsTest, KeptFilesAreFoundByAnySpellingAndSurviveAFolderChange)
{
    const fs::path start = testing::testDir() / "KeptFiles";
    fs::remove_all(start);
    fs::create_directories(start / "project");
    testing::writeFile(start / "error.txt", "deck");
    fs::current_path(start);
    keepRunFile("error.txt");
    keepRunFile("");
    EXPECT_TRUE(isKeptRunFile(start / "error.txt"));
    EXPECT_TRUE(isKeptRunFile("project/../error.txt"));
    EXPECT_FALSE(isKeptRunFile("project/error.txt"));
    EXPECT_FALSE(isKeptRunFile(""));

    fs::current_path(start / "project");
    EXPECT_FALSE(isKeptRunFile("error.txt"));
    EXPECT_TRUE(isKeptRunFile("../error.txt"));
    // A file that does not exist yet is kept by its name.
    keepRunFile("result.txt");
    EXPECT_TRUE(isKeptRunFile(start / "project" / "result.txt"));

    clearKeptRunFiles();
    EXPECT_FALSE(isKeptRunFile(start / "error.txt"));
    fs::current_path(testing::testDir());
}

// Root writes into read-only folders, so the places no one can write are a
// path below a regular file and a folder in place of the file.
TEST(RunFilePathsTest, WriteProblemNamesWhyAnOutputCannotBeWritten)
{
    const fs::path folder = testing::testDir() / "WriteProblem";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    testing::writeFile(folder / "plain", "a regular file");
    testing::writeFile(folder / "old.txt", "previous");
    struct Case
    {
        fs::path name;
        std::string problem;
    };
    const Case cases[] = {
        {folder / "new.txt", ""},
        {folder / "old.txt", ""},
        {folder / "plain" / "out.txt", std::strerror(ENOTDIR)},
        {folder / "missing" / "out.txt", std::strerror(ENOENT)},
        {folder / "sub", std::strerror(EISDIR)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeProblem(c.name), c.problem) << c.name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.txt", "plain", "sub"}));
    EXPECT_EQ(testing::readFile(folder / "old.txt"), "previous");
}

}  // namespace
}  // namespace tessaro
