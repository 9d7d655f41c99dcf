#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::tracker {

// A fixed set of workers taking jobs from one first-in-first-out queue. The
// pool knows nothing of particles: a job delivers its own result. Workers
// record their idle and busy time as the timed steps "ThreadPool: _cv.wait()"
// (ThreadPoolThreadIdle) and "ThreadPool: executing job"
// (ThreadPoolExecuting). A job must not throw; it is the job's business to
// hand a failure to its consumer.
class ThreadPool
{
public:
    explicit ThreadPool(int workerCount);
    // Runs every job still queued, then joins the workers in order.
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void submit(std::function<void()> job);
    // Jobs already taken by a worker do not count.
    bool hasQueuedJobs() const;
    // Drops the jobs no worker has taken yet and returns their number; jobs
    // already running finish. For a run that is being abandoned (a stop file,
    // a failed job), which would otherwise wait for every queued particle.
    std::size_t discardQueuedJobs();

private:
    void workerLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_workers;
};

}  // namespace tessaro::tracker
