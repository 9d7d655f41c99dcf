/*
 * Compiles the three WideTree pairs for configurations 8, 10, 12 and 14; dropping one breaks the
 * link.
 */
#include "tools/adaptivesolver/driver/ConfigurationRunWith.h"

namespace tessaro::Ramix {

template void runConfigurationWith<WideTree, TermsKind::Stokes>(const SettingsNode&);
template void runConfigurationWith<WideTree, TermsKind::NavierStokes>(const SettingsNode&);
template void runConfigurationWith<WideTree, TermsKind::StokesSparseBlocks>(const SettingsNode&);

}  // namespace tessaro::Ramix
