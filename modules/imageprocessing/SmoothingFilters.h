#pragma once

#include <QString>

namespace tessaro {

// Smoothing and sharpening kernels over the current image of GrayValueImage.
// Each follows the store convention: the input becomes the previous image,
// the result the current one; true on success, false after a cancel with the
// input restored as current image and the cancel message in `error`. Work is
// split by z slices; results are rounded half away from zero.

struct GaussFilterParams
{
    int radius = 0;      // voxels to each side
    double sigma = 1.0;  // voxels
};

struct SharpenFilterParams
{
    int strength = 0;   // percent
    int radius = 0;     // the blur uses radius 2R and sigma R
    int threshold = 0;  // grey values: smaller changes are not applied
};

// Three one-dimensional passes (x, y into a 16-bit temporary, z), each rounded.
// Taps outside the image are dropped without renormalising, so a constant
// image darkens within r voxels of a face.
bool gaussFilterSeparable(const GaussFilterParams& params, QString& error);
// Full (2r+1)^3 mask, renormalised by the weights of the in-image taps.
bool gaussFilter3D(const GaussFilterParams& params, QString& error);
// Over the in-image voxels of the ball of radius r.
bool meanFilter(int radius, QString& error);
// Element floor(count / 2) of the sorted in-image ball values.
bool medianFilter(int radius, QString& error);
// Unsharp masking: F = clamp(round((1 + s) o - s b)), kept only where it
// differs from the input by at least the threshold. The previous image is
// the unfiltered input afterwards.
bool sharpenFilter(const SharpenFilterParams& params, QString& error);

}  // namespace tessaro
