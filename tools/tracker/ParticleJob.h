#pragma once

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "tools/tracker/ParticleCollisionCheckerFactory.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/ParticleTransferRecord.h"
#include "tools/tracker/TrajectoryRecorder.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tessaro::tracker {

// What one job delivers for one particle; always held by one owner: the
// job, then the queue, then the driver.
struct ParticleResult
{
    explicit ParticleResult(TrajectoryRecorder recorder_) : recorder(std::move(recorder_)) {}

    std::vector<ParticlePositionRow> rows;
    TrajectoryRecorder recorder;
    CollisionCounts counts;
    RandomNumberGenerator generator;
};

using JobResultQueue = std::deque<std::unique_ptr<ParticleResult>>;

// The wait predicate of the result consumer.
inline bool resultQueueNotEmpty(const JobResultQueue& queue)
{
    return !queue.empty();
}

// Waits under lock until ready() holds, like signal.wait(lock, ready), but
// also ends when messageWaiting() does, asked every poll with the lock
// released: particles arriving from another process then reach idle workers
// without waiting for the slowest job in flight. True when ready() holds.
template <class Ready, class MessageWaiting, class Signal = std::condition_variable>
bool waitForResultOrMessage(std::unique_lock<std::mutex>& lock, Signal& signal, Ready ready,
                            MessageWaiting messageWaiting, std::chrono::microseconds poll)
{
    while (!ready()) {
        if (signal.wait_for(lock, poll, ready))
            return true;
        lock.unlock();
        const bool waiting = messageWaiting();
        lock.lock();
        if (waiting)
            return ready();
    }
    return true;
}

// One particle's whole motion, run once by a worker thread. The job holds
// its own copies of everything the motion changes (the context, and the
// checker, which shares only immutable pattern data), so workers share no
// mutable state but the result queue. Environment must offer
// simulate(Context&, ParticleCollisionChecker&, ParticleResult&, double velocity[3])
// callable from several threads at once; Signal is the condition variable
// (notify_one) that announces each result.
template <class Environment, class Context, class Signal = std::condition_variable>
class ParticleJob
{
public:
    ParticleJob(const ParticlePositionRow& particle, const Context& context, const ParticleCollisionChecker& checker,
               Environment& environment, JobResultQueue& resultQueue, std::mutex& queueMutex, Signal& resultReady,
               const TrajectoryRecorder& recorderTemplate)
        : m_particle(particle),
          m_context(context),
          m_checker(checker),
          m_environment(&environment),
          m_resultQueue(&resultQueue),
          m_queueMutex(&queueMutex),
          m_resultReady(&resultReady),
          m_recorderTemplate(&recorderTemplate)
    {
    }

    // Delivers exactly one result when the motion returns; when it throws,
    // the queue is left as it was and nobody is woken.
    void operator()()
    {
        auto result = std::make_unique<ParticleResult>(*m_recorderTemplate);
        double velocity[3] = {m_particle.velocity[0], m_particle.velocity[1], m_particle.velocity[2]};
        m_environment->simulate(m_context, m_checker, *result, velocity);
        {
            std::lock_guard<std::mutex> lock(*m_queueMutex);
            m_resultQueue->push_back(std::move(result));
        }
        m_resultReady->notify_one();
    }

private:
    ParticlePositionRow m_particle;
    Context m_context;
    ParticleCollisionChecker m_checker;
    Environment* m_environment;
    JobResultQueue* m_resultQueue;
    std::mutex* m_queueMutex;
    Signal* m_resultReady;
    const TrajectoryRecorder* m_recorderTemplate;
};

}  // namespace tessaro::tracker
