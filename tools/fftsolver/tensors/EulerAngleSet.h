#pragma once

#include <array>

namespace tessaro::fft {

// Three Euler angles (radians) and the order code that says how to read them:
// bit 0 the frame (static 0, rotating 1), bit 1 whether the first axis repeats,
// bit 2 the parity, bits 3 and 4 the inner axis (0 x, 1 y, 2 z). Code 0 is
// static x-y-z: R = Rz(angles[2]) Ry(angles[1]) Rx(angles[0]).
struct EulerAngleSet
{
    std::array<double, 3> angles{0.0, 0.0, 0.0};
    int order = 0;

    EulerAngleSet() = default;
    EulerAngleSet(double a, double b, double c, int orderCode)
        : angles{a, b, c}
        , order(orderCode)
    {
    }
    // The angles of the rotation in the upper-left 3 x 3 block of a 4 x 4
    // matrix (16 values, rows of four). Near gimbal lock (the decisive sine or
    // cosine below 2^-19) the third angle is 0.
    EulerAngleSet(const std::array<double, 16>& rowMajor4x4, int orderCode);

    // The rotation of the three angles read by the order code, as a 4 x 4
    // homogeneous matrix (rows of four); the inverse of the constructor above.
    std::array<double, 16> toHomogeneousMatrix() const;
};

// Order codes of the two conventions of orientation files: static-frame
// Z-X-Z and X-Z-X.
inline constexpr int kEulerOrderZXZStatic = 18;
inline constexpr int kEulerOrderXZXStatic = 6;

}  // namespace tessaro::fft
