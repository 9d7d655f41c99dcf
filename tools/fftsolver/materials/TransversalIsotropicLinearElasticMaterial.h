#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

namespace tessaro::fft {

// Rotational symmetry about material axis 1 (a fibre's direction) and
// isotropy across it ("LETI", "LEHTI"): "E1", "E2", "nu12", "nu23", "G12";
// the shear modulus across is E2 / (2 (1 + nu23)). Turning about axis 1
// changes nothing, so a voxel needs two angles (phi1, Phi). The law forms
// its own means of the voxel matrices over the voxels of its colour in all
// four small-strain formulations.
class TransversalIsotropicLinearElasticMaterial : public OrientedLinearElasticMaterial
{
public:
    TransversalIsotropicLinearElasticMaterial()
        : OrientedLinearElasticMaterial(2)
    {
    }
    TransversalIsotropicLinearElasticMaterial(std::string name, const XmlNode& parameters, int colour,
                                              Geometry* geometry, const KeywordsElasticity* keywords,
                                              RulePtr firstRule, RulePtr secondRule);

    bool isSoft() const override { return m_e1 == 0.0 || m_e2 == 0.0 || m_g12 == 0.0; }
    bool isIncompressible() const override { return m_nu12 == 0.5 || m_nu23 == 0.5; }
    bool isIsotropic() const override
    {
        return m_e1 == m_e2 && m_nu12 == m_nu23 && m_g12 == m_e1 / (2.0 * (1.0 + m_nu12));
    }
    bool isTransversalIsotropic() const override { return true; }

    void computeStiffness() override;
    void computeCompliance() override;

    // Zero for a rigid (stiffness) or soft (compliance) law; the fields are
    // not read.
    VoigtMatrix getCVoigtAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageEigenstrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageEigenstrain(const FieldView& reference, const FieldView& field) override;

private:
    VoigtMatrix stiffnessMean() const { return isRigid() ? VoigtMatrix() : voxelMean(false); }
    VoigtMatrix complianceMean() const { return isSoft() ? VoigtMatrix() : voxelMean(true); }

    double m_e1 = 0, m_e2 = 0, m_nu12 = 0, m_nu23 = 0, m_g12 = 0;
    std::vector<std::string> m_parameterNames;
};

}  // namespace tessaro::fft
