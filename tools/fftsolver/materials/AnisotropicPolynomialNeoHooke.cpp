/*
 * Evaluates a hyperelastic solid with a fibre along the first axis. Large-deformation calls go
 * straight to SecondPK and dSdE, which use only the three constants read by the constructor and
 * the strain passed in, so they need no call of initialize. Small-strain calls take another path:
 * initialize turns the linear stiffness and compliance once per distinct angle triple, and S, E
 * and the voxel getters look the matrices up by that triple. The counts gathered beside the caches
 * weight the two orientation means.
 */
#include "tools/fftsolver/materials/AnisotropicPolynomialNeoHooke.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/HyperelasticMeasures.h"

#include <cmath>

namespace tessaro::fft {

AnisotropicNeoHookeMaterialPolynomial::AnisotropicNeoHookeMaterialPolynomial(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : LinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
    setParameterNames();
    m_e1 = toDouble(readParameter(parameters, m_e1Name, false, "", "value", "values"), 0.0);
    m_e2 = toDouble(readParameter(parameters, m_e2Name, false, "", "value", "values"), 0.0);
    m_nu = toDouble(readParameter(parameters, m_nuName, false, "", "value", "values"), 0.0);
}

namespace {

std::string voxelText(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return "(" + toStringUnsigned(x) + ", " + toStringUnsigned(y) + ", " + toStringUnsigned(z) + ")";
}

}  // namespace

AnisotropicNeoHookeMaterialPolynomial::AngleTriple AnisotropicNeoHookeMaterialPolynomial::eulerAngles(Index x, Index y,
                                                                                                     Index z) const
{
    return {m_geometry->eulerAngle0(x, y, z), m_geometry->eulerAngle1(x, y, z), m_geometry->eulerAngle2(x, y, z)};
}

void AnisotropicNeoHookeMaterialPolynomial::initialize()
{
    // Without a geometry there are no angles to gather, and the caches keep their content.
    if (!m_geometry)
        return;
    // The key is built by the same eulerAngles that cached calls, so a voxel finds its entry by
    // exactly equal angles; turning once per triple spares a rotation in each lookup.
    OrientedLinearElasticMaterial::cacheTurnedMatrices(
        *m_geometry, m_colour, m_name, [this](Index x, Index y, Index z) { return eulerAngles(x, y, z); },
        [](VoigtMatrix& c, VoigtMatrix& d, const AngleTriple& a) {
            c.rotateEuler(a[0], a[1], a[2]);
            // The compliance takes the compliance rule: the stiffness rule
            // would not leave it the inverse of the turned stiffness.
            d.rotateComplianceEuler(a[0], a[1], a[2]);
        },
        getCVoigt(), getCVoigtInverse(), m_rotatedCVoigtCache, m_rotatedCVoigtInverseCache, m_voxelsPerTriple);
}

// The reference returned points into the cache, so it holds only until the cache is filled anew;
// the two voxel getters return copies.
const VoigtMatrix& AnisotropicNeoHookeMaterialPolynomial::cached(const MatrixCache& cache, Index x, Index y,
                                                                 Index z) const
{
    const AngleTriple a = m_geometry ? eulerAngles(x, y, z) : AngleTriple{0.0, 0.0, 0.0};
    const auto it = cache.find(a);
    if (it == cache.end())
        fatalInputError("The material " + m_name + " has no stiffness for the orientation (" + toString(a[0]) + ", " +
                        toString(a[1]) + ", " + toString(a[2]) + ") of voxel " + voxelText(x, y, z));
    return it->second;
}

std::optional<VoigtMatrix> AnisotropicNeoHookeMaterialPolynomial::orientationWeightedStiffness() const
{
    // An empty count would leave the mean without weights, so the caller gets no value instead of
    // a matrix.
    if (m_voxelsPerTriple.empty())
        return std::nullopt;
    return OrientedLinearElasticMaterial::countWeightedMean(m_rotatedCVoigtCache, m_voxelsPerTriple);
}

std::optional<VoigtMatrix> AnisotropicNeoHookeMaterialPolynomial::orientationWeightedCompliance() const
{
    if (m_voxelsPerTriple.empty())
        return std::nullopt;
    return OrientedLinearElasticMaterial::countWeightedMean(m_rotatedCVoigtInverseCache, m_voxelsPerTriple);
}

VoigtMatrix AnisotropicNeoHookeMaterialPolynomial::getCVoigtOfVoxel(Index, Index x, Index y, Index z) const
{
    return cached(m_rotatedCVoigtCache, x, y, z);
}

VoigtMatrix AnisotropicNeoHookeMaterialPolynomial::getCVoigtInverseOfVoxel(Index, Index x, Index y, Index z) const
{
    return cached(m_rotatedCVoigtInverseCache, x, y, z);
}

void AnisotropicNeoHookeMaterialPolynomial::S(Index q, Index x, Index y, Index z, const VoigtVector& E,
                                              VoigtVector& out)
{
    out = getCVoigtOfVoxel(q, x, y, z).entries() * E;
}

void AnisotropicNeoHookeMaterialPolynomial::E(Index q, Index x, Index y, Index z, const VoigtVector& S,
                                              VoigtVector& out)
{
    out = getCVoigtInverseOfVoxel(q, x, y, z).entries() * S;
}

void AnisotropicNeoHookeMaterialPolynomial::computeStiffness()
{
    // Only the 9x9 forms are refreshed from m_stiffness; the turned caches are not touched, so
    // they follow a changed stiffness only after initialize runs again.
    m_stiffness.toTensor9x9(m_stiffnessTensor);
    m_stiffness.toTensor9x9Shear(m_stiffnessTensorForDeformationGradient);
}

// The isotropic part is the polynomial neo-Hooke law's: its identity term
// takes J^(-2/3), not J^(+2/3), and the tangent is the exact derivative.
// With J^(+2/3) the isochoric part answers a pure dilatation (E = 1e-4 I
// with E2 2, nu 0.25 gives S_22 = 7.2e-4 where the bulk modulus gives
// 4.0e-4), and the tangent K J (J - 1) has no bulk stiffness at E = 0; the
// fibre entry's derivative has the factor 4/9.
void AnisotropicNeoHookeMaterialPolynomial::SecondPK(Index, Index, Index, Index, const Tensor3x3&,
                                                     const Tensor3x3& E, Tensor3x3& out)
{
    const RightCauchyGreenMeasures m(E);
    // With E2 = 2 and nu = 0.25 this gives mu = 0.8 and kappa = 4/3. At nu = 0.5 the denominator
    // of kappa is zero, so nu has to differ from that.
    const double mu = m_e2 / (2.0 * (1.0 + m_nu)), kappa = m_e2 / (3.0 * (1.0 - 2.0 * m_nu));
    out.setZero();
    addVolumetricStress(m, kappa, out);
    addIsochoricStress(m, mu, out);
    // The fibre acts on the first diagonal entry alone and vanishes at C_11 = 1; at C_11 = 8 the
    // power is 1/4 and the fibre adds E1/4. C_11 must be positive for the power to be finite.
    out(0, 0) += m_e1 / 3.0 * (1.0 - std::pow(m.C[0][0], -2.0 / 3.0));
}

Matrix9x9 AnisotropicNeoHookeMaterialPolynomial::dSdE(Index, Index, Index, Index, const Tensor3x3&,
                                                      const Tensor3x3& E)
{
    const RightCauchyGreenMeasures m(E);
    // The moduli are the same expressions as in SecondPK; a change to one has to be made in both,
    // or the tangent no longer matches the stress.
    const double mu = m_e2 / (2.0 * (1.0 + m_nu)), kappa = m_e2 / (3.0 * (1.0 - 2.0 * m_nu));
    Matrix9x9 t;
    addVolumetricTangent(m, kappa, t);
    addIsochoricTangent(m, mu, t);
    // d/dE_11 of E1/3 (1 - C_11^(-2/3)) with dC_11/dE_11 = 2.
    t(0, 0) += 4.0 / 9.0 * m_e1 * std::pow(m.C[0][0], -5.0 / 3.0);
    return t;
}

}  // namespace tessaro::fft
