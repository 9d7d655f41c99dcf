#pragma once

#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::fft {

// Storage of one solution or work field of the elasticity solver: the
// components of the formulation at every point of the first integration
// rule in each voxel, laid out for in-place transforms. Zero extents give no
// storage. The names of the effective matrices the field's homogenisation
// yields depend on whether its unknown is a strain or a stress.
class SolutionField : public FFTImage
{
public:
    SolutionField(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                  std::shared_ptr<const QuadratureRule> ruleA, std::shared_ptr<const QuadratureRule> ruleB,
                  const std::string& name);

    const std::string& name() const { return label(); }
    std::uint64_t componentsPerPoint() const { return m_componentsPerPoint; }

    virtual const char* firstMatrixName() const = 0;
    virtual const char* secondMatrixName() const = 0;
    virtual const char* firstThermalName() const = 0;
    virtual const char* secondThermalName() const = 0;

private:
    std::shared_ptr<const QuadratureRule> m_ruleA;
    std::shared_ptr<const QuadratureRule> m_ruleB;
    std::uint64_t m_componentsPerPoint;
};

// Unknowns that are strains: the stiffness is homogenised first.
class StrainLikeField : public SolutionField
{
public:
    using SolutionField::SolutionField;
    const char* firstMatrixName() const override { return "Stiffness"; }
    const char* secondMatrixName() const override { return "Compliance"; }
    const char* firstThermalName() const override { return "ThermalStress"; }
    const char* secondThermalName() const override { return "ThermalExpansion"; }
};

// Unknowns that are stresses: the compliance is homogenised first.
class StressLikeField : public SolutionField
{
public:
    using SolutionField::SolutionField;
    const char* firstMatrixName() const override { return "Compliance"; }
    const char* secondMatrixName() const override { return "Stiffness"; }
    const char* firstThermalName() const override { return "ThermalExpansion"; }
    const char* secondThermalName() const override { return "ThermalStress"; }
};

class StrainImage : public StrainLikeField
{
public:
    StrainImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : StrainLikeField(6, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
};

class PolarizationImage : public StrainLikeField
{
public:
    PolarizationImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                      std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : StrainLikeField(6, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
};

class DeformationGradientImage : public StrainLikeField
{
public:
    DeformationGradientImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                             std::shared_ptr<const QuadratureRule> a, std::shared_ptr<const QuadratureRule> b,
                             const std::string& name)
        : StrainLikeField(9, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
};

class StressImage : public StressLikeField
{
public:
    StressImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : StressLikeField(6, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
};

class EigenstrainImage : public StressLikeField
{
public:
    EigenstrainImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                     std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : StressLikeField(6, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
};

// A field of the class of the formulation ("Strain", "Stress",
// "Polarization", "Eigenstrain", "DeformationGradient"); null for another word.
std::shared_ptr<SolutionField> createSolutionField(const std::string& formulation, std::uint64_t nx,
                                                   std::uint64_t ny, std::uint64_t nz,
                                                   const std::shared_ptr<const QuadratureRule>& ruleA,
                                                   const std::shared_ptr<const QuadratureRule>& ruleB,
                                                   const std::string& name);

}  // namespace tessaro::fft
