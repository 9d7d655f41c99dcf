#pragma once

#include "structure/grid/VG.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace tessaro {

// Binarisations that decide per voxel from more than one global grey value.
// Image mode: the two-valued result (255 or 65535 / 0) becomes the current
// image under the store convention. Structure mode: `result` receives a new
// structure grid (material ID 1 foreground, 0 background) and the store is
// left alone; after a cancel it is a 1 x 1 x 1 grid.

struct HysteresisParameters
{
    // Image mode takes the values from the current image's depth.
    HysteresisParameters(std::int32_t lower, std::int32_t upper, bool toStructure);

    std::int32_t strongValue;
    std::int32_t weakValue;
    bool toStructure;
    std::int32_t lower;
    std::int32_t upper;
    std::unique_ptr<VG> result;
};

struct PhansalkarParameters
{
    PhansalkarParameters(std::int32_t radius, double k, double r, bool toStructure)
        : radius(radius), phansalkarK(k), phansalkarR(r), toStructure(toStructure)
    {
    }

    std::int32_t radius;
    double phansalkarK;
    double phansalkarR;
    bool toStructure;
    std::unique_ptr<VG> result;
};

// Above `upper` is foreground; from `lower` to `upper` (both inclusive) only
// where 26-connected through such voxels to a foreground voxel. Serial.
bool hysteresisThreshold(HysteresisParameters& params, QString& error);
// Foreground where the voxel exceeds T = m M (1 + p e^(-q m) + k (s / R - 1)),
// m and s the mean and population deviation of v / M over the in-image ball
// of the radius, M the largest grey value, p = 2, q = 10.
bool phansalkarThreshold(PhansalkarParameters& params, QString& error);

}  // namespace tessaro
