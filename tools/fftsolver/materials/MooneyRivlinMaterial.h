#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

// The isotropic hyperelastic solid of large deformations ("MR"): from the
// isotropic law's E and nu it takes the shear modulus mu and the bulk
// modulus K = E / (3 (1 - 2 nu)) and, with C = I + 2E and J = sqrt(det C),
//   S = mu (I - C^-1) + K J (J - 1) C^-1.
// In the small-strain formulations it is the isotropic linear law.
class MooneyRivlinMaterial : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::SecondPK;

    MooneyRivlinMaterial() = default;
    MooneyRivlinMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);


    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;
    // The derivative of that stress:
    //   a Ci_ij Ci_kl + b (Ci_ik Ci_jl + Ci_il Ci_jk),
    //   a = K J (2J - 1), b = mu - K J (J - 1).
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E) override;

    double bulkModulus() const { return m_bulkModulus; }

private:
    double m_bulkModulus = 0.0;
};

}  // namespace tessaro::fft
