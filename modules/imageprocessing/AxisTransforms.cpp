/*
 * Writes a mirrored, axis-swapped or cyclically rotated copy of the current image into a new
 * current image. A small table gives each transform its progress title, cancel message and the
 * order in which the old extents make up the new ones. The old image is moved to the previous slot
 * and serves as the source. Flips pull each new voxel from its old place, while rotations push
 * each old voxel to its new one.
 */
#include "modules/imageprocessing/AxisTransforms.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/GrayValueImage.h"

#include <array>

namespace tessaro {

namespace {

struct TransformInfo
{
    const char* title;
    const char* cancelMessage;
    // New extents as indices into the old (nx, ny, nz).
    std::array<int, 3> extentFrom;
    // Read only to decide whether old and new extents are logged.
    bool permutes;
};

TransformInfo transformInfo(AxisTransform t)
{
    switch (t) {
    case AxisTransform::FlipX: return {"Flip X", "Flip X was cancelled.", {0, 1, 2}, false};
    case AxisTransform::FlipY: return {"Flip Y", "Flip Y was cancelled.", {0, 1, 2}, false};
    case AxisTransform::FlipZ: return {"Flip Z", "Flip Z was cancelled.", {0, 1, 2}, false};
    case AxisTransform::FlipXY: return {"Flip XY", "Flip XY was cancelled.", {1, 0, 2}, true};
    case AxisTransform::FlipXZ: return {"Flip XZ", "Flip XZ was cancelled.", {2, 1, 0}, true};
    case AxisTransform::FlipYZ: return {"Flip YZ", "Flip YZ was cancelled.", {0, 2, 1}, true};
    // Old (x, y, z) lands at (z, x, y), so an image of (100, 200, 50) becomes (50, 100, 200).
    case AxisTransform::RotateLeft: return {"Rotate Left", "Rotate left was cancelled.", {2, 0, 1}, true};
    case AxisTransform::RotateRight: return {"Rotate Right", "Rotate right was cancelled.", {1, 2, 0}, true};
    }
    return {"", "", {0, 1, 2}, false};
}

}  // namespace

bool transformImage(AxisTransform transform, QString& error)
{
    const TransformInfo t = transformInfo(transform);
    // Extents and depth have to be read before the move, which leaves the current slot empty with
    // extents of 0.
    const std::array<int, 3> n = {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};
    const std::array<int, 3> m = {n[t.extentFrom[0]], n[t.extentFrom[1]], n[t.extentFrom[2]]};
    if (t.permutes)
        logDebug("Input N = (%d, %d, %d), Output N = (%d, %d, %d).\n", n[0], n[1], n[2], m[0], m[1], m[2]);
    const bool wide = GrayValueImage::is16Bit();
    GrayValueImage::moveCurrentToPrevious();
    GrayValueImage::createCurrent(m[0], m[1], m[2], GrayValueImage::previousVoxelLength(), wide);

    const bool rotation = transform == AxisTransform::RotateLeft || transform == AxisTransform::RotateRight;
    // Flips walk the new slices, rotations the old ones.
    const int slices = rotation ? n[2] : m[2];
    ProgressScope scope(QString::fromLatin1(t.title), slices);
    logDebug(rotation ? "rotate..." : "flip...");
    ProgressData& progress = ProgressData::instance();
    for (int s = 0; s < slices; ++s) {
        logDebug(" .%d", s);
        scope.value = s;
        progress.setValue(s);
        if (progress.isCancelled()) {
            // Moving the source back also frees the partly filled target. The previous slot is
            // empty afterwards.
            GrayValueImage::restorePrevious();
            error = QString::fromLatin1(t.cancelMessage);
            return false;
        }
        // The mapping is one to one, so pushing the old voxels writes each new voxel exactly once
        // and leaves no gaps.
        if (rotation) {
            const int z = s;
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x) {
                    const std::uint16_t v = GrayValueImage::previousValue(x, y, z);
                    if (transform == AxisTransform::RotateLeft)
                        GrayValueImage::setValue(z, x, y, v);
                    else
                        GrayValueImage::setValue(y, z, x, v);
                }
            continue;
        }
        const int Z = s;
        for (int Y = 0; Y < m[1]; ++Y)
            for (int X = 0; X < m[0]; ++X) {
                int x = X, y = Y, z = Z;
                switch (transform) {
                // With an extent of 10, new X = 0 reads old x = 9 and X = 9 reads x = 0.
                case AxisTransform::FlipX: x = n[0] - 1 - X; break;
                case AxisTransform::FlipY: y = n[1] - 1 - Y; break;
                case AxisTransform::FlipZ: z = n[2] - 1 - Z; break;
                // An exchange of two axes is its own inverse, so the same swap serves for looking
                // up the old position.
                case AxisTransform::FlipXY: x = Y; y = X; break;
                case AxisTransform::FlipXZ: x = Z; z = X; break;
                case AxisTransform::FlipYZ: y = Z; z = Y; break;
                default: break;
                }
                GrayValueImage::setValue(X, Y, Z, GrayValueImage::previousValue(x, y, z));
            }
    }
    logDebug(" ... done.\n");
    return true;
}

}  // namespace tessaro
