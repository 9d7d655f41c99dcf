#pragma once

namespace tessaro {

// 4x4 matrices of 16 floats in OpenGL's column-major order, computed in
// double precision and rounded to float at the end.
struct SRMat4
{
    // The inverse through the cofactors; no test for a zero determinant
    // (callers check the determinant where it matters). out may be m.
    static void invert(const float m[16], float out[16]);
    static void invert(float m[16]) { invert(m, m); }
    static double determinant(const float m[16]);
    // out = a * b; out may be a or b.
    static void multiply(const float a[16], const float b[16], float out[16]);
    // out = m * v for a vector of 4; out may be v.
    static void transform(const float m[16], const float v[4], float out[4]);
};

}  // namespace tessaro
