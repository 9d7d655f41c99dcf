#pragma once

#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessaro::Ramix {

// Visits every point of the box [lower, upper) in nested loops, the first
// axis of the list outermost; point holds the current coordinates.
template <typename T, typename Callback>
void forEachPointNested(const std::array<T, 3>& lower, const std::array<T, 3>& upper, std::span<const int> axes,
                        std::array<T, 3>& point, Callback&& callback)
{
    const auto a = static_cast<std::size_t>(axes.front());
    for (T v = lower[a]; v < upper[a]; ++v) {
        point[a] = v;
        if (axes.size() == 1) {
            callback(point);
        } else {
            forEachPointNested(lower, upper, axes.subspan(1), point, callback);
        }
    }
}

// The partition box, in blocks of a power-of-two edge, for a domain and a
// worker count: blocks are halved until one diagonal class (bx + by + bz
// modulo the number of classes) holds at least twice as many blocks as
// there are threads, or the blocks are single voxels; with one thread the
// whole domain is one block. Blocks mostly outside the domain do not count.
// Logs "parallel_domain " and "parallel_domain_ceil_pow " with the box and
// its power-of-two cube.
Box parallelDomain(const Box& domain, std::uint64_t threads);

}  // namespace tessaro::Ramix
