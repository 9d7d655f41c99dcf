#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

// Kernels that give the current image new extents or a new depth. Serial;
// the input becomes the previous image; one progress step and cancel test
// per output slice. Computed values are truncated toward zero, not rounded.
// False with the message in `error` after a cancel (input restored) or when
// the result would have no voxels (store untouched).

// Crop or embed: new(x', y', z') = old(start + (x', y', z')), 0 outside.
bool changeImageSize(const int start[3], const int length[3], QString& error);
// Maps [minimum, maximum] linearly onto 0..255; the result is 8-bit.
bool sampleTo8Bit(std::uint16_t minimum, std::uint16_t maximum, QString& error);
// Every extent divided by the factor; block mean (mode 0) or block median
// (element floor(f^3 / 2) of the sorted block). The voxel length grows by f.
bool downsampleImage(int factor, int mode, QString& error);
// Resample from per-axis old voxel lengths to one new voxel length.
bool scaleImageNearest(double newLength, double oldX, double oldY, double oldZ, QString& error);
// Cell-centred trilinear; at the outer half voxel the nearest old value.
bool scaleImageTriLinear(double newLength, double oldX, double oldY, double oldZ, QString& error);

}  // namespace tessaro
