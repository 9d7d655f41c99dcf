#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"

namespace tessaro::fft {

// "LED": isotropic linear elasticity weakened by a scalar damage d per point,
// S = (1 - d) C E. d = 1 - exp(H (kappa0 - kappa)) once the equivalent
// strain kappa = sqrt(2 Y), Y = lambda/2 tr(E)^2 + mu (e1^2 + e2^2 + e3^2 +
// (g23^2 + g13^2 + g12^2) / 4), exceeds kappa0; at most 0.99 and never below
// the committed damage. A small-strain law.
class IsotropicLinearElasticDamageMaterial : public NonlinearElasticMaterial
{
public:
    using NonlinearElasticMaterial::S;

    IsotropicLinearElasticDamageMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override;
    void getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names) override;
    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return false; }
    bool isSoft() const override { return m_youngsModulus == 0.0; }
    bool isIncompressible() const override { return m_poissonsRatio == 0.5; }
    bool isIsotropic() const override { return true; }
    bool hasInternalVariablesStrain() const override { return true; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const override { return 2; }
    void initInternalVariablesStrain(const Colours& colours) override;
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override;
    void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                       const VoigtVector& E) override;

    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override;
    VoigtMatrix getCVoigt() const override { return m_stiffness; }
    VoigtMatrix getCVoigtInverse() const override { return m_compliance; }

    double equivalentStrain(const VoigtVector& E) const;
    double damage(Index q, Index x, Index y, Index z) const { return *m_damageNewIV.at(q, x, y, z, 0); }
    double committedDamage(Index q, Index x, Index y, Index z) const { return *m_damageOldIV.at(q, x, y, z, 0); }

    static constexpr double maxDamage = 0.99;

private:
    // The point's current damage for the strain, stored and handed back
    // with the committed one; returns kappa. Both stores share one layout,
    // so one column lookup serves them.
    double updateDamage(Index q, Index x, Index y, Index z, const VoigtVector& E, double& damage, double& committed);

    const std::string m_parameterNameE = "E";
    const std::string m_parameterNameNu = "nu";
    const std::string m_parameterNameThreshold = "DamageThreshold";
    const std::string m_parameterNameHardening = "DamageHardeningModulus";
    double m_youngsModulus = 0.0;
    double m_poissonsRatio = 0.0;
    double m_lameLambda = 0.0;
    double m_shearModulus = 0.0;
    double m_damageThreshold = 0.0;
    double m_damageHardeningModulus = 0.0;
    VoigtMatrix m_stiffness;
    VoigtMatrix m_compliance;
    InternalVariables m_damageOldIV{"ILEDM_damage_old_IV"};
    InternalVariables m_damageNewIV{"ILEDM_damage_new_IV"};
};

}  // namespace tessaro::fft
