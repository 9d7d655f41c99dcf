#pragma once

#include "app/scripting/PythonEmbed.h"

#include <QByteArray>

namespace tessaro {

class Cmd;

// Prepares and executes a command for a script, with message boxes answered
// by their defaults: empty on success, else the module, ": " and the error.
// resultFileName gets the file the run wrote, or stays empty.
QByteArray runCmdForScripting(Cmd& cmd, QByteArray& resultFileName);

// A new "Stdout" object for sys.stdout and sys.stderr of one run.
pybind11::object makeScriptOutput();

}  // namespace tessaro

// Initialisation of the built-in module "__pyts__"; registered before the
// interpreter starts.
extern "C" PyObject* init__pyts__();
