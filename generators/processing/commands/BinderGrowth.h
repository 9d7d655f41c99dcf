#pragma once

#include <array>

namespace tessaro {

class VG;

// Binder in the narrow parts of the pore space of a solid grid S (0 pore,
// non-zero solid): a bisection on the radius r of the balls that fit into the
// pores, until the pore voxels no such ball reaches make up the aim (percent
// of all voxels) within 5 %, or the radius interval is 0.25 voxel wide.
// Those voxels then become 8 in S. With anisotropy a > 1 the distances are
// taken on a grid a times finer in z, and a voxel counts when all of its a
// sub-voxels are unreached. Each bisection step costs one 32-bit distance
// map over the (refined) grid; the maps use the worker-thread count.
struct BinderGrowth
{
    std::array<bool, 3> periodic{false, false, false};
    double aim = 0.0;
    int anisotropy = 1;
    int threads = 1;

    // Bisection steps taken and the last binder volume (percent).
    int iterations = 0;
    double reached = 0.0;

    // False when the user cancelled; S then holds no binder.
    bool run(VG& solid);
};

}  // namespace tessaro
