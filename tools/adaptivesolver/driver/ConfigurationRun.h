#pragma once

namespace tessaro::Ramix {

class SettingsNode;

// Runs one of the fourteen configurations for the equation node: its log
// label, the tree and terms set-up, the driver, then the release.
void runConfiguration(int configuration, const SettingsNode& equation);

}  // namespace tessaro::Ramix
