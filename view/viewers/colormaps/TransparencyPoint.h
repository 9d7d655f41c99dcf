#pragma once

#include <cstdint>

namespace tessaro {

// One point of the transparency curve: a step on the same position axis as
// the colour points and a transparency in 0..1. The owner keeps the links
// matching the order by position.
struct TransparencyPoint
{
    std::int32_t position = 0;
    double value = 0.0;
    TransparencyPoint* previous = nullptr;
    TransparencyPoint* next = nullptr;
};

}  // namespace tessaro
