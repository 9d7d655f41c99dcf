#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"
#include "tools/adaptivesolver/setup/tests/TstHeader.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// The ordered plan of a 4 x 4 x 4 block grid with one link dropped on the
// waiting item's side only: its graph no longer agrees with itself.
void runBrokenPlan(int, const SettingsNode&)
{
    auto tree = testing::makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>8</threads>");
    ParallelSweepBuffers<NarrowTree> plan(*tree, 1);
    plan.orderFronts(tree->blockGrid, false);
    const auto waiting = static_cast<std::size_t>(
        std::find_if(plan.predecessors.begin(), plan.predecessors.end(), [](const auto& p) { return !p.empty(); })
        - plan.predecessors.begin());
    std::erase(plan.predecessors.at(waiting), plan.predecessors[waiting].front());
    plan.prepare();
}

// A task that cannot get its memory while other workers run theirs.
void runOutOfMemory(int, const SettingsNode&)
{
    TaskScheduler pool(4);
    TaskGraph graph(16, pool);
    for (std::uint64_t k = 0; k < 16; ++k) {
        graph.tasks[k] = [k] {
            if (k == 9) {
                throw std::bad_alloc();
            }
        };
        if (k > 0 && k % 4 != 0) {
            graph.addDependency(k - 1, k);
        }
    }
    graph.prepare();
    pool.run(graph);
}

// A plan that fails inside a configuration run reaches the program's own
// error path: the console line, exactly its text in "error.txt", exit 1;
// never an abort on a worker thread.
TEST(PlanFailureTest, AFailingPlanEndsTheProgramWithItsErrorFile)
{
    struct Case {
        const char* name;
        ConfigurationRunner runner;
        const char* text;
    };
    const Case cases[] = {
        {"broken edge list", &runBrokenPlan, "Assertion (Parallelization) failed! Please report to the doridudez."},
        {"allocation failure", &runOutOfMemory, "std::bad_alloc"},
    };
    const fs::path project = fs::absolute("planfailure");
    fs::create_directories(project);
    testing::writeTstHeader((project / "s.tst").string(), 64, 64, 64);
    const std::string deck = (project / "run.pde").string();
    writeFile(deck, "ProjectDirectory " + project.string() + "\nGeometryDescriptionFile s.tst\nFlowDirection x\n"
                    "NumberOfThreads 8\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("error.txt");
        installConfigurationRunner(c.runner);
        std::string program = "Ramix";
        std::string argument = deck;
        char* argv[] = {program.data(), argument.data(), nullptr};
        // The tree fixture captures the process's output itself.
        std::ostringstream console;
        auto* old = std::cout.rdbuf(console.rdbuf());
        const int exitCode = runProgram(2, argv);
        std::cout.rdbuf(old);
        installConfigurationRunner(nullptr);
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(readFile("error.txt"), c.text);
        EXPECT_NE(console.str().find(c.text), std::string::npos) << console.str();
    }
}

}  // namespace
}  // namespace tessaro::Ramix
