#include "app/scripting/ScriptingCommandTable.h"

#include "app/commands/CmdFactory.h"
#include "app/macros/MacroRecorder.h"
#include "app/scripting/ExecutePythonCmd.h"

#include <iterator>

namespace tessaro {

namespace {

const CmdTableEntry scriptingCommands[] = {
    {"Tessaro:ExecutePython", [] { return static_cast<Cmd*>(new ExecutePythonCmd); }, false},
};

// Recordings hold the script's values in "Variables", not in the block named
// after this machine's path of the script.
bool writeScriptMacroForm(Cmd& cmd, SettingsMap& map)
{
    auto* script = dynamic_cast<ExecutePythonCmd*>(&cmd);
    return script && script->writeImpl(map, ExecutePythonCmd::Form::Macro);
}

}  // namespace

void addScriptingCommands()
{
    addCommandTable(scriptingCommands, std::size(scriptingCommands));
    MacroRecorder::addMacroFormWriter(writeScriptMacroForm);
}

}  // namespace tessaro
