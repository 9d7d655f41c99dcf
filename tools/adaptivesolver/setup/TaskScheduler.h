#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::Ramix {

class TaskGraph;

// The worker pool of a run: runs one prepared TaskGraph at a time to
// completion. The main thread only queues the start items and waits. Items
// are handed out first in, first out: the start items in ascending order,
// then the items released by finished ones in the order of release. A
// worker that releases items takes the queue's front itself and wakes the
// others only when more than one item became ready.
// When a task throws (a fatal error), no further task runs and run
// rethrows the first exception on the calling thread.
//
// A sweep plan runs its graph every iteration and its items last a few
// microseconds, so the hand-out costs what a flat parallel loop costs:
// start items go by ticket (one atomic step, no lock), the end of a run is
// one shared count of queued and running items, and workers and the
// waiting main thread spin for a short while before they sleep on their
// signals, so back-to-back runs pay no wake-up.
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
    // The next queued item, start items first; false when none is queued.
    bool take(std::uint64_t& item);
    bool workQueued() const;
    // Takes finished items off the count of queued and held items; wakes
    // run() when it reaches 0.
    void settle(std::int64_t change);

    std::vector<std::thread> workers_;

    // Start item tickets only grow: the current run's start items hold
    // tickets ticketBase_ to ticketEnd_ - 1, and a ticket is taken only
    // below ticketEnd_, so a run always begins where the last one ended.
    alignas(64) std::atomic<std::uint64_t> nextTicket_{0};
    alignas(64) std::atomic<std::uint64_t> ticketEnd_{0};
    // Written by run() before ticketEnd_ is published, read after it.
    std::uint64_t ticketBase_ = 0;
    const std::uint64_t* startItems_ = nullptr;
    TaskGraph* graph_ = nullptr;

    // Items queued or held by a worker; the run is over at 0.
    alignas(64) std::atomic<std::int64_t> outstanding_{0};
    // The size of ready_, readable without the mutex.
    alignas(64) std::atomic<std::uint64_t> queued_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};

    // The released items, first in, first out. A node is released at most
    // once per run, so a ring of the graph's size holds them all and runs
    // allocate nothing once it fits the largest graph.
    struct ReadyRing {
        std::vector<std::uint64_t> places;
        std::uint64_t head = 0;
        std::uint64_t count = 0;

        bool empty() const { return count == 0; }
        std::uint64_t size() const { return count; }
        void push(std::uint64_t item) { places[(head + count++) % places.size()] = item; }
        std::uint64_t pop()
        {
            const std::uint64_t item = places[head];
            head = (head + 1) % places.size();
            --count;
            return item;
        }
    };

    // Guards ready_, sleepers_ and failure_; the signals wait on it.
    std::mutex mutex_;
    ReadyRing ready_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::uint64_t sleepers_ = 0;
    std::exception_ptr failure_;
};

}  // namespace tessaro::Ramix
