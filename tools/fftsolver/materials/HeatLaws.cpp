/*
 * Implements the heat-conduction laws: voxel means, the solves of the polarization and
 * eigengradient formulations, and the isotropic, transversely isotropic, perfectly conducting and
 * isolating cases. The means run a voxel matrix through voxelMean, which sums over the law's
 * points, reduces over the processes and divides by the voxel count. The linear laws work from a
 * stored pair, conductivity and resistivity, which the setters keep in step; the transversely
 * isotropic law turns that pair by the voxel's angles at each call. The two limit cases have only
 * one finite matrix, and requests for the other end the run through refuse.
 */
#include "tools/fftsolver/materials/HeatLaws.h"

#include "tools/fftsolver/materials/LawVoxelSum.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <cmath>
#include <vector>

namespace tessaro::fft {

namespace {

// The key must already be set, so the constructors call setParameterNames before this.
double kappaOf(const XmlNode& parameters, const std::string& key)
{
    return toDouble(readParameter(parameters, key, true, "", "value", "values"), 0.0);
}

// Closed-form inverse: adjugate over determinant.
Matrix3x3 inverse3(const Matrix3x3& m)
{
    return Matrix3x3(m.inverse());
}

// Takes the real parts of the eigenvalues, without computing eigenvectors. The else is enough
// because a value below the minimum cannot exceed the maximum: 2, 5, 1 starts at 2/2, then goes to
// 2/5 and 1/5.
void extremes(const Matrix3x3& m, double& minimum, double& maximum)
{
    const Eigen::EigenSolver<Eigen::Matrix3d> solver(m, false);
    const auto values = solver.eigenvalues();
    minimum = maximum = values[0].real();
    for (int i = 1; i < 3; ++i) {
        const double v = values[i].real();
        if (v < minimum)
            minimum = v;
        else if (v > maximum)
            maximum = v;
    }
}

}  // namespace

// Does not return, which is why the refusing overrides below have no return statement.
void DiscretizedHeatMaterial::refuse(const std::string& what, bool afterEmptyLine)
{
    fatalInputError(std::string(afterEmptyLine ? "\n" : "") + "It is not allowed to call the function " + what);
}

// Defined here and not in the header, so only code in this file can instantiate it. A law without
// a geometry gets the zero matrix; with one, the quadrature rule must be set, as it is
// dereferenced.
template <class VoxelMatrix>
Matrix3x3 DiscretizedHeatMaterial::voxelMean(VoxelMatrix&& matrix) const
{
    Matrix3x3 result = Matrix3x3::Zero();
    if (!m_geometry)
        return result;
    result = sumOverLawPoints<Matrix3x3>(*m_geometry, m_colour, *m_quadratureRule, matrix);
    // The reduction comes before the division and is a collective call: if one process asks for a
    // mean, the others must ask for it too.
    mpiAllReduce(nullptr, result.data(), 9, 0, 0, 0);
    const std::uint64_t count = m_geometry->colourEntry(m_colour);
    // A colour without voxels keeps its undivided sum, which avoids 0 / 0.
    if (count != 0)
        result /= static_cast<double>(count);
    return result;
}

Matrix3x3 DiscretizedHeatMaterial::meanOfVoxelMatrices(bool resistivity) const
{
    // Both branches average the voxel's own matrix of the requested kind, so neither inverts a
    // matrix here.
    if (resistivity)
        return voxelMean([this](Index q, Index x, Index y, Index z) { return getMatrixInverseOfVoxel(q, x, y, z); });
    return voxelMean([this](Index q, Index x, Index y, Index z) { return getMatrixOfVoxel(q, x, y, z); });
}

Matrix3x3 DiscretizedHeatMaterial::getMatrixAverageGradient() const
{
    // Returns early because getMatrixOfVoxel has no finite answer for a perfect conductor.
    if (isPerfectConducting())
        return Matrix3x3::Zero();
    return voxelMean([this](Index q, Index x, Index y, Index z) { return getMatrixOfVoxel(q, x, y, z); });
}

Matrix3x3 DiscretizedHeatMaterial::getMatrixInverseAverageGradient() const
{
    if (isIsolating())
        return Matrix3x3::Zero();
    // Inverts per voxel and then averages, which differs from inverting the mean: with unit
    // weights, conductivities 1 and 3 give (1 + 1/3) / 2 = 0.667, not 1 / 2.
    return voxelMean(
        [this](Index q, Index x, Index y, Index z) { return inverse3(getMatrixOfVoxel(q, x, y, z)); });
}

Matrix3x3 DiscretizedHeatMaterial::getMatrixInverseAverageFlux() const
{
    // An isolator has no finite resistivity to average, so it answers zero before asking for one.
    if (isIsolating())
        return Matrix3x3::Zero();
    return voxelMean([this](Index q, Index x, Index y, Index z) { return getMatrixInverseOfVoxel(q, x, y, z); });
}

Matrix3x3 DiscretizedHeatMaterial::getMatrixAverageFlux() const
{
    if (isPerfectConducting())
        return Matrix3x3::Zero();
    // The flux side treats the resistivity as the primary matrix and gets the conductivity by
    // inverting it voxel by voxel.
    return voxelMean(
        [this](Index q, Index x, Index y, Index z) { return inverse3(getMatrixInverseOfVoxel(q, x, y, z)); });
}

// ---- linear laws -------------------------------------------------------------

void LinearHeatMaterial::gradientFromPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                                  const Point3& p, TVector& g) const
{
    // Has to come before Q, which has no finite flux for a perfect conductor. The solution tends
    // to zero as K grows without bound.
    if (isPerfectConducting()) {
        g.setZero();
        return;
    }
    // f0 is the flux at zero gradient. Subtracting it leaves (K - K0) g = p - f0, so an affine law
    // would be solved as well.
    QVector f0;
    Q(q, x, y, z, TVector::Zero(), f0);
    // K - K0 must be invertible, so the reference may not share a principal value along a common
    // axis. With K = 3, K0 = 1 and p = 4, g = 2, and 3 * 2 - 1 * 2 = 4 again.
    const Matrix3x3 a = getMatrixOfVoxel(q, x, y, z) - reference.conductivityTensor();
    g = inverse3(a) * (p - f0);
}

