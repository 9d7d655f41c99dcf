#pragma once

#include "core/settings/Vec3.h"

#include <cmath>

// Arithmetic on Vec3<T> for the mesh code, kept in its own namespace so that it
// cannot clash with operators other layers define for the same vector type.
namespace tessaro::meshvec {

template <typename T>
inline Vec3<T> operator+(const Vec3<T>& a, const Vec3<T>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

template <typename T>
inline Vec3<T> operator-(const Vec3<T>& a, const Vec3<T>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

template <typename T>
inline Vec3<T> operator*(const Vec3<T>& a, T s)
{
    return {a.x * s, a.y * s, a.z * s};
}

template <typename T>
inline Vec3<T>& operator+=(Vec3<T>& a, const Vec3<T>& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}

template <typename T>
inline T dot(const Vec3<T>& a, const Vec3<T>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <typename T>
inline Vec3<T> cross(const Vec3<T>& a, const Vec3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <typename T>
inline T length(const Vec3<T>& a)
{
    return std::sqrt(dot(a, a));
}

}  // namespace tessaro::meshvec
