#pragma once

#include <QString>

#include <functional>

namespace tessaro {

// How the macro dialogs and the parameter-macro panel run a script: through
// the main window's script runner, which start-up installs (it remembers the
// last script and asks for a missing file). The dialogs sit below the window,
// so they ask through this hook.
using ScriptFileRunner = std::function<void(const QString& path)>;
void setScriptFileRunner(ScriptFileRunner runner);

// The installed runner; without one the script runs directly and a failure
// is shown in the critical box "Error in python execution".
void runScriptFile(const QString& path);

// Runs the script through the interpreter and shows a failure in the critical
// box "Error in python execution"; false after a failure.
bool runScriptShowingErrors(const QString& path);

}  // namespace tessaro
