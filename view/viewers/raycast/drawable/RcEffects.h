#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

// Image-space effects of the ray-cast frame, on its colour plane (RGBA
// bytes) and depth plane (window depth 0..1), pixel (x, y) at x + w * y.
// Only the colour plane changes.

// Linear depth of a window depth between the near and far planes.
float linearDepth(float z, float nearPlane, float farPlane);
// The depth step that counts as an edge: it grows with the resolution
// factor and with coarser structures (m: smallest voxel count).
double edgeThreshold(int lodFactor, int m);
// Black on the far side of every depth step above t, along rows and then
// along columns.
void outlinePasses(unsigned char* color, const float* depth, int w, int h, double t);
// Darkens surfaces with nearer ones within 5 pixels; a 5-pixel border stays.
void haloPass(unsigned char* color, const float* depth, int w, int h, double t, int m);
// The nearest surface keeps its colour, the farthest a quarter of it.
void depthDarkeningPass(unsigned char* color, const float* depth, int w, int h);
// The depth as grey RGBA: near white, far black.
std::vector<unsigned char> depthOverlayImage(const float* depth, int w, int h);

// The last steps of the light volume (nx * ny * nz counts): boundary voxels
// at most 32, interior 3x3x3 mean, then 3x3x3 maximum, then all divided by
// the largest interior value (at least 1).
void finishLightVolume(float* light, int nx, int ny, int nz);
// Adds 1 to the 3x3x3 block around voxel (x, y, z) inside the grid; safe
// from several threads.
void splatLight(float* light, int nx, int ny, int nz, int x, int y, int z);
// The brightness factor of a pixel on a voxel with that light value.
float lightFactor(float light);

}  // namespace tessaro
