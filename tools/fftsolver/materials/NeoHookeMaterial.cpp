#include "tools/fftsolver/materials/NeoHookeMaterial.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <cmath>

namespace tessaro::fft {

namespace {

// C = I + 2E, its inverse by cofactors (no pivoting) and ln J = ln(det C) / 2.
struct RightCauchyGreen
{
    explicit RightCauchyGreen(const Tensor3x3& e)
    {
        double c[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c[i][j] = 2.0 * e(i, j) + (i == j ? 1.0 : 0.0);
        double adj[3][3];
        adj[0][0] = c[1][1] * c[2][2] - c[1][2] * c[2][1];
        adj[0][1] = c[0][2] * c[2][1] - c[0][1] * c[2][2];
        adj[0][2] = c[0][1] * c[1][2] - c[0][2] * c[1][1];
        adj[1][0] = c[1][2] * c[2][0] - c[1][0] * c[2][2];
        adj[1][1] = c[0][0] * c[2][2] - c[0][2] * c[2][0];
        adj[1][2] = c[0][2] * c[1][0] - c[0][0] * c[1][2];
        adj[2][0] = c[1][0] * c[2][1] - c[1][1] * c[2][0];
        adj[2][1] = c[0][1] * c[2][0] - c[0][0] * c[2][1];
        adj[2][2] = c[0][0] * c[1][1] - c[0][1] * c[1][0];
        const double det = c[0][0] * adj[0][0] + c[0][1] * adj[1][0] + c[0][2] * adj[2][0];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inverse[i][j] = adj[i][j] / det;
        logJ = 0.5 * std::log(det);
    }
    double inverse[3][3];
    double logJ = 0.0;
};

}  // namespace

NeoHookeMaterial::NeoHookeMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                   const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
{
}

void NeoHookeMaterial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E, Tensor3x3& out)
{
    const RightCauchyGreen c(E);
    const double volumetric = m_lambda * c.logJ;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) = volumetric * c.inverse[i][j] + m_mu * ((i == j ? 1.0 : 0.0) - c.inverse[i][j]);
}

Matrix9x9 NeoHookeMaterial::dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E)
{
    const RightCauchyGreen c(E);
    const auto& ci = c.inverse;
    const double b = m_mu - m_lambda * c.logJ;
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
    , m_alpha(toDouble(readParameter(parameters, "alpha", true, "", "value", "values"), 0.0))
{
}

void NeoHookeMaterialWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, Tensor3x3& out)
{
    for (int i = 0; i < 9; ++i)
        out[i] = 0.0;
    out[0] = out[4] = out[8] = T * m_alpha;
}

}  // namespace tessaro::fft
