#pragma once

#include "core/settings/Vec3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {
class Domain;
}

namespace tessaro::tracker {

class Communicator;
class LocalWorld;

// The electric field vector per voxel of the own slab, index
// (z·ny + y)·nx + x; empty until loaded.
class DerozuvField
{
public:
    struct Value
    {
        float e[3];
    };

    void resize(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    // The vector of the voxel that holds p (no interpolation). A point outside
    // localWorld takes the nearest voxel, so no read leaves the array; false
    // only for a field that was never loaded.
    bool valueAt(const Domain& localWorld, const Vec3<double>& p, Vec3<double>& v) const;

    std::vector<Value> values;
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    std::int64_t nz = 0;
    std::int64_t count = 0;
};

// Reads the EST1 container's "Electric Field" into the own slab through rank
// 0's slice broadcasts; the layout ("Order") and element type ("Types") come
// from the block "Image2". Collective; Errors are raised on rank 0 before the
// broadcast they would feed.
void loadDerozuvField(DerozuvField& field, const std::string& file, const LocalWorld& world, Communicator& comm);

}  // namespace tessaro::tracker
