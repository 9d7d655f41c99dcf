#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

namespace tessaro::fft {

// A full 6x6 stiffness "C" as written ("LEANISO"): rows at ";", numbers at
// ",", row j the coefficients of stress j on the engineering strains. With
// "IsotropicMaterialLaw" true (the default) the matrix is used unturned in
// every voxel and no orientation is read; false turns it by each voxel's
// three angles. The flag says nothing about the matrix itself.
class AnisotropicLinearElasticMaterial : public OrientedLinearElasticMaterial
{
public:
    AnisotropicLinearElasticMaterial()
        : OrientedLinearElasticMaterial(3)
    {
    }
    // More than six rows or numbers in a row end the run naming the material.
    AnisotropicLinearElasticMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                     const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    bool isSoft() const override { return false; }
    bool isIncompressible() const override { return false; }
    bool isIsotropic() const override { return m_isotropicMaterialLaw; }
    bool isTransversalIsotropic() const override { return isIsotropic(); }

    // The matrices are set once by the constructor.
    void computeStiffness() override {}
    void computeCompliance() override {}

    Matrix9x9 getCTensorOfVoxel(Index q, Index x, Index y, Index z) const override;
    Matrix9x9 getCTensorOfVoxelForDeformationGradient(Index q, Index x, Index y, Index z) const override;

protected:
    bool usesOrientations() const override { return !m_isotropicMaterialLaw; }

private:
    std::string m_stiffnessName = "C";
    std::string m_flagName = "IsotropicMaterialLaw";
    bool m_isotropicMaterialLaw = true;
};

}  // namespace tessaro::fft
