/*
 * Replaces one stiffness by nearby tensors of higher symmetry. The constructor prepares the
 * 81-component form and the d and v tensors that the later steps read. computeApproximations picks
 * a basis from d and v, turns the full tensor into it and derives the four approximations from the
 * turned tensor; compute can add a separate search for cubic axes. The constant getters only
 * convert what the last run left in the members, so a run has to come first.
 */
#include "structure/materials/elasticity/ElaSymmetryEstimates.h"

#include "structure/materials/elasticity/ElaConstants.h"

namespace tessaro {

bool isCubicInAxes(const ElaTensor& c)
{
    // Both coupling blocks are tested. As every test uses !=, a NaN entry counts as a difference
    // and gives false.
    for (int i = 0; i < 3; ++i)
        for (int j = 3; j < 6; ++j)
            if (c[i][j] != 0.0 || c[j][i] != 0.0)
                return false;
    for (int i = 3; i < 6; ++i)
        for (int j = 3; j < 6; ++j)
            if (i != j && c[i][j] != 0.0)
                return false;
    if (c[0][0] != c[1][1] || c[0][0] != c[2][2] || c[3][3] != c[4][4] || c[3][3] != c[5][5])
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j && c[i][j] != c[1][0])
                return false;
    return true;
}

ElaTensor isotropicProjection(ElaTensor c)
{
    const Matrix3 d = dilatationalTensor(c);
    const Matrix3 v = voigtTensor(c);
    const double trD = d[0] + d[4] + d[8], trV = v[0] + v[4] + v[8];
    // An isotropic tensor has trD = 9 lambda + 6 mu and trV = 3 lambda + 12 mu, which these two
    // lines solve. With trD = 24 and trV = 18, mu = (54 - 24) / 30 = 1 and lambda = 24 / 9 - 2 / 3
    // = 2.
    const double mu = (3.0 * trV - trD) / 30.0;
    const double lambda = trD / 9.0 - 2.0 * mu / 3.0;
    ElaTensor r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = i == j ? lambda + 2.0 * mu : lambda;
        r[i + 3][i + 3] = mu;
    }
    return r;
}

ElaTensor cubicAverage(ElaTensor c)
{
    const double a = (c[0][0] + c[1][1] + c[2][2]) / 3.0;
    const double b = (c[0][1] + c[0][2] + c[1][0] + c[1][2] + c[2][0] + c[2][1]) / 6.0;
    const double g = (c[3][3] + c[4][4] + c[5][5]) / 3.0;
    ElaTensor r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = i == j ? a : b;
        r[i + 3][i + 3] = g;
    }
    return r;
}

ElaTensor transverselyIsotropicProjection(ElaTensor c)
{
    ElaTensor r;
    // The mean over all rotations about axis 3; it keeps (C11 + C22) / 2 + C12. For C11 = C22 =
    // 10, C12 = 4 and C66 = 1, c11 = 7.5 + 1 + 0.5 = 9 and c12 = 2.5 + 3 - 0.5 = 5.
    const double c11 = 3.0 / 8.0 * (c[0][0] + c[1][1]) + 0.25 * c[0][1] + 0.5 * c[5][5];
    const double c12 = 1.0 / 8.0 * (c[0][0] + c[1][1]) + 0.75 * c[0][1] - 0.5 * c[5][5];
    r[0][0] = r[1][1] = c11;
    r[0][1] = r[1][0] = c12;
    r[2][2] = c[2][2];
    r[0][2] = r[2][0] = r[1][2] = r[2][1] = 0.5 * (c[0][2] + c[1][2]);
    r[3][3] = r[4][4] = 0.5 * (c[3][3] + c[4][4]);
    // Isotropy in the 1-2 plane ties this entry to the other two, (9 - 5) / 2 = 2 in the example.
    r[5][5] = 0.5 * (c11 - c12);
    return r;
}

ElaTensor orthotropicApproximation(ElaTensor c)
{
    ElaTensor r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = c[i][j];
        r[i + 3][i + 3] = c[i + 3][i + 3];
    }
    return r;
}

Matrix3 choosePMAPermutation(const ElaSymmetryEstimates& estimates, const Matrix3& b)
{
    // New column i is old column order[i].
    static const int orders[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    Matrix3 best = b;
    double bestError = 0.0;
    // Cyclic orders keep the handedness of the basis, which swapping two columns would reverse.
    // Order {1, 2, 0} makes old column 0 the new axis 3.
    for (int n = 0; n < 3; ++n) {
        Matrix3 candidate{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                candidate[std::size_t(3 * r + c)] = b[std::size_t(3 * r + orders[n][c])];
        const ElaTensor rotated = rotateFullTensor(estimates.fullStiffness(), candidate);
        const double error = ElaTensor::spectralNorm(transverselyIsotropicProjection(rotated) - rotated);
        if (n == 0 || error < bestError) {
            best = candidate;
            bestError = error;
        }
    }
    return best;
}

ElaSymmetryEstimates::ElaSymmetryEstimates(const ElaTensor& stiffness)
    : m_stiffness(stiffness), m_d(dilatationalTensor(stiffness)), m_v(voigtTensor(stiffness))
{
    ElaTensor::toFullTensor(stiffness, m_full);
}

ElaSymmetryEstimates::~ElaSymmetryEstimates() = default;

bool ElaSymmetryEstimates::computeApproximations(bool estimate)
{
    const bool cubic = isCubicInAxes(m_stiffness);
    // For a cubic stiffness d and v are multiples of the identity, so their eigenvectors would
    // mark no particular axes.
    m_pmaBasis = cubic || !estimate ? identityMatrix3() : choosePMAPermutation(*this, estimatePMA(m_d, m_v));
    m_pmaTensor = rotateFullTensor(m_full, m_pmaBasis);
    m_orthotropic = orthotropicApproximation(m_pmaTensor);
    m_transverselyIsotropic = transverselyIsotropicProjection(m_pmaTensor);
    m_cubic = cubicAverage(m_pmaTensor);
    m_isotropic = isotropicProjection(m_pmaTensor);
    return cubic;
}

void ElaSymmetryEstimates::compute(bool estimate, bool searchNorris)
{
    computeApproximations(estimate);
    // Without the search the Norris members keep their earlier values, at first the identity basis
    // and zero tensors.
    if (!searchNorris)
        return;
    m_npmaBasis = searchCubicAxes(m_stiffness).basis;
    // Turned from the original stiffness, not from m_pmaTensor, because the search also ran in the
    // axes of the structure.
    m_npmaTensor = rotateFullTensor(m_full, m_npmaBasis);
    m_npmaCubic = cubicAverage(m_npmaTensor);
}

std::vector<double> ElaSymmetryEstimates::getIsotropicConstants() const
{
    return isotropicConstants(m_isotropic);
}

std::vector<double> ElaSymmetryEstimates::getCubicConstants() const
{
    return cubicConstants(m_cubic);
}

std::vector<double> ElaSymmetryEstimates::getCubicAxesConstants() const
{
    return cubicConstants(m_npmaCubic);
}

std::vector<double> ElaSymmetryEstimates::getTransverselyIsotropicConstants() const
{
    return transverselyIsotropicConstants(m_transverselyIsotropic);
}

std::vector<double> ElaSymmetryEstimates::getOrthotropicConstants() const
{
    return orthotropicConstants(m_orthotropic);
}

}  // namespace tessaro
