#pragma once

// Element-wise kernels of the containers and the reductions of colour images
// and internal variables. Flat kernels cut the element range [0, n) into one
// block per thread; each thread writes only its block.

#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace tessaro::fft {

// Integer element types are promoted in arithmetic; the cast back reduces the
// result modulo 2^bits, as the type's own arithmetic would.
template <typename T>
void scaleKernel(VectorView<T> v, const T& s)
{
    runKernel(0, v.size, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            v.data[i] = static_cast<T>(v.data[i] * s);
    });
}

// A true division, never a product with 1/s.
template <typename T>
void divideKernel(VectorView<T> v, const T& s)
{
    runKernel(0, v.size, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            v.data[i] = static_cast<T>(v.data[i] / s);
    });
}

// The caller has checked that w has v's size.
template <typename T>
void addKernel(VectorView<T> v, VectorView<const T> w)
{
    runKernel(0, v.size, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            v.data[i] = static_cast<T>(v.data[i] + w.data[i]);
    });
}

template <typename T>
void subtractKernel(VectorView<T> v, VectorView<const T> w)
{
    runKernel(0, v.size, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            v.data[i] = static_cast<T>(v.data[i] - w.data[i]);
    });
}

// v[i] = s · w[i] + v[i], the scalar the left factor.
template <typename T>
void addScaledKernel(VectorView<T> v, VectorView<const T> w, const T& s)
{
    runKernel(0, v.size, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            v.data[i] = static_cast<T>(s * w.data[i] + v.data[i]);
    });
}

// The whole storage, padding included, set to one value.
template <typename T>
void fillKernel(VectorView<T> v, const T& value)
{
    runKernel(0, v.size, [&](const Block& b) { std::fill(v.data + b.begin, v.data + b.end, value); });
}

// Every voxel of the slab set to the colour.
void colourFillKernel(const ByteImageView& image, unsigned char colour);

// Voxels of the slab that have the colour.
std::uint64_t colourVoxelCountKernel(const ByteImageView& image, unsigned char colour);

// The reductions of one component of a law's internal variables over the
// voxels whose colour is in `colours`, partitioned over columns. The
// accessors are the container's: weightedValue(i, j, k) is the voxel's
// quadrature-weighted value, fraction(i, j, k) the share of the law's colour,
// minimumOverPoints / maximumOverPoints the extremes over the voxel's points.
struct WeightedAverageSums
{
    double weightSum = 0.0;
    double weightedSum = 0.0;
};

template <typename Colours>
bool containsColour(const Colours& colours, unsigned char c)
{
    return std::find(colours.begin(), colours.end(), c) != colours.end();
}

namespace detail {
template <bool Minimum, typename Colours, typename Extreme>
double internalVariablesExtremeKernel(const ByteImageView& image, const Colours& colours, Extreme&& extreme)
{
    const double start = Minimum ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    IndexPartials<double> partials(0, image.columns, start);
    runKernel(0, image.columns, [&](const Block& b) {
        for (std::uint64_t k = b.begin; k < b.end; ++k) {
            double r = start;
            for (std::uint64_t j = 0; j < image.rows; ++j)
                for (std::uint64_t i = image.sliceBegin; i < image.sliceEnd; ++i) {
                    if (!containsColour(colours, image.at(i, j, k)))
                        continue;
                    const double v = extreme(i, j, k);
                    // A NaN compares neither smaller nor larger: it changes nothing.
                    if (Minimum ? v < r : v > r)
                        r = v;
                }
            partials[k] = r;
        }
    });
    double r = start;
    for (std::uint64_t k = 0; k < image.columns; ++k)
        if (Minimum ? partials[k] < r : partials[k] > r)
            r = partials[k];
    return r;
}
}  // namespace detail

namespace kernels {

// The element kernels under the names of the containers that start them.
struct Vector
{
    template <typename T>
    static void scaleKernel(VectorView<T> v, const T& s)
    {
        fft::scaleKernel(v, s);
    }
    template <typename T>
    static void divideKernel(VectorView<T> v, const T& s)
    {
        fft::divideKernel(v, s);
    }
    template <typename T>
    static void addKernel(VectorView<T> v, VectorView<const T> w)
    {
        fft::addKernel(v, w);
    }
    template <typename T>
    static void subtractKernel(VectorView<T> v, VectorView<const T> w)
    {
        fft::subtractKernel(v, w);
    }
    template <typename T>
    static void addScaledKernel(VectorView<T> v, VectorView<const T> w, const T& s)
    {
        fft::addScaledKernel(v, w, s);
    }
};

struct ColorImage
{
    static void fillKernel(const ByteImageView& image, unsigned char colour) { colourFillKernel(image, colour); }
    static std::uint64_t colourVoxelCountKernel(const ByteImageView& image, unsigned char colour)
    {
        return fft::colourVoxelCountKernel(image, colour);
    }
};

// The kernels the internal variables of a law run for their statistics.
struct InternalVariables
{
    template <typename Colours, typename Value, typename Fraction>
    static WeightedAverageSums weightedAverageKernel(const ByteImageView& realVoxelImage, const Colours& colours,
                                                     Value&& weightedValue, Fraction&& fraction)
    {
        IndexPartials<std::array<double, 2>> partials(0, realVoxelImage.columns, {0.0, 0.0});
        runKernel(0, realVoxelImage.columns, [&](const Block& b) {
            for (std::uint64_t k = b.begin; k < b.end; ++k) {
                std::array<double, 2> s{0.0, 0.0};
                for (std::uint64_t j = 0; j < realVoxelImage.rows; ++j)
                    for (std::uint64_t i = realVoxelImage.sliceBegin; i < realVoxelImage.sliceEnd; ++i) {
                        if (!containsColour(colours, realVoxelImage.at(i, j, k)))
                            continue;
                        const double g = weightedValue(i, j, k);
                        const double w = fraction(i, j, k);
                        s[0] += w * g;
                        s[1] += w;
                    }
                partials[k] = s;
            }
        });
        WeightedAverageSums result;
        // std::array has no +=: add the columns in order by hand.
        for (std::uint64_t k = 0; k < realVoxelImage.columns; ++k) {
            result.weightedSum += partials[k][0];
            result.weightSum += partials[k][1];
        }
        return result;
    }

    // +∞ when no voxel carries the variables: the caller's start value stands.
    template <typename Colours, typename Extreme>
    static double minimumKernel(const ByteImageView& image, const Colours& colours, Extreme&& minimumOverPoints)
    {
        return fft::detail::internalVariablesExtremeKernel<true>(image, colours, minimumOverPoints);
    }

    // −∞ when no voxel carries the variables.
    template <typename Colours, typename Extreme>
    static double maximumKernel(const ByteImageView& image, const Colours& colours, Extreme&& maximumOverPoints)
    {
        return fft::detail::internalVariablesExtremeKernel<false>(image, colours, maximumOverPoints);
    }
};

}  // namespace kernels

}  // namespace tessaro::fft
