#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace tessaro {

// Memory for a large table read at random by the render threads, released
// with std::free. From 2 MiB on it starts on a 2 MiB boundary with huge
// pages asked for: in 4 KiB pages, lookups whose address depends on the
// data miss the translation cache on most reads of a table of tens of MiB.
// Null when the system has no memory.
void* srTableAlloc(std::size_t bytes);

// Small vector and matrix helpers of the ray caster. Matrices are 16 floats
// in OpenGL's column-major order.
struct SRVec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

inline SRVec3 operator+(SRVec3 a, SRVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline SRVec3 operator-(SRVec3 a, SRVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SRVec3 operator*(SRVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(SRVec3 a, SRVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline SRVec3 normalized(SRVec3 a)
{
    const float l = std::sqrt(dot(a, a));
    return l > 0.0f ? a * (1.0f / l) : a;
}

using SRMatrix = std::array<float, 16>;

// a * b, both column-major.
SRMatrix multiply(const SRMatrix& a, const SRMatrix& b);
// False (and m unchanged) for a singular matrix.
bool invert(const SRMatrix& m, SRMatrix& inverse);
// m * (x, y, z, w).
std::array<float, 4> transform(const SRMatrix& m, float x, float y, float z, float w);

// The view matrix looking from eye towards centre with the up direction,
// as the fixed-function pipeline builds it.
SRMatrix lookAt(const SRVec3& eye, const SRVec3& centre, const SRVec3& up);
SRMatrix scaling(float sx, float sy, float sz);
SRMatrix translation(float tx, float ty, float tz);
// The point of window coordinates (x, y, depth z in [0, 1]) in the frame
// viewport (vx, vy, w, h) under projection * modelView; false when the
// product is singular.
bool unproject(float x, float y, float z, const SRMatrix& modelView, const SRMatrix& projection, const int viewport[4],
               SRVec3& point);

// The parameter interval [t0, t1] in which origin + t * direction lies in
// the box; false when the line misses it or the interval is empty. Zero
// direction components are handled as parallel slabs.
bool intersectBox(const SRVec3& origin, const SRVec3& direction, const SRVec3& boxMin, const SRVec3& boxMax,
                  float& t0, float& t1);

// The axis (0, 1, 2) whose slab gives the entry parameter of the box.
int entryAxis(const SRVec3& origin, const SRVec3& direction, const SRVec3& boxMin, const SRVec3& boxMax);

}  // namespace tessaro
