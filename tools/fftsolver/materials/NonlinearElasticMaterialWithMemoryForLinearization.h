#pragma once

#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"

namespace tessaro::fft {

// A nonlinear law that remembers its linearization: an update of a point's
// linearization evaluates the response and the formulation's matrix once and
// stores both; the linearized (increment) evaluations of that point are then
// answered from memory, response + matrix x increment, whatever linearization
// point and reference they are given. For a law whose evaluation is costly
// (a user routine) that is one evaluation per update. Matrices are stored as
// their upper triangle and read back symmetric.
class NonlinearElasticMaterialWithMemoryForLinearization : public NonlinearElasticMaterial
{
public:
    using NonlinearElasticMaterial::E;
    using NonlinearElasticMaterial::EPolarization;
    using NonlinearElasticMaterial::S;
    using NonlinearElasticMaterial::SecondPK;
    using NonlinearElasticMaterial::SEigenstrain;

    NonlinearElasticMaterialWithMemoryForLinearization(std::string name, int colour, Geometry* geometry,
                                                       const KeywordsElasticity* keywords, RulePtr firstRule,
                                                       RulePtr secondRule);
    ~NonlinearElasticMaterialWithMemoryForLinearization() override = default;

    // Size the formulation's value and matrix stores (zeros) for the law's
    // voxels; the colour-list forms add the voxels of those colours.
    void initLinearizationStrain() override { initLinearizationStrain(Colours{}); }
    void initLinearizationStress() override { initLinearizationStress(Colours{}); }
    void initLinearizationPolarization() override { initLinearizationPolarization(Colours{}); }
    void initLinearizationEigenstrain() override { initLinearizationEigenstrain(Colours{}); }
    void initLinearizationDeformationGradient() override { initLinearizationDeformationGradient(Colours{}); }
    void initLinearizationStrain(const Colours& colours) override;
    void initLinearizationStress(const Colours& colours) override;
    void initLinearizationPolarization(const Colours& colours);
    void initLinearizationEigenstrain(const Colours& colours);
    void initLinearizationDeformationGradient(const Colours& colours) override;

    void updateLinearizationStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                   const VoigtVector& E) override;
    void updateLinearizationStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                   const VoigtVector& S) override;
    void updateLinearizationPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                         Index y, Index z, const VoigtVector& tauRef,
                                         const VoigtVector& tau) override;
    void updateLinearizationEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                        Index y, Index z, const VoigtVector& etaRef,
                                        const VoigtVector& eta) override;
    void updateLinearizationDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                const Tensor3x3& F) override;

    // Stored response + stored matrix x B; the reference and A are not read.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& A, const VoigtVector& B,
           VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& A, const VoigtVector& B,
           VoigtVector& out) override;
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector& tauRef, const VoigtVector& A, const VoigtVector& B,
                       VoigtVector& out) override;
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector& etaRef, const VoigtVector& A, const VoigtVector& B,
                      VoigtVector& out) override;
    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& A, const Tensor3x3& B,
                  Tensor3x3& out) override;

protected:
    InternalVariables m_epsilon{"NEMWMFL_epsilon_IV"};
    InternalVariables m_sigma{"NEMWMFL_sigma_IV"};
    InternalVariables m_secondPK{"NEMWMFL_SecondPK_IV"};
    InternalVariables m_C{"NEMWMFL_C_lin_IV"};
    InternalVariables m_D{"NEMWMFL_D_lin_IV"};
    InternalVariables m_CMinusC0Inverse{"NEMWMFL_CMinusC0Inverse_lin_IV"};
    InternalVariables m_DMinusD0Inverse{"NEMWMFL_DMinusD0Inverse_lin_IV"};
    InternalVariables m_dSdE{"NEMWMFL_dSdE_lin_IV"};
};

}  // namespace tessaro::fft
