#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

// The compressible neo-Hooke solid of large deformations ("NH"): with the
// isotropic law's Lame constants, C = I + 2E and J = sqrt(det C),
//   S = lambda ln J C^-1 + mu (I - C^-1).
// Every other answer, the small-strain forms among them, is the isotropic
// linear law's.
class NeoHookeMaterial : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::SecondPK;

    NeoHookeMaterial() = default;
    NeoHookeMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                     const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                  Tensor3x3& out) override;
    // lambda Ci_ij Ci_kl + (mu - lambda ln J) (Ci_ik Ci_jl + Ci_il Ci_jk).
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E) override;
};

// "NHTE": the neo-Hooke law at the mechanical strain, the thermal strain
// alpha dT on the diagonal ("alpha", 0 when missing).
class NeoHookeMaterialWithThermalExpansion : public NeoHookeMaterial
{
public:
    using DiscretizedElasticMaterial::thermalStrain;
    NeoHookeMaterialWithThermalExpansion() = default;
    NeoHookeMaterialWithThermalExpansion(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);
    void setParameterNames() { m_alphaName = "alpha"; }
    bool hasThermalExpansion() const override { return !(m_alpha == 0.0); }
    // Only the tensor form, as the Mooney-Rivlin variant: the small-strain
    // form stays the interface's stop.
    void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out) override;

protected:
    std::string m_alphaName;
    double m_alpha = 0.0;
};

}  // namespace tessaro::fft
