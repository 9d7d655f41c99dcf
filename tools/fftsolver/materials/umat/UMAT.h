#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterialWithMemoryForLinearization.h"
#include "tools/fftsolver/materials/umat/UmatLibrary.h"

#include <cctype>
#include <memory>
#include <vector>

namespace tessaro::fft {

// "UMAT": the stress response of a user routine "umat_" with the published
// argument list, evaluated per integration point in the strain and the
// deformation-gradient formulation (the base answers the stress,
// polarization and eigenstrain ones and keeps the linearization). Every
// evaluation starts from the committed stress, state variables and energies;
// a commit stores the final ones. Without "IsotropicMaterialLaw" the routine
// works in the material frame of the voxel's orientation.
class UMAT : public NonlinearElasticMaterialWithMemoryForLinearization
{
public:
    using NonlinearElasticMaterialWithMemoryForLinearization::S;
    using DiscretizedElasticMaterial::dSdEOfDeformation;
    using DiscretizedElasticMaterial::SecondPKOfDeformation;

    UMAT(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule, const std::string& compiler,
         const std::string& compilerOptions, const std::string& deckFolder);

    // True when the lower-case forms of the two characters (their low bytes)
    // are equal; the search of the user's source for the routines the law
    // supplies itself compares with it. Inline: the library set-up below the
    // laws uses it too.
    static bool charEqualsIgnoringCase(int a, int b)
    {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    }

    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override;
    void getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names) override;
    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return true; }
    bool isAffineLinearStrain() const override { return m_settings.affinLinearMaterialLaw; }
    bool isAffineLinearStress() const override { return m_settings.affinLinearMaterialLaw; }
    bool isAffineLinearPolarization() const override { return m_settings.affinLinearMaterialLaw; }
    bool isAffineLinearEigenstrain() const override { return m_settings.affinLinearMaterialLaw; }
    bool isAffineLinearDeformationGradient() const override { return m_settings.affinLinearMaterialLaw; }
    // A full call of the routine at every point of the law (at zero strain,
    // resp. F = I); it writes the current state stores.
    bool hasStressAtZeroStrain() const override;
    bool hasStressAtZeroDeformation() const override;
    bool isSoft() const override { return false; }
    bool isIncompressible() const override { return false; }
    bool isIsotropic() const override { return m_settings.isotropicMaterialLaw; }
    bool hasInternalVariablesStrain() const override { return true; }
    bool hasInternalVariablesDeformationGradient() const override { return true; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char withLinearization) const override;
    std::uint64_t totalNumberOfInternalVariablesPerVoxelDeformationGradient(
        unsigned char withLinearization) const override;
    // The stores of the formulation, and its linearization memory with
    // them: a Newton step may linearise before the scheme starts it. The
    // stress, polarization and eigenstrain formulations solve for strains
    // through the strain evaluation, so they keep its stores too.
    void initInternalVariablesStrain(const Colours& colours) override;
    void initInternalVariablesStress(const Colours& colours) override;
    void initInternalVariablesPolarization(const Colours& colours) override;
    void initInternalVariablesEigenstrain(const Colours& colours) override;
    void initInternalVariablesDeformationGradient(const Colours& colours) override;
    void initializeInternalVariablesStress(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z) override;
    // The committed stress from the field "Stress" (resp. "SecondPK") of a
    // stored result file.
    void loadInternalVariablesStrain(const std::string& path) override;
    void loadInternalVariablesDeformationGradient(const std::string& path) override;
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override;
    void initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z) override;
    void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                       const VoigtVector& E) override;
    void updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fold,
                                                    const Tensor3x3& F) override;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override;
    // The deformation-gradient forms; the state form takes Fold = I. The
    // tangent is dS/dE of the routine's spatial tangent pulled back.
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out) override;
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F,
                               Tensor3x3& out) override;
    Matrix9x9 dSdEOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fold,
                                const Tensor3x3& F) override;
    // The same at the mechanical deformation gradient F - (U_th - I) of the
    // temperature T; Fold is passed unchanged.
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F,
                               Tensor3x3& out) override;
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fold,
                               const Tensor3x3& F, Tensor3x3& out) override;
    Matrix9x9 dSdEOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fold,
                                const Tensor3x3& F) override;
    // S + dS/dE (E(F + dF) - E(F)) from the routine at the mechanical F.
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fold,
                               const Tensor3x3& F, const Tensor3x3& dF, Tensor3x3& out) override;

    const UmatSettings& settings() const { return m_settings; }
    const UmatLibrary& library() const { return *m_library; }
    // One call of the routine at (Eold, E): stress and tangent in global
    // axes (the routine works in the voxel's frame when the law is not
    // isotropic).
    void evaluateStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                        VoigtVector& stress, VoigtMatrix& tangent);
    // One call at (Fold, F): second Piola-Kirchhoff stress and its 9 x 9
    // tangent in global axes.
    void evaluateDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F,
                                     Tensor3x3& stress, Matrix9x9& tangent);
    // The mechanical deformation gradient: F - (sqrt(I + 2 E_th) - I) with
    // E_th the thermal strain tensor at T; F itself without expansion.
    Tensor3x3 thermalStretch(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F);

private:
    // The bare calls in the routine's frame; `stress` comes in as the
    // committed stress (S for the deformation gradient) and goes out as the
    // answer.
    // A null tangent is not filled (the stress hooks do not use it).
    template <class Real>
    void callStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                    VoigtVector& stress, VoigtMatrix* tangent);
    void evaluateStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                        VoigtVector& stress, VoigtMatrix* tangent);
    template <class Real>
    void callDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fold, const Tensor3x3& F,
                                 Tensor3x3& stress, Matrix9x9& tangent);
    // The voxel's first two orientation angles (0 where missing); the frame
    // turns by R = Rz(-theta2) Rx(-theta1).
    struct FrameAngles
    {
        double theta1 = 0.0, theta2 = 0.0;
    };
    FrameAngles frameAngles(Index x, Index y, Index z) const;
    void createStateStores(const Colours& colours);

    UmatSettings m_settings;
    std::unique_ptr<UmatLibrary> m_library;
    char m_cmname[kUmatNameLength];
    InternalVariables stressOldStore{"UMAT_sigma_old_IV"};
    InternalVariables secondPKOldStore{"UMAT_SecondPK_old_IV"};
    std::vector<std::unique_ptr<InternalVariables>> stateStores;
    std::vector<std::unique_ptr<InternalVariables>> stateOldStores;
    std::vector<std::unique_ptr<InternalVariables>> energyStores;
};

// "UMATTE": the user routine with an isotropic thermal expansion "alpha"
// (missing reads 0: no expansion).
class UMATWithThermalExpansion : public UMAT
{
public:
    using DiscretizedElasticMaterial::thermalStrain;

    UMATWithThermalExpansion(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                             const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule,
                             const std::string& compiler, const std::string& compilerOptions,
                             const std::string& deckFolder);

    // The parameter name of the coefficient.
    void setParameterNames() { alphaName = "alpha"; }
    bool hasThermalExpansion() const override { return expansionCoefficient != 0.0; }
    // alpha T on the normal components.
    void thermalStrain(Index q, Index x, Index y, Index z, double T, VoigtVector& out) override;
    void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out) override;
    double getExpansionCoefficient() const { return expansionCoefficient; }

private:
    std::string alphaName;
    double expansionCoefficient = 0.0;
};

}  // namespace tessaro::fft
