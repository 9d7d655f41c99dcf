/*
 * Compiles the two NarrowBrinkmanTree pairs that the switch calls for configurations 2, 4 and 6.
 */
#include "tools/adaptivesolver/driver/ConfigurationRunWith.h"

namespace tessaro::Ramix {

template void runConfigurationWith<NarrowBrinkmanTree, TermsKind::StokesBrinkman>(const SettingsNode&);
template void runConfigurationWith<NarrowBrinkmanTree, TermsKind::NavierStokesBrinkman>(const SettingsNode&);

}  // namespace tessaro::Ramix
