#pragma once

#include "view/viewers/particles/drawable/ParticlesDrawable.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <memory>

namespace tessaro::ParticleVis {

// One thread of a particle pass: computes the spheres of the particles
// w, w + n, w + 2n, ... of the current batch (and of the earlier batches'
// deposits or selections) and hands them over in buffers of 8192. A full
// buffer stops the worker until the drawing thread has taken it, so a pass
// needs no more memory for a million particles than for ten thousand. The
// state and the drawable are only read.
class ParticlesDrawable::Worker : public QThread
{
public:
    static constexpr unsigned int capacity = 8192;

    Worker(int batchIdx, double time, int first, int stride, const ParticlesState& state,
           const ParticlesDrawable& drawable);
    ~Worker() override;

    bool isReady() const;
    // Hands the full buffers to the sink, then lets the worker go on.
    void consume(SphereSink& sink);
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // What made the body stop early; null when it ran through.
    std::exception_ptr failure() const { return m_failure; }

protected:
    void run() override;

private:
    void visit();
    void append(const Position& p, float r, const Rgb& c);
    void flush();

    const int m_batchIdx;
    const double m_time;
    const int m_first;
    const int m_stride;
    const ParticlesState& m_state;
    const ParticlesDrawable& m_drawable;

    std::unique_ptr<float[]> m_positions;
    std::unique_ptr<float[]> m_radii;
    std::unique_ptr<float[]> m_colours;
    unsigned int m_count = 0;

    mutable QMutex m_mutex;
    QWaitCondition m_taken;
    bool m_ready = false;
    std::atomic<bool> m_done{false};
    std::exception_ptr m_failure;
};

}  // namespace tessaro::ParticleVis
