#pragma once

namespace tessaro {

// Adds the view commands of this library to the command registry. They sit
// above the main window's colour options, so the general commands cannot
// name them.
void addViewCommands();

}  // namespace tessaro
