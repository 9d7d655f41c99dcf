#include "tools/adaptivesolver/setup/ConfigurationSelection.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <array>

namespace tessaro::Ramix {

namespace {

ConfigurationRunner& installedRunner()
{
    static ConfigurationRunner runner = nullptr;
    return runner;
}

// Compared in this order; position k gives configuration k + 1 with 32-bit
// indices and dense blocks.
constexpr std::array<const char*, 6> kEquationNames{
    "stokes", "stokesbrinkman", "navierstokes", "navierstokesbrinkman", "navierstokesnew", "navierstokesbrinkmannew"};

constexpr std::array<const char*, 6> kEquationLabels{
    "Equation Stokes",         "Equation Stokes-Brinkman",        "Equation Navier-Stokes",
    "Equation Navier-Stokes-Brinkman", "Equation Navier-Stokes", "Equation Navier-Stokes-Brinkman"};

}  // namespace

void installConfigurationRunner(ConfigurationRunner runner) { installedRunner() = runner; }

int configurationNumber(bool longIndex, bool sparseBlocks, const std::string& equationName)
{
    for (std::size_t k = 0; k < kEquationNames.size(); ++k) {
        if (equationName != kEquationNames[k]) {
            continue;
        }
        // Sparse blocks change only the plain Stokes equation (7 and 14).
        const int narrow = (k == 0 && sparseBlocks) ? 7 : static_cast<int>(k) + 1;
        return longIndex ? narrow + 7 : narrow;
    }
    return 0;
}

std::string configurationLabel(int configuration)
{
    if (configuration < 1 || configuration > 14) {
        return std::string();
    }
    const int narrow = (configuration - 1) % 7;
    return kEquationLabels[static_cast<std::size_t>(narrow == 6 ? 0 : narrow)];
}

void selectConfiguration(bool longIndex, bool sparseBlocks, const SettingsNode& equation)
{
    const int configuration = configurationNumber(longIndex, sparseBlocks, equation.name());
    if (configuration == 0) {
        return;
    }
    assertFailed(installedRunner() == nullptr, "Configuration runner installed");
    installedRunner()(configuration, equation);
}

}  // namespace tessaro::Ramix
