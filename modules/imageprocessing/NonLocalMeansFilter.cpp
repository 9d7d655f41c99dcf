/*
 * Denoises the current image by averaging voxels whose surroundings look alike. Each path starts
 * with presmooth, which leaves the smoothed copy as the current image and the input as the
 * previous one; similarity is measured on the copy, while the averaged values come from the input.
 * The means are collected in a separate buffer and replace the current image only after the
 * parallel loop, because until then other threads still read the smoothed copy. nlmFilter picks
 * the path by the slice count, and the blocks given to the 3D path must have been laid out for the
 * same image size.
 */
#include "modules/imageprocessing/NonLocalMeansFilter.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "modules/imageprocessing/ImageKernel.h"
#include "modules/imageprocessing/SmoothingFilters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tessaro {

namespace {

using imagekernel::Extents;

const char* const kNlmCancelled = "Non-Local Means filter was cancelled";

// The Gauss copy S becomes current, the unfiltered input U previous.
bool presmooth(int P, QString& error)
{
    // Sigma follows the patch size: radius 1 gives 0.75, radius 3 gives 1.75. On false the Gauss
    // filter has already restored the input and set error, so callers only need to return.
    return gaussFilter3D(GaussFilterParams{P, (2.0 * P + 1.0) * 0.25}, error);
}

// Reflection with the edge voxel repeated: -1 -> 0, N -> N - 1.
int mirror(int c, int n)
{
    // A coordinate far outside a small image may need several reflections: with n = 3, -5 becomes
    // 4 and then 1. The loop ends only for n of at least 1.
    while (c < 0 || c >= n)
        c = c < 0 ? -c - 1 : 2 * n - c - 1;
    return c;
}

// Sum of squared differences of the patches around a and b in a buffer of
// row length e and plane size ef, saturated at 2^31 - 1.
std::int32_t patchDistance(const std::uint16_t* s, std::int64_t e, std::int64_t ef, int P, std::int64_t a,
                           std::int64_t b)
{
    // Summed in 64 bits because a single pair of 16-bit voxels can contribute 65535 squared, about
    // 4.29e9, which is already beyond 32-bit signed range.
    std::int64_t d = 0;
    for (int k = -P; k <= P; ++k)
        for (int j = -P; j <= P; ++j) {
            // Both pointers start P voxels before the centre, so the index i runs from 0 to 2P
            // along the row.
            const std::uint16_t* pa = s + a + k * ef + j * e - P;
            const std::uint16_t* pb = s + b + k * ef + j * e - P;
            for (int i = 0; i <= 2 * P; ++i) {
                const std::int64_t diff = std::int64_t(pa[i]) - std::int64_t(pb[i]);
                d += diff * diff;
            }
        }
    return d >= (std::int64_t(1) << 31) ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(d);
}

// Copies one block with its margin into local 16-bit buffers and filters the interior from these
// copies alone. Mirroring is thereby settled during the copy, and the inner loops need no bounds
// tests.
template <typename V>
void nlmFilterBlock(NLMFilterParams& params, const NLMBlock& b, bool wide, const V* source, const V* smoothed)
{
    const int P = params.patchRadius, W = params.windowRadius, M = P + W;
    const float hf = static_cast<float>(params.strength);
    const float k3 = 1.0f / (hf * hf);
    // With h = 0.5 on an 8-bit image the factor is 4 / 65536, so a patch distance of 16384 gives
    // the weight exp(-1), about 0.37. The strength is a divisor and must not be 0.
    const float scale = k3 * (wide ? std::ldexp(1.0f, -32) : std::ldexp(1.0f, -16));
    // The block bounds are inclusive, hence the + 1.
    const int e = b.x1 - b.x0 + 1, f = b.y1 - b.y0 + 1, g = b.z1 - b.z0 + 1;
    const std::int64_t ef = std::int64_t(e) * f;
    std::vector<std::uint16_t> U(static_cast<std::size_t>(ef * g + 8)), S(U.size());
    for (int z = 0; z < g; ++z)
        for (int y = 0; y < f; ++y)
            for (int x = 0; x < e; ++x) {
                const int ix = mirror(b.x0 + x, params.nx), iy = mirror(b.y0 + y, params.ny),
                          iz = mirror(b.z0 + z, params.nz);
                const std::size_t i = static_cast<std::size_t>(z * ef + std::int64_t(y) * e + x);
                const std::int64_t at = (std::int64_t(iz) * params.ny + iy) * params.nx + ix;
                U[i] = source[at];
                S[i] = smoothed[at];
            }
    // The interior keeps M = P + W away from each face: a window voxel lies up to W from p and its
    // patch reaches P further, which just stays inside the buffer. Starting any closer would read
    // outside it.
    for (int z = M; z < g - M; ++z)
        for (int y = M; y < f - M; ++y)
            for (int x = M; x < e - M; ++x) {
                const std::int64_t p = z * ef + std::int64_t(y) * e + x;
                float total = 0.0f, sum = 0.0f;
                for (int dz = -W; dz <= W; ++dz)
                    for (int dy = -W; dy <= W; ++dy)
                        for (int dx = -W; dx <= W; ++dx) {
                            const std::int64_t q = p + dz * ef + std::int64_t(dy) * e + dx;
                            const float w = std::exp(-static_cast<float>(patchDistance(S.data(), e, ef, P, p, q)) * scale);
                            total += w;
                            sum += w * static_cast<float>(U[static_cast<std::size_t>(q)]);
                        }
                // Adding the block's origin turns buffer coordinates back into image coordinates;
                // interior voxels lie inside the image, so no mirroring is needed here.
                const std::int64_t out = ((std::int64_t(b.z0) + z) * params.ny + (b.y0 + y)) * params.nx + (b.x0 + x);
                // The centre voxel is also compared with itself, at distance 0 and weight 1, so
                // total is at least 1 and the division is defined. The cast drops the fraction:
                // 99.9 becomes 99.
                params.output[static_cast<std::size_t>(out)] = static_cast<std::uint16_t>(sum / total);
            }
}

}  // namespace

