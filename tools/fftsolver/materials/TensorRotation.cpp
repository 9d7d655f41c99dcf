/*
 * Builds 9x9 rotation matrices in two steps: each public function writes a 3x3 rotation with its
 * own sign of the sine, and kroneckerSquare expands it.
 */
#include "tools/fftsolver/materials/TensorRotation.h"

#include <cmath>

namespace tessaro::fft {

namespace {

void kroneckerSquare(Matrix9x9& m, const double r[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    m(3 * i + j, 3 * k + l) = r[i][k] * r[j][l];
}

}  // namespace

void TensorRotation::aboutX(Matrix9x9& matrix, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    kroneckerSquare(matrix, r);
}

void TensorRotation::aboutZ(Matrix9x9& matrix, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    kroneckerSquare(matrix, r);
}

void rotationAboutX(Matrix9x9& matrix, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double r[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
    kroneckerSquare(matrix, r);
}

void rotationAboutZ(Matrix9x9& matrix, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    kroneckerSquare(matrix, r);
}

}  // namespace tessaro::fft
