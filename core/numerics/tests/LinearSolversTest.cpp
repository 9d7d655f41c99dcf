/*
 * Tests the direct solvers Gauss and QR with leastSquares, and the iterative solvers BiCGstab and
 * CG, on small systems with known solutions. The helpers build matrices and vectors from nested
 * lists, and right-hand sides are often formed as A times a chosen solution. Gauss, QR and
 * leastSquares return 1 for success and 0 for refusal or failure; the iterative solvers return a
 * step count, with 0 for a breakdown or wrong sizes. Several solvers overwrite their arguments, so
 * inputs are rebuilt for each case. Messages are part of the tested behaviour: a StreamCapture on
 * the stream concerned collects them for exact or prefix comparison.
 */
#include "core/numerics/LinearSolvers.h"

#include "core/numerics/tests/StreamCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using testing::StreamCapture;
using Rows = std::vector<std::vector<double>>;

// The column count comes from the first row, so the other rows must be at least as long. An empty
// list gives a 0 x 0 matrix without touching rows[0].
matrix makeMatrix(const Rows& rows)
{
    matrix a(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.cols(); ++j)
            a[i][j] = rows[i][j];
    return a;
}

VectorX makeVector(const std::vector<double>& values)
{
    VectorX v(static_cast<int>(values.size()));
    for (int i = 0; i < v.size(); ++i)
        v[i] = values[i];
    return v;
}

// A failed ASSERT returns from this helper alone; the calling test goes on. It keeps the loop from
// indexing past the shorter vector. A tolerance of 0.0 demands exact equality.
void expectNear(const VectorX& v, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(v.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], expected[i], tolerance) << "element " << i;
}

// Second differences with Dirichlet ends: symmetric positive definite, with
// eigenvalues spread so that CG needs about n steps.
matrix laplacian(int n)
{
    // The constructor fills the matrix with zeros, so just the three diagonals are written. For n
    // = 3 the rows are (2, -1, 0), (-1, 2, -1), (0, -1, 2).
    matrix a(n);
    for (int i = 0; i < n; ++i) {
        a[i][i] = 2;
        if (i > 0)
            a[i][i - 1] = -1;
        if (i + 1 < n)
            a[i][i + 1] = -1;
    }
    return a;
}

std::vector<double> sampleSolution(int n)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(1.0 + i) + 0.1 * i;
    return x;
}

// Jacobi preconditioner, passed to the solver as the inverse itself. Every diagonal entry of a
// must be nonzero; for kNonSymmetric the result holds 1/4, 1/5, 1/6, 1/7.
matrix diagonalInverse(const matrix& a)
{
    matrix m(a.rows());
    for (int i = 0; i < a.rows(); ++i)
        m[i][i] = 1.0 / a[i][i];
    return m;
}

// Each diagonal entry exceeds the sum of the others in its row, so the system is regular and its
// inverse diagonal is a sensible preconditioner. With the solution below, the right-hand side is
// (2, -5, 8, -18).
const Rows kNonSymmetric = {{4, 1, 0, 0}, {2, 5, 1, 0}, {0, 1, 6, 2}, {1, 0, 3, 7}};
const std::vector<double> kNonSymmetricSolution = {1, -2, 3, -4};

// ---- Gauss ----

