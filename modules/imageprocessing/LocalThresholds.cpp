/*
 * Reduces a grey-value image to two values, either with two fixed limits and region growing or
 * with a limit computed from each voxel's surroundings. Both filters run the same course:
 * prepareTarget picks the target and the extents, sourceValue reads the input, and a cancel ends
 * in dropResult. In image mode the store is turned over first, so the input has to be read from
 * the previous image; in structure mode it stays the current one. Failure is reported as false
 * with a text in error.
 */
#include "modules/imageprocessing/LocalThresholds.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "modules/imageprocessing/ImageKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessaro {

using imagekernel::Extents;

namespace {

constexpr double kPhansalkarP = 2.0;
constexpr double kPhansalkarQ = 10.0;

enum : std::uint8_t { kBackground = 0, kStrong = 1, kWeak = 2 };

// Grows every weak region that touches the strong voxel at i through faces,
// edges or corners; each voxel turned strong is pushed once.
void growFromStrongVoxel(std::vector<std::uint8_t>& labels, const Extents& e, int x, int y, int z,
                         std::vector<std::array<int, 3>>& stack)
{
    // Weak voxels are passed over here; they turn strong only when a strong neighbour reaches
    // them.
    if (labels[std::size_t(e.index(x, y, z))] != kStrong)
        return;
    stack.push_back({x, y, z});
    // An explicit stack instead of recursion keeps large regions from exhausting the call stack.
    // It is empty again on return, so the caller can reuse the same buffer for the next voxel.
    while (!stack.empty()) {
        const auto [cx, cy, cz] = stack.back();
        stack.pop_back();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const int px = cx + dx, py = cy + dy, pz = cz + dz;
                    if (!e.inside(px, py, pz))
                        continue;
                    std::uint8_t& l = labels[std::size_t(e.index(px, py, pz))];
                    if (l == kWeak) {
                        // Relabelling before the push stops another neighbour from pushing the
                        // same voxel again, which is what lets the loop end.
                        l = kStrong;
                        stack.push_back({px, py, pz});
                    }
                }
    }
}

// Source of a kernel: the previous image in image mode, the current one in
// structure mode.
std::uint16_t sourceValue(bool fromPrevious, int x, int y, int z)
{
    return fromPrevious ? GrayValueImage::previousValue(x, y, z) : GrayValueImage::value(x, y, z);
}

// Image mode targets the new current image, structure mode the result grid.
void prepareTarget(bool toStructure, std::unique_ptr<VG>& result, Extents& e)
{
    if (toStructure) {
        e = imagekernel::currentExtents();
        result = std::make_unique<VG>();
        result->resize(e.nx, e.ny, e.nz);
    } else {
        e = imagekernel::beginKernel();
    }
}

void dropResult(bool toStructure, std::unique_ptr<VG>& result)
{
    if (toStructure)
        result->resize(1, 1, 1);
    else
        GrayValueImage::restorePrevious();
}

}  // namespace

HysteresisParameters::HysteresisParameters(std::int32_t lower, std::int32_t upper, bool toStructure)
    : toStructure(toStructure), lower(lower), upper(upper)
{
    // The depth is read at construction, so the record has to be built while the image to be
    // filtered is the current one.
    if (toStructure) {
        strongValue = 1;
        weakValue = 2;
    } else if (GrayValueImage::is16Bit()) {
        strongValue = 65535;
        weakValue = 32767;
    } else {
        strongValue = 255;
        weakValue = 127;
    }
}

