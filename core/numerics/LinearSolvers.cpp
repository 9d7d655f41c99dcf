/*
 * Solves linear systems by iteration (BiCGstab, CG), by Householder factors (QR followed by
 * leastSquares) or by elimination (Gauss). The iterative solvers reach the matrix only through its
 * size and apply, and improve x in place from the value it comes in with. QR replaces its matrix
 * by the factors, and leastSquares needs that matrix together with rDiag, beta and the same m.
 * Sizes are checked before any computing starts, and nothing is remembered between calls.
 */
#include "core/numerics/LinearSolvers.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace tessaro {

namespace {

double norm(const VectorX& y)
{
    return std::sqrt(dot(y, y));
}

bool fitsSquare(const matrixBase& a, int n)
{
    return a.cols() == n && a.rows() == n;
}

// Both tolerances are tested as "tolerance > value" so that a NaN residual
// never counts as converged.
bool converged(const LinearSolverOptions& o, double residual, double bNorm)
{
    // With b = 0 the quotient is inf or NaN, so the relative test fails and absTol alone decides.
    return o.relTol > residual / bNorm || o.absTol > residual;
}

}  // namespace

namespace {

// Both variants in one loop: without a preconditioner the preconditioned
// directions are the plain ones. The two keep their own console texts.
int bicgstab(const LinearSolverOptions& o, const matrixBase& a, VectorX& x, const VectorX& b, const matrixBase* m)
{
    const int n = x.size();
    if (b.size() != n || !fitsSquare(a, n) || (m && !fitsSquare(*m, n))) {
        std::cerr << "BiCGstab: Falsche Dimensionen \n";
        return 0;
    }
    VectorX r(n), rHat(n), p(n), v(n), s(n), t(n);
    VectorX pHat(m ? n : 0), sHat(m ? n : 0);
    // The directions A is applied to and x moves along: M p and M s with a preconditioner, p and s
    // themselves without one. Being references, they follow later changes of these vectors;
    // without M, pHat and sHat stay empty.
    const VectorX& pDir = m ? pHat : p;
    const VectorX& sDir = m ? sHat : s;
    const char* stepsComma = m ? "," : "";
    const double bn = norm(b);

    a.apply(x, r);
    for (int i = 0; i < n; ++i)
        r[i] = b[i] - r[i];
    // rHat keeps the start residual for the whole run; rho and alpha are measured against it, so
    // it must not follow r.
    rHat = r;

    int k = 1;
    if (o.maxSteps < 1) {
        std::cerr << "BiCGstab: maximale Schritte erreicht (" << k << ")" << stepsComma << " Residuum=" << 0.0 << '\n';
        return k;
    }

    double rhoPrev = 0.0, alpha = 0.0, omega = 0.0;
    for (;;) {
        const double rho = dot(rHat, r);
        if (rho == 0.0) {
            if (m)
                std::cerr << k << "-ter Schritt ";
            std::cerr << "BiCGstab: rho1=0\n";
            return 0;
        }
        // The first step has no previous direction. rhoPrev and omega are still 0 here, so the
        // formula for beta would divide by zero.
        if (k == 1) {
            p = r;
        } else {
            // alpha, omega, p and v still hold the previous step's values here, so this update has
            // to come before v is recomputed.
            const double beta = (alpha / omega) * (rho / rhoPrev);
            for (int i = 0; i < n; ++i)
                p[i] = beta * p[i] + r[i] - (omega * beta) * v[i];
        }

        if (m)
            m->apply(p, pHat);
        a.apply(pDir, v);
        alpha = rho / dot(rHat, v);
        for (int i = 0; i < n; ++i)
            s[i] = r[i] - alpha * v[i];

        // The half step may already be good enough: s is the residual of x + alpha p.
        const double sn = norm(s);
        // Leaving here skips the omega half of the step, so x gets only the alpha part that
        // belongs to s.
        if (converged(o, sn, bn) && k >= o.minSteps) {
            for (int i = 0; i < n; ++i)
                x[i] += alpha * pDir[i];
            return k;
        }

        if (m)
            m->apply(s, sHat);
        a.apply(sDir, t);
        // This omega makes the norm of s - omega t as small as possible.
        omega = dot(t, s) / dot(t, t);
        for (int i = 0; i < n; ++i)
            x[i] = omega * sDir[i] + alpha * pDir[i] + x[i];
        // x has just moved by omega along sDir and t is A times sDir, so r stays the residual of x
        // without another product with A. This holds with a preconditioner too, so the convergence
        // tests see the residual of A x = b itself.
        for (int i = 0; i < n; ++i)
            r[i] = s[i] - omega * t[i];
        const double rn = norm(r);

        if (converged(o, rn, bn) && k >= o.minSteps)
            return k;
        // The next beta divides by omega, so the iteration cannot go on. The test follows the
        // convergence check, so a step that already reached the tolerance still counts as a
        // success.
        if (omega == 0.0) {
            std::cerr << "BiCGstab: omega=0\n";
            return 0;
        }
        ++k;
        if (k > o.maxSteps) {
            std::cerr << "BiCGstab: maximale Schritte erreicht (" << k << ")" << stepsComma << " Residuum=" << rn << '\n';
            return k;
        }
        rhoPrev = rho;
    }
}

}  // namespace

