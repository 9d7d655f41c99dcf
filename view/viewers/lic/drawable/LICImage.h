#pragma once

#include <QRgb>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro {

class VolumeField;

// The computing steps of the line integral convolution image of one slice,
// apart from the drawable so that they run without a view. Coordinates are
// in voxels, voxel centres at integer + 0.5. Texel (c, r) = (k i + m, k n + q)
// of a W x H slice at k texels per voxel stands for the point i + (m + 0.5)/k
// along the first and n + (q + 0.5)/k along the second slice axis, half way
// through slice "position" along the normal; its index is r (k W) + c.
//
//   LICVelocity v{{vx, vy, vz}};
//   LICSlice s = licSlice(dims, 2, 10, 1);
//   auto noise = licNoise(10, licNoiseSize(dims, 1));
//   auto image = licConvolve(s, v, noise, 25, true, v.maxSpeed(dims), 4, threads);
//   auto shown = licFilter(image, s.texelWidth(), s.texelHeight(), 4);

// The three component grids of a velocity field, sampled trilinearly.
struct LICVelocity
{
    std::array<const VolumeField*, 3> components{};

    std::array<float, 3> at(const std::array<float, 3>& p) const;
    // Largest magnitude over all voxel centres of extents nx, ny, nz.
    float maxSpeed(const std::array<int, 3>& extents) const;
};

struct LICSlice
{
    int direction = 2;
    int position = 0;
    // Slice axes (first, second) and their extents W, H.
    int first = 0;
    int second = 1;
    int width = 0;
    int height = 0;
    int k = 1;

    int texelWidth() const { return k * width; }
    int texelHeight() const { return k * height; }
    // The point texel (c, r) stands for.
    std::array<float, 3> point(int c, int r) const;
};

// Slice of the structure extents normal to direction (0 x: axes y, z; 1 y:
// x, z; 2 z: x, y), k = 2^(resolution - 1) up to resolution 4, 0 below 1.
LICSlice licSlice(const std::array<int, 3>& extents, int direction, int position, int resolution);

// k^2 times the two larger extents.
std::size_t licNoiseSize(const std::array<int, 3>& extents, int resolution);
// The 32-bit linear congruential generator seeded with seed: state =
// state * 214013 + 2531011, each value ((state >> 16) & 0x7FFF) / 32767, so
// the noise is the same on every platform.
std::vector<float> licNoise(int seed, std::size_t count);

// Mean noise along the streamline through each texel, traced length steps
// both ways, each cell counted once; 0.5 where no cell was met. Types 5 and 6
// trace periodically across the slice, the others end at its edge. Steps are
// half a texel with normalize, else the speed over maxSpeed of it. Any
// thread count gives the same image.
std::vector<float> licConvolve(const LICSlice& slice, const LICVelocity& velocity, const std::vector<float>& noise,
                               int length, bool normalize, float maxSpeed, int type, int threads,
                               const std::function<void(std::int64_t)>& progress = {});

// The post-filter of "Type" on the interior texels, clamped to 0..1; the
// one-texel border repeats its nearest interior texel (all of it unfiltered
// where there is no interior). Types beyond 6 give 0.
std::vector<float> licFilter(const std::vector<float>& image, int width, int height, int type);

// RGBA bytes: the filtered value times the colour of the speed at the texel
// (colour returns red, green, blue, alpha in 0..1), or white without one.
std::vector<unsigned char> licColor(const LICSlice& slice, const LICVelocity& velocity,
                                    const std::vector<float>& filtered,
                                    const std::function<std::array<float, 4>(float)>& colour, int threads);

}  // namespace tessaro
