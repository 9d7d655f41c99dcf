#pragma once

#include <cmath>

namespace tessaro::detail {

// The whole frame or second of a timeline position, rounded toward zero.
inline int truncated(double position)
{
    return int(std::trunc(position));
}

}  // namespace tessaro::detail
