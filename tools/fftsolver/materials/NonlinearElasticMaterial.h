#pragma once

#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

namespace tessaro::fft {

// The base of the laws whose stress is a nonlinear or history-dependent
// function of the strain. A law supplies its stress (the reference form of
// S, the reference being the point's committed strain) and its tangent
// (getCVoigtOfVoxel); the base answers the stress, polarization and
// eigenstrain formulations by material-level Newton-Raphson iterations on
// the strain, which it keeps per point in two stores: the committed strain
// and the latest local solution. The iterations leave the stored strain of
// the point as they found it.
class NonlinearElasticMaterial : public DiscretizedElasticMaterial
{
public:
    using DiscretizedElasticMaterial::E;
    using DiscretizedElasticMaterial::EPolarization;
    using DiscretizedElasticMaterial::getCVoigtAverageEigenstrain;
    using DiscretizedElasticMaterial::getCVoigtAveragePolarization;
    using DiscretizedElasticMaterial::getCVoigtInverseAverageEigenstrain;
    using DiscretizedElasticMaterial::getCVoigtInverseAveragePolarization;
    using DiscretizedElasticMaterial::getMinMaxEigenvalueEigenstrain;
    using DiscretizedElasticMaterial::getMinMaxEigenvaluePolarisation;
    using DiscretizedElasticMaterial::S;
    using DiscretizedElasticMaterial::SEigenstrain;

    NonlinearElasticMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                             RulePtr firstRule, RulePtr secondRule);
    ~NonlinearElasticMaterial() override = default;

    bool isLinearElastic() const override { return false; }
    bool isLinearStrain() const override { return false; }
    bool isLinearStress() const override { return false; }
    bool isLinearPolarization() const override { return false; }
    bool isLinearEigenstrain() const override { return false; }
    bool isLinearDeformationGradient() const override { return false; }
    bool isAffineLinearStrain() const override { return false; }
    bool isAffineLinearStress() const override { return false; }
    bool isAffineLinearPolarization() const override { return false; }
    bool isAffineLinearEigenstrain() const override { return false; }
    bool isAffineLinearDeformationGradient() const override { return false; }
    bool isRigid() const override { return false; }

    bool hasInternalVariablesStress() const override { return true; }
    bool hasInternalVariablesPolarization() const override { return true; }
    bool hasInternalVariablesEigenstrain() const override { return true; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStress(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char flag) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char flag) const override;
    void initInternalVariablesStress(const Colours& colours) override;
    void initInternalVariablesPolarization(const Colours& colours) override;
    void initInternalVariablesEigenstrain(const Colours& colours) override;
    void initializeInternalVariablesStress(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z) override;

    void updateInternalSolutionStrain(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&) override {}
    void updateInternalSolutionStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                      const VoigtVector& S) override;
    void updateInternalSolutionPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                            Index y, Index z, const VoigtVector& tauRef,
                                            const VoigtVector& tau) override;
    void updateInternalSolutionEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                           Index y, Index z, const VoigtVector& etaRef,
                                           const VoigtVector& eta) override;
    void updateInternalSolutionDeformationGradient(Index, Index, Index, Index, const Tensor3x3&,
                                                   const Tensor3x3&) override
    {
    }
    void updateInternalVariablesStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                       const VoigtVector& S) override;
    void updateInternalVariablesPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                             Index y, Index z, const VoigtVector& tauRef,
                                             const VoigtVector& tau) override;
    void updateInternalVariablesEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                            Index y, Index z, const VoigtVector& etaRef,
                                            const VoigtVector& eta) override;

    // Tangents are evaluated on demand from the stored strains.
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

    // State forms: the reference forms with a zero reference.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& tau,
                       VoigtVector& out) override;
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& eta,
                      VoigtVector& out) override;
    // The Newton-Raphson iterations; the reference arguments are not read
    // (a point's history is its committed strain).
    void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
           VoigtVector& out) override;
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector& tauRef, const VoigtVector& tau, VoigtVector& out) override;
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out) override;
    // The strain of the eigenstrain iteration.
    void strainFromEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y,
                               Index z, const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out);

    // Inverses at the stored strains of the point (zero when singular).
    VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                        const VoigtVector& S) override;
    VoigtMatrix getCVoigtMinusC0Inverse(const Reference& context, const Reference& reference, Index q, Index x,
                                        Index y, Index z, const VoigtVector& inputRef,
                                        const VoigtVector& input) override;
    VoigtMatrix getDVoigtMinusD0Inverse(const Reference& context, const Reference& reference, Index q, Index x,
                                        Index y, Index z, const VoigtVector& inputRef,
                                        const VoigtVector& input) override;

    // Means and eigenvalue ranges of the tangent at the stored strains over
    // the law's voxels; the fields are not read.
    VoigtMatrix getCVoigtAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageEigenstrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageEigenstrain(const FieldView& reference, const FieldView& field) override;
    void getMinMaxEigenvaluePolarisation(const FieldView& reference, const FieldView& field, double& minimum,
                                         double& maximum) override;
    void getMinMaxEigenvalueEigenstrain(const FieldView& reference, const FieldView& field, double& minimum,
                                        double& maximum) override;

    const InternalVariables& committedStrain() const { return m_epsOldIV; }
    const InternalVariables& currentStrain() const { return m_epsIV; }
    // Both strains beside `path` ("<stem>_<set>_<colour>.zuz", a colour of the
    // structure only): the polarization and eigenstrain fields commit the
    // current one, and the law's iteration starts from it, so a resumed run
    // needs them as they stood.
    std::vector<std::string> strainStateFiles(const std::string& path) const;
    void writeStrainStates(const std::string& path);
    void readStrainStates(const std::string& path);
    // The current strain alone, as "<stem>_StartStrain_<colour>.zuz": where
    // the next step's iteration starts after load cases moved it.
    std::string startStrainFile(const std::string& path) const;
    void writeStartStrain(const std::string& path);
    void readStartStrain(const std::string& path);

protected:
    VoigtVector storedStrain(const InternalVariables& store, Index q, Index x, Index y, Index z) const;
    void storeStrain(InternalVariables& store, Index q, Index x, Index y, Index z, const VoigtVector& e);

private:
    enum class Kind { Stress, Polarization, Eigenstrain };
    // The common Newton frame; the target is S*, P* or eta*.
    void newton(Kind kind, const Reference* context, const Reference* reference, Index q, Index x, Index y, Index z,
                const VoigtVector& target, VoigtVector& E);
    void allocateStrains(const Colours& colours);
    void initializeStrains(Index q, Index x, Index y, Index z);
    void commit(Index q, Index x, Index y, Index z);
    VoigtMatrix tangentMean(bool inverse);
    void tangentRange(bool compliance, double& minimum, double& maximum);

    InternalVariables m_epsOldIV{"NEM_Eps_old_IV"};
    InternalVariables m_epsIV{"NEM_Eps_IV"};
};

// The inverse by LU decomposition with partial pivoting: the zero matrix when
// the determinant is exactly zero (a NaN determinant counts as non-zero).
VoigtMatrix::Entries inverseOrZero(const VoigtMatrix::Entries& a);

}  // namespace tessaro::fft
