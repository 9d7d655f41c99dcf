/*
 * Computes the spheres of a particle pass on one thread and passes them to the drawing thread
 * buffer by buffer. run() drives visit(), which goes through the current batch and then the
 * earlier ones, and append() collects what passes the filters in three parallel arrays. flush()
 * raises m_ready and sleeps until consume(), called from the drawing thread, has emptied the
 * arrays and lowered it. The arrays and m_count are used without the mutex, because m_ready says
 * which thread owns them. m_done is set last, after a failure too.
 */
#include "view/viewers/particles/drawable/ParticlesDrawableWorker.h"

#include "view/viewers/particles/ParticlesState.h"

#include <QMutexLocker>

namespace tessaro::ParticleVis {

// The arrays start uninitialised, so only the first m_count entries mean anything. stride must be
// at least 1, as the loops in visit() advance by it.
ParticlesDrawable::Worker::Worker(int batchIdx, double time, int first, int stride, const ParticlesState& state,
                                  const ParticlesDrawable& drawable)
    : m_batchIdx(batchIdx),
      m_time(time),
      m_first(first),
      m_stride(stride),
      m_state(state),
      m_drawable(drawable),
      m_positions(new float[3 * capacity]),
      m_radii(new float[capacity]),
      m_colours(new float[3 * capacity])
{
}

ParticlesDrawable::Worker::~Worker() = default;

bool ParticlesDrawable::Worker::isReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_ready;
}

void ParticlesDrawable::Worker::consume(SphereSink& sink)
{
    // The worker sleeps while ready is set: the buffers are ours until it is cleared.
    sink.add(m_positions.get(), m_radii.get(), m_colours.get(), m_count);
    // The flag changes under the mutex, so the wake cannot fall between the worker's test of
    // m_ready and its wait.
    QMutexLocker lock(&m_mutex);
    m_ready = false;
    m_taken.wakeOne();
}

void ParticlesDrawable::Worker::run()
{
    try {
        visit();
        // Hands over the partly filled last buffer. Without the test a worker that found nothing
        // would hand over an empty one.
        if (m_count > 0)
            flush();
    } catch (...) {
        // Nothing may leave a thread body; the drawing thread rethrows it.
        m_failure = std::current_exception();
    }
    // The release store pairs with the acquire in isDone(): whoever sees true also sees m_failure,
    // and no buffer is waiting any more.
    m_done.store(true, std::memory_order_release);
}

void ParticlesDrawable::Worker::append(const Position& p, float r, const Rgb& c)
{
    const unsigned int i = m_count;
    for (int a = 0; a < 3; ++a) {
        m_positions[3 * i + a] = p[std::size_t(a)];
        m_colours[3 * i + a] = c[std::size_t(a)];
    }
    m_radii[i] = r;
    // Flushing at exactly 8192 resets the count, so the index above never passes 8191.
    if (++m_count == capacity)
        flush();
}

void ParticlesDrawable::Worker::flush()
{
    QMutexLocker lock(&m_mutex);
    m_ready = true;
    // A wait can end without a wake, hence the loop on the flag.
    while (m_ready)
        m_taken.wait(&m_mutex);
    // Reset only now, because consume() reads the count while the worker sleeps.
    m_count = 0;
}

void ParticlesDrawable::Worker::visit()
{
    const ParticlesState& s = m_state;
    const ParticlesDrawable& d = m_drawable;
    const std::size_t stride = std::size_t(m_stride);
    // at() throws for an index outside the list, a negative one included, and run() keeps that as
    // the failure.
    const ParticleBatch& current = s.batches.at(std::size_t(m_batchIdx));
    const double t = m_time;
    const int mode = s.pMode;
    const bool plainMode = mode >= 1 && mode <= 4;
    const ParticleColors* flight = d.coloring(s.color);
    const ParticleColors* deposits = d.coloring(0);

    for (std::size_t k = std::size_t(m_first); k < current.particles.size(); k += stride) {
        const ParticleTrajectory& p = current.particles[k];
        // Particles without points or radii have nothing to show.
        if (p.points.empty() || p.radii.empty())
            continue;
        if (plainMode) {
            if (p.zeroMultiplicity || !ParticlesDrawable::modeMatches(mode, p.status))
                continue;
            const float r = p.radiusAt(t);
            if (!d.passesDiameterFilter(r))
                continue;
            const Position pos = d.wrapPosition(p.positionAt(t), false, false);
            append(pos, r, flight ? flight->flightColor(p, pos, r, t) : Rgb{0.0f, 0.0f, 0.0f});
        } else if (mode == 5) {
            const float r = p.radiusAt(t);
            // Selections are tested independently, so a particle that matches two of them gives
            // two spheres. The match sees the unscaled radius; radiusFactor changes only the drawn
            // one.
            for (std::size_t sel = 0; sel < s.selections.size(); ++sel) {
                const ParticleSelection& selection = s.selections[sel];
                if (selection.prevBatches || !selection.drawParticles
                    || !d.selectionMatches(int(sel), m_batchIdx, current.ids[k], r))
                    continue;
                const Position pos = d.wrapPosition(p.positionAt(t), true, selection.periodicTrajectories);
                append(pos, float(r * selection.radiusFactor), selectionColour(selection));
            }
        }
    }

    for (int j = 0; j < m_batchIdx; ++j) {
        const ParticleBatch& earlier = s.batches[std::size_t(j)];
        if (mode == 5) {
            for (std::size_t k = std::size_t(m_first); k < earlier.particles.size(); k += stride) {
                const ParticleTrajectory& p = earlier.particles[k];
                if (p.points.empty() || p.radii.empty())
                    continue;
                const float r = p.radiusAt(t);
                for (std::size_t sel = 0; sel < s.selections.size(); ++sel) {
                    const ParticleSelection& selection = s.selections[sel];
                    if (!selection.prevBatches || !selection.drawParticles
                        || !d.selectionMatches(int(sel), j, earlier.ids[k], r))
                        continue;
                    // Particles of earlier batches stand at their last point, though their radius
                    // is still taken at the display time.
                    const Position pos = d.wrapPosition(p.points.back().value, true, selection.periodicTrajectories);
                    append(pos, float(r * selection.radiusFactor), selectionColour(selection));
                }
            }
            continue;
        }
        if (!plainMode || earlier.depositedIndices.empty())
            continue;
        // One colour per batch: the deposited colouring ignores the particle.
        const ParticleTrajectory& firstListed = earlier.particles[earlier.depositedIndices.front()];
        // The first listed particle may lack points or radii, since the loop below skips such
        // particles only later; a zero position and radius stand in.
        const Rgb colour =
            deposits->depositedColor(firstListed, firstListed.points.empty() ? Position{} : firstListed.points.back().value,
                                     firstListed.radii.empty() ? 0.0f : firstListed.radii.back().value);
        // The stride runs over the deposited list, not over the particles, so the workers share
        // the deposits evenly.
        for (std::size_t e = std::size_t(m_first); e < earlier.depositedIndices.size(); e += stride) {
            const std::size_t k = earlier.depositedIndices[e];
            const ParticleTrajectory& p = earlier.particles[k];
            if (p.points.empty() || p.radii.empty())
                continue;
            float r = p.radii.back().value;
            // Hidden, not left out: a particle listed again in the current
            // batch is drawn there.
            if (!d.passesDiameterFilter(r) || (s.hasEditionKey && current.containsId(earlier.ids[k]))
                || p.zeroMultiplicity)
                r = 0.0f;
            append(d.wrapPosition(p.points.back().value, false, false), r, colour);
        }
    }
}

}  // namespace tessaro::ParticleVis
