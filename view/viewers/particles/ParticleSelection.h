#pragma once

#include "view/viewers/particles/ParticleTrajectory.h"

#include <QColor>

#include <cstdint>
#include <limits>
#include <map>
#include <type_traits>

namespace tessaro {
class SettingsMap;
}

namespace tessaro::ParticleVis {

// A value range of a custom selection, widened by the tolerance on both sides.
template <typename T>
class SelectionRange
{
public:
    SelectionRange() = default;
    SelectionRange(bool on, T lo, T hi, T tol = T(0)) : tolerance(tol), enabled(on), m_min(lo), m_max(hi) {}

    T tolerance = T(0);
    bool enabled = false;

    T getMin() const { return m_min; }
    T getMax() const { return m_max; }

    // An integer range compares in 64 bits so that the tolerance cannot wrap
    // the bounds; the results are those of T wherever T does not overflow.
    bool passes(T v) const
    {
        if constexpr (std::is_integral_v<T>) {
            return passesWide(std::int64_t(v));
        } else {
            if (!enabled)
                return true;
            return m_min - tolerance <= v && v <= m_max + tolerance;
        }
    }

    // An integer range on a 64-bit value, such as a particle ID.
    bool passesWide(std::int64_t v) const
        requires std::is_integral_v<T>
    {
        if (!enabled)
            return true;
        const auto lo = std::int64_t(m_min) - std::int64_t(tolerance);
        const auto hi = std::int64_t(m_max) + std::int64_t(tolerance);
        return lo <= v && v <= hi;
    }

private:
    T m_min = T(0);
    T m_max = T(0);
};

// One custom selection of the particle mode 5: which particles it takes and
// how it draws them. Saved in a view state as a block "Selection<n>".
class ParticleSelection
{
public:
    // The status codes with a key of their own, in the order they are saved.
    static constexpr int StatusCodes[] = {8, 9, 12, 32, 33, 34, 35, 36};
    static const char* statusKey(int code);

    bool enabled = true;
    // Applies to the batches before the current one instead of the current one.
    bool prevBatches = false;
    SelectionRange<int> id{false, 0, std::numeric_limits<int>::max()};
    // Tested without the tolerance.
    SelectionRange<int> typeId{false, 0, std::numeric_limits<int>::max()};
    // Voxel units.
    SelectionRange<double> radius{false, 0.0, std::numeric_limits<double>::max()};
    // z of the particle's last point, voxel units.
    SelectionRange<double> zPos{false, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};
    bool stateEnabled = false;
    std::map<int, bool> states;
    SelectionRange<unsigned int> multiplicity{true, 1u, std::numeric_limits<unsigned int>::max()};
    bool drawParticles = true;
    bool drawTrajectories = false;
    // Replaces the state's periodic flag for what this selection draws.
    bool periodicTrajectories = true;
    // Invalid draws black.
    QColor colour;
    double radiusFactor = 1.0;

    // Whether the selection takes the particle of this ID; r is its radius
    // in voxel units. The ID range compares the full 64-bit ID. Reads the
    // status map without inserting.
    bool matches(const ParticleTrajectory& particle, std::uint64_t particleId, double r) const;

    // The keys of one selection block at the map's current prefix. Read
    // overwrites every member: a missing key gives false or 0.
    void write(SettingsMap& map) const;
    void read(SettingsMap& map, int version);
};

}  // namespace tessaro::ParticleVis
