/*
 * Produces a new current image from the old one by cropping, depth reduction, block reduction or
 * rescaling. Each public function works out the target extents and voxel length, then hands
 * runSerial a small lambda that computes one output voxel from the previous image. The frame swaps
 * the images before the lambda first runs, so extents and other input properties have to be read
 * from the current image beforehand, while voxel values are read through previousValue. The
 * downsampling and scaling functions check their extents before calling the frame, so that failure
 * leaves the images as they were.
 */
#include "modules/imageprocessing/ImageResampling.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/ImageKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

// Texts that set one operation apart from the next in the shared frame: two log lines, the
// progress title and the message copied to the caller's error on cancel. They are held by pointer
// only, so they must outlive the runSerial call.
struct SerialKernel
{
    const char* workLine;
    const char* title;
    const char* endLine;
    const char* cancelMessage;
};

// The shared frame: new image, then voxel(x', y', z') slice by slice under
// a progress level; restores the input on cancel.
template <typename Voxel>
bool runSerial(const SerialKernel& k, const std::array<int, 3>& m, double voxelLength, bool wide, QString& error,
               Voxel voxel)
{
    // The arguments were evaluated before this move, so a caller may pass
    // GrayValueImage::voxelLength() and is16Bit() directly and still get the input's values.
    GrayValueImage::moveCurrentToPrevious();
    GrayValueImage::createCurrent(m[0], m[1], m[2], voxelLength, wide);
    logDebug("%s", k.workLine);
    ProgressScope scope(QString::fromLatin1(k.title), m[2]);
    ProgressData& progress = ProgressData::instance();
    for (int z = 0; z < m[2]; ++z) {
        logDebug(" .%d", z);
        scope.value = z;
        progress.setValue(z);
        // The test comes before the slice is computed, so a cancel during the last slice is not
        // noticed here and the finished image is kept.
        if (progress.isCancelled()) {
            GrayValueImage::restorePrevious();
            error = QString::fromLatin1(k.cancelMessage);
            return false;
        }
        // The result is cut to 16 bits, so a lambda has to stay within 0..65535, and within 0..255
        // when the new image is 8-bit.
        for (int y = 0; y < m[1]; ++y)
            for (int x = 0; x < m[0]; ++x)
                GrayValueImage::setValue(x, y, z, static_cast<std::uint16_t>(voxel(x, y, z)));
    }
    logDebug("%s", k.endLine);
    return true;
}

// Keeps the physical size n * old as nearly as whole voxels allow: 100 voxels of 0.5 at a new
// length of 0.2 give 250. A short axis can round to 0, as 3 voxels of 1.0 do at a new length of 10
// (0.3), so callers test the result before using it.
std::array<int, 3> scaledExtents(double newLength, const std::array<double, 3>& old)
{
    const std::array<int, 3> n = {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};
    std::array<int, 3> m{};
    for (int a = 0; a < 3; ++a)
        m[a] = int(imagekernel::roundHalfAway(double(n[a]) * old[a] / newLength));
    return m;
}

}  // namespace

bool changeImageSize(const int start[3], const int length[3], QString& error)
{
    const int nx = GrayValueImage::nx(), ny = GrayValueImage::ny(), nz = GrayValueImage::nz();
    logDebug("Start N = (%d, %d, %d), End N = (%d, %d, %d).\n", nx, ny, nz, length[0], length[1], length[2]);
    // The old extents have to be captured here, because inside the lambda nx(), ny() and nz()
    // already describe the new image.
    const imagekernel::Extents old{nx, ny, nz, 0.0, false};
    const int sx = start[0], sy = start[1], sz = start[2];
    return runSerial({"change size...", "Change 3D Image Size", " ... done\n", "change size was cancelled"},
                     {length[0], length[1], length[2]}, GrayValueImage::voxelLength(), GrayValueImage::is16Bit(),
                     error, [&](int x, int y, int z) -> unsigned {
                         // A negative start adds a margin. With start -2, length 10 and an old
                         // extent of 6, outputs 0 and 1 map to -2 and -1 and become 0, outputs 2
                         // to 7 copy old voxels 0 to 5, and 8 and 9 are 0 again.
                         return old.inside(sx + x, sy + y, sz + z)
                                    ? GrayValueImage::previousValue(sx + x, sy + y, sz + z)
                                    : 0u;
                     });
}

