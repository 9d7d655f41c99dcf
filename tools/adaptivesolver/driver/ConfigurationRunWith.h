#pragma once

#include "tools/adaptivesolver/driver/SolverDriver.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"

namespace tessaro::Ramix {

// Set-up, driver and release of one configuration: the tree first, then
// the terms; both are released (terms first) also when the driver throws.
// The pairs of each tree are instantiated in a unit of their own
// (ConfigurationRun<Tree>.cpp): most of a pair's compile time is its tree,
// and the driver for all four trees in one unit compiled for minutes under
// the sanitizers.
template <typename Tree, TermsKind Kind>
void runConfigurationWith(const SettingsNode& equation)
{
    Tree tree(equation.child("cells"));
    EquationTerms<Kind> terms(equation.child("terms"));
    solve(equation, tree, terms);
}

extern template void runConfigurationWith<NarrowTree, TermsKind::Stokes>(const SettingsNode&);
extern template void runConfigurationWith<WideTree, TermsKind::Stokes>(const SettingsNode&);
extern template void runConfigurationWith<NarrowBrinkmanTree, TermsKind::StokesBrinkman>(const SettingsNode&);
extern template void runConfigurationWith<WideBrinkmanTree, TermsKind::StokesBrinkman>(const SettingsNode&);
extern template void runConfigurationWith<NarrowTree, TermsKind::NavierStokes>(const SettingsNode&);
extern template void runConfigurationWith<WideTree, TermsKind::NavierStokes>(const SettingsNode&);
extern template void runConfigurationWith<NarrowBrinkmanTree, TermsKind::NavierStokesBrinkman>(const SettingsNode&);
extern template void runConfigurationWith<WideBrinkmanTree, TermsKind::NavierStokesBrinkman>(const SettingsNode&);
extern template void runConfigurationWith<NarrowTree, TermsKind::StokesSparseBlocks>(const SettingsNode&);
extern template void runConfigurationWith<WideTree, TermsKind::StokesSparseBlocks>(const SettingsNode&);

}  // namespace tessaro::Ramix
