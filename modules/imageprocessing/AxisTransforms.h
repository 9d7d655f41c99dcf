#pragma once

#include <QString>

namespace tessaro {

// Mirrors of one axis, exchanges of two (reflections in a diagonal plane)
// and cyclic permutations of all three (a third of a turn about the space
// diagonal). Depth, values and voxel length stay as they were.
enum class AxisTransform
{
    FlipX,
    FlipY,
    FlipZ,
    FlipXY,
    FlipXZ,
    FlipYZ,
    RotateLeft,   // old (x, y, z) goes to new (z, x, y)
    RotateRight,  // old (x, y, z) goes to new (y, z, x)
};

// The current image becomes the previous one and the transformed image the
// current one. Serial, one progress step and cancel test per slice; false
// after a cancel with the image restored and the cancel message in `error`.
bool transformImage(AxisTransform transform, QString& error);

}  // namespace tessaro
