#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

// The compressible polynomial neo-Hooke solid of large deformations ("NHP"):
// with the bulk modulus K = lambda + 2 mu / 3 of the isotropic law,
//   S = K J (J - 1) C^-1 + mu (J^(-2/3) I - I1bar/3 C^-1),
// its tangent the exact derivative, which at E = 0 is the isotropic linear
// stiffness. The small-strain forms are the isotropic linear law's.
// The identity term takes J^(-2/3), not J^(+2/3), and the volumetric tangent
// K J (2J - 1): with J^(+2/3) a dilatation E = 1e-4 I of E 1, nu 0.3 gives
// S_11 = 4.04e-4 where E and nu give 2.50e-4 (this form 2.50e-4), and a
// tangent of J (J - 1) has no bulk stiffness at all at E = 0.
class NeoHookeMaterialPolynomial : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::SecondPK;

    NeoHookeMaterialPolynomial() = default;
    NeoHookeMaterialPolynomial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                               const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E) override;
};

}  // namespace tessaro::fft
