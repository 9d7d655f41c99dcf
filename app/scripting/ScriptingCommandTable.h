#pragma once

namespace tessaro {

// Registers "Tessaro:ExecutePython" with the command factory. Only the
// desktop application calls it: console programs do not link the
// interpreter.
void addScriptingCommands();

}  // namespace tessaro