bool sampleTo8Bit(std::uint16_t minimum, std::uint16_t maximum, QString& error)
{
    const double m = minimum, M = maximum;
    return runSerial({"sample...", "Sample Image", "... done\n", "image sampling was cancelled"},
                     {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()}, GrayValueImage::voxelLength(),
                     false, error, [&](int x, int y, int z) -> unsigned {
                         const double v = GrayValueImage::previousValue(x, y, z);
                         // An empty window would divide 0 by 0: it splits at its value instead.
                         if (M == m)
                             return v > m ? 255u : 0u;
                         // Values outside the window saturate at its ends. For the window 100..300
                         // a value of 200 gives 100 * 255 / 200 = 127.5, stored as 127, and only
                         // values of 300 or more reach 255.
                         const double c = std::min(std::max(v, m), M);
                         return unsigned((c - m) * 255.0 / (M - m)) & 0xffu;
                     });
}

bool downsampleImage(int factor, int mode, QString& error)
{
    const int f = factor;
    const std::array<int, 3> n = {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};
    std::array<int, 3> m{};
    // Truncation drops an incomplete block at the far end: 10 voxels with factor 3 give 3 blocks,
    // and old voxel 9 is not read. It also keeps the highest index read, f * m - 1, inside the old
    // image.
    for (int a = 0; a < 3; ++a)
        m[a] = int(double(n[a]) / double(f));
    const double length = GrayValueImage::voxelLength();
    logDebug("Input voxel-length = %le, Output voxel length = %le\n", length, f * length);
    logDebug("Input N = (%d, %d, %d), Output N = (%d, %d, %d).\n", n[0], n[1], n[2], m[0], m[1], m[2]);
    if (m[0] <= 0 || m[1] <= 0 || m[2] <= 0) {
        error = QStringLiteral("not possible to downsample: image gets to small");
        return false;
    }
    // One buffer serves all output voxels, which works because the frame calls the lambda
    // serially. A parallel frame would need one buffer per thread.
    std::vector<int> block;
    block.reserve(std::size_t(f) * f * f);
    return runSerial({"down-sampling...", "Downsample Image", " ... done.\n", "down-sampling was cancelled"}, m,
                     f * length, GrayValueImage::is16Bit(), error, [&](int x, int y, int z) -> unsigned {
                         block.clear();
                         for (int k = f * z; k < f * z + f; ++k)
                             for (int j = f * y; j < f * y + f; ++j)
                                 for (int i = f * x; i < f * x + f; ++i)
                                     block.push_back(GrayValueImage::previousValue(i, j, k));
                         if (mode == 0) {
                             double sum = 0.0;
                             for (const int v : block)
                                 sum += v;
                             return unsigned(sum / double(block.size()));
                         }
                         // Any mode other than 0 ends up here. With an even block size the upper
                         // of the two middle values is taken: factor 2 gives 8 values and picks
                         // index 4.
                         std::sort(block.begin(), block.end());
                         return unsigned(block[block.size() / 2]);
                     });
}

