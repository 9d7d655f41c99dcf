// The 16-bit display conversions of VolumeField.
#include "structure/fields/VolumeField.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

// Single precision, multiplication before division, so lo gives 1 and hi
// 65535; NaN, which no clamp catches, gives 0.
struct Quantiser
{
    // The scale divides by hi - lo, so hi must be greater than lo.
    float lo;
    float hi;
    // With lo 0 and hi 2, the value 1 gives 1 * 65534 / 2 + 1 = 32768, while -3 is clamped to 1
    // and 5 to 65535. A result of 0 therefore marks NaN alone.
    std::uint16_t operator()(float v) const
    {
        if (std::isnan(v))
            return 0;
        const float c = std::min(std::max(v, lo), hi);
        return static_cast<std::uint16_t>(std::trunc((c - lo) * 65534.0f / (hi - lo) + 1.0f));
    }
};

// Only the calling thread reports; every thread counts its finished steps.
struct SharedProgress
{
    std::atomic<std::int64_t> done{0};
    void step()
    {
        // The count includes the steps of the other threads: if three slices are done elsewhere,
        // the calling thread's first report is 4. Steps finished after its last one go unreported,
        // so the display may stop below the total.
        const std::int64_t n = ++done;
        if (omp_get_thread_num() == 0)
            ProgressData::instance().setValue(n);
    }
};

}  // namespace

// Gives (nx+1) * (ny+1) * (nz+1) values with x running fastest, so 2 x 2 x 2 cells yield 27
// points. Staggered fields are sampled at the integer positions, centred ones averaged from the
// touching cells, and others converted one to one. Null when the field has no values.
std::unique_ptr<std::uint16_t[]> VolumeField::toCornerGrid16(float lo, float hi) const
{
    if (!values || count <= 0)
        return nullptr;
    const Quantiser q{lo, hi};
    const std::int64_t px = nx + 1;
    const std::int64_t py = ny + 1;
    const std::int64_t pz = nz + 1;
    const std::int64_t points = px * py * pz;
    auto result = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(points));
    std::uint16_t* out = result.get();

    if (gridType == STAGGERED) {
        ProgressScope scope(QStringLiteral("Extrapolating staggered grid volume field"), pz);
        SharedProgress progress;
#pragma omp parallel for schedule(static)
        // Threads share out whole z slices and so write to separate parts of the result without
        // locks. sample runs on several threads at once and must not change shared state.
        for (std::int64_t z = 0; z < pz; ++z) {
            for (std::int64_t y = 0; y < py; ++y)
                for (std::int64_t x = 0; x < px; ++x)
                    out[x + px * (y + py * z)] = q(sample(static_cast<float>(x), static_cast<float>(y),
                                                          static_cast<float>(z)));
            progress.step();
        }
    } else if (gridType == CENTERED) {
        ProgressScope scope(QStringLiteral("Extrapolating center grid volume field"), nz);
        SharedProgress progress;
        // A corner point touches the cells lo..hi on each axis; on the box
        // boundary lo equals hi, so the one cell counts twice on that axis and
        // every point averages over eight terms without a boundary test.
        auto touching = [](std::int64_t n) {
            // For n = 3 cells, the points 0 to 3 get lower = 0, 0, 1, 2 and upper = 0, 1, 2, 2.
            std::vector<std::int64_t> lower(static_cast<std::size_t>(n + 1)), upper(static_cast<std::size_t>(n + 1));
            for (std::int64_t p = 0; p <= n; ++p) {
                lower[p] = std::max<std::int64_t>(p - 1, 0);
                upper[p] = std::min<std::int64_t>(p, n - 1);
            }
            return std::pair{lower, upper};
        };
        // Plain references, not structured bindings: clang before 16 cannot
        // capture those into the parallel region.
        const auto xt = touching(nx);
        const auto yt = touching(ny);
        const auto zt = touching(nz);
        const auto& xl = xt.first;
        const auto& xu = xt.second;
        const auto& yl = yt.first;
        const auto& yu = yt.second;
        const auto& zl = zt.first;
        const auto& zu = zt.second;
        const float* v = values.get();
#pragma omp parallel for schedule(static)
        for (std::int64_t z = 0; z < pz; ++z) {
            // The cell numbers are turned into array offsets here, so the inner loops only add.
            // With nx = 4 and ny = 3, cell (1, 2, 1) is 1 + 8 + 12 = 21.
            const std::int64_t zs[2] = {zl[z] * nx * ny, zu[z] * nx * ny};
            for (std::int64_t y = 0; y < py; ++y) {
                const std::int64_t ys[2] = {yl[y] * nx, yu[y] * nx};
                for (std::int64_t x = 0; x < px; ++x) {
                    const std::int64_t xs[2] = {xl[x], xu[x]};
                    float t = 0.0f;
                    for (int c = 0; c < 2; ++c)
                        for (int b = 0; b < 2; ++b)
                            t += v[xs[0] + ys[b] + zs[c]] + v[xs[1] + ys[b] + zs[c]];
                    // At a corner of the box the eight terms are one and the same cell, so a value
                    // of 3 sums to 24 and comes back as 3.
                    out[x + px * (y + py * z)] = q(t * 0.125f);
                }
            }
            // There is one more slice of points than of cells, and the scope was opened for nz
            // steps, so the last slice is not counted.
            if (z < nz)
                progress.step();
        }
    } else {
        ProgressScope scope(QStringLiteral("Extrapolating corner grid volume field"), points / 1000000);
        const float* v = values.get();
#pragma omp parallel for schedule(static)
        // Values already lie on the corners in the order of the result, so one index serves both
        // arrays.
        for (std::int64_t i = 0; i < points; ++i) {
            // Progress counts millions of points and comes from the first thread's block: 8
            // million points on four threads report 0 and 1.
            if (i % 1000000 == 0 && omp_get_thread_num() == 0)
                ProgressData::instance().setValue(i / 1000000);
            out[i] = q(v[i]);
        }
    }
    return result;
}