TEST(LinearSolversTest, GaussSolvesSystemsWithKnownSolutions)
{
    struct Case
    {
        Rows a;
        std::vector<double> b;
        std::vector<double> x;
    };
    // In the last system the small entry 1e-3 would be a poor pivot, as the elimination factor
    // would be 1000. Subtracting the equations gives 0.999 x = 1, hence x = 1000/999 and y =
    // 998/999.
    const Case cases[] = {
        {{{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}, {8, -11, -3}, {2, 3, -1}},
        // A zero on the diagonal: the rows are swapped at the first column.
        {{{0, 1}, {1, 0}}, {3, 4}, {4, 3}},
        {{{1e-3, 1}, {1, 1}}, {1, 2}, {1000.0 / 999.0, 998.0 / 999.0}},
    };
    for (const Case& c : cases) {
        matrix a = makeMatrix(c.a);
        VectorX b = makeVector(c.b);
        VectorX x(static_cast<int>(c.x.size()));
        EXPECT_EQ(Gauss(LinearSolverOptions(), a, x, b), 1);
        expectNear(x, c.x, 1e-13);
        // Gauss works in place: afterwards the matrix holds the upper triangle, with the entries
        // below the diagonal eliminated.
        for (int i = 0; i < a.rows(); ++i)
            for (int j = 0; j < i; ++j)
                EXPECT_NEAR(a[i][j], 0.0, 1e-14);
    }
}

// 1 and -1 tie in magnitude. With row 0 as pivot the factor is -1, so row 1 becomes (0, 5) and its
// right-hand side 2 + 3 = 5; back substitution gives (1, 1). A swap would leave -1 in a[0][0].
TEST(LinearSolversTest, GaussKeepsTheUpperOfEquallyLargePivots)
{
    matrix a = makeMatrix({{1, 2}, {-1, 3}});
    VectorX b = makeVector({3, 2});
    VectorX x(2);
    ASSERT_EQ(Gauss(LinearSolverOptions(), a, x, b), 1);
    expectNear(x, {1, 1}, 1e-15);
    // Row 0 stayed the pivot row: no swap took place.
    EXPECT_EQ(a[0][0], 1);
    EXPECT_EQ(a[0][1], 2);
    EXPECT_EQ(a[1][1], 5);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 5);
}

TEST(LinearSolversTest, GaussReportsSingularMatrixAndSizeErrors)
{
    {
        // The second equation is twice the first, so x = (1, 0) satisfies both, yet the solver
        // still reports failure: a zero pivot decides, whatever the right-hand side is.
        matrix a = makeMatrix({{1, 2}, {2, 4}});
        VectorX b = makeVector({1, 2});
        VectorX x(2);
        StreamCapture out(std::cout);
        EXPECT_EQ(Gauss(LinearSolverOptions(), a, x, b), 0);
        EXPECT_EQ(out.text(), " LSE has no solution\n");
    }
    {
        matrix a = makeMatrix({{1, 2}, {3, 4}});
        VectorX b = makeVector({1, 2});
        VectorX x(3);
        StreamCapture err(std::cerr);
        EXPECT_EQ(Gauss(LinearSolverOptions(), a, x, b), 0);
        EXPECT_EQ(err.text(), " Gauss dimension fault");
        // The sizes are checked before elimination starts, so a refused call leaves the matrix and
        // right-hand side as they were.
        EXPECT_EQ(a[1][0], 3);
        EXPECT_EQ(b[1], 2);
    }
}

TEST(LinearSolversTest, GaussVerbosePrintsEveryStage)
{
    LinearSolverOptions options;
    options.verbose = true;
    matrix a = makeMatrix({{2}});
    VectorX b = makeVector({4});
    // The start value 7 does not occur in the expected text, which shows that x is printed only
    // once it is solved. The five blocks are matrix and right-hand side before elimination, both
    // again after it, then x.
    VectorX x = makeVector({7});
    StreamCapture out(std::cout);
    ASSERT_EQ(Gauss(options, a, x, b), 1);
    EXPECT_EQ(out.text(), "( 2 )\n\n( 4 )\n\n( 2 )\n\n( 4 )\n\n( 2 )\n\n");
}

// ---- QR and least squares ----

struct FitCase
{
    const char* name;
    Rows a;
    std::vector<double> b;
    std::vector<double> x;
    double residualSquares;
};

