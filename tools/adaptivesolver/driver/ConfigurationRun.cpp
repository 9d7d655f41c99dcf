/*
 * Turns a configuration number known only at run time into one of ten compiled pairs of tree and
 * terms. The switch merely calls them, since the extern template declarations keep their bodies
 * out of this unit.
 */
#include "tools/adaptivesolver/driver/ConfigurationRun.h"

#include "tools/adaptivesolver/driver/ConfigurationRunWith.h"
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include <iostream>

namespace tessaro::Ramix {

void runConfiguration(int configuration, const SettingsNode& equation)
{
    std::cout << configurationLabel(configuration) << std::endl;
    switch (configuration) {
    case 1: return runConfigurationWith<NarrowTree, TermsKind::Stokes>(equation);
    case 2: return runConfigurationWith<NarrowBrinkmanTree, TermsKind::StokesBrinkman>(equation);
    // Numbers 3 and 5 share a pair, as do 4 and 6, 10 and 12, and 11 and 13.
    case 3:
    case 5: return runConfigurationWith<NarrowTree, TermsKind::NavierStokes>(equation);
    case 4:
    case 6: return runConfigurationWith<NarrowBrinkmanTree, TermsKind::NavierStokesBrinkman>(equation);
    case 7: return runConfigurationWith<NarrowTree, TermsKind::StokesSparseBlocks>(equation);
    case 8: return runConfigurationWith<WideTree, TermsKind::Stokes>(equation);
    case 9: return runConfigurationWith<WideBrinkmanTree, TermsKind::StokesBrinkman>(equation);
    case 10:
    case 12: return runConfigurationWith<WideTree, TermsKind::NavierStokes>(equation);
    case 11:
    case 13: return runConfigurationWith<WideBrinkmanTree, TermsKind::NavierStokesBrinkman>(equation);
    case 14: return runConfigurationWith<WideTree, TermsKind::StokesSparseBlocks>(equation);
    default: break;
    }
    // Reached only by a number outside 1 to 14; the label call above has already run with it.
    assertFailed(true, "Configuration 1 to 14");
}

}  // namespace tessaro::Ramix
