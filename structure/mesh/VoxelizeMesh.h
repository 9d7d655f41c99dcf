#pragma once

#include "structure/mesh/STMesh.h"

namespace tessaro {

class VG;

// Voxels of grid whose centre lies inside the closed mesh get 1, the others 0;
// voxel (x, y, z) has its centre at o + h (x, y, z).
//
// Face mode rasterises every face into one band of signed distances and fills
// the whole grid from it. Component mode splits the faces into groups (by
// label when the mesh has labels, else by connectivity, stored in faceGroups),
// voxelizes each group alone and ORs its inside into the grid, so overlapping
// or nested parts give their union and voxels already set stay set.
//
// False for a mesh without faces (grid untouched) or on a cancel from
// ProgressData: face mode then writes nothing, component mode keeps the groups
// finished before it. Face mode needs nx ny nz (sizeof(T) + 1) bytes beside the
// grid; component mode a second grid and one fill of it per group.
template <typename T>
bool voxelizeMesh(STMesh<T>& mesh, VG& grid, T h, const Vec3<T>& o, bool useComponents);

}  // namespace tessaro
