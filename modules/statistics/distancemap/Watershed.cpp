/*
 * Floods a height grid from seed labels, working in place on the caller's label grid. The run
 * checks extents and seeds, lowers a threshold level by level while fronts of voxels spread the
 * basins, and then hands everything undecided to a voting step that fills it from the basins
 * around. The label grid carries the state from one step to the next: voxels still free are turned
 * into interface voxels before the vote, which changes no others. A seed voxel keeps its label
 * throughout, because only free voxels are offered to basins.
 */
#include "modules/statistics/distancemap/Watershed.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/grid/VG32.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tessaro {

namespace {

constexpr unsigned int kInterface = 2;
constexpr unsigned int kFirstBasin = 3;

}  // namespace

// The heights are pointed to, not copied, so the map must outlive this object. maximum sets the
// starting level; if it is below the real maximum of the map, the higher voxels simply qualify at
// the first level.
Watershed::Watershed(const unsigned int* heights, int nx, int ny, int nz, const std::array<bool, 3>& periodic,
                     int maximum, int labelCount)
    : m_heights(heights), m_maximum(maximum), m_labelCount(labelCount), m_periodic(periodic), m_nx(nx), m_ny(ny),
      m_nz(nz)
{
}

std::vector<std::array<int, 3>> Watershed::axisNeighbours(int axis) const
{
    const int n = axis == 0 ? m_nx : axis == 1 ? m_ny : m_nz;
    const bool periodic = m_periodic[static_cast<std::size_t>(axis)];
    std::vector<std::array<int, 3>> table(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        for (int o = -1; o <= 1; ++o) {
            int w = c + o;
            if (periodic) {
                if (w < 0)
                    w += n;
                if (w > n - 1)
                    w -= n;
            }
            // On a periodic axis of 2 voxels, c = 0 gives 1, 0, 1. The flood ignores such a
            // repeat, whereas the vote counts that neighbour twice.
            table[static_cast<std::size_t>(c)][static_cast<std::size_t>(o + 1)] = w >= 0 && w < n ? w : -1;
        }
    return table;
}

bool Watershed::run(VG32& labels, QString& message, bool cancellable)
{
    if (labels.nx() != m_nx || labels.ny() != m_ny || labels.nz() != m_nz)
        throw std::invalid_argument("Watershed::run - label grid of " + std::to_string(labels.nx()) + " x " +
                                    std::to_string(labels.ny()) + " x " + std::to_string(labels.nz()) +
                                    ", expected the map's " + std::to_string(m_nx) + " x " + std::to_string(m_ny) +
                                    " x " + std::to_string(m_nz));
    unsigned int* label = labels.data();
    const std::int64_t nx = m_nx, ny = m_ny, nz = m_nz;
    auto index = [&](std::int64_t x, std::int64_t y, std::int64_t z) { return (z * ny + y) * nx + x; };
    const auto xn = axisNeighbours(0), yn = axisNeighbours(1), zn = axisNeighbours(2);

    std::vector<Voxel> seeds;
    for (std::int32_t z = 0; z < m_nz; ++z)
        for (std::int32_t y = 0; y < m_ny; ++y)
            for (std::int32_t x = 0; x < m_nx; ++x) {
                const unsigned int l = label[index(x, y, z)];
                if (l >= kFirstBasin) {
                    // A label minus 3 is the index into the buckets, so one too large would reach
                    // past their end. With labelCount = 2 the valid seeds are 3 and 4. The check
                    // throws before any label has been changed.
                    if (l - kFirstBasin >= static_cast<unsigned int>(m_labelCount))
                        throw std::invalid_argument("Watershed::run - seed label " + std::to_string(l) + " at " +
                                                    std::to_string(x) + ", " + std::to_string(y) + ", " +
                                                    std::to_string(z) + ", expected 3 to " +
                                                    std::to_string(m_labelCount + 2));
                    seeds.push_back({x, y, z});
                }
            }
    std::vector<Voxel> front = seeds;
    std::vector<Voxel> gained;
    std::vector<std::vector<Voxel>> buckets(static_cast<std::size_t>(std::max(m_labelCount, 0)));

    // The root is cut to a whole number: a maximum of 40 gives 6, and the thresholds run 36, 25,
    // 16, 9, 4, 1, 0. At the last one height no longer keeps a voxel out.
    const long levels = static_cast<long>(std::sqrt(static_cast<double>(std::max(m_maximum, 0))));
    const ProgressScope progress(QStringLiteral("Watershed"), levels);
    for (long d = levels; d >= 0; --d) {
        ProgressData::instance().setValue(levels - d);
        logDebug("Max-Distance: %ld, Distance: %ld\n", levels, d);
        if (cancellable && ProgressData::instance().isCancelled()) {
            message = QStringLiteral("Cancelled!");
            return false;
        }
        const auto threshold = static_cast<unsigned int>(d * d);
        // Collects the starting front of the next level: the seeds plus what this level adds.
        // Voxels added at earlier levels are not scanned again.
        gained = seeds;
        // Passes repeat until one changes nothing. A change turns a free voxel into a basin voxel
        // or a basin voxel into an interface one, never back, so the loop must end.
        for (bool changed = true; changed;) {
            for (std::vector<Voxel>& bucket : buckets)
                bucket.clear();
            for (const Voxel& p : front) {
                const unsigned int l = label[index(p.x, p.y, p.z)];
                // A voxel queued by one basin may have become an interface voxel later in the same
                // pass, and then stands in the front twice. It spreads nothing.
                if (l < kFirstBasin)
                    continue;
                std::vector<Voxel>& bucket = buckets[l - kFirstBasin];
                const auto& xs = xn[static_cast<std::size_t>(p.x)];
                const auto& ys = yn[static_cast<std::size_t>(p.y)];
                const auto& zs = zn[static_cast<std::size_t>(p.z)];
                for (int i : xs)
                    for (int j : ys)
                        for (int k : zs) {
                            if (i < 0 || j < 0 || k < 0 || (i == p.x && j == p.y && k == p.z))
                                continue;
                            const std::int64_t q = index(i, j, k);
                            // Labels are only read while the front is scanned and are written
                            // afterwards, bucket by bucket, so the order of the voxels within the
                            // front does not decide who gets a voxel.
                            if (label[q] == 0 && m_heights[q] >= threshold)
                                bucket.push_back({i, j, k});
                        }
            }
            front.clear();
            changed = false;
            for (std::size_t b = 0; b < buckets.size(); ++b) {
                const auto own = static_cast<unsigned int>(b) + kFirstBasin;
                for (const Voxel& q : buckets[b]) {
                    unsigned int& l = label[index(q.x, q.y, q.z)];
                    // A voxel in the buckets of basins 0 and 1 becomes 3, then 2. A third basin
                    // finds 2 and leaves it; a basin that listed the voxel twice finds its own
                    // label the second time. Both cases end in the continue, which keeps them from
                    // being queued again.
                    if (l == 0)
                        l = own;
                    else if (l >= kFirstBasin && l != own)
                        l = kInterface;  // another basin took it earlier in this pass
                    else
                        continue;
                    front.push_back(q);
                    gained.push_back(q);
                    changed = true;
                }
            }
        }
        front.swap(gained);
    }

    const std::int64_t total = nx * ny * nz;
    // Whatever the fronts did not take joins the vote as well; voxels labelled 1 stay as they are.
    for (std::int64_t i = 0; i < total; ++i)
        if (label[i] == 0)
            label[i] = kInterface;
    logDebug("Handle interface voxels.\n");
    handleInterfaceVoxels(labels);
    return true;
}

// Each sweep decides all interface voxels from the labels as they stood at its start and writes
// the decisions only afterwards. Basins therefore advance by one layer of voxels per sweep,
// whatever the scan direction.
void Watershed::handleInterfaceVoxels(VG32& labels)
{
    unsigned int* label = labels.data();
    const std::int64_t nx = m_nx, ny = m_ny;
    auto index = [&](std::int64_t x, std::int64_t y, std::int64_t z) { return (z * ny + y) * nx + x; };
    const auto xn = axisNeighbours(0), yn = axisNeighbours(1), zn = axisNeighbours(2);

    struct Decision
    {
        std::int64_t at;
        unsigned int label;
    };
    std::vector<Decision> decisions;
    std::vector<std::pair<unsigned int, int>> weights;  // label, weight; in order of first appearance
    std::size_t previous = 0;
    for (bool first = true;; first = false) {
        decisions.clear();
        for (std::int32_t z = 0; z < m_nz; ++z)
            for (std::int32_t y = 0; y < m_ny; ++y)
                for (std::int32_t x = 0; x < m_nx; ++x) {
                    const std::int64_t here = index(x, y, z);
                    if (label[here] != kInterface)
                        continue;
                    weights.clear();
                    for (int i : xn[static_cast<std::size_t>(x)])
                        for (int j : yn[static_cast<std::size_t>(y)])
                            for (int k : zn[static_cast<std::size_t>(z)]) {
                                if (i < 0 || j < 0 || k < 0 || (i == x && j == y && k == z))
                                    continue;
                                const unsigned int l = label[index(i, j, k)];
                                if (l < kFirstBasin)
                                    continue;
                                const int same = (i == x) + (j == y) + (k == z);
                                // The weights add up per basin: one face (100) beats nine edges
                                // and eight corners (98), but eleven edges (110) beat one face.
                                const int w = same == 2 ? 100 : same == 1 ? 10 : 1;
                                auto it = std::find_if(weights.begin(), weights.end(),
                                                       [l](const auto& e) { return e.first == l; });
                                if (it == weights.end())
                                    weights.push_back({l, w});
                                else
                                    it->second += w;
                            }
                    // Without a basin next to it the voxel stays an interface voxel, and a later
                    // sweep may reach it.
                    unsigned int decision = kInterface;
                    if (!weights.empty()) {
                        int best = 0;
                        for (const auto& e : weights)
                            best = std::max(best, e.second);
                        std::vector<unsigned int> candidates;
                        for (const auto& e : weights)
                            if (e.second == best)
                                candidates.push_back(e.first);
                        // The upper argument is the last index, so two tied basins give
                        // randomInt(0, 1) and a clear winner gives randomInt(0, 0).
                        decision = candidates[static_cast<std::size_t>(
                            randomInt(0, static_cast<int>(candidates.size()) - 1))];
                    }
                    decisions.push_back({here, decision});
                }
        // No progress since the last sweep: what is left is out of every
        // basin's reach and becomes free again.
        const bool last = !first && decisions.size() == previous;
        // Sweep sizes of 10, 6, 6 mean that the second sweep placed nothing, so the third cannot
        // either. None of its decisions names a basin, and overwriting them with 0 loses nothing.
        if (last)
            for (Decision& d : decisions)
                d.label = 0;
        for (const Decision& d : decisions)
            label[d.at] = d.label;
        if (decisions.empty() || last)
            break;
        previous = decisions.size();
    }
}

}  // namespace tessaro
