/*
 * Sizes a field's buffer from its component count and primary integration rule, and chooses the
 * concrete class for a formulation word. The strain, stress and deformation gradient classes pass
 * their own component count up to the constructor, which allocates at once.
 */
#include "tools/fftsolver/fields/SolutionField.h"

namespace tessaro::fft {

SolutionField::SolutionField(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                             std::shared_ptr<const QuadratureRule> ruleA, std::shared_ptr<const QuadratureRule> ruleB,
                             const std::string& name)
    : FFTImage(name)
    , m_ruleA(std::move(ruleA))
    , m_ruleB(std::move(ruleB))
    , m_componentsPerPoint(components)
{
    // Reads the member because ruleA was moved from above and is now null. Six components under an
    // eight-point rule give 48 values per voxel, and 6 without a rule; ruleB does not affect the
    // size.
    allocate(components * (m_ruleA ? m_ruleA->pointCount : 1), nx, ny, nz);
}

// The match is exact and case-sensitive, so "strain" yields null.
std::shared_ptr<SolutionField> createSolutionField(const std::string& formulation, std::uint64_t nx,
                                                   std::uint64_t ny, std::uint64_t nz,
                                                   const std::shared_ptr<const QuadratureRule>& ruleA,
                                                   const std::shared_ptr<const QuadratureRule>& ruleB,
                                                   const std::string& name)
{
    if (formulation == "Strain")
        return std::make_shared<StrainImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "Stress")
        return std::make_shared<StressImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "Polarization")
        return std::make_shared<PolarizationImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "Eigenstrain")
        return std::make_shared<EigenstrainImage>(nx, ny, nz, ruleA, ruleB, name);
    // Nine components per point, against six for strain or stress.
    if (formulation == "DeformationGradient")
        return std::make_shared<DeformationGradientImage>(nx, ny, nz, ruleA, ruleB, name);
    return nullptr;
}

}  // namespace tessaro::fft
