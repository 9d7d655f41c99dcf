#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::fft {

// Threads that share out the independent blocks of one job (compressing or
// inflating the blocks of a batch) with the thread that hands the job over.
// Between jobs they sleep on a condition variable: on a machine that runs
// more threads than it has cores, a worker that waits for the next job must
// not take the core the job's owner needs (a spinning parallel region does).
// Usage: construct with the thread count; run jobs; destroy (joins).
class BlockWorkers
{
public:
    // threads - 1 helpers; the calling thread of run() is the last one.
    explicit BlockWorkers(int threads);
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    int threadCount() const { return static_cast<int>(m_helpers.size()) + 1; }

    // Calls task(k) once for every k in [0, count), blocks handed out one at
    // a time, and returns when every call has returned. The task must not
    // throw.
    void run(int count, const std::function<void(int)>& task);

private:
    struct Job
    {
        const std::function<void(int)>* task = nullptr;
        int count = 0;
        std::atomic<int> next{0};
        std::atomic<int> done{0};
    };
    void helperLoop();
    void work(Job& job);

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::shared_ptr<Job> m_job;
    unsigned long m_generation = 0;
    bool m_quit = false;
};

}  // namespace tessaro::fft
