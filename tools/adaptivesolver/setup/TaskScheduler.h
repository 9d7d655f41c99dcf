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
// completion. The main thread only queues the start items and waits. The
// start items are dealt out in ascending order as one contiguous share per
// worker; each worker takes its own share front first, then helps with the
// others' shares, fronts first. The items released by finished ones queue
// behind all start items, first in, first out, in the order of release. A
// worker that releases items takes the queue's front itself and wakes the
// others only when more than one item became ready. With one worker this
// is a single first-in, first-out queue.
// When a task throws (a fatal error), no further task runs and run
// rethrows the first exception on the calling thread.
//
// A sweep plan runs its graph every iteration and its items last a few
// microseconds, so the hand-out costs what a flat parallel loop costs:
// start items go by ticket from the worker's own share (one atomic step on
// a line no other worker writes, no lock), the end of a run is one shared
// count of queued and running items, and workers and the waiting main
// thread spin for a short while before they sleep on their signals, so
// back-to-back runs pay no wake-up. The shares give a worker the same
// items run after run, so the cells of a sweep stay in the cache of the
// core that swept them last, as a flat loop's static schedule keeps them.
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
    // The next queued item for worker number: start items first, its own
    // share's before the others', of the runs up to the published ticket
    // end; false when none is queued.
    bool take(std::uint64_t number, std::uint64_t& item, std::uint64_t published);
    bool takeStart(std::uint64_t share, std::uint64_t& item, std::uint64_t published);
    bool startItemsLeft() const;
    // Takes finished items off the count of queued and held items; wakes
    // run() when it reaches 0.
    void settle(std::int64_t change);

    std::vector<std::thread> workers_;

    // Start item tickets only grow: the current run's start items hold
    // tickets ticketBase_ to ticketEnd_ - 1, split into one range per
    // worker. A share's ticket is taken only below the share's end, and a
    // run's ranges begin at or beyond every end of the run before, so a
    // ticket that a worker of the last run still tries to take is never
    // current.
    struct alignas(64) Share {
        std::atomic<std::uint64_t> next{0};
        std::atomic<std::uint64_t> end{0};
    };
    std::vector<Share> shares_;
    // Published after the shares; a worker that found every share empty
    // waits for it to change.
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
