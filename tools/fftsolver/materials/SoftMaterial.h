/*
 * Declares a linear elastic law with zero stiffness whose one parameter decides whether it is
 * linear or merely affine. The linearity queries and the queries for a stress at zero strain are
 * exact opposites, both taken from a comparison of the pressure with 0. computeStiffness fills the
 * 9x9 tensors that the per-voxel tensor getters hand out, so it has to run before them. The using
 * declarations keep the base class overloads visible next to the overrides.
 */
#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/LinearElasticMaterial.h"

namespace tessaro::fft {

// A phase without stiffness (a pore), optionally under the uniform pressure
// "p": its stress is (p, p, p, 0, 0, 0) whatever the strain. Its compliance
// does not exist: the operations that need it end the run naming themselves.
class SoftMaterial : public LinearElasticMaterial
{
public:
    using LinearElasticMaterial::E;
    using LinearElasticMaterial::EPolarization;
    using LinearElasticMaterial::getCVoigtInverseOfVoxel;
    using LinearElasticMaterial::getCVoigtMinusC0Inverse;
    using LinearElasticMaterial::getCVoigtOfVoxel;
    using LinearElasticMaterial::getDVoigtMinusD0Inverse;
    using LinearElasticMaterial::S;
    using LinearElasticMaterial::SecondPK;
    using LinearElasticMaterial::SEigenstrain;

    // Leaves the pressure at its initial 0.0, which describes an empty pore.
    SoftMaterial() = default;
    // "p" defaults to 0.
    SoftMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                 const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // The pressure is written by the parameter constructor and by no other member, so the answers
    // of the queries below stay fixed while the object is merely evaluated.
    double pressure() const { return m_pressure; }

    // Linear means that doubling the strain doubles the stress. With p = 3 the stress stays 3 for
    // E and for 2E, so the law is then affine and the linear flags have to be false.
    bool isLinearStrain() const override { return m_pressure == 0.0; }
    bool isLinearStress() const override { return m_pressure == 0.0; }
    // The polarization and eigenstrain operators carry the same constant pressure offset, so they
    // lose linearity under the same condition.
    bool isLinearPolarization() const override { return m_pressure == 0.0; }
    bool isLinearEigenstrain() const override { return m_pressure == 0.0; }
    bool isLinearDeformationGradient() const override { return m_pressure == 0.0; }
    // A pressure that is not a number counts as a stress too.
    bool hasStressAtZeroStrain() const override { return !(m_pressure == 0.0); }
    // The negated comparison keeps this the exact opposite of isLinearDeformationGradient, also
    // for NaN, where both p == 0.0 and p < 0.0 are false.
    bool hasStressAtZeroDeformation() const override { return !(m_pressure == 0.0); }
    bool isSoft() const override { return true; }
    // A phase without stiffness does not resist a change of volume.
    bool isIncompressible() const override { return false; }
    bool isIsotropic() const override { return true; }

    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    // Both E overloads end the run, so this phase can serve only formulations that do not ask it
    // for a strain from a stress.
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE,
           VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S, const VoigtVector& dS,
           VoigtVector& out) override;
    // E = -D0 (tau - p-stress).
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& tau,
                       VoigtVector& out) override;
    // The p-stress.
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& eta,
                      VoigtVector& out) override;
    // diag(p, p, p).
    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;

    // The four stiffness averages return zero; the four inverse averages after them end the run.
    VoigtMatrix getCVoigtAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageEigenstrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageEigenstrain(const FieldView& reference, const FieldView& field) override;

    void computeStiffness() override;
    // There is no finite compliance to compute. The call does nothing and does not end the run, so
    // it can be made for this phase like for others.
    void computeCompliance() override {}
    VoigtMatrix getCVoigtOfVoxel(Index, Index, Index, Index) const override { return VoigtMatrix(); }
    // Unlike computeCompliance, asking for the compliance of a voxel ends the run, because a value
    // would have to be returned.
    VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z) const override;
    // -D0 and 0.
    VoigtMatrix getCVoigtMinusC0Inverse(const Reference& reference, Index q, Index x, Index y,
                                        Index z) const override;
    // These are the limits of (C - C0)^-1 for C = 0 and of (D - D0)^-1 for D growing without
    // bound.
    VoigtMatrix getDVoigtMinusD0Inverse(const Reference& reference, Index q, Index x, Index y,
                                        Index z) const override;
    // Returns a copy of the stored tensor, the same for each voxel, so the indices are unused.
    Matrix9x9 getCTensorOfVoxel(Index, Index, Index, Index) const override { return m_stiffnessTensor; }
    Matrix9x9 getCTensorOfVoxelForDeformationGradient(Index, Index, Index, Index) const override
    {
        // A separate tensor is kept for this formulation because computeStiffness fills it with
        // another conversion, toTensor9x9Shear.
        return m_stiffnessTensorForDeformationGradient;
    }

private:
    VoigtVector pressureStress() const;

    std::string m_pressureName;
    // Added to the three normal stress components with its sign unchanged.
    double m_pressure = 0.0;
};

}  // namespace tessaro::fft
