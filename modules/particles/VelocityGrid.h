#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class Domain;

// A velocity per grid point, three floats, at i + nx·(j + ny·k) (x fastest).
// mode 1: values at the cell corners, converted from a cell-centred field;
// mode 2: staggered values as stored (component c on the lower face of the
// cell in direction c); 0 while nothing is loaded. Velocities in m/s.
class VelocityGrid
{
public:
    struct Value
    {
        float v[3];
    };

    // The "Velocity" image of a velocity/pressure container ("VAP1"). False
    // with the reason in message; the grid then keeps the extents read.
    bool readVAP(const QString& fileName, QString& message);

    void resize(std::int32_t nx, std::int32_t ny, std::int32_t nz);
    std::int64_t index(std::int32_t i, std::int32_t j, std::int32_t k) const
    {
        return i + static_cast<std::int64_t>(nx) * (j + static_cast<std::int64_t>(ny) * k);
    }
    // Cell-centred values become corner values in place: point (i, j, k)
    // takes the mean of the eight cells (i or i-1, j or j-1, k or k-1), -1
    // wrapping to the last index (periodic). Needs one slice of extra memory.
    void toNodeValues();

    // The velocity at a point of the domain (m), by mode; false when the
    // point lies outside a non-periodic axis or nothing is loaded.
    bool interpolate(const Domain& domain, const Vec3<double>& point, Vec3<double>& velocity) const;
    bool interpolateCorners(const Domain& domain, const Vec3<double>& point, Vec3<double>& velocity) const;
    bool interpolateStaggered(const Domain& domain, const Vec3<double>& point, Vec3<double>& velocity) const;

    std::vector<Value> values;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::int64_t count = 0;
    std::int32_t mode = 0;
};

}  // namespace tessaro
