// The histogram part of GrayValueImage: counts, display statistics, Otsu.
#include "modules/imageprocessing/GrayValueImage.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "modules/imageprocessing/GrayValueImageState.h"

#include <omp.h>

namespace tessaro {

using imagestore::state;

namespace {

// Counts one slice of a grid into counts and returns the slice's grey sum.
template <typename T>
double countSlice(const T* data, std::int64_t sliceSize, std::vector<std::uint64_t>& counts)
{
    double sum = 0.0;
    for (std::int64_t i = 0; i < sliceSize; ++i) {
        const T g = data[i];
        // The grey value is the index itself, so counts needs one entry for each value T can hold.
        ++counts[g];
        sum += g;
    }
    return sum;
}

}  // namespace

bool GrayValueImage::computeHistogram(bool withStatistics)
{
    auto& s = state();
    const bool wide = s.current.is16Bit;
    const int nx = s.current.nx(), ny = s.current.ny(), nz = s.current.nz();
    // Widening the first factor keeps the product in 64 bits: 2048 cubed is 2^33, too large for a
    // 32-bit int.
    const std::int64_t n = std::int64_t(nx) * ny * nz;
    const unsigned int maxGrey = wide ? 65535u : 255u;
    logDebug("Histogram length: %u\n", maxGrey);
    s.histogram.assign(maxGrey + 1, HistogramEntry{0.0, 0.0});
    for (unsigned int i = 0; i <= maxGrey; ++i)
        s.histogram[i].first = i;

    const std::int64_t sliceSize = std::int64_t(nx) * ny;
    const unsigned char* data8 = wide ? nullptr : s.current.grid8->data();
    const unsigned short* data16 = wide ? s.current.grid16->data() : nullptr;
    double greySum = 0.0;
    bool cancelled = false;
    {
        ParallelProgress progress(QStringLiteral("Calculate Histogram"), nz);
        logDebug("Calculate histogram...");
        std::vector<HistogramEntry>& histogram = s.histogram;
#pragma omp parallel reduction(+ : greySum)
        {
            // Counts are whole numbers, so the merge order does not change them.
            std::vector<std::uint64_t> counts(maxGrey + 1, 0);
#pragma omp for schedule(dynamic, 1)
            for (int z = 0; z < nz; ++z) {
                progress.tick();
                // An OpenMP loop cannot be left with break, so after a cancel the remaining
                // iterations run through without counting.
                if (progress.cancelled)
                    continue;
                const std::int64_t offset = sliceSize * z;
                greySum += wide ? countSlice(data16 + offset, sliceSize, counts)
                                : countSlice(data8 + offset, sliceSize, counts);
            }
            // Each thread reaches this merge only after the barrier that ends the slice loop, and
            // adds its private counts to the shared histogram. Skipping empty entries saves atomic
            // additions.
            for (unsigned int g = 0; g <= maxGrey; ++g) {
                if (counts[g] == 0)
                    continue;
                const double c = double(counts[g]);
#pragma omp atomic
                histogram[g].second += c;
            }
        }
        cancelled = progress.cancelled;
    }
    s.meanGrayValue = n > 0 ? greySum / double(n) : 0.0;
    logDebug("... done.\n");

    if (withStatistics) {
        s.grayRange = {0.0, 0.0};
        double countHigh = 0.0;
        // The integer division drops the fraction: 2500000 voxels give t = 2, so a grey value
        // needs at least 3 voxels to count as occupied. Below a million voxels t is 0 and a single
        // voxel is enough.
        const double t = double(n / 1000000);
        for (const auto& [grey, count] : s.histogram) {
            // Grey values ascend, so the last hit leaves the largest occupied one as the upper
            // end. The lower end stays 0.
            if (count > t)
                s.grayRange.second = grey;
            if (count > countHigh)
                countHigh = count;
        }
        // Looks for the smallest count below the upper grey value, empty entries included. When
        // nothing is smaller than the maximum, as with a single occupied grey value at 0, the low
        // end becomes 0 so that the range does not collapse.
        double countLow = countHigh;
        for (const auto& [grey, count] : s.histogram)
            if (grey < s.grayRange.second && count < countLow)
                countLow = count;
        if (countLow == countHigh)
            countLow = 0.0;
        s.countRange = {countLow, countHigh};
        logDebug("Histogram: gray   = (%le, %le)\n", 0.0, s.grayRange.second);
        logDebug("           number = (%le, %le)\n", s.countRange.first, s.countRange.second);
    }
    return !cancelled;
}

double GrayValueImage::fractionAbove(double threshold)
{
    const auto& s = state();
    if (s.histogram.empty())
        return 0.0;
    double above = 0.0;
    for (const auto& [grey, count] : s.histogram)
        if (grey > threshold)
            above += count;
    // The divisor comes from the current image, so the share is right only while the histogram
    // belongs to that image.
    const double n = double(std::int64_t(nx()) * ny() * nz());
    return n > 0.0 ? above / n : 0.0;
}

// Tries each grey value as the last one of the lower class, keeping running sums so that one pass
// is enough. With 2 voxels at grey 0 and 2 at grey 2, i = 0 scores 2 * 2 * (0 - 2)^2 = 16; i = 1
// only ties, so the result is 0. An image of one grey value also yields 0.
unsigned int GrayValueImage::otsuThreshold()
{
    const std::vector<HistogramEntry> h = state().histogram;
    const double n = double(std::int64_t(nx()) * ny() * nz());
    double sumAll = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i)
        sumAll += double(i) * h[i].second;
    double wB = 0.0, sB = 0.0, best = 0.0;
    unsigned int threshold = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        wB += h[i].second;
        if (wB == 0.0)
            continue;
        const double wF = n - wB;
        // The upper class is empty from here on, and its mean would divide by zero.
        if (wF == 0.0)
            break;
        sB += double(i) * h[i].second;
        const double mB = sB / wB;
        const double mF = (sumAll - sB) / wF;
        const double v = wB * wF * (mB - mF) * (mB - mF);
        if (v > best) {
            best = v;
            threshold = static_cast<unsigned int>(i);
        }
    }
    return threshold;
}

}  // namespace tessaro
