#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"

#include <memory>
#include <vector>

namespace tessaro::fft {

// "LVE": a generalized Maxwell model. An isotropic spring C (E, nu) in
// parallel with branches of relative stiffness gamma_i and relaxation time
// tau_i; the branch stresses h_i carry the history from load step to load
// step, time entering through the step length dt. Small strains only.
class IsotropicLinearViscoElasticMaterial : public NonlinearElasticMaterial
{
public:
    using NonlinearElasticMaterial::S;

    IsotropicLinearViscoElasticMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                        const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override;
    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return false; }
    bool isSoft() const override { return m_youngsModulus == 0.0; }
    bool isIncompressible() const override { return m_poisson == 0.5; }
    bool isIsotropic() const override { return true; }
    bool hasInternalVariablesStrain() const override { return true; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const override
    {
        return 6 * m_gamma.size() + 12;
    }
    void initInternalVariablesStrain(const Colours& colours) override;
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override;
    void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                       const VoigtVector& E) override;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override;
    VoigtMatrix getCVoigt() const override { return m_cVoigt; }
    VoigtMatrix getCVoigtInverse() const override { return m_cVoigtInverse; }

    // Also sets the branches' step constants: the point sweeps read them.
    void setTimeIncrement(double dt) override;

    std::size_t getNumberOfBranches() const { return m_gamma.size(); }
    // C from lambda and mu, its inverse from E and nu.
    void computeCVoigt();
    void computeCVoigtInverse();
    // 1 + sum gamma_i tau_i (1 - exp(-dt / tau_i)) / dt, dt not tested;
    // 1 without branches.
    double relaxationFactor() const;
    // The step factor; 1 + sum gamma_i at dt = 0 (its limit), not 1: the
    // stress of a step of zero length is the limit (0 / 0 in its branch
    // terms otherwise), and its tangent must match it. With 1, a static
    // laminate (E 10, gamma 3 beside E 1, eps_xx 0.01) under Newton steps
    // ends after 20 of them at sigma_xx 3.2e7 instead of 0.0262664 in one.
    double getTangentFactor() const;
    const InternalVariables& branchStress(std::size_t i) const { return *m_branchIVs[i]; }

private:
    // exp(-dt / tau_i) and gamma_i tau_i (1 - e_i) / dt, with their limits
    // 1 and gamma_i at dt = 0.
    void branchFactors(std::size_t i, double& e, double& u) const;
    // e_i, u_i and 1 + sum u_i of the current dt: one exponential per branch
    // and step instead of per point and iteration.
    void computeBranchFactors();

    double m_youngsModulus = 0.0;
    double m_poisson = 0.0;
    double m_lambda = 0.0;
    double m_mu = 0.0;
    std::vector<double> m_gamma;
    std::vector<double> m_tau;
    std::vector<double> m_branchDecay;
    std::vector<double> m_branchWeight;
    double m_tangentFactor = 1.0;
    VoigtMatrix m_cVoigt;
    VoigtMatrix m_cVoigtInverse;
    std::vector<std::unique_ptr<InternalVariables>> m_branchIVs;
    InternalVariables m_sigma0NewIV{"ILVEM_sigma0_new_IV"};
    InternalVariables m_sigma0IV{"ILVEM_sigma0_IV"};
};

}  // namespace tessaro::fft
