#pragma once

#include <cmath>

namespace tessaro {

// Three components x, y, z; in parameter maps the text "x,y,z".
template <typename T>
struct Vec3
{
    T x{};
    T y{};
    T z{};

    constexpr Vec3() = default;
    constexpr Vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    // Scales the vector to length 1 and returns its former length; a vector
    // without a positive length (zero or NaN) becomes (0, 0, 0) and 0 is
    // returned. The length is computed in T.
    T normalize()
    {
        const T len = std::sqrt(x * x + y * y + z * z);
        if (!(len > T(0))) {
            x = y = z = T(0);
            return T(0);
        }
        x /= len;
        y /= len;
        z /= len;
        return len;
    }

    Vec3 normalized() const
    {
        Vec3 v = *this;
        v.normalize();
        return v;
    }

    // Exact: the vector is shared by the whole system (parameter maps, objects,
    // voxel indices); the mesh code's tolerant comparison is isEqual.
    friend constexpr bool operator==(const Vec3& a, const Vec3& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

}  // namespace tessaro
