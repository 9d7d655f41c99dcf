#pragma once

#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::fft {

// What every law of hybrid voxels (voxels of the law's colour that hold
// several materials, each with a fraction the geometry stores) shares. Its
// candidate members are the elastic laws of the material table; in a voxel a
// member takes part when its fraction there is above 0. The law collects its
// capability answers once from the members found in its voxels, forwards
// the per-point life cycle to the members present, and evaluates the
// formulations incrementally from each point's stored last input and output
// with voxel matrices a derived law supplies (how members mix is the derived
// law's choice: the voxel tangent and isotropy stay abstract).
class HybridElasticMaterial : public DiscretizedElasticMaterial
{
public:
    using DiscretizedElasticMaterial::E;
    using DiscretizedElasticMaterial::EPolarization;
    using DiscretizedElasticMaterial::S;
    using DiscretizedElasticMaterial::SecondPK;
    using DiscretizedElasticMaterial::SEigenstrain;
    using DiscretizedElasticMaterial::initializeInternalVariablesStrain;
    using DiscretizedElasticMaterial::initializeInternalVariablesStress;
    using DiscretizedElasticMaterial::initializeInternalVariablesPolarization;
    using DiscretizedElasticMaterial::initializeInternalVariablesEigenstrain;
    using DiscretizedElasticMaterial::initializeInternalVariablesDeformationGradient;

    // The table is not owned; it holds this law among its entries.
    HybridElasticMaterial(std::string name, int colour, Geometry* geometry, const MaterialVector* table,
                          const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);
    ~HybridElasticMaterial() override = default;

    // Collects the members' answers (flags below). A voxel of the law in
    // which no member has a fraction ends the run naming voxel and colour.
    void prepare() override;
    bool isHybrid() const override { return true; }

    bool allowsSmallDeformations() const override { return m_flags[AllowsSmall] != 0; }
    bool allowsLargeDeformations() const override { return m_flags[AllowsLarge] != 0; }
    bool isLinearElastic() const override { return m_flags[LinearElastic] != 0; }
    bool isLinearStrain() const override { return m_flags[LinearStrain] != 0; }
    bool isLinearStress() const override { return m_flags[LinearStress] != 0; }
    bool isLinearPolarization() const override { return m_flags[LinearPolarization] != 0; }
    bool isLinearEigenstrain() const override { return m_flags[LinearEigenstrain] != 0; }
    bool isLinearDeformationGradient() const override { return m_flags[LinearDeformationGradient] != 0; }
    bool isAffineLinearStrain() const override { return m_flags[AffineStrain] != 0; }
    bool isAffineLinearStress() const override { return m_flags[AffineStress] != 0; }
    bool isAffineLinearPolarization() const override { return m_flags[AffinePolarization] != 0; }
    bool isAffineLinearEigenstrain() const override { return m_flags[AffineEigenstrain] != 0; }
    bool isAffineLinearDeformationGradient() const override { return m_flags[AffineDeformationGradient] != 0; }
    bool isSoft() const override { return m_flags[Soft] != 0; }
    bool isIncompressible() const override { return m_flags[Incompressible] != 0; }
    bool isRigid() const override { return m_flags[Rigid] != 0; }
    bool hasThermalExpansion() const override { return m_flags[ThermalExpansion] != 0; }
    bool hasInternalVariablesStrain() const override { return m_flags[InternalStrain] != 0; }
    bool hasInternalVariablesStress() const override { return m_flags[InternalStress] != 0; }
    bool hasInternalVariablesPolarization() const override { return m_flags[InternalPolarization] != 0; }
    bool hasInternalVariablesEigenstrain() const override { return m_flags[InternalEigenstrain] != 0; }
    bool hasInternalVariablesDeformationGradient() const override { return m_flags[InternalDeformationGradient] != 0; }

    // 12 doubles per point (input and output) where the law is not linear,
    // 18 in the DeformationGradient form.
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStress(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char flag) const override;