TEST(LinearSolversTest, LeastSquaresFitsKnownData)
{
    const FitCase cases[] = {
        // y = 2 + 3 t sampled exactly.
        {"exact line", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}, {2, 5, 8, 11, 14}, {2, 3}, 0.0},
        // Normal equations [[4, 6], [6, 14]] x = [11, 22]: x = (1.1, 1.1),
        // residuals -0.1, 0.8, -1.3, 0.6.
        {"noisy line", {{1, 0}, {1, 1}, {1, 2}, {1, 3}}, {1, 3, 2, 5}, {1.1, 1.1}, 2.7},
        // y = 1 - t + t^2 / 2.
        {"exact parabola", {{1, -2, 4}, {1, -1, 1}, {1, 0, 0}, {1, 1, 1}, {1, 3, 9}, {1, 4, 16}},
         {5, 2.5, 1, 0.5, 2.5, 5}, {1, -1, 0.5}, 0.0},
        {"square system", {{2, 1}, {1, 3}}, {3, 5}, {0.8, 1.4}, 0.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        matrix a = makeMatrix(c.a);
        const int n = a.cols();
        VectorX rDiag(n), beta(n), x(n);
        VectorX b = makeVector(c.b);
        StreamCapture out(std::cout);
        // QR has to run first: leastSquares takes the factored matrix together with rDiag and
        // beta. An m of 0 stands for all rows.
        ASSERT_EQ(QR(LinearSolverOptions(), a, rDiag, beta, 0), 1);
        ASSERT_EQ(leastSquares(LinearSolverOptions(), a, rDiag, beta, x, b, 0), 1);
        expectNear(x, c.x, 1e-12);
        double residual = 0.0;
        // leastSquares leaves the transformed right-hand side in b. An orthogonal transformation
        // keeps lengths, so the squares of the entries from n on add up to the squared residual.
        // For the square system the loop is empty and the sum stays 0.
        for (int k = n; k < b.size(); ++k)
            residual += b[k] * b[k];
        EXPECT_NEAR(residual, c.residualSquares, 1e-12);
    }
}

TEST(LinearSolversTest, QRFactorReproducesTheNormalMatrix)
{
    // Q is orthogonal, so R^T R = A^T A.
    const Rows rows = {{3, 1, -2}, {4, -1, 0.5}, {0, 2, 1}, {-1, 0.25, 3}, {2, 2, 2}};
    const matrix original = makeMatrix(rows);
    // A copy is factored because QR overwrites its argument and the unfactored matrix is needed
    // for the comparison.
    matrix a(original);
    VectorX rDiag(3), beta(3);
    StreamCapture out(std::cout);
    ASSERT_EQ(QR(LinearSolverOptions(), a, rDiag, beta, 0), 1);
    matrix r(3);
    for (int i = 0; i < 3; ++i) {
        // R is stored in two places: its diagonal in rDiag and the part above it in the factored
        // matrix. The diagonal and lower part of that matrix do not belong to R and are not read
        // here.
        r[i][i] = rDiag[i];
        for (int j = i + 1; j < 3; ++j)
            r[i][j] = a[i][j];
    }
    const matrix rtr = transpose(r) * r;
    const matrix ata = transpose(original) * original;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rtr[i][j], ata[i][j], 1e-12);
    // A column (3, 4, ...) with a positive first entry reflects to minus its norm.
    EXPECT_NEAR(rDiag[0], -std::sqrt(9.0 + 16 + 0 + 1 + 4), 1e-14);
}

TEST(LinearSolversTest, QRWithFewerLinesLeavesTheRestUntouched)
{
    matrix a = makeMatrix({{1, 0}, {1, 1}, {1, 2}, {7, 7}});
    VectorX rDiag(2), beta(2), x(2);
    // The first three rows lie on -1 + 2t. The fourth asks for 7 * (x0 + x1) = 100, which would
    // shift the fit if it were used, so the solution as well as the untouched entries shows that m
    // = 3 is respected.
    VectorX b = makeVector({-1, 1, 3, 100});
    StreamCapture out(std::cout);
    ASSERT_EQ(QR(LinearSolverOptions(), a, rDiag, beta, 3), 1);
    ASSERT_EQ(leastSquares(LinearSolverOptions(), a, rDiag, beta, x, b, 3), 1);
    expectNear(x, {-1, 2}, 1e-13);
    EXPECT_EQ(a[3][0], 7);
    EXPECT_EQ(a[3][1], 7);
    EXPECT_EQ(b[3], 100);
    EXPECT_EQ(out.text(), "2, 3, 2, 2\n ");
}

