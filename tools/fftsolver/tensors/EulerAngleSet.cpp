/*
 * Converts between a 4x4 row-major rotation matrix and three Euler angles in radians, for axis
 * orders packed into an integer code. The constructor extracts the angles once and keeps the code
 * beside them; toHomogeneousMatrix decodes that same code to rebuild the rotation. Both must agree
 * on bit layout, signs and swap, or the round trip breaks.
 */
#include "tools/fftsolver/tensors/EulerAngleSet.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace tessaro::fft {

EulerAngleSet::EulerAngleSet(const std::array<double, 16>& m, int orderCode)
    : order(orderCode)
{
    // The axis permutation of the order code: inner axis i, then j and k in
    // the cyclic (even parity) or reversed (odd parity) sense.
    static constexpr int safe[4] = {0, 1, 2, 0};
    // The fourth entry wraps the lookup, since the index reaches 3: i = 2 with odd parity gives j
    // = next[3] = 1 and k = next[2] = 0.
    static constexpr int next[4] = {1, 2, 0, 1};
    const bool rotatingFrame = (orderCode & 1) != 0;
    const bool repeated = ((orderCode >> 1) & 1) != 0;
    const bool oddParity = ((orderCode >> 2) & 1) != 0;
    const int i = safe[(orderCode >> 3) & 3];
    const int j = next[i + (oddParity ? 1 : 0)];
    const int k = next[i + 1 - (oddParity ? 1 : 0)];
    auto M = [&m](int r, int c) { return m[4 * r + c]; };
    // About 1.9e-6; below this the outer two axes count as aligned.
    const double gimbal = 16.0 * FLT_EPSILON;

    double x = 0.0, y = 0.0, z = 0.0;
    if (repeated) {
        const double sy = std::sqrt(M(i, j) * M(i, j) + M(i, k) * M(i, k));
        // sy is a root, so y lies in 0..pi before any parity negation.
        if (sy > gimbal) {
            x = std::atan2(M(i, j), M(i, k));
            y = std::atan2(sy, M(i, i));
            z = std::atan2(M(j, i), -M(k, i));
        } else {
            x = std::atan2(-M(j, k), M(j, j));
            y = std::atan2(sy, M(i, i));
        }
    } else {
        const double cy = std::sqrt(M(i, i) * M(i, i) + M(j, i) * M(j, i));
        if (cy > gimbal) {
            x = std::atan2(M(k, j), M(k, k));
            y = std::atan2(-M(k, i), cy);
            z = std::atan2(M(j, i), M(i, i));
        } else {
            // With the axes aligned only a combined turn is recoverable, so z stays 0 and x
            // carries all of it.
            x = std::atan2(-M(j, k), M(j, j));
            y = std::atan2(-M(k, i), cy);
        }
    }
    if (oddParity) {
        x = -x;
        y = -y;
        z = -z;
    }
    // After this swap, the zero from an aligned case sits in angles[0].
    if (rotatingFrame)
        std::swap(x, z);
    angles = {x, y, z};
}

std::array<double, 16> EulerAngleSet::toHomogeneousMatrix() const
{
    // Same decoding as the constructor; change both together.
    static constexpr int safe[4] = {0, 1, 2, 0};
    static constexpr int next[4] = {1, 2, 0, 1};
    const bool rotatingFrame = (order & 1) != 0;
    const bool repeated = ((order >> 1) & 1) != 0;
    const bool oddParity = ((order >> 2) & 1) != 0;
    const int i = safe[(order >> 3) & 3];
    const int j = next[i + (oddParity ? 1 : 0)];
    const int k = next[i + 1 - (oddParity ? 1 : 0)];

    double a = angles[0], b = angles[1], c = angles[2];
    // Undoes the constructor's swap, so a is again the angle about axis i.
    if (rotatingFrame)
        std::swap(a, c);
    if (oddParity) {
        a = -a;
        b = -b;
        c = -c;
    }
    const double ci = std::cos(a), cj = std::cos(b), ch = std::cos(c);
    const double si = std::sin(a), sj = std::sin(b), sh = std::sin(c);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

    // Zero-filled, so the translation and the bottom row stay 0 apart from M(3, 3).
    std::array<double, 16> m{};
    auto M = [&m](int r, int col) -> double& { return m[4 * r + col]; };
    if (repeated) {
        M(i, i) = cj;
        M(i, j) = sj * si;
        M(i, k) = sj * ci;
        M(j, i) = sj * sh;
        M(j, j) = -cj * ss + cc;
        M(j, k) = -cj * cs - sc;
        M(k, i) = -sj * ch;
        M(k, j) = cj * sc + cs;
        M(k, k) = cj * cc - ss;
    } else {
        M(i, i) = cj * ch;
        M(i, j) = sj * sc - cs;
        M(i, k) = sj * cc + ss;
        M(j, i) = cj * sh;
        M(j, j) = sj * ss + cc;
        M(j, k) = sj * cs - sc;
        M(k, i) = -sj;
        M(k, j) = cj * si;
        M(k, k) = cj * ci;
    }
    M(3, 3) = 1.0;
    return m;
}

}  // namespace tessaro::fft
