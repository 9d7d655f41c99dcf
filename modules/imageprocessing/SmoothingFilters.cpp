/*
 * Smooths or sharpens the current image with Gauss, mean, median and unsharp-mask filters. The
 * kernels turn the store over with beginKernel, read the input from the previous image and write
 * the current one, slice by slice in parallel. After a cancel the remaining slices are skipped and
 * restorePrevious brings the input back. sharpenFilter builds on gaussFilterSeparable: it finds
 * the original and the blurred image side by side in the store and combines them in place.
 */
#include "modules/imageprocessing/SmoothingFilters.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "modules/imageprocessing/ImageKernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

using imagekernel::Extents;

namespace {

const char* const kGaussCancelled = "gauss filter was cancelled";

// w(k) = exp(-k^2 / (2 sigma^2)), k = -r..r, divided by their sum.
std::vector<double> gaussWeights1D(int r, double sigma)
{
    // For r = 1 and sigma = 1 the raw values 0.607, 1, 0.607 become 0.274, 0.452, 0.274. Sigma is
    // a divisor and must be above 0.
    std::vector<double> w(std::size_t(2 * r + 1));
    double sum = 0.0;
    for (int k = -r; k <= r; ++k) {
        w[k + r] = std::exp(-double(k * k) / (2.0 * sigma * sigma));
        sum += w[k + r];
    }
    for (double& v : w)
        v /= sum;
    return w;
}

// One slice of a one-dimensional pass along the axis whose coordinate is
// `along` with extent `extent` and linear stride `stride`.
template <typename S, typename D>
void gaussPassSlice(const S* src, D* dst, const Extents& e, int z, int axis, const std::vector<double>& w, int r)
{
    const std::int64_t stride = axis == 0 ? 1 : axis == 1 ? e.nx : std::int64_t(e.nx) * e.ny;
    const int extent = axis == 0 ? e.nx : axis == 1 ? e.ny : e.nz;
    for (int y = 0; y < e.ny; ++y)
        for (int x = 0; x < e.nx; ++x) {
            const int along = axis == 0 ? x : axis == 1 ? y : z;
            const std::int64_t i = e.index(x, y, z);
            // Clips the kernel so that along + k stays within 0 and extent - 1: at coordinate 0
            // with r = 2, k runs from 0 to 2.
            const int k0 = std::max(-r, -along);
            const int k1 = std::min(r, extent - 1 - along);
            double sum = 0.0;
            for (int k = k0; k <= k1; ++k)
                sum += w[k + r] * double(src[i + k * stride]);
            // The clipped weights are not rescaled, so neighbours outside the image count as 0.
            // With r = 1 and sigma = 1, a constant 100 becomes 73 at the border. gauss3DSlice
            // divides by the weights used instead.
            dst[i] = static_cast<D>(imagekernel::roundHalfAway(sum));
        }
}

// Each slice reads neighbouring voxels that may already have been written, or belong to another
// thread's slice, so src and dst must be different buffers.
template <typename S, typename D>
void gaussPass(ParallelProgress& progress, const S* src, D* dst, const Extents& e, int axis,
               const std::vector<double>& w, int r)
{
#pragma omp parallel for schedule(dynamic, 1)
    for (int z = 0; z < e.nz; ++z) {
        progress.tick();
        if (progress.cancelled)
            continue;
        gaussPassSlice(src, dst, e, z, axis, w, r);
    }
}

template <typename T>
void gauss3DSlice(const T* src, T* dst, const Extents& e, int z, const std::vector<double>& w, int r)
{
    const int n = 2 * r + 1;
    for (int y = 0; y < e.ny; ++y)
        for (int x = 0; x < e.nx; ++x) {
            double sum = 0.0, used = 0.0;
            for (int k = -r; k <= r; ++k) {
                if (z + k < 0 || z + k >= e.nz)
                    continue;
                for (int j = -r; j <= r; ++j) {
                    if (y + j < 0 || y + j >= e.ny)
                        continue;
                    for (int i = -r; i <= r; ++i) {
                        if (x + i < 0 || x + i >= e.nx)
                            continue;
                        // The weights form a cube of edge n with i running fastest, the same
                        // layout that gaussFilter3D fills.
                        const double wt = w[(std::size_t(k + r) * n + (j + r)) * n + (i + r)];
                        sum += wt * double(src[e.index(x + i, y + j, z + k)]);
                        used += wt;
                    }
                }
            }
            // Dividing by the weights that fell inside keeps a constant area constant up to the
            // border, even at a corner where r = 1 leaves only 8 of the 27 weights.
            dst[e.index(x, y, z)] = static_cast<T>(imagekernel::roundHalfAway(sum / used));
        }
}

// The in-image ball values around (x, y, z) into `values`.
template <typename T>
void gatherBall(const T* src, const Extents& e, int x, int y, int z, int r,
                const std::vector<imagekernel::Offset>& offsets, const std::vector<std::int64_t>& linear,
                std::vector<T>& values)
{
    values.clear();
    const std::int64_t centre = e.index(x, y, z);
    // Away from the border the whole ball lies in the image, so the precomputed index steps can be
    // used without testing each voxel. The radius must be the one the offsets were made for.
    if (imagekernel::interior(e, x, y, z, r)) {
        for (const std::int64_t d : linear)
            values.push_back(src[centre + d]);
        return;
    }
    // Both lists share their order, so entry o of linear is the index step of entry o of offsets.
    for (std::size_t o = 0; o < offsets.size(); ++o)
        if (e.inside(x + offsets[o].dx, y + offsets[o].dy, z + offsets[o].dz))
            values.push_back(src[centre + linear[o]]);
}

std::vector<std::int64_t> linearOffsets(const Extents& e, const std::vector<imagekernel::Offset>& offsets)
{
    std::vector<std::int64_t> linear;
    linear.reserve(offsets.size());
    // In an image 100 wide and 50 high, the offset (1, -1, 1) becomes (50 - 1) * 100 + 1 = 4901.
    // The steps therefore hold only for the extents they were made with.
    for (const auto& o : offsets)
        linear.push_back((std::int64_t(o.dz) * e.ny + o.dy) * e.nx + o.dx);
    return linear;
}

// mean = true: rounded mean of the ball; else the element floor(count/2).
template <typename T>
void ballFilter(ParallelProgress& progress, const T* src, T* dst, const Extents& e, int r, bool mean)
{
    const auto offsets = imagekernel::ballOffsets(r);
    const auto linear = linearOffsets(e, offsets);
#pragma omp parallel
    {
        // One buffer per thread, reserved for the full ball, so the voxel loop neither shares it
        // nor allocates memory.
        std::vector<T> values;
        values.reserve(offsets.size());
#pragma omp for schedule(dynamic, 1)
        for (int z = 0; z < e.nz; ++z) {
            progress.tick();
            if (progress.cancelled)
                continue;
            for (int y = 0; y < e.ny; ++y)
                for (int x = 0; x < e.nx; ++x) {
                    gatherBall(src, e, x, y, z, r, offsets, linear, values);
                    T result;
                    if (mean) {
                        // Summed as integers in 64 bits, so the sum is exact and only the final
                        // mean is rounded.
                        std::int64_t sum = 0;
                        for (const T v : values)
                            sum += v;
                        result = static_cast<T>(imagekernel::roundHalfAway(double(sum) / double(values.size())));
                    } else {
                        // nth_element places just this one element correctly, which is cheaper
                        // than a full sort. For an even count it is the upper of the two middle
                        // values: 10, 20, 30, 40 gives 30. It reorders values, which gatherBall
                        // refills for the next voxel.
                        const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
                        std::nth_element(values.begin(), middle, values.end());
                        result = *middle;
                    }
                    dst[e.index(x, y, z)] = result;
                }
        }
    }
}

// Shared frame of the mean and median filters: it turns the store over, runs ballFilter and undoes
// everything after a cancel.
bool ballKernel(int radius, QString& error, bool mean)
{
    const Extents e = imagekernel::beginKernel();
    ParallelProgress progress(mean ? QStringLiteral("Mean Filtering") : QStringLiteral("Filtering"), e.nz);
    if (!mean)
        logMessage("filtering...");
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* src, auto* dst) {
        ballFilter(progress, src, dst, e, radius, mean);
    });
    if (progress.cancelled) {
        GrayValueImage::restorePrevious();
        error = QString::fromLatin1(mean ? "Mean filter was cancelled." : "median filter was cancelled");
        return false;
    }
    if (!mean)
        logMessage("... done\n");
    return true;
}

