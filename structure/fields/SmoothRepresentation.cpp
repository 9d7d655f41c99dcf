/*
 * Counts, for each voxel, the selected voxels among its 27 neighbours with a weight that depends
 * on how many axes they are offset along. Neighbour positions are worked out once per axis as
 * parts of a linear index, and the parallel loop over z only adds three parts and looks up the ID.
 * smoothRepresentation turns a byte table into the selection and shares the same computation.
 */
#include "structure/fields/SmoothRepresentation.h"

#include "structure/fields/VolumeField.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"

#include <omp.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace tessaro {

std::unique_ptr<VolumeField> calculateSmoothRepresentation(const unsigned char* ids, std::int64_t nx,
                                                           std::int64_t ny, std::int64_t nz,
                                                           const std::array<bool, 16>& selected,
                                                           const std::array<double, 4>& weights)
{
    ProgressScope scope(QStringLiteral("Calculate Smooth Representation"), nz);
    auto field = std::make_unique<VolumeField>(static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(nz),
                                               VolumeField::CENTERED);
    // Without storage for the values the field is returned as it is, so callers have to test
    // values.
    if (!field->values)
        return field;

    // Entry 9a + 3b + c of a position's list is the clamped neighbour at
    // offset (c - 1, b - 1, a - 1), already scaled to a linear index part, so
    // the inner loop has no boundary test.
    auto clamp = [](std::int64_t v, std::int64_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
    std::vector<std::int64_t> xList(static_cast<std::size_t>(nx * 27));
    std::vector<std::int64_t> yList(static_cast<std::size_t>(ny * 27));
    std::vector<std::int64_t> zList(static_cast<std::size_t>(nz * 27));
    float kernel[27];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                const int e = 9 * a + 3 * b + c;
                // The sum is the number of axes with an offset, 0 to 3. The voxel itself is entry
                // 13; entry 14 (a = 1, b = 1, c = 2) is a face neighbour and takes weights[1].
                kernel[e] = static_cast<float>(weights[std::abs(a - 1) + std::abs(b - 1) + std::abs(c - 1)]);
                for (std::int64_t x = 0; x < nx; ++x)
                    xList[x * 27 + e] = clamp(x - 1 + c, nx);
                for (std::int64_t y = 0; y < ny; ++y)
                    yList[y * 27 + e] = clamp(y - 1 + b, ny) * nx;
                for (std::int64_t z = 0; z < nz; ++z)
                    zList[z * 27 + e] = clamp(z - 1 + a, nz) * nx * ny;
            }

    float* out = field->values.get();
    std::atomic<std::int64_t> done{0};
#pragma omp parallel for schedule(static)
    for (std::int64_t z = 0; z < nz; ++z) {
        const std::int64_t* zl = &zList[z * 27];
        for (std::int64_t y = 0; y < ny; ++y) {
            const std::int64_t* yl = &yList[y * 27];
            for (std::int64_t x = 0; x < nx; ++x) {
                const std::int64_t* xl = &xList[x * 27];
                float sum = 0.0f;
                // The mask keeps the lookup inside the 16 entries. With weights 8, 4, 2, 1 and
                // everything selected the sum is 8 + 24 + 24 + 8 = 64.
                for (int e = 0; e < 27; ++e)
                    sum += selected[ids[xl[e] + yl[e] + zl[e]] & 0x0F] ? kernel[e] : 0.0f;
                out[x + nx * (y + ny * z)] = sum;
            }
        }
        const std::int64_t n = ++done;
        // All threads count finished planes, but only thread 0 touches the progress display.
        if (omp_get_thread_num() == 0)
            ProgressData::instance().setValue(n);
    }
    field->min = 0.0f;
    field->max = 65535.0f;
    return field;
}

std::unique_ptr<VolumeField> smoothRepresentation(const unsigned char* mask, std::int64_t nx, std::int64_t ny,
                                                  std::int64_t nz, const std::array<unsigned char, 16>& table,
                                                  const std::array<double, 4>& weights)
{
    std::array<bool, 16> selected{};
    // Any non-zero table entry selects, not just 1.
    for (std::size_t m = 0; m < selected.size(); ++m)
        selected[m] = table[m] != 0;
    return calculateSmoothRepresentation(mask, nx, ny, nz, selected, weights);
}

bool isMaterialShownAndSelected(unsigned char selectedID, int m, const std::array<bool, 16>& visible)
{
    // The range tests must stand before visible[m], which has 16 entries.
    return m >= 0 && m < 16 && visible[m] && m == selectedID;
}

}  // namespace tessaro
