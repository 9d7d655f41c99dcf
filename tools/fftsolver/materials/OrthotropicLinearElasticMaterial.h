#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

#include <algorithm>

namespace tessaro::fft {

// Three orthogonal planes of symmetry ("LEORTH"): nine engineering constants
// in material axes 1, 2, 3, "E1", "E2", "E3", "nu12", "nu13", "nu23" (nuij
// the contraction along j under tension along i, compliance entry -nuij/Ei),
// "G12", "G13", "G23"; each voxel turned by its three angles.
class OrthotropicLinearElasticMaterial : public OrientedLinearElasticMaterial
{
public:
    OrthotropicLinearElasticMaterial()
        : OrientedLinearElasticMaterial(3)
    {
    }
    // Missing constants are reported by the parameter reader and read 0.
    OrthotropicLinearElasticMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                     const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    bool isSoft() const override;
    bool isIncompressible() const override;
    // Equal moduli and ratios with G = E / (2 (1 + nu)), compared exactly.
    bool isIsotropic() const override;
    bool isTransversalIsotropic() const override { return isIsotropic(); }

    void computeStiffness() override;
    void computeCompliance() override;

    // Delta = E1 (E2 - nu23^2 E3) - E2 (E2 nu12^2 + (nu13^2 + 2 nu12 nu13 nu23) E3),
    // the denominator of the closed-form stiffness.
    double stiffnessDenominator() const;

    // Extreme moduli and ratios, whatever their directions; the Lame-type
    // extremes pair the extreme modulus with the extreme ratio of the same sense.
    double getEMax() const { return std::max({m_e1, m_e2, m_e3}); }
    double getEMin() const { return std::min({m_e1, m_e2, m_e3}); }
    double getNuMax() const { return std::max({m_nu12, m_nu13, m_nu23}); }
    double getNuMin() const { return std::min({m_nu12, m_nu13, m_nu23}); }
    double getMuMax() const { return getEMax() / (2 * (getNuMax() + 1)); }
    double getMuMin() const { return getEMin() / (2 * (getNuMin() + 1)); }
    double getLambdaMax() const { return getEMax() * getNuMax() / ((getNuMax() + 1) * (1 - 2 * getNuMax())); }
    double getLambdaMin() const { return getEMin() * getNuMin() / ((getNuMin() + 1) * (1 - 2 * getNuMin())); }

private:
    double m_e1 = 0, m_e2 = 0, m_e3 = 0, m_nu12 = 0, m_nu13 = 0, m_nu23 = 0, m_g12 = 0, m_g13 = 0, m_g23 = 0;
    std::vector<std::string> m_parameterNames;
};

}  // namespace tessaro::fft
