#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include "tools/adaptivesolver/setup/TaskGraph.h"

#include <algorithm>
#include <chrono>

namespace tessaro::Ramix {

namespace {

// How long a thread without work keeps looking before it sleeps: long
// enough to bridge the gap between two runs of a sweep loop, short enough
// that an idle pool gives its cores back at once.
constexpr std::chrono::microseconds kSpinTime{100};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Polls ready() for up to kSpinTime; true as soon as it holds. Yields now
// and then, so that a spinning thread on a shared core lets the thread
// with the work run.
template <typename Ready>
bool spinUntil(const Ready& ready)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kSpinTime;
    for (std::uint32_t k = 1;; ++k) {
        if (ready()) {
            return true;
        }
        relax();
        if (k % 64 == 0) {
            if (Clock::now() >= deadline) {
                return ready();
            }
            if (k % 512 == 0) {
                std::this_thread::yield();
            }
        }
    }
}

}  // namespace

TaskScheduler::TaskScheduler(std::uint64_t workerCount)
{
    const std::uint64_t count = workerCount == 0 ? 1 : workerCount;
    shares_ = std::vector<Share>(count);
    workers_.reserve(count);
    for (std::uint64_t n = 0; n < count; ++n) {
        workers_.emplace_back([this, n] { workerLoop(n); });
    }
}

TaskScheduler::~TaskScheduler()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true);
    }
    work_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

bool TaskScheduler::takeStart(std::uint64_t share, std::uint64_t& item, std::uint64_t published)
{
    Share& s = shares_[share];
    // The end first: run() stores it after next, so a current end brings a
    // current next. A stale end lies at or below every ticket of the
    // current run and takes nothing. Nor is a ticket at or beyond the
    // published end taken: run() publishes it after all shares, so a worker
    // that sees a run's first shares but not yet its own takes nothing of
    // that run until it sees them all, and then starts on its own share.
    const std::uint64_t end = std::min(s.end.load(std::memory_order_acquire), published);
    std::uint64_t ticket = s.next.load(std::memory_order_acquire);
    while (ticket < end) {
        // A ticket that another worker took (or that a finished run left
        // behind) fails the exchange, so a taken ticket is always current
        // and ticketBase_ and startItems_ are those of its run.
        if (s.next.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
            item = startItems_[ticket - ticketBase_];
            return true;
        }
    }
    return false;
}

bool TaskScheduler::startItemsLeft() const
{
    for (const Share& s : shares_) {
        const std::uint64_t end = s.end.load(std::memory_order_acquire);
        if (s.next.load(std::memory_order_acquire) < end) {
            return true;
        }
    }
    return false;
}

bool TaskScheduler::take(std::uint64_t number, std::uint64_t& item, std::uint64_t published)
{
    const std::uint64_t count = shares_.size();
    for (std::uint64_t k = 0; k < count; ++k) {
        if (takeStart((number + k) % count, item, published)) {
            return true;
        }
    }
    if (queued_.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_.empty()) {
        return false;
    }
    item = ready_.pop();
    queued_.store(ready_.size(), std::memory_order_release);
    return true;
}

void TaskScheduler::settle(std::int64_t change)
{
    if (outstanding_.fetch_add(change, std::memory_order_acq_rel) + change == 0) {
        // Taking the mutex orders the count against run()'s check and wait.
        { std::lock_guard<std::mutex> lock(mutex_); }
        idle_.notify_all();
    }
}

void TaskScheduler::run(TaskGraph& graph)
{
    const std::uint64_t count = graph.startItems.size();
    if (count == 0) {
        return;
    }
    // No worker holds an item between runs, so these are not read now.
    if (ready_.places.size() < graph.size()) {
        ready_.places.resize(graph.size());
    }
    graph_ = &graph;
    startItems_ = graph.startItems.data();
    failed_.store(false, std::memory_order_relaxed);
    ticketBase_ = ticketEnd_.load(std::memory_order_relaxed);
    outstanding_.store(static_cast<std::int64_t>(count), std::memory_order_relaxed);
    // Share w: start items count * w / W to count * (w + 1) / W - 1.
    const std::uint64_t shareCount = shares_.size();
    for (std::uint64_t w = 0; w < shareCount; ++w) {
        shares_[w].next.store(ticketBase_ + count * w / shareCount, std::memory_order_release);
        shares_[w].end.store(ticketBase_ + count * (w + 1) / shareCount, std::memory_order_release);
    }
    ticketEnd_.store(ticketBase_ + count, std::memory_order_release);
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wake = sleepers_ > 0;
    }
    if (wake) {
        work_.notify_all();
    }
    const auto finished = [this] { return outstanding_.load(std::memory_order_acquire) == 0; };
    if (!spinUntil(finished)) {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, finished);
    }
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
    bool holding = false;
    std::uint64_t current = 0;
    // Items finished without releasing any, not yet taken off the shared
    // count: it only has to reach 0 once this worker finds nothing more.
    std::int64_t finished = 0;
    std::vector<std::uint64_t> newlyReady;
    // The ticket end of the last run whose shares this worker found empty.
    std::uint64_t seenEnd = 0;
    const auto wanted = [this, &seenEnd] {
        return ticketEnd_.load(std::memory_order_acquire) != seenEnd || queued_.load(std::memory_order_acquire) != 0 ||
               stop_.load(std::memory_order_acquire);
    };
    for (;;) {
        if (!holding) {
            // Read before the shares: a run published after this read
            // differs from it, so the wait below does not miss it.
            const std::uint64_t published = ticketEnd_.load(std::memory_order_acquire);
            if (take(number, current, published)) {
                holding = true;
            } else {
                if (finished != 0) {
                    settle(-finished);
                    finished = 0;
                    continue;
                }
                seenEnd = published;
                if (!spinUntil(wanted)) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ++sleepers_;
                    work_.wait(lock, wanted);
                    --sleepers_;
                }
                // The destructor runs only while no run is active.
                if (stop_.load(std::memory_order_acquire)) {
                    return;
                }
                continue;
            }
        }
        TaskGraph& graph = *graph_;
        // After a failure the queued items are drained without running,
        // and nothing more is released.
        bool release = !failed_.load(std::memory_order_acquire);
        if (release) {
            try {
                if (graph.tasks[current]) {
                    graph.tasks[current]();
                }
            } catch (...) {
                release = false;
                std::lock_guard<std::mutex> lock(mutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                failed_.store(true, std::memory_order_release);
            }
        }
        if (release) {
            for (const std::uint64_t s : graph.successors[current]) {
                const std::uint64_t c = graph.counters[s]->fetch_add(1, std::memory_order_acq_rel) + 1;
                if (c % graph.predecessors[s].size() == 0) {
                    newlyReady.push_back(s);
                }
            }
        }
        if (newlyReady.empty()) {
            holding = false;
            ++finished;
            continue;
        }
        // Counted before they are queued, so the count cannot reach 0
        // while they wait.
        outstanding_.fetch_add(static_cast<std::int64_t>(newlyReady.size()) - 1 - finished,
                               std::memory_order_acq_rel);
        finished = 0;
        bool wakeOthers = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const std::uint64_t s : newlyReady) {
                ready_.push(s);
            }
            // While start items are left they are the queue's front.
            holding = !startItemsLeft();
            if (holding) {
                current = ready_.pop();
            }
            queued_.store(ready_.size(), std::memory_order_release);
            wakeOthers = newlyReady.size() > 1 && sleepers_ > 0;
        }
        if (wakeOthers) {
            work_.notify_all();
        }
        newlyReady.clear();
    }
}

}  // namespace tessaro::Ramix
