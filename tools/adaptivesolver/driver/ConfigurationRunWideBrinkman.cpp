/*
 * Compiles the two WideBrinkmanTree pairs that the switch calls for configurations 9, 11 and 13.
 */
#include "tools/adaptivesolver/driver/ConfigurationRunWith.h"

namespace tessaro::Ramix {

template void runConfigurationWith<WideBrinkmanTree, TermsKind::StokesBrinkman>(const SettingsNode&);
template void runConfigurationWith<WideBrinkmanTree, TermsKind::NavierStokesBrinkman>(const SettingsNode&);

}  // namespace tessaro::Ramix
