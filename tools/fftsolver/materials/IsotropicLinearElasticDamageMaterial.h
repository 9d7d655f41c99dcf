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
    bool isIncompressible() const override { return m_poisson == 0.5; }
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
    double damage(Index q, Index x, Index y, Index z) const { return *m_damageNew.at(q, x, y, z, 0); }
    double committedDamage(Index q, Index x, Index y, Index z) const { return *m_damageOld.at(q, x, y, z, 0); }

    static constexpr double kMaxDamage = 0.99;

private:
    // The point's current damage for the strain; returns kappa.
    double updateDamage(Index q, Index x, Index y, Index z, const VoigtVector& E);

    double m_youngsModulus = 0.0;
    double m_poisson = 0.0;
    double m_lambda = 0.0;
    double m_mu = 0.0;
    double m_threshold = 0.0;
    double m_hardening = 0.0;
    VoigtMatrix m_stiffness;
    VoigtMatrix m_compliance;
    InternalVariables m_damageOld{"ILEDM_damage_old_IV"};
    InternalVariables m_damageNew{"ILEDM_damage_new_IV"};
};

}  // namespace tessaro::fft
