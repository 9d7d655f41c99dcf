#pragma once

namespace tessaro {

// Registers the module panels this build has with the main window, by
// module word, before the window is built. A module panel library joins by
// one line here; the other module entries show an empty panel.
void registerModulePanels();

}  // namespace tessaro
