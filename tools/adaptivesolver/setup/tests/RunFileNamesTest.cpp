#include "tools/adaptivesolver/setup/RunFileNames.h"

#include "tools/adaptivesolver/setup/Reporting.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// A run folder reached through a link, a hard link to the structure and a
// link inside the folder that points out of it.
TEST(RunFileNamesTest, NamesAreComparedOnceDotsAndLinksAreResolved)
{
    const fs::path base = fs::absolute("names");
    fs::remove_all(base);
    fs::create_directories(base / "run");
    fs::create_directories(base / "elsewhere");
    fs::create_directory_symlink(base / "run", base / "link");
    fs::create_directory_symlink(base / "elsewhere", base / "run" / "out");
    writeFile(base / "run" / "s.tst", "structure");
    fs::create_hard_link(base / "run" / "s.tst", base / "run" / "hard.txt");
    const std::string run = (base / "run").string() + "/";

    EXPECT_TRUE(insideFolder(run + "r.txt", run));
    EXPECT_TRUE(insideFolder((base / "link" / "r.txt").string(), run));
    EXPECT_TRUE(insideFolder(run + "r.txt", (base / "link").string() + "/"));
    EXPECT_TRUE(insideFolder(run + "sub/../r.txt", run));
    EXPECT_FALSE(insideFolder(run + "../r.txt", run));
    EXPECT_FALSE(insideFolder(run, run));
    EXPECT_FALSE(insideFolder((base / "runner.txt").string(), run));
    // A link the user placed in the folder is the user's choice.
    EXPECT_TRUE(insideFolder(run + "out/r.txt", run));

    EXPECT_TRUE(sameFile(run + "./s.tst", (base / "link" / "s.tst").string()));
    EXPECT_TRUE(sameFile(run + "hard.txt", run + "s.tst"));
    EXPECT_FALSE(sameFile(run + "r.txt", run + "s.tst"));

    const std::vector<RunFile> inputs{{"GeometryDescriptionFile", run + "s.tst"}};
    struct Case {
        std::vector<RunFile> outputs;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        {{{"ResultsFileName", run + "r.txt"}, {"ResultsFileName", run + "r.txt.part"}}, ""},
        {{{"ResultsFileName", run + "hard.txt"}},
         "The file name " + run + "hard.txt of ResultsFileName names the input " + run + "s.tst of GeometryDescriptionFile"},
        {{{"LogFileName", run + "deck.pde"}}, "The file name " + run + "deck.pde of LogFileName names the deck " + run + "deck.pde"},
        {{{"ResultsFileName", run + "../r.txt"}},
         "The file name " + run + "../r.txt of ResultsFileName leaves the run folder " + run},
        {{{"ResultsFileName", run + "a.txt"}, {"LogFileName", (base / "link" / "a.txt").string()}},
         "The file name " + (base / "link" / "a.txt").string() + " of LogFileName names the file that ResultsFileName writes"},
    };
    for (const Case& c : cases) {
        fs::remove("error.txt");
        ::testing::internal::CaptureStdout();
        if (c.error.empty()) {
            EXPECT_NO_THROW(checkRunFileNames(run + "deck.pde", run, inputs, c.outputs));
        } else {
            EXPECT_THROW(checkRunFileNames(run + "deck.pde", run, inputs, c.outputs), FatalError);
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(fs::exists("error.txt") ? readFile("error.txt") : std::string(), c.error);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
