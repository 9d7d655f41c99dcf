#pragma once

#include <array>
#include <cstdint>

namespace tessaro {

class VG;

// Integral-geometric measures of one phase of a voxel grid from the counts of
// its 2 x 2 x 2 voxel configurations: volume, surface area (13 lattice
// directions), the integral of mean curvature (Euler numbers of planar
// sections) and the Euler numbers for 6- and 26-connectivity, exact and
// directionally averaged. The code of a cell at (x, y, z) has bit
// dx + 2 dy + 4 dz set when voxel (x + dx, y + dy, z + dz) is in the phase.
//
//     VoxelConfigurationHistogram h;
//     buildConfigurationHistogram(h, grid, 1e-6, 0, false);
//     double s = h.specificSurfaceArea();  // 1/m
//
// Filling reads the packed grid once, in parallel over rows of cells (the
// counts do not depend on the thread count), at about half a nanosecond a
// cell on one core; every accessor then costs at most 256 x 13 table
// operations for its group, computed once and cached. The Euler
// numbers are exact for a grid whose phase keeps off the border (not
// periodic): the cells of the last layers are not counted.
class VoxelConfigurationHistogram
{
public:
    // 64-bit: a grid of 1290^3 voxels and more has codes seen over 2^31 times.
    std::array<std::int64_t, 256> counts{};
    double voxelLength = 0.0;

    // The number of cells.
    std::int64_t cellCount() const;

    double volume();
    double volumeFraction();
    double surfaceArea();
    double specificSurfaceArea();
    double specificMeanCurvatureIntegral();
    std::int64_t eulerNumber6();
    std::int64_t eulerNumber26();
    double averagedEulerNumber6();
    double averagedEulerNumber26();
    double eulerDensity6();
    double eulerDensity26();
    double specificTotalCurvature6();
    double specificTotalCurvature26();

    // Forgets every cached group; the next accessor recomputes.
    void clearCache() { m_computed = {}; }

private:
    void computeVolume();
    void computeSurface();
    void computeMeanCurvature();
    void computeEuler();

    double m_volume = 0.0;
    double m_volumeFraction = 0.0;
    double m_surfaceArea = 0.0;
    double m_specificSurfaceArea = 0.0;
    double m_meanCurvature = 0.0;
    std::int64_t m_euler6 = 0;
    std::int64_t m_euler26 = 0;
    double m_averagedEuler6 = 0.0;
    double m_averagedEuler26 = 0.0;
    double m_eulerDensity6 = 0.0;
    double m_eulerDensity26 = 0.0;
    double m_totalCurvature6 = 0.0;
    double m_totalCurvature26 = 0.0;
    // Volume, surface, mean curvature, Euler.
    std::array<bool, 4> m_computed{};
};

// Counts the configurations of the voxels equal to material; periodic wraps
// the neighbours of the last layers around, otherwise only cells inside the
// grid count ((nx - 1)(ny - 1)(nz - 1) of them). threads <= 0 takes the
// OpenMP default.
void buildConfigurationHistogram(VoxelConfigurationHistogram& histogram, const VG& grid, double voxelLength,
                                 unsigned char material, bool periodic, int threads = 0);

namespace voxelmeasures {

// The cubical-complex cells (6-adjacency) of a code that have the cell's
// origin as their lowest corner: vertex - edges + faces - cube.
std::int32_t eulerContribution(int code);
// 3 V - 6 K + 12 Q - 24 U over the whole cell, with the averaged weights of
// the ambiguous codes.
std::int32_t averagedEulerContribution(int code);

}  // namespace voxelmeasures

}  // namespace tessaro
