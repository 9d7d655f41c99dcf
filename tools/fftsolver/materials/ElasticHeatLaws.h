#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/LinearElasticMaterial.h"
#include "tools/fftsolver/tensors/FixedMatrix.h"

#include <string>

namespace tessaro::fft {

// Heat conduction through the deformation-gradient schemes: P = (F - I) K,
// row i of F - I being the gradient of "displacement" component i, so a run
// solves three conduction problems at once and the mean of P is the
// effective conductivity. K is the local conductivity D turned per voxel by
// the geometry's orientation angles. The stiffness and compliance stay
// zero; the small-strain forms leave their outputs as given, so the law
// refuses small deformations.
class ElasticHeatMaterial : public LinearElasticMaterial
{
public:
    using LinearElasticMaterial::dPdF;
    using LinearElasticMaterial::E;
    using LinearElasticMaterial::FirstPK;
    using LinearElasticMaterial::getCVoigtInverseOfVoxel;
    using LinearElasticMaterial::getCVoigtOfVoxel;
    using LinearElasticMaterial::S;

    ElasticHeatMaterial() = default;
    ElasticHeatMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                        RulePtr firstRule, RulePtr secondRule);

    bool allowsSmallDeformations() const override { return false; }
    bool allowsLargeDeformations() const override { return true; }
    bool isLinearElastic() const override { return true; }
    bool isHeatLaw() const override { return true; }
    bool isLinearDeformationGradient() const override { return false; }
    bool isAffineLinearDeformationGradient() const override { return true; }
    bool isIncompressible() const override { return false; }

    void S(Index, Index, Index, Index, const VoigtVector&, VoigtVector&) override {}
    void E(Index, Index, Index, Index, const VoigtVector&, VoigtVector&) override {}

    void FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out) override;
    void FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F,
                 Tensor3x3& out) override;
    // Block diagonal: K in each of the three 3 x 3 row blocks.
    void dPdF(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F, Matrix9x9& out) override;
    // The temperature change plays no part.
    void FirstPK(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F, Tensor3x3& out) override;
    void FirstPK(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref, const Tensor3x3& F,
                 Tensor3x3& out) override;
    void dPdF(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref, const Tensor3x3& F,
              Matrix9x9& out) override;

    void computeStiffness() override {}
    void computeCompliance() override {}
    VoigtMatrix getCVoigtOfVoxel(Index, Index, Index, Index) const override { return VoigtMatrix(); }
    VoigtMatrix getCVoigtInverseOfVoxel(Index, Index, Index, Index) const override { return VoigtMatrix(); }

    // The local conductivity diag(kappa1, kappa2, kappa3).
    const Matrix3x3& localConductivity() const { return m_local; }
    // K of the voxel: D turned by the voxel's angles.
    Matrix3x3 conductivityOfVoxel(Index x, Index y, Index z) const;

protected:
    static double kappaOf(const XmlNode& parameters, const std::string& key);
    Matrix3x3 m_local = Matrix3x3::Zero();
};

// The empty type word: conductivities along three material axes, turned by
// three angles (by two when kappa2 = kappa3).
class OrthotropicElasticHeatMaterial : public ElasticHeatMaterial
{
public:
    OrthotropicElasticHeatMaterial() = default;
    OrthotropicElasticHeatMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                   const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    double kappa1() const { return m_kappa1; }
    double kappa2() const { return m_kappa2; }
    double kappa3() const { return m_kappa3; }

    bool isSoft() const override { return m_kappa1 == 0.0 || m_kappa2 == 0.0 || m_kappa3 == 0.0; }
    bool isIsotropic() const override { return m_kappa1 == m_kappa2 && m_kappa1 == m_kappa3; }
    bool isTransversalIsotropic() const override { return m_kappa2 == m_kappa3; }

private:
    void setParameterNames();
    std::string m_kappa1Name, m_kappa2Name, m_kappa3Name;
    double m_kappa1 = 0.0, m_kappa2 = 0.0, m_kappa3 = 0.0;
};

// "LHTI": kappa1 along the symmetry axis, kappa2 across it; the axis turned
// as that of the transversely isotropic heat law.
class TransversalIsotropicElasticHeatMaterial : public ElasticHeatMaterial
{
public:
    TransversalIsotropicElasticHeatMaterial() = default;
    TransversalIsotropicElasticHeatMaterial(std::string name, const XmlNode& parameters, int colour,
                                            Geometry* geometry, const KeywordsElasticity* keywords, RulePtr firstRule,
                                            RulePtr secondRule);

    double kappa1() const { return m_kappa1; }
    double kappa2() const { return m_kappa2; }

    bool isSoft() const override { return m_kappa1 == 0.0 || m_kappa2 == 0.0; }
    bool isIsotropic() const override { return m_kappa1 == m_kappa2; }
    bool isTransversalIsotropic() const override { return true; }

private:
    void setParameterNames();
    std::string m_kappa1Name, m_kappa2Name;
    double m_kappa1 = 0.0, m_kappa2 = 0.0;
};

}  // namespace tessaro::fft
