#pragma once

#include <utility>
#include <vector>

namespace tessaro {

// Positive semi-definiteness tests of a linear elastic stiffness tensor, the
// symmetric 6x6 matrix in Voigt order (11, 22, 33, 23, 13, 12). Both log the
// six eigenvalues at debug level, in ascending order, and pass when none is
// negative (zero passes).

// E1, E2, E3, nu12, nu13, nu23, G12, G13, G23 of an orthotropic material; the
// stiffness is the inverse of the compliance built from them.
//
// A zero modulus has no finite compliance. The test then takes the limit of
// the modulus going to zero from above: its direction carries no stiffness
// (eigenvalue 0) as long as no Poisson ratio divided by that modulus couples
// it to another direction; such a coupling makes the compliance indefinite
// near the limit, so the test fails. It also fails for fewer than nine
// constants, for constants that are not finite and for a singular compliance
// (a direction of unbounded stiffness).
bool checkOrthotropicEigenvalues(std::vector<double> constants);

// The upper triangle of the stiffness matrix row by row: C11 ... C16,
// C22 ... C26, ..., C66 (21 values used; further values are ignored). The
// matrix is logged first. Fewer than 21 values or values that are not finite
// fail the test.
bool checkStiffnessEigenvalues(std::vector<double> upperTriangle);

}  // namespace tessaro
