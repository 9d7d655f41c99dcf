#include "app/scripting/ScriptingCommandTable.h"

#include "app/commands/CmdFactory.h"
#include "app/scripting/ExecutePythonCmd.h"

#include <iterator>

namespace tessaro {

namespace {

const CmdTableEntry scriptingCommands[] = {
    {"Tessaro:ExecutePython", [] { return static_cast<Cmd*>(new ExecutePythonCmd); }, false},
};

}  // namespace

void addScriptingCommands()
{
    addCommandTable(scriptingCommands, std::size(scriptingCommands));
}

}  // namespace tessaro
