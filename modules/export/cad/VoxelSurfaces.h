#pragma once

#include "modules/export/cad/CadRecords.h"

namespace tessaro {

class VG32;

// What the voxel surface triangulations take from the CAD export command.
struct VoxelSurfaceOptions
{
    // Metres per voxel; every facet point is a point in voxel units times it.
    double voxelLength = 1.0;
    // Square faces on the doubled grid with shrunk cells.
    bool avoidRepeatingEdges = false;
    // Half-width of a shrunk cell, voxel lengths.
    double shrinkOffset = 0.45;
    // Iso-value and kernel of the smooth surface.
    int isovalue = 15000;
    int kernel = 0;
};

// The closed surface of one material of a label grid, appended to facets with
// every normal pointing out of the material. Each opens its progress level,
// reads the cancel flag once per outer step and returns false when it is set
// (the facets made so far stay); true otherwise, also for a material that
// does not occur (no facets).
//
// Square: two facets per exposed voxel face, faces tested -x, +x, -y, +y,
// -z, +z; with avoidRepeatingEdges the cells of the doubled grid, so that
// voxels touching along an edge or at a corner stay apart.
bool triangulateSquare(const VG32& grid, unsigned material, const VoxelSurfaceOptions& options, FacetList& facets);
// Marching cubes on the voxel centres, -0.5 inside and +0.5 outside: every
// vertex halfway between two voxel centres. Swept on the OpenMP threads; the
// facets come in the same order for any thread count, and the steps (progress
// value, cancel flag) are taken on the calling thread once the layers are
// swept.
bool triangulateRound(const VG32& grid, unsigned material, const VoxelSurfaceOptions& options, FacetList& facets);
// Marching cubes at options.isovalue on the smoothed field of the material;
// false without a field.
bool triangulateSmooth(const VG32* grid, unsigned material, const VoxelSurfaceOptions& options, FacetList& facets);
// Multi-material cells: neighbouring materials share their interface
// triangles; the layer outside the grid holds negative codes, so the surface
// also closes at the grid's sides.
bool triangulateMultiMaterial(const VG32& grid, int material, const VoxelSurfaceOptions& options, FacetList& facets);

// Corner (a, b, c) of the doubled grid in metres: per coordinate
// (k / 2 rounded down + 0.5 + s) h, s = +offset for odd k, -offset for even k.
Vec3<double> shrunkCellCorner(int a, int b, int c, double voxelLength, double offset);

}  // namespace tessaro
