#pragma once

namespace tessaro {

class MainWnd;

// The main window's macro, script and remote entries as start-up wires them:
// one macro execution dialog and one session macro dialog for the window's
// life, the start and conversion dialogs built on demand, and the window as
// the script runner of the dialogs and panels below it. Needs the session
// macro to exist already.
void connectMacroActions(MainWnd& window);

}  // namespace tessaro
