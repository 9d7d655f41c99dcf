/*
 * Derives grey value thresholds from the image histogram, either by an exhaustive Otsu search over
 * all threshold tuples or by weighted k-means clustering. The Otsu path shifts the histogram by
 * one, builds running sums from it and lets a recursive search score the tuples. The k-means path
 * turns the occupied grey values into weighted points, clusters them and puts a threshold between
 * neighbouring clusters. Both read the histogram of GrayValueImage and report unsuitable input
 * through zeros or an empty list. Two small functions translate between mode numbers and their
 * names.
 */
#include "modules/imageprocessing/AutomaticThresholds.h"

#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/ThresholdMode.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// The position of a name is its mode number, so the order must not change. Both conversion
// functions repeat the number of entries as a literal bound.
const char* const kThresholdModeNames[] = {"FixedThreshold", "OTSU", "KMeans", "Hysteresis", "Phansalkar", "NONE"};

// The first threshold runs outermost, each from one above the previous one;
// `bounds` are the exclusive upper bounds. The first strict maximum wins.
struct OtsuSearch
{
    const OtsuTables& t;
    int last;  // L - 1
    // One entry for each threshold; its size sets the depth of the recursion.
    std::vector<int> bounds;
    bool withProgress;
    std::vector<int> tuple;
    std::vector<int> best;
    // A tuple has to score above zero to be taken. If none does, best keeps the zeros it was
    // filled with.
    double bestScore = 0.0;

    double score() const
    {
        // Second class first, then the first, then the rest in order.
        const int n = int(tuple.size());
        // A class runs from one above the previous threshold up to its own: thresholds 10 and 20
        // with last = 255 give 1..10, 11..20 and 21..255. The order of the additions affects the
        // rounding, and with it which of two nearly equal tuples passes the strict comparison in
        // descend().
        double sum = t.classScore(tuple[0] + 1, n > 1 ? tuple[1] : last);
        sum += t.classScore(1, tuple[0]);
        for (int c = 1; c < n; ++c)
            sum += t.classScore(tuple[c] + 1, c + 1 < n ? tuple[c + 1] : last);
        return sum;
    }

    // Fixes one threshold for each level and scores the tuple at the deepest one. The call relies
    // on tuple and best having been sized like bounds beforehand.
    void descend(int level)
    {
        // Starts at 1 because index 0 of the tables is an empty slot. On deeper levels a previous
        // threshold of 4 makes this one start at 5, so the tuples are strictly ascending.
        const int first = level == 0 ? 1 : tuple[level - 1] + 1;
        std::int64_t counter = 0;
        for (int i = first; i < bounds[level]; ++i) {
            if (level == 0 && withProgress) {
                advanceProgress(counter);
                // After a cancel the remaining outermost values are passed over without scoring.
                // The search still ends normally, with the best tuple found so far.
                if (isProgressCancelled())
                    continue;
            }
            tuple[level] = i;
            if (level + 1 < int(bounds.size())) {
                descend(level + 1);
                continue;
            }
            const double v = score();
            if (v > bestScore) {
                bestScore = v;
                best = tuple;
            }
        }
    }
};

// The cluster whose centre is strictly nearest; a NaN centre never wins.
int nearestCluster(const KMeansPoint& p, const std::vector<KMeansCluster>& clusters)
{
    double best = std::numeric_limits<double>::infinity();
    // If no centre wins, the point stays in its present cluster. Equal distances go to the lower
    // cluster number.
    int result = p.cluster;
    for (int c = 0; c < int(clusters.size()); ++c) {
        const double d = (clusters[c].centre - p.grey) * (clusters[c].centre - p.grey);
        if (d < best) {
            best = d;
            result = c;
        }
    }
    return result;
}

