#pragma once

#include "app/scripting/PythonEmbed.h"

namespace tessaro {

// A new "Stdout" object for sys.stdout and sys.stderr of one run.
pybind11::object makeScriptOutput();

}  // namespace tessaro

// Initialisation of the built-in module "__pyts__"; registered before the
// interpreter starts.
extern "C" PyObject* init__pyts__();