void LinearHeatMaterial::fluxFromEigengradient(const Reference& reference, Index q, Index x, Index y, Index z,
                                               const Point3& e, QVector& f) const
{
    // An isolator carries no flux. The check must stay ahead of T, which ends the run for that
    // law.
    if (isIsolating()) {
        f.setZero();
        return;
    }
    TVector g0;
    T(q, x, y, z, QVector::Zero(), g0);
    // The same solve with resistivities: K^-1 - K0^-1 has to be invertible.
    const Matrix3x3 b = getMatrixInverseOfVoxel(q, x, y, z) - reference.resistivityTensor();
    f = inverse3(b) * (e - g0);
}

void LinearHeatMaterial::getMinMaxEigenvalueGradient(int, double& minimum, double& maximum) const
{
    // Uses the unturned tensor; a rotation per voxel would not change its eigenvalues.
    extremes(m_conductivity, minimum, maximum);
}

void LinearHeatMaterial::getMinMaxEigenvalueFlux(int, double& minimum, double& maximum) const
{
    // These are eigenvalues of the resistivity: for conductivities 5 and 1 they are 0.2 and 1.
    extremes(m_resistivity, minimum, maximum);
}

void LinearHeatMaterial::getMinMaxEigenvaluePolarization(int, double& minimum, double& maximum) const
{
    // The polarization formulation shares the conductivity's extremes with the gradient one.
    extremes(m_conductivity, minimum, maximum);
}

void LinearHeatMaterial::getMinMaxEigenvalueEigengradient(int, double& minimum, double& maximum) const
{
    // The eigengradient formulation goes with the flux one and uses the resistivity.
    extremes(m_resistivity, minimum, maximum);
}

