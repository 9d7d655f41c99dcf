#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/LinearElasticMaterial.h"
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

#include <unordered_map>

namespace tessaro::fft {

// The fibre-reinforced neo-Hooke solid of large deformations ("ANHP"): a
// matrix of transverse modulus "E2" and Poisson's ratio "nu"
// (mu = E2 / (2 (1 + nu)), kappa = E2 / (3 (1 - 2 nu))) and a fibre of
// modulus "E1" along the first global axis:
//   S = kappa J (J - 1) C^-1 + mu (J^(-2/3) I - I1bar/3 C^-1),
//   S_11 += E1/3 (1 - C_11^(-2/3)),
// with the exact tangent (fibre entry 4/9 E1 C_11^(-5/3)); a J^(+2/3)
// identity term would stress a pure dilatation through mu.
// Its linear stiffness is never filled, so it allows no small
// deformations: its small-strain stresses and strains, taken through the
// per-orientation caches of that stiffness, are zero.
class AnisotropicNeoHookeMaterialPolynomial : public LinearElasticMaterial
{
public:
    using LinearElasticMaterial::E;
    using LinearElasticMaterial::getCVoigtInverseOfVoxel;
    using LinearElasticMaterial::getCVoigtOfVoxel;
    using LinearElasticMaterial::S;
    using LinearElasticMaterial::SecondPK;

    AnisotropicNeoHookeMaterialPolynomial() = default;
    AnisotropicNeoHookeMaterialPolynomial(std::string name, const XmlNode& parameters, int colour,
                                          Geometry* geometry, const KeywordsElasticity* keywords, RulePtr firstRule,
                                          RulePtr secondRule);
    // The keys "E1", "E2" and "nu"; the constructor sets them before it reads.
    void setParameterNames()
    {
        m_e1Name = "E1";
        m_e2Name = "E2";
        m_nuName = "nu";
    }

    using AngleTriple = OrientedLinearElasticMaterial::Key;
    using MatrixCache = std::unordered_map<AngleTriple, VoigtMatrix, OrientedLinearElasticMaterial::KeyHash>;

    // The stiffness and the compliance turned by each distinct Euler-angle
    // triple (phi1, Phi, phi2; missing angles 0) among the voxels in which
    // the law has volume. A non-finite angle ends the run naming the voxel.
    void initialize() override;
    const MatrixCache& rotatedCVoigtCache() const { return m_rotatedCVoigtCache; }
    const MatrixCache& rotatedCVoigtInverseCache() const { return m_rotatedCVoigtInverseCache; }
    AngleTriple eulerAngles(Index x, Index y, Index z) const;
    // The cached matrices weighted by the voxels of the law's colour of
    // each triple; empty when initialize counted none.
    std::optional<VoigtMatrix> orientationWeightedStiffness() const override;
    std::optional<VoigtMatrix> orientationWeightedCompliance() const override;

    bool allowsSmallDeformations() const override { return false; }
    bool isSoft() const override { return m_e1 == 0.0 || m_e2 == 0.0; }
    bool isIncompressible() const override { return m_nu == 0.5; }
    bool isIsotropic() const override { return m_e2 == m_e1; }
    bool isTransversalIsotropic() const override { return true; }

    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;
    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E) override;

    void computeStiffness() override;
    void computeCompliance() override {}
    // The cached matrices of the voxel's triple; a triple initialize did
    // not cache ends the run naming the law and the voxel.
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z) const override;
    VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z) const override;

protected:
    std::string m_e1Name, m_e2Name, m_nuName;

private:
    double m_e1 = 0.0;
    double m_e2 = 0.0;
    double m_nu = 0.0;
    MatrixCache m_rotatedCVoigtCache;
    MatrixCache m_rotatedCVoigtInverseCache;
    OrientedLinearElasticMaterial::VoxelCounts m_voxelsPerTriple;

    const VoigtMatrix& cached(const MatrixCache& cache, Index x, Index y, Index z) const;
};

}  // namespace tessaro::fft
