#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/LinearElasticMaterial.h"

namespace tessaro::fft {

// The isotropic solid of Young's modulus "E" and Poisson's ratio "nu"
// (material type "LE"), and the reference material C0 of the schemes, built
// with the default constructor and given its constants by
// setLameParameters. Its stiffness is the same in every voxel, so it answers
// from stored matrices and caches the two inverse differences against the
// reference material last set; the cache is used only while the constants it
// was built for (exact comparison) still hold.
class IsotropicLinearElasticMaterial : public LinearElasticMaterial
{
public:
    using LinearElasticMaterial::E;
    using LinearElasticMaterial::getCVoigtInverseOfVoxel;
    using LinearElasticMaterial::getCVoigtMinusC0Inverse;
    using LinearElasticMaterial::getCVoigtOfVoxel;
    using LinearElasticMaterial::getDVoigtMinusD0Inverse;
    using LinearElasticMaterial::S;

    // Constants unset until setLameParameters; not to be queried before.
    IsotropicLinearElasticMaterial() = default;
    // A missing "E" or "nu" reads as 0, silently. A given one must make the
    // law positive definite: E a finite number of at least 0 (0 is the phase
    // without stiffness), -1 < nu < 0.5; otherwise a fatal input error names
    // the material, its colour and the text.
    IsotropicLinearElasticMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                   const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // E = mu (3 lambda + 2 mu) / (lambda + mu), nu = lambda / (2 (lambda + mu));
    // then the (virtual) stiffness and compliance are rebuilt.
    void setLameParameters(double lambda, double mu);
    // Read only by the Green operator.
    void setHourglassControlParameters(double lambdaHourglass, double muHourglass);
    // The reference-material selection's name for the same setter.
    void setHourglassParameters(double lambdaHourglass, double muHourglass)
    {
        setHourglassControlParameters(lambdaHourglass, muHourglass);
    }

    bool isSoft() const override { return m_youngsModulus == 0.0; }
    bool isIncompressible() const override { return m_poisson == 0.5; }
    bool isIsotropic() const override { return true; }

    // Caches (C - C0)^-1 and (D - D0)^-1 for this reference.
    void setReferenceMaterial(const Reference& reference) override;

    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;

    // The stored matrices, whatever the fields.
    VoigtMatrix getCVoigtAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageEigenstrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAveragePolarization(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageEigenstrain(const FieldView& reference, const FieldView& field) override;

    void computeStiffness() override;
    void computeCompliance() override;
    VoigtMatrix getCVoigtOfVoxel(Index, Index, Index, Index) const override { return m_stiffness; }
    VoigtMatrix getCVoigtInverseOfVoxel(Index, Index, Index, Index) const override { return m_compliance; }
    // Cached, or the closed forms for an isotropic difference.
    VoigtMatrix getCVoigtMinusC0Inverse(const Reference& reference, Index q, Index x, Index y,
                                        Index z) const override;
    VoigtMatrix getDVoigtMinusD0Inverse(const Reference& reference, Index q, Index x, Index y,
                                        Index z) const override;
    Matrix9x9 getCTensorOfVoxel(Index, Index, Index, Index) const override { return m_stiffnessTensor; }
    Matrix9x9 getCTensorOfVoxelForDeformationGradient(Index, Index, Index, Index) const override
    {
        return m_stiffnessTensorForDeformationGradient;
    }

    // The 12 nonzero entries of the stored stiffness (compliance) applied:
    // the normal block and the shear diagonal.
    void stressFromStrain(const VoigtVector& E, VoigtVector& out) const;
    void strainFromStress(const VoigtVector& S, VoigtVector& out) const;

    // The deformation-gradient stiffness lambda d_ij d_kl + 2 mu d_ik d_jl,
    // entry (3i + j, 3k + l).
    Matrix9x9 getStiffnessDeformationGradient() const;

    double getE() const { return m_youngsModulus; }
    double getNu() const { return m_poisson; }
    double getLambda() const { return m_lambda; }
    double getMu() const { return m_mu; }
    double getLambdaHourglass() const { return m_lambdaHourglass; }
    double getMuHourglass() const { return m_muHourglass; }

protected:
    // The isotropic matrices of the given constants on a zero matrix.
    static VoigtMatrix isotropicStiffness(double lambda, double mu);
    static VoigtMatrix isotropicCompliance(double youngsModulus, double poisson);
    // The closed forms of the two inverse differences.
    VoigtMatrix stiffnessDifferenceInverse(const Reference& reference) const;
    VoigtMatrix complianceDifferenceInverse(const Reference& reference) const;
    // Stiffness with its 9x9 forms and compliance, of this class's formulas.
    void setIsotropicMatrices();

    std::string m_youngsModulusName;
    std::string m_poissonName;
    double m_youngsModulus = 0.0;
    double m_poisson = 0.0;
    double m_lambda = 0.0;
    double m_mu = 0.0;
    double m_lambdaHourglass = 0.0;
    double m_muHourglass = 0.0;
    double m_cachedReferenceLambda = 0.0;
    double m_cachedOwnLambda = 0.0;
    double m_cachedReferenceMu = 0.0;
    double m_cachedOwnMu = 0.0;
    bool m_cacheValid = false;
    VoigtMatrix m_cachedStiffnessDifferenceInverse;
    VoigtMatrix m_cachedComplianceDifferenceInverse;

private:
    void checkIsotropicConstants(const XmlNode& parameters) const;
};

}  // namespace tessaro::fft
