#pragma once

#include "core/TSTufLib/TufFile.h"

#include <string>

namespace tessaro::pdesolver {

// "Error opening <name>", followed by what the container reader found and
// what the run expected the file to be, for a file the run reads back.
inline std::string tufOpenErrorText(const std::string& name, const TufFile& file, const char* expected)
{
    return "Error opening " + name + ": " + file.getErrorMessage() + " Expected " + expected + ".\n";
}

} // namespace tessaro::pdesolver
