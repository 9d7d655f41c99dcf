#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

// The compressible Knowles solid of large deformations ("KNOWLES"): with the
// isotropic law's Lame constants, the stiffening "b" and the exponent "n",
// g = 1 + (b/n)(I1bar - 3) and
//   S = lambda J (J - 1) C^-1 + mu g^(n-1) (J^(-2/3) I - I1bar/3 C^-1),
// its tangent the exact derivative. At E = 0 the bulk modulus is lambda.
// The small-strain forms are the isotropic linear law's. n = 0 (also a
// missing "n") is refused at construction, naming the material.
class KnowlesMaterial : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::SecondPK;

    KnowlesMaterial() = default;
    KnowlesMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                    const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E) override;

    double b() const { return m_b; }
    double n() const { return m_n; }
    void setParameterNames()
    {
        m_bName = "b";
        m_nName = "n";
    }

protected:
    std::string m_bName;
    std::string m_nName;
    double m_b = 0.0;
    double m_n = 0.0;
};

}  // namespace tessaro::fft
