/*
 * Maps an equation name and two flags to a configuration number and hands that number to a runner
 * installed beforehand. selectConfiguration turns the run-time flags into template arguments,
 * dispatchEquation computes the number and calls the runner. The runner pointer is the only
 * changing state here, and it must be set before a known equation is dispatched.
 */
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <array>

namespace tessaro::Ramix {

namespace {

// A local static is ready on first use, whichever caller comes first. It holds null until a runner
// is installed, and a later install replaces the earlier one.
ConfigurationRunner& installedRunner()
{
    static ConfigurationRunner runner = nullptr;
    return runner;
}

// Compared in this order; position k gives configuration k + 1 with 32-bit
// indices and dense blocks.
constexpr std::array<const char*, 6> kEquationNames{
    "stokes", "stokesbrinkman", "navierstokes", "navierstokesbrinkman", "navierstokesnew", "navierstokesbrinkmannew"};

// Parallel to kEquationNames: the two "new" names share the labels of their older forms, so a
// label does not identify a configuration.
constexpr std::array<const char*, 6> kEquationLabels{
    "Equation Stokes",         "Equation Stokes-Brinkman",        "Equation Navier-Stokes",
    "Equation Navier-Stokes-Brinkman", "Equation Navier-Stokes", "Equation Navier-Stokes-Brinkman"};

}  // namespace

void installConfigurationRunner(ConfigurationRunner runner) { installedRunner() = runner; }

// On false, kind is left as the caller passed it.
bool equationKind(const std::string& name, EquationKind& kind)
{
    for (std::size_t k = 0; k < kEquationNames.size(); ++k) {
        if (name == kEquationNames[k]) {
            kind = static_cast<EquationKind>(k);
            return true;
        }
    }
    return false;
}

int configurationNumber(bool longIndex, bool sparseBlocks, const std::string& equationName)
{
    EquationKind kind{};
    if (!equationKind(equationName, kind)) {
        return 0;
    }
    // Sparse blocks change only the plain Stokes equation (7 and 14).
    const int narrow = (kind == EquationKind::Stokes && sparseBlocks) ? 7 : static_cast<int>(kind) + 1;
    // The long-index numbers repeat the first seven, shifted by 7: "navierstokes" is 3 or 10,
    // sparse "stokes" 7 or 14. For the other five names the sparse flag makes no difference.
    return longIndex ? narrow + 7 : narrow;
}

template <bool LongIndex, bool SparseBlocks>
void dispatchEquation(const SettingsNode& equation)
{
    const int configuration = configurationNumber(LongIndex, SparseBlocks, equation.name());
    // An unknown name leaves before the runner is looked at, so it needs none installed.
    if (configuration == 0) {
        return;
    }
    assertFailed(installedRunner() == nullptr, "Configuration runner installed");
    installedRunner()(configuration, equation);
}

template void dispatchEquation<false, false>(const SettingsNode&);
template void dispatchEquation<false, true>(const SettingsNode&);
template void dispatchEquation<true, false>(const SettingsNode&);
template void dispatchEquation<true, true>(const SettingsNode&);

std::string configurationLabel(int configuration)
{
    if (configuration < 1 || configuration > 14) {
        return std::string();
    }
    // Folds 8 to 14 onto 1 to 7 and counts from 0: 10 gives 2, while 7 and 14 give 6, the sparse
    // Stokes case, which takes label 0.
    const int narrow = (configuration - 1) % 7;
    return kEquationLabels[static_cast<std::size_t>(narrow == 6 ? 0 : narrow)];
}

void selectConfiguration(bool longIndex, bool sparseBlocks, const SettingsNode& equation)
{
    if (longIndex) {
        sparseBlocks ? dispatchEquation<true, true>(equation) : dispatchEquation<true, false>(equation);
    } else {
        sparseBlocks ? dispatchEquation<false, true>(equation) : dispatchEquation<false, false>(equation);
    }
}

}  // namespace tessaro::Ramix
