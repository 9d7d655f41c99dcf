#pragma once

#include "core/numerics/LinearSolverOptions.h"
#include "core/numerics/VectorX.h"
#include "core/numerics/matrix.h"
#include "core/numerics/matrixBase.h"

namespace tessaro {

// Solvers for small dense or operator-defined systems. None of them throws:
// problems are reported as fixed texts on the standard streams and in the
// returned int.

// BiCGstab for A x = b, x holding the start value. Returns the steps done;
// 0 on a size error or a breakdown (x keeps its last iterate); maxSteps + 1
// when the step limit stopped it.
int BiCGstab(const LinearSolverOptions& options, const matrixBase& a, VectorX& x, const VectorX& b);
// As above, right-preconditioned with M (A M y = b, x = M y).
int BiCGstab(const LinearSolverOptions& options, const matrixBase& a, VectorX& x, const VectorX& b,
             const matrixBase& m);

// Conjugate gradients for symmetric positive definite A. Returns the number of
// iterations; 0 on a size error.
int CG(const LinearSolverOptions& options, const matrixBase& a, VectorX& x, const VectorX& b);

// Householder QR of the first m rows of A (m = 0: all rows), in place: the
// Householder vectors on and below the diagonal, R above it, R's diagonal in
// rDiag and the reflection factors in beta. 1 on success, 0 on a size error
// or a column whose magnitude is below singularTol.
int QR(const LinearSolverOptions& options, matrix& a, VectorX& rDiag, VectorX& beta, int m);

// Least-squares solution from the factors of QR. b is overwritten by Q^T b,
// whose entries n ... m-1 are the residual components. 1 on success, 0 on a
// size error.
int leastSquares(const LinearSolverOptions& options, const matrix& a, const VectorX& rDiag,
                 const VectorX& beta, VectorX& x, VectorX& b, int m);

// Gaussian elimination with partial pivoting; A and b are overwritten. 1 on
// success, 0 on a size error or a zero pivot.
int Gauss(const LinearSolverOptions& options, matrix& a, VectorX& x, VectorX& b);

}  // namespace tessaro
