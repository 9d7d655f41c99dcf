#pragma once

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::fft {

// Per colour slot (the last slot: every voxel) the sums over the whole grid
// of the first N quadrature-weighted components, one partial per slice
// added in slice order so that the result does not depend on the thread
// count.
template <std::size_t N>
std::vector<std::array<double, N>> colourSums(ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    using Sum = std::array<double, N>;
    const std::size_t colours = context.presentColours.size();
    std::array<int, 256> slotOf;
    slotOf.fill(-1);
    for (std::size_t i = 0; i < colours; ++i)
        slotOf[context.presentColours[i]] = int(i);
    const std::uint64_t begin = field.getSlabStartX(), end = field.getSlabEndX();
    std::vector<std::vector<Sum>> partials(end > begin ? end - begin : 0, std::vector<Sum>(colours + 1));
    runKernel(begin, end, [&](const Block& b) {
        for (std::uint64_t x = b.begin; x < b.end; ++x) {
            std::vector<Sum>& p = partials[x - begin];
            for (std::uint64_t y = 0; y < field.getSize2(); ++y)
                for (std::uint64_t z = 0; z < field.getSize3(); ++z) {
                    const int slot = slotOf[context.colours.at(x, y, z)];
                    for (std::uint64_t m = 0; m < N; ++m) {
                        const double v = field.weightedComponentSum(m, x, y, z);
                        p[colours][m] += v;
                        if (slot >= 0)
                            p[std::size_t(slot)][m] += v;
                    }
                }
        }
    });
    std::vector<Sum> total(colours + 1, Sum{});
    for (const auto& p : partials)
        for (std::size_t s = 0; s <= colours; ++s)
            for (std::size_t m = 0; m < N; ++m)
                total[s][m] += p[s][m];
    // The slabs of the other processes hold the rest of every sum.
    mpiAllReduce(nullptr, total.data()->data(), int(total.size() * N), 0, 0, 0);
    return total;
}

// Sums to means; an empty slot averages to zero.
template <std::size_t N>
void divideSum(std::array<double, N>& v, double n)
{
    for (double& x : v)
        x = n > 0.0 ? x / n : 0.0;
}

} // namespace tessaro::fft
