#pragma once

#include "tools/fftsolver/input/XmlNode.h"

#include <string>

namespace tessaro::fft {

// The parsed parameter file as the keyword tables see it: its top node.
using ParameterFile = XmlNode;

// The text of the parameter at the '/'-separated path below the root. A
// missing element gives the default when optional is set; otherwise
// "Problem reading the parameter <path>" goes to standard error and the text
// is empty (reading goes on). An element with children gives the first text
// of the last child named exactly valueName or valuesName that has one (empty
// when none has); an element without children its first text.
std::string readParameter(const ParameterFile& root, const std::string& path, bool optional,
                          const std::string& defaultText, const std::string& valueName,
                          const std::string& valuesName);

}  // namespace tessaro::fft