// Gives nx * ny * nz values with x running fastest, or null when the field has no values. The grid
// type decides how a cell gets its value.
std::unique_ptr<std::uint16_t[]> VolumeField::toCellGrid16(float lo, float hi) const
{
    if (!values || count <= 0)
        return nullptr;
    const Quantiser q{lo, hi};
    const std::int64_t cells = nx * ny * nz;
    auto result = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(cells));
    std::uint16_t* out = result.get();
    const float* v = values.get();

    if (gridType == STAGGERED) {
        ProgressScope scope(QStringLiteral("Extrapolating staggered grid volume field"), nz);
        SharedProgress progress;
#pragma omp parallel for schedule(static)
        // Cell 0 reaches from 0 to 1 in grid coordinates, so its centre is at 0.5.
        for (std::int64_t z = 0; z < nz; ++z) {
            for (std::int64_t y = 0; y < ny; ++y)
                for (std::int64_t x = 0; x < nx; ++x)
                    out[x + nx * (y + ny * z)] = q(sample(x + 0.5f, y + 0.5f, z + 0.5f));
            progress.step();
        }
    } else if (gridType == CENTERED) {
#pragma omp parallel for schedule(static)
        for (std::int64_t i = 0; i < cells; ++i)
            out[i] = q(v[i]);
    } else {
        ProgressScope scope(QStringLiteral("Extrapolating corner grid volume field"), cells / 1000000);
        // The source rows are one point longer than the result's. A cell takes the value at its
        // lowest corner, without averaging: for nx = 4 and ny = 3, cell (0, 1, 1) reads index 25
        // and writes index 16.
        const std::int64_t px = nx + 1;
        const std::int64_t py = ny + 1;
#pragma omp parallel for schedule(static)
        for (std::int64_t z = 0; z < nz; ++z) {
            for (std::int64_t y = 0; y < ny; ++y)
                for (std::int64_t x = 0; x < nx; ++x)
                    out[x + nx * (y + ny * z)] = q(v[x + px * (y + py * z)]);
            if (omp_get_thread_num() == 0)
                ProgressData::instance().setValue(z * nx * ny / 1000000);
        }
    }
    return result;
}

}  // namespace tessaro
