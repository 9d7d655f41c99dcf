#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/HybridElasticMaterial.h"
#include "tools/fftsolver/materials/LaminateIteration.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft {

class IsotropicLinearElasticMaterial;

// The law of hybrid voxels the solver builds (material type "MHE", and the
// generated "AutoHybrid" entries): it mixes the members present in a voxel
// by the rule of its parameter "mixingFormula". "rotatedLaminate" treats the
// voxel as a laminate of its two dominant members with the voxel's interface
// normal and keeps each point's jump vector; "arithmeticMean" weights the two
// dominant members' responses at the voxel strain; the other rules let the
// dominant solid member answer. Only the Strain and DeformationGradient
// formulations are supported (the others end with the interface's texts).
class MixedHybridElasticMaterial : public HybridElasticMaterial
{
public:
    enum class MixingRule
    {
        BoundsPreserving,
        HarmonicMean,
        ArithmeticMean,
        AvgHarmonicArithmeticMean,
        Maximum,
        RotatedLaminate
    };

    // The two dominant members of a voxel with their fractions scaled to a
    // sum of 1; m2 is null (c2 = 0) in a voxel of one member.
    struct Dominant
    {
        DiscretizedElasticMaterial* m1 = nullptr;
        DiscretizedElasticMaterial* m2 = nullptr;
        double c1 = 0.0;
        double c2 = 0.0;
    };

    using HybridElasticMaterial::greenLagrangeStrain;
    using HybridElasticMaterial::phaseS;
    using HybridElasticMaterial::phaseSecondPK;
    using HybridElasticMaterial::S;
    using HybridElasticMaterial::SecondPKOfDeformation;
    using HybridElasticMaterial::initializeInternalVariablesStrain;
    using HybridElasticMaterial::initializeInternalVariablesDeformationGradient;

    // An unknown or missing "mixingFormula" ends the run.
    MixedHybridElasticMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                               const IsotropicLinearElasticMaterial* reference, const MaterialVector* table,
                               const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // "boundsPreserving", "harmonicMean", "arithmeticMean",
    // "avgHarmonicArithmeticMean", "maximum", "rotatedLaminate"; any other
    // text ends the run ("Could not convert the mixing formula <text> to a
    // known mixing rule").
    static MixingRule convertMixingFormula(const std::string& text);
    MixingRule mixingRule() const { return m_rule; }

    Dominant getTwoDominantMaterials(Index x, Index y, Index z) const;
    // The present member of the largest fraction that is neither soft nor
    // rigid (the later one on a tie); null when there is none.
    DiscretizedElasticMaterial* getDominantMaterial(Index x, Index y, Index z) const;

