#pragma once

#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace tessaro::Ramix {

using BoxPoint = std::array<std::int16_t, 3>;

// Visits every integer point of the box, the axes nested in the order
// [axis, end) with the last one innermost; the walk writes the point in
// place and hands it to the visitor, which is copied for every nested axis
// so that it may keep per-line state. A visitor returning bool stops the
// walk when it returns true, and the walk then returns true; a visitor
// returning nothing never stops it. An empty extent visits nothing.
template <typename Visitor>
bool forEachBoxPoint(const Box& box, const std::int16_t* axis, const std::int16_t* end, BoxPoint& point,
                     Visitor visitor)
{
    const auto a = static_cast<std::size_t>(*axis);
    if (axis + 1 == end) {
        point[a] = box.lower[a];
        for (std::int32_t i = box.lower[a]; i < box.upper[a]; ++i) {
            point[a] = static_cast<std::int16_t>(i);
            if constexpr (std::is_same_v<std::invoke_result_t<Visitor&, const BoxPoint&>, bool>) {
                if (visitor(static_cast<const BoxPoint&>(point))) {
                    return true;
                }
            } else {
                visitor(static_cast<const BoxPoint&>(point));
            }
        }
        return false;
    }
    for (std::int32_t i = box.lower[a]; i < box.upper[a]; ++i) {
        point[a] = static_cast<std::int16_t>(i);
        if (forEachBoxPoint(box, axis + 1, end, point, visitor)) {
            return true;
        }
    }
    return false;
}

}  // namespace tessaro::Ramix
