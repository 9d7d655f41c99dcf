/*
 * Labels each voxel of the current image with the material ID of its grey class, one z slice per
 * OpenMP iteration, and hands the new grid to the caller.
 */
#include "modules/imageprocessing/ThresholdClasses.h"

#include "core/TSUtilityLib/ParallelProgress.h"
#include "modules/imageprocessing/GrayValueImage.h"

namespace tessaro {

std::unique_ptr<VG> ThresholdClasses::classify(bool& cancelled)
{
    // No 8- or 16-bit grey value exceeds the sentinel, so every voxel finds a class.
    thresholds.push_back(65535.0);
    const int nx = GrayValueImage::nx(), ny = GrayValueImage::ny(), nz = GrayValueImage::nz();
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    // The shorter list sets the limit, so neither vector is read past its end.
    const std::size_t classes = std::min(thresholds.size(), materialIDs.size());
    VG* g = grid.get();
    ParallelProgress progress(QStringLiteral("Thresholding"), nz);
#pragma omp parallel for schedule(dynamic, 1)
    for (int z = 0; z < nz; ++z) {
        progress.tick();
        // An OpenMP loop cannot be left with break, so the remaining slices are passed over one by
        // one.
        if (progress.cancelled)
            continue;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double v = GrayValueImage::value(x, y, z);
                // The first bound that fits wins, so the thresholds must ascend: with 100 and
                // 65535, value 100 takes materialIDs[0] and 101 takes materialIDs[1].
                for (std::size_t k = 0; k < classes; ++k)
                    if (v <= thresholds[k]) {
                        g->set(x, y, z, static_cast<unsigned char>(materialIDs[k]));
                        break;
                    }
            }
    }
    cancelled = progress.cancelled;
    return grid;
}

}  // namespace tessaro