int BiCGstab(const LinearSolverOptions& o, const matrixBase& a, VectorX& x, const VectorX& b)
{
    return bicgstab(o, a, x, b, nullptr);
}

int BiCGstab(const LinearSolverOptions& o, const matrixBase& a, VectorX& x, const VectorX& b,
             const matrixBase& m)
{
    return bicgstab(o, a, x, b, &m);
}

int CG(const LinearSolverOptions& o, const matrixBase& a, VectorX& x, const VectorX& b)
{
    const int n = x.size();
    if (b.size() != n || !fitsSquare(a, n)) {
        std::cerr << "CG: wrong dimensions \n";
        return 0;
    }
    std::cout << "CG läuft...";

    VectorX q(n), p(n), r(n);
    // p serves as scratch space for A x before it becomes the first search direction.
    a.apply(x, p);
    for (int i = 0; i < n; ++i)
        r[i] = b[i] - p[i];
    p = r;
    double sigma = dot(r, r);

    int j = 0;
    // sigma is a squared norm: absTol = 1e-12 stops at a residual norm of about 1e-6. relTol has
    // no influence here, and minSteps forces iterations whatever sigma is.
    while ((sigma > o.absTol && j <= o.maxSteps) || j < o.minSteps) {
        a.apply(p, q);
        double pi = 0.0, kappa = 0.0, lambda = 0.0;
        for (int i = 0; i < n; ++i) {
            pi += p[i] * r[i];
            kappa += p[i] * q[i];
            lambda += q[i] * q[i];
        }
        const double alpha = pi / kappa;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        // |r_new|^2 / |r_old|^2 without a further dot product: with
        // r_new = r - alpha q and A-conjugate directions, |r_new|^2 = alpha^2 |q|^2 - pi.
        const double beta = (alpha * alpha * lambda - pi) / pi;
        for (int i = 0; i < n; ++i)
            p[i] = beta * p[i] + r[i];
        // The stop test uses a sum taken afresh from the updated r, not the value implied by beta.
        sigma = dot(r, r);
        ++j;
    }
    std::cout << "  fertig, |Residuum|^2 = " << sigma << "\n";
    return j;
}

int QR(const LinearSolverOptions& o, matrix& a, VectorX& rDiag, VectorX& beta, int m)
{
    if (o.verbose)
        std::cout << a << '\n';
    const int n = a.cols();
    if (m == 0)
        m = a.rows();
    std::cout << n << ", " << m << ", " << beta.size() << ", " << rDiag.size() << "\n ";

    if (a.rows() < m) {
        std::cout << "QR: Dimension of lines of A wrong \n";
        return 0;
    }
    if (beta.size() != n) {
        std::cout << "QR: Dimension of b wrong \n";
        return 0;
    }
    if (rDiag.size() != n) {
        std::cout << "QR: Dimension of r wrong\n";
        return 0;
    }
    // Column i is reduced using the rows from i downwards, so each column needs a row of its own.
    if (m < n) {
        std::cout << "QR: more columns then lines\n";
        return 0;
    }

    for (int i = 0; i < n; ++i) {
        double scale = 0.0;
        for (int k = i; k < m; ++k)
            scale = std::max(scale, std::fabs(a[k][i]));
        // For i > 0 the matrix is already partly transformed on this exit and no longer holds the
        // input.
        if (scale < o.singularTol)
            return 0;

        // Scaling first keeps the squares from overflowing or underflowing.
        double sumSquares = 0.0;
        for (int k = i; k < m; ++k) {
            a[k][i] = a[k][i] / scale;
            sumSquares += a[k][i] * a[k][i];
        }
        const double sigma = std::sqrt(sumSquares);

        // v = x + sign(x_i) |x| e_i, and 2 / (v.v) = 1 / ((|x_i| + |x|) |x|).
        beta[i] = 1.0 / ((std::fabs(a[i][i]) + sigma) * sigma);
        // Giving the added term the sign of x_i avoids cancellation. Example for a column (3, 4):
        // scale 4 gives (0.75, 1) and sigma 1.25, so beta = 1 / (2 * 1.25) = 0.4, the diagonal
        // entry becomes 2 and rDiag = -5.
        const double sign = a[i][i] >= 0.0 ? 1.0 : -1.0;
        a[i][i] = sign * sigma + a[i][i];
        rDiag[i] = -(sign * scale * sigma);

        // Apply the reflection to the columns on the right. Column i itself is left out: its place
        // now holds v, and its entry of R is in rDiag.
        for (int j = i + 1; j < n; ++j) {
            double tau = 0.0;
            for (int k = i; k < m; ++k)
                tau += a[k][j] * a[k][i];
            tau *= beta[i];
            for (int k = i; k < m; ++k)
                a[k][j] = a[k][j] - tau * a[k][i];
        }
        if (o.verbose)
            std::cout << a << '\n';
    }
    return 1;
}

