#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::Ramix {

class TaskGraph;

// The worker pool of a run: runs one prepared TaskGraph at a time to
// completion. The main thread only queues the start items and waits. A finished
// item with one newly ready successor goes on with it on the same worker;
// other workers are woken only when more than one item became ready.
// When a task throws (a fatal error), no further items are handed out and
// run rethrows the first exception on the calling thread.
class TaskScheduler {
public:
    // At least one worker is started, so that a run with start items can finish.
    explicit TaskScheduler(std::uint64_t workerCount);
    ~TaskScheduler();

    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    void run(TaskGraph& graph);

    std::uint64_t workerCount() const { return workers_.size(); }

private:
    void workerLoop(std::uint64_t number);

    std::vector<std::thread> workers_;
    std::deque<std::uint64_t> ready_;
    TaskGraph* graph_ = nullptr;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::uint64_t running_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace tessaro::Ramix
