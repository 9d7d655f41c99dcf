#pragma once

#include <QString>

namespace tessaro {

// Every voxel of the current image becomes the standard deviation (truncated)
// of the values in the ball of radius r around it; beyond the last voxel of
// an axis the first is read, below the first the last. Voxels whose spread
// exceeds a quarter or half of the image's are logged at debug level. The
// image mean is taken from the image itself. Serial; store convention; false
// with "variance weighted median filter was cancelled", or for a negative
// radius.
bool varianceWeightedMedianFilter(int radius, QString& error);

}  // namespace tessaro
