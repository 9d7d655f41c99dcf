#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include "tools/adaptivesolver/setup/TaskGraph.h"

namespace tessaro::Ramix {

TaskScheduler::TaskScheduler(std::uint64_t workerCount)
{
    const std::uint64_t count = workerCount == 0 ? 1 : workerCount;
    workers_.reserve(count);
    for (std::uint64_t n = 0; n < count; ++n) {
        workers_.emplace_back([this, n] { workerLoop(n); });
    }
}

TaskScheduler::~TaskScheduler()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void TaskScheduler::run(TaskGraph& graph)
{
    graph_ = &graph;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = nullptr;
        ready_.insert(ready_.end(), graph.startItems.begin(), graph.startItems.end());
    }
    work_.notify_all();
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return running_ == 0 && ready_.empty(); });
        failure = failure_;
        failure_ = nullptr;
    }
    graph_ = nullptr;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TaskScheduler::workerLoop(std::uint64_t number)
{
    (void)number;
    bool holding = false;
    std::uint64_t current = 0;
    std::vector<std::uint64_t> newlyReady;
    for (;;) {
        if (!holding) {
            idle_.notify_all();
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return !ready_.empty() || stop_; });
            if (stop_) {
                return;
            }
            current = ready_.front();
            ready_.pop_front();
            ++running_;
            holding = true;
        }
        TaskGraph& graph = *graph_;
        bool failed = false;
        try {
            if (graph.tasks[current]) {
                graph.tasks[current]();
            }
        } catch (...) {
            failed = true;
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
        if (!failed) {
            for (const std::uint64_t s : graph.successors[current]) {
                const std::uint64_t c = graph.counters[s]->fetch_add(1, std::memory_order_seq_cst) + 1;
                if (c % graph.predecessors[s].size() == 0) {
                    newlyReady.push_back(s);
                }
            }
        }
        bool wakeOthers = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (failure_) {
                // A failed run hands out nothing more; what is queued is dropped.
                ready_.clear();
                newlyReady.clear();
            }
            ready_.insert(ready_.end(), newlyReady.begin(), newlyReady.end());
            wakeOthers = newlyReady.size() > 1;
            if (!ready_.empty()) {
                current = ready_.front();
                ready_.pop_front();
            } else {
                --running_;
                holding = false;
            }
        }
        if (wakeOthers) {
            work_.notify_all();
        }
        newlyReady.clear();
    }
}

}  // namespace tessaro::Ramix