NLMFilterParams::NLMFilterParams(int patchRadius_, int windowRadius_, double strength_)
    : patchRadius(patchRadius_), windowRadius(windowRadius_), strength(strength_)
{
    // P = 3 and W = 5 need 24 and keep the edge of 32; P = 4 and W = 7 need 33 and get 64; P = 15
    // and W = 10 need 75 and get 128.
    const int need = 3 * patchRadius + 3 * windowRadius;
    blockSize = 32;
    if (need > 32)
        for (blockSize = 64; blockSize < need; blockSize *= 2) {
        }
    logDebug("NLM, block size : %d\n", blockSize);
}

std::vector<NLMBlock> nlmBlocks(const NLMFilterParams& params)
{
    const int nx = GrayValueImage::nx(), ny = GrayValueImage::ny(), nz = GrayValueImage::nz();
    const int M = params.patchRadius + params.windowRadius, B = params.blockSize, T = B - 2 * M;
    std::vector<NLMBlock> blocks;
    // Blocks advance by the interior width T, so interiors adjoin while margins overlap. With B =
    // 32 and M = 8 the starts are -8, 8, 24 and the interiors begin at 0, 16, 32. A start within M
    // of the far end can give a block without interior, which writes nothing: for nx = 32 the
    // block at 24 ends at 39 and is all margin.
    for (int z0 = -M; z0 < nz + M; z0 += T)
        for (int y0 = -M; y0 < ny + M; y0 += T)
            for (int x0 = -M; x0 < nx + M; x0 += T)
                if (x0 < nx && y0 < ny && z0 < nz)
                    blocks.push_back({x0, y0, z0, std::min(x0 + B - 1, nx + M - 1), std::min(y0 + B - 1, ny + M - 1),
                                      std::min(z0 + B - 1, nz + M - 1)});
    return blocks;
}