    // The sets cover the law's own voxels; the colour list is not used.
    void initInternalVariablesStrain(const Colours& colours) override;
    void initInternalVariablesStress(const Colours& colours) override;
    void initInternalVariablesPolarization(const Colours& colours) override;
    void initInternalVariablesEigenstrain(const Colours& colours) override;
    void initInternalVariablesDeformationGradient(const Colours& colours) override;
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesStress(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z) override;
    void updateInternalSolutionStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                      const VoigtVector& E) override;
    void updateInternalSolutionStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                      const VoigtVector& S) override;
    void updateInternalSolutionPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                            Index y, Index z, const VoigtVector& tauRef,
                                            const VoigtVector& tau) override;
    void updateInternalSolutionEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                           Index y, Index z, const VoigtVector& etaRef,
                                           const VoigtVector& eta) override;
    void updateInternalSolutionDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                   const Tensor3x3& F) override;
    void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                       const VoigtVector& E) override;
    void updateInternalVariablesStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                       const VoigtVector& S) override;
    void updateInternalVariablesPolarization(const Reference& context, const Reference& reference, Index q,
                                             Index x, Index y, Index z, const VoigtVector& tauRef,
                                             const VoigtVector& tau) override;
    void updateInternalVariablesEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                            Index y, Index z, const VoigtVector& etaRef,
                                            const VoigtVector& eta) override;
    void updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                    const Tensor3x3& F) override;
    void initLinearizationStrain() override {}
    void initLinearizationStress() override {}
    void initLinearizationPolarization() override {}
    void initLinearizationEigenstrain() override {}
    void initLinearizationDeformationGradient() override {}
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

    // State forms: the reference forms with a zero reference (the
    // reference material doubling as the context value).
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& tau,
                       VoigtVector& out) override;
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& eta,
                      VoigtVector& out) override;
    // Reference forms: M(ref, v) v where the law is affine (linear for the
    // dual formulations), else the stored output plus M(ref, v_old)
    // (v - v_old), storing v and the new output for the point.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
           VoigtVector& out) override;
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector& tauRef, const VoigtVector& tau, VoigtVector& out) override;
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out) override;
    // Increment forms: where the law is linear, the reference form at v + dv.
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
    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& E, Tensor3x3& out) override;
    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;

    const MaterialVector* materialTable() const { return m_table; }
    const InternalVariables& strainStore() const { return m_eps; }
    const InternalVariables& stressStore() const { return m_sigma; }

protected:
    enum Flag
    {
        LinearElastic,
        LinearStrain,
        LinearStress,
        LinearPolarization,
        LinearEigenstrain,
        LinearDeformationGradient,
        AffineStrain,
        AffineStress,
        AffinePolarization,
        AffineEigenstrain,
        AffineDeformationGradient,
        Soft,
        Incompressible,
        Rigid,
        ThermalExpansion,
        AllowsSmall,
        AllowsLarge,
        InternalStrain,
        InternalStress,
        InternalPolarization,
        InternalEigenstrain,
        InternalDeformationGradient,
        FlagCount
    };

    // The member's fraction in the voxel (0 for a hybrid law or a member
    // whose colour the geometry does not know).
    double fractionOf(const DiscretizedElasticMaterial& member, Index x, Index y, Index z) const;
    // Calls visit(member) for each member present in the voxel that passes
    // select(member), in table order.
    template <class Select, class Visit>
    void forEachPresent(Index x, Index y, Index z, Select&& select, Visit&& visit) const;

    const MaterialVector* m_table = nullptr;
    InternalVariables m_eps{"HEM_eps_IV"};
    InternalVariables m_sigma{"HEM_sigma_IV"};
    InternalVariables m_tau{"HEM_tau_IV"};
    InternalVariables m_eta{"HEM_eta_IV"};
    std::array<std::int32_t, FlagCount> m_flags{};
};

template <class Select, class Visit>
inline void HybridElasticMaterial::forEachPresent(Index x, Index y, Index z, Select&& select, Visit&& visit) const
{
    if (!m_table || !m_geometry)
        return;
    // The table is walked in place: a copied member list per call would
    // allocate at every point of the solver's iterations.
    for (const auto& material : m_table->materialList()) {
        DiscretizedElasticMaterial* m = material->elastic.get();
        if (!m || m->isHybrid() || !select(*m))
            continue;
        if (fractionOf(*m, x, y, z) > 0.0)
            visit(*m);
    }
}

}  // namespace tessaro::fft