// The output begins with columns, used rows, size of beta and size of rDiag, even for a refused
// call. Each case breaks a single condition, so its message can be told apart. The struct lists
// betaSize before rDiagSize, the reverse of the order in QR's parameter list.
TEST(LinearSolversTest, QRPrintsSizesAndRefusesWrongShapes)
{
    struct Case
    {
        const char* name;
        int rows, cols, m, betaSize, rDiagSize;
        const char* output;
    };
    const Case cases[] = {
        {"too few lines", 3, 2, 4, 2, 2, "2, 4, 2, 2\n QR: Dimension of lines of A wrong \n"},
        {"beta", 3, 2, 0, 1, 2, "2, 3, 1, 2\n QR: Dimension of b wrong \n"},
        {"rDiag", 3, 2, 0, 2, 3, "2, 3, 2, 3\n QR: Dimension of r wrong\n"},
        {"wide", 2, 3, 0, 3, 3, "3, 2, 3, 3\n QR: more columns then lines\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix a(c.rows, c.cols);
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j)
                a[i][j] = 1 + i + 10 * j;
        const matrix original(a);
        VectorX beta(c.betaSize), rDiag(c.rDiagSize);
        StreamCapture out(std::cout);
        EXPECT_EQ(QR(LinearSolverOptions(), a, rDiag, beta, c.m), 0);
        EXPECT_EQ(out.text(), c.output);
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j)
                EXPECT_EQ(a[i][j], original[i][j]);
    }
}

// The first reflection leaves the zero column at zero, so the second step has nothing to reflect.
// The printed text is the same as for a successful call; the return value alone reveals the
// failure.
TEST(LinearSolversTest, QRFailsSilentlyOnAZeroColumn)
{
    matrix a = makeMatrix({{1, 0}, {2, 0}, {3, 0}});
    VectorX rDiag(2), beta(2);
    StreamCapture out(std::cout);
    EXPECT_EQ(QR(LinearSolverOptions(), a, rDiag, beta, 0), 0);
    EXPECT_EQ(out.text(), "2, 3, 2, 2\n ");
}

TEST(LinearSolversTest, LeastSquaresRefusesWrongSizes)
{
    const matrix a(3, 2);
    const VectorX two(2);
    struct Case
    {
        const char* name;
        int xSize, bSize, m;
    };
    // With m = 0 the three rows of a count, so a b of size 2 is too short. In the third case b has
    // 4 entries, so that m = 4 exceeds nothing but the rows of a.
    const Case cases[] = {
        {"b shorter than m", 2, 2, 0},
        {"x", 3, 3, 0},
        {"m beyond the rows", 2, 4, 4},
        {"m below the columns", 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorX x(c.xSize);
        VectorX b(c.bSize);
        StreamCapture out(std::cout);
        EXPECT_EQ(leastSquares(LinearSolverOptions(), a, two, two, x, b, c.m), 0);
        EXPECT_EQ(out.text(), "leastSquares: Dimension falsch\n");
    }
}

// ---- BiCGstab ----

enum class Preconditioning { None, Jacobi };

// Selects between the two BiCGstab overloads so that one test body serves both. Jacobi requires a
// nonzero diagonal and, for the size checks, a preconditioner chosen separately, which is why some
// tests call the overloads directly.
int runBiCGstab(Preconditioning kind, const LinearSolverOptions& options, const matrix& a, VectorX& x,
                const VectorX& b)
{
    if (kind == Preconditioning::None)
        return BiCGstab(options, a, x, b);
    return BiCGstab(options, a, x, b, diagonalInverse(a));
}

class BiCGstabTest : public ::testing::TestWithParam<Preconditioning>
{
};

TEST_P(BiCGstabTest, SolvesNonSymmetricSystem)
{
    const matrix a = makeMatrix(kNonSymmetric);
    const VectorX b = a * makeVector(kNonSymmetricSolution);
    VectorX x(4);
    StreamCapture err(std::cerr);
    const int steps = runBiCGstab(GetParam(), LinearSolverOptions(), a, x, b);
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, 20);
    expectNear(x, kNonSymmetricSolution, 1e-10);
    EXPECT_EQ(err.text(), "");
}

// With x = 0 and b = 0 the starting residual is zero, so rho1 vanishes before any step. The count
// is 0 although x already solves the system, and the message differs between the overloads.
TEST_P(BiCGstabTest, ZeroRightHandSideBreaksDownAtOnce)
{
    VectorX x(3);
    const VectorX b(3);
    StreamCapture err(std::cerr);
    EXPECT_EQ(runBiCGstab(GetParam(), LinearSolverOptions(), laplacian(3), x, b), 0);
    EXPECT_EQ(err.text(), GetParam() == Preconditioning::None ? "BiCGstab: rho1=0\n"
                                                               : "1-ter Schritt BiCGstab: rho1=0\n");
    expectNear(x, {0, 0, 0}, 0.0);
}

