#pragma once

#include "structure/mesh/PolygoniseCube.h"

#include <cstdint>
#include <vector>

namespace tessaro {

class VG32;

// Marching cubes on the voxel centres of one material of a label grid, one
// layer of cubes at a time. The cube (x, y, z), each of x, y, z from 0 to the
// grid's extent inclusive, has its corners at the centres of the voxels x - 1
// or x, y - 1 or y, z - 1 or z: corner 0 (x - 1, y - 1, z), 1 (x, y - 1, z),
// 2 (x, y, z), 3 (x - 1, y, z) and 4 to 7 the same at z - 1. A corner's value
// is -0.5 for a voxel of the material and +0.5 else (also outside the grid,
// so that the surface closes at the grid's sides). The triangles are exactly
// those of polygoniseCube with iso-value 0 and the orientation flag set, in
// voxel units: every vertex is the midpoint of two voxel centres and every
// normal points out of the material. A layer's triangles come x fastest, then
// y, each cube's in its table order.
//
// Cost: a pass over two voxel layers per cube layer; cubes whose corners
// agree are skipped eight at a time. Layers may be swept on several threads,
// one object each; the grid must not change meanwhile.
class RoundSurfaceSweep
{
public:
    RoundSurfaceSweep(const VG32& grid, unsigned material);

    // A cube of a layer whose corners differ, and its cube index.
    struct MixedCube
    {
        std::int32_t x, y;
        std::uint8_t index;
    };

    // Appends the triangles of cube layer z (0 to nz).
    void appendLayer(int z, std::vector<CubeTriangle>& out);
    // Appends the mixed cubes of layer z in the order of its triangles and
    // returns how many triangles they hold: cubeTriangles of each in turn
    // gives appendLayer's triangles. A mixed cube takes less room than its
    // triangles until they are needed.
    std::int64_t appendMixedCubes(int z, std::vector<MixedCube>& out);
    // The triangles of a mixed cube of layer z (at most five); their number.
    static int cubeTriangles(int z, const MixedCube& cube, CubeTriangle out[5]);

private:
    void fillMask(int z, std::vector<std::uint8_t>& mask) const;
    // Calls visit(x, y, cube index) for each mixed cube of layer z, in the
    // triangles' order.
    template <class Visit>
    void visitMixedCubes(int z, Visit&& visit);

    const VG32& m_grid;
    unsigned m_material;
    int m_nx, m_ny, m_nz;
    // Voxel layers z - 1 and z as 1 (material) or 0, with one layer of 0
    // around; row y + 1, column x + 1 holds voxel (x, y).
    std::vector<std::uint8_t> m_below, m_above;
    int m_aboveZ = -2;
    // Per row of cubes: each voxel column's four corners as a 4-bit code,
    // and whether a cube is mixed.
    std::vector<std::uint8_t> m_columns, m_mixed;
};

}  // namespace tessaro
