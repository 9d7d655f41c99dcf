#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/BaseTAD.h"

#include <memory>
#include <vector>

namespace tessaro {

// Sphere lattices of the grid module: 0 free lattice (old parameter blocks
// only), 1 SC, 2 BCC, 3 FCC, 4 HCP. Lengths in metres.
struct SphereLattice
{
    int mode = 1;
    // Distances between neighbours in a row, between rows and between layers,
    // and the offsets between rows and layers.
    double deltaX = 0.0, deltaY = 0.0, deltaZ = 0.0;
    double shiftX = 0.0, shiftY = 0.0, shiftZ = 0.0;
    double voxelLength = 0.0;
    int nx = 0, ny = 0, nz = 0;
};

// The lattice values, the voxel length (cubic cell edge / voxelsPerCell) and
// the voxel counts of cells x cells x cells unit cells with empty inlet and
// outlet space along z, for the lattice modes 1 to 4 and the distance
// gridSpacing between nearest neighbours.
SphereLattice sphereLatticeGeometry(int mode, double gridSpacing, int voxelsPerCell, int cellsX, int cellsY,
                                    int cellsZ, double inlet, double outlet);

// One sphere of a lattice: its centre and its kind, the material position
// 1 to 4 (corner, centre, face or layer sphere as the mode defines).
struct LatticeSite
{
    Vec3<double> centre;
    int kind = 1;
};

// The sphere centres of the lattice in creation order; lengths are the
// domain lengths of the free lattice, diameter bounds its margin. The grid
// spacing is only reported with the lattice in the debug log.
std::vector<LatticeSite> sphereLatticeSites(const SphereLattice& lattice, int cellsX, int cellsY, int cellsZ,
                                            double inlet, double outlet, const Vec3<double>& lengths,
                                            double diameter, double gridSpacing);

// The object of one lattice sphere: a sphere of radius diameter/2 + h/99,
// cut to its lattice cell (enlarged by h/99) when neighbours overlap in the
// SC, BCC and FCC lattices.
std::unique_ptr<BaseTAD> latticeSphere(const Vec3<double>& centre, double diameter, double gridSpacing,
                                       double voxelLength, int mode);

// Half away from zero, saturated to the range of an int (NaN gives 0).
int roundedCount(double x);

}  // namespace tessaro
