/*
 * Checks the functions that take file names apart and build new ones by comparing strings, and the
 * file copy by running it on real files in the test folder. After a copy, `contents` reads the
 * target back and `hasTemporaryOf` looks for a helper file left beside it. The copy tests write
 * their sources first, since the copy tells a missing source (result false) from a target it
 * cannot write (FatalInputError). The last test forks processes that copy to one name at the same
 * time; the parent collects their exit codes before it reads the result.
 */
#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaro::fft {
namespace {

// A file that cannot be opened gives "" just as an empty one does, so a comparison with "" does
// not prove that the file exists.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether a copy's temporary of the target name is left in the folder.
bool hasTemporaryOf(const std::string& dir, const std::string& target)
{
    // Compares the beginning of each name, so whatever a copy appends after ".copying" is found
    // too.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(target + ".copying"))
            return true;
    return false;
}

TEST(FileNames, FoldersNamesAndExtensions)
{
    EXPECT_EQ(fileNameOf(""), "");
    // Both kinds of slash end a folder here, while the colon of a drive does not.
    EXPECT_EQ(fileNameOf("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(fileNameOf("dir/"), "");
    EXPECT_EQ(fileNameOf("C:file"), "C:file");
    // A forward slash goes before a later backslash: the cut is after "C:/", and "run\" is left
    // out. With backslashes alone the last one counts.
    EXPECT_EQ(directoryOf("C:/run\\deck.pde"), "C:/");
    EXPECT_EQ(directoryOf("C:\\run\\deck.pde"), "C:\\run\\");
    EXPECT_EQ(directoryOf("deck.pde"), "");
    // A dot that begins the file name starts no extension, so ".pde" stays whole; a dot at the end
    // gives an empty extension but is still removed from the stem.
    const struct
    {
        const char* path;
        const char* extension;
        const char* stem;
    } cases[] = {{"deck.pde", "pde", "deck"}, {"x.tar.gz", "gz", "x.tar"}, {"file.", "", "file"},
                 {".pde", "", ".pde"},        {"run.1/deck", "", "run.1/deck"}, {"", "", ""},
                 {"a.b/c", "", "a.b/c"}};
    for (const auto& c : cases) {
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
        EXPECT_EQ(removeExtension(c.path), c.stem) << c.path;
    }
    EXPECT_EQ(baseNameOf("out/run.1/result.vti"), "result");
}

TEST(FileNames, DerivedNamesCutOnlyTheFileName)
{
    // The number goes in front of the extension as "_3" when the last argument is false, and is
    // left out when it is true.
    EXPECT_EQ(replaceExtension("out/result.vti", "vti", 3, false), "out/result_3.vti");
    EXPECT_EQ(replaceExtension("out/result.vti", "vti", 3, true), "out/result.vti");
    EXPECT_EQ(replaceExtension("", "vti", 0, true), ".vti");
    // A dot in a folder is no extension.
    EXPECT_EQ(replaceExtension("a.b/c", "vti", 0, true), "a.b/c.vti");
    // Load cases count from 0, so 1 is "yy"; 6 is the last one with a suffix, and 7 throws.
    EXPECT_EQ(loadCaseFileName(1, "strain.vti", "vti", 2, false), "strain_yy_2.vti");
    EXPECT_EQ(loadCaseFileName(6, "stress", "vtk", 0, true), "stress_te.vtk");
    EXPECT_THROW(loadCaseFileName(7, "stress", "vtk", 0, true), FatalInputError);
    // The name is cut at its first underscore, so "my_state_2" becomes "my"; the underscore in the
    // folder "run_1" does not count.
    EXPECT_EQ(restartBaseFileName("run_1/state_2_15.zuz"), "run_1/state.zuz");
    EXPECT_EQ(restartBaseFileName("run_1/state.zuz"), "run_1/state.zuz");
    EXPECT_EQ(restartBaseFileName("my_state_2.zuz"), "my.zuz");
    EXPECT_EQ(restartBaseFileName("state_xx_correspondingStrainStressTensor.zuz"), "state.zuz");
    // A drive or a leading forward slash marks a path as absolute and keeps it. A leading
    // backslash does not: the path is appended to the folder, which gives two backslashes in a
    // row.
    EXPECT_EQ(makeAbsolutePath("C:\\run\\", "geo.tst"), "C:\\run\\geo.tst");
    EXPECT_EQ(makeAbsolutePath("C:\\run\\", "D:\\data\\geo.tst"), "D:\\data\\geo.tst");
    EXPECT_EQ(makeAbsolutePath("C:\\run\\", "\\data\\geo.tst"), "C:\\run\\\\data\\geo.tst");
    EXPECT_EQ(makeAbsolutePath("/run/", "/data/geo.tst"), "/data/geo.tst");
    EXPECT_EQ(makeAbsolutePath("/run/", ""), "/run/");
    EXPECT_EQ(repeatWithSeparator("double", 3, ","), "double,double,double");
    // Counts below 2 all give the word once, never an empty text.
    for (const int count : {1, 0, -2})
        EXPECT_EQ(repeatWithSeparator("double", count, ","), "double");
    EXPECT_EQ(repeatWithSeparator("", 3, ","), ",,");
    // The key ends at the first run of delimiters; blanks inside the value stay, those around the
    // line go. A key alone gets an empty value, a blank line gives no parts at all.
    EXPECT_EQ(splitKeyValue("  input:Mesh:ResolutionX   100 ", " \t"),
              (std::vector<std::string>{"input:Mesh:ResolutionX", "100"}));
    EXPECT_EQ(splitKeyValue("Title my first run", " \t"), (std::vector<std::string>{"Title", "my first run"}));
    EXPECT_EQ(splitKeyValue("Verbose", " \t"), (std::vector<std::string>{"Verbose", ""}));
    EXPECT_TRUE(splitKeyValue("   ", " \t").empty());
    EXPECT_TRUE(splitKeyValue("", " \t").empty());
}

TEST(FileNames, DateOfTodayUsesTheMonthTable)
{
    const std::string today = dateOfToday();
    const auto first = today.find('.');
    const auto last = today.rfind('.');
    // Equal positions mean one dot or none, and then there is no month to cut out between them.
    ASSERT_NE(first, last);
    const std::string month = today.substr(first + 1, last - first - 1);
    const std::vector<std::string> months{"January", "Febuary", "March",     "April",   "May",      "June",
                                          "July",    "August",  "September", "October", "November", "December"};
    EXPECT_NE(std::find(months.begin(), months.end(), month), months.end()) << today;
    EXPECT_EQ(today.substr(last + 1).size(), 4u);
    EXPECT_NE(today[0], '0');
}

TEST(FileNames, CopyingFiles)
{
    const std::string dir = tessaro::testing::testDir().string() + "/";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is copied.
    std::ofstream(dir + "a.tst") << "voxels";
    EXPECT_TRUE(fileExists(dir + "a.tst"));
    EXPECT_FALSE(fileExists(dir));
    EXPECT_FALSE(fileExists(dir + "missing.tst"));
    EXPECT_TRUE(copyFile(dir + "a.tst", dir + "b.tst"));
    EXPECT_EQ(contents(dir + "b.tst"), "voxels");
    EXPECT_TRUE(copyFile(dir + "a.tst", dir + "a.tst"));
    // Another name of the same file must not truncate it.
    EXPECT_TRUE(copyFile(dir + "a.tst", dir + "./a.tst"));
    EXPECT_EQ(contents(dir + "a.tst"), "voxels");
    // A missing source is reported by the result, not by an exception, and must leave the old
    // target alone.
    EXPECT_FALSE(copyFile(dir + "missing.tst", dir + "b.tst"));
    EXPECT_EQ(contents(dir + "b.tst"), "voxels");
    std::ofstream(dir + "empty.tst").close();
    EXPECT_TRUE(copyFile(dir + "empty.tst", dir + "b.tst"));
    EXPECT_EQ(contents(dir + "b.tst"), "");
    try {
        copyFile(dir + "a.tst", dir + "no/such/folder/b.tst");
        FAIL();
    } catch (const FatalInputError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not copy " + dir + "a.tst to " + dir + "no/such/folder/b.tst");
    }
}

TEST(FileNames, CopiesReplaceTheTargetWholeAndLeaveNoTemporary)
{
    const std::string dir = (tessaro::testing::testDir() / "").string();
    // The old target is longer than the new one: writing over it in place without truncation would
    // leave "newuch longer old target".
    std::ofstream(dir + "long.tst") << "a much longer old target";
    std::ofstream(dir + "new.tst") << "new";
    EXPECT_TRUE(copyFile(dir + "new.tst", dir + "long.tst"));
    EXPECT_EQ(contents(dir + "long.tst"), "new");
    EXPECT_FALSE(hasTemporaryOf(dir, "long.tst"));
    // A target that cannot be replaced keeps what it was, and no temporary stays.
    std::filesystem::create_directories(dir + "folder.tst/inside");
    EXPECT_THROW(copyFile(dir + "new.tst", dir + "folder.tst"), FatalInputError);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "folder.tst/inside"));
    EXPECT_FALSE(hasTemporaryOf(dir, "folder.tst"));
}

// Every process of a run stages the same file under one name (a ready user
// library, an image): copies running at the same time must all succeed and
// leave the whole file.
TEST(FileNames, ConcurrentCopiesToOneTargetAllSucceed)
{
    const std::string dir = (tessaro::testing::testDir() / "").string();
    const std::string payload(1 << 20, 'v');
    std::ofstream(dir + "lib.so", std::ios::binary) << payload;
    constexpr int kProcesses = 4;
    // From the second round on the target already exists, so both creating and replacing it run in
    // parallel.
    for (int round = 0; round < 20; ++round) {
        pid_t children[kProcesses];
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int code = 0;
                try {
                    copyFile(dir + "lib.so", dir + "lib_3.so");
                } catch (const FatalInputError&) {
                    code = 1;
                }
                // Ends the child without returning into the test runner and without running the
                // exit handlers inherited from the parent; otherwise each child would go on with
                // the tests itself.
                _exit(code);
            }
        }
        // All children must have ended before the target is read; a child killed by a signal fails
        // at WIFEXITED.
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        }
        ASSERT_EQ(contents(dir + "lib_3.so"), payload);
    }
}

}  // namespace
}  // namespace tessaro::fft
