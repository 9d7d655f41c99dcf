#include "tools/generators/input/RunFileNames.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class RunFileNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        top = fs::current_path() / info->name();
        run = top / "run";
        fs::remove_all(top);
        fs::create_directories(run / "sub");
        testing::writeFile(run / "deck.txt", "deck");
        testing::writeFile(run / "basis.tad", "basis");
    }

    fs::path top;
    fs::path run;
};

TEST_F(RunFileNamesTest, RefusesOutputsOutsideTheRunOrOnTheDeckAnInputOrEachOther)
{
    fs::create_symlink(run / "deck.txt", run / "deck-link.txt");
    struct Case
    {
        const char* name;
        std::vector<std::string> outputs; // the first is "out.tad" of key TADFileName
        std::string problem;              // empty: accepted
    };
    const std::string folder = run.string();
    const std::vector<Case> cases = {
        {"plain names", {"out.tad", "out.log"}, ""},
        {"a sub-folder", {"sub/out.tad"}, ""},
        {"absolute inside", {(run / "out.tad").string()}, ""},
        {"through dot-dot back in", {"sub/../out.tad"}, ""},
        {"parent", {"../out.tad"}, "output file ../out.tad (key0) lies outside the run folder " + folder},
        {"deep parent", {"sub/../../out.tad"}, "output file sub/../../out.tad (key0) lies outside the run folder"},
        {"absolute outside", {(top / "out.tad").string()}, "output file " + (top / "out.tad").string() + " (key0) lies outside"},
        {"the folder itself", {"."}, "output file . (key0) lies outside the run folder"},
        {"the deck", {"deck.txt"}, "output file deck.txt (key0) is the deck " + (run / "deck.txt").string()},
        {"the deck through a link", {"deck-link.txt"}, "output file deck-link.txt (key0) is the deck"},
        {"the deck spelled otherwise", {"./sub/../deck.txt"}, "output file ./sub/../deck.txt (key0) is the deck"},
        {"an input", {"basis.tad"}, "output file basis.tad (key0) is the input file basis.tad (InputFileName)"},
        {"another output", {"out.tad", "./out.tad"}, "output file ./out.tad (key1) is also the output file out.tad (key0)"},
        {"empty names are left to the writer", {"", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RunFile> outputs;
        for (std::size_t k = 0; k < c.outputs.size(); ++k)
            outputs.push_back({"key" + std::to_string(k), c.outputs[k], run});
        const std::string problem =
            runOutputProblem(outputs, run / "deck.txt", {{"InputFileName", "basis.tad", run}});
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

}  // namespace
}  // namespace tessaro
