/*
 * Builds the fluid laws by overwriting the constants of the isotropic elastic law and recomputing
 * its matrices. The base constructor runs first, then each fluid reads its own modulus, sets E,
 * nu, lambda and mu to the limit values, and only then calls computeStiffness and
 * computeCompliance. The thermal variant leaves these constants alone and adds an isotropic
 * expansion.
 */
#include "tools/fftsolver/materials/FluidMaterials.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

namespace tessaro::fft {

IncompressibleFluid::IncompressibleFluid(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
{
    // Must precede the read, which looks the parameter up by m_etaName.
    setParameterNames();
    m_eta = toDouble(readParameter(parameters, m_etaName, false, "", "value", "values"), 0.0);
    m_youngsModulus = 3.0 * m_eta;
    m_poisson = 0.5;
    // 1 - 2 nu is exactly 0 here, so a positive eta makes lambda infinite. The shear modulus stays
    // finite: eta = 2 gives E = 6 and mu = 6 / 3 = 2.
    m_lambda = m_youngsModulus * m_poisson / ((1.0 + m_poisson) * (1.0 - 2.0 * m_poisson));
    m_mu = m_youngsModulus / (2.0 * (1.0 + m_poisson));
    computeStiffness();
    computeCompliance();
}

CompressibleFluid::CompressibleFluid(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                     const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
    , m_bulkModulusName("K")
{
    m_bulkModulus = toDouble(readParameter(parameters, m_bulkModulusName, false, "", "value", "values"), 0.0);
    m_youngsModulus = 0.0;
    m_poisson = 0.5;
    // Set directly, because E = 0 and nu = 0.5 would turn the usual formula into 0 / 0.
    m_lambda = m_bulkModulus;
    m_mu = 0.0;
    computeStiffness();
    computeCompliance();
}

// out must not be E itself: out[0] is written before the second row reads E[0].
void CompressibleFluid::S(Index, Index, Index, Index, const VoigtVector& E, VoigtVector& out)
{
    const auto& c = m_stiffness.entries();
    for (int i = 0; i < 3; ++i)
        out[i] = c(i, 0) * E[0] + c(i, 1) * E[1] + c(i, 2) * E[2];
    out[3] = out[4] = out[5] = 0.0;
}

CompressibleFluidWithThermalExpansion::CompressibleFluidWithThermalExpansion(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : CompressibleFluid(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                        std::move(secondRule))
{
    setParameterNames();
    m_alpha = toDouble(readParameter(parameters, m_alphaName, true, "", "value", "values"), 0.0);
}

void CompressibleFluidWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, VoigtVector& out)
{
    // T is used as passed, with no reference temperature subtracted: alpha = 1e-5 and T = 100 give
    // 1e-3.
    out.setZero();
    out[0] = out[1] = out[2] = m_alpha * T;
}

void CompressibleFluidWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, Tensor3x3& out)
{
    out.setZero();
    out(0, 0) = out(1, 1) = out(2, 2) = m_alpha * T;
}

}  // namespace tessaro::fft
