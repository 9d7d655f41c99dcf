#pragma once

namespace tessaro {

// Lets "Doridudez:Set3DView" reach the 3D view's camera; the program calls
// it at start-up in window mode. Without it the command does nothing.
void installCameraPoseHost();
void uninstallCameraPoseHost();

}  // namespace tessaro