bool nlmFilter2D(NLMFilterParams& params, QString& error)
{
    const int P = params.patchRadius, W = params.windowRadius, M = P + W;
    if (!presmooth(P, error))
        return false;
    const Extents e = imagekernel::currentExtents();
    const double k2 = 1.0 / (params.strength * params.strength);
    // Holds the means while S stays unchanged, since every row is also compared with rows that
    // other threads handle.
    std::vector<std::uint16_t> out(static_cast<std::size_t>(e.nx) * e.ny);
    ParallelProgress progress(QStringLiteral("Non-Local Means Filtering"), e.ny);
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* U, const auto* S) {
#pragma omp parallel for schedule(static)
        // Nothing is mirrored here, so only voxels at least M from the border are visited. An
        // image no wider or higher than 2M has none and comes out merely smoothed.
        for (int y = M; y < e.ny - M; ++y) {
            progress.tick();
            if (progress.cancelled)
                continue;
            for (int x = M; x < e.nx - M; ++x) {
                double total = 0.0, sum = 0.0;
                for (int dy = -W; dy <= W; ++dy)
                    for (int dx = -W; dx <= W; ++dx) {
                        std::int64_t d = 0;
                        for (int j = -P; j <= P; ++j)
                            for (int i = -P; i <= P; ++i) {
                                const std::int64_t diff = std::int64_t(S[e.index(x + i, y + j, 0)]) -
                                                          std::int64_t(S[e.index(x + dx + i, y + dy + j, 0)]);
                                d += diff * diff;
                            }
                        const double w = std::exp(-double(d) * std::ldexp(1.0, -16) * k2);
                        total += w;
                        sum += w * double(U[e.index(x + dx, y + dy, 0)]);
                    }
                out[static_cast<std::size_t>(e.index(x, y, 0))] = static_cast<std::uint16_t>(sum / total);
            }
        }
    });
    if (progress.cancelled) {
        // This also undoes presmooth, as the previous image is still the unfiltered input.
        GrayValueImage::restorePrevious();
        error = QString::fromLatin1(kNlmCancelled);
        return false;
    }
    for (int y = M; y < e.ny - M; ++y)
        for (int x = M; x < e.nx - M; ++x)
            GrayValueImage::setValue(x, y, 0, out[static_cast<std::size_t>(e.index(x, y, 0))]);
    return true;
}

bool nlmFilter3D(NLMFilterParams& params, const std::vector<NLMBlock>& blocks, QString& error)
{
    if (!presmooth(params.patchRadius, error))
        return false;
    const Extents e = imagekernel::currentExtents();
    params.nx = e.nx;
    params.ny = e.ny;
    params.nz = e.nz;
    // Sized before the parallel loop, so that threads only write to separate elements and never
    // resize the vector.
    params.output.assign(static_cast<std::size_t>(e.nx) * e.ny * e.nz, 0);
    const std::int64_t n = static_cast<std::int64_t>(blocks.size());
    ParallelProgress progress(QStringLiteral("Non-Local Means Filtering"), n);
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto* U, const auto* S) {
#pragma omp parallel for schedule(dynamic, 1)
        for (std::int64_t i = 0; i < n; ++i) {
            progress.tick();
            if (progress.cancelled)
                continue;
            // Each block writes only its own interior of the output.
            nlmFilterBlock(params, blocks[static_cast<std::size_t>(i)], e.wide, U, S);
        }
    });
    if (progress.cancelled) {
        GrayValueImage::restorePrevious();
        params.output.clear();
        params.output.shrink_to_fit();
        error = QString::fromLatin1(kNlmCancelled);
        return false;
    }
    // Only now may the smoothed copy be overwritten. A weighted mean of 8-bit values cannot exceed
    // 255, so the narrowing for 8-bit images loses nothing.
    imagekernel::withPreviousAndCurrent(e.wide, [&](const auto*, auto* current) {
        using V = std::remove_reference_t<decltype(*current)>;
        for (std::size_t i = 0; i < params.output.size(); ++i)
            current[i] = static_cast<V>(params.output[i]);
    });
    // Clearing alone would keep the capacity; shrink_to_fit asks for the image-sized memory to be
    // released as well.
    params.output.clear();
    params.output.shrink_to_fit();
    return true;
}

bool nlmFilter(NLMFilterParams& params, QString& error)
{
    if (GrayValueImage::nz() == 1)
        return nlmFilter2D(params, error);
    const std::vector<NLMBlock> blocks = nlmBlocks(params);
    return nlmFilter3D(params, blocks, error);
}

}  // namespace tessaro
