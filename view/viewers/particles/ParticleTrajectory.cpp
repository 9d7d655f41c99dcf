/*
 * Looks up a particle's position and radius at a given time by interpolating between neighbouring
 * samples, and sorts the histories that this search relies on. Call sortByTime() after filling the
 * histories out of order and before any query.
 */
#include "view/viewers/particles/ParticleTrajectory.h"

#include <algorithm>
#include <cstddef>

namespace tessaro::ParticleVis {

namespace {

float lerp(float a, float b, float f) { return (1.0f - f) * a + f * b; }

// Both overloads must stand above valueAt(): its calls depend on V, and neither float nor
// std::array would lead a later lookup to this namespace.
ParticleTrajectory::Position lerp(const ParticleTrajectory::Position& a, const ParticleTrajectory::Position& b,
                                  float f)
{
    return {lerp(a[0], b[0], f), lerp(a[1], b[1], f), lerp(a[2], b[2], f)};
}

// The first interval [t_i, t_i+1) holding t, searched from the start; a
// history out of time order that has none gives its last value.
template <typename V>
V valueAt(const std::vector<TimedValue<V>>& history, double t)
{
    if (history.empty())
        return V{};
    if (t <= history.front().time)
        return history.front().value;
    if (t >= history.back().time)
        return history.back().value;
    for (std::size_t i = 0; i + 1 < history.size(); ++i) {
        const TimedValue<V>& a = history[i];
        const TimedValue<V>& b = history[i + 1];
        // The strict upper bound makes b.time - a.time positive, so samples with equal times never
        // cause a division by zero. With 10 at 1 s and 20 at 3 s, t = 1.5 gives f = 0.25 and 12.5.
        if (a.time <= t && t < b.time) {
            const auto f = static_cast<float>((t - a.time) / (b.time - a.time));
            return lerp(a.value, b.value, f);
        }
    }
    return history.back().value;
}

}  // namespace

ParticleTrajectory::Position ParticleTrajectory::positionAt(double t) const { return valueAt(points, t); }

float ParticleTrajectory::radiusAt(double t) const { return valueAt(radii, t); }

double ParticleTrajectory::lastTime() const { return points.empty() ? 0.0 : points.back().time; }

void ParticleTrajectory::sortByTime()
{
    // Points with equal times keep the order in which they were added.
    std::stable_sort(points.begin(), points.end(),
                     [](const TimedValue<Position>& a, const TimedValue<Position>& b) { return a.time < b.time; });
    // The value breaks ties, so the result does not depend on the input order. Multiplicities 5
    // and 3 at the same last time end as 3, 5, and back() gives 5.
    const auto byTimeThenValue = [](const auto& a, const auto& b) {
        return a.time < b.time || (a.time == b.time && a.value < b.value);
    };
    std::sort(radii.begin(), radii.end(), byTimeThenValue);
    std::sort(multiplicities.begin(), multiplicities.end(), byTimeThenValue);
}

}  // namespace tessaro::ParticleVis