// Evenly spaced points as the initial centres, then every point to its
// nearest centre.
void kMeansInitialise(std::vector<KMeansPoint>& points, std::vector<KMeansCluster>& clusters)
{
    const int m = int(points.size());
    const int k = int(clusters.size());
    // With 10 points and 3 clusters the step is 2.5, and the positions 1.5, 4 and 6.5 round to the
    // points 2, 4 and 7.
    const double step = double(m) / double(k + 1);
    for (int j = 1; j * step < m - step / 2.0 && j <= k; ++j) {
        const long index = std::lround(j * step - 1.0);
        // The clamp matters for tiny inputs: one point and one cluster give 0.5 - 1 = -0.5, which
        // rounds to -1.
        clusters[j - 1].centre = points[std::size_t(std::clamp(index, 0L, long(m - 1)))].grey;
    }
    for (auto& p : points)
        p.cluster = nearestCluster(p, clusters);
}

// Weighted Lloyd passes until at most M / 1024 points move in a pass.
std::vector<KMeansCluster> kMeansIterate(std::vector<KMeansPoint>& points, int k)
{
    std::vector<KMeansCluster> clusters(static_cast<std::size_t>(k));
    kMeansInitialise(points, clusters);
    const int m = int(points.size());
    std::vector<double> sums(static_cast<std::size_t>(k));
    int changes = 0;
    do {
        for (int c = 0; c < k; ++c) {
            clusters[c].weight = 0;
            sums[c] = 0.0;
        }
        for (const auto& p : points) {
            clusters[p.cluster].weight = std::int64_t(double(clusters[p.cluster].weight) + p.weight);
            sums[p.cluster] += p.grey * p.weight;
        }
        // A cluster that lost all its points gets a NaN centre. It can then win no point back and
        // stays empty, which sortedClusterRanges() later reports.
        for (int c = 0; c < k; ++c)
            clusters[c].centre = clusters[c].weight != 0 ? sums[c] / double(clusters[c].weight)
                                                         : std::numeric_limits<double>::quiet_NaN();
        changes = 0;
        for (auto& p : points) {
            const int c = nearestCluster(p, clusters);
            if (c != p.cluster) {
                p.cluster = c;
                ++changes;
            }
        }
    } while (changes > m / 1024);
    return clusters;
}

// Smallest and largest grey value of the points of cluster i; false for a
// cluster without points, which has no range.
bool clusterGreyRange(const std::vector<KMeansPoint>& points, int i, std::pair<std::int32_t, std::int32_t>& range)
{
    // The first matching point sets both ends of the range, so no artificial start value can leak
    // into it.
    bool found = false;
    for (const auto& p : points) {
        if (p.cluster != i)
            continue;
        const auto g = std::int32_t(p.grey);
        range = found ? std::make_pair(std::min(range.first, g), std::max(range.second, g)) : std::make_pair(g, g);
        found = true;
    }
    return found;
}

// The k ranges by ascending smallest value; false when a cluster is empty.
bool sortedClusterRanges(const std::vector<KMeansPoint>& points, int k,
                         std::vector<std::pair<std::int32_t, std::int32_t>>& ranges)
{
    // On failure the list is left partly filled and must not be used.
    ranges.assign(static_cast<std::size_t>(k), {0, 0});
    for (int i = 0; i < k; ++i)
        if (!clusterGreyRange(points, i, ranges[i]))
            return false;
    // Cluster numbers say nothing about brightness once the iteration has moved the centres, so
    // the ranges are put in order before neighbours are compared.
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

}  // namespace

// The comparison is case-sensitive and has to match the whole name.
int thresholdModeFromName(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kThresholdModeNames[i]))
            return i;
    return UnknownThresholdMode;
}

QString thresholdModeName(int mode)
{
    // A number outside the table gives a null string instead of reading past its end.
    if (mode < 0 || mode > 5)
        return QString();
    return QString::fromLatin1(kThresholdModeNames[mode]);
}

OtsuTables OtsuTables::build(const std::vector<double>& extendedCounts)
{
    OtsuTables t;
    const std::size_t n = extendedCounts.size();
    // Slot 0 stays zero in all four tables. The total of a range a..b is then P[b] - P[a - 1],
    // also for a = 1. Counts {0, 2, 3} give P = {0, 2, 5} and S = {0, 2, 8}.
    t.count.assign(n, 0.0);
    t.weighted.assign(n, 0.0);
    t.P.assign(n, 0.0);
    t.S.assign(n, 0.0);
    for (std::size_t k = 1; k < n; ++k) {
        t.count[k] = extendedCounts[k];
        t.weighted[k] = double(k) * t.count[k];
        t.P[k] = t.P[k - 1] + t.count[k];
        t.S[k] = t.S[k - 1] + t.weighted[k];
    }
    return t;
}

