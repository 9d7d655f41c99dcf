#pragma once

#include <cmath>

namespace tessaro::tracker {

// The tracker's three-component double vector (positions in m, velocities
// in m/s, forces in N).
struct Vector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend constexpr Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator*(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(double s, const Vector3& a) { return a * s; }
    friend constexpr Vector3 operator/(const Vector3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(const Vector3& b) { return *this = *this + b; }
    friend constexpr double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    double norm() const { return std::sqrt(dot(*this, *this)); }
};

}  // namespace tessaro::tracker
