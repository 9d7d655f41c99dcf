/*
 * Compiles the three NarrowTree pairs once, for configurations 1, 3, 5 and 7, behind the extern
 * template declarations.
 */
#include "tools/adaptivesolver/driver/ConfigurationRunWith.h"

namespace tessaro::Ramix {

template void runConfigurationWith<NarrowTree, TermsKind::Stokes>(const SettingsNode&);
template void runConfigurationWith<NarrowTree, TermsKind::NavierStokes>(const SettingsNode&);
template void runConfigurationWith<NarrowTree, TermsKind::StokesSparseBlocks>(const SettingsNode&);

}  // namespace tessaro::Ramix
