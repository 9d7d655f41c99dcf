#pragma once

namespace tessaro {

// Registers the module panels this build has with the main window, by
// module word, before the window is built. A module panel library joins by
// one line here; the other module entries show an empty panel.
void registerModulePanels();
// The view-control pages of the 3D view this build has, and the 2D view's
// control tabs; the other 3D tabs stay empty and disabled.
void registerViewControls();

}  // namespace tessaro