// Adds the difference between original and blurred image, scaled by strength percent, to the
// original. Working in place is possible because each voxel needs only its own blurred value.
template <typename T>
void sharpenPass(ParallelProgress& progress, const T* original, T* blurred, const Extents& e,
                 const SharpenFilterParams& params)
{
    const double s = double(params.strength) / 100.0;
    const long maxValue = e.wide ? 65535 : 255;
    const std::int64_t sliceSize = std::int64_t(e.nx) * e.ny;
#pragma omp parallel for schedule(dynamic, 1)
    for (int z = 0; z < e.nz; ++z) {
        progress.tick();
        if (progress.cancelled)
            continue;
        for (std::int64_t i = sliceSize * z; i < sliceSize * (z + 1); ++i) {
            const long o = original[i];
            const long b = blurred[i];
            // With strength 50, an original of 100 and a blurred value of 80 give 150 - 40 = 110.
            const long v = imagekernel::roundHalfAway((1.0 + s) * double(o) - s * double(b));
            const long f = std::clamp(v, 0L, maxValue);
            // The threshold applies to the change that is left after clamping. At strength 100,
            // 250 against a blurred 200 gives 300, clamped to 255; that is a change of 5, so a
            // threshold of 6 keeps 250.
            blurred[i] = static_cast<T>(std::labs(o - f) < params.threshold ? o : f);
        }
    }
}

}  // namespace

