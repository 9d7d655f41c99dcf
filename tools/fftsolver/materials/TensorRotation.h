#pragma once

#include "tools/fftsolver/tensors/Matrix9x9.h"

namespace tessaro::fft {

// The 9x9 matrices that turn a second-order tensor written as a 9-vector
// (index 3i + j) about the x or z axis by an angle in radians: the Kronecker
// square of R, entry (3i + j, 3k + l) = R_ik R_jl, so Q t is R T R^T, with
// R_x = ((1, 0, 0), (0, c, s), (0, -s, c)) and R_z = ((c, s, 0), (-s, c, 0),
// (0, 0, 1)). Each filler overwrites all 81 entries.
struct TensorRotation
{
    static void aboutX(Matrix9x9& matrix, double angle);
    static void aboutZ(Matrix9x9& matrix, double angle);
};

// The same Kronecker square for the right-handed turn by the angle:
// R_x = ((1, 0, 0), (0, c, -s), (0, s, c)), R_z = ((c, -s, 0), (s, c, 0),
// (0, 0, 1)), so rotationAboutX(m, a) fills what TensorRotation::aboutX(m, -a)
// does. Matrix9x9 is the plain Eigen type, so these are free functions.
void rotationAboutX(Matrix9x9& matrix, double angle);
void rotationAboutZ(Matrix9x9& matrix, double angle);

}  // namespace tessaro::fft
