#include "tools/fftsolver/output/BlockWorkers.h"

namespace tessaro::fft {

BlockWorkers::BlockWorkers(int threads)
{
    for (int t = 1; t < threads; ++t)
        m_helpers.emplace_back([this] { helperLoop(); });
}

BlockWorkers::~BlockWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_helpers)
        t.join();
}

void BlockWorkers::work(Job& job)
{
    for (int k = job.next.fetch_add(1); k < job.count; k = job.next.fetch_add(1)) {
        (*job.task)(k);
        if (job.done.fetch_add(1) + 1 == job.count) {
            // Under the lock, so that the owner cannot miss the signal.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished.notify_all();
        }
    }
}

void BlockWorkers::helperLoop()
{
    unsigned long seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_quit || m_generation != seen; });
        if (m_quit)
            return;
        seen = m_generation;
        // A helper that wakes late finds the job gone, or holds its own
        // reference to it and finds no block left: it touches no later job.
        const std::shared_ptr<Job> job = m_job;
        if (!job)
            continue;
        lock.unlock();
        work(*job);
        lock.lock();
    }
}

void BlockWorkers::run(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    auto job = std::make_shared<Job>();
    job->task = &task;
    job->count = count;
    if (count > 1 && !m_helpers.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = job;
        ++m_generation;
        m_wake.notify_all();
    }
    work(*job);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] { return job->done.load() == count; });
    if (m_job == job)
        m_job.reset();
}

}  // namespace tessaro::fft
