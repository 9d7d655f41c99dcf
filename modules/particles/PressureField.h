#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

// One pressure per grid point, at i + nx·(j + ny·k) (x fastest).
class PressureField
{
public:
    void resize(std::int32_t nx, std::int32_t ny, std::int32_t nz);
    std::int64_t index(std::int32_t i, std::int32_t j, std::int32_t k) const
    {
        return i + static_cast<std::int64_t>(nx) * (j + static_cast<std::int64_t>(ny) * k);
    }

    std::vector<float> values;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::int64_t count = 0;
};

}  // namespace tessaro