TEST_P(BiCGstabTest, OmegaZeroBreaksDownWithTheLastIterate)
{
    // For this A and b the first half step gives s = (-2, 1) with (A s) . s = 0.
    const matrix a = makeMatrix({{-2, -2}, {-2, 0}});
    VectorX x(2);
    StreamCapture err(std::cerr);
    // The identity as preconditioner keeps the arithmetic exact.
    const int steps = GetParam() == Preconditioning::None
                          ? BiCGstab(LinearSolverOptions(), a, x, makeVector({1, 2}))
                          : BiCGstab(LinearSolverOptions(), a, x, makeVector({1, 2}), makeMatrix({{1, 0}, {0, 1}}));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(err.text(), "BiCGstab: omega=0\n");
    expectNear(x, {-0.5, -1}, 0.0);
}

// For the identity alpha is 1 and the half step removes the whole residual. Stopping there counts
// as step 1 and avoids computing omega from a zero vector.
TEST_P(BiCGstabTest, IdentityConvergesAtTheFirstHalfStep)
{
    const matrix identity = makeMatrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    VectorX x(3);
    EXPECT_EQ(runBiCGstab(GetParam(), LinearSolverOptions(), identity, x, makeVector({1, -2, 3})), 1);
    expectNear(x, {1, -2, 3}, 0.0);
}

TEST_P(BiCGstabTest, StepLimitReturnsOneMoreThanTheLimit)
{
    const bool plain = GetParam() == Preconditioning::None;
    const std::string prefix = "BiCGstab: maximale Schritte erreicht (";
    // The overloads differ by a comma in this message, so the expected text depends on which one
    // runs.
    const std::string separator = plain ? ") Residuum=" : "), Residuum=";
    const matrix a = makeMatrix(kNonSymmetric);
    const VectorX b = a * makeVector(kNonSymmetricSolution);
    {
        LinearSolverOptions options;
        // With a limit of 0 no step is taken: x keeps its zero start, and the count is already one
        // above the limit.
        options.maxSteps = 0;
        VectorX x(4);
        StreamCapture err(std::cerr);
        EXPECT_EQ(runBiCGstab(GetParam(), options, a, x, b), 1);
        EXPECT_EQ(err.text(), prefix + "1" + separator + "0\n");
        expectNear(x, {0, 0, 0, 0}, 0.0);
    }
    {
        LinearSolverOptions options;
        options.maxSteps = 1;
        // Zero tolerances keep convergence from ending the run before the limit does. The
        // residual's digits are not fixed here, so only the start of the message is compared.
        options.absTol = 0;
        options.relTol = 0;
        VectorX x(4);
        StreamCapture err(std::cerr);
        EXPECT_EQ(runBiCGstab(GetParam(), options, a, x, b), 2);
        EXPECT_EQ(err.text().rfind(prefix + "2" + separator, 0), 0u) << err.text();
    }
    {
        // A NaN residual never passes a convergence test.
        const matrix broken = makeMatrix({{std::numeric_limits<double>::quiet_NaN()}});
        VectorX x(1);
        StreamCapture err(std::cerr);
        const int steps = plain ? BiCGstab(LinearSolverOptions(), broken, x, makeVector({1}))
                                : BiCGstab(LinearSolverOptions(), broken, x, makeVector({1}), makeMatrix({{1}}));
        // Comparisons with NaN are false, so the loop runs until the default limit of 1000 and
        // returns one more. A caller can recognise an unfinished run by a count above maxSteps.
        EXPECT_EQ(steps, 1001);
        EXPECT_EQ(err.text().rfind(prefix + "1001" + separator, 0), 0u) << err.text();
    }
}

// Runs each TEST_P body once per variant. The lambda supplies the readable name suffix, which must
// be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Preconditioners, BiCGstabTest,
                         ::testing::Values(Preconditioning::None, Preconditioning::Jacobi),
                         [](const auto& info) {
                             return info.param == Preconditioning::None ? "Plain" : "Jacobi";
                         });

