/*
 * Counts voxels by squared distance, then adds the counts shell by shell until the coating's
 * weight share reaches the target. Bucket 0, the solid itself, is never added.
 */
#include "gui/mainwindow/CoatingTool.h"

#include <algorithm>
#include "structure/grid/distancemap/NewDistanceMap.h"

namespace tessaro {

DistanceHistogram coatingHistogram(const NewDistanceMap<unsigned char>& distances)
{
    DistanceHistogram histogram{};
    const auto count = static_cast<std::uint64_t>(distances.size());
    for (std::uint64_t i = 0; i < count; ++i)
        ++histogram[std::min<std::uint64_t>(distances.at(i), histogram.size() - 1)];
    return histogram;
}

CoatingShells searchCoatingShells(const DistanceHistogram& histogram, std::uint64_t material1,
                                  std::uint64_t material2, double target)
{
    CoatingShells shells;
    double coated = 0;
    int r = 0;
    const int last = static_cast<int>(histogram.size()) - 1;
    // With 1000 voxels of material 1, none of material 2 and 100 in each shell, the share is 220 /
    // 1920 = 0.115, then 440 / 2140 = 0.206; a target of 0.2 gives rmax 2 and rmin 1.
    while (target > shells.share) {
        // Beyond the last bucket there is nothing more to coat.
        if (r == last) {
            shells.beyondRange = true;
            break;
        }
        ++r;
        coated += static_cast<double>(histogram[static_cast<std::size_t>(r)]);
        shells.previousShare = shells.share;
        shells.share = 2.2 * coated / (1.7 * static_cast<double>(material1) + 1.9 * static_cast<double>(material2)
                                       + 2.2 * coated);
    }
    shells.rmax = r;
    shells.rmin = r > 0 ? r - 1 : 0;
    return shells;
}

}  // namespace tessaro
