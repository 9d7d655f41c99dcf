#pragma once

#include "core/settings/Vec3.h"

#include <cmath>

// Arithmetic on Vec3<double> for the geometry code. Kept in its own namespace
// so that it cannot clash with operators the vector type may gain later; .cpp
// files bring it in with a using-directive.
namespace tessaro::vecops {

using V3 = Vec3<double>;

inline V3 operator+(const V3& a, const V3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline V3 operator-(const V3& a, const V3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline V3 operator-(const V3& a)
{
    return {-a.x, -a.y, -a.z};
}

inline V3 operator*(const V3& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline V3 operator*(double s, const V3& a)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline V3& operator+=(V3& a, const V3& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}

inline V3& operator-=(V3& a, const V3& b)
{
    a.x -= b.x;
    a.y -= b.y;
    a.z -= b.z;
    return a;
}

inline double dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline V3 cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double lengthSquared(const V3& a)
{
    return dot(a, a);
}

inline double length(const V3& a)
{
    return std::sqrt(dot(a, a));
}

inline bool isZero(const V3& a)
{
    return a.x == 0.0 && a.y == 0.0 && a.z == 0.0;
}

// Scales v to length 1 in place and returns its former length; a zero vector
// stays zero and 0 is returned.
inline double normalize(V3& v)
{
    const double l = length(v);
    if (l == 0.0)
        return 0.0;
    v.x /= l;
    v.y /= l;
    v.z /= l;
    return l;
}

inline V3 normalized(V3 v)
{
    normalize(v);
    return v;
}

// d.x·a1 + d.y·a2 + d.z·a3: the rotation whose columns are a1, a2, a3.
inline V3 rotateBy(const V3& d, const V3& a1, const V3& a2, const V3& a3)
{
    return a1 * d.x + a2 * d.y + a3 * d.z;
}

}  // namespace tessaro::vecops