int leastSquares(const LinearSolverOptions& o, const matrix& a, const VectorX& rDiag,
                 const VectorX& beta, VectorX& x, VectorX& b, int m)
{
    if (m == 0)
        m = a.rows();
    const int n = a.cols();
    if (a.rows() < m || beta.size() != n || x.size() != n || b.size() < m || rDiag.size() != n
        || m < n) {
        std::cout << "leastSquares: Dimension falsch\n";
        return 0;
    }

    // b = Q^T b, one reflection per column.
    for (int i = 0; i < n; ++i) {
        // c needs the complete product of v and the old b, so it is summed before the next loop
        // changes b.
        double c = 0.0;
        for (int k = i; k < m; ++k)
            c += a[k][i] * b[k];
        for (int k = i; k < m; ++k)
            b[k] = b[k] - a[k][i] * beta[i] * c;
        if (o.verbose)
            std::cout << b;
    }

    // Back substitution from the last unknown upwards. The diagonal of R comes from rDiag because
    // a[i][i] holds part of a Householder vector.
    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int k = i + 1; k < n; ++k)
            sum += a[i][k] * x[k];
        x[i] = (b[i] - sum) / rDiag[i];
    }
    return 1;
}

int Gauss(const LinearSolverOptions& o, matrix& a, VectorX& x, VectorX& b)
{
    const int n = a.cols();
    if (x.size() != n || b.size() != n || a.rows() != n) {
        std::cerr << " Gauss dimension fault";
        return 0;
    }
    // x is printed while back substitution is still filling it; zeroing keeps old entries out of
    // that output.
    if (o.verbose)
        x.setZero();

    for (int i = 0; i < n; ++i) {
        // First row of largest magnitude: a later equal candidate does not win.
        int e = i;
        double largest = std::fabs(a[i][i]);
        for (int k = i + 1; k < n; ++k) {
            if (std::fabs(a[k][i]) > largest) {
                largest = std::fabs(a[k][i]);
                e = k;
            }
        }
        if (largest == 0.0) {
            std::cout << " LSE has no solution" << std::endl;
            return 0;
        }
        // Columns left of i are not read again, so the swap starts at i. Example: the rows 0 2 | 4
        // and 1 1 | 3 change places, and back substitution then gives x = (1, 2).
        if (e != i) {
            for (int l = i; l < n; ++l)
                std::swap(a[i][l], a[e][l]);
            std::swap(b[i], b[e]);
        }
        if (o.verbose)
            std::cout << a << '\n' << b << '\n';

        for (int k = i + 1; k < n; ++k) {
            // g is a copy because the pass with l = i overwrites a[k][i], while the other columns
            // and b[k] still need the old value.
            const double g = a[k][i];
            for (int l = i; l < n; ++l)
                a[k][l] = a[k][l] - (g * a[i][l]) / a[i][i];
            b[k] = b[k] - (g * b[i]) / a[i][i];
        }
        if (o.verbose)
            std::cout << a << '\n' << b << '\n';
    }

    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int k = i + 1; k < n; ++k)
            sum += a[i][k] * x[k];
        x[i] = (b[i] - sum) / a[i][i];
        if (o.verbose)
            std::cout << x << '\n';
    }
    return 1;
}

}  // namespace tessaro
