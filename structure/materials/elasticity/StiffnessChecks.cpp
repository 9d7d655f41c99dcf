/*
 * Decides whether elastic constants give a stiffness without negative eigenvalues, logging the
 * eigenvalues or the reason for an early refusal. Nine orthotropic constants are turned into a
 * compliance, reduced to the directions with a non-zero modulus and inverted, whereas 21
 * anisotropic values already are the stiffness. Both paths end in symmetricEigenvalues and
 * acceptEigenvalues. Length and finiteness are checked before these, since both rely on finite
 * numbers.
 */
#include "structure/materials/elasticity/StiffnessChecks.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace tessaro {

namespace {

constexpr int voigtSize = 6;
constexpr std::size_t kOrthotropicConstantCount = 9;
constexpr std::size_t upperTriangleSize = 21;

using Matrix6 = Eigen::Matrix<double, voigtSize, voigtSize>;

// The caller has to make sure that count does not exceed the size, as the end of the range is not
// checked here. Later values are ignored.
bool allFinite(const std::vector<double>& values, std::size_t count)
{
    return std::all_of(values.begin(), values.begin() + std::ptrdiff_t(count),
                       [](double v) { return std::isfinite(v); });
}

// Logs the eigenvalues in ascending order; true when none is negative.
bool acceptEigenvalues(std::vector<double> eigenvalues)
{
    std::sort(eigenvalues.begin(), eigenvalues.end());
    bool nonNegative = true;
    // The loop goes on after a negative value so that the log shows the whole spectrum. The
    // comparison has no tolerance: 0 passes, -1e-12 does not.
    for (std::size_t i = 0; i < eigenvalues.size(); ++i) {
        logDebug("   - stiffness tensor eigenvalue %d = %lf.\n", int(i) + 1, eigenvalues[i]);
        if (eigenvalues[i] < 0.0)
            nonNegative = false;
    }
    return nonNegative;
}

// Eigenvalues of a finite symmetric matrix; false when the solver fails.
bool symmetricEigenvalues(const Eigen::MatrixXd& matrix, std::vector<double>& eigenvalues)
{
    // An empty matrix is a success that adds nothing.
    if (matrix.size() == 0)
        return true;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(matrix, Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success) {
        logDebug("   - the eigenvalues of the stiffness tensor could not be computed.\n");
        return false;
    }
    // Appends without clearing, so the zeros that the orthotropic check puts in beforehand stay in
    // the list.
    for (Eigen::Index i = 0; i < solver.eigenvalues().size(); ++i)
        eigenvalues.push_back(solver.eigenvalues()[i]);
    return true;
}

}  // namespace

