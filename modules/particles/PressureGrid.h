#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class Domain;

// One pressure per grid point (Pa), at i + nx·(j + ny·k) (x fastest).
class PressureGrid
{
public:
    // The "Pressure" image of a velocity/pressure container ("VAP1"). False
    // with the reason in message; the grid then keeps the extents read.
    bool readVAP(const QString& fileName, QString& message);

    void resize(std::int32_t nx, std::int32_t ny, std::int32_t nz);
    std::int64_t index(std::int32_t i, std::int32_t j, std::int32_t k) const
    {
        return i + static_cast<std::int64_t>(nx) * (j + static_cast<std::int64_t>(ny) * k);
    }

    // p(start - distance·direction) - p(start + distance·direction), with
    // direction a unit vector. A sample of exactly 0 (a solid voxel) is taken
    // once more one voxel further out; a point outside a non-periodic axis
    // or a second zero gives 0.
    double pressureDifference(const Vec3<double>& start, double distance, const Vec3<double>& direction,
                              const Domain& domain) const;

    std::vector<float> values;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::int64_t count = 0;
};

}  // namespace tessaro
