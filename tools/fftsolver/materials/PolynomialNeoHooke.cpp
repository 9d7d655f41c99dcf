/*
 * Evaluates stress and tangent of a compressible neo-Hooke solid as a volumetric plus an isochoric
 * part, both from the same strain measures and the inherited Lame constants.
 */
#include "tools/fftsolver/materials/PolynomialNeoHooke.h"

#include "tools/fftsolver/materials/HyperelasticMeasures.h"

namespace tessaro::fft {

NeoHookeMaterialPolynomial::NeoHookeMaterialPolynomial(std::string name, const XmlNode& parameters, int colour,
                                                       Geometry* geometry, const KeywordsElasticity* keywords,
                                                       RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
{
}

void NeoHookeMaterialPolynomial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E,
                                          Tensor3x3& out)
{
    const RightCauchyGreenMeasures m(E);
    // The two helpers add to out, so whatever the caller left in it must be cleared first.
    out.setZero();
    addVolumetricStress(m, m_lambda + 2.0 * m_mu / 3.0, out);
    addIsochoricStress(m, m_mu, out);
}

Matrix9x9 NeoHookeMaterialPolynomial::dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E)
{
    const RightCauchyGreenMeasures m(E);
    Matrix9x9 t;
    // The bulk modulus must match the one in SecondPK, or the tangent stops being the derivative
    // of the stress. With lambda = 1 and mu = 1.5 it is 2.
    addVolumetricTangent(m, m_lambda + 2.0 * m_mu / 3.0, t);
    addIsochoricTangent(m, m_mu, t);
    return t;
}

}  // namespace tessaro::fft
