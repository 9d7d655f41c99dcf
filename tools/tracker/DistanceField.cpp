#include "tools/tracker/DistanceField.h"

#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "tools/tracker/Error.h"

#include <omp.h>

#include <array>
#include <cmath>
#include <string>

namespace tessaro::tracker {

DistanceField::DistanceField(const VG& grid, std::int32_t flowAxis_)
    : nx(grid.nx()), ny(grid.ny()), nz(grid.nz()), flowAxis(flowAxis_)
{
    if (flowAxis < 0 || flowAxis > 2)
        throw Error("FlowDirection is " + std::to_string(flowAxis) + ", but must be 0 (x), 1 (y) or 2 (z).");
    count = static_cast<std::int64_t>(nx) * ny * nz;
    compute(grid);
}

void DistanceField::compute(const VG& grid)
{
    std::array<bool, 3> periodic{true, true, true};
    periodic[static_cast<std::size_t>(flowAxis)] = false;
    NewDistanceMap<unsigned char> map(omp_get_max_threads());
    map.compute(&grid, periodic, NonZero<unsigned char>());
    values.assign(static_cast<std::size_t>(count), 0.0f);
    const double sqrt3 = std::sqrt(3.0);
    for (std::int32_t z = 0; z < nz; ++z)
        for (std::int32_t y = 0; y < ny; ++y)
            for (std::int32_t x = 0; x < nx; ++x)
                values[static_cast<std::size_t>((static_cast<std::int64_t>(z) * ny + y) * nx + x)] =
                    static_cast<float>(static_cast<double>(std::sqrt(static_cast<float>(map.get(x, y, z)))) - sqrt3);
}

}  // namespace tessaro::tracker