bool checkOrthotropicEigenvalues(std::vector<double> constants)
{
    if (constants.size() < kOrthotropicConstantCount) {
        logDebug("   - the stiffness check needs 9 elastic constants, %zu given.\n", constants.size());
        return false;
    }
    if (!allFinite(constants, kOrthotropicConstantCount)) {
        logDebug("   - the elastic constants of the stiffness check are not finite.\n");
        return false;
    }
    const double e1 = constants[0], e2 = constants[1], e3 = constants[2];
    const double nu12 = constants[3], nu13 = constants[4], nu23 = constants[5];
    const double g12 = constants[6], g13 = constants[7], g23 = constants[8];

    // Compliance S_ij = numerator / denominator in Voigt order; S44 = 1/G23,
    // S55 = 1/G13, S66 = 1/G12, S12 = -nu12/E1, S13 = -nu13/E1, S23 = -nu23/E2.
    const std::array<double, voigtSize> modulus = {e1, e2, e3, g23, g13, g12};
    // Numerators and denominators stay apart so that a zero modulus can be recognised before any
    // division takes place.
    Matrix6 numerator = Matrix6::Identity();
    Matrix6 denominator;
    for (int i = 0; i < voigtSize; ++i)
        denominator.row(i).setConstant(modulus[std::size_t(i)]);
    numerator(0, 1) = numerator(1, 0) = -nu12;
    numerator(0, 2) = numerator(2, 0) = -nu13;
    numerator(1, 2) = numerator(2, 1) = -nu23;
    // The lower triangle is divided as the upper one: S21 = -nu12/E1.
    for (int i = 0; i < voigtSize; ++i) {
        for (int j = 0; j < i; ++j)
            denominator(i, j) = denominator(j, i);
    }

    // Directions whose modulus is zero drop out with stiffness 0; any
    // compliance x/0 with x != 0 off the diagonal couples them.
    std::vector<int> kept;
    // With E1 = 0 and nu12 = 0.3, S12 would be -0.3/0 and the set is refused. With E3 = 0 and nu13
    // = 0.3, S13 = -0.3/E1 is finite, so direction 3 merely drops out.
    for (int i = 0; i < voigtSize; ++i) {
        if (modulus[std::size_t(i)] != 0.0) {
            kept.push_back(i);
            continue;
        }
        for (int j = 0; j < voigtSize; ++j) {
            if (j != i && numerator(i, j) != 0.0 && denominator(i, j) == 0.0) {
                logDebug("   - a direction without stiffness is coupled by a Poisson ratio.\n");
                return false;
            }
        }
    }

    // For a layer with E3 = G13 = G23 = 0 and the other moduli non-zero, kept is {0, 1, 5} and n
    // is 3. If all moduli are 0, n is 0 and the inversion is skipped.
    const Eigen::Index n = Eigen::Index(kept.size());
    Eigen::MatrixXd compliance(n, n);
    for (Eigen::Index a = 0; a < n; ++a) {
        for (Eigen::Index b = 0; b < n; ++b) {
            const int i = kept[std::size_t(a)], j = kept[std::size_t(b)];
            compliance(a, b) = numerator(i, j) / denominator(i, j);
        }
    }

    Eigen::MatrixXd stiffness(n, n);
    if (n > 0) {
        // Equal Young's moduli with all Poisson ratios at 0.5 end here: each row of the normal
        // block then sums to 0, so no stiffness exists.
        const Eigen::FullPivLU<Eigen::MatrixXd> lu(compliance);
        if (!lu.isInvertible()) {
            logDebug("   - the compliance matrix is singular.\n");
            return false;
        }
        stiffness = lu.inverse();
        if (!stiffness.allFinite()) {
            logDebug("   - the stiffness tensor is not finite.\n");
            return false;
        }
        // Round-off leaves the inverse slightly unsymmetric.
        stiffness = (0.5 * (stiffness + stiffness.transpose())).eval();
    }

    // Each dropped direction contributes one eigenvalue 0, which keeps the count at six. A
    // negative one arises, for example, from E1 = E2 = E, nu12 = 2 and the other ratios 0: the
    // compliance has the eigenvalue -1/E, the stiffness -E.
    std::vector<double> eigenvalues(std::size_t(voigtSize - n), 0.0);
    if (!symmetricEigenvalues(stiffness, eigenvalues))
        return false;
    return acceptEigenvalues(eigenvalues);
}

bool checkStiffnessEigenvalues(std::vector<double> upperTriangle)
{
    if (upperTriangle.size() < upperTriangleSize) {
        logDebug("   - the anisotropic stiffness tensor needs 21 values, %zu given.\n", upperTriangle.size());
        return false;
    }
    // fromUpperTriangle would fill missing values with 0, so the length has to be tested before
    // this call.
    const ElaTensor tensor = ElaTensor::fromUpperTriangle(upperTriangle);
    Eigen::MatrixXd stiffness(voigtSize, voigtSize);
    for (int i = 0; i < voigtSize; ++i) {
        for (int j = 0; j < voigtSize; ++j)
            stiffness(i, j) = tensor[i][j];
    }
    for (int i = 0; i < voigtSize; ++i) {
        std::string row;
        for (int j = 0; j < voigtSize; ++j) {
            // Room for the fixed-point digits of the largest double.
            char entry[400];
            // The largest double takes 309 digits before the point; with sign, point, six
            // decimals, separator and terminator that makes 320 characters.
            std::snprintf(entry, sizeof entry, "%lf, ", stiffness(i, j));
            row += entry;
        }
        logDebug("%s\n", row.c_str());
    }
    // Tested after the matrix is logged, so the log shows which entry is not finite, and before
    // the solver, which needs finite input.
    if (!allFinite(upperTriangle, upperTriangleSize)) {
        logDebug("   - the anisotropic stiffness tensor is not finite.\n");
        return false;
    }
    std::vector<double> eigenvalues;
    if (!symmetricEigenvalues(stiffness, eigenvalues))
        return false;
    return acceptEigenvalues(eigenvalues);
}

}  // namespace tessaro
