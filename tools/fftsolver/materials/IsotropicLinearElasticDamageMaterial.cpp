/*
 * Evaluates the stress, tangent and history of a damaged elastic point, routing all of them
 * through updateDamage. That method turns a strain into a trial damage in the new store and leaves
 * the old store alone, so S and getCVoigtOfVoxel can be repeated with changing strains.
 * updateInternalVariablesStrain then copies the damage into the old store, where it becomes the
 * floor for later strains. Both stores must be sized and then zeroed before the first evaluation.
 */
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
    auto read = [&](const std::string& key) {
        return toDouble(readParameter(parameters, key, false, "", "value", "values"), 0.0);
    };
    m_youngsModulus = read(m_parameterNameE);
    m_poissonsRatio = read(m_parameterNameNu);
    m_damageHardeningModulus = read(m_parameterNameHardening);
    m_damageThreshold = read(m_parameterNameThreshold);
    // E = 1 and nu = 0.25 give lambda = 0.25 / (1.25 * 0.5) = 0.4 and mu = 1 / 2.5 = 0.4. The
    // matrices built from them stay undamaged; the factor 1 - d is applied per point.
    m_lameLambda = m_youngsModulus * m_poissonsRatio / ((1.0 + m_poissonsRatio) * (1.0 - 2.0 * m_poissonsRatio));
    m_shearModulus = m_youngsModulus / (2.0 * (1.0 + m_poissonsRatio));
    m_stiffness.setIsotropicStiffness(m_lameLambda, m_shearModulus);
    m_compliance.setIsotropicCompliance(m_youngsModulus, m_poissonsRatio);
}

void IsotropicLinearElasticDamageMaterial::getOutputVariables(std::vector<InternalVariables*>& sets,
                                                              std::vector<std::string>& names,
                                                              std::vector<std::string>& units)
{
    sets = {&m_damageNewIV};
    names = {"Damage"};
    units = {"1"};
}

void IsotropicLinearElasticDamageMaterial::getRestartVariables(std::vector<InternalVariables*>& sets,
                                                               std::vector<std::string>& names)
{
    // The committed damage is the history the next evaluation starts from; updateDamage overwrites
    // the new store on each call.
    sets = {&m_damageOldIV};
    names = {"Damage"};
}

void IsotropicLinearElasticDamageMaterial::initInternalVariablesStrain(const Colours& colours)
{
    sizeInternalVariables(m_damageOldIV, 1, colours);
    sizeInternalVariables(m_damageNewIV, 1, colours);
}

void IsotropicLinearElasticDamageMaterial::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    *m_damageOldIV.at(q, x, y, z, 0) = 0.0;
    *m_damageNewIV.at(q, x, y, z, 0) = 0.0;
}

double IsotropicLinearElasticDamageMaterial::equivalentStrain(const VoigtVector& e) const
{
    const double trace = e[0] + e[1] + e[2];
    // The shear squares weigh mu/4, as the law defines its energy.
    const double y = 0.5 * m_lameLambda * trace * trace +
                     m_shearModulus * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] +
                             0.25 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]));
    // Scales linearly with the strain but carries the square root of a stiffness, so the threshold
    // has to be given in this measure: lambda = mu = 0.4 and a single normal strain e give kappa =
    // sqrt(1.2) e.
    return std::sqrt(2.0 * y);
}

double IsotropicLinearElasticDamageMaterial::updateDamage(Index q, Index x, Index y, Index z, const VoigtVector& e,
                                                          double& damage, double& committed)
{
    const double kappa = equivalentStrain(e);
    const std::uint64_t column = m_damageOldIV.columnOf(x, y, z);
    const double old = *m_damageOldIV.atColumn(q, column, 0);
    double d = old;
    // With H = 2, a threshold of 0.1 and kappa = 0.6, d = 1 - exp(-1) = 0.632. Once that is
    // committed, kappa = 0.3 gives only 0.330 and 0.632 is kept.
    if (kappa > m_damageThreshold) {
        d = 1.0 - std::exp(m_damageHardeningModulus * (m_damageThreshold - kappa));
        if (d > maxDamage)
            d = maxDamage;
        if (old > d)
            d = old;
    }
    *m_damageNewIV.atColumn(q, column, 0) = d;
    damage = d;
    committed = old;
    return kappa;
}

void IsotropicLinearElasticDamageMaterial::updateInternalVariablesStrain(Index q, Index x, Index y, Index z,
                                                                         const VoigtVector&, const VoigtVector& e)
{
    double d = 0.0, old = 0.0;
    // Computed anew from the strain passed in, so the commit does not depend on which strain S saw
    // last.
    updateDamage(q, x, y, z, e, d, old);
    *m_damageOldIV.at(q, x, y, z, 0) = d;
}

void IsotropicLinearElasticDamageMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector&,
                                             const VoigtVector& e, VoigtVector& out)
{
    double d = 0.0, old = 0.0;
    updateDamage(q, x, y, z, e, d, old);
    out = (1.0 - d) * (m_stiffness.entries() * e);
}

VoigtMatrix IsotropicLinearElasticDamageMaterial::getCVoigtOfVoxel(Index q, Index x, Index y, Index z,
                                                                   const VoigtVector&, const VoigtVector& e)
{
    double d = 0.0, old = 0.0;
    const double kappa = updateDamage(q, x, y, z, e, d, old);
    VoigtMatrix t(VoigtMatrix::Entries((1.0 - d) * m_stiffness.entries()));
    // The extra term applies only while this strain raises the damage above the committed value
    // and below the cap; otherwise the secant (1 - d) C is returned. d > old also implies kappa >
    // threshold, so a threshold of at least 0 keeps the divisor kappa positive.
    if (d > old && d < maxDamage) {
        const VoigtVector s = m_stiffness.entries() * e;
        t.entries() -= (m_damageHardeningModulus * std::exp(m_damageHardeningModulus * (m_damageThreshold - kappa)) / kappa) * (s * s.transpose());
    }
    return t;
}

}  // namespace tessaro::fft
