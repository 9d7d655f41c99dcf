#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

// The fluid phases, limits of the isotropic law (IEEE arithmetic carries the
// infinite entries): the incompressible fluid ("FLUID") resists shear with
// the modulus "eta" and no volume change (E = 3 eta, nu = 0.5, lambda
// infinite, mu = eta); the compressible fluid ("COMPRESSIBLE_FLUID") resists
// only volume change with the bulk modulus "K" (E = 0, nu = 0.5,
// lambda = K, mu = 0) and carries no shear stress.
class IncompressibleFluid : public IsotropicLinearElasticMaterial
{
public:
    IncompressibleFluid() = default;
    IncompressibleFluid(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                        const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // The key of the viscosity, "eta"; the constructor sets it before it
    // reads.
    void setParameterNames() { m_etaName = "eta"; }
    double eta() const { return m_eta; }

protected:
    std::string m_etaName;
    double m_eta = 0.0;
};

class CompressibleFluid : public IsotropicLinearElasticMaterial
{
public:
    CompressibleFluid() = default;
    CompressibleFluid(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                      const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // Its stored nu is 0.5, yet it changes volume.
    bool isIncompressible() const override { return false; }
    // The three normal stresses of the normal block; no shear stress.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    using IsotropicLinearElasticMaterial::S;

    double bulkModulus() const { return m_bulkModulus; }

private:
    std::string m_bulkModulusName;
    double m_bulkModulus = 0.0;
};

// The compressible fluid expanding by "alpha" per unit temperature
// ("COMPRESSIBLE_FLUID_TE"); without "alpha" it is the plain fluid.
class CompressibleFluidWithThermalExpansion : public CompressibleFluid
{
public:
    using CompressibleFluid::S;
    using DiscretizedElasticMaterial::thermalStrain;

    CompressibleFluidWithThermalExpansion() = default;
    CompressibleFluidWithThermalExpansion(std::string name, const XmlNode& parameters, int colour,
                                          Geometry* geometry, const KeywordsElasticity* keywords, RulePtr firstRule,
                                          RulePtr secondRule);

    // The coefficient's key "alpha"; the constructor sets it before it reads.
    void setParameterNames() { m_alphaName = "alpha"; }
    bool isLinearStrain() const override { return m_alpha == 0.0; }
    bool isLinearStress() const override { return m_alpha == 0.0; }
    bool isLinearPolarization() const override { return m_alpha == 0.0; }
    bool isLinearEigenstrain() const override { return m_alpha == 0.0; }
    bool hasThermalExpansion() const override { return m_alpha != 0.0; }
    // alpha T on the normal components, no shear.
    void thermalStrain(Index q, Index x, Index y, Index z, double T, VoigtVector& out) override;
    void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out) override;

    double alpha() const { return m_alpha; }

protected:
    std::string m_alphaName;
    double m_alpha = 0.0;
};

}  // namespace tessaro::fft
