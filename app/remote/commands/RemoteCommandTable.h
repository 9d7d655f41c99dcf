#pragma once

namespace tessaro {

// Adds the remote-control commands "Doridudez:tcp..." and
// "Doridudez:Set3DView" to the command registry.
void addRemoteCommands();

}  // namespace tessaro
