/*
 * Computes determinants, inverses, products and vector transforms of 4x4 matrices held as 16
 * column-major floats. One helper expands all sixteen cofactors in double precision, and both the
 * determinant and the inverse are read off its result. Each function with an output array gathers
 * its result in a local double array first and writes the output only after the last read of its
 * inputs, which is what lets the output share memory with an input.
 */
#include "view/raycaster/SRMat4.h"

namespace tessaro {

namespace {

// Cofactors c of m (element (row r, column k) at k * 4 + r), so that
// inverse = c / det with det = sum_r m[r] * c[r * 4] over the first column.
void cofactors(const float f[16], double c[16])
{
    // Widening before the first product keeps the triple products and their sums of mixed sign in
    // double; in float, cancellation between the six terms would lose far more digits.
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = f[i];
    // The result is stored already transposed: the cofactor of m[1] lands in c[4], that of m[2] in
    // c[8]. Dividing c by the determinant element by element therefore gives the inverse in the
    // layout of m, with no transposition step.
    c[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    c[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    c[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    c[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    c[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    c[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    c[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    c[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    c[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    c[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    c[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    c[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    c[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    c[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    c[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    c[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

}  // namespace

double SRMat4::determinant(const float m[16])
{
    double c[16];
    cofactors(m, c);
    // For a diagonal matrix of 2, 4, 5, 1 only the first term remains: c[0] = 4 * 5 * 1 = 20, so
    // the determinant is 40.
    return double(m[0]) * c[0] + double(m[1]) * c[4] + double(m[2]) * c[8] + double(m[3]) * c[12];
}

void SRMat4::invert(const float m[16], float out[16])
{
    double c[16];
    cofactors(m, c);
    const double det = double(m[0]) * c[0] + double(m[1]) * c[4] + double(m[2]) * c[8] + double(m[3]) * c[12];
    // A zero determinant makes inv infinite, and out then receives infinities or NaN instead of an
    // error. For the diagonal 2, 4, 5, 1, out[0] = 20 / 40 = 0.5.
    const double inv = 1.0 / det;
    for (int i = 0; i < 16; ++i)
        out[i] = float(c[i] * inv);
}

void SRMat4::multiply(const float a[16], const float b[16], float out[16])
{
    double r[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            // A product of two floats is exact in double (24 + 24 significant bits fit in 53), so
            // only the additions and the last conversion round.
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += double(a[k * 4 + row]) * double(b[col * 4 + k]);
            r[col * 4 + row] = s;
        }
    for (int i = 0; i < 16; ++i)
        out[i] = float(r[i]);
}

void SRMat4::transform(const float m[16], const float v[4], float out[4])
{
    double r[4];
    // v[3] scales the translation column: 1 moves a point, 0 leaves a direction unmoved. With an
    // identity matrix except m[12] = 3, v = (1, 2, 0, 1) gives x = 1 + 3 = 4. There is no division
    // by the resulting w.
    for (int row = 0; row < 4; ++row)
        r[row] = double(m[row]) * v[0] + double(m[4 + row]) * v[1] + double(m[8 + row]) * v[2] +
                 double(m[12 + row]) * v[3];
    for (int i = 0; i < 4; ++i)
        out[i] = float(r[i]);
}

}  // namespace tessaro