IsotropicLinearHeatMaterial::IsotropicLinearHeatMaterial(std::string name, const XmlNode& parameters, int colour,
                                                         Geometry* geometry, const KeywordsElasticity* keywords,
                                                         RulePtr firstRule, RulePtr secondRule)
    : LinearHeatMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
    // Without this call the key would still be empty when kappaOf reads it.
    setParameterNames();
    setKappa(kappaOf(parameters, m_kappaName));
}

void IsotropicLinearHeatMaterial::setKappa(double kappa)
{
    m_kappa = kappa;
    m_conductivity = kappa * Matrix3x3(Matrix3x3::Identity());
    // Stored now so that later calls need no inversion; it is finite only for a non-zero kappa.
    m_resistivity = (1.0 / kappa) * Matrix3x3(Matrix3x3::Identity());
}

TransversalIsotropicLinearHeatMaterial::TransversalIsotropicLinearHeatMaterial(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : LinearHeatMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
    setParameterNames();
    const double k1 = kappaOf(parameters, m_kappa1Name);
    const double k2 = kappaOf(parameters, m_kappa2Name);
    // One call sets both values, so the two diagonals cannot fall out of step.
    setKappas(k1, k2);
}

void TransversalIsotropicLinearHeatMaterial::setKappas(double kappa1, double kappa2)
{
    m_kappa1 = kappa1;
    m_kappa2 = kappa2;
    m_conductivity = Matrix3x3::Zero();
    m_resistivity = Matrix3x3::Zero();
    // The symmetry axis is the first axis before turning. Both diagonals use the same order, which
    // makes them inverse to each other for non-zero values.
    m_conductivity.diagonal() << kappa1, kappa2, kappa2;
    m_resistivity.diagonal() << 1.0 / kappa1, 1.0 / kappa2, 1.0 / kappa2;
}

Matrix3x3 TransversalIsotropicLinearHeatMaterial::turned(const Matrix3x3& m, Index x, Index y, Index z) const
{
    // Angles that are not available stay 0: without a geometry or with an empty image the matrix
    // keeps its axes, and an image with one component leaves b at 0.
    double a = 0.0, b = 0.0;
    if (m_geometry) {
        const EulerAnglesImage& angles = m_geometry->eulerAnglesImage();
        const std::uint64_t c = angles.getComponents();
        if (c >= 1 && angles.size() > 0)
            a = angles.at(0, x, y, z);
        if (c >= 2 && angles.size() > 0)
            b = angles.at(1, x, y, z);
    }
    // Works on a copy, so the stored tensor stays in the law's own axes.
    Matrix3x3 t = m;
    t.rotateZX(a, b);
    return t;
}

Matrix3x3 TransversalIsotropicLinearHeatMaterial::getMatrixOfVoxel(Index, Index x, Index y, Index z) const
{
    return turned(m_conductivity, x, y, z);
}

Matrix3x3 TransversalIsotropicLinearHeatMaterial::getMatrixInverseOfVoxel(Index, Index x, Index y, Index z) const
{
    // Turning the stored resistivity gives the inverse of the turned conductivity, because
    // rotation and inversion commute.
    return turned(m_resistivity, x, y, z);
}

void TransversalIsotropicLinearHeatMaterial::Q(Index q, Index x, Index y, Index z, const TVector& g,
                                               QVector& f) const
{
    // The matrix is turned anew for each call; nothing is cached per voxel.
    f = getMatrixOfVoxel(q, x, y, z) * g;
}

void TransversalIsotropicLinearHeatMaterial::T(Index q, Index x, Index y, Index z, const QVector& f,
                                               TVector& g) const
{
    g = getMatrixInverseOfVoxel(q, x, y, z) * f;
}

Matrix3x3 TransversalIsotropicLinearHeatMaterial::getMatrixAverageGradient() const
{
    return voxelMean([this](Index q, Index x, Index y, Index z) { return getMatrixOfVoxel(q, x, y, z); });
}

