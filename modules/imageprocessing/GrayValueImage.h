#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace tessaro {

class VG8;
class VG16;

// The process-wide grey-value image store of image processing: a current
// image, the previous image (source of the running kernel and the one-step
// undo), each 8 or 16 bit, and the histogram of the current image with its
// display statistics. Main-thread state without locks: kernels read the
// grids from their parallel regions, but nothing changes the store while a
// region runs.
//
// Kernels follow one convention: read extents, voxel length and depth of the
// current image; moveCurrentToPrevious() and createCurrent() with the same
// values; run the slices under a ParallelProgress; on cancel
// restorePrevious(), set the kernel's cancel message and return false.
class GrayValueImage
{
public:
    // (grey value, voxel count); the index equals the grey value.
    using HistogramEntry = std::pair<double, double>;
    // A slot's grid of either depth; the store keeps the ownership.
    using GridPointer = std::variant<VG8*, VG16*>;

    // Source bit count 8 keeps the low byte of every value as an 8-bit image.
    static void loadFromVG16(std::unique_ptr<VG16> grid, int sourceBits, double voxelLength,
                             const QString& sourceName);
    static void loadFromVG8(std::unique_ptr<VG8> grid, double voxelLength, const QString& sourceName);
    static void setFloatSource(bool flag, double minimum, double maximum);
    static bool floatSource();
    static double floatSourceMin();
    static double floatSourceMax();
    static int sourceBits();
    static QString sourceName();

    // Zero-filled; the grid constructors throw when the memory is not there.
    static void createCurrent(int nx, int ny, int nz, double voxelLength, bool is16Bit);
    // Returns the new grid.
    static GridPointer createPrevious(int nx, int ny, int nz, double voxelLength, bool is16Bit);
    static void moveCurrentToPrevious();
    static void restorePrevious();
    static void releaseCurrent();
    static void releasePrevious();
    static void clear();

    // Inclusive voxel bounds of a box inside the current image; not nested.
    static void beginPreview(int x0, int x1, int y0, int y1, int z0, int z1);
    static void endPreview();

    static bool hasCurrent();
    static int nx();
    static int ny();
    static int nz();
    static int previousNx();
    static int previousNy();
    static int previousNz();
    // No coordinate checks: callers stay inside the extents.
    static std::uint16_t value(int x, int y, int z);
    static std::uint16_t previousValue(int x, int y, int z);
    // Truncated to the slot's depth.
    static void setValue(int x, int y, int z, std::uint16_t value);
    static void setPreviousValue(int x, int y, int z, std::uint16_t value);
    static bool is16Bit();
    static bool previousIs16Bit();
    static double voxelLength();
    static double previousVoxelLength();
    static bool hasPrevious();

    // The grids themselves, for the kernels; null when the slot lacks them.
    static VG8* current8();
    static VG16* current16();
    static VG8* previous8();
    static VG16* previous16();

    // Rebuilds the histogram and the mean; with statistics also the display
    // ranges. Needs a current image. False when cancelled: the slices not yet
    // started are missing from the counts.
    static bool computeHistogram(bool withStatistics);
    static std::vector<HistogramEntry> histogram();
    static double meanGrayValue();
    static std::pair<double, double> grayRange();
    static std::pair<double, double> countRange();
    // Share of the voxels strictly above the threshold, from the histogram.
    static double fractionAbove(double threshold);
    // Otsu's threshold of the histogram last computed: the first grey value
    // with the strictly largest between-class variance.
    static unsigned int otsuThreshold();
};

}  // namespace tessaro