// Returns one threshold fewer than there are classes, ascending when the search finds a tuple.
// Fewer than two classes give an empty list.
std::vector<double> multiOtsuThresholds(int classCount)
{
    const int c = classCount;
    if (c < 2)
        return {};
    std::vector<double> result(std::size_t(c - 1), 0.0);
    const bool wide = GrayValueImage::is16Bit();
    // More than five classes, or more than three on 16-bit data, yield zeros without a search,
    // whose loops nest one level deeper for each further class.
    if (c > 5 || (c > 3 && wide))
        return result;
    if (c == 2)
        return {double(GrayValueImage::otsuThreshold())};

    const std::vector<GrayValueImage::HistogramEntry> h = GrayValueImage::histogram();
    std::vector<double> extended(h.size() + 1, 0.0);
    // Histogram entry i moves to index i + 1, which keeps slot 0 free for the running sums.
    for (std::size_t i = 0; i < h.size(); ++i)
        extended[i + 1] = h[i].second;
    const int L = int(extended.size());
    const OtsuTables tables = OtsuTables::build(extended);

    // The search holds a reference to the tables, so they must live as long as it does. The bounds
    // and tuples are filled in below, before descend() is called.
    OtsuSearch search{tables, L - 1, {}, false, {}, {}, 0.0};
    // The bounds are exclusive. With L = 257, five classes get 252, 253, 254 and 255, so the last
    // threshold is at most 254 and leaves 255 and 256 to the last class. If L is too small for a
    // loop to run, no tuple is scored.
    if (c == 3)
        search.bounds = {L - 3, L - 4};
    else if (c == 4)
        search.bounds = {L - 4, L - 3, L - 2};
    else
        search.bounds = {L - 5, L - 4, L - 3, L - 2};
    search.tuple.assign(search.bounds.size(), 0);
    search.best.assign(search.bounds.size(), 0);

    // Held until the function returns, so the progress spans the whole search. Four classes, and
    // three on data that is not 16-bit, run without it and do not ask for a cancel.
    std::unique_ptr<ProgressScope> scope;
    if (c == 5)
        scope = std::make_unique<ProgressScope>(QStringLiteral("Calculate OTSU"), L - 7);
    else if (c == 3 && wide)
        scope = std::make_unique<ProgressScope>(QStringLiteral("Calculate OTSU"), L - 5);
    search.withProgress = scope != nullptr;
    search.descend(0);
    // Extended index back to grey value; -1 everywhere when nothing scored.
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = double(search.best[i] - 1);
    return result;
}

// Returns one threshold fewer than there are classes. They stay zero if there are too few grey
// values or a cluster ends up empty.
KMeansResult kMeansThresholds(int classCount)
{
    const int k = classCount;
    KMeansResult result;
    if (k < 1)
        return result;
    result.thresholds.assign(std::size_t(k - 1), 0.0);
    const std::vector<GrayValueImage::HistogramEntry> h = GrayValueImage::histogram();
    if (int(h.size()) < k)
        return result;
    std::vector<KMeansPoint> points;
    // Grey values that do not occur are dropped, so each point has a positive weight. The number
    // of points is therefore compared with k once more below.
    for (const auto& [grey, count] : h)
        if (count > 0.0)
            points.push_back(KMeansPoint{0, grey, count});
    const int m = int(points.size());
    if (m < k)
        return result;

    // The points carry their final clusters; the centres are not needed.
    kMeansIterate(points, k);
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    if (!sortedClusterRanges(points, k, ranges))
        return result;
    // The threshold is the midpoint of the gap between two neighbouring ranges, in integer
    // arithmetic: 10..40 and 51..90 give (51 + 40) / 2 = 45.
    for (int i = 0; i + 1 < k; ++i)
        result.thresholds[i] = double((ranges[i + 1].first + ranges[i].second) / 2);
    return result;
}

}  // namespace tessaro