bool hysteresisThreshold(HysteresisParameters& params, QString& error)
{
    Extents e;
    prepareTarget(params.toStructure, params.result, e);
    const bool fromPrevious = !params.toStructure;
    ProgressScope scope(QStringLiteral("Filtering"), e.nz);
    logDebug("filtering...");
    // The labels stand for the target's 0, weak and strong values until the
    // growth is over; the target is written once at the end.
    std::vector<std::uint8_t> labels(std::size_t(std::int64_t(e.nx) * e.ny * e.nz), kBackground);
    for (int z = 0; z < e.nz; ++z)
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x) {
                const int c = sourceValue(fromPrevious, x, y, z);
                // Both limits belong to the weak range: with lower 100 and upper 200, 99 is
                // background, 100 and 200 are weak and 201 is strong.
                labels[std::size_t(e.index(x, y, z))] = c < params.lower ? kBackground
                                                        : c > params.upper ? kStrong
                                                                           : kWeak;
            }
    ProgressData& progress = ProgressData::instance();
    std::vector<std::array<int, 3>> stack;
    // Voxels that an earlier growth turned strong are pushed once more when the scan reaches them,
    // but they find no weak neighbour left and finish at once.
    for (int z = 0; z < e.nz; ++z) {
        scope.value = z;
        progress.setValue(z);
        if (progress.isCancelled())
            break;
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x)
                growFromStrongVoxel(labels, e, x, y, z, stack);
    }
    // Asked again after the loop, so that a cancel arriving during the last slice also discards
    // the result.
    if (progress.isCancelled()) {
        dropResult(params.toStructure, params.result);
        error = QStringLiteral("hysteresis filter was cancelled");
        return false;
    }
    for (int z = 0; z < e.nz; ++z)
        for (int y = 0; y < e.ny; ++y)
            for (int x = 0; x < e.nx; ++x) {
                // Weak voxels that no growth has reached fall to 0 together with the background.
                const bool strong = labels[std::size_t(e.index(x, y, z))] == kStrong;
                const std::int32_t v = strong ? params.strongValue : 0;
                if (params.toStructure)
                    params.result->set(x, y, z, static_cast<unsigned char>(v));
                else
                    GrayValueImage::setValue(x, y, z, static_cast<std::uint16_t>(v));
            }
    logDebug("... done\n");
    return true;
}

bool phansalkarThreshold(PhansalkarParameters& params, QString& error)
{
    Extents e;
    prepareTarget(params.toStructure, params.result, e);
    const bool fromPrevious = !params.toStructure;
    const double maxValue = e.wide ? 65535.0 : 255.0;
    const auto offsets = imagekernel::ballOffsets(params.radius);
    const double k = params.phansalkarK;
    const double R = params.phansalkarR;
    // The loop picks its target by this pointer. prepareTarget fills result only in structure
    // mode, so a fresh record leaves it null in image mode.
    VG* structure = params.result.get();
    bool cancelled = false;
    {
        ParallelProgress progress(QStringLiteral("Phansalkar Filtering"), e.nz);
#pragma omp parallel for schedule(dynamic, 1)
        for (int z = 0; z < e.nz; ++z) {
            progress.tick();
            // An OpenMP loop cannot be left with break, so after a cancel the remaining slices are
            // skipped one by one.
            if (progress.cancelled)
                continue;
            for (int y = 0; y < e.ny; ++y)
                for (int x = 0; x < e.nx; ++x) {
                    double sum = 0.0, sumSquares = 0.0;
                    int n = 0;
                    for (const auto& o : offsets) {
                        // The ball is clipped at the image border and n counts only the voxels
                        // inside, so border means are not pulled towards 0.
                        if (!e.inside(x + o.dx, y + o.dy, z + o.dz))
                            continue;
                        // Scaling to 0..1 lets the same k and R serve 8-bit and 16-bit images.
                        const double v = sourceValue(fromPrevious, x + o.dx, y + o.dy, z + o.dz) / maxValue;
                        sum += v;
                        sumSquares += v * v;
                        ++n;
                    }
                    const double m = sum / n;
                    // Rounding may leave a hair below 0 where the window is constant.
                    const double s = std::sqrt(std::max(0.0, sumSquares / n - m * m));
                    // With m = 0.5, s = 0.1, k = 0.25, R = 0.5 and 8-bit data the bracket is 1 +
                    // 0.0135 - 0.2 = 0.8135, so t is about 103.7: grey value 104 is foreground,
                    // 103 is background.
                    const double t = m * maxValue * (1.0 + kPhansalkarP * std::exp(-kPhansalkarQ * m) + k * (s / R - 1.0));
                    const double g = sourceValue(fromPrevious, x, y, z);
                    // The comparison is strict, so a window of zeros, where t is 0, stays
                    // background.
                    const bool foreground = t < g;
                    if (structure)
                        structure->set(x, y, z, foreground ? 1 : 0);
                    else
                        GrayValueImage::setValue(x, y, z, foreground ? std::uint16_t(maxValue) : 0);
                }
        }
        // Copied out because the progress object ends with this block.
        cancelled = progress.cancelled;
    }
    if (cancelled) {
        dropResult(params.toStructure, params.result);
        error = QStringLiteral("Phansalkar filter was cancelled.");
        return false;
    }
    return true;
}

}  // namespace tessaro
