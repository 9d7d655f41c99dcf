#pragma once

#include "structure/grid/VGBase.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessaro {

// Minkowski measures of one label of a voxel grid from the histogram of its
// 2 x 2 x 2 configurations (bit 0 the voxel (x, y, z), bit 1 (x+1, y, z),
// bit 2 (x, y+1, z), bit 3 (x+1, y+1, z), bits 4 to 7 the same at z+1).
// Periodic: every voxel starts a cell and indices wrap (N = nx ny nz);
// otherwise only cells wholly inside count (N = (nx-1)(ny-1)(nz-1)).
//
// The surface area is the discrete Crofton estimate over the 13 lattice
// directions, each the pair of cell corners along it:
//   S_V = 2 sum_d w_d v_d / sum_d (N w_d step_d),
// v_d the cells whose pair has exactly one labelled corner. The integral of
// mean curvature is 2 pi times the weighted mean, over the same directions,
// of the Euler number per area of the planar sections normal to them. Cost: one pass
// over the grid at construction; the measures read the histogram.
class MinkowskiEstimator
{
public:
    // voxelLength in metres.
    MinkowskiEstimator(const VGBase<unsigned char>& grid, double voxelLength, int label, bool periodic);

    double volume() const;         // m^3
    double volumeDensity() const;  // 1
    double surfaceArea();          // m^2
    double specificSurfaceArea();  // 1/m
    double specificIntegralOfMeanCurvature();  // 1/m^2

    // Euler numbers of the label with 6- or 26-connected voxels. The
    // z-direction counts anchor every vertex, edge, face and cube of the
    // voxel-centre complex at its lowest corner; the averaged ones share
    // each among the cells that hold it. Both are exact when periodic.
    std::int64_t eulerNumber6Z() const;
    std::int64_t eulerNumber26Z() const;
    double averagedEulerNumber6() const;
    double averagedEulerNumber26() const;
    double eulerNumberDensity6Z() const;             // 1/m^3
    double eulerNumberDensity26Z() const;            // 1/m^3
    double specificIntegralOfTotalCurvature6() const;   // 1/m^3
    double specificIntegralOfTotalCurvature26() const;  // 1/m^3

    const std::array<std::uint64_t, 256>& histogram() const { return m_histogram; }
    std::uint64_t cellCount() const { return m_cells; }

private:
    // Sum over the histogram of a per-configuration weight, read on the
    // label's configurations or on those of its complement.
    template <class Weight>
    std::int64_t tableSum(Weight weight, bool complement) const;

    std::array<std::uint64_t, 256> m_histogram{};
    std::uint64_t m_cells = 0;
    double m_h = 0.0;
    std::optional<double> m_specificSurface;
    std::optional<double> m_specificMeanCurvature;
};

}  // namespace tessaro
