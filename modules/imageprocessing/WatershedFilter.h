#pragma once

#include <QString>

namespace tessaro {

struct WatershedFilterParams
{
    // Read and written by the command, not used: the maxima search always
    // looks 10 voxels around.
    int radius = 0;
};

// Paints every watershed region of the current image with the grey value
// the image has at the region's seed. The map is 255 - |grad s| scaled to
// 0..255 (255 where the image is flat), its local maxima (radius 10) are the
// seeds, and the flood grows them over the map with 26-neighbours. Voxels no
// region claims stay 0 (one debug line each). A constant image maps to
// 255 everywhere; an axis of extent 1 adds no gradient. The input becomes the
// previous image. Serial; not cancellable; always true.
bool watershedFilter(const WatershedFilterParams& params, QString& error);

}  // namespace tessaro