bool scaleImageNearest(double newLength, double oldX, double oldY, double oldZ, QString& error)
{
    const std::array<double, 3> old = {oldX, oldY, oldZ};
    const std::array<int, 3> m = scaledExtents(newLength, old);
    logDebug("NN Old voxel length = (%le, %le, %le), New voxel length = %le\n", oldX, oldY, oldZ, newLength);
    logDebug("NN Start N = (%d, %d, %d), End N = (%d, %d, %d).\n", GrayValueImage::nx(), GrayValueImage::ny(),
             GrayValueImage::nz(), m[0], m[1], m[2]);
    if (m[0] <= 0 || m[1] <= 0 || m[2] <= 0) {
        error = QStringLiteral("Nearest Neighbour not possible to scale: image gets to small");
        return false;
    }
    // Old voxels per new voxel on each axis, so unequal old voxel lengths end up as cubic voxels.
    // Halving the length gives 0.5: outputs 0 and 1 read old voxel 0, outputs 2 and 3 read old
    // voxel 1. The sampling point is the lower corner of the output voxel, not its centre as in
    // the trilinear version.
    const double rx = newLength / oldX, ry = newLength / oldY, rz = newLength / oldZ;
    return runSerial({"Nearest neighbour scaling...", "Nearest neighbour scaling", "NN ... done.\n",
                      "Nearest neighbour scaling was cancelled"},
                     m, newLength, GrayValueImage::is16Bit(), error, [&](int x, int y, int z) -> unsigned {
                         // n' <= n / r + 1/2, so (n' - 1) r < n: always inside.
                         return GrayValueImage::previousValue(int(std::floor(x * rx)), int(std::floor(y * ry)),
                                                              int(std::floor(z * rz)));
                     });
}

bool scaleImageTriLinear(double newLength, double oldX, double oldY, double oldZ, QString& error)
{
    const std::array<double, 3> old = {oldX, oldY, oldZ};
    const std::array<int, 3> m = scaledExtents(newLength, old);
    const std::array<int, 3> n = {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};
    logDebug("Old voxel length = (%le, %le, %le), New voxel length = %le\n", oldX, oldY, oldZ, newLength);
    logDebug("Start N = (%d, %d, %d), End N = (%d, %d, %d).\n", n[0], n[1], n[2], m[0], m[1], m[2]);
    if (m[0] <= 0 || m[1] <= 0 || m[2] <= 0) {
        error = QStringLiteral("not possible to scale: image gets to small");
        return false;
    }
    return runSerial({"TriLinear scaling...", "TriLinear scaling", " ... done.\n", "TriLinear scaling was cancelled"},
                     m, newLength, GrayValueImage::is16Bit(), error, [&](int x, int y, int z) -> unsigned {
                         const std::array<int, 3> out = {x, y, z};
                         std::array<int, 3> c{};
                         std::array<double, 3> t{};
                         bool border = false;
                         for (int a = 0; a < 3; ++a) {
                             // Position of the output voxel's centre in length units, measured
                             // from the outer face of the image rather than from the first voxel's
                             // centre.
                             const double p = (out[a] + 0.5) * newLength;
                             // The old voxel whose centre lies at or below p.
                             c[a] = int(std::floor((p - 0.5 * old[a]) / old[a]));
                             // Blending needs both c and c + 1 in the old image. Outside that
                             // range c is clamped and a single voxel is copied; the flag covers
                             // all axes, so one axis at the border turns blending off for the
                             // other two as well. An axis with a single voxel is always at the
                             // border.
                             if (c[a] <= -1 || c[a] >= n[a] - 1) {
                                 border = true;
                                 c[a] = std::clamp(c[a], 0, n[a] - 1);
                             }
                             // Fraction of the way from centre c to centre c + 1. With old length
                             // 1.0 and new length 0.5, output 2 has p = 1.25, c = 0 and t = 0.75,
                             // so old voxel 1 gets weight 0.75 and old voxel 0 gets 0.25.
                             t[a] = (p - (c[a] + 0.5) * old[a]) / old[a];
                         }
                         if (border)
                             return GrayValueImage::previousValue(c[0], c[1], c[2]);
                         double sum = 0.0;
                         for (int dz = 0; dz <= 1; ++dz)
                             for (int dy = 0; dy <= 1; ++dy)
                                 for (int dx = 0; dx <= 1; ++dx) {
                                     const double w = (dx ? t[0] : 1.0 - t[0]) * (dy ? t[1] : 1.0 - t[1]) *
                                                      (dz ? t[2] : 1.0 - t[2]);
                                     sum += w * GrayValueImage::previousValue(c[0] + dx, c[1] + dy, c[2] + dz);
                                 }
                         return unsigned(sum);
                     });
}

}  // namespace tessaro
