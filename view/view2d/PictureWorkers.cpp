#include "view/view2d/PictureWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tessaro {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// How long a helper waits for the next picture awake before it sleeps.
constexpr std::chrono::microseconds kAwakeTime(1000);

class Helpers
{
public:
    static Helpers& instance()
    {
        // Never destroyed: its threads wait for pictures until the process ends.
        static Helpers* helpers = new Helpers;
        return *helpers;
    }

    void run(int blocks, int threads, const PictureWorkers::Body& body, const std::function<void()>& alongside);

private:
    // Runs blocks of this picture while unclaimed ones are left.
    void claimAndRun(std::uint32_t generation, int slot);
    void work(int index, std::uint32_t seen);
    // Starts helpers up to count; fewer where the system gives no more threads.
    void start(int count);
    void keepFirstError();

    // Held by the thread whose picture runs, for one picture at a time; the
    // helpers list grows only under it. A flag, not a mutex: a run from
    // inside a block asks again on the same thread.
    std::atomic<bool> m_running{false};
    std::vector<std::thread> m_threads;
    // The picture's generation in the upper half, its next unclaimed block
    // in the lower: a claim is one compare-and-swap, and a helper still
    // holding an earlier generation can never claim a block of a later one.
    std::atomic<std::uint64_t> m_ticket{0};
    // What the helpers wait on; changed once a picture.
    std::atomic<std::uint32_t> m_generation{0};
    // The picture's block count and how many helpers take part: written
    // before its ticket, read after it.
    std::atomic<int> m_blocks{0};
    std::atomic<int> m_helpers{0};
    std::atomic<int> m_done{0};
    std::atomic<const PictureWorkers::Body*> m_body{nullptr};
    std::mutex m_errorLock;
    std::exception_ptr m_error;
};

void Helpers::keepFirstError()
{
    const std::lock_guard<std::mutex> lock(m_errorLock);
    if (!m_error)
        m_error = std::current_exception();
}

void Helpers::claimAndRun(std::uint32_t generation, int slot)
{
    std::uint64_t ticket = m_ticket.load(std::memory_order_acquire);
    while (static_cast<std::uint32_t>(ticket >> 32) == generation) {
        const auto block = static_cast<int>(ticket & 0xFFFFFFFFu);
        // A count of a later picture is never used: the claim below fails
        // once the ticket has moved on.
        if (block >= m_blocks.load(std::memory_order_acquire))
            return;
        if (!m_ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
            continue;
        // The picture cannot end before this block: its body is still alive.
        const PictureWorkers::Body* body = m_body.load(std::memory_order_relaxed);
        try {
            (*body)(block, slot);
        } catch (...) {
            keepFirstError();
        }
        m_done.fetch_add(1, std::memory_order_release);
        ticket = m_ticket.load(std::memory_order_acquire);
    }
}

void Helpers::work(int index, std::uint32_t seen)
{
    for (;;) {
        std::uint32_t generation = m_generation.load(std::memory_order_acquire);
        const auto waitStart = std::chrono::steady_clock::now();
        bool awake = true;
        while (generation == seen) {
            if (awake) {
                // Yielding, not pausing: on a busy machine a helper that
                // spins uses up its share of the processor and is the one the
                // system holds back once it has taken a block.
                std::this_thread::yield();
                awake = std::chrono::steady_clock::now() - waitStart < kAwakeTime;
            } else {
                m_generation.wait(seen, std::memory_order_acquire);
            }
            generation = m_generation.load(std::memory_order_acquire);
        }
        seen = generation;
        if (index < m_helpers.load(std::memory_order_relaxed))
            claimAndRun(generation, index + 1);
    }
}

void Helpers::start(int count)
{
    const std::uint32_t current = m_generation.load(std::memory_order_relaxed);
    while (static_cast<int>(m_threads.size()) < count) {
        const int index = static_cast<int>(m_threads.size());
        try {
            m_threads.emplace_back([this, index, current] { work(index, current); });
            m_threads.back().detach();
        } catch (const std::exception&) {
            return;
        }
    }
}

void Helpers::run(int blocks, int threads, const PictureWorkers::Body& body, const std::function<void()>& alongside)
{
    const int wanted = std::min(threads, blocks) - 1;
    const bool owner = wanted > 0 && !m_running.exchange(true, std::memory_order_acquire);
    struct Release
    {
        std::atomic<bool>* flag;
        ~Release()
        {
            if (flag)
                flag->store(false, std::memory_order_release);
        }
    } release{owner ? &m_running : nullptr};
    if (owner)
        start(wanted);
    const int helpers = owner ? std::min(wanted, static_cast<int>(m_threads.size())) : 0;
    if (helpers <= 0) {
        std::exception_ptr error;
        if (alongside) {
            try {
                alongside();
            } catch (...) {
                error = std::current_exception();
            }
        }
        for (int b = 0; b < blocks; ++b) {
            try {
                body(b, 0);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        if (error)
            std::rethrow_exception(error);
        return;
    }
    // Only the thread holding m_running writes the generation.
    std::uint32_t generation = m_generation.load(std::memory_order_relaxed) + 1;
    if (generation == 0)
        generation = 1;
    // Close the last picture's ticket first. A helper that read its last
    // ticket may still try to claim one past its end; once it sees this
    // picture's block count it must also see the closed ticket, or it would
    // run one of this picture's blocks under the old generation.
    m_ticket.store((static_cast<std::uint64_t>(generation) << 32) | 0x7FFFFFFFu, std::memory_order_relaxed);
    m_blocks.store(blocks, std::memory_order_release);
    m_helpers.store(helpers, std::memory_order_relaxed);
    m_body.store(&body, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
    m_error = nullptr;
    m_ticket.store(static_cast<std::uint64_t>(generation) << 32, std::memory_order_release);
    m_generation.store(generation, std::memory_order_release);
    m_generation.notify_all();
    if (alongside) {
        try {
            alongside();
        } catch (...) {
            keepFirstError();
        }
    }
    claimAndRun(generation, 0);
    // Only blocks that helpers have begun are left.
    for (int spins = 1; m_done.load(std::memory_order_acquire) < blocks; ++spins) {
        if (spins < 4096)
            relax();
        else
            std::this_thread::yield();
    }
    if (m_error) {
        const std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

}  // namespace

void PictureWorkers::run(int blocks, int threads, const Body& body, const std::function<void()>& alongside)
{
    if (blocks > 0)
        Helpers::instance().run(blocks, threads, body, alongside);
    else if (alongside)
        alongside();
}

}  // namespace tessaro
