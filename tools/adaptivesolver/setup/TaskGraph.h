#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

class TaskScheduler;

// The work of one item of a graph; an empty one only orders others.
using WorkItem = std::function<void()>;

// Work items with "runs after" relations, built once and run any number of
// times on a TaskScheduler. A node with k predecessors is ready whenever
// its counter reaches a multiple of k; each complete run adds exactly k, so
// no reset is needed between runs. Callers assign the public tasks, add
// the relations, call prepare once, then run the graph.
class TaskGraph {
public:
    using Task = WorkItem;

    TaskGraph(std::uint64_t nodeCount, TaskScheduler& pool);

    TaskGraph(const TaskGraph&) = delete;
    TaskGraph& operator=(const TaskGraph&) = delete;

    void addNodes(std::uint64_t nodeCount);
    // b runs after a.
    void addDependency(std::uint64_t a, std::uint64_t b);
    // Computes the start items (those without predecessors); a relation
    // recorded on one side only is the "Parallelization" assertion.
    void prepare();

    std::uint64_t size() const { return tasks.size(); }
    TaskScheduler& pool() const { return pool_; }

    // An empty task does nothing but still releases its successors.
    std::vector<Task> tasks;
    std::vector<std::vector<std::uint64_t>> predecessors;
    std::vector<std::vector<std::uint64_t>> successors;
    std::vector<std::uint64_t> startItems;
    // A counter that fills its cache line: neighbouring items finish on
    // different workers, and their counters must not share a line.
    struct alignas(64) Counter : std::atomic<std::uint64_t> {};

    // One heap cell each, so growing the graph never moves a counter.
    std::vector<std::unique_ptr<Counter>> counters;

private:
    TaskScheduler& pool_;
};

}  // namespace tessaro::Ramix
