#include "tools/tracker/ThreadPool.h"

#include "core/TSUtilityLib/TimerScope.h"

#include <utility>

namespace tessaro::tracker {

ThreadPool::ThreadPool(int workerCount)
{
    const int count = workerCount < 1 ? 1 : workerCount;
    m_workers.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i)
            m_workers.emplace_back([this] { workerLoop(); });
    } catch (...) {
        // Threads already started must be joined before the members go.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void ThreadPool::submit(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool ThreadPool::hasQueuedJobs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_jobs.empty();
}

std::size_t ThreadPool::discardQueuedJobs()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_jobs);
    }
    // Destroyed outside the lock: a job's captures may take time to go.
    return dropped.size();
}

void ThreadPool::workerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            {
                TimerScope idle("ThreadPool: _cv.wait()", "ThreadPoolThreadIdle");
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            }
            // An empty queue after the wait means the stop flag: every job
            // queued before the stop has run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        TimerScope executing("ThreadPool: executing job", "ThreadPoolExecuting");
        job();
    }
}

}  // namespace tessaro::tracker
