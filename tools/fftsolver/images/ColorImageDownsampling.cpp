/*
 * Shrinks an image of voxel colours to a coarser grid by letting the fine voxels under each coarse
 * voxel choose its colour. Both public entry points run one shared routine, which fixes the coarse
 * grid, fills this process's x slab of the result and prints the colour shares before and after.
 * One mode takes the plain majority; the other lets the surrounding blocks vote wherever a block
 * is mixed. That second mode depends on the X, Y, Z fill order, because it reads results already
 * written.
 */
#include "tools/fftsolver/images/ColorImage.h"

#include "tools/fftsolver/images/RationalRounding.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <iostream>
#include <map>

namespace tessaro::fft {

namespace {

using Ratio = boost::rational<std::uint64_t>;

// The fine index range [first, end) that coarse index X covers along an axis:
// a fine voxel cut by a coarse boundary belongs to the blocks on both sides.
struct AxisBlocks
{
    // Fine voxels per coarse voxel as an exact fraction. With 10 fine voxels and ratio 5/2, block
    // 0 covers [0, 3) and block 1 covers [2, 5), so voxel 2 counts in both.
    Ratio ratio;
    std::uint64_t fineExtent;
    std::uint64_t first(std::uint64_t X) const { return detail::floorTimes(ratio, X); }
    std::uint64_t end(std::uint64_t X) const { return std::min(detail::ceilTimes(ratio, X + 1), fineExtent); }
};

}  // namespace

template <class T>
ColorImage<T> ColorImage<T>::downsample(Ratio fx, Ratio fy, Ratio fz) const
{
    return downsampleBy({fx, fy, fz}, false);
}

template <class T>
ColorImage<T> ColorImage<T>::downsampleSophisticated(Ratio fx, Ratio fy, Ratio fz) const
{
    return downsampleBy({fx, fy, fz}, true);
}

template <class T>
ColorImage<T> ColorImage<T>::downsampleBy(const std::array<Ratio, 3>& factors, bool neighbourhood) const
{
    const std::array<std::uint64_t, 3> n{m_globalExtentX, m_globalExtentY, m_globalExtentZ};
    std::array<std::uint64_t, 3> coarse{};
    std::array<AxisBlocks, 3> axes;
    for (int a = 0; a < 3; ++a) {
        const Ratio& f = factors[a];
        // ceil(n / f) = ceil(n q / p) for f = p / q.
        coarse[a] = detail::ceilTimes(Ratio(f.denominator(), f.numerator()), n[a]);
        // The coarse extent is rounded up, so the ratio used is n / coarse and not the factor
        // itself: n = 10 and f = 3 give 4 coarse voxels of 5/2 fine ones, and the last block ends
        // exactly at 10.
        axes[a] = AxisBlocks{Ratio(n[a], coarse[a]), n[a]};
    }

    ColorImage result(neighbourhood ? "DownsamplingImageSophisticated" : "DownsamplingImage");
    result.m_specialColor = m_specialColor;
    for (int a = 0; a < 3; ++a) {
        const Ratio& r = axes[a].ratio;
        // Scaling by the true ratio keeps the physical size: 4 voxels of 2.5 lengths span the same
        // 10 lengths as before.
        result.m_resolution[a] = double(r.numerator()) / double(r.denominator()) * m_resolution[a];
    }
    result.setSize(coarse[0], coarse[1], coarse[2]);

    std::map<T, std::uint64_t> oldCounts, newCounts;
    {
        std::array<std::uint64_t, 256> counts{};
        for (std::uint64_t i = 0; i < this->size(); ++i)
            ++counts[(*this)[i]];
        // The whole histogram over the processes: a colour only another
        // slab holds counts too, and every process makes the same call.
        mpiAllReduce(nullptr, counts.data(), 256, 0, 0, 0);
        for (int c = 0; c < 256; ++c)
            if (counts[c] != 0)
                oldCounts[T(c)] = counts[c];
    }

    // The block's colour if all its fine voxels share it.
    auto uniformColour = [&](std::uint64_t X, std::uint64_t Y, std::uint64_t Z, T& colour) {
        // The ratio is positive, so a block holds at least one voxel and its first can serve as
        // the reference.
        const std::uint64_t x0 = axes[0].first(X), y0 = axes[1].first(Y), z0 = axes[2].first(Z);
        colour = this->at(x0, y0, z0);
        for (std::uint64_t x = x0; x < axes[0].end(X); ++x)
            for (std::uint64_t y = y0; y < axes[1].end(Y); ++y)
                for (std::uint64_t z = z0; z < axes[2].end(Z); ++z)
                    if (this->at(x, y, z) != colour)
                        return false;
        return true;
    };

    std::array<std::uint64_t, 256> counts{};
    std::array<std::uint64_t, 256> votes{};
    for (std::uint64_t X = result.m_slabStartX; X < result.m_slabEndX; ++X)
        for (std::uint64_t Y = 0; Y < coarse[1]; ++Y)
            for (std::uint64_t Z = 0; Z < coarse[2]; ++Z) {
                counts.fill(0);
                std::uint64_t blockVoxels = 0;
                for (std::uint64_t x = axes[0].first(X); x < axes[0].end(X); ++x)
                    for (std::uint64_t y = axes[1].first(Y); y < axes[1].end(Y); ++y)
                        for (std::uint64_t z = axes[2].first(Z); z < axes[2].end(Z); ++z) {
                            ++counts[this->at(x, y, z)];
                            ++blockVoxels;
                        }
                // The strict comparison leaves a tie with the smaller colour: four voxels each of
                // 1 and 3 give 1.
                int majority = 0;
                for (int c = 1; c < 256; ++c)
                    if (counts[c] > counts[majority])
                        majority = c;
                T chosen = T(majority);

                // A uniform block skips the vote, since only its own colour could win.
                if (neighbourhood && counts[majority] != blockVoxels) {
                    votes.fill(0);
                    for (int dx = -1; dx <= 1; ++dx)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dz = -1; dz <= 1; ++dz) {
                                const std::int64_t nxI = std::int64_t(X) + dx, nyI = std::int64_t(Y) + dy,
                                                   nzI = std::int64_t(Z) + dz;
                                if (nxI < 0 || nyI < 0 || nzI < 0 || nxI >= std::int64_t(coarse[0])
                                    || nyI >= std::int64_t(coarse[1]) || nzI >= std::int64_t(coarse[2]))
                                    continue;
                                // True for the 13 neighbours that the X, Y, Z loops have already
                                // passed.
                                const bool before = dx == -1 || (dx == 0 && dy == -1) || (dx == 0 && dy == 0 && dz == -1);
                                // A decided neighbour votes with its final colour even if its
                                // block was mixed. One on a plane before this slab was not filled
                                // here, so it takes the uniformity test like the undecided ones.
                                if (before && std::uint64_t(nxI) >= result.m_slabStartX) {
                                    ++votes[result.at(std::uint64_t(nxI), std::uint64_t(nyI), std::uint64_t(nzI))];
                                    continue;
                                }
                                T colour;
                                // Mixed undecided blocks cast no vote. The block itself also comes
                                // here, as offset (0, 0, 0), and abstains because it is mixed.
                                if (uniformColour(std::uint64_t(nxI), std::uint64_t(nyI), std::uint64_t(nzI), colour))
                                    ++votes[colour];
                            }
                    // Most votes, ties to the larger block count, then the
                    // smaller colour; only colours of the block compete.
                    int best = -1;
                    // With 5 voxels of colour 1 and 3 of colour 2, but 4 votes against 10, colour
                    // 2 wins: votes outrank the block's own majority.
                    for (int c = 0; c < 256; ++c) {
                        if (counts[c] == 0)
                            continue;
                        if (best < 0 || votes[c] > votes[best] || (votes[c] == votes[best] && counts[c] > counts[best]))
                            best = c;
                    }
                    chosen = T(best);
                }
                result.at(X, Y, Z) = chosen;
                ++newCounts[chosen];
            }
    {
        std::array<std::uint64_t, 256> counts{};
        for (const auto& [colour, count] : newCounts)
            counts[std::size_t(colour)] = count;
        mpiAllReduce(nullptr, counts.data(), 256, 0, 0, 0);
        newCounts.clear();
        for (int c = 0; c < 256; ++c)
            if (counts[c] != 0)
                newCounts[T(c)] = counts[c];
    }

