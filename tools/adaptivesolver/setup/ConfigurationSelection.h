#pragma once

#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// Runs configuration 1 to 14 from set-up to release. The program installs
// the driver's runner at start-up, so that this layer links nothing above it.
using ConfigurationRunner = void (*)(int configuration, const SettingsNode& equation);

void installConfigurationRunner(ConfigurationRunner runner);

// The six equation names, in the order the dispatch compares them.
enum class EquationKind { Stokes, StokesBrinkman, NavierStokes, NavierStokesBrinkman, NavierStokesNew,
                          NavierStokesBrinkmanNew };

// The kind of an exact equation name; false for any other text.
bool equationKind(const std::string& name, EquationKind& kind);

// One dispatcher per flag pair: runs the configuration of the node's name.
template <bool LongIndex, bool SparseBlocks>
void dispatchEquation(const SettingsNode& equation);

// The configuration of an equation name and the two selection flags, 1 to
// 14; 0 for a name that is none of the six.
int configurationNumber(bool longIndex, bool sparseBlocks, const std::string& equationName);

// "Equation Stokes" and its kin; empty outside 1 to 14.
std::string configurationLabel(int configuration);

// Runs the configuration the flags and the node's name choose; a name that
// is none of the six runs nothing.
void selectConfiguration(bool longIndex, bool sparseBlocks, const SettingsNode& equation);

}  // namespace tessaro::Ramix
