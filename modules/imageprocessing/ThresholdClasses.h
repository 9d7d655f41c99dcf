#pragma once

#include "structure/grid/VG.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// Grey classes of the current image: class i holds t(i-1) < g <= t(i), with
// 65535 appended as the last bound, and gets materialIDs[i]. The caller
// provides one material ID per class.
struct ThresholdClasses
{
    std::vector<double> thresholds;
    std::vector<std::int32_t> materialIDs;

    // A structure grid of the current image's extents. After a cancel the
    // slices not yet started keep ID 0 and `cancelled` is set.
    std::unique_ptr<VG> classify(bool& cancelled);
};

}  // namespace tessaro