Matrix3x3 TransversalIsotropicLinearHeatMaterial::getMatrixInverseAverageGradient() const
{
    // Averages the turned resistivities directly, where the base version would invert each voxel's
    // conductivity.
    return voxelMean([this](Index q, Index x, Index y, Index z) { return getMatrixInverseOfVoxel(q, x, y, z); });
}

// ---- perfect conductor ------------------------------------------------------

PerfectConductingMaterial::PerfectConductingMaterial(std::string name, const XmlNode&, int colour,
                                                     Geometry* geometry, const KeywordsElasticity* keywords,
                                                     RulePtr firstRule, RulePtr secondRule)
    : LinearHeatMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
}

void PerfectConductingMaterial::Q(Index, Index, Index, Index, const TVector&, QVector&) const
{
    refuse("PerfectConductingMaterial::Q(TVector,QVector)", true);
}

void PerfectConductingMaterial::fluxFromEigengradient(const Reference& reference, Index, Index, Index, Index,
                                                      const Point3& e, QVector& f) const
{
    // With T(f) = 0 the equation is -K0^-1 f = e, so f = -K0 e. For K0 = 2 and e = 3 that is -6,
    // and 0 - 0.5 * (-6) = 3 again.
    f = -(inverse3(reference.resistivityTensor()) * e);
}

Matrix3x3 PerfectConductingMaterial::getMatrixOfVoxel(Index, Index, Index, Index) const
{
    refuse("PerfectConductingMaterial::getMatrixOfVoxel()", true);
}

Matrix3x3 PerfectConductingMaterial::getMatrixAverageGradient() const
{
    // Replaces the zero matrix that the base version returns for a perfect conductor, so a caller
    // cannot take it for a mean.
    refuse("PerfectConductingMaterial::getMatrixOfVoxel()", true);
}

Matrix3x3 PerfectConductingMaterial::getMatrixAverageFlux() const
{
    refuse("PerfectConductingMaterial::getMatrixOfVoxel()", true);
}

Matrix3x3 PerfectConductingMaterial::getMatrixAveragePolarization() const
{
    refuse("PerfectConductingMaterial::getMatrixAveragePolarization()", true);
}

Matrix3x3 PerfectConductingMaterial::getMatrixAverageEigengradient() const
{
    refuse("PerfectConductingMaterial::getMatrixAverageEigengradient()", true);
}

Matrix3x3 PerfectConductingMaterial::getMatrixMax() const
{
    // The getMatrixMax variants of the four formulations forward here and therefore refuse as
    // well.
    refuse("PerfectConductingMaterial::getMatrixMax()", true);
}

Matrix3x3 PerfectConductingMaterial::getMatrixMin() const
{
    refuse("PerfectConductingMaterial::getMatrixMin()", true);
}

// ---- isolator ----------------------------------------------------------------

void IsolatingMaterial::T(Index, Index, Index, Index, const QVector&, TVector&) const
{
    // No finite gradient drives a flux through an isolator, so there is no value to return.
    refuse("IsolatingMaterial::T(QVector,TVector)");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseOfVoxel(Index, Index, Index, Index) const
{
    refuse("IsolatingMaterial::getMatrixInverseOfVoxel()");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseAverageGradient() const
{
    // Overrides the base version, which would answer zero for an isolator.
    refuse("IsolatingMaterial::getMatrixInverseOfVoxel()");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseAverageFlux() const
{
    refuse("IsolatingMaterial::getMatrixInverseOfVoxel()");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseAveragePolarization() const
{
    refuse("IsolatingMaterial::getMatrixInverseAveragePolarization()");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseAverageEigengradient() const
{
    refuse("IsolatingMaterial::getMatrixInverseAverageEigengradient()");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseMax() const
{
    // Also reached through the inverse maximum of each formulation.
    refuse("IsolatingMaterial::getMatrixInverseMax()");
}

Matrix3x3 IsolatingMaterial::getMatrixInverseMin() const
{
    refuse("IsolatingMaterial::getMatrixInverseMin()");
}

}  // namespace tessaro::fft