TEST(LinearSolversTest, BiCGstabAndCGRefuseMismatchedSizes)
{
    const matrix a3 = laplacian(3);
    const matrix a4 = laplacian(4);
    const matrix wide(3, 4);
    struct Case
    {
        const char* name;
        const matrix* a;
        int bSize;
        const matrix* m;
    };
    // A null m selects the overload without preconditioner. The wide operator has the right number
    // of rows, 3, so its 4 columns have to be checked separately.
    const Case cases[] = {
        {"b", &a3, 4, nullptr},
        {"operator", &a4, 3, nullptr},
        {"non-square operator", &wide, 3, nullptr},
        {"preconditioner", &a3, 3, &a4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VectorX b = makeVector(std::vector<double>(c.bSize, 1.0));
        // Recognisable start values, so that the last check can show that a refused call does not
        // write to x.
        VectorX x = makeVector({5, 6, 7});
        {
            StreamCapture err(std::cerr);
            const int steps = c.m ? BiCGstab(LinearSolverOptions(), *c.a, x, b, *c.m)
                                  : BiCGstab(LinearSolverOptions(), *c.a, x, b);
            EXPECT_EQ(steps, 0);
            EXPECT_EQ(err.text(), "BiCGstab: Falsche Dimensionen \n");
        }
        // CG takes no preconditioner, so that case does not apply to it. Its progress text must
        // also be absent, which means the sizes are checked before anything is printed.
        if (!c.m) {
            StreamCapture err(std::cerr);
            StreamCapture out(std::cout);
            EXPECT_EQ(CG(LinearSolverOptions(), *c.a, x, b), 0);
            EXPECT_EQ(err.text(), "CG: wrong dimensions \n");
            EXPECT_EQ(out.text(), "");
        }
        expectNear(x, {5, 6, 7}, 0.0);
    }
}

// ---- CG ----

TEST(LinearSolversTest, CGSolvesOneByOneSystemInOneStep)
{
    const matrix a = makeMatrix({{4}});
    VectorX x(1);
    StreamCapture out(std::cout);
    EXPECT_EQ(CG(LinearSolverOptions(), a, x, makeVector({8})), 1);
    EXPECT_EQ(x[0], 2);
    // The text is compared byte for byte, so the ä needs the same encoding here as in the solver's
    // source.
    EXPECT_EQ(out.text(), "CG läuft...  fertig, |Residuum|^2 = 0\n");
}

TEST(LinearSolversTest, CGSolvesSymmetricPositiveDefiniteSystem)
{
    const int n = 12;
    const matrix a = laplacian(n);
    const std::vector<double> solution = sampleSolution(n);
    const VectorX b = a * makeVector(solution);
    // Starting from ones rather than zeros makes the initial residual depend on A * x and not just
    // on b.
    VectorX x = makeVector(std::vector<double>(n, 1.0));
    LinearSolverOptions options;
    options.absTol = 1e-24;
    StreamCapture out(std::cout);
    const int steps = CG(options, a, x, b);
    // Exact arithmetic needs at most n steps; allow a few for rounding.
    EXPECT_GE(steps, 1);
    EXPECT_LE(steps, n + 4);
    expectNear(x, solution, 1e-10);
}

TEST(LinearSolversTest, CGStepLimitAndMinimumSteps)
{
    struct Case
    {
        int maxSteps, minSteps, expected;
    };
    // The expected count is the larger of maxSteps + 1 and minSteps: 3, 5 and 1. In the second
    // case the minimum overrides the limit. The zero absTol and a dimension of 12 keep convergence
    // from ending these short runs.
    const Case cases[] = {{2, 1, 3}, {0, 5, 5}, {0, 0, 1}};
    const int n = 12;
    const matrix a = laplacian(n);
    const VectorX b = a * makeVector(sampleSolution(n));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSteps);
        LinearSolverOptions options;
        options.absTol = 0;
        options.maxSteps = c.maxSteps;
        options.minSteps = c.minSteps;
        VectorX x(n);
        StreamCapture out(std::cout);
        EXPECT_EQ(CG(options, a, x, b), c.expected);
        EXPECT_EQ(out.text().rfind("CG läuft...  fertig, |Residuum|^2 = ", 0), 0u) << out.text();
    }
}

}  // namespace
}  // namespace tessaro
