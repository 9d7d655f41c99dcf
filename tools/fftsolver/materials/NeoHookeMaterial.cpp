/*
 * Computes the stress and tangent of a hyperelastic law whose volume term grows with ln J, and
 * adds a variant with an isotropic thermal strain. Stress and tangent are both evaluated from the
 * strain E alone through the same measures, so they must be changed together. The variant reads
 * one coefficient at construction and supplies the thermal strain; it inherits the stress formula
 * unchanged.
 */
#include "tools/fftsolver/materials/NeoHookeMaterial.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/HyperelasticMeasures.h"

#include <cmath>

namespace tessaro::fft {


NeoHookeMaterial::NeoHookeMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                   const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
{
}

void NeoHookeMaterial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E, Tensor3x3& out)
{
    const RightCauchyGreenMeasures c(E);
    // ln J is zero at J = 1, so no strain gives no stress; J must be positive.
    const double volumetric = m_lambda * std::log(c.J);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) = volumetric * c.Ci[i][j] + m_mu * ((i == j ? 1.0 : 0.0) - c.Ci[i][j]);
}

Matrix9x9 NeoHookeMaterial::dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E)
{
    const RightCauchyGreenMeasures c(E);
    const auto& ci = c.Ci;
    // The derivative of C^-1 brings a minus sign, hence mu - lambda ln J here against lambda ln J
    // - mu before C^-1 in the stress.
    const double b = m_mu - m_lambda * std::log(c.J);
    Matrix9x9 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    m(3 * i + j, 3 * k + l) =
                        m_lambda * ci[i][j] * ci[k][l] + b * (ci[i][k] * ci[j][l] + ci[i][l] * ci[j][k]);
    return m;
}

NeoHookeMaterialWithThermalExpansion::NeoHookeMaterialWithThermalExpansion(std::string name,
                                                                           const XmlNode& parameters, int colour,
                                                                           Geometry* geometry,
                                                                           const KeywordsElasticity* keywords,
                                                                           RulePtr firstRule, RulePtr secondRule)
    : NeoHookeMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                       std::move(secondRule))
{
    // Must come before the read: m_alphaName is empty until this call sets the key.
    setParameterNames();
    m_alpha = toDouble(readParameter(parameters, m_alphaName, true, "", "value", "values"), 0.0);
}

void NeoHookeMaterialWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, Tensor3x3& out)
{
    // Clears the shear entries too, since out may hold old values. With alpha = 1e-5 and T = 100
    // the diagonal becomes 0.001.
    for (int i = 0; i < 9; ++i)
        out[i] = 0.0;
    out[0] = out[4] = out[8] = T * m_alpha;
}

}  // namespace tessaro::fft