    const double oldVoxels = double(n[0] * n[1] * n[2]);
    const double newVoxels = double(coarse[0] * coarse[1] * coarse[2]);
    std::cout << "Downsampling statistics:" << std::endl;
    std::cout << "Number of voxels: " << n[0] << "x" << n[1] << "x" << n[2] << " -> " << coarse[0] << "x"
              << coarse[1] << "x" << coarse[2] << std::endl;
    std::cout << "Percentage of voxels per color:" << std::endl;
    std::cout << "  Value\tOld\tNew" << std::endl;
    // A chosen colour always occurs in its block, so newCounts has no colour that oldCounts lacks.
    // A colour lost on the way shows 0 in the last column.
    for (const auto& [colour, count] : oldCounts) {
        const auto it = newCounts.find(colour);
        const double taken = it == newCounts.end() ? 0.0 : double(it->second);
        std::cout << "  " << int(colour) << "\t" << 100.0 * double(count) / oldVoxels << "\t"
                  << 100.0 * taken / newVoxels << std::endl;
    }
    result.updateColorStatistics();
    return result;
}

// The template bodies live in this source file, so other sources link against these instances. The
// 256-entry tables indexed by colour rely on an 8-bit unsigned T.
template ColorImage<unsigned char> ColorImage<unsigned char>::downsample(Ratio, Ratio, Ratio) const;
template ColorImage<unsigned char> ColorImage<unsigned char>::downsampleSophisticated(Ratio, Ratio, Ratio) const;
template ColorImage<unsigned char> ColorImage<unsigned char>::downsampleBy(const std::array<Ratio, 3>&,
                                                                          bool) const;

}  // namespace tessaro::fft
