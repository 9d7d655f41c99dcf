/*
 * Provides the table allocator and the float matrix, unprojection and box intersection helpers.
 * Unprojection chains the product, the inverse and the transform defined here, while the view
 * matrix is a rotation multiplied by a translation. Both box queries rest on one slab helper that
 * yields an ordered parameter pair per axis. Nothing here keeps state between calls, and the
 * functions that can fail return false without touching their outputs.
 */
#include "view/raycaster/SRMath.h"

#include "core/TSUtilityLib/SystemInfo.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tessaro {

void* srTableAlloc(std::size_t bytes)
{
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (bytes < huge)
        return std::malloc(bytes);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + huge - 1) & ~(huge - 1);
    // Sizes are rounded up to whole 2 MiB units, so 5 MiB becomes 6 MiB. The page advice covers
    // that rounded size and is given only once the allocation has succeeded.
    void* p = std::aligned_alloc(huge, rounded);
    if (p)
        adviseHugePages(p, rounded);
    return p;
}

SRMatrix multiply(const SRMatrix& a, const SRMatrix& b)
{
    // The product is built in a local matrix, so the caller may assign it back to a or b.
    SRMatrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[std::size_t(k * 4 + row)] * b[std::size_t(c * 4 + k)];
            r[std::size_t(c * 4 + row)] = s;
        }
    return r;
}

bool invert(const SRMatrix& m, SRMatrix& inverse)
{
    // Gauss-Jordan with partial pivoting, in double.
    double a[4][8];
    // a holds m on the left, turned from column-major into rows, and the identity on the right.
    // The steps that reduce the left half to the identity turn the right half into the inverse. As
    // m is copied here, inverse may be the same matrix.
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            a[row][c] = m[std::size_t(c * 4 + row)];
            a[row][c + 4] = row == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest remaining element of the column as pivot limits the growth of
        // rounding errors and steps around a zero on the diagonal.
        int pivot = c;
        for (int row = c + 1; row < 4; ++row)
            if (std::abs(a[row][c]) > std::abs(a[pivot][c]))
                pivot = row;
        if (std::abs(a[pivot][c]) < 1e-30)
            return false;
        std::swap(a[pivot], a[c]);
        // The pivot is copied because the loop below overwrites a[c][c] with 1 on its way; f
        // further down is copied for the same reason.
        const double p = a[c][c];
        for (double& v : a[c])
            v /= p;
        for (int row = 0; row < 4; ++row)
            if (row != c) {
                const double f = a[row][c];
                for (int k = 0; k < 8; ++k)
                    a[row][k] -= f * a[c][k];
            }
    }
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            inverse[std::size_t(c * 4 + row)] = float(a[row][c + 4]);
    return true;
}

std::array<float, 4> transform(const SRMatrix& m, float x, float y, float z, float w)
{
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[std::size_t(row)] = m[std::size_t(row)] * x + m[std::size_t(4 + row)] * y + m[std::size_t(8 + row)] * z +
                              m[std::size_t(12 + row)] * w;
    return r;
}

SRMatrix lookAt(const SRVec3& eye, const SRVec3& centre, const SRVec3& up)
{
    // s points right, u up and f forward. From eye (0, 0, 5) towards the origin with up (0, 1, 0),
    // f is (0, 0, -1), s is (1, 0, 0), and the origin lands at z = -5. up must not be parallel to
    // the view direction, or the cross product has no length to normalise.
    const SRVec3 f = normalized(centre - eye);
    const SRVec3 u0 = normalized(up);
    SRVec3 s{f.y * u0.z - f.z * u0.y, f.z * u0.x - f.x * u0.z, f.x * u0.y - f.y * u0.x};
    s = normalized(s);
    const SRVec3 u{s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x};
    const SRMatrix r{s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
    return multiply(r, translation(-eye.x, -eye.y, -eye.z));
}

SRMatrix scaling(float sx, float sy, float sz)
{
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
}

SRMatrix translation(float tx, float ty, float tz)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

bool unproject(float x, float y, float z, const SRMatrix& modelView, const SRMatrix& projection, const int viewport[4],
               SRVec3& point)
{
    SRMatrix inverse{};
    // The size test comes first because width and height are divisors below.
    if (viewport[2] <= 0 || viewport[3] <= 0 || !invert(multiply(projection, modelView), inverse))
        return false;
    // Window coordinates map to [-1, 1]: with a viewport starting at 0 and 800 wide, x = 600 gives
    // 0.5. Depth goes the same way, from [0, 1].
    const float nx = 2.0f * (x - float(viewport[0])) / float(viewport[2]) - 1.0f;
    const float ny = 2.0f * (y - float(viewport[1])) / float(viewport[3]) - 1.0f;
    const std::array<float, 4> p = transform(inverse, nx, ny, 2.0f * z - 1.0f, 1.0f);
    // With w = 0 the result lies at infinity and has no finite point.
    if (p[3] == 0.0f)
        return false;
    point = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    return true;
}

namespace {

// Entry and exit parameters of one slab; a parallel ray inside the slab
// covers the whole line.
bool slab(float o, float d, float lo, float hi, float& t0, float& t1)
{
    // Handled apart because an origin exactly on a face would otherwise compute 0 times infinity,
    // which is NaN.
    if (d == 0.0f) {
        if (o < lo || o > hi)
            return false;
        t0 = -std::numeric_limits<float>::infinity();
        t1 = std::numeric_limits<float>::infinity();
        return true;
    }
    const float inv = 1.0f / d;
    t0 = (lo - o) * inv;
    t1 = (hi - o) * inv;
    // A negative direction meets the hi face first: o = 0, d = -1, lo = 1, hi = 3 gives -1 and -3,
    // swapped to -3 and -1.
    if (t0 > t1)
        std::swap(t0, t1);
    return true;
}

}  // namespace

bool intersectBox(const SRVec3& origin, const SRVec3& direction, const SRVec3& boxMin, const SRVec3& boxMax,
                  float& t0, float& t1)
{
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        float a = 0.0f;
        float b = 0.0f;
        if (!slab(origin[axis], direction[axis], boxMin[axis], boxMax[axis], a, b))
            return false;
        // The line is inside the box only while it is inside all three slabs, so the latest entry
        // and the earliest exit count. Equal values, a line touching an edge, still hit. t0 is
        // negative when the origin is past the entry.
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    if (enter > leave)
        return false;
    t0 = enter;
    t1 = leave;
    return true;
}

int entryAxis(const SRVec3& origin, const SRVec3& direction, const SRVec3& boxMin, const SRVec3& boxMax)
{
    int best = 0;
    float enter = -std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        float a = 0.0f;
        float b = 0.0f;
        // The strict comparison gives ties to the lower axis, and a parallel slab, entering at
        // minus infinity, can't win. Whether the line hits the box isn't tested; axis 0 is the
        // answer when no slab qualifies.
        if (slab(origin[axis], direction[axis], boxMin[axis], boxMax[axis], a, b) && a > enter) {
            enter = a;
            best = axis;
        }
    }
    return best;
}

}  // namespace tessaro
