#pragma once

#include "app/scripting/PythonEmbed.h"

namespace tessaro {

// The script class "Stdout": what a script prints on either stream becomes a
// log message, unchanged.
class PyStdout
{
public:
    // Throws std::runtime_error with the report when str() of the object
    // raises; nothing is logged then.
    void write(const pybind11::object& text);
    void flush() {}
    int fileno() const { return 1; }
};

}  // namespace tessaro
