#pragma once

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace tessaro {
class BaseTAD;
}

namespace tessaro::Textavo::NewWeave {

// The weave solver's result: the fibre objects by material ID 0..15 (list 0
// stays empty) and the z range their surfaces reach. The record holds the
// objects until a receiver takes them over.
struct TADObjects
{
    TADObjects();
    ~TADObjects();
    TADObjects(const TADObjects&) = delete;
    TADObjects& operator=(const TADObjects&) = delete;

    double zMin = std::numeric_limits<double>::max();
    double zMax = -std::numeric_limits<double>::max();
    std::array<std::vector<std::unique_ptr<BaseTAD>>, 16> objects;
};

}  // namespace tessaro::Textavo::NewWeave
