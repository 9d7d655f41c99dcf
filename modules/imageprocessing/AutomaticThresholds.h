#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

// Thresholds found from the histogram last computed by
// GrayValueImage::computeHistogram. A voxel at most the first threshold is in
// the first class, above it and at most the second in the second, and so on.

// Running sums over the histogram with one empty entry in front, so that
// extended index k stands for grey value k - 1.
struct OtsuTables
{
    std::vector<double> count;
    std::vector<double> weighted;
    std::vector<double> P;
    std::vector<double> S;

    static OtsuTables build(const std::vector<double>& extendedCounts);
    // (S[v] - S[u-1])^2 / (P[v] - P[u-1]); 0 for an empty or one-index class.
    double classScore(int u, int v) const
    {
        if (u < 1 || u >= v)
            return 0.0;
        const double p = P[v] - P[u - 1];
        if (p == 0.0)
            return 0.0;
        const double s = S[v] - S[u - 1];
        return s * s / p;
    }
};

// classCount - 1 thresholds of the exhaustive multi-level Otsu search; zeros
// for more than 5 classes, or more than 3 on a 16-bit image. A cancel (only
// where a progress level is open: 5 classes, or 3 on 16 bit) stops the search
// with the best tuple found so far; the caller sees it through
// isProgressCancelled().
std::vector<double> multiOtsuThresholds(int classCount);

struct KMeansPoint
{
    std::int32_t cluster = 0;
    double grey = 0.0;
    double weight = 0.0;
};

struct KMeansCluster
{
    // 64 bits: one cluster may hold more than 2^31 voxels.
    std::int64_t weight = 0;
    double centre = 0.0;
};

struct KMeansResult
{
    std::vector<double> thresholds;
    // Always returned empty.
    std::vector<KMeansCluster> clusters;
    std::vector<KMeansPoint> points;
};

// Weighted k-means over the non-empty grey values; k - 1 zeros when there are
// fewer than k of them or a cluster ends without points.
KMeansResult kMeansThresholds(int classCount);

}  // namespace tessaro
