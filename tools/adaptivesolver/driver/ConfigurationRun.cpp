#include "tools/adaptivesolver/driver/ConfigurationRun.h"

#include "tools/adaptivesolver/driver/SolverDriver.h"
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"

#include <iostream>

namespace tessaro::Ramix {

namespace {

// Set-up, driver and release of one configuration: the tree first, then
// the terms; both are released (terms first) also when the driver throws.
template <typename Tree, TermsKind Kind>
void runWith(const SettingsNode& equation)
{
    Tree tree(equation.child("cells"));
    EquationTerms<Kind> terms(equation.child("terms"));
    solve(equation, tree, terms);
}

}  // namespace

void runConfiguration(int configuration, const SettingsNode& equation)
{
    std::cout << configurationLabel(configuration) << std::endl;
    switch (configuration) {
    case 1: return runWith<NarrowTree, TermsKind::Stokes>(equation);
    case 2: return runWith<NarrowBrinkmanTree, TermsKind::StokesBrinkman>(equation);
    case 3:
    case 5: return runWith<NarrowTree, TermsKind::NavierStokes>(equation);
    case 4:
    case 6: return runWith<NarrowBrinkmanTree, TermsKind::NavierStokesBrinkman>(equation);
    case 7: return runWith<NarrowTree, TermsKind::StokesSparseBlocks>(equation);
    case 8: return runWith<WideTree, TermsKind::Stokes>(equation);
    case 9: return runWith<WideBrinkmanTree, TermsKind::StokesBrinkman>(equation);
    case 10:
    case 12: return runWith<WideTree, TermsKind::NavierStokes>(equation);
    case 11:
    case 13: return runWith<WideBrinkmanTree, TermsKind::NavierStokesBrinkman>(equation);
    case 14: return runWith<WideTree, TermsKind::StokesSparseBlocks>(equation);
    default: break;
    }
    assertFailed(true, "Configuration 1 to 14");
}

}  // namespace tessaro::Ramix
