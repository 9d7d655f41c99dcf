#pragma once

#include "tools/fftsolver/materials/HeatLaws.h"

#include <string>

namespace tessaro::fft {

class KeywordsElasticity;
class MaterialVector;

// The base of the composite-voxel heat laws: a hybrid colour's voxels each
// have their own conductivity, so the bounds, means and eigenvalue extremes
// walk the law's voxels through the derived law's voxel matrices. The
// polarization and eigengradient solves are those of the linear laws with
// the voxel's matrix. The table is not owned.
class HybridHeatMaterial : public DiscretizedHeatMaterial
{
public:
    HybridHeatMaterial(std::string name, int colour, Geometry* geometry, const MaterialVector* materialVector,
                       const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    bool isHybrid() const override { return true; }
    const MaterialVector* materialVector() const { return m_materialVector; }

    void gradientFromPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const Point3& p,
                                  TVector& g) const override;
    void fluxFromEigengradient(const Reference& reference, Index q, Index x, Index y, Index z, const Point3& e,
                               QVector& f) const override;
    void gradientFromPolarizationForHomogenization(const Reference& reference, Index q, Index x, Index y, Index z,
                                                   const Point3& p, TVector& g) const override;
    void fluxFromEigengradientForHomogenization(const Reference& reference, Index q, Index x, Index y, Index z,
                                                const Point3& e, QVector& f) const override;

    Matrix3x3 getMatrixAveragePolarization() const override;
    Matrix3x3 getMatrixAverageEigengradient() const override;
    Matrix3x3 getMatrixInverseAveragePolarization() const override;
    Matrix3x3 getMatrixInverseAverageEigengradient() const override;

    // Entrywise extremes over the law's voxels and points (zero without a
    // voxel); the polarization and eigengradient bounds ask the gradient ones.
    Matrix3x3 getMatrixMaxGradient() const override;
    Matrix3x3 getMatrixMinGradient() const override;
    Matrix3x3 getMatrixMaxFlux() const override;
    Matrix3x3 getMatrixMinFlux() const override;
    Matrix3x3 getMatrixInverseMaxGradient() const override;
    Matrix3x3 getMatrixInverseMinGradient() const override;
    Matrix3x3 getMatrixInverseMaxFlux() const override;
    Matrix3x3 getMatrixInverseMinFlux() const override;
    Matrix3x3 getMatrixMaxPolarization() const override { return getMatrixMaxGradient(); }
    Matrix3x3 getMatrixMinPolarization() const override { return getMatrixMinGradient(); }
    Matrix3x3 getMatrixInverseMaxPolarization() const override { return getMatrixInverseMaxGradient(); }
    Matrix3x3 getMatrixInverseMinPolarization() const override { return getMatrixInverseMinGradient(); }
    Matrix3x3 getMatrixMaxEigengradient() const override { return getMatrixMaxGradient(); }
    Matrix3x3 getMatrixMinEigengradient() const override { return getMatrixMinGradient(); }
    Matrix3x3 getMatrixInverseMaxEigengradient() const override { return getMatrixInverseMaxGradient(); }
    Matrix3x3 getMatrixInverseMinEigengradient() const override { return getMatrixInverseMinGradient(); }

    // Eigenvalue extremes of the voxel matrices; without a voxel the caller's
    // values stay.
    void getMinMaxEigenvalueGradient(int, double& minimum, double& maximum) const override;
    void getMinMaxEigenvalueFlux(int, double& minimum, double& maximum) const override;
    void getMinMaxEigenvaluePolarization(int, double& minimum, double& maximum) const override;
    void getMinMaxEigenvalueEigengradient(int, double& minimum, double& maximum) const override;

private:
    Matrix3x3 entrywiseBound(bool resistivity, bool maximum) const;
    void eigenvalueRange(bool resistivity, double& minimum, double& maximum) const;

protected:
    const MaterialVector* m_materialVector = nullptr;
};

// "MHH": at a point of a hybrid voxel the heat laws of the other colours
// with a positive fraction there are its members; their conductivities (or
// resistivities) are mixed by one rule for the schemes and one for the
// effective properties. Nothing is cached: every call mixes anew.
class MixedHybridHeatMaterial : public HybridHeatMaterial
{
public:
    // The heat law's own rules (the elastic composite law has its own).
    enum MixingRule : std::int32_t {
        boundsPreserving = 0,
        harmonicMean = 1,
        arithmeticMean = 2,
        avgHarmonicArithmeticMean = 3,
        rotatedLaminate = 4,
    };

    // Reads "mixingFormula" and "mixingFormulaForHomogenization" (default:
    // the first). The reference law is not owned; boundsPreserving needs it.
    MixedHybridHeatMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                            const DiscretizedHeatMaterial* referenceMaterial, const MaterialVector* materialVector,
                            const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // One of the five words exactly; anything else ends the run.
    static MixingRule parseMixingRule(const std::string& word);

    MixingRule mixingRule() const { return m_mixingRule; }
    MixingRule mixingRuleForHomogenization() const { return m_mixingRuleForHomogenization; }
    const DiscretizedHeatMaterial* referenceMaterial() const { return m_referenceMaterial; }

    bool isIsotropic() const override { return false; }
    bool isIsolating() const override { return false; }
    bool isPerfectConducting() const override { return false; }
    bool usesBoundsPreservingMixing() const override;
    bool isAnisotropic() const override { return false; }
    bool isMixedHybrid() const override { return true; }
    bool usesRotatedLaminateMixing() const override;

    void Q(Index q, Index x, Index y, Index z, const TVector& g, QVector& f) const override;
    void T(Index q, Index x, Index y, Index z, const QVector& f, TVector& g) const override;
    Matrix3x3 getMatrixOfVoxel(Index q, Index x, Index y, Index z) const override;
    Matrix3x3 getMatrixInverseOfVoxel(Index q, Index x, Index y, Index z) const override;
    void QForHomogenization(Index q, Index x, Index y, Index z, const TVector& g, QVector& f) const override;
    void TForHomogenization(Index q, Index x, Index y, Index z, const QVector& f, TVector& g) const override;
    Matrix3x3 getMatrixOfVoxelForHomogenization(Index q, Index x, Index y, Index z) const override;
    Matrix3x3 getMatrixInverseOfVoxelForHomogenization(Index q, Index x, Index y, Index z) const override;

    // The members' conductivities (resistivities) at the point mixed by the
    // rule; no member gives the zero matrix.
    Matrix3x3 mixMatrix(Index q, Index x, Index y, Index z, MixingRule rule) const;
    Matrix3x3 mixMatrixInverse(Index q, Index x, Index y, Index z, MixingRule rule) const;

private:
    void setParameterNames();
    Matrix3x3 mix(Index q, Index x, Index y, Index z, MixingRule rule, bool resistivity) const;

    std::string m_mixingFormulaName;
    MixingRule m_mixingRule = arithmeticMean;
    std::string m_mixingFormulaForHomogenizationName;
    MixingRule m_mixingRuleForHomogenization = arithmeticMean;
    const DiscretizedHeatMaterial* m_referenceMaterial = nullptr;
};

}  // namespace tessaro::fft
