#pragma once

#include "tools/fftsolver/materials/AnisotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/TransversalIsotropicLinearElasticMaterial.h"

#include <array>
#include <string>

namespace tessaro::fft {

// The thermal-expansion variants of the linear and Mooney-Rivlin laws: the
// parent's behaviour plus the free thermal strain of a temperature change,
// alpha dT on the normal components ("alpha"), or along the material axes
// ("alpha1" to "alpha3") turned with the law's own orientation. Missing
// coefficients read 0 (no expansion).

class IsotropicLinearElasticMaterialWithThermalExpansion : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::IsotropicLinearElasticMaterial;
    using DiscretizedElasticMaterial::thermalStrain;
    IsotropicLinearElasticMaterialWithThermalExpansion(std::string name, const XmlNode& parameters, int colour,
                                                       Geometry* geometry, const KeywordsElasticity* keywords,
                                                       RulePtr firstRule, RulePtr secondRule);
    // The coefficient's key "alpha"; the constructor sets it before it reads.
    void setParameterNames() { m_alphaName = "alpha"; }
    bool hasThermalExpansion() const override { return !(m_alpha == 0.0); }
    void thermalStrain(Index q, Index x, Index y, Index z, double T, VoigtVector& out) override;
    void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out) override;

protected:
    std::string m_alphaName;
    double m_alpha = 0.0;
};

class MooneyRivlinMaterialWithThermalExpansion : public MooneyRivlinMaterial
{
public:
    using DiscretizedElasticMaterial::thermalStrain;
    MooneyRivlinMaterialWithThermalExpansion() = default;
    MooneyRivlinMaterialWithThermalExpansion(std::string name, const XmlNode& parameters, int colour,
                                             Geometry* geometry, const KeywordsElasticity* keywords,
                                             RulePtr firstRule, RulePtr secondRule);
    void setParameterNames() { m_alphaName = "alpha"; }
    bool hasThermalExpansion() const override { return !(m_alpha == 0.0); }
    // Only the tensor form: the small-strain form stays the interface's stop.
    void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out) override;

protected:
    std::string m_alphaName;
    double m_alpha = 0.0;
};

// Q diag(alpha dT) Q^T of a law in material axes, Q its own voxel rotation.
template <class Law>
class OrientedThermalExpansion : public Law
{
public:
    using DiscretizedElasticMaterial::thermalStrain;
    using Index = DiscretizedElasticMaterial::Index;

    // The parent's empty law: no key names, no expansion.
    OrientedThermalExpansion() = default;
    OrientedThermalExpansion(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                             const KeywordsElasticity* keywords, DiscretizedMaterial::RulePtr firstRule,
                             DiscretizedMaterial::RulePtr secondRule);
    // The keys "alpha1" to "alpha3" ("alpha3" unread by the transversely
    // isotropic law, whose third axis takes "alpha2"); the constructor sets
    // them before it reads.
    void setParameterNames()
    {
        m_alpha1Name = "alpha1";
        m_alpha2Name = "alpha2";
        m_alpha3Name = "alpha3";
    }
    bool hasThermalExpansion() const override
    {
        return !(m_alpha[0] == 0.0) || !(m_alpha[1] == 0.0) || !(m_alpha[2] == 0.0);
    }
    void thermalStrain(Index q, Index x, Index y, Index z, double T, VoigtVector& out) override;
    void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out) override;
    const std::array<double, 3>& coefficients() const { return m_alpha; }

protected:
    std::string m_alpha1Name, m_alpha2Name, m_alpha3Name;
    std::array<double, 3> m_alpha{0.0, 0.0, 0.0};
};

using TransversalIsotropicLinearElasticMaterialWithThermalExpansion =
    OrientedThermalExpansion<TransversalIsotropicLinearElasticMaterial>;
using OrthotropicLinearElasticMaterialWithThermalExpansion =
    OrientedThermalExpansion<OrthotropicLinearElasticMaterial>;
using AnisotropicLinearElasticMaterialWithThermalExpansion =
    OrientedThermalExpansion<AnisotropicLinearElasticMaterial>;

extern template class OrientedThermalExpansion<TransversalIsotropicLinearElasticMaterial>;
extern template class OrientedThermalExpansion<OrthotropicLinearElasticMaterial>;
extern template class OrientedThermalExpansion<AnisotropicLinearElasticMaterial>;

}  // namespace tessaro::fft
