#pragma once

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

// What decides which fields a run keeps.
struct RunFieldSettings
{
    std::string formulation = "Strain";
    std::string method = "CG";
    // Every law present linear in the formulation (composite-voxel laws aside).
    bool allLinear = true;
    bool allLinearInGeometry = true;
    // After the check that switches it off for runs with only linear laws.
    bool linearizeWithNR = false;
    bool defaultAlphaBeta = true;
    bool affinLinearExtrapolation = false;
    int loadSteps = 1;
    int loadCasesWithThermal = 0;
};

// The solution fields of a run by name: the main field "deltaE" (with
// "deltaEHat" when the unknown has two parts), the previous and current
// iterates ("E_old", "E", ...; the main fields themselves when the scheme
// allows) and the work fields of the iterative method. Every field has the
// class of the formulation and the run's grid extents (x, y, z).
class RunFields
{
public:
    RunFields(const RunFieldSettings& settings, std::array<std::uint64_t, 3> extents,
              std::shared_ptr<const QuadratureRule> ruleA, std::shared_ptr<const QuadratureRule> ruleB);

    // "deltaE", "deltaEHat", "E_old", "EHat_old", "E", "EHat"; returns
    // whether the previous iterate shares the main field.
    bool createBasicSchemeFields();
    // The work fields of the method, in their creation order.
    void createWorkFields();

    std::shared_ptr<ElasticityHyperelasticityImage> slot(const std::string& name) const;
    const std::vector<std::string>& workFieldNames() const { return m_workNames; }
    // Work fields first, then the iterates and the main fields.
    void release();
    // The plans of every field destroyed: the FFT library's clean-up frees
    // what a plan destroyed after it still reads.
    void destroyPlans();

private:
    void createWork(const std::string& name, bool polarizationClass = false);

    RunFieldSettings m_settings;
    std::array<std::uint64_t, 3> m_extents;
    std::shared_ptr<const QuadratureRule> m_ruleA;
    std::shared_ptr<const QuadratureRule> m_ruleB;
    std::map<std::string, std::shared_ptr<ElasticityHyperelasticityImage>> m_slots;
    std::vector<std::string> m_workNames;
};

}  // namespace tessaro::fft
