#pragma once

#include <array>
#include <cstdint>

namespace tessaro {

template <class T>
class NewDistanceMap;

// The coating tool of the window: pore voxels near the solid become coating,
// shell by shell of squared distance, until a wanted weight share is met.
// Voxels of material 1, material 2 and coating weigh 1.7, 1.9 and 2.2.
struct CoatingShells
{
    int rmin = 0;
    int rmax = 0;
    // The share reached with rmax and with the shell before.
    double share = 0;
    double previousShare = 0;
    // The last histogram bucket was passed without meeting the target.
    bool beyondRange = false;
};

using DistanceHistogram = std::array<std::uint64_t, 200>;

// Over squared distances to the nearest non-pore voxel; 199 and beyond share
// the last bucket.
DistanceHistogram coatingHistogram(const NewDistanceMap<unsigned char>& distances);
CoatingShells searchCoatingShells(const DistanceHistogram& histogram, std::uint64_t material1,
                                  std::uint64_t material2, double target);

}  // namespace tessaro
