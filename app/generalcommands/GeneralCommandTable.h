#pragma once

namespace tessaro {

// Adds the general "Tessaro" commands of this library to the command registry.
void addGeneralCommands();

}  // namespace tessaro
