#pragma once

namespace tessaro {

class MainWnd;

// What start-up adds to the window's own macro entries: the remote-macro
// dialog, and the window as the script runner of the dialogs and panels
// below it.
void connectMacroActions(MainWnd& window);

}  // namespace tessaro
