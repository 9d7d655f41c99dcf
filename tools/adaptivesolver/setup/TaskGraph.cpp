/*
 * Builds the relation lists and start items that a scheduler run walks. Nodes come first, since
 * relations may name only existing ones, and the start items are valid only until the relations or
 * nodes change, so preparing comes last.
 */
#include "tools/adaptivesolver/setup/TaskGraph.h"

#include "tools/adaptivesolver/setup/Reporting.h"

#include <algorithm>

namespace tessaro::Ramix {

namespace {

bool contains(const std::vector<std::uint64_t>& list, std::uint64_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TaskGraph::TaskGraph(std::uint64_t nodeCount, TaskScheduler& pool)
    : pool_(pool)
{
    addNodes(nodeCount);
}

void TaskGraph::addNodes(std::uint64_t nodeCount)
{
    while (counters.size() < nodeCount) {
        counters.push_back(std::make_unique<Counter>());
    }
    tasks.resize(nodeCount);
    predecessors.resize(nodeCount);
    successors.resize(nodeCount);
}

void TaskGraph::addDependency(std::uint64_t a, std::uint64_t b)
{
    // Adding the same pair twice lengthens both lists, so the counter steps per run still match
    // the predecessor count.
    successors.at(a).push_back(b);
    predecessors.at(b).push_back(a);
}

void TaskGraph::prepare()
{
    startItems.clear();
    for (std::uint64_t n = 0; n < predecessors.size(); ++n) {
        if (predecessors[n].empty()) {
            startItems.push_back(n);
        }
    }
    // Both directions are checked because a run counts up along successors but tests against the
    // number of predecessors; a one-sided entry would release a node at the wrong time or not at
    // all.
    for (std::uint64_t a = 0; a < successors.size(); ++a) {
        for (const std::uint64_t b : successors[a]) {
            assertFailed(b >= predecessors.size() || !contains(predecessors[b], a), "Parallelization");
        }
    }
    for (std::uint64_t b = 0; b < predecessors.size(); ++b) {
        for (const std::uint64_t a : predecessors[b]) {
            assertFailed(a >= successors.size() || !contains(successors[a], b), "Parallelization");
        }
    }
}

}  // namespace tessaro::Ramix
