#include "tools/fftsolver/materials/IsotropicLinearElasticDamageMaterial.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <cmath>

namespace tessaro::fft {

IsotropicLinearElasticDamageMaterial::IsotropicLinearElasticDamageMaterial(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : NonlinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                               std::move(secondRule))
{
    auto read = [&](const char* key) {
        return toDouble(readParameter(parameters, key, false, "", "value", "values"), 0.0);
    };
    m_youngsModulus = read("E");
    m_poisson = read("nu");
    m_hardening = read("DamageHardeningModulus");
    m_threshold = read("DamageThreshold");
    m_lambda = m_youngsModulus * m_poisson / ((1.0 + m_poisson) * (1.0 - 2.0 * m_poisson));
    m_mu = m_youngsModulus / (2.0 * (1.0 + m_poisson));
    m_stiffness.setIsotropicStiffness(m_lambda, m_mu);
    m_compliance.setIsotropicCompliance(m_youngsModulus, m_poisson);
}

void IsotropicLinearElasticDamageMaterial::getOutputVariables(std::vector<InternalVariables*>& sets,
                                                              std::vector<std::string>& names,
                                                              std::vector<std::string>& units)
{
    sets = {&m_damageNew};
    names = {"Damage"};
    units = {"1"};
}

void IsotropicLinearElasticDamageMaterial::getRestartVariables(std::vector<InternalVariables*>& sets,
                                                               std::vector<std::string>& names)
{
    sets = {&m_damageOld};
    names = {"Damage"};
}

void IsotropicLinearElasticDamageMaterial::initInternalVariablesStrain(const Colours& colours)
{
    sizeInternalVariables(m_damageOld, 1, colours);
    sizeInternalVariables(m_damageNew, 1, colours);
}

void IsotropicLinearElasticDamageMaterial::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    *m_damageOld.at(q, x, y, z, 0) = 0.0;
    *m_damageNew.at(q, x, y, z, 0) = 0.0;
}

double IsotropicLinearElasticDamageMaterial::equivalentStrain(const VoigtVector& e) const
{
    const double trace = e[0] + e[1] + e[2];
    // The shear squares weigh mu/4, as the law defines its energy.
    const double y = 0.5 * m_lambda * trace * trace +
                     m_mu * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                             0.25 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]));
    return std::sqrt(2.0 * y);
}

double IsotropicLinearElasticDamageMaterial::updateDamage(Index q, Index x, Index y, Index z, const VoigtVector& e)
{
    const double kappa = equivalentStrain(e);
    const double old = *m_damageOld.at(q, x, y, z, 0);
    double d = old;
    if (kappa > m_threshold) {
        d = 1.0 - std::exp(m_hardening * (m_threshold - kappa));
        if (d > kMaxDamage)
            d = kMaxDamage;
        if (old > d)
            d = old;
    }
    *m_damageNew.at(q, x, y, z, 0) = d;
    return kappa;
}

void IsotropicLinearElasticDamageMaterial::updateInternalVariablesStrain(Index q, Index x, Index y, Index z,
                                                                         const VoigtVector&, const VoigtVector& e)
{
    updateDamage(q, x, y, z, e);
    *m_damageOld.at(q, x, y, z, 0) = *m_damageNew.at(q, x, y, z, 0);
}

void IsotropicLinearElasticDamageMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector&,
                                             const VoigtVector& e, VoigtVector& out)
{
    updateDamage(q, x, y, z, e);
    out = (1.0 - *m_damageNew.at(q, x, y, z, 0)) * (m_stiffness.entries() * e);
}

VoigtMatrix IsotropicLinearElasticDamageMaterial::getCVoigtOfVoxel(Index q, Index x, Index y, Index z,
                                                                   const VoigtVector&, const VoigtVector& e)
{
    const double kappa = updateDamage(q, x, y, z, e);
    const double d = *m_damageNew.at(q, x, y, z, 0);
    const double old = *m_damageOld.at(q, x, y, z, 0);
    VoigtMatrix t(VoigtMatrix::Entries((1.0 - d) * m_stiffness.entries()));
    if (d > old && d < kMaxDamage) {
        const VoigtVector s = m_stiffness.entries() * e;
        t.entries() -= (m_hardening * std::exp(m_hardening * (m_threshold - kappa)) / kappa) * (s * s.transpose());
    }
    return t;
}

}  // namespace tessaro::fft
