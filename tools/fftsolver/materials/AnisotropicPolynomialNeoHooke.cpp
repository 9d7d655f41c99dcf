#include "tools/fftsolver/materials/AnisotropicPolynomialNeoHooke.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/HyperelasticMeasures.h"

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

void AnisotropicNeoHookeMaterialPolynomial::S(Index, Index, Index, Index, const VoigtVector&, VoigtVector& out)
{
    out.setZero();
}

void AnisotropicNeoHookeMaterialPolynomial::E(Index, Index, Index, Index, const VoigtVector&, VoigtVector& out)
{
    out.setZero();
}

void AnisotropicNeoHookeMaterialPolynomial::computeStiffness()
{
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
    const double mu = m_e2 / (2.0 * (1.0 + m_nu)), kappa = m_e2 / (3.0 * (1.0 - 2.0 * m_nu));
    out.setZero();
    addVolumetricStress(m, kappa, out);
    addIsochoricStress(m, mu, out);
    out(0, 0) += m_e1 / 3.0 * (1.0 - std::pow(m.C[0][0], -2.0 / 3.0));
}

Matrix9x9 AnisotropicNeoHookeMaterialPolynomial::dSdE(Index, Index, Index, Index, const Tensor3x3&,
                                                      const Tensor3x3& E)
{
    const RightCauchyGreenMeasures m(E);
    const double mu = m_e2 / (2.0 * (1.0 + m_nu)), kappa = m_e2 / (3.0 * (1.0 - 2.0 * m_nu));
    Matrix9x9 t;
    addVolumetricTangent(m, kappa, t);
    addIsochoricTangent(m, mu, t);
    // d/dE_11 of E1/3 (1 - C_11^(-2/3)) with dC_11/dE_11 = 2.
    t(0, 0) += 4.0 / 9.0 * m_e1 * std::pow(m.C[0][0], -5.0 / 3.0);
    return t;
}

}  // namespace tessaro::fft