    bool isIsotropic() const override { return false; }
    bool isAnisotropic() const override { return false; }
    bool isBoundsPreservingMixing() const override { return m_rule == MixingRule::BoundsPreserving; }
    bool isMixedHybrid() const override { return true; }
    bool isRotatedLaminateMixing() const override { return m_rule == MixingRule::RotatedLaminate; }
    bool hasInternalVariablesStrain() const override { return laminate(); }
    bool hasInternalVariablesDeformationGradient() const override { return laminate(); }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char flag) const override;

    // Voxel stress by rule; the laminate stores the point's new jump.
    void S(Index q, Index x, Index y, Index z, double Tref, double T, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    void S(Index q, Index x, Index y, Index z, double T, const VoigtVector& E, VoigtVector& out) override;
    // The first-order form about E in the direction dE: the voxel stress at
    // (Tref, T, Eref, E), whose members take their own thermal strains, plus
    // the tangent at the state that evaluation leaves.
    void S(Index q, Index x, Index y, Index z, double Tref, double T, const VoigtVector& Eref, const VoigtVector& E,
           const VoigtVector& dE, VoigtVector& out) override;
    // The laminate's tangent at the stored jumps (the jump is not changed):
    // the closed-form laminate of the two layer tangents, the fraction mean
    // when a member is soft (its stress is that mean too).
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override;
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                               const Tensor3x3& F, Tensor3x3& out) override;
    Matrix9x9 dSdEOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                                const Tensor3x3& F) override;

    // Quantities of the phase of colour g inside the voxel.
    void phaseS(unsigned char g, Index q, Index x, Index y, Index z, double Tref, double T, const VoigtVector& Eref,
                const VoigtVector& E, VoigtVector& out) override;
    void phaseStrain(unsigned char g, Index q, Index x, Index y, Index z, double Tref, double T,
                     const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out) override;
    void greenLagrangeStrain(unsigned char g, Index q, Index x, Index y, Index z, const Tensor3x3& F,
                             Tensor3x3& out) override;
    void phaseSecondPK(unsigned char g, Index q, Index x, Index y, Index z, double Tref, double T,
                       const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out) override;

    void initInternalVariablesStrain(const Colours& colours) override;
    void initInternalVariablesDeformationGradient(const Colours& colours) override;
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z) override;
    void updateInternalSolutionStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                      const VoigtVector& E) override;
    void updateInternalSolutionDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                   const Tensor3x3& F) override;
    // Also commits the point's jump as the start of the next load step.
    void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                       const VoigtVector& E) override;
    void updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                    const Tensor3x3& F) override;
    void updateLinearizationStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                   const VoigtVector& E) override;
    void updateLinearizationDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                const Tensor3x3& F) override;

    // The point's stored jumps (zero where the sets are not sized).
    laminate::Vector3 jump(Index q, Index x, Index y, Index z) const { return readJump(m_jump, q, x, y, z); }
    laminate::Vector3 previousJump(Index q, Index x, Index y, Index z) const
    {
        return readJump(m_jumpOld, q, x, y, z);
    }
    // Laminate iterations that ended at the pass limit since the last call.
    std::uint64_t takePassLimitHits() { return m_passLimitHits.exchange(0); }

private:
    // A laminate point whose two layers are strictly linear laws (no thermal
    // expansion, no state, neither soft nor rigid) answers linearly in the
    // strain: its stiffness and the map from strain to jump are worked out
    // once when the strain sets are sized, so its stress is one product
    // instead of an iteration (the same answer, to rounding). Costs 328
    // bytes a point of the law and 4 a voxel of the slab.
    struct LinearLaminate
    {
        std::array<double, 21> stiffness{};  // upper triangle, row by row
        std::array<double, 18> jumpMap{};    // 3 x 6, row by row
        std::uint64_t column = 0;            // of the point's voxel in the jump sets
        bool valid = false;
    };
    void prepareLinearLaminates();
    const LinearLaminate* linearLaminate(Index q, Index x, Index y, Index z) const;
    bool laminate() const { return m_rule == MixingRule::RotatedLaminate; }
    laminate::Vector3 readJump(const InternalVariables& set, Index q, Index x, Index y, Index z) const;
    void writeJump(Index q, Index x, Index y, Index z, const laminate::Vector3& a);
    void noteResult(const laminate::Result& result);
    // Calls op(member, ref, current) for m1 and m2 with their layer pairs.
    template <class Op>
    void forLayers(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, Op&& op);
    template <class Op>
    void forLayers(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F, Op&& op);

    InternalVariables m_jump{"MHEM_a_jump_IV"};
    InternalVariables m_jumpOld{"MHEM_a_jump_old_IV"};
    const IsotropicLinearElasticMaterial* m_reference = nullptr;
    std::string m_mixingFormulaKey = "mixingFormula";
    MixingRule m_rule = MixingRule::RotatedLaminate;
    std::atomic<std::uint64_t> m_passLimitHits{0};
    // Entry of each slab voxel (x, y, z order) in m_linearLaminates, whose
    // entries hold the voxel's points in turn; noLaminate where none.
    static constexpr std::uint32_t noLaminate = 0xffffffffu;
    std::vector<std::uint32_t> m_laminateOfVoxel;
    Index m_laminateSlabStart = 0, m_laminateRows = 0, m_laminateColumns = 0;
    std::vector<LinearLaminate> m_linearLaminates;
};

}  // namespace tessaro::fft
