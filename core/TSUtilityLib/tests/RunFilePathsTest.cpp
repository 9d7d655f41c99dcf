#include "core/TSUtilityLib/RunFilePaths.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace tessaro
