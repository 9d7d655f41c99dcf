#pragma once

#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

namespace tessaro::fft {

// Base of every law whose stress is a linear (or affine) function of the
// strain: it stores one reference stiffness C (material axes), its
// compliance D = C^-1 and the two 9x9 forms of C, and derives every answer of
// the interface from the per-voxel stiffness and compliance its descendants
// supply. No internal variables. In the DeformationGradient formulation the
// law is C : E_GL (Saint Venant-Kirchhoff).
class LinearElasticMaterial : public DiscretizedElasticMaterial
{
public:
    using DiscretizedElasticMaterial::E;
    using DiscretizedElasticMaterial::EPolarization;
    using DiscretizedElasticMaterial::getCVoigtInverseOfVoxel;
    using DiscretizedElasticMaterial::getCVoigtMinusC0Inverse;
    using DiscretizedElasticMaterial::getCVoigtOfVoxel;
    using DiscretizedElasticMaterial::getDVoigtMinusD0Inverse;
    using DiscretizedElasticMaterial::S;
    using DiscretizedElasticMaterial::SecondPK;
    using DiscretizedElasticMaterial::SEigenstrain;
    using DiscretizedElasticMaterial::dSdE;

    LinearElasticMaterial() = default;
    LinearElasticMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                          RulePtr firstRule, RulePtr secondRule);

    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return true; }
    bool isLinearElastic() const override { return true; }
    // Without offset unless the law expands thermally.
    bool isLinearStrain() const override { return !hasThermalExpansion(); }
    bool isLinearStress() const override { return !hasThermalExpansion(); }
    bool isLinearPolarization() const override { return !hasThermalExpansion(); }
    bool isLinearEigenstrain() const override { return !hasThermalExpansion(); }
    // Saint Venant-Kirchhoff is nonlinear in F unless the phase is soft or rigid.
    bool isLinearDeformationGradient() const override { return isSoft() || isRigid(); }
    bool isAffineLinearStrain() const override { return true; }
    bool isAffineLinearStress() const override { return true; }
    bool isAffineLinearPolarization() const override { return true; }
    bool isAffineLinearEigenstrain() const override { return true; }
    bool isAffineLinearDeformationGradient() const override { return isSoft() || isRigid(); }
    bool isRigid() const override { return false; }

    bool hasInternalVariablesStrain() const override { return false; }
    bool hasInternalVariablesStress() const override { return false; }
    bool hasInternalVariablesPolarization() const override { return false; }
    bool hasInternalVariablesEigenstrain() const override { return false; }
    bool hasInternalVariablesDeformationGradient() const override { return false; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const override { return 0; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStress(unsigned char) const override { return 0; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char) const override { return 0; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char) const override { return 0; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char) const override
    {
        return 0;
    }
    // The tangent of an affine law is its stiffness at every state, and its
    // offset (a thermal strain, say) enters through the evaluations: there
    // is nothing to store when a Newton step linearises it.
    void initLinearizationStrain() override {}
    void initLinearizationStress() override {}
    void initLinearizationPolarization() override {}
    void initLinearizationEigenstrain() override {}
    void initLinearizationDeformationGradient() override {}
    void updateLinearizationStrain(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&) override {}
    void updateLinearizationStress(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&) override {}
    void updateLinearizationPolarization(const Reference&, const Reference&, Index, Index, Index, Index,
                                         const VoigtVector&, const VoigtVector&) override
    {
    }
    void updateLinearizationEigenstrain(const Reference&, const Reference&, Index, Index, Index, Index,
                                        const VoigtVector&, const VoigtVector&) override
    {
    }
    void updateLinearizationDeformationGradient(Index, Index, Index, Index, const Tensor3x3&,
                                                const Tensor3x3&) override
    {
    }

    // The reference forms forward to the state forms (no memory).
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
           VoigtVector& out) override;
    // E = (C - C0)^-1 (tau - S(0)); zero for a rigid law.
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& tau,
                       VoigtVector& out) override;
    // S = (D - D0)^-1 (eta - E(0)); zero for a soft law.
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& eta,
                      VoigtVector& out) override;
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector& tauRef, const VoigtVector& tau, VoigtVector& out) override;
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out) override;
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override;
    VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                        const VoigtVector& S) override;
    VoigtMatrix getCVoigtMinusC0Inverse(const Reference& context, const Reference& reference, Index q, Index x,
                                        Index y, Index z, const VoigtVector& inputRef,
                                        const VoigtVector& input) override;
    VoigtMatrix getDVoigtMinusD0Inverse(const Reference& context, const Reference& reference, Index q, Index x,
                                        Index y, Index z, const VoigtVector& inputRef,
                                        const VoigtVector& input) override;
    // Evaluated at the incremented input itself: exact for a linear law.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE,
           VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S, const VoigtVector& dS,
           VoigtVector& out) override;
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector& tauRef, const VoigtVector& tau, const VoigtVector& dTau,
                       VoigtVector& out) override;
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector& etaRef, const VoigtVector& eta, const VoigtVector& dEta,
                      VoigtVector& out) override;

    // S_PK2 = C : E_GL with the voxel's 9x9 stiffness; dS/dE is that tensor.
    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E) override;

    // Copies of the stored matrices.
    VoigtMatrix getCVoigt() const override { return m_stiffness; }
    VoigtMatrix getCVoigtInverse() const override { return m_compliance; }
    // Mandel eigenvalues of the stored stiffness (compliance); the fields are
    // not read.
    void getMinMaxEigenvalueStrain(const FieldView& reference, const FieldView& field, double& minimum,
                                   double& maximum) override;
    void getMinMaxEigenvalueStress(const FieldView& reference, const FieldView& field, double& minimum,
                                   double& maximum) override;
    void getMinMaxEigenvaluePolarisation(const FieldView& reference, const FieldView& field, double& minimum,
                                         double& maximum) override;
    void getMinMaxEigenvalueEigenstrain(const FieldView& reference, const FieldView& field, double& minimum,
                                        double& maximum) override;

    // ---- the linear laws' own operations -------------------------------
    // Rebuild the stored stiffness (with its 9x9 forms) and compliance.
    virtual void computeStiffness() = 0;
    virtual void computeCompliance() = 0;
    virtual VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z) const = 0;
    virtual VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z) const = 0;
    // (C - C0)^-1 and (D - D0)^-1 by LU with partial pivoting; a singular
    // difference is not tested.
    virtual VoigtMatrix getCVoigtMinusC0Inverse(const Reference& reference, Index q, Index x, Index y,
                                                Index z) const;
    virtual VoigtMatrix getDVoigtMinusD0Inverse(const Reference& reference, Index q, Index x, Index y,
                                                Index z) const;
    // The voxel stiffness as a fourth-order tensor: every minor-symmetric
    // position, and the form of the deformation-gradient kernels.
    virtual Matrix9x9 getCTensorOfVoxel(Index q, Index x, Index y, Index z) const;
    virtual Matrix9x9 getCTensorOfVoxelForDeformationGradient(Index q, Index x, Index y, Index z) const;

    // The rules behind EPolarization and SEigenstrain without their rigid
    // and soft shortcuts: E = (C - C0)^-1 (tau - S(0)) and
    // S = (D - D0)^-1 (eta - E(0)), S(0) and E(0) the affine offsets.
    void strainFromPolarizationGeneral(const Reference& reference, Index q, Index x, Index y, Index z,
                                       const VoigtVector& tau, VoigtVector& out);
    void stressFromEigenstrainGeneral(const Reference& reference, Index q, Index x, Index y, Index z,
                                      const VoigtVector& eta, VoigtVector& out);

    // Smallest and largest eigenvalue of the Mandel form of a Voigt matrix
    // (a compliance divides by sqrt 2 where a stiffness multiplies).
    static void mandelEigenvalueRange(const VoigtMatrix& matrix, bool compliance, double& minimum, double& maximum);

protected:
    VoigtMatrix m_stiffness;
    VoigtMatrix m_compliance;
    Matrix9x9 m_stiffnessTensor;
    Matrix9x9 m_stiffnessTensorForDeformationGradient;
};

}  // namespace tessaro::fft
