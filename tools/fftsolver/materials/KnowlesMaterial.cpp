/*
 * Evaluates a large-strain stress and its exact derivative from the same measures of E. Both scale
 * the shear part by mu g^(n-1), so a change to g or its exponent in SecondPK must be repeated in
 * dSdE.
 */
#include "tools/fftsolver/materials/KnowlesMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/HyperelasticMeasures.h"

namespace tessaro::fft {

// The name is copied to the base, not moved, because the error message below still reads it.
KnowlesMaterial::KnowlesMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                 const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(name, parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
{
    // The reads below look up these names, which are empty until this call.
    setParameterNames();
    m_n = toDouble(readParameter(parameters, m_nName, true, "", "value", "values"), 0.0);
    m_b = toDouble(readParameter(parameters, m_bName, true, "", "value", "values"), 0.0);
    // b/n and (n - 1) b/n have no value at n = 0.
    if (m_n == 0.0)
        fatalInputError("The Knowles exponent n of material " + name + " is 0 or missing");
}

void KnowlesMaterial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E, Tensor3x3& out)
{
    const RightCauchyGreenMeasures m(E);
    // Without deformation I1bar is 3 and g is 1. With b = 2, n = 0.5 and I1bar = 3.1, g = 1.4 and
    // mu is scaled by 1.4^-0.5 = 0.845. For a non-integer n, g must stay positive for the power to
    // be real.
    const double g = 1.0 + m_b / m_n * (m.I1bar - 3.0);
    out.setZero();
    addVolumetricStress(m, m_lambda, out);
    addIsochoricStress(m, m_mu * std::pow(g, m_n - 1.0), out);
}

Matrix9x9 KnowlesMaterial::dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E)
{
    const RightCauchyGreenMeasures m(E);
    const double g = 1.0 + m_b / m_n * (m.I1bar - 3.0);
    Matrix9x9 t;
    addVolumetricTangent(m, m_lambda, t);
    addIsochoricTangent(m, m_mu * std::pow(g, m_n - 1.0), t);
    // The stiffening: the derivative of g^(n-1) times the isochoric stress.
    const double c = (m_n - 1.0) * m_mu * m_b / m_n * std::pow(g, m_n - 2.0);
    const double Jm43 = m.Jm23 * m.Jm23;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    // With A = Jm23 I - I1bar/3 C^-1, the derivative of I1bar by E is 2 A, so this
                    // adds 2 c A_ij A_kl, multiplied out. It is zero for n = 1 and at E = 0, where
                    // A vanishes.
                    const double dij = i == j ? 1.0 : 0.0, dkl = k == l ? 1.0 : 0.0;
                    t(3 * i + j, 3 * k + l) +=
                        c * (2.0 * Jm43 * dij * dkl -
                             2.0 / 3.0 * m.Jm23 * m.I1bar * (dkl * m.Ci[i][j] + dij * m.Ci[k][l]) +
                             2.0 / 9.0 * m.I1bar * m.I1bar * m.Ci[i][j] * m.Ci[k][l]);
                }
    return t;
}

}  // namespace tessaro::fft