// Replaces the cubic kernel by three passes along x, y and z, so a voxel costs 3 (2r + 1) products
// instead of (2r + 1)^3: 21 instead of 343 for r = 3. The result is rounded after each pass.
bool gaussFilterSeparable(const GaussFilterParams& params, QString& error)
{
    const int r = params.radius;
    const std::vector<double> w = gaussWeights1D(r, params.sigma);
    const Extents e = imagekernel::beginKernel();
    bool cancelled = false;
    {
        ParallelProgress progress(QStringLiteral("Gauss Filtering"), 3 * std::int64_t(e.nz));
        // The passes go from the previous image to the current one, on to this buffer and back to
        // the current one. No pass thus reads what it writes, and the input stays intact for a
        // cancel.
        VG16 temporary(e.nx, e.ny, e.nz);
        imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* src, auto* dst) {
            // All three passes run after a cancel too; they then skip every slice.
            gaussPass(progress, src, dst, e, 0, w, r);
            gaussPass(progress, static_cast<const std::remove_pointer_t<decltype(dst)>*>(dst), temporary.data(), e,
                      1, w, r);
            gaussPass(progress, static_cast<const std::uint16_t*>(temporary.data()), dst, e, 2, w, r);
        });
        cancelled = progress.cancelled;
    }
    if (cancelled) {
        GrayValueImage::restorePrevious();
        error = QString::fromLatin1(kGaussCancelled);
        return false;
    }
    return true;
}

// Applies the full cube of weights in one pass, which is slower than the separable form but rounds
// only once and treats borders by rescaling.
bool gaussFilter3D(const GaussFilterParams& params, QString& error)
{
    const int r = params.radius;
    const int n = 2 * r + 1;
    std::vector<double> w(std::size_t(n) * n * n);
    double total = 0.0;
    for (int k = -r; k <= r; ++k)
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i) {
                double& v = w[(std::size_t(k + r) * n + (j + r)) * n + (i + r)];
                v = std::exp(-double(i * i + j * j + k * k) / (2.0 * params.sigma * params.sigma));
                total += v;
            }
    for (double& v : w)
        v /= total;
    const Extents e = imagekernel::beginKernel();
    ParallelProgress progress(QStringLiteral("Gauss Filtering"), e.nz);
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* src, auto* dst) {
#pragma omp parallel for schedule(dynamic, 1)
        for (int z = 0; z < e.nz; ++z) {
            progress.tick();
            if (progress.cancelled)
                continue;
            gauss3DSlice(src, dst, e, z, w, r);
        }
    });
    if (progress.cancelled) {
        GrayValueImage::restorePrevious();
        error = QString::fromLatin1(kGaussCancelled);
        return false;
    }
    return true;
}

bool meanFilter(int radius, QString& error)
{
    return ballKernel(radius, error, true);
}

bool medianFilter(int radius, QString& error)
{
    return ballKernel(radius, error, false);
}

bool sharpenFilter(const SharpenFilterParams& params, QString& error)
{
    ParallelProgress outer(QStringLiteral("Sharpening Image"), 2);
    // The radius also serves as sigma and must therefore be at least 1. On false the Gauss filter
    // has already restored the input and set error.
    if (!gaussFilterSeparable(GaussFilterParams{2 * params.radius, double(params.radius)}, error))
        return false;
    // Outside a parallel region the caller is thread 0: this publishes and polls.
    outer.tick();
    // Only the extents are asked for here. Another beginKernel would turn the store over again,
    // and the original would no longer be the previous image.
    const Extents e = imagekernel::currentExtents();
    bool cancelled = false;
    {
        ParallelProgress progress(QStringLiteral("Processing"), e.nz);
        imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* original, auto* blurred) {
            sharpenPass(progress, original, blurred, e, params);
        });
        cancelled = progress.cancelled;
    }
    if (cancelled) {
        // The previous image is still the unblurred original, so this takes back the blur as well.
        GrayValueImage::restorePrevious();
        error = QString::fromLatin1(kGaussCancelled);
        return false;
    }
    return true;
}

}  // namespace tessaro
