#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"
#include "tools/fftsolver/materials/umat/UmatLibrary.h"

#include <memory>
#include <vector>

namespace tessaro::fft {

// "UMAT": the stress response of a user routine "umat_" with the published
// argument list, evaluated per integration point in the strain formulation
// (the base answers the stress, polarization and eigenstrain ones). Every
// evaluation starts from the committed stress, state variables and energies;
// a commit stores the final ones. Without "IsotropicMaterialLaw" the routine
// works in the material frame of the voxel's orientation.
class UMAT : public NonlinearElasticMaterial
{
public:
    using NonlinearElasticMaterial::S;

    UMAT(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule, const std::string& compiler,
         const std::string& compilerOptions, const std::string& deckFolder);

    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override;
    void getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names) override;
    bool allowsSmallDeformations() const override { return true; }
    // The deformation-gradient evaluation is not part of this build.
    bool allowsLargeDeformations() const override { return false; }
    bool isAffineLinearStrain() const override { return m_settings.affineLinear; }
    bool isAffineLinearStress() const override { return m_settings.affineLinear; }
    bool isAffineLinearPolarization() const override { return m_settings.affineLinear; }
    bool isAffineLinearEigenstrain() const override { return m_settings.affineLinear; }
    bool isAffineLinearDeformationGradient() const override { return m_settings.affineLinear; }
    bool hasStressAtZeroStrain() const override;
    bool isSoft() const override { return false; }
    bool isIncompressible() const override { return false; }
    bool isIsotropic() const override { return m_settings.isotropic; }
    bool hasInternalVariablesStrain() const override { return true; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char withLinearization) const override;
    void initInternalVariablesStrain(const Colours& colours) override;
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override;
    void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                       const VoigtVector& E) override;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override;
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override;

    const UmatSettings& settings() const { return m_settings; }
    const UmatLibrary& library() const { return *m_library; }
    // One call of the routine at (Eold, E): stress and tangent in global axes.
    void evaluateStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                        VoigtVector& stress, VoigtMatrix& tangent);

private:
    template <class Real>
    void callRoutine(Index q, Index x, Index y, Index z, const VoigtVector& Eold, const VoigtVector& E,
                     VoigtVector& stress, VoigtMatrix& tangent);
    // The frame rotation R = Rz(-theta2) Rx(-theta1) of the voxel as 6 x 6
    // maps of engineering-strain and stress vectors into the frame.
    void frameMaps(Index x, Index y, Index z, VoigtMatrix::Entries& strainMap,
                   VoigtMatrix::Entries& stressMap) const;

    UmatSettings m_settings;
    std::unique_ptr<UmatLibrary> m_library;
    char m_cmname[kUmatNameLength];
    InternalVariables m_stressOld{"UMAT_sigma_old_IV"};
    std::vector<std::unique_ptr<InternalVariables>> m_state;
    std::vector<std::unique_ptr<InternalVariables>> m_stateOld;
    std::vector<std::unique_ptr<InternalVariables>> m_energy;
};

}  // namespace tessaro::fft
