/*
 * Declares a linear elastic law for which strain-valued and compliance-valued requests have an
 * answer while stress from strain and stiffness do not. It is the mirror image of a phase without
 * stiffness: what one can evaluate, the other refuses. The using declarations keep the base class
 * overloads visible, since an override of one signature would otherwise hide the others of that
 * name. The class adds no data members, so its state is that of the base class.
 */
#pragma once

#include "tools/fftsolver/materials/LinearElasticMaterial.h"

namespace tessaro::fft {

// An infinitely stiff phase: no strain, whatever the stress. Its stiffness
// does not exist: the operations that need it end the run naming themselves.
// The stored stiffness stays zero, so getCVoigt and the eigenvalue extremes
// see a zero matrix. It reads no parameters.
class RigidMaterial : public LinearElasticMaterial
{
public:
    using LinearElasticMaterial::E;
    using LinearElasticMaterial::EPolarization;
    using LinearElasticMaterial::getCVoigtInverseOfVoxel;
    using LinearElasticMaterial::getCVoigtMinusC0Inverse;
    using LinearElasticMaterial::getCVoigtOfVoxel;
    using LinearElasticMaterial::getDVoigtMinusD0Inverse;
    using LinearElasticMaterial::S;
    using LinearElasticMaterial::SEigenstrain;

    RigidMaterial() = default;
    RigidMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                  RulePtr firstRule, RulePtr secondRule);

    bool isSoft() const override { return false; }
    // Zero strain includes zero volume change, so the phase counts as incompressible.
    bool isIncompressible() const override { return true; }
    bool isRigid() const override { return true; }
    // The zero strain response is the same in each direction, so no material axes are needed.
    bool isIsotropic() const override { return true; }

    // Both S overloads end the run, so a caller has to choose a formulation that does not ask this
    // phase for a stress from a strain.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;
    // The reference state and the increment make no difference: the stress is as undefined here as
    // in the shorter overload.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE,
           VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S, const VoigtVector& dS,
           VoigtVector& out) override;
    // Zero.
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& tau,
                       VoigtVector& out) override;
    // S = -C0 eta.
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& eta,
                      VoigtVector& out) override;

    // The four stiffness averages end the run; the four inverse averages after them return the
    // zero compliance.
    VoigtMatrix getCVoigtAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageEigenstrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageEigenstrain(const FieldView& reference, const FieldView& field) override;

    // Empty on purpose of the limit: there is no finite stiffness to compute, so a call leaves the
    // stored matrix untouched and does not end the run, unlike getCVoigtOfVoxel.
    void computeStiffness() override {}
    // The isotropic formula with lambda = mu = 0: zero.
    void computeCompliance() override;
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z) const override;
    VoigtMatrix getCVoigtInverseOfVoxel(Index, Index, Index, Index) const override { return VoigtMatrix(); }
    // 0 and -C0.
    VoigtMatrix getCVoigtMinusC0Inverse(const Reference& reference, Index q, Index x, Index y,
                                        Index z) const override;
    // These are the limits of (C - C0)^-1 for C growing without bound and of (D - D0)^-1 for D =
    // 0, so both stay finite although C itself does not exist.
    VoigtMatrix getDVoigtMinusD0Inverse(const Reference& reference, Index q, Index x, Index y,
                                        Index z) const override;
};

}  // namespace tessaro::fft
