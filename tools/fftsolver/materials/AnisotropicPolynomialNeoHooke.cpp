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

void AnisotropicNeoHookeMaterialPolynomial::SecondPK(Index, Index, Index, Index, const Tensor3x3&,
                                                     const Tensor3x3& E, Tensor3x3& out)
{
    const RightCauchyGreenMeasures m(E);
    const double mu = m_e2 / (2.0 * (1.0 + m_nu)), kappa = m_e2 / (3.0 * (1.0 - 2.0 * m_nu));
    const double J23 = std::pow(m.J, 2.0 / 3.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) = kappa * m.J * (m.J - 1.0) * m.Ci[i][j] +
                        mu * (J23 * (i == j ? 1.0 : 0.0) - m.I1bar / 3.0 * m.Ci[i][j]);
    out(0, 0) += m_e1 / 3.0 * (1.0 - std::pow(m.C[0][0], -2.0 / 3.0));
}

Matrix9x9 AnisotropicNeoHookeMaterialPolynomial::dSdE(Index, Index, Index, Index, const Tensor3x3&,
                                                      const Tensor3x3& E)
{
    const RightCauchyGreenMeasures m(E);
    const double mu = m_e2 / (2.0 * (1.0 + m_nu)), kappa = m_e2 / (3.0 * (1.0 - 2.0 * m_nu));
    Matrix9x9 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    const double dij = i == j ? 1.0 : 0.0, dkl = k == l ? 1.0 : 0.0;
                    const double cc = m.Ci[i][j] * m.Ci[k][l], x = m.X(i, j, k, l);
                    t(3 * i + j, 3 * k + l) =
                        kappa * m.J * (m.J - 1.0) * (cc - x) +
                        2.0 / 3.0 * mu *
                            (m.I1bar / 3.0 * cc + m.I1bar / 2.0 * x - m.Jm23 * (dkl * m.Ci[i][j] + dij * m.Ci[k][l]));
                }
    t(0, 0) += m_e1 * std::pow(m.C[0][0], -5.0 / 3.0);
    return t;
}

}  // namespace tessaro::fft
